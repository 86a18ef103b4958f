// JPEG encoding with libjpeg-turbo.
//
// As in the decoder, libjpeg's fatal errors longjmp back to the setjmp in
// one of the small "step" functions, which hold no object with a
// destructor; every resource is owned by the caller's JpegCompression. The
// output grows in a malloc'd buffer because nothing that can throw may run
// inside the library's callbacks.
#include "imaging/JpegEncoder.h"

#include "base/Error.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace sidrel {

namespace {

constexpr std::size_t kInitialOutputBytes = 16 * 1024;

struct JpegCompression {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};
    bool created = false;
    JOCTET* output = nullptr;
    std::size_t capacity = 0;
    std::size_t written = 0;

    JpegCompression() = default;
    JpegCompression(const JpegCompression&) = delete;
    JpegCompression& operator=(const JpegCompression&) = delete;
    ~JpegCompression()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(output);
    }
};

JpegCompression& owner(j_common_ptr info)
{
    return *static_cast<JpegCompression*>(info->client_data);
}

JpegCompression& owner(j_compress_ptr info)
{
    return *static_cast<JpegCompression*>(info->client_data);
}

[[noreturn]] void failAndJump(j_common_ptr info)
{
    JpegCompression& job = owner(info);
    (*info->err->format_message)(info, job.message);
    std::longjmp(job.jump, 1);
}

void onOutputMessage(j_common_ptr) {}

[[noreturn]] void outOfMemory(j_compress_ptr info)
{
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    std::abort();  // error_exit does not return
}

void initDestination(j_compress_ptr info)
{
    JpegCompression& job = owner(info);
    job.output = static_cast<JOCTET*>(std::malloc(kInitialOutputBytes));
    if (!job.output)
        outOfMemory(info);
    job.capacity = kInitialOutputBytes;
    job.destination.next_output_byte = job.output;
    job.destination.free_in_buffer = job.capacity;
}

// Called when the whole buffer is full.
boolean growDestination(j_compress_ptr info)
{
    JpegCompression& job = owner(info);
    const std::size_t grown = job.capacity * 2;
    auto* output = static_cast<JOCTET*>(std::realloc(job.output, grown));
    if (!output)
        outOfMemory(info);
    job.output = output;
    job.destination.next_output_byte = output + job.capacity;
    job.destination.free_in_buffer = grown - job.capacity;
    job.capacity = grown;
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    JpegCompression& job = owner(info);
    job.written = job.capacity - job.destination.free_in_buffer;
}

bool createStep(JpegCompression& job) noexcept
{
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = failAndJump;
    job.errors.output_message = onOutputMessage;
    job.info.client_data = &job;
    if (setjmp(job.jump))
        return false;
    jpeg_create_compress(&job.info);
    job.created = true;
    job.destination.init_destination = initDestination;
    job.destination.empty_output_buffer = growDestination;
    job.destination.term_destination = termDestination;
    job.info.dest = &job.destination;
    return true;
}

bool startStep(JpegCompression& job, const DecodedImage& image, J_COLOR_SPACE inputSpace, int inputComponents) noexcept
{
    if (setjmp(job.jump))
        return false;
    job.info.image_width = image.width();
    job.info.image_height = image.height();
    job.info.in_color_space = inputSpace;
    job.info.input_components = inputComponents;
    jpeg_set_defaults(&job.info);
    // Plain CMYK: no Adobe segment, so no reader inverts the samples.
    job.info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&job.info, TRUE);
    return true;
}

// `scratch` is one row of colour samples, used when alpha has to be
// dropped here (grey with alpha; RGBA goes to the library as it is).
bool writeStep(JpegCompression& job, const DecodedImage& image, std::uint8_t* scratch) noexcept
{
    if (setjmp(job.jump))
        return false;
    const std::size_t pixels = image.width();
    while (job.info.next_scanline < job.info.image_height) {
        const std::uint8_t* source = image.row(job.info.next_scanline).data();
        JSAMPROW row = const_cast<JSAMPROW>(source);
        if (scratch) {
            for (std::size_t x = 0; x < pixels; ++x)
                scratch[x] = source[2 * x];
            row = scratch;
        }
        jpeg_write_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_compress(&job.info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const DecodedImage& image)
{
    J_COLOR_SPACE inputSpace = JCS_UNKNOWN;
    int inputComponents = 0;
    std::unique_ptr<std::uint8_t[]> scratch;
    switch (image.colorModel()) {
    case ImageColorModel::Gray:
        inputSpace = JCS_GRAYSCALE;
        inputComponents = 1;
        if (image.hasAlpha())
            scratch = std::make_unique_for_overwrite<std::uint8_t[]>(image.width());
        break;
    case ImageColorModel::Rgb:
        inputSpace = image.hasAlpha() ? JCS_EXT_RGBA : JCS_RGB;
        inputComponents = image.hasAlpha() ? 4 : 3;
        break;
    case ImageColorModel::Cmyk:
        inputSpace = JCS_CMYK;
        inputComponents = 4;
        break;
    }

    JpegCompression job;
    if (!createStep(job) || !startStep(job, image, inputSpace, inputComponents) ||
        !writeStep(job, image, scratch.get()))
        throw Error(std::string("Nie można zakodować obrazu jako JPEG: ") + job.message + ".");
    return std::vector<std::uint8_t>(job.output, job.output + job.written);
}

}  // namespace sidrel
