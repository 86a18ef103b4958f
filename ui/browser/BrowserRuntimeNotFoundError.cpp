/*
 * Hands the message and the optional inner exception on to the Error base.
 */
#include "browser/BrowserRuntimeNotFoundError.h"

namespace sidrel::ui {

BrowserRuntimeNotFoundError::BrowserRuntimeNotFoundError(std::string message, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner))
{
}

}  // namespace sidrel::ui
