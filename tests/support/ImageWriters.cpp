#include "support/ImageWriters.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace sidrel::test {

namespace {

// A failure of these writers is a mistake in a test: report and stop,
// without unwinding through the C libraries.
[[noreturn]] void abortWriter(const char* library, const char* message)
{
    std::fprintf(stderr, "test image writer: %s: %s\n", library, message);
    std::abort();
}

void pngError(png_structp, png_const_charp message)
{
    abortWriter("libpng", message);
}

void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

void jpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    abortWriter("libjpeg", message);
}

}  // namespace

std::string encodePng(const PngSpec& spec)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 colour{};
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    if (spec.transparentGrey) {
        colour.gray = *spec.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (spec.transparentRgb) {
        colour.red = spec.transparentRgb->at(0);
        colour.green = spec.transparentRgb->at(1);
        colour.blue = spec.transparentRgb->at(2);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (spec.rows.size() != rowBytes * spec.height)
        abortWriter("libpng", "row data of the wrong size");
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeTestJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);

    info.image_width = spec.width;
    info.image_height = spec.height;
    switch (spec.storage) {
    case JpegStorage::Gray:
        info.in_color_space = JCS_GRAYSCALE;
        info.input_components = 1;
        break;
    case JpegStorage::YCbCr:
    case JpegStorage::Rgb:
        info.in_color_space = JCS_RGB;
        info.input_components = 3;
        break;
    case JpegStorage::Cmyk:
    case JpegStorage::Ycck:
        info.in_color_space = JCS_CMYK;
        info.input_components = 4;
        break;
    }
    jpeg_set_defaults(&info);
    if (spec.storage == JpegStorage::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (spec.storage == JpegStorage::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    if (spec.storage == JpegStorage::Cmyk)
        info.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = spec.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = std::size_t{spec.width} * static_cast<std::size_t>(info.input_components);
    if (spec.samples.size() != rowBytes * spec.height)
        abortWriter("libjpeg", "sample data of the wrong size");
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> repeatPixel(std::size_t pixels, const std::vector<std::uint8_t>& pixel)
{
    std::vector<std::uint8_t> out;
    out.reserve(pixels * pixel.size());
    for (std::size_t i = 0; i < pixels; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

}  // namespace sidrel::test
