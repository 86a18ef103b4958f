#pragma once

#include "base/Visibility.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Text forms of simple values in the XML documents (XML Schema forms).
namespace sidrel::schemes {

// Strips the XML white space characters (space, tab, CR, LF) around text.
SIDREL_CXX_API std::string_view trimXmlSpace(std::string_view text);

// "true", "false", "1" or "0", white space around ignored.
SIDREL_CXX_API std::optional<bool> parseXmlBoolean(std::string_view text);

// An optional sign and decimal digits, white space around ignored, within
// the range of Int.
template <class Int>
std::optional<Int> parseXmlInteger(std::string_view text)
{
    static_assert(std::is_integral_v<Int>);
    text = trimXmlSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    // Parse the magnitude wide, then check the range of Int.
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        if constexpr (std::is_unsigned_v<Int>) {
            if (magnitude != 0)
                return std::nullopt;
            return Int{0};
        } else {
            const auto limit = static_cast<unsigned long long>(std::numeric_limits<Int>::max()) + 1;
            if (magnitude > limit)
                return std::nullopt;
            return static_cast<Int>(-static_cast<long long>(magnitude - 1) - 1);
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(magnitude);
}

// The shortest decimal text that reads back as the same double, in the
// form of XML Schema double: "1.7", "11", "1E+20", "1E-05", "INF", "-INF", "NaN".
SIDREL_CXX_API std::string formatXmlDouble(double value);

// Reads the forms above and any other XML Schema double (white space around
// ignored).
SIDREL_CXX_API std::optional<double> parseXmlDouble(std::string_view text);

}  // namespace sidrel::schemes
