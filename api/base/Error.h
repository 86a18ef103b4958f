#pragma once

#include "base/StackTrace.h"
#include "base/Visibility.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace sidrel {

// Root of every failure raised inside the libraries. A failure keeps its
// message, the failure it wraps (if any) and the call stack of the place it
// was raised. The kinds below are the ones the result-code mapping tells
// apart; anything else is a plain Error or a subclass of one of them.
class SIDREL_CXX_API Error : public std::exception {
public:
    explicit Error(std::string message, std::exception_ptr inner = nullptr);
    ~Error() override;
    Error(const Error&);
    Error& operator=(const Error&);

    const char* what() const noexcept override;
    const std::string& message() const noexcept { return message_; }
    const std::exception_ptr& inner() const noexcept { return inner_; }
    const StackTrace& stackTrace() const noexcept { return stack_; }

protected:
    void setMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
    std::exception_ptr inner_;
    StackTrace stack_;
};

// A bad argument: absent where one is required, or of the wrong form.
class SIDREL_CXX_API ArgumentError : public Error {
public:
    using Error::Error;
};

class SIDREL_CXX_API ArgumentNullError : public ArgumentError {
public:
    explicit ArgumentNullError(const std::string& parameterName);
};

class SIDREL_CXX_API IoError : public Error {
public:
    using Error::Error;
};

class SIDREL_CXX_API FileNotFoundError : public IoError {
public:
    using IoError::IoError;
};

class SIDREL_CXX_API UriFormatError : public Error {
public:
    using Error::Error;
};

class SIDREL_CXX_API NotSupportedError : public Error {
public:
    using Error::Error;
};

// An operation that is valid in general but not in the object's state.
class SIDREL_CXX_API InvalidOperationError : public Error {
public:
    using Error::Error;
};

// A failure of an HTTP request or of the network below it (result -2).
class SIDREL_CXX_API HttpError : public Error {
public:
    explicit HttpError(std::string message, long status = 0, std::exception_ptr inner = nullptr);
    // The reply status when a reply came, else 0.
    long status() const noexcept { return status_; }

private:
    long status_;
};

// A transfer its caller ended while it waited (HttpRequest::waitFor):
// no failure of the network, and no reply to judge.
class SIDREL_CXX_API TransferCancelledError : public Error {
public:
    using Error::Error;
};

// XML text that is not well formed (result -3 when it reaches an export
// unwrapped). Line and column are 1-based; 0 when unknown.
class SIDREL_CXX_API XmlFormatError : public Error {
public:
    XmlFormatError(std::string message, int line, int column);
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }

private:
    int line_;
    int column_;
};

// A failure of a key provider, a smart card or a certificate function,
// carrying a Windows-compatible error code (result -5).
class SIDREL_CXX_API CryptoError : public Error {
public:
    static constexpr std::uint32_t kBadKeyset = 0x80090016;       // NTE_BAD_KEYSET
    static constexpr std::uint32_t kKeysetNotDefined = 0x80090019; // NTE_KEYSET_NOT_DEF
    static constexpr std::uint32_t kCancelledByUser = 0x8010006E; // SCARD_W_CANCELLED_BY_USER
    static constexpr std::uint32_t kWrongPin = 0x8010006B;        // SCARD_W_WRONG_CHV
    static constexpr std::uint32_t kPinBlocked = 0x8010006C;      // SCARD_W_CHV_BLOCKED
    static constexpr std::uint32_t kFailure = 0x80004005;         // E_FAIL

    CryptoError(std::string message, std::uint32_t code, std::exception_ptr inner = nullptr);
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

// Several failures reported as one; the first counts for the result code.
class SIDREL_CXX_API AggregateError : public Error {
public:
    AggregateError(std::string message, std::vector<std::exception_ptr> inners);
    const std::vector<std::exception_ptr>& inners() const noexcept { return inners_; }

private:
    std::vector<std::exception_ptr> inners_;
};

// The wrapper in which a deferred step delivers its failure to the code
// that waits for it; the signing router unwraps it.
class SIDREL_CXX_API InvocationError : public Error {
public:
    explicit InvocationError(std::exception_ptr inner);
};

}  // namespace sidrel
