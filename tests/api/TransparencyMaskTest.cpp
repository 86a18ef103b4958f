/*
 * Tests makeTransparencyMask, which turns a decoded image into a 1-bit mask. A bit is set only
 * where a pixel is fully opaque and exactly the given RGB colour. The mask has one row per image
 * row from the top, each row padded to whole bytes with the first pixel in the most significant
 * bit. Grey and CMYK pixels are compared as their RGB equivalents. Images come from test files or
 * are built in memory with filled.
 */
#include "imaging/ImageDecoder.h"
#include "imaging/TransparencyMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sidrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path imageData(const std::string& name)
{
    // SIDREL_TEST_DATA_DIR is expected to come from the build as the root of the test data.
    return std::filesystem::path(SIDREL_TEST_DATA_DIR) / "images" / name;
}

// An image whose every pixel has the samples `pixel`.
DecodedImage filled(std::uint32_t width, std::uint32_t height, ImageColorModel model, bool alpha, const Bytes& pixel)
{
    DecodedImage image(width, height, model, alpha);
    for (std::size_t i = 0; i < image.samples().size(); ++i)
        image.samples()[i] = pixel[i % pixel.size()];
    return image;
}

TEST(TransparencyMaskTest, TenByThreeGivesTwoBytesPerRow)
{
    // White where (x + y) % 3 == 0.
    const Bytes mask = makeTransparencyMask(decodeImageFile(imageData("mask_10x3.png")), {255, 255, 255});
    // Row 0 marks x = 0, 3, 6, 9: bits give 0x92, then x = 9 is the second bit of the next byte,
    // 0x40; rows 1 and 2 shift the pattern to 0x24 0x80 and 0x49 0x00.
    EXPECT_EQ(mask, (Bytes{0x92, 0x40, 0x24, 0x80, 0x49, 0x00}));
}

TEST(TransparencyMaskTest, OnlyTheExactOpaqueColourIsTransparent)
{
    // Top left magenta; beside it magenta one step off in red, green, blue
    // and alpha; below it magenta with alpha 0.
    const Bytes mask = makeTransparencyMask(decodeImageFile(imageData("mask_16x2.png")), {255, 0, 255});
    EXPECT_EQ(mask, (Bytes{0x80, 0x00, 0x00, 0x00}));
}

TEST(TransparencyMaskTest, RowsRunFromTheTopAndBitsFromTheMostSignificant)
{
    DecodedImage image = filled(3, 3, ImageColorModel::Rgb, false, {0, 0, 0});
    // With three samples per pixel, samples 6 to 8 are pixel x = 2 and samples 3 to 5 are pixel x
    // = 1.
    image.row(2)[6] = image.row(2)[7] = image.row(2)[8] = 9;  // bottom right
    image.row(0)[3] = image.row(0)[4] = image.row(0)[5] = 9;  // top middle
    // Top row x = 1 gives 0x40, the empty middle row 0x00, and bottom row x = 2 gives 0x20.
    EXPECT_EQ(makeTransparencyMask(image, {9, 9, 9}), (Bytes{0x40, 0x00, 0x20}));
}

struct LayoutCase {
    std::uint32_t width;
    std::uint32_t height;
    Bytes expected;  // every pixel transparent
};

// Names each case by its size in gtest output instead of a byte dump.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class MaskLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MaskLayout, EachRowStartsANewByteAndUnusedBitsStayZero)
{
    const LayoutCase& c = GetParam();
    const Bytes mask = makeTransparencyMask(filled(c.width, c.height, ImageColorModel::Rgb, false, {1, 2, 3}), {1, 2, 3});
    EXPECT_EQ(mask, c.expected);
    // Each row takes transparencyMaskRowBytes(width) bytes, ceil(width / 8) in these cases: width
    // 10 needs 2 bytes, and its last byte is 0xC0 with six padding bits zero.
    EXPECT_EQ(mask.size(), transparencyMaskRowBytes(c.width) * c.height);
}

INSTANTIATE_TEST_SUITE_P(TransparencyMask, MaskLayout,
                         ::testing::Values(LayoutCase{1, 2, {0x80, 0x80}}, LayoutCase{8, 1, {0xFF}},
                                           LayoutCase{9, 1, {0xFF, 0x80}},
                                           LayoutCase{10, 2, {0xFF, 0xC0, 0xFF, 0xC0}},
                                           LayoutCase{16, 1, {0xFF, 0xFF}}));

struct PixelCase {
    std::string name;
    ImageColorModel model;
    bool alpha;
    Bytes pixel;
    // The colour to match; a grey pixel matches only when all three channels equal its value.
    RgbColor transparent;
    bool expected;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(MaskPixel, BitIsSetOnlyForTheExactOpaqueColour)
{
    const PixelCase& c = GetParam();
    const Bytes mask = makeTransparencyMask(filled(1, 1, c.model, c.alpha, c.pixel), c.transparent);
    // A 1x1 image gives one byte, with only the top bit able to be set.
    EXPECT_EQ(mask, Bytes{static_cast<std::uint8_t>(c.expected ? 0x80 : 0x00)});
}

INSTANTIATE_TEST_SUITE_P(
    TransparencyMask, MaskPixel,
    ::testing::Values(PixelCase{"RgbExact", ImageColorModel::Rgb, false, {10, 20, 30}, {10, 20, 30}, true},
                      PixelCase{"RedOneUp", ImageColorModel::Rgb, false, {11, 20, 30}, {10, 20, 30}, false},
                      PixelCase{"GreenOneDown", ImageColorModel::Rgb, false, {10, 19, 30}, {10, 20, 30}, false},
                      PixelCase{"BlueOneUp", ImageColorModel::Rgb, false, {10, 20, 31}, {10, 20, 30}, false},
                      PixelCase{"RgbaOpaque", ImageColorModel::Rgb, true, {10, 20, 30, 255}, {10, 20, 30}, true},
                      PixelCase{"RgbaAlmostOpaque", ImageColorModel::Rgb, true, {10, 20, 30, 254}, {10, 20, 30}, false},
                      PixelCase{"RgbaClear", ImageColorModel::Rgb, true, {10, 20, 30, 0}, {10, 20, 30}, false},
                      PixelCase{"GreyExact", ImageColorModel::Gray, false, {200}, {200, 200, 200}, true},
                      PixelCase{"GreyAgainstColour", ImageColorModel::Gray, false, {200}, {200, 200, 201}, false},
                      PixelCase{"GreyPartlyTransparent", ImageColorModel::Gray, true, {200, 128}, {200, 200, 200},
                                false},
                      PixelCase{"GreyOpaque", ImageColorModel::Gray, true, {200, 255}, {200, 200, 200}, true},
                      PixelCase{"CmykNoInkIsWhite", ImageColorModel::Cmyk, false, {0, 0, 0, 0}, {255, 255, 255}, true},
                      PixelCase{"CmykFullBlack", ImageColorModel::Cmyk, false, {0, 0, 0, 255}, {0, 0, 0}, true},
                      PixelCase{"CmykCyanIsNotWhite", ImageColorModel::Cmyk, false, {1, 0, 0, 0}, {255, 255, 255},
                                false}),
    [](const auto& param) { return param.param.name; });

TEST(TransparencyMaskTest, SignatureSizedImage)
{
    const Bytes mask = makeTransparencyMask(filled(2000, 308, ImageColorModel::Rgb, true, {0, 0, 0, 255}), {0, 0, 0});
    // A width of 2000 divides by 8, so each row is exactly 250 bytes with no padding, and every
    // bit is set.
    EXPECT_EQ(mask.size(), 250u * 308u);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0xFF), static_cast<std::ptrdiff_t>(mask.size()));
}

}  // namespace
}  // namespace sidrel
