#pragma once

#include "base/Visibility.h"

#include <cstdint>
#include <exception>

namespace sidrel {

// The results of the exports that return an integer status.
namespace ResultCode {
inline constexpr std::int32_t Done = 1;
inline constexpr std::int32_t NotDone = 0;
inline constexpr std::int32_t BladHTTP = -2;
inline constexpr std::int32_t BladXML = -3;
inline constexpr std::int32_t BladWebView2 = -4;
inline constexpr std::int32_t BladPodpisywania = -5;
inline constexpr std::int32_t BladBrakZestawu = -6;
inline constexpr std::int32_t BladInny = -10;
}  // namespace ResultCode

// The result code of a failure, by its own kind only (an aggregate by its
// first inner failure).
SIDREL_CXX_API std::int32_t ExceptionToReturnCode(const std::exception_ptr& failure) noexcept;

}  // namespace sidrel
