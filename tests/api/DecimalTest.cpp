/*
 * Checks Decimal parsing and formatting with a caller-chosen separator, comparison by numeric
 * value, and construction from integers and from parts. One table drives both tryParse and parse.
 * A null expected text means tryParse must return empty and parse must throw ArgumentError.
 * Otherwise the value must print back as given and keep the stated scale.
 */
#include "base/Decimal.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

struct ParseCase {
    const char* text;
    char separator;
    const char* formatted;  // nullptr: refused
    int scale;
};

// gtest prints a parameter with this in failure messages, so a failing row shows its input text
// instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ParseCase& c)
{
    return out << '"' << c.text << '"';
}

class DecimalParseTest : public testing::TestWithParam<ParseCase> {};

// Rounding in the table: 29 fraction digits ending in 15 and ending in 25 both give ...2 at scale
// 28, because halves go to the even digit. Ending in 251 is above half and gives ...3.
TEST_P(DecimalParseTest, ReadsAndWritesKeepingTheScale)
{
    const ParseCase& c = GetParam();
    const auto value = Decimal::tryParse(c.text, c.separator);
    if (!c.formatted) {
        EXPECT_FALSE(value.has_value());
        EXPECT_THROW(Decimal::parse(c.text, c.separator), ArgumentError);
        return;
    }
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toString(), c.formatted);
    EXPECT_EQ(value->scale(), c.scale);
}

// Surrounding whitespace is accepted. A zero's sign is dropped while its scale stays, so "-0.00"
// prints "0.00". Exponents, group spaces, hex, doubled signs and a bare sign or separator are
// refused, as is the separator the caller did not choose.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalParseTest,
    testing::Values(ParseCase{"10.50", '.', "10.50", 2}, ParseCase{"-3", '.', "-3", 0},
                    ParseCase{"0.001", '.', "0.001", 3}, ParseCase{".5", '.', "0.5", 1},
                    ParseCase{"+7.", '.', "7", 0}, ParseCase{" \t12.30\n", '.', "12.30", 2},
                    ParseCase{"-0.00", '.', "0.00", 2}, ParseCase{"0", '.', "0", 0},
                    ParseCase{"10,50", ',', "10.50", 2}, ParseCase{"10,50", '.', nullptr, 0},
                    ParseCase{"10.50", ',', nullptr, 0}, ParseCase{"", '.', nullptr, 0},
                    ParseCase{"-", '.', nullptr, 0}, ParseCase{".", '.', nullptr, 0},
                    ParseCase{"1e5", '.', nullptr, 0}, ParseCase{"1 000", '.', nullptr, 0},
                    ParseCase{"--1", '.', nullptr, 0}, ParseCase{"0x10", '.', nullptr, 0},
                    // The largest mantissa, and one more.
                    ParseCase{"79228162514264337593543950335", '.', "79228162514264337593543950335", 0},
                    ParseCase{"79228162514264337593543950336", '.', nullptr, 0},
                    ParseCase{"-7.9228162514264337593543950335", '.', "-7.9228162514264337593543950335", 28},
                    // Beyond 28 fraction digits: rounded half to even.
                    ParseCase{"0.00000000000000000000000000015", '.', "0.0000000000000000000000000002", 28},
                    ParseCase{"0.00000000000000000000000000025", '.', "0.0000000000000000000000000002", 28},
                    ParseCase{"0.000000000000000000000000000251", '.', "0.0000000000000000000000000003", 28},
                    ParseCase{"1.00000000000000000000000000000000", '.', "1.0000000000000000000000000000", 28}));

TEST(DecimalTest, ComparesByValueNotByScale)
{
    // Equality ignores scale and the sign of zero, and ordering holds across different scales and
    // signs.
    EXPECT_EQ(Decimal::parse("10"), Decimal::parse("10.00"));
    EXPECT_EQ(Decimal(10), Decimal::parse("10.0"));
    EXPECT_EQ(Decimal::parse("-0.0"), Decimal(0));
    EXPECT_NE(Decimal::parse("10.01"), Decimal(10));
    EXPECT_LT(Decimal::parse("-10.5"), Decimal::parse("-10.49"));
    EXPECT_LT(Decimal::parse("0.0000000000000000000000000001"), Decimal::parse("0.001"));
    EXPECT_GT(Decimal::parse("79228162514264337593543950335"), Decimal::parse("7.9228162514264337593543950335"));
    EXPECT_LT(Decimal::parse("-79228162514264337593543950335"), Decimal::parse("-7.9228162514264337593543950335"));
    EXPECT_LT(Decimal::parse("-1"), Decimal::parse("0.5"));
}

TEST(DecimalTest, MakesValuesFromIntegersAndParts)
{
    // INT64_MIN is kept in full. fromParts(false, 0, 1050, 2) places 1050 two digits right, giving
    // 10.50. A negative zero keeps its scale. Scale 29 is refused, since 28 is the most the parser
    // keeps.
    EXPECT_EQ(Decimal(INT64_MIN).toString(), "-9223372036854775808");
    EXPECT_EQ(Decimal(42).toString(), "42");
    EXPECT_EQ(Decimal::fromParts(false, 0, 1050, 2).toString(), "10.50");
    EXPECT_EQ(Decimal::fromParts(true, 0, 0, 3).toString(), "0.000");
    EXPECT_EQ(Decimal::fromParts(false, 0, 5, 1).toString(','), "0,5");
    EXPECT_THROW(Decimal::fromParts(false, 0, 1, 29), ArgumentError);
}

}  // namespace
}  // namespace sidrel
