#include "base/Regex.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace sidrel {
namespace {

TEST(RegexTest, TextThatIsNotUtf8IsAnArgumentError)
{
    const Regex regex("a", Regex::None);
    EXPECT_THROW(regex.match("\xC3("), ArgumentError);
    EXPECT_THROW(regex.lastMatch("x\xFF"), ArgumentError);
}

// A pattern that backtracks without end gives up with its own reason, not
// as a text that is not UTF-8.
TEST(RegexTest, AMatchLimitIsReportedAsSuch)
{
    const Regex regex("^(a+)+$", Regex::None);
    const std::string text = std::string(40, 'a') + "b";
    try {
        regex.match(text);
        ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& e) {
        ADD_FAILURE() << "reported as a bad argument: " << e.message();
    } catch (const InvalidOperationError& e) {
        EXPECT_NE(e.message().find("match limit"), std::string::npos) << e.message();
    }
}

struct LastMatchCase {
    const char* name;
    const char* pattern;
    std::string text;
    std::ptrdiff_t start;  // -1: no match
    const char* group1;
};

class RegexLastMatchTest : public testing::TestWithParam<LastMatchCase> {};

TEST_P(RegexLastMatchTest, FindsTheMatchThatStartsLast)
{
    const LastMatchCase& c = GetParam();
    const Regex regex(c.pattern, Regex::IgnoreCase | Regex::DotMatchesAll);
    const auto match = regex.lastMatch(c.text);
    if (c.start < 0) {
        EXPECT_FALSE(match);
        return;
    }
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(0).data() - c.text.data(), c.start);
    EXPECT_EQ(match->group(1), c.group1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RegexLastMatchTest,
    testing::Values(LastMatchCase{"None", "x(\\d)", "abc", -1, ""},
                    LastMatchCase{"One", "x(\\d)", "ax1b", 1, "1"},
                    LastMatchCase{"LastOfMany", "x(\\d)", "x1x2x3y", 4, "3"},
                    // Matches are looked for from every position, so they may overlap.
                    LastMatchCase{"Overlapping", "(aa)", "aaa", 1, "aa"},
                    LastMatchCase{"AfterMultiByteCharacters", "\\.(s)", "żółć.Sż.s", 12, "s"},
                    LastMatchCase{"EmptyMatchAtTheEnd", "(b*)$", "ab", 2, ""}),
    [](const testing::TestParamInfo<LastMatchCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sidrel
