#pragma once

#include "base/Error.h"
#include "base/Visibility.h"

#include <exception>
#include <string>
#include <string_view>

namespace sidrel {

// The system's own failure with a Polish message meant for the user
// (result -5 at the exports).
class SIDREL_CXX_API SignerException : public Error {
public:
    SignerException();
    explicit SignerException(std::string message);
    SignerException(std::string message, std::exception_ptr cause);
};

// The failure of a qualified signature: wraps the low-level failure that
// ended it in a message that tells the user what went wrong and what to
// check. The low-level failure is kept as the inner failure.
class SIDREL_CXX_API SigningException : public SignerException {
public:
    explicit SigningException(std::exception_ptr cause);

    // The user's message for a failed signature. Never fails.
    static std::string MakeMessage(const std::exception_ptr& failure);
    // The fixed list of likely causes.
    static std::string_view GetPossibleReason() noexcept;
};

}  // namespace sidrel
