#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "imaging/DecodedImage.h"
#include "imaging/TransparencyMask.h"
#include "pdf/PdfSignature.h"
#include "schemes/PDFWidget.h"

#include <string>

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

    // Keeps references to the parameters and the signature (whose signing
    // time is set); both must outlive the builder.
    PDFWidgetBuilder(const PDFWidget& parameters, pdf::PdfSignature& signature, Certificate certificate);

    // Copies every widget parameter onto the signature's widget in the fixed
    // order, expanding the placeholders of the custom texts. Throws
    // SignerException for an enumeration value without a member and for a
    // simple font whose FirstChar or LastChar lies outside 0 to 255 or
    // whose LastChar is below its FirstChar, ArgumentNullError for a custom
    // text without text; the widget then stays partly filled.
    void Build();

private:
    std::string EvaluateText(const std::string& text) const;

    void Assign(pdf::WidgetImage& target, const PDFImage& source) const;
    void Assign(pdf::WidgetText& target, const PDFWidgetCustomText& source) const;
    static void Assign(pdf::WidgetFontDescriptor& target, const PDFFontDescriptor& source);
    static void Assign(pdf::WidgetFont& target, const PDFCustomFont* source);
    static void Assign(pdf::WidgetFont& target, const PDFSimpleFont& source);
    static void Assign(pdf::WidgetFont& target, const PDFCompositeFont& source);
    // `index` is the font's place in the list, for failure messages.
    void AssignFont(const PDFFont& font, std::size_t index);

    const PDFWidget& Parameters;
    pdf::PdfSignature& Signature;
    pdf::WidgetProps& Widget;
    Certificate SignerCertificate;
};

}  // namespace sidrel
