/*
 * Runs the image decoder end to end. Each case in a table is a function that yields file bytes:
 * read from the test data directory, cut short, or built here as PNG, JPEG, BMP, TGA or GIF. The
 * bytes are decoded, then size, colour model, alpha, sample count and chosen pixels are checked
 * within a per-case tolerance. A second table writes malformed or oversized bytes to a temporary
 * file and expects an Error whose message holds both the path and a given part. Single tests cover
 * file against memory, relative paths, format detection, open descriptors, missing files,
 * directories, pipes and DecodedImage's own limits.
 */
#include "base/Error.h"
#include "imaging/ImageDecoder.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sidrel {

// Found by argument-dependent lookup in sidrel, so gtest prints a mismatched Rgba as four numbers,
// each channel converted with int{}.
void PrintTo(const Rgba& p, std::ostream* os)
{
    *os << "(" << int{p.red} << ", " << int{p.green} << ", " << int{p.blue} << ", " << int{p.alpha} << ")";
}

namespace {

using ::testing::HasSubstr;
using test::encodePng;
using test::encodeTestJpeg;
using test::JpegContent;
using test::JpegStorage;
using test::PngContent;
using test::repeatPixel;

// Only builds the path under the images folder of the compile-time data directory; nothing is read
// here.
std::filesystem::path imageData(const std::string& name)
{
    return std::filesystem::path(SIDREL_TEST_DATA_DIR) / "images" / name;
}

// Views the string's characters as bytes without copying, so the span is valid only while text
// lives and is unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

DecodedImage decodeBytes(const std::string& text)
{
    return decodeImage(bytesOf(text));
}

// True when every channel, alpha included, differs by at most tolerance; tolerance 0 demands exact
// equality.
bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    const auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
}

struct PixelCheck {
    std::uint32_t x;
    std::uint32_t y;
    Rgba expected;
};

// bytes is a function so files are read and encoders run only when the test body calls it, not
// while the case table is built for instantiation.
struct DecodeCase {
    std::string name;
    std::function<std::string()> bytes;
    std::uint32_t width;
    std::uint32_t height;
    ImageColorModel model;
    bool hasAlpha;
    std::vector<PixelCheck> pixels;
    int tolerance = 0;  // lossy formats
};

// Gives each parameter its case name in gtest output instead of a dump of its fields.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first `keep` bytes of a file of the test data.
std::function<std::string()> cut(const std::string& file, std::size_t keep)
{
    // substr clamps keep to the file's length, so a keep beyond the end yields the whole file.
    return [file, keep] { return test::readFile(imageData(file)).substr(0, keep); };
}

std::function<std::string()> dataFile(const std::string& name)
{
    return [name] { return test::readFile(imageData(name)); };
}

// colorType and bitDepth use PNG's own codes. The cases below use 0 grey, 2 RGB, 3 palette, 4 grey
// with alpha and 6 RGBA, with bit depths 1, 4, 8 or 16.
PngContent pngOf(std::uint32_t width, std::uint32_t height, int colorType, int bitDepth, std::vector<std::uint8_t> rows,
              std::vector<std::uint8_t> palette = {})
{
    PngContent layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colorType;
    layout.bitDepth = bitDepth;
    layout.rows = std::move(rows);
    layout.palette = std::move(palette);
    return layout;
}

// Captures the layout by value, so each case owns its copy after decodeCases returns.
std::function<std::string()> png(PngContent layout)
{
    return [layout] { return encodePng(layout); };
}

std::function<std::string()> jpeg(JpegContent layout)
{
    return [layout] { return encodeTestJpeg(layout); };
}

// Little-endian helpers for the BMP and TGA headers written below.
void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value)
{
    // The low half goes first, keeping the 32-bit value little-endian.
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 32-bit BMP, top-down (negative height), BGRA samples as given.
std::string bmp32TopDown(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bgra)
{
    // A 14-byte file header and a 40-byte info header put the pixels at offset 54, which is also
    // written as the data offset.
    std::string out = "BM";
    // The file size is 54 plus the pixel bytes; for example, a 2 x 1 image at 4 bytes per pixel
    // gives 62.
    put32(out, 14 + 40 + static_cast<std::uint32_t>(bgra.size()));
    put32(out, 0);
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, width);
    // The negative height, written as its two's-complement bit pattern, marks rows stored top to
    // bottom.
    put32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)));
    // One plane and 32 bits per pixel, so rows need no padding.
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    // The pixel byte count is taken from the vector. An empty vector yields a header that promises
    // pixels the file lacks, which the bad-file cases rely on.
    put32(out, static_cast<std::uint32_t>(bgra.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.append(bgra.begin(), bgra.end());
    return out;
}

// A TGA of `type` (2 true colour, 3 grey, 10 RLE true colour), top-down.
std::string tga(unsigned type, std::uint32_t width, std::uint32_t height, unsigned bits,
                const std::vector<std::uint8_t>& data)
{
    // Fields follow TGA's 18-byte header order: id length, colour map type, image type, five
    // colour map bytes, origin, size, depth, descriptor.
    std::string out;
    out += '\0';  // no image id
    out += '\0';  // no colour map
    out += static_cast<char>(type);
    out.append(5, '\0');  // colour map fields
    // The x and y origins are both zero.
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out += static_cast<char>(bits);
    // For example, 24 bits gives 0x20 and 32 bits gives 0x28.
    out += static_cast<char>(0x20 | (bits == 32 ? 8 : 0));  // top-down; alpha bits
    // Colour pixels are stored blue, green, red (then alpha), grey ones as one byte each, and type
    // 10 as packets; all are written unchanged.
    out.append(data.begin(), data.end());
    return out;
}

// Opaque reference colours shared by the expected pixels.
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// 8 x 8 blocks of flat colour keep JPEG's losses small.
JpegContent flatJpeg(JpegStorage storage, const std::vector<std::uint8_t>& pixel)
{
    // A 16 x 8 image is exactly two 8 x 8 blocks, filled with the same pixel repeated 128 times.
    JpegContent layout;
    layout.width = 16;
    layout.height = 8;
    layout.storage = storage;
    layout.samples = repeatPixel(16 * 8, pixel);
    return layout;
}

std::vector<DecodeCase> decodeCases()
{
    std::vector<DecodeCase> cases;
    // Files kept in the test data.
    cases.push_back({"Rgb8Png", dataFile("mask_10x3.png"), 10, 3, ImageColorModel::Rgb, false,
                     {{0, 0, kWhite}, {1, 0, kBlack}, {2, 1, kWhite}, {9, 2, kBlack}}});
    // The Rgb model with alpha; an alpha of 254 checks that a value one below full is kept, not
    // rounded to opaque.
    cases.push_back({"Rgba8Png", dataFile("mask_16x2.png"), 16, 2, ImageColorModel::Rgb, true,
                     {{0, 0, {255, 0, 255, 255}}, {4, 0, {255, 0, 255, 254}}, {0, 1, {255, 0, 255, 0}}}});
    // Palette entries carry their own alpha, so the image reports alpha although its model is Rgb.
    cases.push_back({"PalettePngWithTransparency", dataFile("palette_trns.png"), 4, 2, ImageColorModel::Rgb, true,
                     {{0, 0, {255, 0, 0, 0}},
                      {1, 0, {0, 255, 0, 128}},
                      {2, 0, kBlue},
                      {3, 0, kWhite},
                      {0, 1, kWhite},
                      {3, 1, {255, 0, 0, 0}}}});
    // The file stores its bottom row first; after decoding, y = 0 is the top row.
    cases.push_back({"Bmp24BottomUp", dataFile("rgb24.bmp"), 3, 2, ImageColorModel::Rgb, false,
                     {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}, {0, 1, kWhite}, {2, 1, {128, 128, 128, 255}}}});
    // The last row's padding, which some writers leave out, is not needed.
    cases.push_back({"Bmp24WithoutTheLastRowsPadding", cut("rgb24.bmp", 75), 3, 2, ImageColorModel::Rgb, false,
                     {{0, 0, kRed}, {2, 1, {128, 128, 128, 255}}}});
    // The size expected is the 3 x 2 screen given to gifOfScreen, not the image within it.
    cases.push_back({"GifScreenLargerThanItsImage", [] { return test::gifOfScreen(3, 2); }, 3, 2, ImageColorModel::Rgb,
                     true, {{0, 0, kBlack}}});
    cases.push_back({"GifWithTransparency", dataFile("transparent.gif"), 4, 2, ImageColorModel::Rgb, true,
                     {{0, 0, {0, 0, 0, 0}}, {1, 0, kRed}, {2, 0, kGreen}, {3, 0, kBlue}, {3, 1, {0, 0, 0, 0}}}});
    // A JPEG loses a little even on flat blocks, so each channel may be off by 2.
    cases.push_back({"GreyJpeg", dataFile("grey.jpg"), 16, 8, ImageColorModel::Gray, false,
                     {{0, 0, {64, 64, 64, 255}}, {15, 7, {192, 192, 192, 255}}}, 2});
    // Adobe's CMYK is stored inverted; decoded it is ink again: cyan, then black.
    cases.push_back({"AdobeCmykJpeg", dataFile("cmyk_adobe.jpg"), 16, 8, ImageColorModel::Cmyk, false,
                     {{0, 0, {0, 255, 255, 255}}, {15, 7, kBlack}}, 2});

    // PNG layouts.
    cases.push_back({"Grey1Png", png(pngOf(8, 1, 0, 1, {0b10110000})), 8, 1, ImageColorModel::Gray, false,
                     {{0, 0, kWhite}, {1, 0, kBlack}, {2, 0, kWhite}, {3, 0, kWhite}, {7, 0, kBlack}}});
    // 0xF5 holds two 4-bit samples, 15 and 5. Scaled by 17, they become 255 and 85 (0x55).
    cases.push_back({"Grey4Png", png(pngOf(2, 1, 0, 4, {0xF5})), 2, 1, ImageColorModel::Gray, false,
                     {{0, 0, kWhite}, {1, 0, {0x55, 0x55, 0x55, 255}}}});
    {
        PngContent layout = pngOf(3, 1, 0, 8, {0, 100, 255});
        layout.transparentGrey = 100;
        // Only the grey level 100 becomes transparent, so pixel 1 gets alpha 0 while black and
        // white stay opaque.
        cases.push_back({"Grey8PngWithTransparentLevel", png(layout), 3, 1, ImageColorModel::Gray, true,
                         {{0, 0, kBlack}, {1, 0, {100, 100, 100, 0}}, {2, 0, kWhite}}});
    }
    // The 16-bit samples 0x8080 and 0xFFFF must come out as 128 and 255.
    cases.push_back({"Grey16Png", png(pngOf(2, 1, 0, 16, {0x80, 0x80, 0xFF, 0xFF})), 2, 1, ImageColorModel::Gray, false,
                     {{0, 0, {128, 128, 128, 255}}, {1, 0, kWhite}}});
    // Samples alternate grey then alpha, giving the pairs (10, 20) and (30, 255).
    cases.push_back({"GreyAlpha8Png", png(pngOf(2, 1, 4, 8, {10, 20, 30, 255})), 2, 1, ImageColorModel::Gray, true,
                     {{0, 0, {10, 10, 10, 20}}, {1, 0, {30, 30, 30, 255}}}});
    cases.push_back({"GreyAlpha16Png", png(pngOf(1, 1, 4, 16, {0x0A, 0x0A, 0xFF, 0xFF})), 1, 1, ImageColorModel::Gray,
                     true, {{0, 0, {10, 10, 10, 255}}}});
    {
        PngContent layout = pngOf(2, 1, 2, 8, {1, 2, 3, 4, 5, 6});
        // Only a pixel equal to (4, 5, 6) in all three channels turns transparent.
        layout.transparentRgb = std::vector<std::uint16_t>{4, 5, 6};
        cases.push_back({"Rgb8PngWithTransparentColour", png(layout), 2, 1, ImageColorModel::Rgb, true,
                         {{0, 0, {1, 2, 3, 255}}, {1, 0, {4, 5, 6, 0}}}});
    }
    cases.push_back({"Rgb16Png", png(pngOf(1, 1, 2, 16, {0x01, 0x01, 0x7F, 0x7F, 0xFE, 0xFE})), 1, 1,
                     ImageColorModel::Rgb, false, {{0, 0, {1, 127, 254, 255}}}});
    cases.push_back({"Rgba16Png", png(pngOf(1, 1, 6, 16, {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x80, 0x80})), 1, 1,
                     ImageColorModel::Rgb, true, {{0, 0, {1, 2, 3, 128}}}});
    // Indices 1 then 0 select the palette entries (6, 5, 4) then (9, 8, 7).
    cases.push_back({"Palette8PngOpaque", png(pngOf(2, 1, 3, 8, {1, 0}, {9, 8, 7, 6, 5, 4})), 2, 1, ImageColorModel::Rgb,
                     false, {{0, 0, {6, 5, 4, 255}}, {1, 0, {9, 8, 7, 255}}}});
    {
        // Adam7 spreads the pixels over seven passes.
        PngContent layout = pngOf(9, 9, 2, 8, {});
        // Red is 20x, green is 20y and blue is x + y, so every position is recognisable; for
        // example, (5, 3) gives (100, 60, 8). Nine is one past Adam7's 8 x 8 tile, so the passes
        // have partial rows and columns.
        for (std::uint32_t y = 0; y < 9; ++y)
            for (std::uint32_t x = 0; x < 9; ++x)
                layout.rows.insert(layout.rows.end(), {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 20),
                                                   static_cast<std::uint8_t>(x + y)});
        layout.interlaced = true;
        cases.push_back({"InterlacedPng", png(layout), 9, 9, ImageColorModel::Rgb, false,
                         {{0, 0, {0, 0, 0, 255}}, {5, 3, {100, 60, 8, 255}}, {8, 8, {160, 160, 16, 255}}}});
    }

    // JPEG colour spaces.
    cases.push_back({"YCbCrJpeg", jpeg(flatJpeg(JpegStorage::YCbCr, {200, 40, 90})), 16, 8, ImageColorModel::Rgb,
                     false, {{0, 0, {200, 40, 90, 255}}, {15, 7, {200, 40, 90, 255}}}, 3});
    cases.push_back({"RgbStoredJpeg", jpeg(flatJpeg(JpegStorage::Rgb, {10, 250, 128})), 16, 8, ImageColorModel::Rgb,
                     false, {{3, 3, {10, 250, 128, 255}}}, 2});
    {
        // Without Adobe's segment CMYK is taken as written: 0 = no ink.
        JpegContent layout = flatJpeg(JpegStorage::Cmyk, {0, 255, 255, 0});
        layout.adobeMarker = false;
        // As plain ink, (0, 255, 255, 0) is no cyan, full magenta, full yellow and no black, which
        // shows as red.
        cases.push_back({"PlainCmykJpeg", jpeg(layout), 16, 8, ImageColorModel::Cmyk, false, {{0, 0, kRed}}, 2});
    }
    // YCCK as Adobe writes it: inverted CMYK, here magenta.
    cases.push_back({"AdobeYcckJpeg", jpeg(flatJpeg(JpegStorage::Ycck, {255, 0, 255, 255})), 16, 8,
                     ImageColorModel::Cmyk, false, {{0, 0, {255, 0, 255, 255}}}, 3});
    {
        JpegContent layout = flatJpeg(JpegStorage::YCbCr, {0, 0, 255});
        layout.progressive = true;
        cases.push_back({"ProgressiveJpeg", jpeg(layout), 16, 8, ImageColorModel::Rgb, false, {{7, 7, kBlue}}, 3});
    }
    {
        JpegContent layout = flatJpeg(JpegStorage::Gray, {77});
        layout.arithmetic = true;
        cases.push_back({"ArithmeticJpeg", jpeg(layout), 16, 8, ImageColorModel::Gray, false,
                         {{0, 0, {77, 77, 77, 255}}}, 1});
    }

    // BMP and TGA written here.
    cases.push_back({"Bmp32TopDownWithAlpha",
                     [] { return bmp32TopDown(2, 1, {255, 0, 0, 255, 0, 0, 255, 64}); }, 2, 1, ImageColorModel::Rgb,
                     true, {{0, 0, {0, 0, 255, 255}}, {1, 0, {255, 0, 0, 64}}}});
    // Rows run top-down: row 0 is 0 and 50, row 1 is 100 and 255.
    cases.push_back({"TgaGrey", [] { return tga(3, 2, 2, 8, {0, 50, 100, 255}); }, 2, 2, ImageColorModel::Gray, false,
                     {{1, 0, {50, 50, 50, 255}}, {1, 1, kWhite}}});
    // The bytes are stored in blue, green, red order, so 3, 2, 1 decodes to (1, 2, 3).
    cases.push_back({"TgaRgb", [] { return tga(2, 1, 1, 24, {3, 2, 1}); }, 1, 1, ImageColorModel::Rgb, false,
                     {{0, 0, {1, 2, 3, 255}}}});
    // One run of three red pixels, then one raw green pixel.
    cases.push_back({"TgaRle", [] { return tga(10, 4, 1, 24, {0x82, 0, 0, 255, 0x00, 0, 255, 0}); }, 4, 1,
                     ImageColorModel::Rgb, false, {{0, 0, kRed}, {2, 0, kRed}, {3, 0, kGreen}}});
    return cases;
}

class DecodeFormats : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFormats, ReportsSizeColourModelAndPixels)
{
    const DecodeCase& c = GetParam();
    // The case's bytes are read or encoded only here, when c.bytes() runs.
    const DecodedImage image = decodeBytes(c.bytes());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.colorModel(), c.model);
    EXPECT_EQ(image.hasAlpha(), c.hasAlpha);
    // Widening to std::size_t first keeps the product from wrapping in 32 bits for large images.
    EXPECT_EQ(image.samples().size(), std::size_t{c.width} * c.height * image.channels());
    for (const PixelCheck& check : c.pixels) {
        const Rgba actual = image.pixel(check.x, check.y);
        // EXPECT_PRED3 prints all three arguments on failure, using the PrintTo above for the Rgba
        // values.
        EXPECT_PRED3(near, actual, check.expected, c.tolerance) << "pixel " << check.x << ", " << check.y;
    }
}

// Case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ImageDecoder, DecodeFormats, ::testing::ValuesIn(decodeCases()),
                         [](const auto& param) { return param.param.name; });

TEST(ImageDecoderTest, AdobeCmykSamplesAreInkAmounts)
{
    const DecodedImage image = decodeImageFile(imageData("cmyk_adobe.jpg"));
    // The raw samples are four per pixel here: the first pixel of the top row and the last pixel
    // of row 7, the bottom row.
    const auto cyan = image.row(0).first(4);
    const auto black = image.row(7).last(4);
    // Full cyan with the other three inks near zero, allowing a combined 6 for JPEG loss; the
    // checks below mirror this for black.
    EXPECT_GE(cyan[0], 253);
    EXPECT_LE(cyan[1] + cyan[2] + cyan[3], 6);
    EXPECT_LE(black[0] + black[1] + black[2], 6);
    EXPECT_GE(black[3], 253);
}

TEST(ImageDecoderTest, FileAndMemoryGiveTheSameImage)
{
    const auto path = imageData("palette_trns.png");
    const DecodedImage fromFile = decodeImageFile(path);
    const DecodedImage fromMemory = decodeBytes(test::readFile(path));
    // Compares every sample, not just the size.
    EXPECT_TRUE(std::ranges::equal(fromFile.samples(), fromMemory.samples()));
}

TEST(ImageDecoderTest, RelativePathIsTakenFromTheCurrentDirectory)
{
    const test::TempDir dir;
    dir.write("sub/pic.gif", test::readFile(imageData("transparent.gif")));
    const auto previous = std::filesystem::current_path();
    // The working directory is process-wide, so it is set back to the previous one afterwards.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(decodeImageFile("sub/pic.gif").width(), 4u);
    std::filesystem::current_path(previous);
}

TEST(ImageDecoderTest, FormatComesFromTheBytesNotTheExtension)
{
    const test::TempDir dir;
    const auto path = dir.write("really-a-gif.png", test::readFile(imageData("transparent.gif")));
    // Only the GIF bytes give alpha here, which shows that the .png name did not choose the
    // decoder.
    EXPECT_TRUE(decodeImageFile(path).hasAlpha());
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    // The iterator's own descriptor is open during both counts, so it cancels out.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ImageDecoderTest, NoFileStaysOpen)
{
    const test::TempDir dir;
    // Keeps 40 bytes of a valid PNG, so decoding starts and then fails partway.
    const auto broken = dir.write("broken.png", test::readFile(imageData("mask_10x3.png")).substr(0, 40));
    const std::size_t before = openDescriptors();
    // A successful decode and a failed one must both leave the descriptor count unchanged.
    decodeImageFile(imageData("grey.jpg"));
    EXPECT_THROW(decodeImageFile(broken), Error);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ImageDecoderTest, MissingFileIsFileNotFoundNamingIt)
{
    const test::TempDir dir;
    const auto path = dir / "absent.png";
    try {
        decodeImageFile(path);
        FAIL() << "no failure";
    } catch (const FileNotFoundError& e) {
        EXPECT_THAT(e.message(), HasSubstr(path.string()));
    }
    // A missing parent folder is also reported as a missing file.
    EXPECT_THROW(decodeImageFile(dir / "no-folder" / "absent.png"), FileNotFoundError);
}

TEST(ImageDecoderTest, FolderAndPipeAreIoErrors)
{
    const test::TempDir dir;
    EXPECT_THROW(decodeImageFile(dir.path()), IoError);
    const auto pipe = dir / "pipe.png";
    // ASSERT ends the test if the FIFO cannot be made, since the check below would then be
    // meaningless.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A blocking read-only open of a FIFO with no writer waits, so this test finishes only if the
    // decoder refuses the pipe without such an open.
    EXPECT_THROW(decodeImageFile(pipe), IoError);
}

struct BadFileCase {
    std::string name;
    std::function<std::string()> bytes;
    std::string messagePart;
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Bitwise CRC-32 as PNG chunks use. 0U - (crc & 1U) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const char* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// Big-endian, as PNG lengths, sizes and CRCs are stored.
void putBe32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data only, while the CRC covers type and data together.
void putPngChunk(std::string& out, const std::string& type, const std::string& data)
{
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putBe32(out, crc32(body.data(), body.size()));
}

// A 4 x 4 grey PNG whose complete zlib stream (one stored block) holds
// only the first row.
std::string pngWithOneRowOfFour()
{
    // Filter byte 0, then four grey samples.
    const std::string row("\0\x10\x10\x10\x10", 5);
    std::string zlib("\x78\x01\x01", 3);
    // The stored block's LEN of 5, little-endian, is followed by its complement NLEN 0xFFFA, which
    // DEFLATE requires to match.
    zlib += static_cast<char>(row.size());
    zlib += '\0';
    zlib += static_cast<char>(~row.size() & 0xFF);
    zlib += '\xFF';
    zlib += row;
    // Adler-32 of the uncompressed bytes. For 0, 16, 16, 16, 16, a runs 1, 17, 33, 49, 65 and b
    // sums those to 165, giving (165 << 16) | 65.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (char c : row) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(zlib, (b << 16) | a);

    // Width 4 and height 4, then bit depth 8, grey, and zero compression, filter and interlace: 13
    // bytes. The stream holds 5 of the 20 bytes four rows need.
    std::string header;
    putBe32(header, 4);
    putBe32(header, 4);
    header += std::string("\x08\0\0\0\0", 5);
    std::string file("\x89PNG\r\n\x1A\n", 8);
    putPngChunk(file, "IHDR", header);
    putPngChunk(file, "IDAT", zlib);
    putPngChunk(file, "IEND", "");
    return file;
}

// A valid 1 x 1 grey PNG with another size written into its header.
std::string pngWithSize(std::uint32_t width, std::uint32_t height)
{
    PngContent layout = pngOf(1, 1, 0, 8, {0});
    std::string file = encodePng(layout);
    // Overwrites bytes in place, big-endian, unlike the appending putBe32 above.
    const auto putBe32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    // An 8-byte signature, a 4-byte length and a 4-byte type put the width at 16 and the height at
    // 20.
    putBe32(16, width);
    putBe32(20, height);
    // The header data ends at 16 + 13 = 29. Its CRC covers 17 bytes from 12 (type and data), so
    // only the size is wrong.
    putBe32(29, crc32(file.data() + 12, 17));
    return file;
}

// Size bounds: 20000 x 20000 is 400,000,000 pixels and 10000 x 10000 is 100,000,000, both above
// 40,000,000. 3000 x 3000 is within the bound, but at 4 bytes per pixel it promises 36,000,000
// pixel bytes that are absent.
std::vector<BadFileCase> badFileCases()
{
    return {
        {"Empty", [] { return std::string(); }, "brak danych"},
        {"Garbage", [] { return std::string("this is not an image at all, just some text"); }, "to nie jest obraz"},
        {"TruncatedJpeg", cut("grey.jpg", 200), "Premature end"},
        {"JpegHeaderOnly", cut("grey.jpg", 3), "Nie można zdekodować"},
        {"TruncatedPng", cut("mask_10x3.png", 60), "Nie można zdekodować"},
        {"PngWithTooLittleImageData", pngWithOneRowOfFour, "Not enough image data"},
        {"PngSignatureOnly", cut("mask_10x3.png", 8), "Nie można zdekodować"},
        {"TruncatedGif", cut("transparent.gif", 40), "kończy się przed końcem obrazu"},
        {"TruncatedBmp", cut("rgb24.bmp", 70), "kończy się przed końcem obrazu"},
        {"TruncatedTga", [] { return tga(2, 4, 4, 24, {1, 2, 3}); }, "kończy się przed końcem obrazu"},
        {"ZeroWidthPng", [] { return pngWithSize(0, 5); }, "Nie można zdekodować"},
        {"ZeroSizeGif",
         [] {
             std::string gif = test::readFile(imageData("transparent.gif"));
             // Bytes 6 and 7, right after the 6-byte signature, hold the screen width, which is
             // set to zero.
             gif[6] = gif[7] = '\0';
             return gif;
         },
         "Nie można zdekodować"},
        {"HugePng", [] { return pngWithSize(20000, 20000); }, "więcej niż dozwolone 40000000"},
        // A few bytes that would decode to 100 megapixels.
        {"GifScreenOfTenThousandSquared", [] { return test::gifOfScreen(10000, 10000); },
         "więcej niż dozwolone 40000000"},
        {"BmpHeaderOfTenThousandSquared", [] { return bmp32TopDown(10000, 10000, {}); },
         "więcej niż dozwolone 40000000"},
        // Within the bound, but without the pixels its header promises.
        {"BmpHeaderWithoutItsPixels", [] { return bmp32TopDown(3000, 3000, {}); },
         "zawiera 0 z 36000000 bajtów pikseli zapowiedzianych w nagłówku"},
    };
}

class UndecodableImages : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(UndecodableImages, FailWithAMessageNamingTheFile)
{
    const BadFileCase& c = GetParam();
    const test::TempDir dir;
    // Every case uses the same neutral name, so no extension hints at the format.
    const auto path = dir.write("input.img", c.bytes());
    try {
        decodeImageFile(path);
        FAIL() << "decoded";
    } catch (const FileNotFoundError&) {
        FAIL() << "not a missing file";
    } catch (const Error& e) {
        // Every message must name the file as well as contain the case's part.
        EXPECT_THAT(e.message(), HasSubstr(path.string()));
        EXPECT_THAT(e.message(), HasSubstr(c.messagePart));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageDecoder, UndecodableImages, ::testing::ValuesIn(badFileCases()),
                         [](const auto& param) { return param.param.name; });

TEST(DecodedImageTest, RefusesEmptyAndOversizedImagesAndCmykWithAlpha)
{
    // A zero width or height, 400,000,000 pixels, and CMYK with alpha are all refused.
    EXPECT_THROW(DecodedImage(0, 5, ImageColorModel::Rgb, false), ArgumentError);
    EXPECT_THROW(DecodedImage(5, 0, ImageColorModel::Gray, false), ArgumentError);
    EXPECT_THROW(DecodedImage(20000, 20000, ImageColorModel::Rgb, false), ArgumentError);
    EXPECT_THROW(DecodedImage(1, 1, ImageColorModel::Cmyk, true), ArgumentError);
    // 2000 x 308 is 616,000 pixels, within the bound; with alpha, each holds four samples.
    EXPECT_EQ(DecodedImage(2000, 308, ImageColorModel::Rgb, true).samples().size(), 2000u * 308u * 4u);
}

}  // namespace
}  // namespace sidrel
