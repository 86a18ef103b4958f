// JPEG decoding with libjpeg-turbo.
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. It longjmps back to the setjmp in one of the small "step"
// functions below. Those functions hold no object with a destructor and
// only call into the library, so the jump skips no C++ cleanup; every
// resource is owned by the caller's JpegDecompression, which outlives them.
#include "base/Error.h"
#include "imaging/FormatDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace sidrel {

namespace {

// A progressive file can repeat scans without end, each a pass over the
// whole image; real files have about ten.
constexpr int kMaxScans = 500;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long kMaxLibraryMemory = 512L << 20;

struct JpegDecompression {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};
    bool created = false;

    JpegDecompression() = default;
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;
    ~JpegDecompression()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

JpegDecompression& owner(j_common_ptr info)
{
    return *static_cast<JpegDecompression*>(info->client_data);
}

[[noreturn]] void failAndJump(j_common_ptr info)
{
    JpegDecompression& job = owner(info);
    if (job.message[0] == '\0')
        (*info->err->format_message)(info, job.message);
    std::longjmp(job.jump, 1);
}

// Warnings are dropped, except the source running dry: the library would
// go on with grey, and a truncated file must fail.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        failAndJump(info);
    if (level < 0)
        ++info->err->num_warnings;
}

void onOutputMessage(j_common_ptr) {}

void onProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        std::snprintf(owner(info).message, JMSG_LENGTH_MAX, "plik ma więcej niż %d skanów", kMaxScans);
        failAndJump(info);
    }
}

bool createStep(JpegDecompression& job, const std::uint8_t* data, unsigned long size) noexcept
{
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = failAndJump;
    job.errors.emit_message = onMessage;
    job.errors.output_message = onOutputMessage;
    job.info.client_data = &job;
    if (setjmp(job.jump))
        return false;
    jpeg_create_decompress(&job.info);
    job.created = true;
    job.info.mem->max_memory_to_use = kMaxLibraryMemory;
    job.progress.progress_monitor = onProgress;
    job.info.progress = &job.progress;
    jpeg_mem_src(&job.info, data, size);
    jpeg_read_header(&job.info, TRUE);
    return true;
}

bool startStep(JpegDecompression& job) noexcept
{
    if (setjmp(job.jump))
        return false;
    jpeg_start_decompress(&job.info);
    return true;
}

bool readStep(JpegDecompression& job, std::uint8_t* samples, std::size_t rowBytes) noexcept
{
    if (setjmp(job.jump))
        return false;
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = samples + job.info.output_scanline * rowBytes;
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    return true;
}

struct OutputModel {
    J_COLOR_SPACE colorSpace;
    ImageColorModel model;
};

OutputModel outputModelFor(const jpeg_decompress_struct& info, const std::string& source)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return {JCS_GRAYSCALE, ImageColorModel::Gray};
    case JCS_YCbCr:
    case JCS_RGB:
        return {JCS_RGB, ImageColorModel::Rgb};
    case JCS_CMYK:
    case JCS_YCCK:
        return {JCS_CMYK, ImageColorModel::Cmyk};
    default:
        throwUndecodable(source, "JPEG o " + std::to_string(info.num_components) +
                                     " składowych koloru nieznanego rodzaju");
    }
}

}  // namespace

DecodedImage decodeJpeg(const DecodeRequest& request)
{
    const std::string& source = request.source;
    JpegDecompression job;
    const auto fail = [&job, &source]() { throwUndecodable(source, job.message); };

    if (!createStep(job, request.data.data(), static_cast<unsigned long>(request.data.size())))
        fail();
    checkImageSize(job.info.image_width, job.info.image_height, request);
    const OutputModel output = outputModelFor(job.info, source);
    job.info.out_color_space = output.colorSpace;
    if (!startStep(job))
        fail();

    DecodedImage image(job.info.output_width, job.info.output_height, output.model, false);
    if (static_cast<unsigned>(job.info.output_components) != image.channels())
        throwUndecodable(source, "nieoczekiwana liczba składowych wyjściowych JPEG");
    if (!readStep(job, image.samples().data(), image.rowBytes()))
        fail();

    // Adobe applications write CMYK inverted (0 = full ink) and mark such
    // files with their APP14 segment; a file without it is taken as plain.
    if (output.model == ImageColorModel::Cmyk && job.info.saw_Adobe_marker) {
        for (std::uint8_t& sample : image.samples())
            sample = static_cast<std::uint8_t>(255 - sample);
    }
    return image;
}

}  // namespace sidrel
