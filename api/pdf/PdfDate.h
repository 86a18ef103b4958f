#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"

#include <optional>
#include <string_view>

namespace sidrel::pdf {

// A PDF date string, "D:YYYYMMDDHHmmSSOHH'mm'": the prefix is optional,
// and so is every part after the year (month and day default to 1, the time
// to 0). O is Z, + or -, optionally followed by the offset's hours and
// minutes, each apostrophe optional. With a zone the value is an instant,
// held in the process time zone (Local kind); without one it is held as
// written (Unspecified). Nothing for text that is no such date.
SIDREL_CXX_API std::optional<DateTime> parsePdfDate(std::string_view text);

}  // namespace sidrel::pdf
