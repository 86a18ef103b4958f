#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"

#include <clocale>
#include <string>
#include <string_view>

// The user's culture: the process locale as the environment names it
// (LC_ALL, then the category's own variable, then LANG), read at each call
// so that a change of the setting applies at once. The rules come from ICU.
namespace sidrel::Culture {

// The locale name for a category (LC_TIME, LC_COLLATE, ...) without code
// set and modifier ("pl_PL"); empty for the C and POSIX locales and when
// nothing is set.
SIDREL_CXX_API std::string localeName(int category);

// The general date-and-time form: the culture's short date and its time
// with seconds ("15.06.2030 14:00:00" in Polish), years always with all
// their digits. The C locale gives "06/15/2030 14:00:00". The value's own
// fields are written; nothing is converted between time zones.
SIDREL_CXX_API std::string formatGeneralDateTime(const DateTime& value);

// The culture's short date form ("1.01.1900" in Polish, "1/1/1900" in
// American English), years always with all their digits. The C locale
// gives "01/01/1900". The value's own fields are written.
SIDREL_CXX_API std::string formatShortDate(const DateTime& value);

// True when both texts are equal ignoring letter case under the culture's
// comparison rules (collation of LC_COLLATE at secondary strength: accents
// count, letter case does not).
SIDREL_CXX_API bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace sidrel::Culture
