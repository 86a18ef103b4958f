#pragma once

#include "base/DateTime.h"

#include <string>

namespace sidrel {

// The name of the process's culture as ICU knows it, from the first of
// LC_ALL, LC_TIME and LANG that is set: "pl_PL.UTF-8" gives "pl_PL"; "C",
// "POSIX" or nothing give the root culture ("").
std::string processCultureName();

// The general date-and-time text of the process's culture: the culture's
// short date, a blank, its long time (for pl_PL "16.12.2025 14:05:09").
// The fields of `value` are shown as they are, whatever its kind. A short
// date with a two-digit year shows the whole year, and no-break spaces are
// plain blanks, as on the host's systems.
std::string formatGeneralDateTime(const DateTime& value);

// The same for an explicit culture name (ICU form, "" for root).
std::string formatGeneralDateTime(const DateTime& value, const std::string& cultureName);

// `value` formatted with an ICU date pattern ("yyyy-MM-dd HH:mm") in the
// process's culture; the fields are shown as they are.
std::string formatDateTimePattern(const DateTime& value, const std::string& pattern);

}  // namespace sidrel
