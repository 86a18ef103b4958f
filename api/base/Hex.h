#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel {

// Bytes as upper-case hexadecimal digits, two per byte, no separators.
SIDREL_CXX_API std::string toHexUpper(std::string_view bytes);

// The value of one hexadecimal digit (either letter case), or -1.
constexpr int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace sidrel
