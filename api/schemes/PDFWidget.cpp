/*
 * Builds the RecordClass description of each widget record type once, in a function-local static
 * that every later call returns by reference. Each describe() chains RecordClassBuilder calls that
 * give a member's name and field. Flagged members also give their Specified field. The chain ends
 * with build(). Font and image classes share their leading members through the customFont and
 * imageMembers helpers, which return a builder the caller keeps extending. Nested records are
 * registered with child, each, choice and wrapped, so one class's description reaches others
 * through their own describe functions.
 */
#include "schemes/PDFWidget.h"

#include "schemes/Members.h"

namespace sidrel {

using schemes::Omit;
using schemes::RecordClass;
using schemes::RecordClassBuilder;

const RecordClass& PDFEncodingDifference::describe()
{
    // Code is registered with Omit::Never while Name keeps the builder's default; the same split
    // recurs for Subtype, MinCC, MaxCC, Height, ImageType and Width further down.
    static const RecordClass recordClass = RecordClassBuilder<PDFEncodingDifference>("PDFEncodingDifference")
        .integer("Code", &PDFEncodingDifference::Code, Omit::Never)
        .text("Name", &PDFEncodingDifference::Name)
        .build();
    return recordClass;
}

// Each call builds a fresh vector of 18 entries, one per table row and in table order, so a caller
// may change its copy without touching the table or other callers' results.
std::vector<PDFEncodingDifference> PDFEncoding::Difference1250To1252()
{
    // The table is constexpr and holds string literals, so each name pointer stays valid for the
    // whole run; assigning it to Name copies the characters into the optional string.
    static constexpr struct {
        std::int32_t code;
        const char* name;
    } kPolishLetters[] = {
        {143, "Zacute"}, {159, "zacute"}, {140, "Sacute"},  {156, "sacute"},    {202, "Eogonek"},  {234, "eogonek"},
        {198, "Cacute"}, {230, "cacute"}, {209, "Nacute"},  {241, "nacute"},    {211, "Oacute"},   {243, "oacute"},
        {163, "Lslash"}, {179, "lslash"}, {165, "Aogonek"}, {185, "aogonek"},   {175, "Zdotaccent"}, {191, "zdotaccent"},
    };
    std::vector<PDFEncodingDifference> differences;
    for (const auto& letter : kPolishLetters) {
        // emplace_back gives a default entry (Code 0, no Name) that the next two lines fill; the
        // reference is used only before the next emplace_back, which could move the vector's
        // storage.
        PDFEncodingDifference& difference = differences.emplace_back();
        difference.Code = letter.code;
        difference.Name = letter.name;
    }
    return differences;
}

const RecordClass& PDFEncoding::describe()
{
    // BaseEncoding is registered together with its BaseEncodingSpecified flag, and Differences as
    // a list member built from PDFEncodingDifference records.
    static const RecordClass recordClass = RecordClassBuilder<PDFEncoding>("PDFEncoding")
        .flaggedEnumeration("BaseEncoding", &PDFEncoding::BaseEncoding, &PDFEncoding::BaseEncodingSpecified)
        .each("Differences", &PDFEncoding::Differences)
        .build();
    return recordClass;
}

const RecordClass& PDFFontDescriptor::describe()
{
    using D = PDFFontDescriptor;
    // Most members pair a value with its Specified field. AvgWidth, Leading and MaxWidth have no
    // flag and go in as plain integers. The three font files are byte members.
    static const RecordClass recordClass = RecordClassBuilder<D>("PDFFontDescriptor")
        .flaggedInteger("Ascent", &D::Ascent, &D::AscentSpecified)
        .integer("AvgWidth", &D::AvgWidth)
        .flaggedInteger("CapHeight", &D::CapHeight, &D::CapHeightSpecified)
        .text("CharSet", &D::CharSet)
        .flaggedInteger("Descent", &D::Descent, &D::DescentSpecified)
        .flaggedInteger("Flags", &D::Flags, &D::FlagsSpecified)
        .flaggedInteger("FontBBoxX1", &D::FontBBoxX1, &D::FontBBoxX1Specified)
        .flaggedInteger("FontBBoxX2", &D::FontBBoxX2, &D::FontBBoxX2Specified)
        .flaggedInteger("FontBBoxY1", &D::FontBBoxY1, &D::FontBBoxY1Specified)
        .flaggedInteger("FontBBoxY2", &D::FontBBoxY2, &D::FontBBoxY2Specified)
        .text("FontFamily", &D::FontFamily)
        .bytes("FontFile", &D::FontFile)
        .bytes("FontFile2", &D::FontFile2)
        .bytes("FontFile3", &D::FontFile3)
        .text("FontName", &D::FontName)
        .flaggedEnumeration("FontStretch", &D::FontStretch, &D::FontStretchSpecified)
        .flaggedInteger("FontWeight", &D::FontWeight, &D::FontWeightSpecified)
        .flaggedReal("ItalicAngle", &D::ItalicAngle, &D::ItalicAngleSpecified)
        .integer("Leading", &D::Leading)
        .integer("MaxWidth", &D::MaxWidth)
        .flaggedInteger("MissingWidth", &D::MissingWidth, &D::MissingWidthSpecified)
        .flaggedInteger("StemH", &D::StemH, &D::StemHSpecified)
        .flaggedInteger("StemV", &D::StemV, &D::StemVSpecified)
        .flaggedInteger("XHeight", &D::XHeight, &D::XHeightSpecified)
        .build();
    return recordClass;
}

namespace {

// The members every font class starts with.
template <class Font>
RecordClassBuilder<Font> customFont(const char* className)
{
    // The member pointers name PDFCustomFont fields; they fit Font because each font class derives
    // from PDFCustomFont through RecordOf. The builder is returned by value, so each caller's own
    // members come after these four.
    RecordClassBuilder<Font> builder(className);
    builder.text("BaseFont", &PDFCustomFont::BaseFont)
        .text("ResourceName", &PDFCustomFont::ResourceName)
        .enumeration("Subtype", &PDFCustomFont::Subtype, Omit::Never)
        .bytes("ToUnicode", &PDFCustomFont::ToUnicode);
    return builder;
}

}  // namespace

// EncodingObject and FontDescriptor are single child records. Widths is a list wrapped with the
// element name int, the same wrapped form that PDFCompositeFont uses for EncodingData with byte.
const RecordClass& PDFSimpleFont::describe()
{
    using F = PDFSimpleFont;
    // The element name of a font tells its class: SimpleFont, CompositeFont, CIDFont.
    static const RecordClass recordClass = customFont<F>("SimpleFont")
        .text("Encoding", &F::Encoding)
        .child("EncodingObject", &F::EncodingObject)
        .flaggedInteger("FirstChar", &F::FirstChar, &F::FirstCharSpecified)
        .child("FontDescriptor", &F::FontDescriptor)
        .text("FontName", &F::FontName)
        .flaggedInteger("LastChar", &F::LastChar, &F::LastCharSpecified)
        .wrapped("Widths", &F::Widths, "int")
        .build();
    return recordClass;
}

const RecordClass& PDFCompositeFont::describe()
{
    using F = PDFCompositeFont;
    // DescendantFonts is a child of PDFCompositeFont itself, so a composite font can nest further
    // composite fonts.
    static const RecordClass recordClass = customFont<F>("CompositeFont")
        .child("DescendantFonts", &F::DescendantFonts)
        .text("Encoding", &F::Encoding)
        .wrapped("EncodingData", &F::EncodingData, "byte")
        .build();
    return recordClass;
}

const RecordClass& PDFCIDFont::describe()
{
    // The CID font adds nothing to the four shared members, so its description is exactly the
    // customFont prefix.
    static const RecordClass recordClass = customFont<PDFCIDFont>("CIDFont").build();
    return recordClass;
}

const RecordClass& PDFFont::describe()
{
    // Item is a choice among the three font classes, listed as simple, CID, composite; AddFont
    // fills it with a PDFSimpleFont.
    static const RecordClass recordClass = RecordClassBuilder<PDFFont>("PDFFont")
        .choice("Item", &PDFFont::Item,
                {&PDFSimpleFont::describe, &PDFCIDFont::describe, &PDFCompositeFont::describe})
        .build();
    return recordClass;
}

const RecordClass& PDFMaskColorComponent::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<PDFMaskColorComponent>("PDFMaskColorComponent")
        .integer("MinCC", &PDFMaskColorComponent::MinCC, Omit::Never)
        .integer("MaxCC", &PDFMaskColorComponent::MaxCC, Omit::Never)
        .build();
    return recordClass;
}

namespace {

template <class Image>
RecordClassBuilder<Image> imageMembers(const char* className)
{
    // Shared by PDFImage and PDFImageExtended: the extended class appends its position and size
    // after these ten members, so both descriptions start alike.
    RecordClassBuilder<Image> builder(className);
    // MaskImage is a child listed with PDFImageExtended::describe, while MaskColorComponent is a
    // list of colour-key ranges.
    builder.integer("BitsPerComponent", &PDFImage::BitsPerComponent)
        .enumeration("ColorSpaceType", &PDFImage::ColorSpaceType)
        .bytes("Data", &PDFImage::Data)
        .integer("Height", &PDFImage::Height, Omit::Never)
        .enumeration("ImageType", &PDFImage::ImageType, Omit::Never)
        .boolean("Interpolate", &PDFImage::Interpolate)
        .child("MaskImage", &PDFImage::MaskImage, {&PDFImageExtended::describe})
        .each("MaskColorComponent", &PDFImage::MaskColorComponent)
        .text("ResourceName", &PDFImage::ResourceName)
        .integer("Width", &PDFImage::Width, Omit::Never);
    return builder;
}

}  // namespace

const RecordClass& PDFImage::describe()
{
    static const RecordClass recordClass = imageMembers<PDFImage>("PDFImage").build();
    return recordClass;
}

const RecordClass& PDFImageExtended::describe()
{
    using I = PDFImageExtended;
    // X, Y, SizeX and SizeY are unflagged reals registered after the inherited image members.
    static const RecordClass recordClass = imageMembers<I>("PDFImageExtended")
        .real("X", &I::X)
        .real("Y", &I::Y)
        .real("SizeX", &I::SizeX)
        .real("SizeY", &I::SizeY)
        .build();
    return recordClass;
}

const RecordClass& PDFWidgetCustomText::describe()
{
    using T = PDFWidgetCustomText;
    // Every member here is a plain text or real with no Specified flag and no Omit argument.
    static const RecordClass recordClass = RecordClassBuilder<T>("PDFWidgetCustomText")
        .text("CustomData", &T::CustomData)
        .text("FontResourceName", &T::FontResourceName)
        .real("FontSizeX", &T::FontSizeX)
        .real("FontSizeY", &T::FontSizeY)
        .text("Text", &T::Text)
        .real("X", &T::X)
        .real("Y", &T::Y)
        .build();
    return recordClass;
}

const RecordClass& PDFWidget::describe()
{
    using W = PDFWidget;
    // Only AlgorithmCaption, Header and SignerCaption use Omit::WhenDefault, and they are the
    // three members whose construction values in PDFWidget are non-empty texts. Font, CustomText
    // and Image are the lists that the Add methods grow one entry at a time. Background is a
    // single child listed with PDFImageExtended::describe.
    static const RecordClass recordClass = RecordClassBuilder<W>("PDFWidget")
        .text("AlgorithmCaption", &W::AlgorithmCaption, Omit::WhenDefault)
        .text("AlgorithmInfo", &W::AlgorithmInfo)
        .boolean("AutoFontSize", &W::AutoFontSize)
        .boolean("AutoPos", &W::AutoPos)
        .boolean("AutoSize", &W::AutoSize)
        .boolean("AutoStretchBackground", &W::AutoStretchBackground)
        .boolean("AutoText", &W::AutoText)
        .child("Background", &W::Background, {&PDFImageExtended::describe})
        .enumeration("BackgroundStyle", &W::BackgroundStyle)
        .boolean("CompressWidgetData", &W::CompressWidgetData)
        .each("Font", &W::Font)
        .each("CustomText", &W::CustomText)
        .text("CustomVisualStatusMatrix", &W::CustomVisualStatusMatrix)
        .text("DateCaptionFormat", &W::DateCaptionFormat)
        .text("Header", &W::Header, Omit::WhenDefault)
        .flaggedInteger("Height", &W::Height, &W::HeightSpecified)
        .boolean("HideDefaultText", &W::HideDefaultText)
        .each("Image", &W::Image)
        .boolean("Locked", &W::Locked)
        .boolean("LockedContents", &W::LockedContents)
        .boolean("NoRotate", &W::NoRotate)
        .boolean("NoView", &W::NoView)
        .boolean("NoZoom", &W::NoZoom)
        .flaggedInteger("OffsetX", &W::OffsetX, &W::OffsetXSpecified)
        .flaggedInteger("OffsetY", &W::OffsetY, &W::OffsetYSpecified)
        .each("PagesToPlaceOn", &W::PagesToPlaceOn)
        .boolean("Print", &W::Print)
        .boolean("ReadOnly", &W::ReadOnly)
        .integer("Rotate", &W::Rotate)
        .boolean("SaveStringsInUnicodeEncoding", &W::SaveStringsInUnicodeEncoding)
        .flaggedReal("SectionTextFontSize", &W::SectionTextFontSize, &W::SectionTextFontSizeSpecified)
        .flaggedReal("SectionTitleFontSize", &W::SectionTitleFontSize, &W::SectionTitleFontSizeSpecified)
        .boolean("ShowOnAllPages", &W::ShowOnAllPages)
        .boolean("ShowTimestamp", &W::ShowTimestamp)
        .boolean("ShowVisualStatus", &W::ShowVisualStatus)
        .text("SignerCaption", &W::SignerCaption, Omit::WhenDefault)
        .flaggedReal("StretchX", &W::StretchX, &W::StretchXSpecified)
        .flaggedReal("StretchY", &W::StretchY, &W::StretchYSpecified)
        .flaggedReal("TimestampFontSize", &W::TimestampFontSize, &W::TimestampFontSizeSpecified)
        .flaggedReal("TitleFontSize", &W::TitleFontSize, &W::TitleFontSizeSpecified)
        .boolean("ToggleNoView", &W::ToggleNoView)
        .flaggedInteger("Width", &W::Width, &W::WidthSpecified)
        .build();
    return recordClass;
}

}  // namespace sidrel
