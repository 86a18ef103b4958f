#pragma once

#include <filesystem>
#include <map>
#include <vector>

namespace sidrel::tools {

// Advance widths of the Windows-1250 codes first..last in a TrueType font,
// as fractions of the em. Control codes and codes that Windows-1250 leaves
// undefined take the width of the font's missing-glyph box.
std::vector<double> emAdvances(const std::filesystem::path& fontFile, int first, int last);

// Widths the way the host's font metrics carry them: whole pixels of a
// font drawn at some size, times 72. The size is fitted by least squares
// to the known pixel widths (`known`, code to pixels), which are then
// kept exactly; every other width is rounded and clamped into
// [minPixels, maxPixels].
struct DerivedWidths {
    std::vector<int> widths;  // code first + i at position i
    double pixelsPerEm;
};
DerivedWidths deriveWidths(const std::vector<double>& advances, int first, const std::map<int, int>& known,
                           int minPixels, int maxPixels);

}  // namespace sidrel::tools
