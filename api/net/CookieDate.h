#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace sidrel {

// The time that the Expires attribute of a cookie names, read by the
// lenient algorithm of RFC 6265 (5.1.1), which takes every date format that
// servers send ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 ...",
// "Sun Nov  6 08:49:37 1994" and their variants). Absent when the text
// names no valid date; the time is UTC whatever zone the text mentions.
std::optional<std::chrono::system_clock::time_point> parseCookieDate(std::string_view text);

}  // namespace sidrel
