/*
 * Encodes test images in memory: PNG through libpng with a write callback that appends to a
 * std::string, JPEG through libjpeg's memory destination, and a tiny GIF assembled byte by byte.
 * Library errors go to handlers that print and abort, so a bad layout ends the test process rather
 * than returning. Both encoders check the supplied sample bytes against the size implied by the
 * header they have set, after that header is fixed and before any row is written.
 */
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

// libpng's error function must not return to the library; aborting here satisfies that, so no
// setjmp point is set up in encodePng.
void pngError(png_structp, png_const_charp message)
{
    abortWriter("libpng", message);
}

// Warnings are ignored; only errors stop the writer.
void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, std::size_t length)
{
    // The io pointer is the std::string passed to png_set_write_fn in encodePng; each piece libpng
    // produces is appended to it in order.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so flushing has nothing to do.
void pngFlush(png_structp) {}

// Replaces libjpeg's error_exit; the message is formatted into a JMSG_LENGTH_MAX buffer before the
// process stops.
void jpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    abortWriter("libjpeg", message);
}

}  // namespace

std::string encodePng(const PngContent& layout)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are read as whole RGB triples; a trailing one or two bytes are ignored, so 7
    // bytes give two entries.
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // One png_color_16 serves both the grey and the RGB transparent colour; png_set_tRNS is called
    // once for each kind of transparency supplied.
    png_color_16 colour{};
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.transparentGrey) {
        colour.gray = *layout.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (layout.transparentRgb) {
        // at() throws std::out_of_range when fewer than three values are given.
        colour.red = layout.transparentRgb->at(0);
        colour.green = layout.transparentRgb->at(1);
        colour.blue = layout.transparentRgb->at(2);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // The row length comes from the header just written: RGB 3 pixels wide needs 9 bytes a row at
    // depth 8 and 18 at depth 16, and grey 10 pixels wide at depth 1 needs 2.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (layout.rows.size() != rowBytes * layout.height)
        abortWriter("libpng", "row data of the wrong size");
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeTestJpeg(const JpegContent& layout)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager is installed before jpeg_create_compress, which can already report errors;
    // error_exit is then swapped for the aborting handler.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size when compression finishes; the bytes
    // are copied out before the buffer is freed.
    jpeg_mem_dest(&info, &buffer, &size);

    info.image_width = layout.width;
    info.image_height = layout.height;
    // YCbCr and Rgb both take RGB samples and Ycck takes CMYK samples; only the stored colour
    // space differs, and it is chosen after the defaults.
    switch (layout.storage) {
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
    // jpeg_set_defaults overwrites colour space, quality and scan settings, so every adjustment
    // below has to follow it.
    jpeg_set_defaults(&info);
    if (layout.storage == JpegStorage::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (layout.storage == JpegStorage::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    if (layout.storage == JpegStorage::Cmyk)
        info.write_Adobe_marker = layout.adobeMarker ? TRUE : FALSE;
    // The TRUE limits the quantisation tables to baseline-compatible values.
    jpeg_set_quality(&info, layout.quality, TRUE);
    if (layout.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = layout.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // A row is width times components bytes: CMYK 4 pixels wide needs 16 bytes a row, and 32 in
    // all when 2 rows high.
    const std::size_t rowBytes = std::size_t{layout.width} * static_cast<std::size_t>(info.input_components);
    if (layout.samples.size() != rowBytes * layout.height)
        abortWriter("libjpeg", "sample data of the wrong size");
    // next_scanline advances with each row accepted, so it indexes the next row of samples.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(layout.samples.data() + info.next_scanline * rowBytes);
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
    // With zero pixels or an empty pixel the result is empty.
    std::vector<std::uint8_t> out;
    out.reserve(pixels * pixel.size());
    for (std::size_t i = 0; i < pixels; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

std::string gifOfScreen(std::uint16_t width, std::uint16_t height)
{
    // Writes a 16-bit value low byte first: 300 gives 0x2C, then 0x01.
    const auto put16 = [](std::string& out, unsigned value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    };
    std::string out = "GIF89a";
    put16(out, width);
    put16(out, height);
    out.append("\x80\0\0", 3);                   // a global table of two colours
    out.append("\0\0\0\xFF\xFF\xFF", 6);
    out += ',';                                   // the image: 1 x 1 at the origin
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out += '\0';
    out.append("\x02\x02\x44\x01\0", 5);       // LZW: clear, colour 0, end
    // The trailer ends the file at 6 + 4 + 3 + 6 + 1 + 8 + 1 + 5 + 1 = 35 bytes.
    out += ';';
    return out;
}

}  // namespace sidrel::test
