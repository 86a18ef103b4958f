/*
 * Parses PDF date strings by consuming the text from the front. It reads a required four-digit
 * year and optional two-digit fields, then an optional zone marker and offset; any text left over
 * makes the result empty.
 */
#include "pdf/PdfDate.h"

#include "base/AsciiText.h"

namespace sidrel::pdf {
namespace {

bool startsWithDigit(std::string_view text)
{
    return !text.empty() && ascii::isDigit(text.front());
}

// An optional two-digit field: absent when the text does not go on with a
// digit; false for a single digit.
bool takeOptionalField(std::string_view& text, int& value)
{
    if (!startsWithDigit(text))
        return true;
    // A field that begins with a digit must have two digits, so "20245" fails on the lone 5.
    return ascii::takeDigits(text, 2, value);
}

}  // namespace

std::optional<DateTime> parsePdfDate(std::string_view text)
{
    if (text.substr(0, 2) == "D:")
        text.remove_prefix(2);
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ascii::takeDigits(text, 4, year) || !takeOptionalField(text, month) || !takeOptionalField(text, day) ||
        !takeOptionalField(text, hour) || !takeOptionalField(text, minute) || !takeOptionalField(text, second))
        return std::nullopt;
    // Ranges are checked only after every field is read, so "D:20241301" fails here on month 13.
    if (!DateTime::isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::optional<int> offsetMinutes;
    if (!text.empty()) {
        const char sign = text.front();
        if (sign != 'Z' && sign != '+' && sign != '-')
            return std::nullopt;
        text.remove_prefix(1);
        int hours = 0;
        int minutes = 0;
        if (startsWithDigit(text)) {
            if (!ascii::takeDigits(text, 2, hours))
                return std::nullopt;
            if (!text.empty() && text.front() == '\'')
                text.remove_prefix(1);
            if (startsWithDigit(text) && !ascii::takeDigits(text, 2, minutes))
                return std::nullopt;
            if (!text.empty() && text.front() == '\'')
                text.remove_prefix(1);
        }
        // A zone marker alone, such as "Z" or "+", means an offset of zero. Anything left after
        // the offset, such as a third apostrophe, rejects the whole date.
        if (!text.empty() || hours > 23 || minutes > 59)
            return std::nullopt;
        // For "-05'30'" the offset is -(5 * 60 + 30) = -330 minutes.
        offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    }

    const DateTime written(year, month, day, hour, minute, second);
    if (!offsetMinutes)
        return written;
    return DateTime::localFromOffset(written, *offsetMinutes);
}

}  // namespace sidrel::pdf
