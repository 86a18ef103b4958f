#pragma once

#include "base/Visibility.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// An exact decimal number: a 96-bit unsigned mantissa, a sign and a scale
// of 0..28 fraction digits, the value being mantissa / 10^scale. The scale
// is kept as entered, so "10.50" reads back as "10.50", while comparison is
// numeric: 10 == 10.00. No floating point is involved anywhere.
class SIDREL_CXX_API Decimal {
public:
    static constexpr int kMaxScale = 28;

    // Zero, scale 0.
    constexpr Decimal() noexcept = default;
    // An integer, scale 0 (implicit: every integer is a decimal).
    Decimal(std::int64_t value) noexcept;

    // mantissa / 10^scale with the 96-bit mantissa given as its upper 32 and
    // lower 64 bits. Throws ArgumentError for a scale outside 0..28.
    static Decimal fromParts(bool negative, std::uint32_t mantissaHigh, std::uint64_t mantissaLow, int scale);

    // An optional sign, digits and optionally `separator` followed by
    // digits (at least one digit in all), white space around ignored; no
    // grouping and no exponent ("10.50", "-3", "0.001", ".5", "+7."). Fraction
    // digits beyond what the mantissa or the scale can hold are rounded half
    // to even. Nothing for any other text or an integer part beyond 96 bits.
    static std::optional<Decimal> tryParse(std::string_view text, char separator = '.');
    // As tryParse; throws ArgumentError instead of giving nothing.
    static Decimal parse(std::string_view text, char separator = '.');

    // The value with exactly `scale()` fraction digits after `separator`:
    // an optional minus sign, the integer digits (at least one), and the
    // fraction when the scale is not 0 ("10.50", "-3", "0.001").
    std::string toString(char separator = '.') const;

    int scale() const noexcept { return scale_; }
    bool isNegative() const noexcept { return negative_; }
    bool isZero() const noexcept { return high_ == 0 && low_ == 0; }
    std::uint32_t mantissaHigh() const noexcept { return high_; }
    std::uint64_t mantissaLow() const noexcept { return low_; }

    // Numeric comparison: the scale does not count.
    friend SIDREL_CXX_API bool operator==(const Decimal& a, const Decimal& b) noexcept;
    friend SIDREL_CXX_API std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept;

private:
    std::uint64_t low_ = 0;
    std::uint32_t high_ = 0;
    std::uint8_t scale_ = 0;
    // Never set for zero, so that -0.00 and 0.00 are one value.
    bool negative_ = false;
};

}  // namespace sidrel
