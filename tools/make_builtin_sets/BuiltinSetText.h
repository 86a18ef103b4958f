#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sidrel::tools {

// The namespace of the parameters document.
inline constexpr const char* kParametersNamespace =
    "https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/Schemes";

// The widths of the two fonts of the visible sets, codes 30 to 255.
struct SetFontWidths {
    std::vector<int> regular;  // font1, Arial
    std::vector<int> bold;     // font2, Arial-Bold
};

// The text of a visible set (Tarnel, Brivo, Tolmek): enveloped XAdES and a
// PDF widget with the given background JPEG, its mask bits and the fonts.
std::string visibleSetText(const std::vector<std::uint8_t>& backgroundJpeg, const std::vector<std::uint8_t>& maskBits,
                           const SetFontWidths& widths);

// The text of the KSeF set: enveloping XAdES with its data-object format,
// empty PAdES and CAdES.
std::string ksefSetText();

}  // namespace sidrel::tools
