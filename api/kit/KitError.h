#pragma once

#include "base/Error.h"
#include "base/Visibility.h"

#include <cstdint>
#include <exception>
#include <string>

namespace sidrel::kit {

// The security layer's own failure: a message with the HRESULT and the
// layer's error code of the failed operation. Raised by the PDF and XML
// signing code.
class SIDREL_CXX_API ESecureBlackboxError : public Error {
public:
    explicit ESecureBlackboxError(std::string message, std::int32_t hresult = 0, std::int32_t errorCode = 0,
                                  std::exception_ptr inner = nullptr);

    std::int32_t hresult() const noexcept { return hresult_; }
    std::int32_t errorCode() const noexcept { return errorCode_; }

private:
    std::int32_t hresult_;
    std::int32_t errorCode_;
};

// A failure of the PDF public-key security handler, typically a private key
// that cannot be reached.
class SIDREL_CXX_API EElPDFPublicKeySecurityHandlerError : public ESecureBlackboxError {
public:
    using ESecureBlackboxError::ESecureBlackboxError;
};

}  // namespace sidrel::kit
