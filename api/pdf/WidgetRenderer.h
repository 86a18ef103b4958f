#pragma once

#include "pdf/IncrementalUpdate.h"
#include "pdf/PdfPageTree.h"
#include "pdf/PdfSignature.h"

#include <string>
#include <utility>
#include <vector>

namespace sidrel::pdf {

// Places a signature's widget on the pages: one signature field with its
// widget annotations and their appearance.
//
// Units are PDF points (1/72 inch) throughout.
//
// On the page, for each page that carries the widget:
// - OffsetX, OffsetY: the lower-left corner of the widget's footprint,
//   measured from the lower-left corner of the page as it is shown (its
//   CropBox, else its MediaBox, turned by the page's /Rotate), x to the
//   right, y upwards.
// - Width, Height: the widget's size as it reads, Width along its lines of
//   text. AutoSize ignores both and makes the widget 200 × 60.
// - Rotate: degrees counterclockwise by which the widget is turned against
//   the page as shown; a multiple of 90 (other values go to the nearest
//   one). Turned by 90 or 270 the widget covers Height × Width of the page.
// - AutoPos ignores OffsetX and OffsetY and puts the footprint 36 points
//   from the right and the bottom edge of the page as shown (nearer when the
//   page is too small).
// The widget reads upright on the page as shown whatever the page's /Rotate:
// its appearance is turned by the page's rotation plus Rotate, which is also
// written as /MK /R.
//
// Inside the widget (custom texts and images) positions and sizes are in a
// design grid laid over the widget box: origin at the box's lower-left
// corner as it reads, x along the lines of text, y upwards; one horizontal
// unit is Width/64 (StretchX points when StretchX is given and positive),
// one vertical unit Height/64 (StretchY likewise), so the layout scales
// with the box.
// - A custom text's X, Y is the start of its baseline. FontSizeY is the font
//   size (the em's height) in vertical units, FontSizeX the em's width in
//   horizontal units; the glyphs keep their shape when FontSizeX / FontSizeY
//   equals Height / Width, as in the built-in sets (1.7 / 11 and 2.4 / 15 in
//   a 250 × 38 box give 6.6-point and 8.9-point text), and are widened or
//   narrowed otherwise. FontSizeX 0 keeps the shape. A text that would run
//   past the right edge is narrowed to end there. A text whose font is not
//   among the widget's fonts is drawn in Helvetica.
// - An image's X, Y is its lower-left corner, SizeX, SizeY its drawn size.
// - Everything is clipped to the box.
//
// Background: Custom draws the background image over the whole box
// (AutoStretchBackground) or, keeping its proportions, as large as fits and
// centred; Default a light panel with a thin frame; NoBackground nothing.
// Masks: a mask image (ImageType Mask) marks transparent pixels with 1 bits,
// as the host's transparent colour sets them; it becomes the image's /Mask
// with the default /Decode [0 1], which masks 1 bits out. MaskInverted
// writes /Decode [1 0]: its 0 bits are masked out. A mask of another image
// type becomes a soft mask; colour-key ranges apply when there is no mask
// image.
//
// Default texts (AutoText on, HideDefaultText off), left-aligned from the
// top with a small margin: the Header in Helvetica-Bold, then SignerCaption
// with SignerInfo, AlgorithmCaption with AlgorithmInfo, and with
// ShowTimestamp the signing time (DateCaptionFormat as an ICU date pattern,
// else the culture's general date and time followed by " UTC"). A size that
// is not given, or any size under AutoFontSize, is chosen so the lines fill
// the box; otherwise TitleFontSize (header), SectionTitleFontSize (captions),
// SectionTextFontSize (values) and TimestampFontSize are font sizes in points.
//
// Pages: the signature's Page; with ShowOnAllPages every page, else also
// every page listed in PagesToPlaceOn (indexes from 0 like Page; indexes
// outside the document are passed over). On one page the field and its
// widget are one dictionary; on several pages the field has one widget per
// page as /Kids, each without a name of its own (so each is a representation
// of the same field) and with the field's /V. Invisible: one hidden widget with a zero rectangle on the
// signature's page and no appearance.
//
// Flags: Print, NoZoom, NoRotate, NoView, Locked, ToggleNoView and
// LockedContents are the annotation flags of those names; ReadOnly is the
// field's ReadOnly flag. CompressWidgetData compresses the appearance
// stream. ShowVisualStatus and CustomVisualStatusMatrix are kept but draw
// nothing: the layered status appearance is obsolete and viewers ignore it.
class WidgetRenderer {
public:
    static constexpr double kAutoWidth = 200;
    static constexpr double kAutoHeight = 60;
    static constexpr double kAutoMargin = 36;

    struct Placement {
        int field = 0;
        // The annotations to add to the pages, by page index, in page order;
        // on a page, in the order they are drawn.
        std::vector<std::pair<std::size_t, int>> widgets;
    };

    WidgetRenderer(const PdfSignature& signature, IncrementalUpdate& update);

    // Writes the field named `fieldName` whose value is the signature
    // dictionary `signatureObject`, its widgets and their appearance.
    // `signaturePage` is a valid index into `pages`.
    //
    // `viewersRedrawFields`: the form asks viewers to make its fields'
    // appearances (/NeedAppearances true, as LibreOffice writes it, into
    // appearances it leaves empty). poppler (Evince, Okular, pdftoppm) then
    // redraws every field widget itself, and a signature widget as an empty
    // box, whatever appearance it has. So each visible widget gets its
    // picture beneath it as well: a locked, read-only stamp annotation with
    // the same appearance, which every viewer draws as it is. The widget
    // stays on top, so that a click on the picture reaches the signature.
    // The request itself stays, so the form's other fields are shown as
    // before.
    Placement render(const std::vector<PdfPage>& pages, std::size_t signaturePage, const std::string& fieldName,
                     int signatureObject, bool viewersRedrawFields = false);

    // The pages that carry the widget, in order.
    std::vector<std::size_t> selectPages(std::size_t pageCount, std::size_t signaturePage) const;
    // The widget's rectangle on a page (llx, lly, urx, ury in the page's
    // default user space) and the rotation of its appearance.
    std::pair<std::array<double, 4>, int> footprint(const PdfPage& page) const;

private:
    int annotationFlags() const;

    const PdfSignature& signature_;
    const WidgetProps& widget_;
    IncrementalUpdate& update_;
};

}  // namespace sidrel::pdf
