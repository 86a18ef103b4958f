/*
 * Declares the records of a PDF signature widget together with the enumerations they use and a
 * name table for each enumeration. Every record type except PDFCustomFont has a static describe()
 * returning its shared RecordClass; PDFCustomFont only supplies members to the three font classes.
 * A value that may be left out is an optional, a Child, or a value paired with a Specified flag
 * that starts false. PDFWidget also declares Add methods that grow its background, image, font and
 * text members from host descriptions.
 */
#pragma once

#include "base/EnumTable.h"
#include "base/Visibility.h"
#include "schemes/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The visible appearance of a PDF signature: the `PAdES.Widget` subtree of
// the parameters, with its fonts, images and texts. Member names are the
// element names; construction values are the defaults of the XML form.
namespace sidrel {

namespace schemes {
// A forward declaration is enough because this header only returns RecordClass by reference.
class RecordClass;
}

// Enumerators carry explicit int32 values, and each EnumTable below pairs every value with its
// text, so renaming or renumbering one means changing both places.
enum class PDFWidgetBackgroudStyle : std::int32_t { Default = 0, NoBackground = 1, Custom = 2 };
enum class PDFFontStretch : std::int32_t {
    UltraCondensed = 0, ExtraCondensed = 1, Condensed = 2, SemiCondensed = 3, Normal = 4,
    SemiExpanded = 5, Expanded = 6, ExtraExpanded = 7, UltraExpanded = 8,
};
enum class PDFFontSubtype : std::int32_t { Type1 = 0, TrueType = 1, OpenType = 2 };
enum class PDFBaseEncoding : std::int32_t { MacRomanEncoding = 0, MacExpertEncoding = 1, WinAnsiEncoding = 2 };
enum class PDFColorSpaceType : std::int32_t { None = 0, Gray = 1, RGB = 2, CMYK = 3 };
enum class PDFImageType : std::int32_t { JPEG2000 = 0, JPEG = 1, Mask = 2, MaskInverted = 3, Custom = 4 };

// Each table lists every enumerator of its type exactly once, with the name spelled as the
// enumerator.
template <>
struct EnumTable<PDFWidgetBackgroudStyle> {
    static constexpr EnumMember<PDFWidgetBackgroudStyle> members[] = {
        {PDFWidgetBackgroudStyle::Default, "Default"},
        {PDFWidgetBackgroudStyle::NoBackground, "NoBackground"},
        {PDFWidgetBackgroudStyle::Custom, "Custom"},
    };
};
template <>
struct EnumTable<PDFFontStretch> {
    static constexpr EnumMember<PDFFontStretch> members[] = {
        {PDFFontStretch::UltraCondensed, "UltraCondensed"}, {PDFFontStretch::ExtraCondensed, "ExtraCondensed"},
        {PDFFontStretch::Condensed, "Condensed"},           {PDFFontStretch::SemiCondensed, "SemiCondensed"},
        {PDFFontStretch::Normal, "Normal"},                 {PDFFontStretch::SemiExpanded, "SemiExpanded"},
        {PDFFontStretch::Expanded, "Expanded"},             {PDFFontStretch::ExtraExpanded, "ExtraExpanded"},
        {PDFFontStretch::UltraExpanded, "UltraExpanded"},
    };
};
template <>
struct EnumTable<PDFFontSubtype> {
    static constexpr EnumMember<PDFFontSubtype> members[] = {
        {PDFFontSubtype::Type1, "Type1"}, {PDFFontSubtype::TrueType, "TrueType"}, {PDFFontSubtype::OpenType, "OpenType"},
    };
};
template <>
struct EnumTable<PDFBaseEncoding> {
    static constexpr EnumMember<PDFBaseEncoding> members[] = {
        {PDFBaseEncoding::MacRomanEncoding, "MacRomanEncoding"},
        {PDFBaseEncoding::MacExpertEncoding, "MacExpertEncoding"},
        {PDFBaseEncoding::WinAnsiEncoding, "WinAnsiEncoding"},
    };
};
template <>
struct EnumTable<PDFColorSpaceType> {
    static constexpr EnumMember<PDFColorSpaceType> members[] = {
        {PDFColorSpaceType::None, "None"}, {PDFColorSpaceType::Gray, "Gray"},
        {PDFColorSpaceType::RGB, "RGB"},   {PDFColorSpaceType::CMYK, "CMYK"},
    };
};
template <>
struct EnumTable<PDFImageType> {
    static constexpr EnumMember<PDFImageType> members[] = {
        {PDFImageType::JPEG2000, "JPEG2000"},         {PDFImageType::JPEG, "JPEG"},
        {PDFImageType::Mask, "Mask"},                 {PDFImageType::MaskInverted, "MaskInverted"},
        {PDFImageType::Custom, "Custom"},
    };
};

using Bytes = std::vector<std::uint8_t>;

// One code-to-glyph-name entry of a simple font's encoding.
struct SIDREL_CXX_API PDFEncodingDifference : schemes::RecordOf<PDFEncodingDifference> {
    std::int32_t Code = 0;
    std::optional<std::string> Name;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFEncoding : schemes::RecordOf<PDFEncoding> {
    // AddFont sets BaseEncoding and BaseEncodingSpecified together; changing the value alone
    // leaves the flag false.
    PDFBaseEncoding BaseEncoding = PDFBaseEncoding::MacRomanEncoding;
    bool BaseEncodingSpecified = false;
    // Absent differs from an empty list; AddFont assigns the full list from Difference1250To1252.
    std::optional<std::vector<PDFEncodingDifference>> Differences;

    // A new array each time: with WinAnsiEncoding it draws the Polish letters
    // of code page 1250 at their code-page positions.
    static std::vector<PDFEncodingDifference> Difference1250To1252();
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFFontDescriptor : schemes::RecordOf<PDFFontDescriptor> {
    std::int32_t Ascent = 0;
    bool AscentSpecified = false;
    std::int32_t AvgWidth = 0;
    std::int32_t CapHeight = 0;
    bool CapHeightSpecified = false;
    std::optional<std::string> CharSet;
    std::int32_t Descent = 0;
    bool DescentSpecified = false;
    std::int32_t Flags = 0;
    bool FlagsSpecified = false;
    std::int32_t FontBBoxX1 = 0;
    bool FontBBoxX1Specified = false;
    std::int32_t FontBBoxX2 = 0;
    bool FontBBoxX2Specified = false;
    std::int32_t FontBBoxY1 = 0;
    bool FontBBoxY1Specified = false;
    std::int32_t FontBBoxY2 = 0;
    bool FontBBoxY2Specified = false;
    std::optional<std::string> FontFamily;
    // Raw font program bytes, absent until set; AddFont sets none of the three.
    std::optional<Bytes> FontFile;
    std::optional<Bytes> FontFile2;
    std::optional<Bytes> FontFile3;
    std::optional<std::string> FontName;
    // Defaults to the first enumerator, with FontStretchSpecified false; AddFont leaves both
    // unchanged.
    PDFFontStretch FontStretch = PDFFontStretch::UltraCondensed;
    bool FontStretchSpecified = false;
    std::int32_t FontWeight = 0;
    bool FontWeightSpecified = false;
    double ItalicAngle = 0;
    bool ItalicAngleSpecified = false;
    std::int32_t Leading = 0;
    std::int32_t MaxWidth = 0;
    std::int32_t MissingWidth = 0;
    bool MissingWidthSpecified = false;
    std::int32_t StemH = 0;
    bool StemHSpecified = false;
    std::int32_t StemV = 0;
    bool StemVSpecified = false;
    std::int32_t XHeight = 0;
    bool XHeightSpecified = false;

    static const schemes::RecordClass& describe();
};

// Base of the three font classes; a font is one of them.
struct SIDREL_CXX_API PDFCustomFont : schemes::Record {
    std::optional<std::string> BaseFont;
    std::optional<std::string> ResourceName;
    // Defaults to Type1; AddFont sets TrueType.
    PDFFontSubtype Subtype = PDFFontSubtype::Type1;
    std::optional<Bytes> ToUnicode;
};

struct SIDREL_CXX_API PDFSimpleFont : schemes::RecordOf<PDFSimpleFont, PDFCustomFont> {
    std::optional<std::string> Encoding;
    // Holds at most one PDFEncoding; AddFont creates it with emplace() and fills it in place.
    schemes::Child<PDFEncoding> EncodingObject;
    std::int32_t FirstChar = 0;
    bool FirstCharSpecified = false;
    schemes::Child<PDFFontDescriptor> FontDescriptor;
    std::optional<std::string> FontName;
    std::int32_t LastChar = 0;
    bool LastCharSpecified = false;
    // AddFont fills one entry for each width record of the font metrics, in their order.
    std::optional<std::vector<std::int32_t>> Widths;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFCompositeFont : schemes::RecordOf<PDFCompositeFont, PDFCustomFont> {
    // A child of the same type, so composite fonts can nest without limit in the record tree.
    schemes::Child<PDFCompositeFont> DescendantFonts;
    std::optional<std::string> Encoding;
    std::optional<Bytes> EncodingData;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFCIDFont : schemes::RecordOf<PDFCIDFont, PDFCustomFont> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFFont : schemes::RecordOf<PDFFont> {
    // Holds one object of a class derived from PDFCustomFont; AddFont picks the class with
    // emplace<PDFSimpleFont>().
    schemes::Child<PDFCustomFont> Item;

    static const schemes::RecordClass& describe();
};

// One colour-key masking range of one colour component.
struct SIDREL_CXX_API PDFMaskColorComponent : schemes::RecordOf<PDFMaskColorComponent> {
    std::int32_t MinCC = 0;
    std::int32_t MaxCC = 0;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFImage : schemes::RecordOf<PDFImage> {
    std::int32_t BitsPerComponent = 0;
    // Defaults to RGB, not None, so an image built by hand reports RGB until it is changed.
    PDFColorSpaceType ColorSpaceType = PDFColorSpaceType::RGB;
    std::optional<Bytes> Data;
    std::int32_t Height = 0;
    PDFImageType ImageType = PDFImageType::JPEG2000;
    bool Interpolate = false;
    // Recursive: a mask image may itself carry a mask.
    schemes::Child<PDFImage> MaskImage;
    std::optional<std::vector<PDFMaskColorComponent>> MaskColorComponent;
    std::optional<std::string> ResourceName;
    std::int32_t Width = 0;

    static const schemes::RecordClass& describe();
};

// An image placed at a position and size inside the widget.
struct SIDREL_CXX_API PDFImageExtended : schemes::RecordOf<PDFImageExtended, PDFImage> {
    // AddImage builds these through PDFWidgetBuilder::CreateImageExtended rather than setting them
    // one by one.
    double X = 0;
    double Y = 0;
    double SizeX = 0;
    double SizeY = 0;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFWidgetCustomText : schemes::RecordOf<PDFWidgetCustomText> {
    std::optional<std::string> CustomData;
    std::optional<std::string> FontResourceName;
    double FontSizeX = 0;
    double FontSizeY = 0;
    std::optional<std::string> Text;
    double X = 0;
    double Y = 0;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PDFWidget : schemes::RecordOf<PDFWidget> {
    // Three texts start non-empty here (AlgorithmCaption, Header, SignerCaption), and describe
    // marks exactly these three Omit::WhenDefault.
    std::optional<std::string> AlgorithmCaption = "Algorytm:";
    std::optional<std::string> AlgorithmInfo;
    bool AutoFontSize = true;
    bool AutoPos = true;
    bool AutoSize = true;
    bool AutoStretchBackground = true;
    bool AutoText = true;
    // AddBackground replaces it and switches BackgroundStyle from its default NoBackground to
    // Custom.
    schemes::Child<PDFImage> Background;
    PDFWidgetBackgroudStyle BackgroundStyle = PDFWidgetBackgroudStyle::NoBackground;
    bool CompressWidgetData = false;
    // A font added while the list holds n entries gets the resource name font followed by n+1, so
    // the first is font1.
    std::optional<std::vector<PDFFont>> Font;
    // AddText ties each new text to the last font's resource name, so the font must be added
    // before the text that uses it.
    std::optional<std::vector<PDFWidgetCustomText>> CustomText;
    std::optional<std::string> CustomVisualStatusMatrix;
    std::optional<std::string> DateCaptionFormat;
    std::optional<std::string> Header = "P.kwalifikowany";
    // Height, OffsetX, OffsetY and Width are integers paired with Specified flags; the font sizes
    // and stretches below are reals paired the same way.
    std::int32_t Height = 0;
    bool HeightSpecified = false;
    bool HideDefaultText = false;
    std::optional<std::vector<PDFImageExtended>> Image;
    bool Locked = false;
    bool LockedContents = false;
    bool NoRotate = false;
    bool NoView = false;
    bool NoZoom = false;
    std::int32_t OffsetX = 0;
    bool OffsetXSpecified = false;
    std::int32_t OffsetY = 0;
    bool OffsetYSpecified = false;
    // Page numbers as int32 values; absent and empty are distinct states.
    std::optional<std::vector<std::int32_t>> PagesToPlaceOn;
    bool Print = true;
    bool ReadOnly = false;
    std::int32_t Rotate = 0;
    bool SaveStringsInUnicodeEncoding = false;
    double SectionTextFontSize = 0;
    bool SectionTextFontSizeSpecified = false;
    double SectionTitleFontSize = 0;
    bool SectionTitleFontSizeSpecified = false;
    bool ShowOnAllPages = true;
    bool ShowTimestamp = true;
    bool ShowVisualStatus = false;
    std::optional<std::string> SignerCaption = "Podpisał:";
    double StretchX = 0;
    bool StretchXSpecified = false;
    double StretchY = 0;
    bool StretchYSpecified = false;
    double TimestampFontSize = 0;
    bool TimestampFontSizeSpecified = false;
    double TitleFontSize = 0;
    bool TitleFontSizeSpecified = false;
    bool ToggleNoView = false;
    std::int32_t Width = 0;
    bool WidthSpecified = false;

    // The host builds the widget piece by piece: an image-metrics text for a
    // background or an image, a font-metrics text for a font, a text.
    void AddBackground(const std::optional<std::string>& imageMetrics);
    // Appends one image to Image and keeps every earlier entry.
    void AddImage(const std::optional<std::string>& imageMetrics);
    // Appends one simple font to Font; a description lacking TextMetrics, Panose or Widths throws
    // ArgumentError before anything changes.
    void AddFont(const std::optional<std::string>& fontMetrics);
    // Takes the text by value and moves it into the new entry; also turns AutoText off.
    void AddText(std::optional<std::string> text);

    static const schemes::RecordClass& describe();
};

}  // namespace sidrel
