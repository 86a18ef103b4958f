/*
 * Defines the constructors of the failure classes. Each passes its message and wrapped failure on
 * to Error, which also captures the call stack at the moment the object is built.
 */
#include "base/Error.h"

namespace sidrel {

Error::Error(std::string message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)), stack_(StackTrace::capture())
{
}

// Copies keep the stack captured by the original object instead of capturing a new one.
Error::~Error() = default;
Error::Error(const Error&) = default;
Error& Error::operator=(const Error&) = default;

const char* Error::what() const noexcept
{
    return message_.c_str();
}

ArgumentNullError::ArgumentNullError(const std::string& parameterName)
    : ArgumentError("Wartość parametru " + parameterName + " nie może być pusta (NULL).")
{
}

HttpError::HttpError(std::string message, long status, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), status_(status)
{
}

XmlFormatError::XmlFormatError(std::string message, int line, int column)
    : Error(std::move(message)), line_(line), column_(column)
{
}

CryptoError::CryptoError(std::string message, std::uint32_t code, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), code_(code)
{
}

// The first of several failures becomes the inner one, so innerOf and messageExpanded follow only
// it; an empty list leaves no inner failure.
AggregateError::AggregateError(std::string message, std::vector<std::exception_ptr> inners)
    : Error(std::move(message), inners.empty() ? nullptr : inners.front()), inners_(std::move(inners))
{
}

InvocationError::InvocationError(std::exception_ptr inner)
    : Error("Wywołana operacja zgłosiła błąd.", std::move(inner))
{
}

}  // namespace sidrel
