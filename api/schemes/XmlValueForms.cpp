/*
 * Converts simple values between text and C++ values in the XML Schema forms. A double is written
 * from the shortest round-trip scientific digits that to_chars gives, which are then rearranged
 * into fixed or E notation. A double is read only after a strict syntax check, so from_chars never
 * sees text it would accept only in part. A result out of range becomes zero or infinity, chosen
 * by estimating the number's decimal order of magnitude from its text. Booleans accept the four
 * schema spellings after the surrounding white space is trimmed.
 */
#include "schemes/XmlValueForms.h"

#include "base/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sidrel::schemes {
namespace {

// Mantissa [sign] digits [. digits] or . digits, then an optional exponent.
bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && ascii::isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && ascii::isDigit(text[i]))
            ++i, ++digits;
    }
    // The digits are counted across both sides of the point. So ".5" and "5." pass, while "." or
    // "+" alone fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && ascii::isDigit(text[i]))
            ++i, ++exponentDigits;
        // An exponent marker needs digits after it: "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

// Whether a decimal number (isDecimalNumber) that from_chars found out of
// range is too large rather than too small: its decimal order of magnitude.
bool overflowsDouble(std::string_view text)
{
    const std::size_t ePosition = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, ePosition);
    long long exponent = 0;
    if (ePosition != std::string_view::npos) {
        std::string_view digits = text.substr(ePosition + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        // Saturate: a million is far past any double either way.
        for (const char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000LL);
        exponent = negative ? -exponent : exponent;
    }
    // Without a point, the whole mantissa is the integer part.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstNonZero = mantissa.find_first_of("123456789");
    // With no nonzero digit the value is zero, which counts as too small.
    if (firstNonZero == std::string_view::npos)
        return false;
    // This is the power of ten of the first significant digit. In "123.4" the digit sits at 0 and
    // the point at 3, giving 2. In "0.005" the digit sits at 4 and the point at 1, giving -3.
    // Adding the exponent, "0.005e400" gives 397 > 0, which is too large.
    const long long order = firstNonZero < point ? static_cast<long long>(point - firstNonZero) - 1
                                                 : -static_cast<long long>(firstNonZero - point);
    return order + exponent > 0;
}

}  // namespace

std::string_view trimXmlSpace(std::string_view text)
{
    return ascii::trim(text);
}

std::optional<bool> parseXmlBoolean(std::string_view text)
{
    text = trimXmlSpace(text);
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

std::string formatXmlDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    // Shortest round-trip digits and their decimal exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // The text looks like "1.2345e+03" for 1234.5: the mantissa digits, then the signed decimal
    // exponent.
    const std::size_t ePosition = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, ePosition);
    int exponent = 0;
    std::string_view exponentDigits = scientific.substr(ePosition + 1);
    if (!exponentDigits.empty() && exponentDigits.front() == '+')
        exponentDigits.remove_prefix(1);
    std::from_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(), exponent);

    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    // Scientific form for exponents from 15 up and below -5, as the
    // round-trip format of the platform this document form comes from.
    if (exponent >= 15 || exponent < -5) {
        // The first digit goes before the point and the rest after it. The exponent is padded to
        // two digits: 1e20 gives "1E+20" and 1e-6 gives "1E-06".
        std::string text = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text + exponentText;
    }
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // When all the digits fit in the integer part, zeros pad it. For 1.2e3 the digits are "12"
    // with four integer digits, giving "1200".
    if (digits.size() <= integerDigits)
        return sign + digits + std::string(integerDigits - digits.size(), '0');
    // Otherwise the point falls inside the digits: 12.5 has digits "125" and exponent 1, giving
    // "12.5".
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::optional<double> parseXmlDouble(std::string_view text)
{
    text = trimXmlSpace(text);
    // The special forms are matched before the syntax check, which would refuse them.
    if (text == "INF" || text == "+INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (!isDecimalNumber(text))
        return std::nullopt;
    // std::from_chars does not accept a leading '+', so the sign is dropped after the syntax check
    // has allowed it.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range means a magnitude beyond double; XML Schema rounds it.
    if (error == std::errc::result_out_of_range) {
        // The sign is taken from the text, because from_chars leaves no usable value here.
        const double magnitude = overflowsDouble(text) ? std::numeric_limits<double>::infinity() : 0.0;
        return text.front() == '-' ? -magnitude : magnitude;
    }
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace sidrel::schemes
