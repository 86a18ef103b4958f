#pragma once

#include "base/DateTime.h"

#include <string>
#include <string_view>

// Tokens of the PDF syntax as the writer of an incremental update needs them.
namespace sidrel::pdf {

// A number without exponent: integers as such, other values with at most
// five decimals and no trailing zeros ("0.5", "-12", "595.2756"). NaN and
// infinities become 0.
std::string number(double value);

// A name object with its slash; bytes outside the regular characters are
// written as #xx.
std::string name(std::string_view bytes);

// A literal string holding the bytes, parentheses included.
std::string literalString(std::string_view bytes);

// A hexadecimal string holding the bytes, angle brackets included.
std::string hexString(std::string_view bytes);

// A date string of a UTC time: (D:YYYYMMDDHHmmSSZ).
std::string utcDate(const DateTime& utc);

// The text string of a UTF-8 text: PDFDocEncoding when every character has
// a code there and `unicode` is false, else UTF-16BE with its byte-order
// mark (written as a hexadecimal string).
std::string textString(std::string_view utf8, bool unicode = false);

}  // namespace sidrel::pdf
