#pragma once

#include "base/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

// Texts that go into XML documents. XML 1.0 holds every character but the
// control characters other than tab, line feed and carriage return, the
// surrogates, U+FFFE and U+FFFF, not even as character references: a
// document with one of them is no XML, and no parser or verifier reads it.
namespace sidrel::xmltext {

// The first thing in the UTF-8 text that an XML document cannot hold, as a
// character ("U+0001") or as a byte that starts no UTF-8 character
// ("bajt 0xFF"); nothing when the whole text fits.
SIDREL_CXX_API std::optional<std::string> firstUnfit(std::string_view utf8);

// Refuses, before anything is written, a text that an XML document cannot
// hold: an ArgumentError "<subject> zawiera znak niedozwolony w dokumencie
// XML (U+0001)!".
SIDREL_CXX_API void requireFit(std::string_view utf8, std::string_view subject);

}  // namespace sidrel::xmltext
