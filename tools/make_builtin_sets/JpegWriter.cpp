/*
 * Encodes a QImage as an in-memory baseline JPEG with libjpeg. encodeJpeg converts the image to
 * 8-bit RGB and calls compress, which turns libjpeg's fatal errors into a longjmp back to its
 * setjmp point and then into a false result. encodeJpeg then frees the output buffer and throws on
 * failure.
 */
#include "JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace sidrel::tools {
namespace {

struct ErrorManager {
    // pub must stay the first member, because onJpegError casts the jpeg_error_mgr pointer back to
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

struct FreeDeleter {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};

// Runs libjpeg between setjmp and longjmp, so it holds no C++ objects.
bool compress(const QImage& rgb, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onJpegError;
    // A fatal libjpeg error resumes here with a nonzero value, destroys the compressor and reports
    // failure.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it must be set before this call.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // RGB888 rows are packed 3 bytes per pixel, which matches input_components. The const_cast
        // is there only because libjpeg's row type is non-const.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    const bool done = compress(rgb, &raw, &size);
    // The buffer is owned before done is checked, so it is freed on both the success path and the
    // failure path.
    const std::unique_ptr<unsigned char, FreeDeleter> buffer(raw);
    if (!done)
        throw std::runtime_error("JPEG encoding failed");
    return {buffer.get(), buffer.get() + size};
}

}  // namespace sidrel::tools
