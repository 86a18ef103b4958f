/*
 * Checks the operators the widget appearance writes: custom texts and images placed on a 64 × 64
 * design grid scaled to the box, or on fixed points per unit when stretch is set. It also covers
 * backgrounds by style, default texts with fitted or given sizes, and reuse of a form object per
 * size and rotation. The fixture holds the widget props and an incremental update, and each
 * drawing builds a fresh appearance with a fixed UTC date.
 */
#include "pdf/WidgetAppearance.h"

#include <gtest/gtest.h>

#include <charconv>
#include <regex>

namespace sidrel::pdf {
namespace {

// A number of the page's syntax, as a viewer reads it.
double pdfNumber(const std::string& text)
{
    double value = 0;
    // The whole text must be one number. Otherwise a non-fatal failure is recorded and 0 is
    // returned, so later comparisons fail rather than crash.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        ADD_FAILURE() << "not a PDF number: " << text;
    return value;
}

std::shared_ptr<WidgetFont> simpleFont(const std::string& resourceName, int width)
{
    auto font = std::make_shared<WidgetFont>(WidgetFontKind::Simple);
    font->ResourceName = resourceName;
    font->Subtype = "TrueType";
    font->BaseFont = "Arial";
    font->FirstChar = 32;
    // 224 widths from FirstChar 32 cover character codes 32 to 255.
    font->Widths = std::vector<std::int32_t>(224, width);
    return font;
}

class WidgetAppearanceTest : public ::testing::Test {
protected:
    WidgetAppearanceTest() : update_(10)
    {
        // With background and automatic text off, a drawing holds only the clip and what each test
        // adds.
        widget_.BackgroundStyle = WidgetBackgroundStyle::NoBackground;
        widget_.AutoText = false;
    }

    std::string drawing(double width, double height)
    {
        return WidgetAppearance(widget_, DateTime(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc), update_)
            .drawing(width, height);
    }

    WidgetProps widget_;
    IncrementalUpdate update_;
};

TEST_F(WidgetAppearanceTest, CustomTextsSitOnTheDesignGrid)
{
    // 250 × 38: a horizontal unit is 250/64 = 3.90625 points, a vertical
    // one 38/64 = 0.59375.
    widget_.AddFont(simpleFont("font1", 500));
    // The position goes through the same grid: X 7 × 3.90625 = 27.34375 and Y 48 × 0.59375 = 28.5,
    // as in the Td below.
    widget_.CustomText.push_back({std::nullopt, "font1", 1.7, 11, "Elektronicznie", 7, 48});
    const std::string ops = drawing(250, 38);
    EXPECT_NE(ops.find("q\n0 0 250 38 re W n\n"), std::string::npos) << "clipped to the box";
    // Size 11 × 0.59375; width 1.7 × 3.90625 = 6.640625, i.e. 101.67 % of it.
    EXPECT_NE(ops.find("BT /font1 6.53125 Tf 101.67464 Tz 27.34375 28.5 Td (Elektronicznie) Tj ET"),
              std::string::npos)
        << ops;
}

TEST_F(WidgetAppearanceTest, StretchGivesThePointsOfAUnit)
{
    // With stretch set, a unit is 2 points across and 0.5 up whatever the box: size 10 gives 5, X
    // 10 gives 20 and Y 20 gives 10. A horizontal size of 0 leaves Tz at 100.
    widget_.StretchX = 2;
    widget_.StretchY = 0.5;
    widget_.AddFont(simpleFont("font1", 500));
    widget_.CustomText.push_back({std::nullopt, "font1", 0, 10, "A", 10, 20});
    EXPECT_NE(drawing(250, 38).find("BT /font1 5 Tf 100 Tz 20 10 Td (A) Tj ET"), std::string::npos);
}

TEST_F(WidgetAppearanceTest, TextRunningPastTheRightEdgeIsNarrowed)
{
    widget_.AddFont(simpleFont("font1", 1000));
    // 20 characters of one em at 6.4 points each from x = 32: 128 points
    // wide, 68 of them fit.
    widget_.CustomText.push_back({std::nullopt, "font1", 6.4 * 64 / 100, 10, std::string(20, 'W'), 32 * 64 / 100.0, 1});
    const std::string ops = drawing(100, 64);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(ops, match, std::regex("10 Tf ([0-9.]+) Tz 32 1 Td")));
    // Fitting 68 of 128 points shrinks the horizontal size to 6.4 × 68 / 128 = 3.4 points, and Tz
    // is 3.4 / 10 × 100 = 34.
    EXPECT_NEAR(pdfNumber(match[1]), 100.0 * 6.4 * 68 / 128 / 10, 0.01);
}

TEST_F(WidgetAppearanceTest, TextWithAnUnknownFontIsDrawnInHelvetica)
{
    // font0 was never added, so the text falls back to the built-in Helvetica. In a 64 × 64 box a
    // unit is one point, and equal sizes keep Tz at 100.
    widget_.CustomText.push_back({std::nullopt, "font0", 8, 8, "Tekst", 1, 1});
    const std::string ops = drawing(64, 64);
    EXPECT_NE(ops.find("BT /SidrelHelvetica 8 Tf 100 Tz 1 1 Td (Tekst) Tj ET"), std::string::npos) << ops;
}

TEST_F(WidgetAppearanceTest, BackgroundsByStyle)
{
    WidgetImage image;
    image.Data = {0xFF, 0xD8, 0xFF};
    image.Width = 200;
    image.Height = 50;
    widget_.Background = std::move(image);
    const struct {
        WidgetBackgroundStyle style;
        bool stretch;
        const char* expected;  // nullptr: nothing drawn
    } cases[] = {
        {WidgetBackgroundStyle::NoBackground, true, nullptr},
        {WidgetBackgroundStyle::Default, true, "re B Q"},
        {WidgetBackgroundStyle::Custom, true, "q 100 0 0 50 0 0 cm /SidrelBackground Do Q"},
        // Kept in proportion (4:1) and centred in 100 × 50.
        {WidgetBackgroundStyle::Custom, false, "q 100 0 0 25 0 12.5 cm /SidrelBackground Do Q"},
    };
    // Stretched, the 200 × 50 image fills 100 × 50. Unstretched, it scales to 100 × 25 and moves
    // up (50 − 25) / 2 = 12.5. With no background only the clip is written.
    for (const auto& c : cases) {
        widget_.BackgroundStyle = c.style;
        widget_.AutoStretchBackground = c.stretch;
        const std::string ops = drawing(100, 50);
        if (c.expected)
            EXPECT_NE(ops.find(c.expected), std::string::npos) << ops;
        else
            EXPECT_EQ(ops, "q\n0 0 100 50 re W n\nQ\n");
    }
}

TEST_F(WidgetAppearanceTest, ImagesArePlacedInGridUnits)
{
    WidgetImage image;
    image.Data = {0xFF, 0xD8, 0xFF};
    image.Width = 20;
    image.Height = 10;
    image.ResourceName = "logo";
    widget_.AddImage(std::move(image), 4, 8, 16, 32);
    widget_.AddImage(WidgetImage{}, 0, 0, 10, 10);  // no data: not drawn
    // In a 128 × 64 box a unit is 2 points across and 1 up. The image given at (4, 8) with size 16
    // × 32 lands at x 8, y 8 and is 32 × 32.
    const std::string ops = drawing(128, 64);
    EXPECT_NE(ops.find("q 32 0 0 32 8 8 cm /logo Do Q"), std::string::npos) << ops;
    // The image without data is neither drawn nor given a generated resource name.
    EXPECT_EQ(ops.find("SidrelImage"), std::string::npos);
}

TEST_F(WidgetAppearanceTest, DefaultTextsFillTheBoxOrTakeTheGivenSizes)
{
    widget_.AutoText = true;
    widget_.SignerInfo = "Łukasz Żółć";
    widget_.AlgorithmInfo = "sha256RSA";
    widget_.ShowTimestamp = false;
    std::string ops = drawing(200, 50);
    // Three lines: header (bold), caption and signer, caption and algorithm.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), '\n') - 3, 4) << ops;
    EXPECT_NE(ops.find("/SidrelHelveticaBold"), std::string::npos);
    EXPECT_NE(ops.find("(P.kwalifikowany) Tj"), std::string::npos);
    EXPECT_NE(ops.find("(Podpisa\xB3:) Tj"), std::string::npos) << "Windows-1250 bytes";
    EXPECT_NE(ops.find("( \xA3ukasz \xAF\xF3\xB3\xE6) Tj"), std::string::npos);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(ops, match, std::regex("/SidrelHelveticaBold ([0-9.]+) Tf \\(P\\.kwal")));
    // Margins of 8 % (4 points); three lines at 1.2 times their size fill the rest.
    EXPECT_NEAR(pdfNumber(match[1]), (50 - 2 * 4) / (3 * 1.2), 0.001);

    // With automatic sizing off, the header takes TitleFontSize and the lines below take
    // SectionTextFontSize.
    widget_.AutoFontSize = false;
    widget_.TitleFontSize = 9;
    widget_.SectionTextFontSize = 7;
    ops = drawing(200, 60);
    EXPECT_NE(ops.find("/SidrelHelveticaBold 9 Tf (P.kwalifikowany) Tj"), std::string::npos) << ops;
    EXPECT_NE(ops.find("/SidrelHelveticaBold 7 Tf ( \xA3ukasz"), std::string::npos) << ops;

    widget_.HideDefaultText = true;
    // Hiding the default text leaves no text object at all, since no custom texts were added.
    EXPECT_EQ(drawing(200, 60).find("BT"), std::string::npos);
}

TEST_F(WidgetAppearanceTest, FormsAreWrittenOncePerRotation)
{
    WidgetAppearance appearance(widget_, DateTime(), update_);
    // form returns the object number. The same size and rotation give back the same number, while
    // another rotation makes a new form.
    const int upright = appearance.form(250, 38, 0);
    EXPECT_EQ(appearance.form(250, 38, 0), upright);
    EXPECT_NE(appearance.form(250, 38, 90), upright);
}

}  // namespace
}  // namespace sidrel::pdf
