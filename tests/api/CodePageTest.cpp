/*
 * Tests CodePage conversion between UTF-8 and named encodings: round trips of Polish letters, '?'
 * for characters that cannot be mapped or bytes that are not valid, the singleByte and
 * asciiCompatible flags, and ArgumentError for unknown names.
 */
#include "base/CodePage.h"
#include "base/Error.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

TEST(CodePageTest, PolishLettersRoundTripThroughWindows1250)
{
    const CodePage cp("WINDOWS-1250");
    const std::string utf8 = "Zażółć gęślą jaźń ŁÓDŹ";
    const std::string ansi = cp.fromUtf8(utf8);
    // 22 characters at one byte each, while the UTF-8 source is longer because its accented
    // letters take two bytes.
    EXPECT_EQ(ansi.size(), 22u);
    EXPECT_EQ(static_cast<unsigned char>(ansi[2]), 0xBF);  // ż
    EXPECT_EQ(cp.toUtf8(ansi), utf8);
    EXPECT_TRUE(cp.singleByte());
}

TEST(CodePageTest, UnrepresentableCharactersBecomeQuestionMarks)
{
    const CodePage cp("WINDOWS-1250");
    EXPECT_EQ(cp.fromUtf8("a€b中c"), "a\x80" "b?c");
    // 0x81 is not defined in Windows-1250; a broken UTF-8 byte is not a character.
    EXPECT_EQ(cp.toUtf8("a\x81z"), "a?z");
    EXPECT_EQ(cp.fromUtf8("a\xC3"), "a?");
    // Each invalid UTF-8 byte becomes its own '?'.
    EXPECT_EQ(cp.fromUtf8("\xFF\xFEx"), "??x");
}

TEST(CodePageTest, Utf8IsNotSingleByte)
{
    EXPECT_FALSE(CodePage("UTF-8").singleByte());
    EXPECT_THROW(CodePage("NO-SUCH-CODEPAGE"), ArgumentError);
}

// Plain ASCII text is converted too where the encoding writes it otherwise.
TEST(CodePageTest, AsciiTextTakesTheBytesOfEncodingsThatAreNoAsciiSuperset)
{
    // In UTF-16LE, UTF-7 and the EBCDIC page even <a=" has other bytes than in ASCII, so those
    // report false and the text must still be converted both ways.
    const struct {
        const char* name;
        std::string ascii;
        bool asciiCompatible;
    } cases[] = {
        {"UTF-16LE", std::string("<\0a\0=\0\"\0", 8), false},
        {"UTF-7", "+ADw-a+AD0AIg-", false},
        {"IBM037", "\x4C\x81\x7E\x7F", false},
        {"WINDOWS-1250", "<a=\"", true},
        {"UTF-8", "<a=\"", true},
    };
    for (const auto& c : cases) {
        const CodePage cp(c.name);
        EXPECT_EQ(cp.asciiCompatible(), c.asciiCompatible) << c.name;
        EXPECT_EQ(cp.fromUtf8("<a=\""), c.ascii) << c.name;
        EXPECT_EQ(cp.toUtf8(c.ascii), "<a=\"") << c.name;
    }
}

}  // namespace
}  // namespace sidrel
