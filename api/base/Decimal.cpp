/*
 * Implements Decimal, holding the 96-bit mantissa in an unsigned 128-bit integer while it is
 * worked on. Parsing builds the mantissa digit by digit, checks it against the 96-bit maximum
 * after each step, and rounds fraction digits it cannot keep half to even. Formatting writes the
 * mantissa's digits and places the separator by the scale. Comparison splits integer and fraction
 * parts so that no product leaves 128 bits. fromParts is the single place where the sign of zero
 * is cleared.
 */
#include "base/Decimal.h"

#include "base/Error.h"

#include <algorithm>

namespace sidrel {
namespace {

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type. It is wide
// enough for a 96-bit mantissa times 10 plus a digit.
__extension__ typedef unsigned __int128 Magnitude;

// 2^96 - 1, the largest mantissa the 32 + 64 stored bits can hold.
constexpr Magnitude kMaxMantissa = (Magnitude{1} << 96) - 1;

// Every call in this file passes an exponent of 0..28, and 10^28 fits 128 bits.
constexpr Magnitude powerOfTen(int exponent) noexcept
{
    Magnitude value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

Magnitude magnitudeOf(const Decimal& value) noexcept
{
    return (Magnitude{value.mantissaHigh()} << 64) | value.mantissaLow();
}

bool isSpace(char c) noexcept
{
    // Only these four characters count as white space; a form feed or vertical tab makes tryParse
    // fail.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

}  // namespace

Decimal::Decimal(std::int64_t value) noexcept
{
    negative_ = value < 0;
    // The magnitude of INT64_MIN does not fit in int64, so negate unsigned.
    low_ = negative_ ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

Decimal Decimal::fromParts(bool negative, std::uint32_t mantissaHigh, std::uint64_t mantissaLow, int scale)
{
    if (scale < 0 || scale > kMaxScale)
        throw ArgumentError("Skala liczby dziesiętnej musi leżeć w zakresie od 0 do 28 (scale).");
    Decimal value;
    value.high_ = mantissaHigh;
    value.low_ = mantissaLow;
    value.scale_ = static_cast<std::uint8_t>(scale);
    // fromParts(true, 0, 0, 2) gives a positive 0.00, so every zero has the same sign.
    value.negative_ = negative && !value.isZero();
    return value;
}

std::optional<Decimal> Decimal::tryParse(std::string_view text, char separator)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    // Only a single sign is taken; a second sign is not a digit and makes the parse fail.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    Magnitude mantissa = 0;
    int scale = 0;
    bool anyDigit = false;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after each digit, so the mantissa never exceeds (2^96 - 1) * 10 + 9, well within
        // 128 bits.
        if (mantissa > kMaxMantissa)
            return std::nullopt;
    }

    // Fraction digits are taken while they fit; the first one that does not
    // decides the rounding together with those after it.
    int firstDropped = -1;
    bool droppedNonZeroAfterFirst = false;
    if (i < text.size() && text[i] == separator) {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            anyDigit = true;
            const auto digit = static_cast<unsigned>(text[i] - '0');
            // A digit is kept only while the scale stays at most 28 and the mantissa within 96
            // bits. Once a digit is dropped, every later digit is dropped too and matters only for
            // being nonzero.
            if (firstDropped < 0 && scale < kMaxScale && mantissa * 10 + digit <= kMaxMantissa) {
                mantissa = mantissa * 10 + digit;
                ++scale;
            } else if (firstDropped < 0) {
                firstDropped = static_cast<int>(digit);
            } else if (digit != 0) {
                droppedNonZeroAfterFirst = true;
            }
        }
    }
    // Rejects text with no digits at all ("", ".", "-") and anything left over, such as "1,5" with
    // '.' as separator or a second separator.
    if (!anyDigit || i != text.size())
        return std::nullopt;

    // Half to even: kept mantissa 12 with dropped "5" stays 12; 13 with "5" becomes 14; 12 with
    // "51" becomes 13.
    if (firstDropped > 5 || (firstDropped == 5 && (droppedNonZeroAfterFirst || (mantissa & 1) != 0))) {
        // Rounding up the largest mantissa would leave 96 bits, so the text is rejected.
        if (mantissa == kMaxMantissa)
            return std::nullopt;
        ++mantissa;
    }
    // fromParts cannot throw here, since the scale never exceeds 28.
    return fromParts(negative, static_cast<std::uint32_t>(mantissa >> 64), static_cast<std::uint64_t>(mantissa), scale);
}

Decimal Decimal::parse(std::string_view text, char separator)
{
    auto value = tryParse(text, separator);
    if (!value)
        throw ArgumentError("Tekst nie ma poprawnego formatu liczby.");
    return *value;
}

std::string Decimal::toString(char separator) const
{
    Magnitude mantissa = magnitudeOf(*this);
    std::string digits;
    // do-while, so a zero mantissa still writes the digit "0".
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(mantissa % 10)));
        mantissa /= 10;
    } while (mantissa != 0);
    // At least one integer digit in front of the fraction.
    while (digits.size() <= scale_)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());

    std::string text;
    // Room for a sign and the separator.
    text.reserve(digits.size() + 2);
    if (negative_)
        text.push_back('-');
    const std::size_t integerDigits = digits.size() - scale_;
    text.append(digits, 0, integerDigits);
    if (scale_ != 0) {
        text.push_back(separator);
        text.append(digits, integerDigits);
    }
    return text;
}

bool operator==(const Decimal& a, const Decimal& b) noexcept
{
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept
{
    // Zeros of any scale are equal.
    if (a.isZero() && b.isZero())
        return std::strong_ordering::equal;
    if (a.negative_ != b.negative_)
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;

    // Integer parts first, then the fractions brought to the larger scale:
    // a fraction below 10^s scaled to at most 10^28 always fits 128 bits.
    const Magnitude ma = magnitudeOf(a);
    const Magnitude mb = magnitudeOf(b);
    const Magnitude pa = powerOfTen(a.scale_);
    const Magnitude pb = powerOfTen(b.scale_);
    std::strong_ordering magnitudeOrder = std::strong_ordering::equal;
    // Example: 10.5 (105, scale 1) and 10.50 (1050, scale 2) both have integer part 10; their
    // fractions 5 * 10 and 50 are equal, so the values are equal.
    if (ma / pa != mb / pb) {
        magnitudeOrder = ma / pa < mb / pb ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
        const int scale = std::max(a.scale_, b.scale_);
        const Magnitude fa = (ma % pa) * powerOfTen(scale - a.scale_);
        const Magnitude fb = (mb % pb) * powerOfTen(scale - b.scale_);
        if (fa != fb)
            magnitudeOrder = fa < fb ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Both values are negative here, so the larger magnitude is the smaller value.
    if (!a.negative_)
        return magnitudeOrder;
    return magnitudeOrder == std::strong_ordering::less      ? std::strong_ordering::greater
           : magnitudeOrder == std::strong_ordering::greater ? std::strong_ordering::less
                                                             : std::strong_ordering::equal;
}

}  // namespace sidrel
