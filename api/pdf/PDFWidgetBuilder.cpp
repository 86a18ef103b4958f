/*
 * Copies a PDFWidget parameter set into the widget properties of a PdfSignature. Along the way it
 * translates the public enums into the pdf layer's, checks simple-font codes, builds font, image
 * and custom-text objects, and fills custom-text placeholders from the signer's certificate and
 * the signature. Build() is the entry point; AssignFont() and the Assign() overloads each convert
 * one kind of nested parameter. EvaluateText() reads the widget as Build() has filled it so far,
 * together with the signature's signing time. An unknown enum value or an invalid font code stops
 * Build() with an exception, and the steps already taken stay in the widget.
 */
#include "pdf/PDFWidgetBuilder.h"

#include "base/DistinguishedName.h"
#include "base/Error.h"
#include "base/GeneralDateTime.h"
#include "pdf/PDFExtension.h"
#include "reading/SignatureInfo.h"
#include "reading/SubjectId.h"
#include "signing/SignerException.h"

#include <type_traits>

namespace sidrel {
namespace {

template <class E>
int ordinal(E value)
{
    // Casts through the underlying type so that an enum of any width prints as a plain number in
    // the error texts below.
    return static_cast<int>(static_cast<std::underlying_type_t<E>>(value));
}

pdf::WidgetBackgroundStyle translate(PDFWidgetBackgroudStyle value)
{
    switch (value) {
    case PDFWidgetBackgroudStyle::Default: return pdf::WidgetBackgroundStyle::Default;
    case PDFWidgetBackgroudStyle::NoBackground: return pdf::WidgetBackgroundStyle::NoBackground;
    case PDFWidgetBackgroudStyle::Custom: return pdf::WidgetBackgroundStyle::Custom;
    }
    // Reached only for a value outside the named members, such as one cast from an integer; the
    // message then shows its number, as in "Unknown BackgroundStyle 7".
    throw SignerException("Unknown BackgroundStyle " + std::to_string(ordinal(value)));
}

pdf::WidgetColorSpace translate(PDFColorSpaceType value)
{
    switch (value) {
    case PDFColorSpaceType::None: return pdf::WidgetColorSpace::None;
    case PDFColorSpaceType::Gray: return pdf::WidgetColorSpace::Gray;
    case PDFColorSpaceType::RGB: return pdf::WidgetColorSpace::RGB;
    case PDFColorSpaceType::CMYK: return pdf::WidgetColorSpace::CMYK;
    }
    throw SignerException("Unknown ColorSpaceType " + std::to_string(ordinal(value)));
}

pdf::WidgetImageType translate(PDFImageType value)
{
    switch (value) {
    case PDFImageType::JPEG2000: return pdf::WidgetImageType::JPEG2000;
    case PDFImageType::JPEG: return pdf::WidgetImageType::JPEG;
    case PDFImageType::Mask: return pdf::WidgetImageType::Mask;
    case PDFImageType::MaskInverted: return pdf::WidgetImageType::MaskInverted;
    case PDFImageType::Custom: return pdf::WidgetImageType::Custom;
    }
    throw SignerException("Unknown ImageType " + std::to_string(ordinal(value)));
}

template <class E>
std::string memberName(E value)
{
    // The single point through which every enum the widget stores as text (font subtype, base
    // encoding, font stretch) becomes a string.
    return enumNameOrNumber(value);
}

// The character codes of a simple font are single bytes. Refused before
// anything is drawn: the widths are written for every code of the range,
// and a range up to 2^31 would take the host's memory and time.
void requireByteCodes(const PDFSimpleFont& font, const std::string& path)
{
    // path is the dotted location of the font, such as "PAdES.Widget.Font[2].Item.", so a message
    // names a field like "PAdES.Widget.Font[2].Item.FirstChar".
    const auto requireByte = [&path](const char* member, std::int32_t value) {
        if (value < 0 || value > 255)
            throw SignerException("Parametr " + path + member + " ma wartość " + std::to_string(value) +
                                  ", a kody znaków czcionki prostej mieszczą się w zakresie od 0 do 255!");
    };
    // Each bound is checked on its own when specified, and their order only when both are:
    // FirstChar 65 with LastChar 64 is refused, while LastChar 64 alone passes.
    if (font.FirstCharSpecified)
        requireByte("FirstChar", font.FirstChar);
    if (font.LastCharSpecified)
        requireByte("LastChar", font.LastChar);
    if (font.FirstCharSpecified && font.LastCharSpecified && font.LastChar < font.FirstChar)
        throw SignerException("Parametr " + path + "LastChar (" + std::to_string(font.LastChar) +
                              ") jest mniejszy od parametru " + path + "FirstChar (" +
                              std::to_string(font.FirstChar) + ")!");
}

std::optional<int> flagged(std::int32_t value, bool specified)
{
    // Keeps an unspecified value absent instead of passing on the 0 that the plain field holds.
    return specified ? std::optional<int>(value) : std::nullopt;
}

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    // The search resumes after the inserted value, so a value that contains the placeholder is not
    // replaced again and the loop ends: replacing "%X%" with "a%X%" in "%X%%X%" gives "a%X%a%X%".
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string joinedIdentifiers(const DistinguishedName& name)
{
    std::string joined;
    // The identifiers come from decoding the SerialNumber attribute and are joined with a bare
    // comma; a name without any gives "".
    for (const SubjectId& identifier : SignatureInfo::DecodeSerialNumber(name.SerialNumber())) {
        if (!joined.empty())
            joined += ',';
        joined += identifier.ToString();
    }
    return joined;
}

}  // namespace

PDFWidgetBuilder::PDFWidgetBuilder(const PDFWidget& parameters, pdf::PdfSignature& signature,
                                   Certificate certificate)
    : Parameters(parameters),
      Signature(signature),
      Widget(signature.widgetProps()),
      SignerCertificate(std::move(certificate))
{
}

void PDFWidgetBuilder::Build()
{
    const PDFWidget& p = Parameters;
    // A field behind a presence or Specified check keeps the widget's current value when the
    // parameter is absent, while Header and SignerCaption below are reset to "".
    if (p.AlgorithmCaption)                                           // 1
        Widget.AlgorithmCaption = *p.AlgorithmCaption;
    if (p.AlgorithmInfo)                                              // 2
        Widget.AlgorithmInfo = *p.AlgorithmInfo;
    Widget.AutoFontSize = p.AutoFontSize;                             // 3
    Widget.AutoPos = p.AutoPos;                                       // 4
    Widget.AutoSize = p.AutoSize;                                     // 5
    Widget.AutoStretchBackground = p.AutoStretchBackground;           // 6
    Widget.AutoText = p.AutoText;                                     // 7
    if (p.Background)                                                 // 8
        Assign(Widget.Background, *p.Background);
    Widget.BackgroundStyle = translate(p.BackgroundStyle);            // 9
    Widget.CompressWidgetData = p.CompressWidgetData;                 // 10
    // AlgorithmInfo is stored above before the custom texts are evaluated, so %AlgorithmInfo% in
    // them sees the new value. Texts are appended one by one, and when one throws, the texts
    // before it stay in CustomText.
    if (p.CustomText) {                                               // 11
        for (const auto& text : *p.CustomText) {
            pdf::WidgetText widgetText;
            Assign(widgetText, text);
            Widget.CustomText.push_back(std::move(widgetText));
        }
    }
    if (p.CustomVisualStatusMatrix)                                   // 12
        Widget.CustomVisualStatusMatrix = *p.CustomVisualStatusMatrix;
    Widget.DateCaptionFormat = p.DateCaptionFormat;                   // 13
    if (p.Font)                                                       // 14
        for (std::size_t i = 0; i < p.Font->size(); ++i)
            AssignFont((*p.Font)[i], i);
    Widget.Header = p.Header.value_or(std::string());                 // 15
    Widget.Height = p.Height;                                         // 16
    Widget.HideDefaultText = p.HideDefaultText;                       // 17
    if (p.Image) {                                                    // 18
        for (const auto& image : *p.Image) {
            pdf::WidgetImage widgetImage;
            Assign(widgetImage, image);
            // The image's placement goes to AddImage separately from its content, which Assign
            // fills.
            Widget.AddImage(std::move(widgetImage), image.X, image.Y, image.SizeX, image.SizeY);
        }
    }
    Widget.Locked = p.Locked;                                         // 19
    Widget.LockedContents = p.LockedContents;                         // 20
    Widget.NoRotate = p.NoRotate;                                     // 21
    Widget.NoView = p.NoView;                                         // 22
    Widget.NoZoom = p.NoZoom;                                         // 23
    Widget.OffsetX = p.OffsetX;                                       // 24
    Widget.OffsetY = p.OffsetY;                                       // 25
    // Pages are added to those the widget already lists rather than replacing them.
    if (p.PagesToPlaceOn)                                             // 26
        for (std::int32_t page : *p.PagesToPlaceOn)
            Widget.PagesToPlaceOn.insert(page);
    Widget.Print = p.Print;                                           // 27
    Widget.ReadOnly = p.ReadOnly;                                     // 28
    Widget.Rotate = p.Rotate;                                         // 29
    Widget.SaveStringsInUnicodeEncoding = p.SaveStringsInUnicodeEncoding;  // 30
    if (p.SectionTextFontSizeSpecified)                               // 31
        Widget.SectionTextFontSize = p.SectionTextFontSize;
    if (p.SectionTitleFontSizeSpecified)                              // 32
        Widget.SectionTitleFontSize = p.SectionTitleFontSize;
    Widget.ShowOnAllPages = p.ShowOnAllPages;                         // 33
    Widget.ShowTimestamp = p.ShowTimestamp;                           // 34
    Widget.ShowVisualStatus = p.ShowVisualStatus;                     // 35
    Widget.SignerCaption = p.SignerCaption.value_or(std::string());   // 36
    if (p.StretchXSpecified)                                          // 37
        Widget.StretchX = p.StretchX;
    if (p.StretchYSpecified)                                          // 38
        Widget.StretchY = p.StretchY;
    if (p.TimestampFontSizeSpecified)                                 // 39
        Widget.TimestampFontSize = p.TimestampFontSize;
    if (p.TitleFontSizeSpecified)                                     // 40
        Widget.TitleFontSize = p.TitleFontSize;
    Widget.ToggleNoView = p.ToggleNoView;                             // 41
    Widget.Width = p.Width;                                           // 42
}

void PDFWidgetBuilder::AssignFont(const PDFFont& font, std::size_t index)
{
    const PDFCustomFont* item = font.Item.get();
    // The branch is chosen by the dynamic type of Item; a null Item, or a type that matches none
    // of the three branches, adds no font.
    if (const auto* simple = dynamic_cast<const PDFSimpleFont*>(item)) {
        // Validation comes before anything is built or added, so a refused font leaves the widget
        // as it was.
        requireByteCodes(*simple, "PAdES.Widget.Font[" + std::to_string(index) + "].Item.");
        auto widgetFont = std::make_shared<pdf::WidgetFont>(pdf::WidgetFontKind::Simple);
        Assign(*widgetFont, *simple);
        // The encoding pointer is copied before widgetFont is moved into the widget, because a
        // moved-from shared_ptr is empty. The encoding is then registered as an object of its own.
        const auto encoding = widgetFont->EncodingObject;
        Widget.AddFont(std::move(widgetFont));
        if (encoding)
            Widget.AddFontObject(encoding);
    } else if (const auto* composite = dynamic_cast<const PDFCompositeFont*>(item)) {
        auto widgetFont = std::make_shared<pdf::WidgetFont>(pdf::WidgetFontKind::Composite);
        Assign(*widgetFont, *composite);
        Widget.AddFont(std::move(widgetFont));
    } else if (dynamic_cast<const PDFCIDFont*>(item)) {
        // There is no CID-specific overload, so only the fields that all custom fonts share are
        // copied.
        auto widgetFont = std::make_shared<pdf::WidgetFont>(pdf::WidgetFontKind::CID);
        Assign(*widgetFont, item);
        Widget.AddFont(std::move(widgetFont));
    }
}

void PDFWidgetBuilder::Assign(pdf::WidgetText& target, const PDFWidgetCustomText& source) const
{
    // When CustomData is absent, the target keeps whatever it held.
    if (source.CustomData)
        target.CustomData = source.CustomData;
    target.FontResourceName = source.FontResourceName.value_or(std::string());
    target.FontSizeX = source.FontSizeX;
    target.FontSizeY = source.FontSizeY;
    if (!source.Text)
        throw ArgumentNullError("Text");
    // Placeholders are filled first and the result is escaped afterwards, so substituted
    // certificate fields are escaped too.
    target.Text = PDFExtension::ToPostScript(EvaluateText(*source.Text));
    target.X = source.X;
    target.Y = source.Y;
}

void PDFWidgetBuilder::Assign(pdf::WidgetImage& target, const PDFImage& source) const
{
    target.BitsPerComponent = source.BitsPerComponent;
    target.ColorSpaceType = translate(source.ColorSpaceType);
    // Absent image data becomes an empty byte string.
    target.Data = source.Data.value_or(Bytes());
    target.Height = source.Height;
    target.ImageType = translate(source.ImageType);
    target.Interpolate = source.Interpolate;
    if (source.MaskImage)
        Assign(target.MaskImage(), *source.MaskImage);
    if (source.MaskColorComponent)
        for (const auto& range : *source.MaskColorComponent)
            target.AddMaskColorComponent(range.MinCC, range.MaxCC);
    target.ResourceName = source.ResourceName.value_or(std::string());
    target.Width = source.Width;
}

void PDFWidgetBuilder::Assign(pdf::WidgetFont& target, const PDFCustomFont* source)
{
    // A null source leaves the target as it is; the simple and composite overloads call this first
    // for the fields they share.
    if (!source)
        return;
    target.BaseFont = source->BaseFont.value_or(std::string());
    target.ResourceName = source->ResourceName.value_or(std::string());
    target.Subtype = memberName(source->Subtype);
    if (source->ToUnicode)
        target.ToUnicode = source->ToUnicode;
}

void PDFWidgetBuilder::Assign(pdf::WidgetFont& target, const PDFSimpleFont& source)
{
    Assign(target, static_cast<const PDFCustomFont*>(&source));
    if (source.Encoding)
        target.Encoding = source.Encoding;
    if (source.EncodingObject) {
        // A fresh encoding object replaces any earlier one. BaseEncoding is set only when
        // specified, and each difference maps its code to its name, or to "" when the name is
        // absent.
        target.EncodingObject = std::make_shared<pdf::WidgetEncoding>();
        if (source.EncodingObject->BaseEncodingSpecified)
            target.EncodingObject->BaseEncoding = memberName(source.EncodingObject->BaseEncoding);
        if (source.EncodingObject->Differences)
            for (const auto& difference : *source.EncodingObject->Differences)
                target.EncodingObject->setDifference(difference.Code, difference.Name.value_or(std::string()));
    }
    // When reached through AssignFont, FirstChar and LastChar have already been checked by
    // requireByteCodes to lie in 0..255.
    target.FirstChar = flagged(source.FirstChar, source.FirstCharSpecified);
    if (source.FontDescriptor) {
        target.FontDescriptor = std::make_unique<pdf::WidgetFontDescriptor>();
        Assign(*target.FontDescriptor, *source.FontDescriptor);
    }
    target.FontName = source.FontName.value_or(std::string());
    target.LastChar = flagged(source.LastChar, source.LastCharSpecified);
    if (source.Widths)
        target.Widths = source.Widths;
}

void PDFWidgetBuilder::Assign(pdf::WidgetFont& target, const PDFCompositeFont& source)
{
    Assign(target, static_cast<const PDFCustomFont*>(&source));
    Assign(*target.DescendantFonts, source.DescendantFonts.get());
    // Both become empty when absent.
    target.Encoding = source.Encoding.value_or(std::string());
    target.EncodingData = source.EncodingData.value_or(Bytes());
}

void PDFWidgetBuilder::Assign(pdf::WidgetFontDescriptor& target, const PDFFontDescriptor& source)
{
    // Optional metrics go through flagged, so an unspecified one stays absent. AvgWidth, Leading
    // and MaxWidth are copied as they are, while ItalicAngle and FontStretch change only when
    // specified.
    target.Ascent = flagged(source.Ascent, source.AscentSpecified);
    target.AvgWidth = source.AvgWidth;
    target.CapHeight = flagged(source.CapHeight, source.CapHeightSpecified);
    target.CharSet = source.CharSet.value_or(std::string());
    target.Descent = flagged(source.Descent, source.DescentSpecified);
    target.Flags = flagged(source.Flags, source.FlagsSpecified);
    target.FontBBoxX1 = flagged(source.FontBBoxX1, source.FontBBoxX1Specified);
    target.FontBBoxX2 = flagged(source.FontBBoxX2, source.FontBBoxX2Specified);
    target.FontBBoxY1 = flagged(source.FontBBoxY1, source.FontBBoxY1Specified);
    target.FontBBoxY2 = flagged(source.FontBBoxY2, source.FontBBoxY2Specified);
    target.FontFamily = source.FontFamily.value_or(std::string());
    if (source.FontFile)
        target.FontFile = *source.FontFile;
    if (source.FontFile2)
        target.FontFile2 = *source.FontFile2;
    if (source.FontFile3)
        target.FontFile3 = *source.FontFile3;
    target.FontName = source.FontName.value_or(std::string());
    if (source.FontStretchSpecified)
        target.FontStretch = memberName(source.FontStretch);
    target.FontWeight = flagged(source.FontWeight, source.FontWeightSpecified);
    if (source.ItalicAngleSpecified)
        target.ItalicAngle = source.ItalicAngle;
    target.Leading = source.Leading;
    target.MaxWidth = source.MaxWidth;
    target.MissingWidth = flagged(source.MissingWidth, source.MissingWidthSpecified);
    target.StemH = flagged(source.StemH, source.StemHSpecified);
    target.StemV = flagged(source.StemV, source.StemVSpecified);
    target.XHeight = flagged(source.XHeight, source.XHeightSpecified);
}

std::string PDFWidgetBuilder::EvaluateText(const std::string& text) const
{
    const DistinguishedName issuer(SignerCertificate.IssuerName());
    const DistinguishedName subject(SignerCertificate.SubjectName());
    std::string signerInfo = Widget.SignerInfo;
    // CR LF pairs become ", " so that multi-line signer info fits on one line: "A\r\nB" gives "A,
    // B".
    replaceAll(signerInfo, "\r\n", ", ");
    const DateTime signingTime = Signature.SigningTime;

    std::string result = text;
    // A placeholder that does not occur costs only one search, and an absent value is written as
    // "". Placeholders not listed here stay in the text unchanged.
    const auto replace = [&result](std::string_view placeholder, const std::optional<std::string>& value) {
        if (result.find(placeholder) != std::string::npos)
            replaceAll(result, placeholder, value.value_or(std::string()));
    };
    replace("%AlgorithmInfo%", Widget.AlgorithmInfo);
    replace("%SignerInfo%", signerInfo);
    // The time is formatted only when its placeholder occurs. "%SigningTime%" does not match
    // inside "%SigningTimeLocal%", because the character after "SigningTime" there is "L", not
    // "%".
    if (result.find("%SigningTime%") != std::string::npos)
        replace("%SigningTime%", formatGeneralDateTime(signingTime));
    // The stored time is taken as UTC and then converted to local time.
    if (result.find("%SigningTimeLocal%") != std::string::npos)
        replace("%SigningTimeLocal%", formatGeneralDateTime(signingTime.withKind(DateTimeKind::Utc).toLocalTime()));
    replace("%SerialNumber%", SignerCertificate.SerialNumberText());
    replace("%Thumbprint%", SignerCertificate.Thumbprint());
    replace("%FriendlyName%", SignerCertificate.FriendlyName());
    replace("%IssuerName%", issuer.Name());
    replace("%IssuerCommonName%", issuer.CommonName());
    replace("%IssuerGivenName%", issuer.GivenName());
    replace("%IssuerSurname%", issuer.Surname());
    replace("%IssuerInitials%", issuer.Initials());
    replace("%IssuerSerialNumber%", issuer.SerialNumber());
    // Identifier decoding runs only when the placeholder is present, as with %SubjectID% below.
    if (result.find("%IssuerID%") != std::string::npos)
        replace("%IssuerID%", joinedIdentifiers(issuer));
    replace("%SubjectName%", subject.Name());
    replace("%SubjectCommonName%", subject.CommonName());
    replace("%SubjectGivenName%", subject.GivenName());
    replace("%SubjectSurname%", subject.Surname());
    replace("%SubjectInitials%", subject.Initials());
    replace("%SubjectSerialNumber%", subject.SerialNumber());
    if (result.find("%SubjectID%") != std::string::npos)
        replace("%SubjectID%", joinedIdentifiers(subject));
    return result;
}

}  // namespace sidrel
