// The decimal edit box: what a Polish (or American) user may type, how an
// amount is shown, and the real control taking keystrokes.
#include "controls/DecimalBox.h"
#include "controls/DecimalText.h"

#include "UiTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

using State = DecimalInput::State;

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const QLocale kAmerican(QLocale::English, QLocale::UnitedStates);

struct InputCase {
    const char* name;
    const QLocale* locale;
    const char* typed;  // UTF-8
    State state;
    const char* value;  // the exact decimal, point-separated, when acceptable
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecimalInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(DecimalInputTest, ReadsWhatTheUserTyped)
{
    const InputCase& c = GetParam();
    const DecimalInput input = readDecimalInput(QString::fromUtf8(c.typed), *c.locale);
    EXPECT_EQ(input.state, c.state);
    if (c.state == State::Acceptable) {
        ASSERT_TRUE(input.value);
        EXPECT_EQ(input.value->toString(), c.value);
    } else {
        EXPECT_FALSE(input.value);
    }
}

const InputCase kInputCases[] = {
    {"empty", &kPolish, "", State::Intermediate, nullptr},
    {"sign_only", &kPolish, "-", State::Intermediate, nullptr},
    {"separator_only", &kPolish, ",", State::Intermediate, nullptr},
    {"comma", &kPolish, "12,5", State::Acceptable, "12.5"},
    {"point", &kPolish, "12.50", State::Acceptable, "12.50"},
    {"trailing_separator", &kPolish, "12,", State::Acceptable, "12"},
    {"space_grouping", &kPolish, "1 234,56", State::Acceptable, "1234.56"},
    {"no_break_space_grouping", &kPolish, "1\u00a0234\u00a0567,5", State::Acceptable, "1234567.5"},
    {"narrow_no_break_space_grouping", &kPolish, "1\u202f234", State::Acceptable, "1234"},
    {"blanks_around", &kPolish, "  7,25 ", State::Acceptable, "7.25"},
    {"negative", &kPolish, "-0,005", State::Acceptable, "-0.005"},
    {"plus", &kPolish, "+3", State::Acceptable, "3"},
    {"largest", &kPolish, "79228162514264337593543950335", State::Acceptable, "79228162514264337593543950335"},
    {"finest", &kPolish, "0,0000000000000000000000000001", State::Acceptable, "0.0000000000000000000000000001"},
    {"beyond_the_largest", &kPolish, "79228162514264337593543950336", State::Invalid, nullptr},
    {"largest_with_zero_decimals", &kPolish, "79228162514264337593543950335,00", State::Acceptable,
     "79228162514264337593543950335"},
    {"finest_with_a_trailing_zero", &kPolish, "0,00000000000000000000000000010", State::Acceptable,
     "0.0000000000000000000000000001"},
    {"finer_than_kept", &kPolish, "0,00000000000000000000000000001", State::Invalid, nullptr},
    {"letter", &kPolish, "12a", State::Invalid, nullptr},
    {"exponent", &kPolish, "1e5", State::Invalid, nullptr},
    {"two_separators", &kPolish, "1,2.3", State::Invalid, nullptr},
    {"grouping_in_the_fraction", &kPolish, "1,2 3", State::Invalid, nullptr},
    {"sign_inside", &kPolish, "1-2", State::Invalid, nullptr},
    {"other_digits", &kPolish, "\u0663", State::Invalid, nullptr},
    {"currency", &kPolish, "12 zł", State::Invalid, nullptr},
    {"american_grouping", &kAmerican, "1,234.5", State::Acceptable, "1234.5"},
    {"american_comma_is_no_separator", &kAmerican, "1.234,5", State::Invalid, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Typed, DecimalInputTest, testing::ValuesIn(kInputCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(DecimalTextTest, ShowsGroupedThousandsAndAtLeastTwoDecimals)
{
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* value;
        const QLocale* locale;
        QString shown;
    } cases[] = {
        {"0", &kPolish, "0,00"},
        {"1234.5", &kPolish, "1" + nbsp + "234,50"},
        {"-1234567.891", &kPolish, "-1" + nbsp + "234" + nbsp + "567,891"},
        {"10.500", &kPolish, "10,50"},
        {"999", &kPolish, "999,00"},
        {"79228162514264337593543950335", &kPolish,
         QStringList{"79", "228", "162", "514", "264", "337", "593", "543", "950", "335,00"}.join(nbsp)},
        {"1234.5", &kAmerican, "1,234.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(Decimal::parse(c.value), *c.locale), c.shown) << c.value;
        // What is shown reads back as the same amount.
        const DecimalInput read = readDecimalInput(c.shown, *c.locale);
        ASSERT_EQ(read.state, State::Acceptable) << c.value;
        EXPECT_TRUE(*read.value == Decimal::parse(c.value)) << c.value;
    }
}

class DecimalBoxTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }

    const test::ScopedDefaultLocale polish_{kPolish};
};

TEST_F(DecimalBoxTest, TakesKeystrokesAndRefusesWhatIsNoAmount)
{
    DecimalBox box;
    EXPECT_EQ(box.text(), "0,00");
    QSignalSpy changed(&box, &DecimalBox::valueChanged);
    box.selectAll();
    QTest::keyClicks(&box, "1 234,5x");
    EXPECT_EQ(box.text(), "1 234,5") << "the letter was taken";
    EXPECT_EQ(box.Value().toString(), "1234.5");
    EXPECT_EQ(changed.size(), 7);

    // Leaving the box shows the amount formatted; the value stays exact.
    box.setValue(box.Value());
    EXPECT_EQ(box.text(), "1 234,5") << "a value handed back rewrote the text being typed";
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &focusOut);
    EXPECT_EQ(box.text(), QString::fromUtf8("1\u00a0234,50"));
    EXPECT_EQ(box.Value().toString(), "1234.5");

    // A digit beyond the largest amount is refused, not cut.
    box.selectAll();
    QTest::keyClicks(&box, "79228162514264337593543950335");
    QTest::keyClick(&box, Qt::Key_9);
    EXPECT_EQ(box.Value().toString(), "79228162514264337593543950335");

    // Emptied, the box holds 0.
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "");
    EXPECT_TRUE(box.Value().isZero());
}

TEST_F(DecimalBoxTest, AValueSetFromOutsideIsShownFormatted)
{
    DecimalBox box;
    QSignalSpy changed(&box, &DecimalBox::valueChanged);
    box.setValue(Decimal::parse("-52000.125"));
    EXPECT_EQ(box.text(), QString::fromUtf8("-52\u00a0000,125"));
    EXPECT_EQ(box.Value().toString(), "-52000.125");
    box.setValue(Decimal::parse("10.00"));
    EXPECT_EQ(box.text(), "10,00");
    EXPECT_EQ(changed.size(), 0) << "showing a value reported it as typed";
}

}  // namespace
}  // namespace sidrel::ui
