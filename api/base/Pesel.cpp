/*
 * Reads a PESEL leniently: it drops separators, decodes the date of birth from the first six
 * digits and checks the eleventh digit against a weighted sum. The number is valid only when the
 * date is real and the check digit matches.
 */
#include "base/Pesel.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace sidrel {
namespace {

// Hyphens and any white space may separate the digit groups.
bool isSeparator(char c) noexcept
{
    return c == '-' || ascii::isWhiteSpace(c);
}

int digitAt(std::string_view digits, std::size_t index) noexcept
{
    return digits[index] - '0';
}

std::optional<DateTime> decodeDateOfBirth(std::string_view digits)
{
    const int yearInCentury = digitAt(digits, 0) * 10 + digitAt(digits, 1);
    const int encodedMonth = digitAt(digits, 2) * 10 + digitAt(digits, 3);
    const int day = digitAt(digits, 4) * 10 + digitAt(digits, 5);
    // The month carries the century in steps of 20: 1900 is +0, 2000 +20,
    // 2100 +40, 2200 +60 and 1800 +80.
    static constexpr int kCenturyByStep[] = {1900, 2000, 2100, 2200, 1800};
    // encodedMonth is at most 99, so the index runs from 0 to 4; "022708" gives year 2000 + 2,
    // month 27 % 20 = 7 and day 8.
    const int year = kCenturyByStep[encodedMonth / 20] + yearInCentury;
    const int month = encodedMonth % 20;
    if (!DateTime::isValidDate(year, month, day))
        return std::nullopt;
    return DateTime(year, month, day);
}

}  // namespace

PESEL::PESEL(std::string_view text)
{
    for (const char c : text)
        if (!isSeparator(c))
            plain_ += c;
    if (plain_.size() != 11 || !ascii::allDigits(plain_))
        return;
    // Decoded before the checksum, so a number with a wrong check digit still reports its date.
    dateOfBirth_ = decodeDateOfBirth(plain_);

    static constexpr int kWeights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
        sum += kWeights[i] * digitAt(plain_, i);
    // The outer % 10 turns a sum ending in 0 into check digit 0 rather than 10.
    const int check = (10 - sum % 10) % 10;
    valid_ = dateOfBirth_.has_value() && check == digitAt(plain_, 10);
}

}  // namespace sidrel
