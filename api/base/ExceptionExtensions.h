#pragma once

#include "base/Visibility.h"

#include <exception>
#include <string>

namespace sidrel {

// The failure held by `failure` as a T, or null when it is of another kind.
// The pointer stays valid as long as `failure` holds the object.
template <class T>
const T* exceptionAs(const std::exception_ptr& failure) noexcept
{
    if (!failure)
        return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const T& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

// The failure's own message.
SIDREL_CXX_API std::string messageOf(const std::exception_ptr& failure);

// The failure it wraps, or null.
SIDREL_CXX_API std::exception_ptr innerOf(const std::exception_ptr& failure);

// The failure's message followed by the messages of the failures it wraps,
// each on a line of its own after "---> ".
SIDREL_CXX_API std::string messageExpanded(const std::exception_ptr& failure);

// The class name of the failure, with and without its namespace.
SIDREL_CXX_API std::string fullTypeName(const std::exception_ptr& failure);
SIDREL_CXX_API std::string shortTypeName(const std::exception_ptr& failure);

// The call stack captured where the failure was raised ("" when unknown).
SIDREL_CXX_API std::string stackTraceOf(const std::exception_ptr& failure);

}  // namespace sidrel
