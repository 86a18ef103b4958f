/*
 * Checks how widget fonts and texts are built from font metrics XML, how FontMetrics and
 * ImageMetrics read their XML, and that bad metrics throw and leave the widget unchanged.
 * FontMetricsText builds one metrics document whose family, PANOSE weight, width entries and
 * leading extra elements each test can change. A resource name follows the number of fonts already
 * on the widget, which ties AddFont and AddText together.
 */
#include "base/Error.h"
#include "schemes/Defaults.h"
#include "schemes/FontMetrics.h"
#include "schemes/ImageMetrics.h"
#include "schemes/Parameters.h"
#include "schemes/RecordClass.h"
#include "schemes/XmlRecordReader.h"

#include <gtest/gtest.h>

#include <regex>

namespace sidrel {
namespace {

struct FontMetricsText {
    std::string family = "Arial";
    int weight = 8;
    // Each Width entry holds the three values A, B and C of one character.
    std::string widths = "<Width><A>-1</A><B>10</B><C>1</C></Width><Width><A>0</A><B>8</B><C>0</C></Width>";
    std::string extra;

    std::string text() const
    {
        // The extra elements come first inside the root, so tests can put unknown elements ahead
        // of the known ones. FontBoxX2 exceeds 32 bits, which the first test relies on.
        return "<FontMetrics>" + extra +
               "<TextMetrics><Height>16</Height><InternalLeading>3</InternalLeading><AveCharWidth>7</AveCharWidth>"
               "<MaxCharWidth>30</MaxCharWidth><Weight>700</Weight><FirstChar>30</FirstChar>"
               "<LastChar>255</LastChar></TextMetrics>"
               "<Panose><FamilyType>2</FamilyType><Weight>" +
               std::to_string(weight) +
               "</Weight></Panose><ItalicAngle>-12</ItalicAngle><Ascent>11</Ascent><Descent>-3</Descent>"
               "<CapEmHeight>4294967295</CapEmHeight><XHeight>4</XHeight><FontBoxX1>-10</FontBoxX1>"
               "<FontBoxX2>4294967326</FontBoxX2><FontBoxY1>16</FontBoxY1><FontBoxY2>-5</FontBoxY2>"
               "<FamilyName>" +
               family + "</FamilyName><Widths>" + widths + "</Widths></FontMetrics>";
    }
};

class WidgetObjectsTest : public testing::Test {
protected:
    PDFWidget widget;
};

TEST_F(WidgetObjectsTest, AddFontFillsASimpleTrueTypeFont)
{
    widget.AddFont(FontMetricsText{}.text());
    ASSERT_TRUE(widget.Font && widget.Font->size() == 1);
    const auto& font = dynamic_cast<const PDFSimpleFont&>(*(*widget.Font)[0].Item);
    // PANOSE weight 8 adds "-Bold" to the family, as PostScriptNameByWeight also shows.
    EXPECT_EQ(font.BaseFont, "Arial-Bold");
    EXPECT_EQ(font.ResourceName, "font1");
    EXPECT_EQ(font.Subtype, PDFFontSubtype::TrueType);
    EXPECT_TRUE(std::regex_match(*font.FontName, std::regex("[A-Y]{6}\\+Arial")));
    EXPECT_EQ(font.FirstChar, 30);
    EXPECT_TRUE(font.FirstCharSpecified && font.LastCharSpecified);
    // Each width equals (A + B + C) × 72: (−1 + 10 + 1) × 72 = 720 and (0 + 8 + 0) × 72 = 576.
    EXPECT_EQ(font.Widths, (std::vector<std::int32_t>{720, 576}));
    ASSERT_TRUE(font.EncodingObject);
    EXPECT_EQ(font.EncodingObject->BaseEncoding, PDFBaseEncoding::WinAnsiEncoding);
    EXPECT_EQ(font.EncodingObject->Differences->size(), 18u);
    const PDFFontDescriptor& d = *font.FontDescriptor;
    EXPECT_EQ(d.Flags, 32);
    EXPECT_EQ(d.FontBBoxX1, -10);
    EXPECT_EQ(d.FontBBoxX2, 30);  // the low 32 bits of the host's 64-bit value
    EXPECT_EQ(d.CapHeight, -1);   // a 32-bit unsigned value taken as signed
    EXPECT_EQ(d.FontWeight, 700);
    EXPECT_EQ(d.Leading, 3);
    EXPECT_EQ(d.AvgWidth, 7);
    EXPECT_EQ(d.MaxWidth, 30);
    EXPECT_DOUBLE_EQ(d.ItalicAngle, -12);
    EXPECT_EQ(d.FontName, "Arial");
    EXPECT_FALSE(d.FontStretchSpecified || d.StemVSpecified || d.MissingWidthSpecified);
    EXPECT_FALSE(d.CharSet || d.FontFile);
}

TEST_F(WidgetObjectsTest, FontsAndTextsPairByCount)
{
    Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTolmek"));
    PDFWidget& w = *parameters.PAdES->Widget;
    w.AddFont(FontMetricsText{}.text());
    w.AddText("Podpisano");
    // The font at index 2 of the default parameters is named font3, and the text added next takes
    // the same name.
    EXPECT_EQ((*w.Font)[2].Item->ResourceName, "font3");
    EXPECT_EQ(w.CustomText->back().FontResourceName, "font3");

    // A widget with no fonts gives the text font0. A missing text stays unset, automatic text is
    // turned off, and the size 8 and X 1 are defaults.
    widget.AddText(std::nullopt);
    const PDFWidgetCustomText& text = widget.CustomText->back();
    EXPECT_EQ(text.FontResourceName, "font0");
    EXPECT_FALSE(text.Text);
    EXPECT_FALSE(widget.AutoText);
    EXPECT_DOUBLE_EQ(text.FontSizeX, 8);
    EXPECT_DOUBLE_EQ(text.X, 1);
}

TEST_F(WidgetObjectsTest, EachAddFontDrawsItsOwnPrefix)
{
    const std::string text = FontMetricsText{}.text();
    widget.AddFont(text);
    widget.AddFont(text);
    const auto& first = dynamic_cast<const PDFSimpleFont&>(*(*widget.Font)[0].Item);
    const auto& second = dynamic_cast<const PDFSimpleFont&>(*(*widget.Font)[1].Item);
    EXPECT_EQ(first.BaseFont, second.BaseFont);
    // The second font on the widget gets font2, so the name counts fonts rather than reusing the
    // first.
    EXPECT_EQ(second.ResourceName, "font2");
    EXPECT_NE(first.FontName, second.FontName);  // one chance in 25^6 of a false failure
}

TEST(FontMetricsTest, PostScriptNameByWeight)
{
    // PANOSE weights 0 and 2 leave the plain family name; the others add their own suffix.
    const std::pair<int, const char*> cases[] = {{0, "Arial"}, {1, "Arial-Regular"}, {2, "Arial"},
                                                 {3, "Arial-Light"}, {8, "Arial-Bold"}, {11, "Arial-Nord"}};
    for (const auto& [weight, expected] : cases) {
        FontMetricsText text;
        text.weight = weight;
        EXPECT_EQ(FontMetrics::Deserialize(text.text()).PSFontName(), expected);
    }
    FontMetrics none;
    // Metrics read from no document give an empty name.
    EXPECT_EQ(none.PSFontName(), "");
}

TEST(FontMetricsTest, SubsetPrefixIsDrawnOncePerRecord)
{
    const FontMetrics metrics = FontMetrics::Deserialize(FontMetricsText{}.text());
    const std::string name = metrics.SubsetFontName();
    // The prefix is drawn once per record, so asking again returns the same name.
    EXPECT_EQ(metrics.SubsetFontName(), name);
    // Over many records every letter A to Y shows up and Z never does.
    std::string seen;
    // 200 fresh records of 6 letters give 1200 letters, enough for every letter from A to Y to
    // appear.
    for (int i = 0; i < 200; ++i)
        seen += FontMetrics().SubsetFontName();
    for (char letter = 'A'; letter <= 'Y'; ++letter)
        EXPECT_NE(seen.find(letter), std::string::npos) << letter;
    EXPECT_EQ(seen.find('Z'), std::string::npos);
}

TEST(FontMetricsTest, OrderAndUnknownElementsDoNotMatter)
{
    FontMetricsText withExtra;
    // Unknown elements are skipped, and the known ones are read wherever they stand.
    withExtra.extra = "<Unknown><Nested/></Unknown><FaceName>Arial Bold</FaceName><Selection><Bold>true</Bold>"
                      "</Selection><FontData>AAEC</FontData>";
    const FontMetrics a = FontMetrics::Deserialize(FontMetricsText{}.text());
    const FontMetrics b = FontMetrics::Deserialize(withExtra.text());
    EXPECT_EQ(a.PSFontName(), b.PSFontName());
    EXPECT_EQ(b.Widths->size(), 2u);
    EXPECT_TRUE(b.Selection->Bold);
    EXPECT_EQ(b.FontData, (std::vector<std::uint8_t>{0, 1, 2}));
    // An absent Filler reads as zero.
    EXPECT_EQ(b.Filler, 0);  // absent: zero
}

TEST(FontMetricsTest, WidthArithmeticIsSixtyFourBitThenCut)
{
    PDFWidget widget;
    FontMetricsText text;
    text.widths = "<Width><A>0</A><B>4294967295</B><C>0</C></Width>";
    widget.AddFont(text.text());
    const auto& font = dynamic_cast<const PDFSimpleFont&>(*(*widget.Font)[0].Item);
    // 4294967295 × 72 is worked out in 64 bits; the low 32 bits are kept and then read as a signed
    // value.
    EXPECT_EQ((*font.Widths)[0], static_cast<std::int32_t>(static_cast<std::uint32_t>(4294967295ull * 72)));
}

struct BadMetrics {
    const char* name;
    std::string text;
};

class BadFontMetricsTest : public testing::TestWithParam<BadMetrics> {};

TEST_P(BadFontMetricsTest, FailsAndLeavesTheWidgetUnchanged)
{
    Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryBrivo"));
    // The serialised tree before the call must equal the one after the throw, so a failed AddFont
    // changes nothing.
    const std::string before = parameters.Serialize();
    EXPECT_ANY_THROW(parameters.PAdES->Widget->AddFont(GetParam().text));
    EXPECT_EQ(parameters.Serialize(), before);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first occurrence of from.
    return text.replace(text.find(from), from.size(), to);
}

// The cases cover malformed and empty text, a wrong or namespaced root, a PANOSE weight of 12,
// LastChar 256 beyond one byte, a non-numeric value, each missing required section, and a DOCTYPE
// with an external entity. Each must throw.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFontMetricsTest,
    testing::Values(
        BadMetrics{"NotXml", "<FontMetrics>"}, BadMetrics{"Empty", ""},
        BadMetrics{"WrongRoot", "<ImageMetrics/>"},
        BadMetrics{"Namespaced", "<FontMetrics xmlns=\"urn:x\"/>"},
        BadMetrics{"PanoseOutOfRange", replaced(FontMetricsText{}.text(), "<Weight>8</Weight>", "<Weight>12</Weight>")},
        BadMetrics{"ByteAbove255", replaced(FontMetricsText{}.text(), "<LastChar>255", "<LastChar>256")},
        BadMetrics{"NotANumber", replaced(FontMetricsText{}.text(), "<Ascent>11", "<Ascent>eleven")},
        BadMetrics{"NoTextMetrics", "<FontMetrics><Panose/><Widths/></FontMetrics>"},
        BadMetrics{"NoPanose", "<FontMetrics><TextMetrics/><Widths/></FontMetrics>"},
        BadMetrics{"NoWidths", "<FontMetrics><TextMetrics/><Panose/></FontMetrics>"},
        BadMetrics{"ExternalEntity",
                   "<!DOCTYPE FontMetrics [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><FontMetrics><FamilyName>&x;"
                   "</FamilyName><TextMetrics/><Panose/><Widths/></FontMetrics>"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ImageMetricsTest, ReadsItsElementsInAnyOrder)
{
    const ImageMetrics metrics = ImageMetrics::Deserialize(
        "<ImageMetrics><TransparentColor><B>3</B><R>1</R></TransparentColor><MaskInverted>1</MaskInverted>"
        "<ImageFileName>obraz.png</ImageFileName><Other/></ImageMetrics>");
    EXPECT_EQ(metrics.ImageFileName, "obraz.png");
    EXPECT_FALSE(metrics.MaskFileName);
    // "1" reads as true for MaskInverted, the absent G reads as 0, and "yes" fails with
    // DocumentReadError.
    EXPECT_TRUE(metrics.MaskInverted);
    ASSERT_TRUE(metrics.TransparentColor);
    EXPECT_EQ(metrics.TransparentColor->R, 1);
    EXPECT_EQ(metrics.TransparentColor->G, 0);
    EXPECT_EQ(metrics.TransparentColor->B, 3);
    EXPECT_THROW(ImageMetrics::Deserialize("<ImageMetrics><MaskInverted>yes</MaskInverted></ImageMetrics>"),
                 schemes::DocumentReadError);
}

}  // namespace
}  // namespace sidrel
