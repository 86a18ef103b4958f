// PNG decoding with libpng.
//
// libpng reports a fatal error by calling the error function, which
// longjmps back to the setjmp in one of the small "step" functions below.
// Those functions hold no object with a destructor and only call into the
// library, so the jump skips no C++ cleanup; every resource is owned by
// the caller's PngDecompression, which outlives them.
#include "base/Error.h"
#include "imaging/FormatDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

namespace sidrel {

namespace {

struct PngDecompression {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    char message[256]{};

    PngDecompression() = default;
    PngDecompression(const PngDecompression&) = delete;
    PngDecompression& operator=(const PngDecompression&) = delete;
    ~PngDecompression() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void onError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngDecompression*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, std::size_t length)
{
    auto* job = static_cast<PngDecompression*>(png_get_io_ptr(png));
    if (length > job->size - job->offset)
        png_error(png, "plik kończy się przed końcem obrazu");
    std::memcpy(out, job->data + job->offset, length);
    job->offset += length;
}

bool readInfoStep(PngDecompression& job) noexcept
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_set_read_fn(job.png, &job, readFromMemory);
    // Every chunk's CRC already guards the compressed bytes; zlib's
    // Adler-32 of the inflated bytes would cost a tenth of the decoding.
    png_set_option(job.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(job.png, job.info);
    return true;
}

// Every layout becomes 8-bit grey, grey + alpha, RGB or RGBA. No gamma or
// colour correction: the samples stay the values stored in the file.
bool setTransformsStep(PngDecompression& job) noexcept
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    const png_byte colorType = png_get_color_type(job.png, job.info);
    const png_byte bitDepth = png_get_bit_depth(job.png, job.info);
    if (bitDepth == 16)
        png_set_scale_16(job.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(job.png);
    if (png_get_valid(job.png, job.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(job.png);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    return true;
}

bool readImageStep(PngDecompression& job, png_bytepp rows) noexcept
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_read_image(job.png, rows);
    return true;
}

}  // namespace

DecodedImage decodePng(const DecodeRequest& request)
{
    const std::string& source = request.source;
    PngDecompression job;
    job.data = request.data.data();
    job.size = request.data.size();
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info)
        throw std::bad_alloc();
    const auto fail = [&job, &source]() { throwUndecodable(source, job.message); };

    if (!readInfoStep(job))
        fail();
    const std::uint32_t width = png_get_image_width(job.png, job.info);
    const std::uint32_t height = png_get_image_height(job.png, job.info);
    checkImageSize(width, height, request);
    if (!setTransformsStep(job))
        fail();

    const unsigned channels = png_get_channels(job.png, job.info);
    if (channels < 1 || channels > 4 || png_get_bit_depth(job.png, job.info) != 8)
        throwUndecodable(source, "nieoczekiwany układ próbek PNG");
    const ImageColorModel model = channels <= 2 ? ImageColorModel::Gray : ImageColorModel::Rgb;
    DecodedImage image(width, height, model, channels == 2 || channels == 4);
    if (png_get_rowbytes(job.png, job.info) != image.rowBytes())
        throwUndecodable(source, "nieoczekiwany rozmiar wiersza PNG");

    const auto rows = std::make_unique<png_bytep[]>(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = image.row(y).data();
    if (!readImageStep(job, rows.get()))
        fail();
    return image;
}

}  // namespace sidrel
