/*
 * Widens date patterns token by token: quoted literals are copied whole, and each run of one
 * letter is doubled, replaced by the full-year text or copied unchanged. The locale overload takes
 * ICU's short pattern and widens it with "y", ICU's full year.
 */
#include "base/ShortDatePattern.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace sidrel {

std::u16string shortDatePattern(std::u16string_view pattern, std::u16string_view fullYear)
{
    std::u16string widened;
    for (std::size_t at = 0; at < pattern.size();) {
        const char16_t c = pattern[at];
        if (c == u'\'') {
            const std::size_t closing = pattern.find(u'\'', at + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            const std::size_t end = closing == std::u16string_view::npos ? pattern.size() : closing + 1;
            widened += pattern.substr(at, end - at);
            at = end;
            continue;
        }
        std::size_t run = 1;
        while (at + run < pattern.size() && pattern[at + run] == c)
            ++run;
        // With fullYear "y", "d.M.yy" becomes "dd.MM.y": d becomes dd, M becomes MM and yy becomes
        // y. Runs of other lengths, like yyyy, stay as they are.
        if ((c == u'd' || c == u'M' || c == u'L') && run == 1)
            widened.append(2, c);
        else if (c == u'y' && run == 2)
            widened += fullYear;
        else
            widened += pattern.substr(at, run);
        at += run;
    }
    return widened;
}

icu::UnicodeString shortDatePattern(const icu::Locale& locale)
{
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    icu::UnicodeString pattern;
    // A null or non-simple format leaves the pattern empty, so the result is empty too.
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get()))
        simple->toPattern(pattern);
    const std::u16string widened =
        shortDatePattern(std::u16string_view(pattern.getBuffer(), static_cast<std::size_t>(pattern.length())), u"y");
    return icu::UnicodeString(widened.data(), static_cast<int32_t>(widened.size()));
}

}  // namespace sidrel
