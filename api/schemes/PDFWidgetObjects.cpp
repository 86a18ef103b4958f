/*
 * Turns host descriptions into widget records for PDFWidget's Add methods. The image methods
 * deserialize an ImageMetrics text, decode the named file and convert it with PDFWidgetBuilder,
 * adding a colour-key mask when a mask file is named. AddFont deserializes FontMetrics into a
 * TrueType simple font with its encoding and descriptor, and AddText appends a text tied to the
 * latest font. Lists grow by copying, appending a default entry and filling it, and the member is
 * replaced only at the end.
 */
#include "schemes/PDFWidget.h"

#include "base/Error.h"
#include "base/PathExtension.h"
#include "imaging/ImageDecoder.h"
#include "pdf/PDFWidgetBuilder.h"
#include "schemes/FontMetrics.h"
#include "schemes/ImageMetrics.h"

namespace sidrel {

namespace {

// The low 32 bits of a host's 64-bit metric, as a signed number.
std::int32_t low32(std::int64_t value)
{
    // Keeps the low 32 bits as two's complement: 4294967301 (2^32 + 5) gives 5, and -1 stays -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

template <class T>
std::vector<T> lengthenedCopy(const std::optional<std::vector<T>>& array)
{
    // An absent list becomes a one-element vector; otherwise the copy keeps every entry and gains
    // one default entry at the back.
    std::vector<T> copy = array.value_or(std::vector<T>());
    copy.emplace_back();
    return copy;
}

ImageMetrics readImageMetrics(const std::optional<std::string>& text)
{
    // An absent text is deserialized from an empty string; any result without an ImageFileName, or
    // with an empty one, throws ArgumentError.
    ImageMetrics metrics = ImageMetrics::Deserialize(text.value_or(std::string()));
    if (!metrics.ImageFileName || metrics.ImageFileName->empty())
        throw ArgumentError("Opis obrazu nie podaje pliku obrazu (ImageFileName).");
    return metrics;
}

bool namesMask(const ImageMetrics& metrics)
{
    // An absent or empty mask name both mean no mask is built.
    return metrics.MaskFileName && !metrics.MaskFileName->empty();
}

// The mask of the pixels of the metrics' transparent colour, from the mask
// file. Hosts often make one colour of the image itself transparent: then
// the image already decoded serves as the mask source.
PDFImage maskFrom(const ImageMetrics& metrics, const DecodedImage& image)
{
    if (!metrics.TransparentColor)
        throw ArgumentError("Opis obrazu podaje plik maski, ale nie podaje koloru przezroczystości (TransparentColor).");
    const ImageMetrics::ColorType& color = *metrics.TransparentColor;
    // Each of R, G and B must lie in 0..255 before the narrowing casts below; R = 256, for
    // example, throws instead of wrapping to 0.
    for (const std::int32_t component : {color.R, color.G, color.B})
        if (component < 0 || component > 255)
            throw ArgumentError("Składowa koloru przezroczystości " + std::to_string(component) +
                                          " leży poza zakresem od 0 do 255.");
    const RgbColor transparent{static_cast<std::uint8_t>(color.R), static_cast<std::uint8_t>(color.G),
                               static_cast<std::uint8_t>(color.B)};
    if (PathExtension::Compare(*metrics.MaskFileName, *metrics.ImageFileName))
        return PDFWidgetBuilder::CreateImageMask(&image, metrics.MaskInverted, transparent);
    const DecodedImage mask = decodeImageFile(*metrics.MaskFileName);
    return PDFWidgetBuilder::CreateImageMask(&mask, metrics.MaskInverted, transparent);
}

}  // namespace

void PDFWidget::AddBackground(const std::optional<std::string>& imageMetrics)
{
    const ImageMetrics metrics = readImageMetrics(imageMetrics);
    const DecodedImage image = decodeImageFile(*metrics.ImageFileName);
    // reset drops any earlier background rather than merging with it.
    Background.reset(std::make_unique<PDFImage>(PDFWidgetBuilder::CreateImage(&image)));
    BackgroundStyle = PDFWidgetBackgroudStyle::Custom;
    // A failing mask leaves the new background in place, without a mask.
    if (namesMask(metrics))
        Background->MaskImage.emplace(maskFrom(metrics, image));
}

void PDFWidget::AddImage(const std::optional<std::string>& imageMetrics)
{
    const ImageMetrics metrics = readImageMetrics(imageMetrics);
    const DecodedImage image = decodeImageFile(*metrics.ImageFileName);
    // The mask is built before the Image list is touched, so a mask error leaves Image unchanged,
    // unlike AddBackground.
    PDFImageExtended placed = PDFWidgetBuilder::CreateImageExtended(&image, 0, 0);
    if (namesMask(metrics))
        placed.MaskImage.emplace(maskFrom(metrics, image));
    std::vector<PDFImageExtended> images = lengthenedCopy(Image);
    images.back() = std::move(placed);
    Image = std::move(images);
}

void PDFWidget::AddFont(const std::optional<std::string>& fontMetrics)
{
    const FontMetrics metrics = FontMetrics::Deserialize(fontMetrics.value_or(std::string()));
    if (!metrics.TextMetrics || !metrics.Panose || !metrics.Widths)
        throw ArgumentError("Opis czcionki musi zawierać TextMetrics, Panose i Widths.");
    const FontMetrics::TextMetricsType& text = *metrics.TextMetrics;

    std::vector<PDFFont> fonts = lengthenedCopy(Font);
    PDFSimpleFont& font = fonts.back().Item.emplace<PDFSimpleFont>();
    font.BaseFont = metrics.PSFontName();
    // Numbered after lengthening: on an empty Font list the new font is font1, the next one font2.
    font.ResourceName = "font" + std::to_string(fonts.size());
    font.Subtype = PDFFontSubtype::TrueType;
    PDFEncoding& encoding = font.EncodingObject.emplace();
    encoding.BaseEncoding = PDFBaseEncoding::WinAnsiEncoding;
    encoding.BaseEncodingSpecified = true;
    encoding.Differences = PDFEncoding::Difference1250To1252();
    font.FirstChar = text.FirstChar;
    font.FirstCharSpecified = true;
    font.LastChar = text.LastChar;
    font.LastCharSpecified = true;
    font.FontName = metrics.SubsetFontName();

    std::vector<std::int32_t> widths;
    widths.reserve(metrics.Widths->size());
    for (const FontMetrics::WidthType& width : *metrics.Widths)
        widths.push_back(low32((std::int64_t{width.A} + std::int64_t{width.B} + std::int64_t{width.C}) * 72));
    font.Widths = std::move(widths);

    PDFFontDescriptor& descriptor = font.FontDescriptor.emplace();
    descriptor.Ascent = metrics.Ascent;
    descriptor.AscentSpecified = true;
    descriptor.Descent = metrics.Descent;
    descriptor.DescentSpecified = true;
    descriptor.Flags = 32;  // Nonsymbolic
    descriptor.FlagsSpecified = true;
    descriptor.FontBBoxX1 = low32(metrics.FontBoxX1);
    descriptor.FontBBoxX1Specified = true;
    descriptor.FontBBoxX2 = low32(metrics.FontBoxX2);
    descriptor.FontBBoxX2Specified = true;
    descriptor.FontBBoxY1 = low32(metrics.FontBoxY1);
    descriptor.FontBBoxY1Specified = true;
    descriptor.FontBBoxY2 = low32(metrics.FontBoxY2);
    descriptor.FontBBoxY2Specified = true;
    descriptor.FontFamily = metrics.FamilyName;
    descriptor.FontName = metrics.FamilyName;
    descriptor.FontWeight = low32(text.Weight);
    descriptor.FontWeightSpecified = true;
    descriptor.ItalicAngle = metrics.ItalicAngle;
    descriptor.ItalicAngleSpecified = true;
    descriptor.Leading = low32(text.InternalLeading);
    // XHeight and CapHeight use a plain cast rather than low32. Leading, AvgWidth and MaxWidth get
    // no Specified flag because their members have none.
    descriptor.XHeight = static_cast<std::int32_t>(metrics.XHeight);
    descriptor.XHeightSpecified = true;
    descriptor.AvgWidth = low32(text.AveCharWidth);
    descriptor.CapHeight = static_cast<std::int32_t>(metrics.CapEmHeight);
    descriptor.CapHeightSpecified = true;
    descriptor.MaxWidth = low32(text.MaxCharWidth);

    // Assigned last, so an exception in any step above leaves Font as it was.
    Font = std::move(fonts);
}

void PDFWidget::AddText(std::optional<std::string> text)
{
    AutoText = false;
    std::vector<PDFWidgetCustomText> texts = lengthenedCopy(CustomText);
    PDFWidgetCustomText& entry = texts.back();
    // No font is added here: with two fonts the text uses font2, the last one added, and with none
    // it names font0, which no AddFont call produces.
    entry.FontResourceName = "font" + std::to_string(Font ? Font->size() : 0);
    // Each new text starts at size 8 by 8 and position 1, 1.
    entry.FontSizeX = 8;
    entry.FontSizeY = 8;
    entry.X = 1;
    entry.Y = 1;
    entry.Text = std::move(text);
    CustomText = std::move(texts);
}

}  // namespace sidrel
