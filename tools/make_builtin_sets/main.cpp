// make_builtin_sets: writes the four built-in parameter sets that the API
// library compiles in (api/defaults/*.xml), with the background banners of
// the three visible sets, their common mask and the widths of both fonts.
//
// Run by hand after changing a picture or a value, then commit the output:
//   cmake --build build --target make_builtin_sets
//   build/bin/make_builtin_sets [output-folder]     (default: api/defaults)
//
// The font widths come from Liberation Sans (Debian fonts-liberation2 or
// fonts-liberation), whose advance widths equal Arial's; DejaVu Sans is the
// fallback. Codes are read as Windows-1250, as the sets' encoding
// differences make them draw. The widths are whole pixels times 72, like the
// ones the host measures: the pixel size is fitted to the known widths of
// each font, which are kept exactly, and the rest are rounded into range.
#include "BannerPainter.h"
#include "BuiltinSetText.h"
#include "FontWidths.h"
#include "JpegWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sidrel::tools;

namespace {

constexpr int kFirstChar = 30;
constexpr int kLastChar = 255;

struct FontSource {
    std::vector<fs::path> candidates;
    std::map<int, int> knownPixels;  // code to width in pixels
    int minPixels;
    int maxPixels;
};

std::map<int, int> withDigits(std::map<int, int> known, int digitPixels)
{
    for (int code = '0'; code <= '9'; ++code)
        known[code] = digitPixels;
    return known;
}

const FontSource kRegular{
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    withDigits({{30, 11}, {' ', 4}, {'A', 9}, {'M', 11}, {'W', 15}, {'i', 3}, {'m', 13}, {163, 8}, {211, 12},
                {255, 5}},
               8),
    3,
    15};

const FontSource kBold{
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    withDigits({{30, 10}, {' ', 4}, {'A', 9}, {'M', 11}, {'W', 13}, {'i', 4}, {'m', 12}, {163, 8}, {211, 10},
                {255, 4}},
               7),
    3,
    13};

std::vector<int> widthsOf(const FontSource& source)
{
    for (const auto& file : source.candidates) {
        if (!fs::exists(file))
            continue;
        const auto derived = deriveWidths(emAdvances(file, kFirstChar, kLastChar), kFirstChar, source.knownPixels,
                                          source.minPixels, source.maxPixels);
        std::printf("%s: %.3f pixels per em\n", file.c_str(), derived.pixelsPerEm);
        return derived.widths;
    }
    throw std::runtime_error("no Arial-compatible font found; install fonts-liberation2");
}

struct VisibleSet {
    const char* name;
    BrandStyle style;
};

const VisibleSet kVisibleSets[] = {
    {"ParametryTarnel",
     {QColor(0xF5, 0xFA, 0xF9), QColor(0x0E, 0x5C, 0x5A), QColor(0x1F, 0x8F, 0x84), QColor(0xE3, 0xB4, 0x48),
      RibbonPattern::Waves, Emblem::Seal}},
    {"ParametryBrivo",
     {QColor(0xFB, 0xF7, 0xF8), QColor(0x6E, 0x1A, 0x33), QColor(0xA3, 0x3A, 0x57), QColor(0xF2, 0xC6, 0xD2),
      RibbonPattern::Chevrons, Emblem::Rosette}},
    {"ParametryTolmek",
     {QColor(0xF5, 0xF8, 0xFC), QColor(0x17, 0x3B, 0x6C), QColor(0x2F, 0x66, 0xB0), QColor(0xF2, 0xA9, 0x3B),
      RibbonPattern::Pinstripes, Emblem::Shield}},
};

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    std::printf("%s: %zu bytes\n", path.c_str(), text.size());
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const fs::path outputFolder = argc > 1 ? fs::path(argv[1]) : fs::path(SIDREL_DEFAULTS_OUTPUT_DIR);
        fs::create_directories(outputFolder);
        const SetFontWidths widths{widthsOf(kRegular), widthsOf(kBold)};
        const auto mask = bannerMaskBits();
        for (const auto& set : kVisibleSets) {
            const auto jpeg = encodeJpeg(paintBanner(set.style));
            writeFile(outputFolder / (std::string(set.name) + ".xml"), visibleSetText(jpeg, mask, widths));
        }
        writeFile(outputFolder / "ParametryTolmek_KSeF.xml", ksefSetText());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_builtin_sets: %s\n", e.what());
        return 1;
    }
}
