/*
 * Checks pdf::parsePdfDate on PDF date texts while a fixed time zone is active, so shifted results
 * do not depend on the machine's zone. Each case gives either the expected clock text and kind, or
 * nullptr when parsing must fail.
 */
#include "pdf/PdfDate.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

struct PdfDateCase {
    const char* text;
    const char* iso;  // nullptr: unreadable
    DateTimeKind kind;
};

std::ostream& operator<<(std::ostream& out, const PdfDateCase& c)
{
    return out << '"' << c.text << '"';
}

class PdfDateTest : public testing::TestWithParam<PdfDateCase> {
protected:
    // Held as a member so the zone stays set for the whole test and is restored when the fixture
    // is destroyed.
    test::ScopedTimeZone zone_{test::kPolishTimeZone};
};

TEST_P(PdfDateTest, ReadsPdfDates)
{
    const PdfDateCase& c = GetParam();
    const auto value = pdf::parsePdfDate(c.text);
    if (!c.iso) {
        EXPECT_FALSE(value.has_value());
        return;
    }
    ASSERT_TRUE(value.has_value());
    // The kind is reset before formatting so the text compares only the clock fields, and the kind
    // is checked on the next line.
    EXPECT_EQ(value->withKind(DateTimeKind::Unspecified).toIsoString(), c.iso);
    EXPECT_EQ(value->kind(), c.kind);
}

// A text with an offset is moved to local time and marked Local. "Z" turns 07:08:09 into 09:08:09,
// so the active zone is two hours ahead on that date. For "-05'30", 07:08:09 is 12:38:09 in UTC
// and 14:38:09 local. Without an offset the time is kept and the kind is Unspecified, and missing
// fields default to the first month and day and to midnight. Parsing fails on 30 February, an odd
// digit count, hour 25, an unknown suffix, trailing text, and empty or wordy input.
INSTANTIATE_TEST_SUITE_P(
    Texts, PdfDateTest,
    testing::Values(PdfDateCase{"D:20240506070809+02'00'", "2024-05-06T07:08:09", DateTimeKind::Local},
                    PdfDateCase{"D:20240506070809Z", "2024-05-06T09:08:09", DateTimeKind::Local},
                    PdfDateCase{"D:20240506070809Z00'00'", "2024-05-06T09:08:09", DateTimeKind::Local},
                    PdfDateCase{"D:20240506070809-05'30", "2024-05-06T14:38:09", DateTimeKind::Local},
                    PdfDateCase{"D:20240506070809+01", "2024-05-06T08:08:09", DateTimeKind::Local},
                    PdfDateCase{"D:20240506070809", "2024-05-06T07:08:09", DateTimeKind::Unspecified},
                    PdfDateCase{"20240506070809", "2024-05-06T07:08:09", DateTimeKind::Unspecified},
                    PdfDateCase{"D:2024", "2024-01-01T00:00:00", DateTimeKind::Unspecified},
                    PdfDateCase{"D:202405", "2024-05-01T00:00:00", DateTimeKind::Unspecified},
                    PdfDateCase{"D:2024050607", "2024-05-06T07:00:00", DateTimeKind::Unspecified},
                    PdfDateCase{"D:20240230", nullptr, {}}, PdfDateCase{"D:2024050", nullptr, {}},
                    PdfDateCase{"D:20240506250000", nullptr, {}}, PdfDateCase{"D:20240506070809X", nullptr, {}},
                    PdfDateCase{"D:20240506070809+02'00'x", nullptr, {}}, PdfDateCase{"D:", nullptr, {}},
                    PdfDateCase{"", nullptr, {}}, PdfDateCase{"6 maja 2024", nullptr, {}}));

}  // namespace
}  // namespace sidrel
