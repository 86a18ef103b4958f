#pragma once

#include <cstdint>
#include <exception>

namespace sidrel::ui {

// The result code of a failure at the signing exports: the browser
// runtime's absence gives -4, an aggregate the code of its first inner
// failure, anything else the API library's mapping. The forwarded
// parameter exports keep the API library's mapping.
std::int32_t ExceptionToReturnCode(const std::exception_ptr& failure) noexcept;

}  // namespace sidrel::ui
