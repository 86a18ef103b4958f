/*
 * Checks PDFExtension::ToPostScript, which turns text into the body of a PostScript string. One
 * test maps sample strings to their exact escapes. The other feeds codes 1 to 127 plus Polish
 * letters and requires printable ASCII only.
 */
#include "pdf/PDFExtension.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

// The tests run with the default ANSI code page, Windows-1250.
TEST(PDFExtensionTest, ToPostScriptEscapesEachByteByTheTable)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Elektronicznie podpisane przez", "Elektronicznie podpisane przez"},
        {"(a)\\", "\\(a\\)\\\\"},
        {"\r\n", "\\r\\n"},
        {"\t\b\f", "\\t\\b\\f"},
        {std::string("\0", 1), "\\000"},
        {"\x01\x1F", "\\001\\037"},
        {"~", "~"},
        {"\x7F", "\\177"},
        {"ą", "\\271"},
        {"Żółć", "\\257\\363\\263\\346"},
        {"€", "\\200"},
        // A character Windows-1250 lacks becomes '?'.
        {"中", "?"},
        {"", ""},
    };
    // Printable ASCII passes unchanged, parentheses and backslash gain a backslash, and named
    // controls use letter escapes. Any other byte becomes a backslash and three octal digits, as
    // 0x1F (31) gives "\037".
    for (const auto& c : cases)
        EXPECT_EQ(PDFExtension::ToPostScript(c.text), c.expected) << c.text;
}

TEST(PDFExtensionTest, ToPostScriptGivesAscii)
{
    std::string every;
    for (int c = 1; c < 128; ++c)
        every += static_cast<char>(c);
    every += "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
    for (char c : PDFExtension::ToPostScript(every))
        EXPECT_TRUE(c >= 32 && c <= 126) << static_cast<int>(c);
}

}  // namespace
}  // namespace sidrel
