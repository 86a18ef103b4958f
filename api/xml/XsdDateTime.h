#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

// XML Schema date and time values (xs:dateTime, xs:date) in the DateTime of
// the system. White space around a value is ignored; years outside
// 0001..9999 and hour 24 are refused, a fraction finer than 100 ns is cut.
namespace sidrel::xsd {

// yyyy-MM-ddTHH:mm:ss[.fraction][zone], zone being "Z" or +hh:mm / -hh:mm.
// With a zone the value is an instant, held in the process time zone
// (Local kind), so that every signing time reads and shows alike; without
// one it is held as written (Unspecified kind). Nothing for any other text.
SIDREL_CXX_API std::optional<DateTime> parseDateTime(std::string_view text);

// yyyy-MM-dd[zone]: midnight of that date, Unspecified kind. A zone
// designator is accepted and not applied: a date stays the date written.
SIDREL_CXX_API std::optional<DateTime> parseDate(std::string_view text);

// yyyy-MM-dd of the value's own date (its time of day is left out).
SIDREL_CXX_API std::string formatDate(const DateTime& value);

}  // namespace sidrel::xsd
