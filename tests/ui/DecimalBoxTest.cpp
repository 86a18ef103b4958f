// The amount box: what a user types or pastes reads the same in a Polish
// and in an English host, is never turned into another number, and shows
// how it was read once the box is left.
#include "controls/DecimalBox.h"
#include "controls/DecimalText.h"

#include "UiTestSupport.h"
#include "support/ScopedCLocale.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

// A host process's culture: its C locale and Qt's default locale.
struct HostLocale {
    const char* name;
    // Applied by test::ScopedCLocale for one run of each case.
    const char* cLocale;
    QLocale qtLocale;
};

// The two hosts differ in decimal separator, comma in Polish and point in English, so a box
// reading input by the host's conventions would fail one of them.
const HostLocale kPolishHost{"Polish", "pl_PL.UTF-8", QLocale(QLocale::Polish, QLocale::Poland)};
const HostLocale kEnglishHost{"English", "en_US.UTF-8", QLocale(QLocale::English, QLocale::UnitedStates)};

// The box in a window, after another control to leave it for.
class BoxWindow {
public:
    enum class Entry { Typed, Pasted };

    // The box is laid out before next_, so Tab from the box lands on next_; showing and activating
    // the window lets key clicks reach the focused widget.
    BoxWindow()
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(box_);
        layout->addWidget(next_);
        window_.show();
        test::activate(window_);
        box_->setFocus();
    }

    DecimalBox& box() { return *box_; }

    // Replaces what the box holds with `text`, key by key or from the
    // clipboard with Ctrl+V.
    void enter(Entry entry, const QString& text)
    {
        // Focus is set again because leave() moves it to next_.
        box_->setFocus();
        if (entry == Entry::Typed) {
            test::typeInto(*box_, text);
            return;
        }
        QGuiApplication::clipboard()->setText(text);
        // Ctrl+A selects the old text first, so Ctrl+V replaces it instead of inserting into it.
        QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
    }

    // Tabs out of the box.
    void leave()
    {
        QTest::keyClick(box_, Qt::Key_Tab);
        // Non-fatal, so the checks after leaving still report.
        EXPECT_TRUE(next_->hasFocus()) << "Tab did not leave the box";
    }

    // The box wears the mark of an invalid amount.
    bool markedInvalid() const
    {
        // Compared with next_, a plain line edit in the same window, rather than a fixed colour,
        // so the check holds under any style's palette.
        return box_->palette().color(QPalette::Base) != next_->palette().color(QPalette::Base);
    }

private:
    // Declared first, so it is initialised first and the application exists before any widget
    // below is built.
    QApplication& application_ = test::application();
    QWidget window_;
    // Parented to window_, which deletes both widgets; the raw pointers own nothing.
    DecimalBox* box_ = new DecimalBox(&window_);
    QLineEdit* next_ = new QLineEdit(&window_);
};

struct AmountCase {
    const char* name;
    const char* entered;  // UTF-8
    const char* value;    // the exact decimal it reads as, point-separated; null for none
    const char* left;     // the text once the box is left; null: as entered
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmountEntryTest : public testing::TestWithParam<AmountCase> {};

// Each case runs four times, both hosts by both entry ways, each with a fresh window so no text or
// value carries over.
TEST_P(AmountEntryTest, ReadsTheSameTypedOrPastedInAPolishAndAnEnglishHost)
{
    const AmountCase& c = GetParam();
    const QString entered = QString::fromUtf8(c.entered);
    for (const HostLocale& host : {kPolishHost, kEnglishHost}) {
        for (const auto entry : {BoxWindow::Entry::Typed, BoxWindow::Entry::Pasted}) {
            SCOPED_TRACE(std::string(host.name) + (entry == BoxWindow::Entry::Typed ? ", typed" : ", pasted"));
            // Both locales are set before BoxWindow is built, so the box is constructed under the
            // host's culture.
            const test::ScopedCLocale cLocale(host.cLocale);
            const test::ScopedDefaultLocale qtLocale(host.qtLocale);
            BoxWindow window;
            DecimalBox& box = window.box();
            window.enter(entry, entered);
            // While focused, the text is kept exactly as entered; any reformatting waits for
            // leaving.
            EXPECT_EQ(box.text(), entered) << "not kept as entered";
            EXPECT_EQ(window.markedInvalid(), c.value == nullptr) << "while entered";
            if (c.value) {
                // Compared as text so the scale counts: 10,500 must read as 10.500, not 10.5.
                EXPECT_EQ(box.Value().toString(), c.value);
            }

            window.leave();
            // The left text has Polish form in both hosts, e.g. 1,234.56 leaves as 1 234,56 with a
            // no-break space, so the shown form does not follow the host.
            EXPECT_EQ(box.text(), QString::fromUtf8(c.left ? c.left : c.entered)) << "once left";
            EXPECT_EQ(window.markedInvalid(), c.value == nullptr) << "once left";
            if (c.value) {
                EXPECT_EQ(box.Value().toString(), c.value) << "once left";
            }
        }
    }
}

// A single separator before exactly three digits, as in 1,234 or 1.234, reads as a decimal point;
// a second group (1.234.567) or both separators (1.234,56) make the grouping certain. Rows with a
// null value must be rejected and their text left as entered; Largest and Finest bound the range,
// and one step past either is rejected.
const AmountCase kAmountCases[] = {
    {"Plain", "1234,56", "1234.56", "1\u00a0234,56"},
    {"SpacesGroup", "1 234,56", "1234.56", "1\u00a0234,56"},
    {"NoBreakSpacesGroup", "1\u00a0234\u00a0567,5", "1234567.5", "1\u00a0234\u00a0567,50"},
    {"NarrowNoBreakSpacesGroup", "1\u202f234,56", "1234.56", "1\u00a0234,56"},
    {"DecimalPoint", "1234.56", "1234.56", "1\u00a0234,56"},
    {"PointsGroupCommaDecimal", "1.234,56", "1234.56", "1\u00a0234,56"},
    {"SpacesGroupPointDecimal", "1 234.56", "1234.56", "1\u00a0234,56"},
    {"CommasGroupPointDecimal", "1,234.56", "1234.56", "1\u00a0234,56"},
    {"PointsGroupWithoutDecimals", "1.234.567", "1234567", "1\u00a0234\u00a0567,00"},
    {"CommasGroupWithoutDecimals", "1,234,567", "1234567", "1\u00a0234\u00a0567,00"},
    {"CommaBeforeThreeDigits", "1,234", "1.234", "1,234"},
    {"PointBeforeThreeDigits", "1.234", "1.234", "1,234"},
    {"CommaBeforeOneDigit", "12,5", "12.5", "12,50"},
    {"PointBeforeFourDigits", "0.1234", "0.1234", "0,1234"},
    {"TrailingZerosKept", "10,500", "10.500", "10,50"},
    {"SeparatorLast", "12,", "12", "12,00"},
    {"SeparatorFirst", ",5", "0.5", "0,50"},
    {"Negative", "-1 234,5", "-1234.5", "-1\u00a0234,50"},
    {"MinusSign", "\u22127,25", "-7.25", "-7,25"},
    {"BlanksAround", "  7,25 ", "7.25", "7,25"},
    {"Empty", "", "0", "0,00"},
    {"Largest", "79228162514264337593543950335", "79228162514264337593543950335",
     "79\u00a0228\u00a0162\u00a0514\u00a0264\u00a0337\u00a0593\u00a0543\u00a0950\u00a0335,00"},
    {"Finest", "0,0000000000000000000000000001", "0.0000000000000000000000000001", nullptr},
    {"CommaGroupsTooFewDigits", "12,5.3", nullptr, nullptr},
    {"PointsGroupTooFewDigits", "1.23.4", nullptr, nullptr},
    {"CommasBetweenSingleDigits", "1,2,3", nullptr, nullptr},
    {"TwoDecimalCommas", "1.234,5,6", nullptr, nullptr},
    {"GroupOfTwo", "1 23,5", nullptr, nullptr},
    {"FirstGroupOfFour", "1234 567", nullptr, nullptr},
    {"TwoKindsOfGrouping", "1 234.567,8", nullptr, nullptr},
    {"GroupingInTheFraction", "0,123 456", nullptr, nullptr},
    {"DoubledSpace", "1  234", nullptr, nullptr},
    {"LetterOForZero", "1O0", nullptr, nullptr},
    {"Exponent", "1e5", nullptr, nullptr},
    {"SignInside", "1-2", nullptr, nullptr},
    {"OtherDigits", "\u0663", nullptr, nullptr},
    {"Currency", "12 zł", nullptr, nullptr},
    {"BeyondTheLargest", "79228162514264337593543950336", nullptr, nullptr},
    {"FinerThanKept", "0,00000000000000000000000000001", nullptr, nullptr},
};

// Instances are named by case name, which gtest accepts only as letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Amounts, AmountEntryTest, testing::ValuesIn(kAmountCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

class DecimalBoxTest : public testing::Test {
protected:
    // One window per test, built under whatever locales are current.
    BoxWindow window_;
};

TEST_F(DecimalBoxTest, AnUnfinishedAmountIsMarkedOnlyOnceTheBoxIsLeft)
{
    DecimalBox& box = window_.box();
    // Each text could begin a valid amount: a sign, a lone separator, a group short of three
    // digits, a fraction after two point groups.
    for (const char* unfinished : {"-", ",", "1 23", "1.234.5"}) {
        SCOPED_TRACE(unfinished);
        // Pasted: typed, its start would be an amount already.
        window_.enter(BoxWindow::Entry::Pasted, QString::fromUtf8(unfinished));
        // Marking waits while the text might still be finished.
        EXPECT_FALSE(window_.markedInvalid()) << "marked while it may still be finished";
        EXPECT_TRUE(box.toolTip().isEmpty());
        window_.leave();
        // Leaving neither reformats nor clears an invalid text.
        EXPECT_EQ(box.text(), unfinished);
        EXPECT_TRUE(window_.markedInvalid());
        EXPECT_EQ(box.toolTip(), QString::fromUtf8("Nieprawidłowa kwota. Wpisz ją na przykład tak: 1234,56 lub 1 234,56."));
        EXPECT_FALSE(box.holdsAmount());
        // The value stays at the box's starting zero, since no pass enters a valid amount.
        EXPECT_TRUE(box.Value().isZero()) << "an unfinished text changed the amount";
    }
    // Mended, the mark goes.
    window_.enter(BoxWindow::Entry::Typed, QStringLiteral("1 234"));
    // A valid text clears the mark while still focused, without leaving.
    EXPECT_FALSE(window_.markedInvalid());
    EXPECT_TRUE(box.toolTip().isEmpty());
    EXPECT_TRUE(box.holdsAmount());
    EXPECT_EQ(box.Value().toString(), "1234");
}

TEST_F(DecimalBoxTest, AValueHandedBackWhileTypingLeavesTheText)
{
    DecimalBox& box = window_.box();
    EXPECT_EQ(box.text(), "0,00");
    window_.enter(BoxWindow::Entry::Typed, QStringLiteral("1 234,5"));
    // Handing back the value just read must not turn the typed 1 234,5 into its formatted 1
    // 234,50.
    box.setValue(box.Value());
    EXPECT_EQ(box.text(), "1 234,5") << "a value handed back rewrote the text being typed";
}

TEST_F(DecimalBoxTest, AValueSetFromOutsideIsShownFormatted)
{
    DecimalBox& box = window_.box();
    // Counts valueChanged emissions; setValue must emit none.
    QSignalSpy changed(&box, &DecimalBox::valueChanged);
    box.setValue(Decimal::parse("-52000.125"));
    EXPECT_EQ(box.text(), QString::fromUtf8("-52\u00a0000,125"));
    EXPECT_EQ(box.Value().toString(), "-52000.125");
    // The two-decimal minimum pads 10.00 to 10,00 and trims nothing further.
    box.setValue(Decimal::parse("10.00"));
    EXPECT_EQ(box.text(), "10,00");
    EXPECT_EQ(changed.size(), 0) << "showing a value reported it as typed";
    // A text that is no amount gives way to the value set.
    window_.enter(BoxWindow::Entry::Typed, QStringLiteral("12,5.3"));
    // Unlike a valid text being typed, an invalid one is replaced by a value set while focused,
    // and its mark goes.
    box.setValue(Decimal::parse("7"));
    EXPECT_EQ(box.text(), "7,00");
    EXPECT_FALSE(window_.markedInvalid());
}

TEST(DecimalTextTest, ShowsGroupedThousandsAndAtLeastTwoDecimalsThatReadBack)
{
    // Under an English default locale, decimalText still gives comma decimals and no-break-space
    // groups, so it does not follow Qt's locale.
    const test::ScopedDefaultLocale english(kEnglishHost.qtLocale);
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"0", "0,00"},
        {"1234.5", "1\u00a0234,50"},
        {"-1234567.891", "-1\u00a0234\u00a0567,891"},
        {"10.500", "10,50"},
        {"999", "999,00"},
        {"1.234", "1,234"},
        {"0.0000000000000000000000000001", "0,0000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(Decimal::parse(c.value)), QString::fromUtf8(c.shown)) << c.value;
        // Every shown text must read back to its value, so display and parsing round-trip.
        const DecimalInput read = readDecimalInput(QString::fromUtf8(c.shown));
        // ASSERT ends the test before an empty value is dereferenced.
        ASSERT_TRUE(read.value) << c.value;
        // Compared with == rather than as text, since 10,50 has two decimals while 10.500 has
        // three.
        EXPECT_TRUE(*read.value == Decimal::parse(c.value)) << c.value;
    }
}

}  // namespace
}  // namespace sidrel::ui
