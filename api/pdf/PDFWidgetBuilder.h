#pragma once

#include "base/Visibility.h"
#include "imaging/DecodedImage.h"
#include "imaging/TransparencyMask.h"
#include "schemes/PDFWidget.h"

namespace sidrel {

// Turns the widget parameters into the visible appearance of a PDF
// signature. Its image factories also serve the host's widget objects.
class SIDREL_CXX_API PDFWidgetBuilder {
public:
    // The image as a JPEG PDFImage in its colour model. Each factory refuses
    // an absent image.
    static PDFImage CreateImage(const DecodedImage* image);
    // The same, placed at (x, y) with its pixel size as drawn size.
    static PDFImageExtended CreateImageExtended(const DecodedImage* image, double x, double y);
    // The 1-bit mask of the pixels that have exactly the transparent colour.
    static PDFImage CreateImageMask(const DecodedImage* image, bool inverted, const RgbColor& transparent);
};

}  // namespace sidrel
