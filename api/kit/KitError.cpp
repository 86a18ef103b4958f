/*
 * Keeps the HRESULT and the layer's error code beside the message and inner failure that Error
 * holds.
 */
#include "kit/KitError.h"

namespace sidrel::kit {

ESecureBlackboxError::ESecureBlackboxError(std::string message, std::int32_t hresult, std::int32_t errorCode,
                                           std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), hresult_(hresult), errorCode_(errorCode)
{
}

}  // namespace sidrel::kit
