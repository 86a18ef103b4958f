/*
 * Walks a page tree from the catalog's /Pages, carrying MediaBox, CropBox and Rotate down each
 * branch so that a page lacking them takes its nearest ancestor's values. A set of visited objects
 * shared by the whole walk stops loops, and each indirect leaf becomes a PdfPage.
 */
#include "pdf/PdfPageTree.h"

#include <cmath>
#include <optional>
#include <set>

namespace sidrel::pdf {
namespace {

// Deepest nesting entered; nodes below it, with their pages, are dropped, which bounds the
// recursion.
constexpr int kMaxDepth = 256;

struct Inherited {
    std::optional<std::array<double, 4>> mediaBox;
    std::optional<std::array<double, 4>> cropBox;
    std::optional<int> rotate;
};

std::optional<std::array<double, 4>> rectangle(QPDFObjectHandle value)
{
    if (!value.isArray() || value.getArrayNItems() != 4)
        return std::nullopt;
    std::array<double, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = value.getArrayItem(i);
        if (!item.isNumber())
            return std::nullopt;
        numbers[static_cast<std::size_t>(i)] = item.getNumericValue();
    }
    // Corners are reordered to lower-left then upper-right, so [612 792 0 0] gives [0 0 612 792].
    return std::array<double, 4>{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
                                 std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
}

void inherit(QPDFObjectHandle node, Inherited& values)
{
    if (auto box = rectangle(node.getKey("/MediaBox")))
        values.mediaBox = box;
    if (auto box = rectangle(node.getKey("/CropBox")))
        values.cropBox = box;
    QPDFObjectHandle rotate = node.getKey("/Rotate");
    if (rotate.isNumber())
        values.rotate = static_cast<int>(std::lround(rotate.getNumericValue()));
}

// values is taken by copy, so what a node sets reaches its own kids only, never its siblings.
void visit(QPDFObjectHandle node, Inherited values, int depth, std::set<QPDFObjGen>& seen,
           std::vector<PdfPage>& pages)
{
    if (!node.isDictionary() || depth > kMaxDepth)
        return;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return;
    inherit(node, values);
    QPDFObjectHandle kids = node.getKey("/Kids");
    // A named /Type decides; an untyped node counts as a page only when it has no /Kids array.
    const bool isPage = node.getKey("/Type").isName() ? node.getKey("/Type").getName() == "/Page" : !kids.isArray();
    if (!isPage) {
        if (kids.isArray())
            for (QPDFObjectHandle kid : kids.getArrayAsVector())
                visit(kid, values, depth + 1, seen, pages);
        return;
    }
    if (!node.isIndirect())
        return;
    PdfPage page;
    page.dictionary = node;
    if (values.mediaBox)
        page.box = *values.mediaBox;
    if (values.cropBox) {
        // A crop box reaches no further than the media box.
        const auto& crop = *values.cropBox;
        const auto media = page.box;
        // Example: media [0 0 612 792] and crop [-10 0 700 500] give [0 0 612 500]; an empty
        // overlap keeps the media box.
        const std::array<double, 4> clipped{std::max(crop[0], media[0]), std::max(crop[1], media[1]),
                                            std::min(crop[2], media[2]), std::min(crop[3], media[3])};
        if (clipped[0] < clipped[2] && clipped[1] < clipped[3])
            page.box = clipped;
    }
    // Brought into 0..359 for negative values too, so -90 gives 270 and 450 gives 90; an angle
    // that is not a multiple of 90, such as 45, falls back to 0.
    const int rotate = ((values.rotate.value_or(0) % 360) + 360) % 360;
    page.rotate = rotate % 90 == 0 ? rotate : 0;
    pages.push_back(std::move(page));
}

}  // namespace

std::vector<PdfPage> readPageTree(QPDFObjectHandle catalog)
{
    std::vector<PdfPage> pages;
    std::set<QPDFObjGen> seen;
    visit(catalog.getKey("/Pages"), Inherited{}, 0, seen, pages);
    return pages;
}

}  // namespace sidrel::pdf
