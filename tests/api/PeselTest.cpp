/*
 * Checks the PESEL parser against a table of texts. Each case gives the text, whether it is valid,
 * the plain form expected and the date of birth expected, if any. One parameterized test reads
 * every case. Three instantiations group the cases by century encoding, by check digit and date,
 * and by the written forms accepted or refused.
 */
#include "base/Pesel.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace sidrel {
namespace {

struct PeselCase {
    const char* text;
    bool valid;
    const char* plain;
    std::optional<DateTime> dateOfBirth;
};

// Lets gtest name a failing case by its quoted text instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PeselCase& c)
{
    return out << '"' << c.text << '"';
}

class PeselTest : public testing::TestWithParam<PeselCase> {};

TEST_P(PeselTest, ReadsAnyText)
{
    const PeselCase& c = GetParam();
    const PESEL pesel(c.text);
    EXPECT_EQ(pesel.Valid(), c.valid);
    EXPECT_EQ(pesel.BasePlain(), c.plain);
    EXPECT_EQ(pesel.DateOfBirth().has_value(), c.dateOfBirth.has_value());
    // Dates are compared only when both sides have one, since a mismatch in presence was already
    // reported; a date that is read must have kind Unspecified.
    if (pesel.DateOfBirth() && c.dateOfBirth) {
        EXPECT_EQ(*pesel.DateOfBirth(), *c.dateOfBirth);
        EXPECT_EQ(pesel.DateOfBirth()->kind(), DateTimeKind::Unspecified);
    }
}

// The month digits carry the century: months 81 to 92 fall in the 1800s, 01 to 12 in the 1900s, 21
// to 32 in the 2000s, 41 to 52 in the 2100s and 61 to 72 in the 2200s. So 46 is June 2150 and 72
// is December 2299.
INSTANTIATE_TEST_SUITE_P(
    Centuries, PeselTest,
    testing::Values(PeselCase{"00810101232", true, "00810101232", DateTime(1800, 1, 1)},
                    PeselCase{"99923101237", true, "99923101237", DateTime(1899, 12, 31)},
                    PeselCase{"01010101235", true, "01010101235", DateTime(1901, 1, 1)},
                    PeselCase{"44051401359", true, "44051401359", DateTime(1944, 5, 14)},
                    PeselCase{"00222901239", true, "00222901239", DateTime(2000, 2, 29)},
                    PeselCase{"23323101234", true, "23323101234", DateTime(2023, 12, 31)},
                    PeselCase{"50461501237", true, "50461501237", DateTime(2150, 6, 15)},
                    PeselCase{"99723101231", true, "99723101231", DateTime(2299, 12, 31)}));

// The check digit of 44051401359 is 9: the first ten digits weighted 1,3,7,9,1,3,7,9,1,3 sum to
// 101, and 10 minus its last digit gives 9. Endings 8 and 0 are therefore invalid, yet the date is
// still read; an impossible date yields no date.
INSTANTIATE_TEST_SUITE_P(
    CheckDigitAndDate, PeselTest,
    testing::Values(PeselCase{"44051401358", false, "44051401358", DateTime(1944, 5, 14)},
                    PeselCase{"44051401350", false, "44051401350", DateTime(1944, 5, 14)},
                    PeselCase{"90023001230", false, "90023001230", std::nullopt},  // 30 February
                    PeselCase{"00022901233", false, "00022901233", std::nullopt},  // 1900 was no leap year
                    PeselCase{"00422901235", false, "00422901235", std::nullopt},  // nor will 2100 be
                    PeselCase{"90130101234", false, "90130101234", std::nullopt},  // month 13
                    PeselCase{"90000101238", false, "90000101238", std::nullopt},  // month 0
                    PeselCase{"90800101232", false, "90800101232", std::nullopt},  // month 0 of the 1800s
                    PeselCase{"00000000000", false, "00000000000", std::nullopt}));

// Spaces, tabs and hyphens are dropped. Dots, letters, a country prefix or a wrong digit count
// make the text invalid, and an invalid text keeps its form apart from surrounding whitespace.
INSTANTIATE_TEST_SUITE_P(
    Forms, PeselTest,
    testing::Values(PeselCase{" 44051401359 ", true, "44051401359", DateTime(1944, 5, 14)},
                    PeselCase{"440-514-013-59", true, "44051401359", DateTime(1944, 5, 14)},
                    PeselCase{"44 05 14\t01359", true, "44051401359", DateTime(1944, 5, 14)},
                    PeselCase{"4405140135A", false, "4405140135A", std::nullopt},
                    PeselCase{"PL44051401359", false, "PL44051401359", std::nullopt},
                    PeselCase{"4405140135", false, "4405140135", std::nullopt},
                    PeselCase{"440514013591", false, "440514013591", std::nullopt},
                    PeselCase{"44.05.14.01359", false, "44.05.14.01359", std::nullopt},
                    PeselCase{"PESEL", false, "PESEL", std::nullopt},
                    PeselCase{"   ", false, "", std::nullopt},
                    PeselCase{"", false, "", std::nullopt}));

}  // namespace
}  // namespace sidrel
