/*
 * Turns UTF-8 text into the escaped body of a PDF literal string, with one byte per character in a
 * single-byte code page.
 */
#include "pdf/PDFExtension.h"

#include "base/CodePage.h"

namespace sidrel {

std::string PDFExtension::ToPostScript(std::string_view utf8)
{
    // Widget fonts read each byte as one glyph, so a multi-byte ANSI code page is replaced by
    // Windows-1250.
    const CodePage& codePage = CodePage::ansi().singleByte() ? CodePage::ansi() : CodePage::windows1250();
    const std::string bytes = codePage.fromUtf8(utf8);
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '(': result += "\\("; break;
        case ')': result += "\\)"; break;
        case '\\': result += "\\\\"; break;
        default:
            if (byte >= 32 && byte <= 126) {
                result += c;
            } else {
                // Three octal digits, most significant first: byte 185 gives 2, 7 and 1, written
                // as \271.
                result += '\\';
                result += static_cast<char>('0' + (byte >> 6));
                result += static_cast<char>('0' + ((byte >> 3) & 7));
                result += static_cast<char>('0' + (byte & 7));
            }
        }
    }
    return result;
}

}  // namespace sidrel
