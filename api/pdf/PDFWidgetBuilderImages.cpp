/*
 * Builds the PDFImage records for widget images from decoded pixels. CreateImage and
 * CreateImageExtended share fillImage, which encodes the pixels as JPEG and records the size and
 * colour space. CreateImageMask builds a 1-bit mask instead of a JPEG. Every factory first passes
 * the pointer through required, so a null image throws ArgumentNullError before anything is built.
 */
#include "base/Error.h"
#include "imaging/JpegEncoder.h"
#include "pdf/PDFWidgetBuilder.h"

namespace sidrel {
namespace {

const DecodedImage& required(const DecodedImage* image)
{
    if (!image)
        throw ArgumentNullError("image");
    return *image;
}

// Gray and Rgb map to their own spaces; Cmyk breaks out to the CMYK return, which also catches any
// value outside the listed cases.
PDFColorSpaceType colorSpaceOf(ImageColorModel model)
{
    switch (model) {
    case ImageColorModel::Gray: return PDFColorSpaceType::Gray;
    case ImageColorModel::Rgb: return PDFColorSpaceType::RGB;
    case ImageColorModel::Cmyk: break;
    }
    return PDFColorSpaceType::CMYK;
}

// Fills the members both image factories share. The JPEG is encoded in the
// colour model that ColorSpaceType announces, so a viewer reads it right.
void fillImage(PDFImage& target, const DecodedImage& image)
{
    target.Data = encodeJpeg(image);
    target.ImageType = PDFImageType::JPEG;
    target.Height = static_cast<std::int32_t>(image.height());
    target.Width = static_cast<std::int32_t>(image.width());
    target.ColorSpaceType = colorSpaceOf(image.colorModel());
}

}  // namespace

PDFImage PDFWidgetBuilder::CreateImage(const DecodedImage* image)
{
    PDFImage result;
    fillImage(result, required(image));
    return result;
}

PDFImageExtended PDFWidgetBuilder::CreateImageExtended(const DecodedImage* image, double x, double y)
{
    const DecodedImage& source = required(image);
    PDFImageExtended result;
    fillImage(result, source);
    result.X = x;
    result.Y = y;
    // The drawn size equals the pixel size: a 120 by 40 image placed at (x, y) is drawn 120 by 40
    // units.
    result.SizeX = source.width();
    result.SizeY = source.height();
    return result;
}

PDFImage PDFWidgetBuilder::CreateImageMask(const DecodedImage* image, bool inverted, const RgbColor& transparent)
{
    const DecodedImage& source = required(image);
    PDFImage mask;
    mask.BitsPerComponent = 1;
    mask.ImageType = inverted ? PDFImageType::MaskInverted : PDFImageType::Mask;
    mask.Height = static_cast<std::int32_t>(source.height());
    mask.Width = static_cast<std::int32_t>(source.width());
    mask.ColorSpaceType = PDFColorSpaceType::None;
    mask.Data = makeTransparencyMask(source, transparent);
    return mask;
}

}  // namespace sidrel
