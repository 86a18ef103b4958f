/*
 * Checks how PDFWidgetBuilder turns PDFWidget parameters into the widget properties of a
 * pdf::PdfSignature. The fixture builds one EC key, a test signing key over it and a certificate
 * with chosen subject and issuer names. It then binds them to the signature. Each build runs a
 * fresh builder and reads the props the signature holds afterwards. The tests cover which values
 * are copied, and failures for out-of-range enumeration values, empty texts and out-of-range font
 * codes. They also cover placeholder replacement in custom texts, where steps run in a fixed order
 * and results are escaped as PostScript strings.
 */
#include "pdf/PDFWidgetBuilder.h"

#include "base/Error.h"
#include "base/GeneralDateTime.h"
#include "pdf/PDFExtension.h"
#include "schemes/Defaults.h"
#include "schemes/ObjectExtensions.h"
#include "schemes/Parameters.h"
#include "signing/SignerException.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sidrel {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each entry is added as UTF-8 at the end of the name, so entries keep the order given. The same
// name pointer is returned for chaining.
X509_NAME* fill(X509_NAME* name, const Entries& entries)
{
    for (const auto& [field, value] : entries)
        X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    return name;
}

// A certificate with any subject and issuer (signed by its own key: the
// builder never verifies it).
Certificate certificateWith(const Entries& subject, const Entries& issuer, EVP_PKEY* key)
{
    ossl::UniquePtr<X509> certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    // These three serial bytes come out of %SerialNumber% as the uppercase hex "01A23B".
    const unsigned char serial[] = {0x01, 0xA2, 0x3B};
    ossl::UniquePtr<BIGNUM> number(BN_bin2bn(serial, sizeof serial, nullptr));
    BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get()));
    fill(X509_get_subject_name(certificate.get()), subject);
    fill(X509_get_issuer_name(certificate.get()), issuer);
    // The certificate is valid from now for one hour.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_sign(certificate.get(), key, EVP_sha256());
    return Certificate(std::move(certificate));
}

// Sets LC_ALL for one scope. The destructor restores the earlier value, or removes the variable if
// there was none before.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value)
    {
        // The old value is copied into previous_ before setenv, since setenv may replace the
        // string getenv pointed to.
        if (const char* old = std::getenv("LC_ALL"))
            previous_ = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll()
    {
        if (previous_)
            setenv("LC_ALL", previous_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> previous_;
};

class PDFWidgetBuilderTest : public ::testing::Test {
protected:
    // The subject serialNumber carries two prefixed identifiers, which the SubjectID placeholder
    // later splits and relabels. The issuer carries one.
    PDFWidgetBuilderTest()
        : key_(test::generateKey(test::KeyType::Ec)),
          signingKey_(key_.get()),
          certificate_(certificateWith(
              {{"C", "PL"}, {"GN", "Jan"}, {"SN", "Kowalski"}, {"CN", "Jan Kowalski"},
               {"serialNumber", "PNOPL-12345678901 TINPL-1234567890"}},
              {{"C", "PL"}, {"O", "Centrum Testowe"}, {"CN", "CA Testowe"}, {"serialNumber", "TINPL-5260250274"}},
              key_.get()))
    {
        certificate_.setFriendlyName("Mój podpis");
        // The handler must be set before any build, since the builder reads the signing kit's
        // algorithm through the signature.
        signature_.setHandler(certificate_, signingKey_);
        // The fixed UTC signing time makes the date placeholders give constant text.
        signature_.SigningTime = DateTime(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc);
    }

    // A temporary builder writes its result into signature_. The returned reference stays valid
    // only while the fixture lives.
    pdf::WidgetProps& build(const PDFWidget& parameters)
    {
        PDFWidgetBuilder(parameters, signature_, certificate_).Build();
        return signature_.widgetProps();
    }

    // The one custom text `text` becomes.
    std::string evaluated(const std::string& text)
    {
        PDFWidget parameters;
        parameters.AddText(text);
        const auto& widget = build(parameters);
        // Only the last custom text is read, which is the one AddText just added.
        return widget.CustomText.back().Text;
    }

    // key_ is declared first so that it is constructed before signingKey_ and certificate_, whose
    // initialisers call key_.get(). Moving it below them would hand them a key that does not yet
    // exist.
    ossl::UniquePtr<EVP_PKEY> key_;
    test::TestSigningKey signingKey_;
    Certificate certificate_;
    pdf::PdfSignature signature_;
};

// Height, Width and the offsets are copied whether or not their flags are set. The optional font
// sizes and stretches are sent only when their Specified flag is true. Defaults such as the
// captions and the Auto flags come through when the parameters leave them alone.
TEST_F(PDFWidgetBuilderTest, CopiesEveryValueAndSendsFlaggedSizesOnlyWhenSpecified)
{
    PDFWidget parameters;
    parameters.Height = 38;  // flag left false: still sent
    parameters.OffsetY = 50;
    parameters.SectionTextFontSize = 9;  // flag false: not sent
    parameters.TitleFontSize = 12;
    parameters.TitleFontSizeSpecified = true;
    parameters.StretchX = 2;
    parameters.StretchXSpecified = true;
    parameters.Rotate = 90;
    parameters.PagesToPlaceOn = std::vector<std::int32_t>{3, 1, 3};
    parameters.Header = std::nullopt;
    parameters.DateCaptionFormat = "yyyy";
    const auto& widget = build(parameters);

    EXPECT_EQ(widget.Height, 38);
    EXPECT_EQ(widget.Width, 0);
    EXPECT_EQ(widget.OffsetX, 0);
    EXPECT_EQ(widget.OffsetY, 50);
    EXPECT_FALSE(widget.SectionTextFontSize);
    EXPECT_FALSE(widget.SectionTitleFontSize);
    EXPECT_EQ(widget.TitleFontSize, 12);
    EXPECT_EQ(widget.StretchX, 2);
    EXPECT_FALSE(widget.StretchY);
    EXPECT_FALSE(widget.TimestampFontSize);
    EXPECT_EQ(widget.Rotate, 90);
    // Pages go into a set, so the list {3, 1, 3} loses its duplicate and its order and becomes {1,
    // 3}.
    EXPECT_EQ(widget.PagesToPlaceOn, (std::set<int>{1, 3}));
    // An absent header is sent as an empty string.
    EXPECT_EQ(widget.Header, "");
    EXPECT_EQ(widget.DateCaptionFormat, "yyyy");
    EXPECT_EQ(widget.AlgorithmCaption, "Algorytm:");
    EXPECT_EQ(widget.SignerCaption, "Podpisał:");
    EXPECT_TRUE(widget.AutoFontSize && widget.AutoPos && widget.AutoSize && widget.AutoText && widget.Print &&
                widget.ShowOnAllPages && widget.ShowTimestamp);
    EXPECT_EQ(widget.BackgroundStyle, pdf::WidgetBackgroundStyle::NoBackground);
    EXPECT_TRUE(widget.CustomText.empty());
    EXPECT_TRUE(widget.FontObjects.empty());
    EXPECT_TRUE(widget.Images.empty());
    EXPECT_TRUE(widget.Background.empty());
}

// With no AlgorithmInfo in the parameters, the placeholder takes the signing kit's algorithm name.
// For the EC key that is "sha256ECDSA".
TEST_F(PDFWidgetBuilderTest, AlgorithmInfoIsTheKitsUntilTheParametersGiveOne)
{
    EXPECT_EQ(evaluated("%AlgorithmInfo%"), "sha256ECDSA");
    PDFWidget parameters;
    parameters.AlgorithmInfo = "RSA 4096";
    parameters.AddText("%AlgorithmInfo%");
    // The algorithm is set before the texts are evaluated.
    EXPECT_EQ(build(parameters).CustomText.back().Text, "RSA 4096");
}

// An enumeration holding a number outside its named members makes Build throw SignerException. The
// message names the field and the number, for the background style, a color space, a mask image
// type and a placed image type.
TEST_F(PDFWidgetBuilderTest, EnumerationValuesWithoutMembersFail)
{
    const struct {
        std::function<void(PDFWidget&)> spoil;
        const char* message;
    } cases[] = {
        {[](PDFWidget& w) { w.BackgroundStyle = static_cast<PDFWidgetBackgroudStyle>(5); },
         "Unknown BackgroundStyle 5"},
        {[](PDFWidget& w) { w.Background.emplace().ColorSpaceType = static_cast<PDFColorSpaceType>(7); },
         "Unknown ColorSpaceType 7"},
        {[](PDFWidget& w) { w.Background.emplace().MaskImage.emplace().ImageType = static_cast<PDFImageType>(-1); },
         "Unknown ImageType -1"},
        {[](PDFWidget& w) {
             PDFImageExtended image;
             image.ImageType = static_cast<PDFImageType>(9);
             w.Image = std::vector<PDFImageExtended>{image};
         },
         "Unknown ImageType 9"},
    };
    // Each case starts from fresh parameters, so one spoiled field cannot affect the next case.
    for (const auto& c : cases) {
        PDFWidget parameters;
        c.spoil(parameters);
        try {
            build(parameters);
            // Reached only when Build returns instead of throwing.
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const SignerException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// One default-constructed custom text has no Text, and Build refuses it with ArgumentNullError.
TEST_F(PDFWidgetBuilderTest, ACustomTextWithoutTextFails)
{
    PDFWidget parameters;
    parameters.CustomText = std::vector<PDFWidgetCustomText>(1);
    EXPECT_THROW(build(parameters), ArgumentNullError);
}

// Every field of a custom text is copied, and its text passes through ToPostScript. Polish letters
// become octal escapes and parentheses are escaped. Plain ASCII stays as written, and an absent
// CustomData stays absent.
TEST_F(PDFWidgetBuilderTest, TextsAreCopiedInOrderAndEscaped)
{
    PDFWidget parameters;
    PDFWidgetCustomText text;
    text.CustomData = "dane";
    text.FontResourceName = "font2";
    text.FontSizeX = 2.4;
    text.FontSizeY = 15;
    text.Text = "Zażółć (gęślą)";
    text.X = 7;
    text.Y = 27;
    PDFWidgetCustomText plain;
    plain.Text = "bez zmian";
    parameters.CustomText = std::vector<PDFWidgetCustomText>{text, plain};
    const auto& widget = build(parameters);
    ASSERT_EQ(widget.CustomText.size(), 2u);
    const auto& first = widget.CustomText[0];
    EXPECT_EQ(first.CustomData, "dane");
    EXPECT_EQ(first.FontResourceName, "font2");
    EXPECT_EQ(first.FontSizeX, 2.4);
    EXPECT_EQ(first.FontSizeY, 15);
    EXPECT_EQ(first.Text, "Za\\277\\363\\263\\346 \\(g\\352\\234l\\271\\)");
    EXPECT_EQ(first.X, 7);
    EXPECT_EQ(first.Y, 27);
    EXPECT_EQ(widget.CustomText[1].Text, "bez zmian");
    EXPECT_FALSE(widget.CustomText[1].CustomData);
}

// Placeholders match only in their exact case, and each occurrence is replaced. Unknown names and
// lone percent signs stay as written. Name parts that the certificate lacks, here initials and
// name, become empty.
TEST_F(PDFWidgetBuilderTest, PlaceholdersAreReplacedStepByStep)
{
    // The local-time case needs a fixed zone. In December the Polish zone is one hour ahead, so
    // 14:05:09 UTC reads 15:05:09.
    ScopedLcAll polish("pl_PL.UTF-8");
    test::ScopedTimeZone zone(test::kPolishTimeZone);
    // SignerInfo is read from the props already in the signature. Its CRLF comes out as ", ".
    signature_.widgetProps().SignerInfo = "Jan Kowalski\r\nFirma";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"%SigningTime% UTC", "16.12.2025 14:05:09 UTC"},
        {"%SigningTimeLocal%", "16.12.2025 15:05:09"},
        {"%SubjectCommonName%", "Jan Kowalski"},
        {"%SubjectGivenName% %SubjectSurname%", "Jan Kowalski"},
        {"[%SubjectInitials%][%SubjectName%]", "[][]"},
        {"%SubjectSerialNumber%", "PNOPL-12345678901 TINPL-1234567890"},
        {"%SubjectID%", "PESEL, PL:12345678901,NIP, PL:1234567890"},
        {"%IssuerID%", "NIP, PL:5260250274"},
        {"%IssuerCommonName% / %IssuerSerialNumber%", "CA Testowe / TINPL-5260250274"},
        {"%SerialNumber%", "01A23B"},
        {"%Thumbprint%", certificate_.Thumbprint()},
        {"%FriendlyName%", "M\\363j podpis"},
        {"%SignerInfo%", "Jan Kowalski, Firma"},
        {"%subjectcommonname% %Unknown% 100%", "%subjectcommonname% %Unknown% 100%"},
        {"%SubjectCommonName%%SubjectCommonName%", "Jan KowalskiJan Kowalski"},
    };
    // Each evaluation builds the widget again from one text, so the cases do not share results.
    for (const auto& c : cases)
        EXPECT_EQ(evaluated(c.text), c.expected) << c.text;
}

// Replacement runs step by step in a fixed order, and each step searches the text as the earlier
// steps left it. The friendly-name step comes before the common-name step, so a common-name
// placeholder it inserts is still replaced. It comes after the thumbprint step, so an inserted
// thumbprint placeholder stays.
TEST_F(PDFWidgetBuilderTest, TextInsertedByAStepIsSearchedByTheLaterSteps)
{
    certificate_.setFriendlyName("%SubjectCommonName%");
    EXPECT_EQ(evaluated("%FriendlyName%"), "Jan Kowalski");
    // An earlier step does not see what a later one inserts.
    certificate_.setFriendlyName("%Thumbprint%");
    EXPECT_EQ(evaluated("%FriendlyName%"), "%Thumbprint%");
}

// The new certificate has no given name and no friendly name. Its serialNumber has no prefix, so
// there is no subject identifier, and its issuer has no serialNumber. Each of these placeholders
// becomes empty, and the remaining text is still escaped.
TEST_F(PDFWidgetBuilderTest, AbsentNamePartsAndIdentifiersVanish)
{
    certificate_ = certificateWith({{"CN", "Anna Nowak"}, {"serialNumber", "12345678901"}}, {{"CN", "CA"}}, key_.get());
    EXPECT_EQ(evaluated("Imię: %SubjectGivenName%."), "Imi\\352: .");
    EXPECT_EQ(evaluated("[%SubjectID%][%IssuerID%][%FriendlyName%]"), "[][][]");
}

// A simple font adds its own object and then its encoding, while a composite or CID font adds one
// object. An item-less font adds nothing. The four parameter fonts therefore give four objects.
TEST_F(PDFWidgetBuilderTest, FontsRegisterTheirObjectsInOrder)
{
    PDFWidget parameters;
    std::vector<PDFFont> fonts(4);
    auto& simple = fonts[0].Item.emplace<PDFSimpleFont>();
    simple.ResourceName = "font1";
    simple.Subtype = PDFFontSubtype::TrueType;
    simple.EncodingObject.emplace().BaseEncoding = PDFBaseEncoding::WinAnsiEncoding;
    simple.EncodingObject->BaseEncodingSpecified = true;
    simple.EncodingObject->Differences = PDFEncoding::Difference1250To1252();
    simple.FontDescriptor.emplace().FontStretch = PDFFontStretch::Normal;
    simple.FirstChar = 30;
    simple.FirstCharSpecified = true;
    simple.Widths = std::vector<std::int32_t>{500, 600};
    auto& composite = fonts[1].Item.emplace<PDFCompositeFont>();
    composite.ResourceName = "font2";
    composite.DescendantFonts.emplace().BaseFont = "Descendant";
    fonts[2].Item.emplace<PDFCIDFont>().ResourceName = "font3";
    // fonts[3] has no item and is passed over.
    parameters.Font = fonts;
    const auto& widget = build(parameters);

    ASSERT_EQ(widget.FontObjects.size(), 4u);
    ASSERT_TRUE(widget.FontObjects[0].font);
    EXPECT_EQ(widget.FontObjects[0].font->ResourceName, "font1");
    EXPECT_EQ(widget.FontObjects[0].font->Subtype, "TrueType");
    ASSERT_TRUE(widget.FontObjects[1].encoding);
    // The encoding object is the same pointer the font object refers to, not a copy.
    EXPECT_EQ(widget.FontObjects[1].encoding, widget.FontObjects[0].font->EncodingObject);
    EXPECT_EQ(widget.FontObjects[1].encoding->BaseEncoding, "WinAnsiEncoding");
    // Differences is keyed by character code, so at(185) looks up a code, not a position. The
    // table from Difference1250To1252 holds 18 entries.
    EXPECT_EQ(widget.FontObjects[1].encoding->Differences.size(), 18u);
    EXPECT_EQ(widget.FontObjects[1].encoding->Differences.at(185), "aogonek");
    // A stretch without its flag stays unset.
    EXPECT_FALSE(widget.FontObjects[0].font->FontDescriptor->FontStretch);
    EXPECT_EQ(widget.FontObjects[0].font->FirstChar, 30);
    EXPECT_FALSE(widget.FontObjects[0].font->LastChar);
    EXPECT_EQ(widget.FontObjects[2].font->Kind, pdf::WidgetFontKind::Composite);
    EXPECT_EQ(widget.FontObjects[2].font->DescendantFonts->BaseFont, "Descendant");
    EXPECT_EQ(widget.FontObjects[3].font->Kind, pdf::WidgetFontKind::CID);
    EXPECT_EQ(widget.FontObjects[3].font->ResourceName, "font3");
}

// A placed image keeps its position and size. Its mask color ranges become (min, max) pairs, and
// its mask image keeps its own type.
TEST_F(PDFWidgetBuilderTest, ImagesAreCopiedWithTheirMasksAndPlaces)
{
    PDFWidget parameters;
    PDFImageExtended image;
    image.Data = Bytes{0xFF, 0xD8};
    image.Width = 200;
    image.Height = 50;
    image.ImageType = PDFImageType::JPEG;
    image.ColorSpaceType = PDFColorSpaceType::Gray;
    image.X = 1;
    image.Y = 2;
    image.SizeX = 30;
    image.SizeY = 8;
    image.MaskColorComponent = std::vector<PDFMaskColorComponent>(1);
    image.MaskColorComponent->front().MinCC = 250;
    image.MaskColorComponent->front().MaxCC = 255;
    auto& mask = image.MaskImage.emplace();
    mask.ImageType = PDFImageType::MaskInverted;
    mask.BitsPerComponent = 1;
    // 1250 bytes are a 200 by 50 mask at one bit per component: 200 / 8 = 25 bytes per row, times
    // 50 rows.
    mask.Data = Bytes(25 * 50);
    mask.Width = 200;
    mask.Height = 50;
    parameters.Image = std::vector<PDFImageExtended>{image};
    const auto& widget = build(parameters);

    ASSERT_EQ(widget.Images.size(), 1u);
    const auto& placed = widget.Images[0];
    EXPECT_EQ(placed.X, 1);
    EXPECT_EQ(placed.Y, 2);
    EXPECT_EQ(placed.SizeX, 30);
    EXPECT_EQ(placed.SizeY, 8);
    EXPECT_EQ(placed.image.ColorSpaceType, pdf::WidgetColorSpace::Gray);
    EXPECT_EQ(placed.image.MaskColorComponents, (std::vector<std::pair<int, int>>{{250, 255}}));
    ASSERT_TRUE(placed.image.maskImage());
    EXPECT_EQ(placed.image.maskImage()->ImageType, pdf::WidgetImageType::MaskInverted);
}

// A built-in parameter set gives a complete widget: custom background with a mask, 4 font objects,
// 3 texts and fixed size. Its second text holds the subject common-name placeholder, which is
// replaced here.
TEST_F(PDFWidgetBuilderTest, BuiltinSetFillsTheWidget)
{
    const Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    const auto& widget = build(*parameters.PAdES->Widget);
    EXPECT_EQ(widget.BackgroundStyle, pdf::WidgetBackgroundStyle::Custom);
    EXPECT_EQ(widget.Background.Width, 2000);
    ASSERT_TRUE(widget.Background.maskImage());
    EXPECT_EQ(widget.Background.maskImage()->ImageType, pdf::WidgetImageType::Mask);
    EXPECT_EQ(widget.FontObjects.size(), 4u);
    ASSERT_EQ(widget.CustomText.size(), 3u);
    EXPECT_EQ(widget.CustomText[1].Text, "Jan Kowalski");
    EXPECT_EQ(widget.Width, 250);
    EXPECT_EQ(widget.Height, 38);
    EXPECT_FALSE(widget.AutoText);
    EXPECT_TRUE(widget.HideDefaultText);
}


// The character codes of a simple font are 0 to 255: a range outside them
// or turned round is refused before the widget is drawn, whatever path the
// numbers took into the parameters.
TEST_F(PDFWidgetBuilderTest, SimpleFontCodesOutsideTheByteRangeAreRefused)
{
    // The common tail of every out-of-range message. A reversed range has its own message naming
    // both parameters.
    const std::string limits = ", a kody znaków czcionki prostej mieszczą się w zakresie od 0 do 255!";
    const struct {
        const char* path;
        std::int32_t value;
        std::string message;  // empty: accepted
    } cases[] = {
        {"PAdES.Widget.Font[0].Item.LastChar", 2147483647,
         "Parametr PAdES.Widget.Font[0].Item.LastChar ma wartość 2147483647" + limits},
        {"PAdES.Widget.Font[0].Item.LastChar", 60000000,
         "Parametr PAdES.Widget.Font[0].Item.LastChar ma wartość 60000000" + limits},
        {"PAdES.Widget.Font[1].Item.FirstChar", 2147483642,
         "Parametr PAdES.Widget.Font[1].Item.FirstChar ma wartość 2147483642" + limits},
        {"PAdES.Widget.Font[1].Item.FirstChar", -1, "Parametr PAdES.Widget.Font[1].Item.FirstChar ma wartość -1" + limits},
        {"PAdES.Widget.Font[0].Item.LastChar", 256, "Parametr PAdES.Widget.Font[0].Item.LastChar ma wartość 256" + limits},
        {"PAdES.Widget.Font[0].Item.LastChar", 29,
         "Parametr PAdES.Widget.Font[0].Item.LastChar (29) jest mniejszy od parametru "
         "PAdES.Widget.Font[0].Item.FirstChar (30)!"},
        {"PAdES.Widget.Font[0].Item.FirstChar", 0, ""},
        {"PAdES.Widget.Font[1].Item.FirstChar", 255, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + std::to_string(c.value));
        Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
        // For the accepted cases, font 1's LastChar is first set to 255. FirstChar 255 then forms
        // the one-code range 255 to 255, and FirstChar 0 on font 0 stays below its LastChar.
        if (c.message.empty()) {  // a one-code range still fits
            ASSERT_TRUE(
                schemes::ObjectExtensions::SetPropertyValueByPath(parameters, "PAdES.Widget.Font[1].Item.LastChar", 255));
        }
        // The path is resolved through the deserialized tree, so the value reaches the widget the
        // same way a stored parameter would.
        ASSERT_TRUE(schemes::ObjectExtensions::SetPropertyValueByPath(parameters, c.path, c.value));
        // Each case uses its own signature, so props from an earlier case do not remain.
        pdf::PdfSignature signature;
        signature.setHandler(certificate_, signingKey_);
        try {
            PDFWidgetBuilder(*parameters.PAdES->Widget, signature, certificate_).Build();
            EXPECT_TRUE(c.message.empty()) << "accepted";
        } catch (const SignerException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace sidrel
