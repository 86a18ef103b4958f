/*
 * Turns cookie Expires text into a UTC time point. tokens splits the text at delimiter characters,
 * and parseCookieDate offers each token to readTime, readNumber for the day, readMonth and
 * readNumber for the year, filling each slot once. All four must be filled; the fields are then
 * range-checked, two-digit years widened, the date checked against the calendar and the result
 * clamped to the clock's span.
 */
#include "net/CookieDate.h"

#include "base/AsciiText.h"

#include <array>
#include <string>
#include <vector>

namespace sidrel {
namespace {

bool isDelimiter(unsigned char c)
{
    // Digits, letters and ':' are not delimiters, so "08:49:37" stays one token.
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "Sun, 06 Nov 1994 08:49:37 GMT" gives Sun, 06, Nov, 1994, 08:49:37 and GMT; runs of delimiters
// yield no empty tokens.
std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i])))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            result.push_back(text.substr(start, i - start));
    }
    return result;
}

// Reads minDigits..maxDigits digits at `pos`; what follows must be the end
// or a non-digit.
bool readNumber(std::string_view token, std::size_t& pos, int minDigits, int maxDigits, int& value)
{
    int count = 0;
    value = 0;
    while (pos < token.size() && isDigit(token[pos]) && count < maxDigits) {
        value = value * 10 + (token[pos] - '0');
        ++pos;
        ++count;
    }
    // Stopping at maxDigits and then failing on a following digit rejects over-long runs: with
    // 1..2 digits "123" fails, while "6th" reads 6.
    return count >= minDigits && (pos == token.size() || !isDigit(token[pos]));
}

bool readTime(std::string_view token, int& hour, int& minute, int& second)
{
    std::size_t pos = 0;
    if (!readNumber(token, pos, 1, 2, hour) || pos >= token.size() || token[pos++] != ':')
        return false;
    if (!readNumber(token, pos, 1, 2, minute) || pos >= token.size() || token[pos++] != ':')
        return false;
    return readNumber(token, pos, 1, 2, second);
}

bool readMonth(std::string_view token, unsigned& month)
{
    static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3)
        return false;
    // Only the first three letters count, case-insensitively, so "November" and "NOV" both give
    // 11.
    for (unsigned i = 0; i < kMonths.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k)
            same = same && ascii::toLower(token[k]) == kMonths[i][k];
        if (same) {
            month = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseCookieDate(std::string_view text)
{
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, year = 0;
    unsigned month = 0;

    for (const std::string_view token : tokens(text)) {
        int h = 0, m = 0, s = 0, number = 0;
        std::size_t pos = 0;
        // A token fills the first empty slot it fits, tried as time, day, month, year; in "1994
        // Nov 06" the token "1994" fails as a day because a third digit follows two, and becomes
        // the year.
        if (!foundTime && readTime(token, h, m, s)) {
            foundTime = true;
            hour = h, minute = m, second = s;
        } else if (pos = 0; !foundDay && readNumber(token, pos, 1, 2, number)) {
            foundDay = true;
            day = number;
        } else if (!foundMonth && readMonth(token, month)) {
            foundMonth = true;
        } else if (pos = 0; !foundYear && readNumber(token, pos, 2, 4, number)) {
            foundYear = true;
            year = number;
        }
    }
    if (!(foundTime && foundDay && foundMonth && foundYear))
        return std::nullopt;
    // 94 gives 1994 and 23 gives 2023; a three-digit year such as 999 is kept and then rejected
    // below.
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // Rejects days the month lacks, such as 31 Apr or 29 Feb 2023.
    if (!date.ok())
        return std::nullopt;
    // The clock spans about 1678 to 2262; dates such as 31 Dec 9999 are common.
    const sys_seconds moment = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
    // Compared in whole seconds with the limits rounded inward, so a moment past either end
    // saturates instead of overflowing the cast below.
    if (moment >= floor<seconds>(system_clock::time_point::max()))
        return system_clock::time_point::max();
    if (moment <= ceil<seconds>(system_clock::time_point::min()))
        return system_clock::time_point::min();
    return time_point_cast<system_clock::duration>(moment);
}

}  // namespace sidrel
