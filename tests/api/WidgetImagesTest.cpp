/*
 * Checks how the widget reads image metrics XML and turns image files into backgrounds and placed
 * images. A background becomes a JPEG, with an optional one-bit mask of the pixels matching a
 * transparent colour, and a placed image is appended at the origin with its pixel size. The
 * fixture writes generated PNGs into a temporary folder and builds the metrics text. A
 * parameterised suite checks that bad input throws and what it leaves on the widget, and a last
 * test round-trips the parameter tree.
 */
#include "imaging/ImageDecoder.h"
#include "schemes/Parameters.h"
#include "schemes/RecordClass.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

using test::PngContent;

// Images for the widget, written into a temporary folder.
class WidgetImagesTest : public testing::Test {
protected:
    // An RGB PNG of width × height filled with `fill`, with `marked` pixels
    // (x, y) in `mark`.
    std::string png(const char* name, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> fill,
                    std::vector<std::pair<int, int>> marked = {}, std::vector<std::uint8_t> mark = {})
    {
        PngContent content;
        content.width = width;
        content.height = height;
        // PNG colour type 6 is RGBA and 2 is RGB, chosen by the number of components in the fill.
        content.colorType = fill.size() == 4 ? 6 : 2;
        content.rows = test::repeatPixel(std::size_t{width} * height, fill);
        for (const auto& [x, y] : marked)
            std::copy(mark.begin(), mark.end(), content.rows.begin() + (std::size_t(y) * width + x) * fill.size());
        return folder.write(name, test::encodePng(content)).string();
    }

public:
    static std::string metrics(const std::string& image, const std::string& mask = {}, const std::string& extra = {})
    {
        // The mask element is written only when a mask name is given, so an empty name means the
        // metrics carry no mask.
        return "<ImageMetrics><ImageFileName>" + image + "</ImageFileName>" +
               (mask.empty() ? "" : "<MaskFileName>" + mask + "</MaskFileName>") + extra + "</ImageMetrics>";
    }

    static std::string transparent(int r, int g, int b)
    {
        // Values are written without a range check, so a failure case can pass 256.
        return "<TransparentColor><R>" + std::to_string(r) + "</R><G>" + std::to_string(g) + "</G><B>" +
               std::to_string(b) + "</B></TransparentColor>";
    }

protected:
    test::TempDir folder;
    PDFWidget widget;
};

TEST_F(WidgetImagesTest, BackgroundIsAJpegWithAMaskOfTheTransparentColour)
{
    const std::string image = png("tlo.png", 16, 2, {10, 20, 30});
    // The mask file is black except pixel (0, 0), which has the colour named transparent below.
    const std::string mask = png("maska.png", 16, 2, {0, 0, 0}, {{0, 0}}, {255, 0, 255});
    widget.AddBackground(metrics(image, mask, transparent(255, 0, 255)));
    ASSERT_TRUE(widget.Background);
    EXPECT_EQ(widget.BackgroundStyle, PDFWidgetBackgroudStyle::Custom);
    EXPECT_EQ(widget.Background->ImageType, PDFImageType::JPEG);
    EXPECT_EQ(widget.Background->ColorSpaceType, PDFColorSpaceType::RGB);
    EXPECT_EQ(widget.Background->Width, 16);
    EXPECT_EQ(widget.Background->Height, 2);
    EXPECT_EQ(widget.Background->BitsPerComponent, 0);
    const DecodedImage decoded = decodeImage(*widget.Background->Data);
    EXPECT_EQ(decoded.width(), 16u);
    const PDFImage& maskImage = *widget.Background->MaskImage;
    EXPECT_EQ(maskImage.ImageType, PDFImageType::Mask);
    EXPECT_EQ(maskImage.BitsPerComponent, 1);
    EXPECT_EQ(maskImage.ColorSpaceType, PDFColorSpaceType::None);
    // The mask packs one bit per pixel with rows rounded to whole bytes: 16 pixels make 2 bytes a
    // row, 4 bytes for 2 rows. Only (0, 0) matches, setting the top bit of the first byte.
    EXPECT_EQ(maskImage.Data, (Bytes{0x80, 0x00, 0x00, 0x00}));
}

TEST_F(WidgetImagesTest, InvertedMaskChangesOnlyTheImageType)
{
    const std::string mask = png("maska.png", 10, 3, {1, 2, 3}, {{9, 2}}, {0, 0, 0});
    // The image is its own mask, and black, the colour of its one marked pixel, is transparent.
    widget.AddBackground(metrics(mask, mask, transparent(0, 0, 0) + "<MaskInverted>true</MaskInverted>"));
    EXPECT_EQ(widget.Background->MaskImage->ImageType, PDFImageType::MaskInverted);
    // 10 pixels need 2 bytes a row, 6 bytes for 3 rows. Pixel (9, 2) is in byte 2 × 2 + 1 = 5 at
    // bit 9 − 8 = 1 from the top, hence 0x40, laid out as for a plain mask.
    EXPECT_EQ(widget.Background->MaskImage->Data, (Bytes{0, 0, 0, 0, 0, 0x40}));
}

TEST_F(WidgetImagesTest, NewBackgroundReplacesTheOldOneAndItsMask)
{
    const std::string image = png("tlo.png", 4, 4, {200, 200, 200});
    // The file is its own mask and its only colour is transparent, so a mask exists before the
    // replacement.
    widget.AddBackground(metrics(image, image, transparent(200, 200, 200)));
    ASSERT_TRUE(widget.Background->MaskImage);
    widget.AutoStretchBackground = false;
    // No mask file: no mask, and the colour is not even read.
    widget.AddBackground(metrics(image));
    EXPECT_FALSE(widget.Background->MaskImage);
    // Adding a background leaves AutoStretchBackground as the caller set it.
    EXPECT_FALSE(widget.AutoStretchBackground);
}

TEST_F(WidgetImagesTest, ImageIsPlacedAtTheOriginWithItsPixelSize)
{
    const std::string image = png("obraz.png", 200, 50, {0, 0, 0, 128});
    widget.AddImage(metrics(image));
    widget.AddImage(metrics(image));
    ASSERT_EQ(widget.Image->size(), 2u);
    const PDFImageExtended& placed = (*widget.Image)[1];
    EXPECT_EQ(placed.X, 0);
    EXPECT_EQ(placed.Y, 0);
    EXPECT_EQ(placed.SizeX, 200);
    EXPECT_EQ(placed.SizeY, 50);
    EXPECT_EQ(placed.Width, 200);
    EXPECT_EQ(placed.Height, 50);
    // The alpha of 128 in the fill produces no mask for a placed image.
    EXPECT_FALSE(placed.MaskImage);
}

TEST_F(WidgetImagesTest, GreyImageAnnouncesGray)
{
    PngContent content;
    content.width = content.height = 3;
    // Colour type 0 is grey with one byte per pixel, hence 9 bytes for 3 × 3.
    content.colorType = 0;
    content.rows = std::vector<std::uint8_t>(9, 100);
    const std::string image = folder.write("szary.png", test::encodePng(content)).string();
    widget.AddImage(metrics(image));
    EXPECT_EQ(widget.Image->back().ColorSpaceType, PDFColorSpaceType::Gray);
    EXPECT_EQ(decodeImage(*widget.Image->back().Data).colorModel(), ImageColorModel::Gray);
}

// keepsNewBackground marks a background failure that comes after the new background has already
// replaced the old one.
struct Failure {
    const char* name;
    bool background;
    // Builds the metrics text from the folder's valid image path.
    std::string (*metricsFor)(const std::string& image);
    bool keepsNewBackground;
};

class WidgetImageFailureTest : public WidgetImagesTest, public testing::WithParamInterface<Failure> {};

TEST_P(WidgetImageFailureTest, LeavesTheWidgetAsThePartSays)
{
    const std::string image = png("dobry.png", 4, 4, {9, 9, 9});
    // zly.png holds plain text and serves the undecodable case.
    folder.write("zly.png", "not an image");
    widget.AddImage(metrics(image));
    Parameters before;
    // Copying the widget, with its one placed image, into a parameter tree gives a snapshot to
    // compare against after the failure.
    before.PAdES->Widget.emplace(widget);
    const Failure& failure = GetParam();
    const auto add = [&] {
        if (failure.background)
            widget.AddBackground(failure.metricsFor(image));
        else
            widget.AddImage(failure.metricsFor(image));
    };
    EXPECT_ANY_THROW(add());
    // A background whose mask fails stays set, with no mask and Custom style. Every other case
    // must leave the widget equal to the snapshot.
    if (failure.keepsNewBackground) {
        ASSERT_TRUE(widget.Background);
        EXPECT_FALSE(widget.Background->MaskImage);
        EXPECT_EQ(widget.BackgroundStyle, PDFWidgetBackgroudStyle::Custom);
    } else {
        Parameters after;
        after.PAdES->Widget.emplace(widget);
        EXPECT_TRUE(schemes::equalRecords(&before, &after));
    }
}

std::string badMask(const std::string& image)
{
    // The mask name with ".brak" appended names a file that is never written.
    return WidgetImagesTest::metrics(image, image + ".brak", WidgetImagesTest::transparent(0, 0, 0));
}
std::string maskWithoutColour(const std::string& image)
{
    return WidgetImagesTest::metrics(image, image);
}
std::string colourOutOfRange(const std::string& image)
{
    // G of 256 is one past the range of a byte.
    return WidgetImagesTest::metrics(image, image, WidgetImagesTest::transparent(0, 256, 0));
}
std::string missingImage(const std::string& image)
{
    return WidgetImagesTest::metrics(image + ".brak");
}
std::string undecodable(const std::string& image)
{
    // The file sits in the same folder as the good image but cannot be decoded.
    return WidgetImagesTest::metrics(std::filesystem::path(image).replace_filename("zly.png").string());
}
std::string noImageName(const std::string&)
{
    return "<ImageMetrics/>";
}
std::string notXml(const std::string&)
{
    // The root element is never closed, so the text is not well-formed XML.
    return "<ImageMetrics>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetImageFailureTest,
    testing::Values(Failure{"ImageMissingFile", false, missingImage, false},
                    Failure{"ImageUndecodable", false, undecodable, false},
                    Failure{"ImageNoName", false, noImageName, false}, Failure{"ImageNotXml", false, notXml, false},
                    Failure{"ImageBadMask", false, badMask, false},
                    Failure{"ImageMaskWithoutColour", false, maskWithoutColour, false},
                    Failure{"ImageColourOutOfRange", false, colourOutOfRange, false},
                    Failure{"BackgroundMissingFile", true, missingImage, false},
                    Failure{"BackgroundNotXml", true, notXml, false},
                    Failure{"BackgroundBadMask", true, badMask, true},
                    Failure{"BackgroundMaskWithoutColour", true, maskWithoutColour, true},
                    Failure{"BackgroundColourOutOfRange", true, colourOutOfRange, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WidgetImagesTest, TreeWithAddedObjectsRoundTrips)
{
    Parameters parameters;
    PDFWidget& w = *parameters.PAdES->Widget;
    const std::string image = png("tlo.png", 20, 6, {1, 2, 3}, {{1, 1}}, {4, 5, 6});
    w.AddBackground(metrics(image, image, transparent(4, 5, 6)));
    w.AddImage(metrics(image));
    w.AddText("Tekst");
    // A widget with a masked background, a placed image and a text must compare equal after
    // serialising and reading back.
    const Parameters read = Parameters::Deserialize(parameters.Serialize());
    EXPECT_TRUE(schemes::equalRecords(&parameters, &read));
}

}  // namespace
}  // namespace sidrel
