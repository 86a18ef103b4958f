// A widget image's way through the library: decode a 2000 x 308 PNG,
// encode it as JPEG and compute its transparency mask. Compared with a bare
// libjpeg-turbo encode of the same pixels (target: 1.5 at most), and with
// bare libpng decoding plus that encode, which is the libraries' own share.
// The steps are also timed one by one.
#include "imaging/ImageDecoder.h"
#include "imaging/JpegEncoder.h"
#include "imaging/TransparencyMask.h"
#include "schemes/PDFWidget.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// Every buffer here is built on these dimensions at 4 bytes per pixel, so one row is 8000 bytes
// and the whole image is 2000 * 308 * 4 = 2 464 000 bytes.
constexpr std::uint32_t kWidth = 2000;
constexpr std::uint32_t kHeight = 308;
// The same white as the paper in widgetPixels and as the TransparentColor in the metrics below, so
// each path masks the same colour.
constexpr sidrel::RgbColor kTransparent{255, 255, 255};

// RGBA pixels like a signature background: white paper, a soft band of
// colour, a few strokes of ink and a transparent margin.
std::vector<std::uint8_t> widgetPixels()
{
    // Zero-filled first; the loops below then set all four bytes of every pixel.
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
            p[0] = p[1] = p[2] = 255;
            // Only the 20 columns at each edge (x < 20 or x >= 1980) get alpha 0; no other step
            // changes alpha, so the strokes and the band stay opaque.
            p[3] = (x < 20 || x >= kWidth - 20) ? 0 : 255;
            if (y > 100 && y < 200) {
                // Rows 101 to 199 only. Red rises with x from 200 at x = 0 to 200 + 109945 / 2000
                // = 254 at x = 1999, and green falls with y from 220 at y = 101 to 171 at y = 199.
                p[0] = static_cast<std::uint8_t>(200 + (x * 55) / kWidth);
                p[1] = static_cast<std::uint8_t>(220 - (y - 100) / 2);
                p[2] = 240;
            }
            // The stroke's centre row swings around 154 by at most 80, so it stays within rows 74
            // to 234. Pixels within 3 rows of it become dark ink, even inside the band.
            const double stroke = 154 + 80 * std::sin(x / 45.0) * std::cos(x / 310.0);
            if (std::fabs(y - stroke) < 3.0)
                p[0] = p[1] = 20, p[2] = 90;
        }
    }
    return pixels;
}

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer, so libpng only reports the size it needs. The second call
    // writes into a buffer of that size, with a row stride of 0 meaning tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        std::abort();
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        std::abort();
    // Keeps only the byte count that the second call reports.
    out.resize(size);
    return out;
}

const std::vector<std::uint8_t>& pngFile()
{
    // Encoded once, on first use, then shared by every benchmark; main asks for it before any run,
    // so no timed loop pays for building it.
    static const std::vector<std::uint8_t> file = encodePng(widgetPixels());
    return file;
}

void BM_DecodeEncodeAndMask(benchmark::State& state)
{
    const auto& file = pngFile();
    for (auto _ : state) {
        // Each iteration redoes all three steps from the PNG bytes; DoNotOptimize keeps the
        // compiler from dropping the unused results.
        const sidrel::DecodedImage image = sidrel::decodeImage(file);
        auto jpeg = sidrel::encodeJpeg(image);
        auto mask = sidrel::makeTransparencyMask(image, kTransparent);
        benchmark::DoNotOptimize(jpeg.data());
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_DecodeEncodeAndMask)->Unit(benchmark::kMillisecond);

void bareLibjpegEncode(const std::uint8_t* rgba)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and grows it as needed; it is freed with std::free once
    // the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    // A libjpeg-turbo extension that takes the RGBA rows as they are and ignores the alpha byte,
    // so no conversion pass is added to the baseline.
    info.in_color_space = JCS_EXT_RGBA;
    info.input_components = 4;
    // Default settings, including the default quality; the ratios compare against this setup.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows. Row n starts at byte n * 8000 of the RGBA
        // buffer.
        JSAMPROW row = const_cast<JSAMPROW>(rgba + std::size_t{info.next_scanline} * kWidth * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
}

// What a host's DodajObiektDoParametrow(PDFWidgetTlo, ...) does: read the
// metrics, decode the background file and the mask file, encode, mask.
void BM_AddBackgroundWithMaskFile(benchmark::State& state)
{
    // Written once, outside the timed loop.
    const auto file = std::filesystem::temp_directory_path() / "sidrel-bench-background.png";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pngFile().data()), static_cast<std::streamsize>(pngFile().size()));
    }
    // Names that file as both the image and the mask.
    const std::string metrics = "<ImageMetrics><ImageFileName>" + file.string() + "</ImageFileName><MaskFileName>" +
                                file.string() +
                                "</MaskFileName><TransparentColor><R>255</R><G>255</G><B>255</B></TransparentColor>"
                                "</ImageMetrics>";
    sidrel::PDFWidget widget;
    for (auto _ : state)
        widget.AddBackground(metrics);
    std::filesystem::remove(file);
}
BENCHMARK(BM_AddBackgroundWithMaskFile)->Unit(benchmark::kMillisecond);

void BM_BareLibjpegEncode(benchmark::State& state)
{
    // Decoded before the loop, so only the encode is timed.
    const sidrel::DecodedImage image = sidrel::decodeImage(pngFile());
    for (auto _ : state)
        bareLibjpegEncode(image.samples().data());
}
BENCHMARK(BM_BareLibjpegEncode)->Unit(benchmark::kMillisecond);

void BM_BareLibpngDecodeAndLibjpegEncode(benchmark::State& state)
{
    const auto& file = pngFile();
    // Allocated once, so the loop times decoding and encoding but not this allocation.
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            std::abort();
        // Setting the format after the header is read makes libpng convert to 8-bit RGBA whatever
        // the file holds.
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
            std::abort();
        bareLibjpegEncode(rgba.data());
    }
}
BENCHMARK(BM_BareLibpngDecodeAndLibjpegEncode)->Unit(benchmark::kMillisecond);

void BM_StepDecode(benchmark::State& state)
{
    for (auto _ : state) {
        const sidrel::DecodedImage image = sidrel::decodeImage(pngFile());
        benchmark::DoNotOptimize(image.samples().data());
    }
}
BENCHMARK(BM_StepDecode)->Unit(benchmark::kMillisecond);

void BM_StepEncode(benchmark::State& state)
{
    const sidrel::DecodedImage image = sidrel::decodeImage(pngFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(sidrel::encodeJpeg(image).data());
}
BENCHMARK(BM_StepEncode)->Unit(benchmark::kMillisecond);

void BM_StepMask(benchmark::State& state)
{
    const sidrel::DecodedImage image = sidrel::decodeImage(pngFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(sidrel::makeTransparencyMask(image, kTransparent).data());
}
BENCHMARK(BM_StepMask)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (the mean when repeated) for
// the ratios. Every benchmark here reports in milliseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Keeps plain runs, and with repetitions the mean as well. Because the mean is
            // reported after the repetitions, it overwrites their entries in the map.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Calling pngFile here also builds the shared PNG before any benchmark runs.
    std::printf("PNG of %u x %u pixels: %zu bytes\n", kWidth, kHeight, pngFile().size());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&reporter](const char* measured, const char* baseline, const char* text) {
        const auto m = reporter.seconds.find(measured);
        const auto b = reporter.seconds.find(baseline);
        // A pair is skipped when a filter left either benchmark out, or when the baseline time is
        // zero.
        if (m != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("ratio %s: %.2f\n", text, m->second / b->second);
    };
    ratio("BM_DecodeEncodeAndMask", "BM_BareLibjpegEncode",
          "decode + encode + mask / bare libjpeg encode (target <= 1.50)");
    ratio("BM_DecodeEncodeAndMask", "BM_BareLibpngDecodeAndLibjpegEncode",
          "decode + encode + mask / bare libpng decode + libjpeg encode");
    ratio("BM_StepEncode", "BM_BareLibjpegEncode", "encode alone / bare libjpeg encode");
    ratio("BM_AddBackgroundWithMaskFile", "BM_BareLibjpegEncode",
          "AddBackground with a mask file / bare libjpeg encode (target <= 1.50)");
    ratio("BM_AddBackgroundWithMaskFile", "BM_BareLibpngDecodeAndLibjpegEncode",
          "AddBackground with a mask file / bare libpng decode + libjpeg encode");
    benchmark::Shutdown();
    return 0;
}
