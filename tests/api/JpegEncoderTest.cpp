/*
 * Tests encodeJpeg by reading its output both with bare libjpeg and with the project's
 * decodeImage, and by comparing its bytes with a file that libjpeg writes from the same pixels
 * using its defaults. Test images are built from flat 16 x 16 colour cells with alpha that changes
 * at every pixel. This shows whether alpha is dropped, whether the component count and stored
 * colour space follow the colour model, and whether CMYK is written as plain ink without an Adobe
 * segment.
 */
#include "base/Error.h"
#include "imaging/ImageDecoder.h"
#include "imaging/JpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace sidrel {
namespace {

// What plain libjpeg sees in a JPEG file, without our decoder's conventions.
struct JpegFacts {
    int components = 0;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
    // Set when libjpeg found an Adobe APP14 segment, which every case here expects to be absent.
    bool adobeMarker = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> samples;  // as stored: grey, RGB or CMYK
};

// libjpeg's error_exit must not return, so the test process prints the message and aborts instead
// of continuing with a broken decoder state.
[[noreturn]] void abortOnJpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "libjpeg: %s\n", message);
    std::abort();
}

// Header facts are captured before out_color_space changes. YCbCr files are then decoded to RGB so
// their samples compare with RGB input, while grey and CMYK come out as stored.
JpegFacts readWithLibjpeg(const std::vector<std::uint8_t>& file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = abortOnJpegError;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    JpegFacts facts{info.num_components, info.jpeg_color_space, info.saw_Adobe_marker != 0, info.image_width,
                    info.image_height, {}};
    if (info.jpeg_color_space == JCS_YCbCr)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t rowBytes = std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    facts.samples.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded straight into its place in samples, at output_scanline times
        // the row width.
        JSAMPROW row = facts.samples.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return facts;
}

// The same pixels through bare libjpeg with its defaults.
std::vector<std::uint8_t> encodeWithLibjpegDefaults(const DecodedImage& image, J_COLOR_SPACE space, int components)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = abortOnJpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width();
    info.image_height = image.height();
    info.in_color_space = space;
    info.input_components = components;
    // jpeg_set_defaults picks its settings from in_color_space and input_components, so both must
    // be set before this call. RGB input is then stored as YCbCr.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The libjpeg API takes a non-const row pointer, hence the cast over the image's own row.
        JSAMPROW row = const_cast<JSAMPROW>(image.row(info.next_scanline).data());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied out and released with free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Colour samples of the 16 x 16 cell that holds a pixel; alpha varies per
// pixel and must not reach the file.
std::vector<std::uint8_t> cellColour(ImageColorModel model, std::uint32_t x, std::uint32_t y)
{
    // The cell index mixes column and row. For x = 20, y = 40 it is 1 * 3 + 2 * 5 = 13, and the
    // level is 30 + 13 * 40 = 550, which wraps to 38 as a byte.
    const auto cell = static_cast<std::uint8_t>((x / 16) * 3 + (y / 16) * 5);
    const auto level = static_cast<std::uint8_t>(30 + cell * 40);
    switch (model) {
    case ImageColorModel::Gray:
        return {level};
    case ImageColorModel::Rgb:
        return {level, static_cast<std::uint8_t>(255 - level), 120};
    case ImageColorModel::Cmyk:
        // CMYK cells keep magenta at 0 and black at 40 while cyan and yellow vary inversely.
        return {level, 0, static_cast<std::uint8_t>(255 - level), 40};
    }
    return {};
}

DecodedImage makeImage(ImageColorModel model, bool alpha, std::uint32_t width, std::uint32_t height)
{
    DecodedImage image(width, height, model, alpha);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* p = image.row(y).data();
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint8_t sample : cellColour(model, x, y))
                *p++ = sample;
            if (alpha)
                *p++ = static_cast<std::uint8_t>((x * 37 + y) & 0xFF);
        }
    }
    return image;
}

struct EncodeCase {
    std::string name;
    ImageColorModel model;
    bool alpha;
    std::uint32_t width;
    std::uint32_t height;
    int components;
    // The component count and colour space that libjpeg should report for the file, which can
    // differ from the model (RGB is stored as YCbCr).
    J_COLOR_SPACE stored;
};

// gtest prints a parameter through this, so failures show the case name.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JpegEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(JpegEncoding, WritesTheComponentsOfTheColourModelAndRoundTrips)
{
    const EncodeCase& c = GetParam();
    const DecodedImage image = makeImage(c.model, c.alpha, c.width, c.height);
    const std::vector<std::uint8_t> file = encodeJpeg(image);

    // Every JPEG must start with SOI (FF D8) and end with EOI (FF D9).
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);

    const JpegFacts facts = readWithLibjpeg(file);
    EXPECT_EQ(facts.components, c.components);
    EXPECT_EQ(facts.colorSpace, c.stored);
    EXPECT_FALSE(facts.adobeMarker);
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);

    const DecodedImage decoded = decodeImage(file);
    EXPECT_EQ(decoded.colorModel(), c.model);
    EXPECT_FALSE(decoded.hasAlpha());
    // Away from cell borders the flat colours survive compression closely.
    const auto inside = [](std::uint32_t v, std::uint32_t size) { return size <= 16 || (v % 16 >= 4 && v % 16 < 12); };
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            if (!inside(x, c.width) || !inside(y, c.height))
                continue;
            const auto expected = cellColour(c.model, x, y);
            // The decoded image has no alpha, so pixel x starts at x times the number of colour
            // samples.
            const auto actual = decoded.row(y).subspan(std::size_t{x} * expected.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(actual[i], expected[i], 6) << "pixel " << x << ", " << y << " sample " << i;
        }
    }
}

// The sizes include 17, 33 and a single pixel, which are not multiples of JPEG's block size, plus
// alpha and non-alpha variants of each model.
INSTANTIATE_TEST_SUITE_P(
    JpegEncoder, JpegEncoding,
    ::testing::Values(EncodeCase{"Gray", ImageColorModel::Gray, false, 32, 32, 1, JCS_GRAYSCALE},
                      EncodeCase{"GrayWithAlpha", ImageColorModel::Gray, true, 17, 3, 1, JCS_GRAYSCALE},
                      EncodeCase{"Rgb", ImageColorModel::Rgb, false, 48, 32, 3, JCS_YCbCr},
                      EncodeCase{"RgbaSinglePixel", ImageColorModel::Rgb, true, 1, 1, 3, JCS_YCbCr},
                      EncodeCase{"Rgba", ImageColorModel::Rgb, true, 33, 20, 3, JCS_YCbCr},
                      EncodeCase{"Cmyk", ImageColorModel::Cmyk, false, 32, 17, 4, JCS_CMYK}),
    [](const auto& param) { return param.param.name; });

TEST(JpegEncoderTest, UsesLibjpegDefaultsAndDropsAlpha)
{
    const DecodedImage rgb = makeImage(ImageColorModel::Rgb, false, 40, 24);
    const DecodedImage rgba = makeImage(ImageColorModel::Rgb, true, 40, 24);
    const std::vector<std::uint8_t> bare = encodeWithLibjpegDefaults(rgb, JCS_RGB, 3);
    // The RGBA image has the same colours as the RGB one, so identical bytes show that alpha was
    // removed before compression and that no settings beyond libjpeg's defaults were changed.
    EXPECT_EQ(encodeJpeg(rgb), bare);
    EXPECT_EQ(encodeJpeg(rgba), bare);

    const DecodedImage grey = makeImage(ImageColorModel::Gray, false, 9, 9);
    const DecodedImage greyAlpha = makeImage(ImageColorModel::Gray, true, 9, 9);
    // The grey case gets the same check with one component.
    EXPECT_EQ(encodeJpeg(greyAlpha), encodeWithLibjpegDefaults(grey, JCS_GRAYSCALE, 1));
}

TEST(JpegEncoderTest, CmykIsStoredAsPlainInkWithoutAdobeSegment)
{
    // Cyan ink only: a reader that inverted the samples would show red.
    DecodedImage image(16, 16, ImageColorModel::Cmyk, false);
    for (std::size_t i = 0; i < image.samples().size(); i += 4) {
        image.samples()[i] = 255;
        image.samples()[i + 1] = image.samples()[i + 2] = image.samples()[i + 3] = 0;
    }
    const std::vector<std::uint8_t> file = encodeJpeg(image);
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("Adobe"), std::string::npos);

    const JpegFacts facts = readWithLibjpeg(file);
    ASSERT_EQ(facts.colorSpace, JCS_CMYK);
    // Sample 0 is cyan and sample 3 is black of the first pixel; values near 255 and 0 show the
    // ink is stored uninverted.
    EXPECT_GE(facts.samples[0], 253);
    EXPECT_LE(facts.samples[3], 2);

    const DecodedImage decoded = decodeImage(file);
    // The project's decoder renders pure cyan as full green and blue with no red.
    EXPECT_GE(decoded.pixel(8, 8).blue, 253);
    EXPECT_GE(decoded.pixel(8, 8).green, 253);
    EXPECT_LE(decoded.pixel(8, 8).red, 2);
}

TEST(JpegEncoderTest, ImageBeyondJpegLimitsFails)
{
    // 70000 does not fit JPEG's 16-bit dimension fields, so encoding must throw instead of writing
    // a file.
    const DecodedImage wide(70000, 1, ImageColorModel::Gray, false);
    EXPECT_THROW(encodeJpeg(wide), Error);
}

}  // namespace
}  // namespace sidrel
