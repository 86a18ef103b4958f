/*
 * Checks how NIP reads tax-number text. Each NipCase gives an input and three expectations:
 * whether the check digit holds, the text left once separators are stripped, and the country code
 * reported. ReadsAnyText runs once per case. One suite uses bare ten-digit numbers, and the other
 * uses written forms with separators, prefixes and blanks.
 */
#include "base/Nip.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace sidrel {
namespace {

// countryCode is nullopt wherever the parser should report no country.
struct NipCase {
    const char* text;
    bool valid;
    const char* plain;
    std::optional<std::string> countryCode;
};

// Lets gtest print a case as its quoted input, so a failing instance names the text it read.
std::ostream& operator<<(std::ostream& out, const NipCase& c)
{
    return out << '"' << c.text << '"';
}

class NipTest : public testing::TestWithParam<NipCase> {};

TEST_P(NipTest, ReadsAnyText)
{
    const NipCase& c = GetParam();
    const NIP nip(c.text);
    EXPECT_EQ(nip.Valid(), c.valid);
    EXPECT_EQ(nip.BasePlain(), c.plain);
    EXPECT_EQ(nip.CountryCode(), c.countryCode);
}

INSTANTIATE_TEST_SUITE_P(
    CheckDigit, NipTest,
    testing::Values(NipCase{"5261040828", true, "5261040828", "PL"},
                    NipCase{"1234563218", true, "1234563218", "PL"},
                    NipCase{"5261040827", false, "5261040827", std::nullopt},
                    NipCase{"1234563219", false, "1234563219", std::nullopt},
                    // a weighted sum leaving 10 fits no check digit
                    NipCase{"1000000160", false, "1000000160", std::nullopt},
                    NipCase{"1000000169", false, "1000000169", std::nullopt}));

// Spaces and hyphens are dropped anywhere, and a leading "PL" is read in any case. Other letters,
// a slash or a wrong digit count leave the text invalid, with its letters kept. A "PL" prefix
// yields the country even when the digits fail, while bare digits yield it only when valid. "PL"
// alone gives an empty plain number.
INSTANTIATE_TEST_SUITE_P(
    Forms, NipTest,
    testing::Values(NipCase{"526-104-08-28", true, "5261040828", "PL"},
                    NipCase{"526-10-40-828", true, "5261040828", "PL"},
                    NipCase{" 526 104 08 28 ", true, "5261040828", "PL"},
                    NipCase{"PL5261040828", true, "5261040828", "PL"},
                    NipCase{"pl 526-104-08-28", true, "5261040828", "PL"},
                    NipCase{"  Pl5261040828", true, "5261040828", "PL"},
                    NipCase{"PL5261040827", false, "5261040827", "PL"},
                    NipCase{"PL", false, "", "PL"},
                    NipCase{"DE5261040828", false, "DE5261040828", std::nullopt},
                    NipCase{"VATPL-5261040828", false, "VATPL5261040828", std::nullopt},
                    NipCase{"52610A0828", false, "52610A0828", std::nullopt},
                    NipCase{"526104082", false, "526104082", std::nullopt},
                    NipCase{"52610408280", false, "52610408280", std::nullopt},
                    NipCase{"526/104/08/28", false, "526/104/08/28", std::nullopt},
                    NipCase{"   ", false, "", std::nullopt},
                    NipCase{"", false, "", std::nullopt}));

}  // namespace
}  // namespace sidrel
