/*
 * Tests how WidgetRenderer places a signature widget on a page and which pages it picks. The
 * fixture builds one PdfSignature and one IncrementalUpdate and hands both to the renderer. Each
 * test sets widget properties on that signature, then asks the renderer for a footprint or a page
 * list.
 */
#include "pdf/WidgetRenderer.h"

#include <gtest/gtest.h>

namespace sidrel::pdf {
namespace {

using Rectangle = std::array<double, 4>;

class WidgetRendererTest : public ::testing::Test {
protected:
    // renderer_ is declared after signature_ and update_, so both already exist when it is built
    // from them.
    WidgetRendererTest() : update_(100), renderer_(signature_, update_) {}

    // Edits made through this reference change the same signature the renderer was built with.
    WidgetProps& widget() { return signature_.widgetProps(); }

    PdfSignature signature_;
    IncrementalUpdate update_;
    WidgetRenderer renderer_;
};

TEST_F(WidgetRendererTest, FootprintIsMeasuredOnThePageAsShown)
{
    const struct {
        const char* name;
        Rectangle box;
        int pageRotate;
        int widgetRotate;
        Rectangle rect;
        int rotation;
    } cases[] = {
        {"upright", {0, 0, 595, 842}, 0, 0, {300, 50, 550, 88}, 0},
        {"crop box origin", {10, 20, 605, 862}, 0, 0, {310, 70, 560, 108}, 0},
        // Shown 842 wide: x runs down the page's own y, y runs left from x = 595.
        {"page turned 90", {0, 0, 595, 842}, 90, 0, {507, 300, 545, 550}, 90},
        {"page turned 180", {0, 0, 595, 842}, 180, 0, {45, 754, 295, 792}, 180},
        {"page turned 270", {0, 0, 595, 842}, 270, 0, {50, 292, 88, 542}, 270},
        // The widget turned by 90 covers 38 × 250 of the page as shown.
        {"widget turned 90", {0, 0, 595, 842}, 0, 90, {300, 50, 338, 300}, 90},
        {"both turned", {0, 0, 595, 842}, 90, 90, {295, 300, 545, 338}, 180},
        {"widget turned -90", {0, 0, 595, 842}, 0, -90, {300, 50, 338, 300}, 270},
        {"widget turned 100 counts as 90", {0, 0, 595, 842}, 0, 100, {300, 50, 338, 300}, 90},
    };
    // Size and offset are shared by every case; only the two rotations and the page box change.
    widget().AutoPos = false;
    widget().AutoSize = false;
    widget().Width = 250;
    widget().Height = 38;
    widget().OffsetX = 300;
    widget().OffsetY = 50;
    // For "page turned 90" the shown page is 842 wide, so the 38-high widget at y 50 lands at page
    // x 595 − 50 − 38 = 507 to 545. Its x offset of 300 to 550 becomes page y. The expected
    // rotation is the page's plus the widget's, brought into 0–359 and down to a multiple of 90.
    for (const auto& c : cases) {
        widget().Rotate = c.widgetRotate;
        PdfPage page;
        page.box = c.box;
        page.rotate = c.pageRotate;
        const auto [rect, rotation] = renderer_.footprint(page);
        EXPECT_EQ(rect, c.rect) << c.name;
        EXPECT_EQ(rotation, c.rotation) << c.name;
    }
}

// The default 200 × 60 sits 36 points in from the right and bottom: 595 − 36 = 559 and 559 − 200 =
// 359. On a 150-wide page that start would be negative, and the expected rectangle starts at 0
// instead. An invisible signature gets an empty rectangle.
TEST_F(WidgetRendererTest, AutomaticSizeAndPlaceSitInTheLowerRightCorner)
{
    PdfPage page;
    page.box = {0, 0, 595, 842};
    EXPECT_EQ(renderer_.footprint(page).first, (Rectangle{359, 36, 559, 96}));
    page.box = {0, 0, 150, 50};
    EXPECT_EQ(renderer_.footprint(page).first, (Rectangle{0, 0, 200, 60})) << "a small page keeps the corner";
    signature_.Invisible = true;
    EXPECT_EQ(renderer_.footprint(page).first, (Rectangle{0, 0, 0, 0}));
}

TEST_F(WidgetRendererTest, PagesAreTheSignaturesAndTheListedOnes)
{
    const struct {
        bool allPages;
        std::set<int> listed;
        bool invisible;
        std::size_t page;
        std::vector<std::size_t> expected;
    } cases[] = {
        {false, {}, false, 2, {2}},
        {true, {}, false, 2, {0, 1, 2, 3, 4}},
        {false, {4, 0, 9, -1}, false, 2, {0, 2, 4}},
        {true, {}, true, 3, {3}},
    };
    for (const auto& c : cases) {
        widget().ShowOnAllPages = c.allPages;
        widget().PagesToPlaceOn = c.listed;
        signature_.Invisible = c.invisible;
        // Listed pages outside 0..4, such as 9 and −1, are dropped. The signature's own page is
        // always kept. An invisible signature ignores ShowOnAllPages.
        EXPECT_EQ(renderer_.selectPages(5, c.page), c.expected);
    }
}

}  // namespace
}  // namespace sidrel::pdf
