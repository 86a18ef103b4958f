/*
 * Writes a signature field and its widget annotations into an incremental update. render asks
 * selectPages for the pages, then for each one asks footprint for the rectangle and appearance
 * rotation and WidgetAppearance for the appearance form; annotationFlags gives the shared /F
 * value. On one page the field dictionary is itself the widget; on several, the field lists one
 * widget per page as /Kids. The returned Placement pairs every annotation object with its page
 * index, in drawing order, for the caller to add to the pages.
 */
#include "pdf/WidgetRenderer.h"

#include "pdf/PdfSyntax.h"
#include "pdf/WidgetAppearance.h"

#include <algorithm>
#include <cmath>

namespace sidrel::pdf {
namespace {

// Bits of the annotation /F entry; the stamp picture also ORs in kReadOnly and kLocked.
enum AnnotationFlag {
    kHidden = 2,
    kPrint = 4,
    kNoZoom = 8,
    kNoRotate = 16,
    kNoView = 32,
    kReadOnly = 64,
    kLocked = 128,
    kToggleNoView = 256,
    kLockedContents = 512,
};
// The field's /Ff ReadOnly bit, separate from the annotation flag kReadOnly (64).
constexpr int kFieldReadOnly = 1;

// Normalises into 0..359 even for negative input, then rounds to the nearest quarter turn: -100
// gives 260, 2.89, then 3; 350 gives 3.89, rounds to 4, and the final % 4 folds it to 0.
int quarterTurns(int degrees)
{
    const int normalized = ((degrees % 360) + 360) % 360;
    return static_cast<int>(std::lround(normalized / 90.0)) % 4;
}

// Writes the PDF array "[llx lly urx ury]".
std::string rectangle(const std::array<double, 4>& r)
{
    return "[" + number(r[0]) + " " + number(r[1]) + " " + number(r[2]) + " " + number(r[3]) + "]";
}

}  // namespace

// Holds the signature and the update by reference, so both must outlive the renderer.
WidgetRenderer::WidgetRenderer(const PdfSignature& signature, IncrementalUpdate& update)
    : signature_(signature), widget_(signature.widgetProps()), update_(update)
{
}

// ReadOnly is absent here because it goes to the field's /Ff; kHidden comes from Invisible.
int WidgetRenderer::annotationFlags() const
{
    int flags = 0;
    flags |= widget_.Print ? kPrint : 0;
    flags |= widget_.NoZoom ? kNoZoom : 0;
    flags |= widget_.NoRotate ? kNoRotate : 0;
    flags |= widget_.NoView ? kNoView : 0;
    flags |= widget_.Locked ? kLocked : 0;
    flags |= widget_.ToggleNoView ? kToggleNoView : 0;
    flags |= widget_.LockedContents ? kLockedContents : 0;
    flags |= signature_.Invisible ? kHidden : 0;
    return flags;
}

// Walking indexes 0..pageCount-1 keeps the result in page order with no duplicates. Listed indexes
// at or past pageCount are never reached. Example: 5 pages, signaturePage 2, PagesToPlaceOn {0, 7}
// gives {0, 2}.
std::vector<std::size_t> WidgetRenderer::selectPages(std::size_t pageCount, std::size_t signaturePage) const
{
    std::vector<std::size_t> pages;
    // Invisible ignores ShowOnAllPages and PagesToPlaceOn.
    if (signature_.Invisible) {
        pages.push_back(signaturePage);
        return pages;
    }
    for (std::size_t index = 0; index < pageCount; ++index) {
        const bool listed = widget_.PagesToPlaceOn.count(static_cast<int>(index)) != 0;
        if (widget_.ShowOnAllPages || index == signaturePage || listed)
            pages.push_back(index);
    }
    return pages;
}

std::pair<std::array<double, 4>, int> WidgetRenderer::footprint(const PdfPage& page) const
{
    const int widgetTurns = quarterTurns(widget_.Rotate);
    // Page and widget turns add up modulo a full turn: page /Rotate 270 with Rotate 180 gives (3 +
    // 2) % 4 = 1, so 90.
    const int rotation = ((page.rotate / 90 + widgetTurns) % 4) * 90;
    // Even a hidden widget reports the rotation.
    if (signature_.Invisible)
        return {{0, 0, 0, 0}, rotation};

    const double width = widget_.AutoSize ? kAutoWidth : widget_.Width;
    const double height = widget_.AutoSize ? kAutoHeight : widget_.Height;
    // A widget turned by 90 or 270 swaps its dimensions on the page: 200 × 60 covers 60 wide and
    // 200 high.
    const bool across = widgetTurns % 2 == 1;
    const double footprintWidth = across ? height : width;
    const double footprintHeight = across ? width : height;

    const auto& [x0, y0, x1, y1] = page.box;
    // Only 90 and 270 show the user-space height as the page's width.
    const bool pageAcross = page.rotate == 90 || page.rotate == 270;
    const double shownWidth = pageAcross ? y1 - y0 : x1 - x0;
    double u = widget_.OffsetX;
    double v = widget_.OffsetY;
    // With 612 × 792 shown and a 200 × 60 footprint: u = 612 - 36 - 200 = 376, v = 36. On a 150 ×
    // 80 page: u clamps to 0, and v = min(36, 20) = 20, so the widget still fits.
    if (widget_.AutoPos) {
        const double shownHeight = pageAcross ? x1 - x0 : y1 - y0;
        u = std::max(0.0, shownWidth - kAutoMargin - footprintWidth);
        v = std::min(kAutoMargin, std::max(0.0, shownHeight - footprintHeight));
    }
    // From the page as shown back to its user space.
    const auto toUser = [&](double su, double sv) -> std::pair<double, double> {
        // The shown origin lands on user corner (x1, y0) for 90, (x1, y1) for 180, and (x0, y1)
        // for 270.
        switch (page.rotate) {
        case 90: return {x1 - sv, y0 + su};
        case 180: return {x1 - su, y1 - sv};
        case 270: return {x0 + sv, y1 - su};
        default: return {x0 + su, y0 + sv};
        }
    };
    const auto [ax, ay] = toUser(u, v);
    // Rotation can swap which corner is lower-left, hence the min/max. Box 0 0 612 792 at /Rotate
    // 90 with u = v = 0 and 200 × 60 gives (612, 0) and (552, 200), so [552 0 612 200].
    const auto [bx, by] = toUser(u + footprintWidth, v + footprintHeight);
    return {{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}, rotation};
}

WidgetRenderer::Placement WidgetRenderer::render(const std::vector<PdfPage>& pages, std::size_t signaturePage,
                                                 const std::string& fieldName, int signatureObject,
                                                 bool viewersRedrawFields)
{
    Placement placement;
    // The field's number is reserved first so that each widget can name it as /Parent.
    placement.field = update_.newObject();
    const std::vector<std::size_t> selected = selectPages(pages.size(), signaturePage);
    const double width = widget_.AutoSize ? kAutoWidth : widget_.Width;
    const double height = widget_.AutoSize ? kAutoHeight : widget_.Height;
    WidgetAppearance appearance(widget_, signature_.SigningTime, update_);

    // /V points at the signature dictionary; /T is the field name as a literal string.
    std::string fieldEntries = " /FT /Sig /T " + literalString(fieldName) + " /V " +
                               IncrementalUpdate::reference(signatureObject);
    if (widget_.ReadOnly)
        fieldEntries += " /Ff " + std::to_string(kFieldReadOnly);

    // The widget's entries on a page; a visible widget on a form whose
    // fields viewers redraw also gets its picture beneath it.
    const auto widgetEntries = [&](std::size_t pageIndex) {
        // Indexes come from selectPages, so they are below pages.size() given a valid
        // signaturePage.
        const PdfPage& page = pages[pageIndex];
        const auto [rect, rotation] = footprint(page);
        // QPDF's unparse writes an indirect page object as its reference.
        const std::string place = " /Rect " + rectangle(rect) + " /P " + QPDFObjectHandle(page.dictionary).unparse();
        std::string entries = " /Type /Annot /Subtype /Widget" + place + " /F " + std::to_string(annotationFlags());
        if (!signature_.Invisible) {
            // The appearance is sized like the footprint before turning, and drawn at this page's
            // rotation.
            const std::string form = IncrementalUpdate::reference(appearance.form(width, height, rotation));
            entries += " /MK << /R " + std::to_string(rotation) + " >> /AP << /N " + form + " >>";
            // The stamp is appended to placement.widgets inside this lambda, before the caller
            // appends the widget. It therefore comes first in page order and is drawn beneath the
            // widget.
            if (viewersRedrawFields) {
                const int picture = update_.newObject();
                update_.setObject(picture, 0,
                                  "<< /Type /Annot /Subtype /Stamp" + place + " /F " +
                                      std::to_string(annotationFlags() | kReadOnly | kLocked) + " /AP << /N " + form +
                                      " >> >>");
                placement.widgets.emplace_back(pageIndex, picture);
            }
        }
        return entries;
    };

    // One page: the field dictionary doubles as the widget, and it is listed under the field's own
    // number.
    if (selected.size() == 1) {
        update_.setObject(placement.field, 0, "<<" + fieldEntries + widgetEntries(selected.front()) + " >>");
        placement.widgets.emplace_back(selected.front(), placement.field);
        return placement;
    }
    // The widgets have no name of their own, so each is a representation of
    // the same field; each carries the value too, for readers that take
    // every widget for a field of its own.
    std::string kids;
    for (std::size_t pageIndex : selected) {
        // The widget's number is allocated before widgetEntries runs, so any stamp picture gets a
        // higher number.
        const int annotation = update_.newObject();
        update_.setObject(annotation, 0,
                          "<<" + widgetEntries(pageIndex) + " /V " + IncrementalUpdate::reference(signatureObject) +
                              " /Parent " + IncrementalUpdate::reference(placement.field) + " >>");
        placement.widgets.emplace_back(pageIndex, annotation);
        // References are joined by single spaces, with no leading space.
        kids += (kids.empty() ? "" : " ") + IncrementalUpdate::reference(annotation);
    }
    // The field is written last, without /Rect or /Subtype, because it is no widget itself.
    update_.setObject(placement.field, 0, "<<" + fieldEntries + " /Kids [" + kids + "] >>");
    return placement;
}

}  // namespace sidrel::pdf
