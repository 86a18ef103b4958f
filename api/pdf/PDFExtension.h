#pragma once


#include <string>
#include <string_view>

namespace sidrel {

class PDFExtension {
public:
    // The body of a PDF literal string (no parentheses) holding the text's
    // bytes in the ANSI code page, or in Windows-1250 when the ANSI code
    // page is not single-byte (the widget fonts map single bytes to glyphs).
    // Characters the code page lacks become '?'. Line feed, carriage
    // return, tab, backspace and form feed get their backslash letters,
    // parentheses and the backslash a backslash; other bytes outside 32..126
    // become a backslash and three octal digits. The result is ASCII.
    static std::string ToPostScript(std::string_view utf8);
};

}  // namespace sidrel
