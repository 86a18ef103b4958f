/*
 * Checks reading and writing the Parameters XML document. The tests cover the exact bytes written
 * for the default tree and round trips for each built-in set and for a tree with every member set.
 * They also cover the text forms of special numbers and escapes, what the writer omits, and how
 * present, absent, repeated and foreign elements are read. Bad and hostile documents are covered
 * too. document and widgetDocument wrap content in a root element, and everyMemberSet builds the
 * widest tree. Read failures surface as DocumentReadError, whose message carries a line and column
 * and whose inner exception tells malformed XML from a value that does not convert.
 */
#include "base/Base64.h"
#include "schemes/Defaults.h"
#include "schemes/Parameters.h"
#include "schemes/RecordClass.h"
#include "schemes/XmlRecordReader.h"
#include "support/ScopedCLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sidrel {
namespace {

using schemes::DocumentReadError;
using schemes::equalRecords;

// The writer's exact output for a default tree. It declares utf-16, ends lines with CRLF, indents
// by two spaces and writes empty elements as "<X />". Each default subtree is present and empty.
constexpr const char* kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n"
    "<Parameters xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns=\"https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/Schemes\">\r\n"
    "  <XAdES>\r\n"
    "    <Signature>\r\n"
    "      <DataObjectFormat />\r\n"
    "    </Signature>\r\n"
    "  </XAdES>\r\n"
    "  <PAdES>\r\n"
    "    <Signature />\r\n"
    "    <Widget />\r\n"
    "  </PAdES>\r\n"
    "  <CAdES />\r\n"
    "  <Session>\r\n"
    "    <Input>\r\n"
    "      <AuthorizingData />\r\n"
    "      <QualifiedSignature />\r\n"
    "      <TrustedProfile />\r\n"
    "    </Input>\r\n"
    "    <Output>\r\n"
    "      <AuthorizingData />\r\n"
    "      <QualifiedSignature />\r\n"
    "      <TrustedProfile />\r\n"
    "    </Output>\r\n"
    "  </Session>\r\n"
    "</Parameters>";

// A document with the given content inside the root element.
std::string document(const std::string& content)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Parameters xmlns=\"" + std::string(kParametersNamespace) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + content + "</Parameters>";
}

std::string widgetDocument(const std::string& widgetContent)
{
    return document("<PAdES><Widget>" + widgetContent + "</Widget></PAdES>");
}

// Serializes and reads back, so a test can compare the result with the tree it started from.
Parameters roundTrip(const Parameters& parameters)
{
    return Parameters::Deserialize(parameters.Serialize());
}

TEST(ParametersXmlTest, DefaultTreeWritesTheExactDocument)
{
    EXPECT_EQ(Parameters().Serialize(), kDefaultDocument);
}

// Elements that are absent keep their default subtrees. A bare root therefore gives the same tree
// and writes the same text as a default Parameters.
TEST(ParametersXmlTest, RootAloneReadsAsTheDefaultTree)
{
    const Parameters read = Parameters::Deserialize(document(""));
    const Parameters defaults;
    EXPECT_TRUE(equalRecords(&read, &defaults));
    EXPECT_EQ(read.Serialize(), kDefaultDocument);
}

// The encoding named in the declaration is not used for reading, and the declaration may be left
// out entirely.
TEST(ParametersXmlTest, DeclarationDoesNotGovernReading)
{
    std::string text = kDefaultDocument;
    const std::string withUtf8 = std::string(text).replace(text.find("utf-16"), 6, "utf-8");
    const std::string withoutDeclaration = text.substr(text.find("<Parameters"));
    EXPECT_EQ(Parameters::Deserialize(withUtf8).Serialize(), kDefaultDocument);
    EXPECT_EQ(Parameters::Deserialize(withoutDeclaration).Serialize(), kDefaultDocument);
}

class BuiltinSetTest : public testing::TestWithParam<std::string_view> {};

// The text written from a read set must read back to an equal tree. Writing that tree again must
// give the same bytes.
TEST_P(BuiltinSetTest, ReadsWritesAndReadsBackTheSameTree)
{
    const auto text = Defaults::Parameters(GetParam());
    ASSERT_TRUE(text);
    const Parameters read = Parameters::Deserialize(*text);
    const std::string written = read.Serialize();
    const Parameters again = Parameters::Deserialize(written);
    EXPECT_TRUE(equalRecords(&read, &again));
    EXPECT_EQ(again.Serialize(), written);
    // No set carries a session part: a loaded set has the default one.
    EXPECT_TRUE(read.Session && read.Session->Input && read.Session->Output);
}

// Each built-in set runs as its own instance, named after the set.
INSTANTIATE_TEST_SUITE_P(AllSets, BuiltinSetTest, testing::ValuesIn(Defaults::Names()),
                         [](const auto& test) { return std::string(test.param); });

TEST(ParametersXmlTest, VisibleSetsCarryTheirWidget)
{
    const Parameters tarnel = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    const PDFWidget& widget = *tarnel.PAdES->Widget;
    EXPECT_FALSE(widget.AutoText);
    EXPECT_EQ(widget.BackgroundStyle, PDFWidgetBackgroudStyle::Custom);
    ASSERT_TRUE(widget.Background);
    EXPECT_EQ(widget.Background->Width, 2000);
    EXPECT_EQ(widget.Background->Height, 308);
    ASSERT_TRUE(widget.Background->MaskImage);
    EXPECT_EQ(widget.Background->MaskImage->ImageType, PDFImageType::Mask);
    ASSERT_TRUE(widget.Font && widget.Font->size() == 2);
    // Font items are held through a base type, so the concrete font is checked with dynamic_cast.
    const auto* font2 = dynamic_cast<const PDFSimpleFont*>((*widget.Font)[1].Item.get());
    ASSERT_NE(font2, nullptr);
    EXPECT_EQ(font2->ResourceName, "font2");
    EXPECT_EQ(font2->Widths->size(), 226u);
    ASSERT_TRUE(widget.CustomText && widget.CustomText->size() == 3);
    EXPECT_EQ((*widget.CustomText)[1].Text, "%SubjectCommonName%");
    EXPECT_DOUBLE_EQ((*widget.CustomText)[0].FontSizeX, 1.7);
    EXPECT_TRUE(widget.HeightSpecified);
    EXPECT_EQ(widget.Height, 38);
    // An empty Signature element: visible, page 0, the default reason.
    EXPECT_EQ(tarnel.PAdES->Signature->Reason, std::string(kDefaultPdfReason));
}

// A set whose PAdES element is present but empty has no signature and no widget. Because that
// element is written back as "<PAdES />", the empty state survives a round trip.
TEST(ParametersXmlTest, KsefSetHasAnEmptyPades)
{
    const Parameters ksef = Parameters::Deserialize(*Defaults::Parameters("ParametryTolmek_KSeF"));
    ASSERT_TRUE(ksef.PAdES);
    EXPECT_FALSE(ksef.PAdES->Signature);
    EXPECT_FALSE(ksef.PAdES->Widget);
    EXPECT_NE(ksef.Serialize().find("  <PAdES />\r\n"), std::string::npos);
    EXPECT_EQ(ksef.XAdES->Signature->Format, XAdESSignatureFormat::Enveloping);
    EXPECT_EQ(ksef.XAdES->Signature->DataObjectFormat->MimeType, "text/plain");
}

// Sets every member of the tree, so that a round trip covers each one.
Parameters everyMemberSet()
{
    // Each value sits at an edge. Text contains markup characters, blanks and line breaks, and
    // empty strings differ from absent ones. Integers take their minimum, and doubles include NaN,
    // both infinities, -0.0, the smallest subnormal and the largest finite value. Every flagged
    // number has its flag set.
    Parameters p;
    XAdESDataObjectFormat& format = *p.XAdES->Signature->DataObjectFormat;
    p.XAdES->Signature->Format = XAdESSignatureFormat::Enveloping;
    format.Description = "Opis <&> \"dokumentu\"";
    format.MimeType = "";
    format.Encoding = "http://www.w3.org/2000/09/xmldsig#base64";
    PDFSignature& signature = *p.PAdES->Signature;
    signature.AuthorName = "Zażółć gęślą jaźń";
    signature.ContactInfo = "  spacje  \r\n\tdookoła ";
    signature.Invisible = true;
    signature.Location = "Łódź";
    // Written as an expression because the literal 2147483648 does not fit in int before negation.
    signature.Page = -2147483647 - 1;
    signature.Reason = "";
    p.Session->Input->QualifiedSignature->AutoSelectCertificate = "ABCDEF";
    p.Session->Output->QualifiedSignature->SelectedCertificate = "0123";
    p.Session->Output->QualifiedSignature->SignedUsingCertificate = "4567";

    PDFWidget& w = *p.PAdES->Widget;
    w.AlgorithmCaption = "";
    w.AlgorithmInfo = "RSA";
    w.AutoFontSize = w.AutoPos = w.AutoSize = w.AutoStretchBackground = w.AutoText = false;
    // The background is the derived image type, so it must be written and read back with an
    // xsi:type.
    PDFImageExtended& background = w.Background.emplace<PDFImageExtended>();
    background.BitsPerComponent = 8;
    background.ColorSpaceType = PDFColorSpaceType::CMYK;
    background.Data = Bytes{0, 1, 2, 255};
    background.Height = 3;
    background.ImageType = PDFImageType::Custom;
    background.Interpolate = true;
    PDFImage& mask = background.MaskImage.emplace();
    mask.ImageType = PDFImageType::MaskInverted;
    mask.ColorSpaceType = PDFColorSpaceType::None;
    // Two components, the first left at its defaults and the second holding a negative minimum.
    background.MaskColorComponent = std::vector<PDFMaskColorComponent>(2);
    (*background.MaskColorComponent)[1].MinCC = -5;
    (*background.MaskColorComponent)[1].MaxCC = 7;
    background.ResourceName = "Im1";
    background.Width = 4;
    background.X = 1.5;
    background.Y = -0.25;
    background.SizeX = 1e20;
    background.SizeY = std::numeric_limits<double>::infinity();
    w.BackgroundStyle = PDFWidgetBackgroudStyle::Default;
    w.CompressWidgetData = true;

    // One font of each kind: simple, composite and CID.
    auto& fonts = w.Font.emplace(3);
    PDFSimpleFont& simple = fonts[0].Item.emplace<PDFSimpleFont>();
    simple.BaseFont = "Arial";
    simple.ResourceName = "font1";
    simple.Subtype = PDFFontSubtype::TrueType;
    simple.ToUnicode = Bytes{9, 8};
    simple.Encoding = "WinAnsiEncoding";
    PDFEncoding& encoding = simple.EncodingObject.emplace();
    encoding.BaseEncoding = PDFBaseEncoding::MacExpertEncoding;
    encoding.BaseEncodingSpecified = true;
    encoding.Differences = PDFEncoding::Difference1250To1252();
    simple.FirstChar = 30;
    simple.FirstCharSpecified = true;
    PDFFontDescriptor& descriptor = simple.FontDescriptor.emplace();
    descriptor.Ascent = 11;
    descriptor.AscentSpecified = true;
    descriptor.AvgWidth = 7;
    descriptor.CharSet = "x";
    // An empty byte array is present, unlike an absent one, and is written as "<FontFile3 />".
    descriptor.FontFile3 = Bytes{};
    descriptor.FontStretch = PDFFontStretch::Normal;
    descriptor.FontStretchSpecified = true;
    descriptor.ItalicAngle = -12.5;
    descriptor.ItalicAngleSpecified = true;
    descriptor.XHeight = 0;
    descriptor.XHeightSpecified = true;
    simple.FontName = "WATXKY+Arial";
    simple.Widths = std::vector<std::int32_t>{};
    PDFCompositeFont& composite = fonts[1].Item.emplace<PDFCompositeFont>();
    composite.DescendantFonts.emplace().BaseFont = "Descendant";
    composite.Encoding = "Identity-H";
    composite.EncodingData = Bytes{0, 255};
    fonts[2].Item.emplace<PDFCIDFont>().ResourceName = "cid";

    auto& texts = w.CustomText.emplace(2);
    texts[0].CustomData = "data";
    texts[0].FontResourceName = "font1";
    texts[0].FontSizeX = 1.7;
    texts[0].FontSizeY = 11;
    texts[0].Text = "%SigningTime% UTC";
    texts[0].X = std::nan("");
    texts[0].Y = -std::numeric_limits<double>::infinity();
    w.CustomVisualStatusMatrix = "m";
    w.DateCaptionFormat = "d";
    w.Header = "Nagłówek";
    w.Height = 0;
    w.HeightSpecified = true;
    w.HideDefaultText = true;
    // 5e-324 is the smallest positive subnormal double, so its digits must survive the round trip
    // exactly.
    w.Image.emplace(1)[0].SizeX = 5e-324;
    w.Locked = w.LockedContents = w.NoRotate = w.NoView = w.NoZoom = true;
    w.OffsetX = -1;
    w.OffsetXSpecified = true;
    w.OffsetY = 2;
    w.OffsetYSpecified = true;
    w.PagesToPlaceOn = std::vector<std::int32_t>{3, 1};
    w.Print = false;
    w.ReadOnly = true;
    w.Rotate = 90;
    w.SaveStringsInUnicodeEncoding = true;
    w.SectionTextFontSize = 0.1;
    w.SectionTextFontSizeSpecified = true;
    w.SectionTitleFontSize = 123456789012345.0;
    w.SectionTitleFontSizeSpecified = true;
    w.ShowOnAllPages = w.ShowTimestamp = false;
    w.ShowVisualStatus = true;
    w.SignerCaption = "Podpisał";
    w.StretchX = 1e-7;
    w.StretchXSpecified = true;
    w.StretchY = -0.0;
    w.StretchYSpecified = true;
    w.TimestampFontSize = 1.7976931348623157e308;
    w.TimestampFontSizeSpecified = true;
    w.TitleFontSize = 8;
    w.TitleFontSizeSpecified = true;
    w.ToggleNoView = true;
    w.Width = 250;
    w.WidthSpecified = true;
    return p;
}

// Besides whole-tree equality, the composite font's byte list and the derived background type are
// checked after reading.
TEST(ParametersXmlTest, TreeWithEveryMemberSetRoundTrips)
{
    const Parameters original = everyMemberSet();
    const Parameters read = roundTrip(original);
    EXPECT_TRUE(equalRecords(&original, &read)) << original.Serialize();
    EXPECT_EQ(read.Serialize(), original.Serialize());
    const auto* composite = dynamic_cast<const PDFCompositeFont*>((*read.PAdES->Widget->Font)[1].Item.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->EncodingData, (Bytes{0, 255}));
    EXPECT_NE(dynamic_cast<const PDFImageExtended*>(read.PAdES->Widget->Background.get()), nullptr);
}

// Doubles are written with the shortest digits that read back exactly. Whole values have no
// fraction, and exponents take a capital E with a sign and at least two digits, as 1E-07. Special
// values are written as NaN, INF and -INF. Byte lists become <byte> elements, and Data becomes
// base64. In text, <, & and > are escaped and the quote is not; CR becomes &#xD;, while LF and tab
// stay.
TEST(ParametersXmlTest, SpecialValuesAreWrittenInTheirDocumentForms)
{
    const std::string text = everyMemberSet().Serialize();
    for (const char* expected :
         {"<Background xsi:type=\"PDFImageExtended\">", "<SizeX>1E+20</SizeX>", "<SizeY>INF</SizeY>",
          "<X>NaN</X>", "<Y>-INF</Y>", "<FontSizeX>1.7</FontSizeX>", "<FontSizeY>11</FontSizeY>",
          "<SectionTitleFontSize>123456789012345</SectionTitleFontSize>", "<StretchX>1E-07</StretchX>",
          "<StretchY>-0</StretchY>", "<SizeX>5E-324</SizeX>", "<TimestampFontSize>1.7976931348623157E+308",
          "<Height>0</Height>", "<AlgorithmCaption />", "<MimeType />", "<Reason />", "<Widths />",
          "<EncodingData>\r\n", "<byte>0</byte>", "<byte>255</byte>", "<Data>AAEC/w==</Data>",
          "<FontFile3 />", "<CompositeFont>", "<CIDFont>", "<PagesToPlaceOn>3</PagesToPlaceOn>",
          "&lt;&amp;&gt; \"dokumentu\"", "spacje  &#xD;\n\tdookoła", "<FontStretch>Normal</FontStretch>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// Numbers in the document read the same in a host that follows a Polish
// locale (decimal comma), also beyond the range of double.
TEST(ParametersXmlTest, NumbersReadTheSameInAPolishHost)
{
    const test::ScopedCLocale polish("pl_PL.UTF-8");
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"-2.25E+2", -225}, {"1.5e999", std::numeric_limits<double>::infinity()},
                 {"-1E+99999999999999999999", -std::numeric_limits<double>::infinity()}, {"1e-999", 0},
                 {"-0.0000001e-999", -0.0}, {"1234567890123456789012345678901234567890e-1000", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Parameters read = Parameters::Deserialize(
            widgetDocument(std::string("<StretchX>") + c.text + "</StretchX>"));
        EXPECT_EQ(read.PAdES->Widget->StretchX, c.value);
        // -0.0 compares equal to 0, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(read.PAdES->Widget->StretchX), std::signbit(c.value));
    }
    // Writing is also independent of the locale: 1.7 still comes out with a point.
    EXPECT_NE(everyMemberSet().Serialize().find("<FontSizeX>1.7</FontSizeX>"), std::string::npos);
}

// change is applied to a default widget. expected is a substring the written document must
// contain.
struct OmissionCase {
    const char* name;
    void (*change)(PDFWidget&);
    const char* expected;  // "" when the widget writes nothing
};

class WidgetOmissionTest : public testing::TestWithParam<OmissionCase> {};

TEST_P(WidgetOmissionTest, WritesOnlyWhatItsRuleAllows)
{
    Parameters p;
    GetParam().change(*p.PAdES->Widget);
    const std::string text = p.Serialize();
    // An empty expectation means the change writes nothing, so the widget stays "<Widget />".
    if (*GetParam().expected == '\0')
        EXPECT_NE(text.find("<Widget />"), std::string::npos) << text;
    else
        EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
}

// A flagged number is written only with its flag, even when zero. NoBackground and a caption equal
// to its default or absent are not written, but an empty caption is. An empty list is not written.
// An image always writes Height, ImageType and Width. A stretch without its flag leaves an empty
// descriptor.
INSTANTIATE_TEST_SUITE_P(
    Rules, WidgetOmissionTest,
    testing::Values(
        OmissionCase{"HeightWithoutFlag", [](PDFWidget& w) { w.Height = 38; }, ""},
        OmissionCase{"ZeroHeightWithFlag", [](PDFWidget& w) { w.HeightSpecified = true; }, "<Height>0</Height>"},
        OmissionCase{"NoBackgroundIsDefault",
                     [](PDFWidget& w) { w.BackgroundStyle = PDFWidgetBackgroudStyle::NoBackground; }, ""},
        OmissionCase{"CustomBackground", [](PDFWidget& w) { w.BackgroundStyle = PDFWidgetBackgroudStyle::Custom; },
                     "<BackgroundStyle>Custom</BackgroundStyle>"},
        OmissionCase{"DefaultCaption", [](PDFWidget& w) { w.AlgorithmCaption = "Algorytm:"; }, ""},
        OmissionCase{"AbsentCaption", [](PDFWidget& w) { w.AlgorithmCaption.reset(); }, ""},
        OmissionCase{"EmptyCaption", [](PDFWidget& w) { w.AlgorithmCaption = ""; }, "<AlgorithmCaption />"},
        OmissionCase{"EmptyList", [](PDFWidget& w) { w.CustomText.emplace(); }, ""},
        OmissionCase{"ImageAlwaysWritesSizes", [](PDFWidget& w) { w.Background.emplace(); },
                     "<Background>\r\n        <Height>0</Height>\r\n        <ImageType>JPEG2000</ImageType>\r\n"
                     "        <Width>0</Width>\r\n      </Background>"},
        OmissionCase{"StretchWithoutFlag",
                     [](PDFWidget& w) {
                         w.Font.emplace(1)[0].Item.emplace<PDFSimpleFont>().FontDescriptor.emplace().FontStretch =
                             PDFFontStretch::Normal;
                     },
                     "<FontDescriptor />"}),
    [](const auto& test) { return std::string(test.param.name); });

// Reading a flagged number sets its Specified flag, so writing it back keeps the element.
TEST(ParametersXmlTest, FlaggedNumberReadSetsItsFlag)
{
    const Parameters p = Parameters::Deserialize(widgetDocument("<Height>38</Height>"));
    EXPECT_EQ(p.PAdES->Widget->Height, 38);
    EXPECT_TRUE(p.PAdES->Widget->HeightSpecified);
}

// A present element is read on its own: its default children are dropped and only what it contains
// is kept. An absent element keeps its full default subtree.
TEST(ParametersXmlTest, PresentElementReplacesTheWholeDefaultSubtree)
{
    const Parameters p = Parameters::Deserialize(
        document("<XAdES><Signature /></XAdES><PAdES><Widget /></PAdES><Session><Input /></Session>"));
    EXPECT_FALSE(p.XAdES->Signature->DataObjectFormat);
    EXPECT_FALSE(p.PAdES->Signature);
    ASSERT_TRUE(p.Session->Input);
    EXPECT_FALSE(p.Session->Input->QualifiedSignature);
    EXPECT_FALSE(p.Session->Output);
    EXPECT_TRUE(p.CAdES);  // absent: keeps the default subtree
}

// ClearSessionOutput gives a fresh default Output, with a QualifiedSignature and no selected
// certificate. Input is left as read.
TEST(ParametersXmlTest, ClearSessionOutputRenewsOnlyTheOutput)
{
    Parameters p = Parameters::Deserialize(document("<Session><Input><QualifiedSignature><AutoSelectCertificate>AB"
                                                    "</AutoSelectCertificate></QualifiedSignature></Input></Session>"));
    ASSERT_FALSE(p.Session->Output);
    p.ClearSessionOutput();
    ASSERT_TRUE(p.Session->Output && p.Session->Output->QualifiedSignature);
    EXPECT_FALSE(p.Session->Output->QualifiedSignature->SelectedCertificate);
    EXPECT_EQ(p.Session->Input->QualifiedSignature->AutoSelectCertificate, "AB");
}

// Comments, processing instructions, unknown elements and elements of another namespace are
// skipped. For a repeated element only the first is read, so Enveloping and the empty Reason win.
// Whitespace around an integer is trimmed. Because the real PAdES element is present and holds no
// Widget, there is no widget.
TEST(ParametersXmlTest, UnknownRepeatedAndForeignElementsAreSkipped)
{
    const Parameters p = Parameters::Deserialize(document(
        "<!-- comment --><?pi data?><Unknown><XAdES/></Unknown>"
        "<x:PAdES xmlns:x=\"urn:other\"><x:Signature/></x:PAdES>"
        "<XAdES><Signature><Format>Enveloping</Format></Signature></XAdES>"
        "<XAdES><Signature><Format>Enveloped</Format></Signature></XAdES>"
        "<PAdES><Signature><Reason/><Reason>second</Reason><Page> -3 </Page></Signature></PAdES>"));
    EXPECT_EQ(p.XAdES->Signature->Format, XAdESSignatureFormat::Enveloping);
    EXPECT_EQ(p.PAdES->Signature->Reason, "");
    EXPECT_EQ(p.PAdES->Signature->Page, -3);
    EXPECT_FALSE(p.PAdES->Widget);
}

// Entries of a list that is written as repeated elements gather from every occurrence, even with
// other members between them. A list nested in one element reads only its first occurrence and
// skips foreign children.
TEST(ParametersXmlTest, ListEntriesCountWhereverTheyStand)
{
    const Parameters p = Parameters::Deserialize(widgetDocument(
        "<PagesToPlaceOn>1</PagesToPlaceOn><Height>5</Height><PagesToPlaceOn>2</PagesToPlaceOn>"
        "<Font><SimpleFont><Widths><int>1</int><other/><int>2</int></Widths><Widths><int>9</int></Widths>"
        "</SimpleFont></Font>"));
    EXPECT_EQ(p.PAdES->Widget->PagesToPlaceOn, (std::vector<std::int32_t>{1, 2}));
    const auto& font = dynamic_cast<const PDFSimpleFont&>(*(*p.PAdES->Widget->Font)[0].Item);
    EXPECT_EQ(font.Widths, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(font.Subtype, PDFFontSubtype::Type1);  // absent means Type1
}

// Each call returns a new copy of the 18-entry table, so changing one copy leaves later calls
// unchanged.
TEST(ParametersXmlTest, DifferencesTableIsANewArrayOnEveryRead)
{
    auto first = PDFEncoding::Difference1250To1252();
    const auto second = PDFEncoding::Difference1250To1252();
    ASSERT_EQ(first.size(), 18u);
    EXPECT_EQ(first[0].Code, 143);
    EXPECT_EQ(first[0].Name, "Zacute");
    EXPECT_EQ(first[17].Code, 191);
    EXPECT_EQ(first[17].Name, "zdotaccent");
    first[0].Code = 1;
    EXPECT_EQ(second[0].Code, 143);
    EXPECT_EQ(PDFEncoding::Difference1250To1252()[0].Code, 143);
}

// notWellFormed is true when the wrapped cause must be an XmlFormatError rather than another
// Error.
struct BadDocument {
    const char* name;
    std::string text;
    bool notWellFormed;
};

class BadDocumentTest : public testing::TestWithParam<BadDocument> {};

TEST_P(BadDocumentTest, FailsAsAReadingFailureWrappingItsCause)
{
    try {
        Parameters::Deserialize(GetParam().text);
        FAIL() << "read";
    } catch (const DocumentReadError& e) {
        // Every read failure carries the same message prefix, followed by the position.
        EXPECT_NE(std::string(e.what()).find("There is an error in XML document ("), std::string::npos);
        ASSERT_TRUE(e.inner());
        try {
            std::rethrow_exception(e.inner());
        } catch (const XmlFormatError&) {
            EXPECT_TRUE(GetParam().notWellFormed);
        } catch (const Error&) {
            EXPECT_FALSE(GetParam().notWellFormed);
        }
    }
}

// Only empty, non-XML and unclosed documents are malformed. The rest are well-formed but hold bad
// values. Enumerations are case-sensitive and untrimmed, and integers must be whole and fit in 32
// bits. Booleans take lowercase, and the namespace and root name must match. Base64 must decode,
// bytes must stay at 255 or below, doubles need a point and a capital INF, an xsi:type must be
// known, and a text value must hold no element.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDocumentTest,
    testing::Values(
        BadDocument{"Empty", "", true}, BadDocument{"NotXml", "not xml at all", true},
        BadDocument{"Unclosed", document("<XAdES>"), true},
        BadDocument{"LowerCaseEnum", document("<XAdES><Signature><Format>enveloping</Format></Signature></XAdES>"),
                    false},
        BadDocument{"EnumWithBlanks", document("<XAdES><Signature><Format> Enveloped</Format></Signature></XAdES>"),
                    false},
        BadDocument{"EmptyPage", document("<PAdES><Signature><Page /></Signature></PAdES>"), false},
        BadDocument{"FractionPage", document("<PAdES><Signature><Page>1.5</Page></Signature></PAdES>"), false},
        BadDocument{"PageTooLarge", document("<PAdES><Signature><Page>2147483648</Page></Signature></PAdES>"), false},
        BadDocument{"BooleanInCapitals", document("<PAdES><Signature><Invisible>True</Invisible></Signature></PAdES>"),
                    false},
        BadDocument{"NoNamespace", "<Parameters><XAdES/></Parameters>", false},
        BadDocument{"WrongRoot", "<Parametry xmlns=\"" + std::string(kParametersNamespace) + "\"/>", false},
        BadDocument{"BadBase64", widgetDocument("<Background><Data>@@@</Data></Background>"), false},
        BadDocument{"ByteAbove255",
                    widgetDocument("<Font><CompositeFont><EncodingData><byte>256</byte></EncodingData>"
                                   "</CompositeFont></Font>"),
                    false},
        BadDocument{"BadDouble", widgetDocument("<StretchX>1,5</StretchX>"), false},
        BadDocument{"LowerCaseInfinity", widgetDocument("<StretchX>inf</StretchX>"), false},
        BadDocument{"UnknownXsiType", widgetDocument("<Background xsi:type=\"Nothing\"/>"), false},
        BadDocument{"ElementInsideText", document("<PAdES><Signature><Reason>a<b/></Reason></Signature></PAdES>"),
                    false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ParametersXmlTest, FailureNamesLineAndColumn)
{
    try {
        Parameters::Deserialize("<Parameters xmlns=\"" + std::string(kParametersNamespace) +
                                "\">\n<PAdES>\n<Signature><Page>x</Page>");
        FAIL();
    } catch (const DocumentReadError& e) {
        EXPECT_NE(std::string(e.what()).find("(3, "), std::string::npos) << e.what();
    }
}

struct PositionCase {
    const char* name;
    // position is "line, column" of the element holding the failing value.
    std::string content;  // inside the root, which stands on line 2
    const char* position;
};

class FailurePositionTest : public testing::TestWithParam<PositionCase> {};

// A value that does not convert is reported where reading stopped: at the
// element that holds it, not at the root.
TEST_P(FailurePositionTest, NamesTheElementWhereReadingStopped)
{
    try {
        Parameters::Deserialize(document(GetParam().content));
        FAIL() << "read";
    } catch (const DocumentReadError& e) {
        EXPECT_EQ(e.message(), "There is an error in XML document (" + std::string(GetParam().position) + ").");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailurePositionTest,
    testing::Values(PositionCase{"Page", "\n  <PAdES>\n    <Signature>\n      <Page>x</Page></Signature></PAdES>",
                                 "5, 7"},
                    PositionCase{"FormatAfterOtherMembers",
                                 "<XAdES>\n<Signature><DataObjectFormat/>  <Format>enveloping</Format></Signature></XAdES>",
                                 "3, 33"},
                    PositionCase{"ListEntry",
                                 "\n<PAdES><Widget><Font><SimpleFont>\n<Widths><int>1</int>\n  <int>q</int></Widths>"
                                 "</SimpleFont></Font></Widget></PAdES>",
                                 "5, 3"},
                    PositionCase{"UnknownXsiType", "<PAdES>\n <Widget>\n  <Background xsi:type=\"Nic\"/></Widget></PAdES>", "4, 3"}),
    [](const auto& test) { return std::string(test.param.name); });

// A document built to reach outside the reader or to make it expand or recurse without bound.
struct HostileDocument {
    const char* name;
    std::string text;
};

class HostileDocumentTest : public testing::TestWithParam<HostileDocument> {};

// Nothing is fetched, no file is read, nothing is amplified; reading either
// fails cleanly or ignores the construct.
TEST_P(HostileDocumentTest, IsRefusedOrHarmless)
{
    try {
        const Parameters p = Parameters::Deserialize(GetParam().text);
        EXPECT_EQ(p.PAdES->Signature->Reason, std::string(kDefaultPdfReason));
    } catch (const DocumentReadError&) {
    }
}

// Gives depth nested <a> elements, opening tags first and then the matching closing tags.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// The cases cover an external general entity, and an external DTD at a port with nothing
// listening. Entity chains where each level repeats the one before twenty times appear in text, in
// an attribute and through parameter entities. Nesting 10000 levels deep is placed both in an
// unknown element and inside a known record.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDocumentTest,
    testing::Values(
        HostileDocument{"ExternalEntity",
                        "<!DOCTYPE Parameters [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                            document("<PAdES><Signature><Reason>&x;</Reason></Signature></PAdES>")},
        HostileDocument{"ExternalDtd", "<!DOCTYPE Parameters SYSTEM \"http://127.0.0.1:1/x.dtd\">" + document("")},
        HostileDocument{"EntityExpansion",
                        "<!DOCTYPE Parameters [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>" +
                            document("<PAdES><Signature><Reason>&e;&e;&e;&e;</Reason></Signature></PAdES>")},
        HostileDocument{"EntityExpansionInAnAttribute",
                        "<!DOCTYPE Parameters [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>" +
                            document("<PAdES a=\"&f;\"/>")},
        HostileDocument{"ParameterEntityExpansion",
                        "<!DOCTYPE Parameters [<!ENTITY % a \"<!-- aaaaaaaaaaaaaaaaaaaa -->\">"
                        "<!ENTITY % b \"<!ENTITY &#37; c '&#37;a;&#37;a;&#37;a;&#37;a;&#37;a;&#37;a;&#37;a;&#37;a;'>\">"
                        "%b; %c; %c; %c; %c;]>" +
                            document("")},
        HostileDocument{"DeepNesting", document(nested(10000))},
        HostileDocument{"DeepNestingInAKnownRecord",
                        document("<PAdES><Widget><Background><MaskImage>" + nested(10000) +
                                 "</MaskImage></Background></Widget></PAdES>")}),
    [](const auto& test) { return std::string(test.param.name); });

// Well-formed documents past libxml2's default limits read: an image of
// more than 10 MB in base64, long names, a document type declaration, an
// xml:id that is no NCName (a matter of validity, which is not checked).
TEST(ParametersXmlTest, LargeAndDeclaredDocumentsRead)
{
    // 8 << 20 = 8388608 bytes encode to 11184812 base64 characters. The 60000-character element
    // name is unknown and skipped, and Height after it is still read.
    const std::vector<std::uint8_t> image(8u << 20, 0x5A);
    const std::string longName(60'000, 'n');
    std::string text = widgetDocument("<Background><Data>" + base64Encode(image) + "</Data></Background><" + longName +
                                      " xml:id=\"1\">x</" + longName + "><Height>38</Height>");
    // The DOCTYPE is placed right after the declaration. The DTD it names is not loaded.
    text.insert(text.find("?>") + 2, "\n<!DOCTYPE Parameters SYSTEM \"Parameters.dtd\">");
    const Parameters p = Parameters::Deserialize(text);
    ASSERT_TRUE(p.PAdES->Widget->Background);
    EXPECT_EQ(p.PAdES->Widget->Background->Data, image);
    EXPECT_EQ(p.PAdES->Widget->Height, 38);
}

}  // namespace
}  // namespace sidrel
