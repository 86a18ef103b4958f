/*
 * Tests xsd::parseDateTime, xsd::parseDate and xsd::formatDate on xsd:dateTime and xsd:date text.
 * Each parameterised test pins the process time zone to Polish time through a ScopedTimeZone
 * member, so zoned inputs map to a known local wall clock. A value read with a zone comes back
 * with kind Local, converted to that clock. One read without a zone keeps its fields and is
 * Unspecified. Any refused text yields an empty optional.
 */
#include "xml/XsdDateTime.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

struct DateTimeCase {
    const char* text;
    const char* iso;  // nullptr: refused
    // Checked only when iso is set; refused rows leave it value-initialised.
    DateTimeKind kind;
};

// Lets gtest name a failing parameter by its quoted input text.
std::ostream& operator<<(std::ostream& out, const DateTimeCase& c)
{
    return out << '"' << c.text << '"';
}

class XsdDateTimeTest : public testing::TestWithParam<DateTimeCase> {
protected:
    // Built before each test body and held for all of it; every expected local time in the table
    // depends on this zone.
    test::ScopedTimeZone zone_{test::kPolishTimeZone};
};

// With a zone the instant is held in local time (here Polish time).
TEST_P(XsdDateTimeTest, ReadsDateTimes)
{
    const DateTimeCase& c = GetParam();
    const auto value = xsd::parseDateTime(c.text);
    if (!c.iso) {
        EXPECT_FALSE(value.has_value());
        return;
    }
    ASSERT_TRUE(value.has_value());
    // The kind is reset to Unspecified before formatting, so that only wall-clock fields are
    // compared here and the kind is checked on its own.
    EXPECT_EQ(value->withKind(DateTimeKind::Unspecified).toIsoString(), c.iso);
    EXPECT_EQ(value->kind(), c.kind);
}

// Z in May adds two hours (07:08:09 becomes 09:08:09), Z in January adds one. 23:30-05:00 is 04:30
// UTC, which is 06:30 the next day in Polish summer time. Fractions keep seven digits, and
// surrounding whitespace is accepted. Refused rows: Feb 29 of a common year, a date alone, hour
// 24, missing seconds, a bare dot, a space separator, an offset without a colon, +15:00, an
// instant that shifts before year 1, a negative year and non-date text.
INSTANTIATE_TEST_SUITE_P(
    Texts, XsdDateTimeTest,
    testing::Values(DateTimeCase{"2024-05-06T07:08:09Z", "2024-05-06T09:08:09", DateTimeKind::Local},
                    DateTimeCase{"2024-01-06T07:08:09Z", "2024-01-06T08:08:09", DateTimeKind::Local},
                    DateTimeCase{"2024-05-06T07:08:09+02:00", "2024-05-06T07:08:09", DateTimeKind::Local},
                    DateTimeCase{"2024-05-06T23:30:00-05:00", "2024-05-07T06:30:00", DateTimeKind::Local},
                    DateTimeCase{"2024-05-06T07:08:09", "2024-05-06T07:08:09", DateTimeKind::Unspecified},
                    DateTimeCase{" 2024-05-06T07:08:09.1234567891\n", "2024-05-06T07:08:09.1234567",
                                 DateTimeKind::Unspecified},
                    DateTimeCase{"2024-02-29T00:00:00", "2024-02-29T00:00:00", DateTimeKind::Unspecified},
                    DateTimeCase{"2023-02-29T00:00:00", nullptr, {}}, DateTimeCase{"2024-05-06", nullptr, {}},
                    DateTimeCase{"2024-05-06T24:00:00", nullptr, {}}, DateTimeCase{"2024-05-06T07:08", nullptr, {}},
                    DateTimeCase{"2024-05-06T07:08:09.", nullptr, {}}, DateTimeCase{"2024-05-06 07:08:09", nullptr, {}},
                    DateTimeCase{"2024-05-06T07:08:09+0200", nullptr, {}},
                    DateTimeCase{"2024-05-06T07:08:09+15:00", nullptr, {}},
                    DateTimeCase{"0001-01-01T00:00:00+01:00", nullptr, {}},
                    DateTimeCase{"-2024-05-06T07:08:09", nullptr, {}}, DateTimeCase{"wczoraj", nullptr, {}}));

// parseDate accepts an optional zone but drops it, keeping the date at midnight. formatDate drops
// the time of day and pads the year to four digits.
TEST(XsdDateTest, ReadsDatesAtMidnightAndWritesTheDateOnly)
{
    EXPECT_EQ(xsd::parseDate("2000-01-01"), DateTime(2000, 1, 1));
    EXPECT_EQ(xsd::parseDate("1980-12-31+01:00"), DateTime(1980, 12, 31));
    EXPECT_EQ(xsd::parseDate(" 1980-12-31Z "), DateTime(1980, 12, 31));
    EXPECT_FALSE(xsd::parseDate("1980-13-01").has_value());
    EXPECT_FALSE(xsd::parseDate("1980-12-31T00:00:00").has_value());
    EXPECT_FALSE(xsd::parseDate("80-12-31").has_value());
    EXPECT_EQ(xsd::formatDate(DateTime(2000, 1, 1, 23, 59, 59)), "2000-01-01");
    EXPECT_EQ(xsd::formatDate(DateTime(5, 6, 7)), "0005-06-07");
}

}  // namespace
}  // namespace sidrel
