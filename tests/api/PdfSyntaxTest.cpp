/*
 * Tests the functions that turn single values into PDF syntax (numbers, names, literal and hex
 * strings, text strings and UTC dates) by comparing their output with the exact expected text.
 */
#include "pdf/PdfSyntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sidrel::pdf {
namespace {

TEST(PdfSyntaxTest, NumbersHaveNoExponentAndNoTrailingZeros)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},         {1.5, "1.5"},
        {-12, "-12"},      {595.27559, "595.27559"}, {0.1 + 0.2, "0.3"},
        {1e-7, "0"},       {1e20, "100000000000000000000"},
        {6.640625, "6.64063"}, {std::nan(""), "0"}, {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(c.value), c.text) << c.value;
}

TEST(PdfSyntaxTest, NamesEscapeDelimitersAndNonRegularBytes)
{
    EXPECT_EQ(name("font1"), "/font1");
    EXPECT_EQ(name("a b"), "/a#20b");
    EXPECT_EQ(name("x#y(z)"), "/x#23y#28z#29");
    // Each byte outside regular ASCII, such as the two UTF-8 bytes of one letter, becomes its own
    // #XX.
    EXPECT_EQ(name("\xC5\xBC"), "/#C5#BC");
}

TEST(PdfSyntaxTest, LiteralStringsEscapeParenthesesBackslashAndCarriageReturn)
{
    EXPECT_EQ(literalString("a(b)c\\"), "(a\\(b\\)c\\\\)");
    // A bare carriage return inside a literal string would be read as an end-of-line, so it is
    // written as the escape \r.
    EXPECT_EQ(literalString("x\ry"), "(x\\ry)");
    EXPECT_EQ(hexString(std::string("\x00\xAB", 2)), "<00AB>");
}

TEST(PdfSyntaxTest, TextStringsUsePdfDocEncodingWhenTheyCan)
{
    const struct {
        const char* utf8;
        bool unicode;
        std::string expected;
    } cases[] = {
        {"Jan Kowalski", false, "(Jan Kowalski)"},
        // Ł and ł have PDFDocEncoding codes, ó is Latin-1, the euro is 0xA0.
        {"Łódka", false, "(\x95\xF3" "dka)"},
        {"ł €", false, "(\x9B \xA0)"},
        // ż has none: the whole text goes UTF-16BE.
        {"Zażółć", false, "<FEFF005A0061017C00F301420107>"},
        {"Jan", true, "<FEFF004A0061006E>"},
        {"\xF0\x9F\x96\x8A", false, "<FEFFD83DDD8A>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textString(c.utf8, c.unicode), c.expected) << c.utf8;
}

TEST(PdfSyntaxTest, UtcDatesEndWithZ)
{
    EXPECT_EQ(utcDate(DateTime(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc)), "(D:20251216140509Z)");
}

}  // namespace
}  // namespace sidrel::pdf
