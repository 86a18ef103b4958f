/*
 * Reads a NIP leniently: it strips a leading "PL", drops separators, and accepts ten digits whose
 * weighted checksum matches the last one.
 */
#include "base/Nip.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace sidrel {
namespace {

// Hyphens and any white space may separate the digit groups.
bool isSeparator(char c) noexcept
{
    return c == '-' || ascii::isWhiteSpace(c);
}

}  // namespace

NIP::NIP(std::string_view text)
{
    while (!text.empty() && ascii::isWhiteSpace(text.front()))
        text.remove_prefix(1);
    if (text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') && (text[1] == 'L' || text[1] == 'l')) {
        countryCode_ = "PL";
        text.remove_prefix(2);
    }
    // Any character other than a separator is kept, so a letter makes the ten-digit test below
    // fail.
    for (const char c : text)
        if (!isSeparator(c))
            plain_ += c;
    if (plain_.size() != 10 || !ascii::allDigits(plain_))
        return;

    static constexpr int kWeights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += kWeights[i] * (plain_[i] - '0');
    // For "1234563218" the weighted sum is 118, and 118 % 11 is 8, the last digit, so the number
    // is valid.
    valid_ = sum % 11 == plain_[9] - '0';  // a remainder of 10 never matches
    if (valid_)
        countryCode_ = "PL";
}

}  // namespace sidrel
