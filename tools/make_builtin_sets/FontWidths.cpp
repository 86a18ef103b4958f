/*
 * Measures glyph advances of a font file with FreeType and turns them into integer widths.
 * emAdvances maps each Windows-1250 code to a Unicode character through iconv, loads that
 * character's glyph unscaled and divides its advance by the em size. deriveWidths takes those
 * fractions, fits one pixels-per-em scale to the caller's known pixel widths, and returns every
 * width as pixels × 72.
 */
#include "FontWidths.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace sidrel::tools {
namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const noexcept { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const noexcept { FT_Done_Face(face); }
};
// The pointer alias lets unique_ptr hold an iconv_t directly and call iconv_close on it.
struct IconvCloser {
    using pointer = iconv_t;
    void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

// The character of a Windows-1250 byte, or 0 when the byte is a control
// code or undefined.
char32_t windows1250Character(iconv_t cd, int code)
{
    if (code < 0x20 || code == 0x7F)
        return 0;
    char in = static_cast<char>(code);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    std::uint32_t out = 0;
    char* outPtr = reinterpret_cast<char*>(&out);
    std::size_t outLeft = sizeof out;
    // The conversion state is reset before each byte, so no earlier call affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Codes that the encoding does not define fail the conversion and return 0, which the caller
    // maps to glyph 0.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return 0;
    // UTF-32LE writes exactly the 4 bytes of out, and those 4 bytes are returned as the character.
    return static_cast<char32_t>(out);
}

}  // namespace

std::vector<double> emAdvances(const std::filesystem::path& fontFile, int first, int last)
{
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        throw std::runtime_error("FreeType does not start");
    const std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace) != 0)
        throw std::runtime_error("cannot read the font " + fontFile.string());
    // The face is declared after the library, so it is destroyed first, before the library it
    // belongs to.
    const std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter> face(rawFace);

    const iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv knows no WINDOWS-1250");
    const std::unique_ptr<void, IconvCloser> converter(cd);

    std::vector<double> advances;
    for (int code = first; code <= last; ++code) {
        const char32_t character = windows1250Character(cd, code);
        // A character of 0 selects glyph index 0, the font's missing-glyph box.
        const FT_UInt glyph = character ? FT_Get_Char_Index(face.get(), character) : 0;
        if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_SCALE) != 0)
            throw std::runtime_error("cannot load a glyph of " + fontFile.string());
        // FT_LOAD_NO_SCALE leaves the advance in font units, so dividing by units_per_EM gives em
        // fractions. For example, 1024 units in a 2048-unit em gives 0.5.
        advances.push_back(static_cast<double>(face->glyph->advance.x) / face->units_per_EM);
    }
    return advances;
}

DerivedWidths deriveWidths(const std::vector<double>& advances, int first, const std::map<int, int>& known,
                           int minPixels, int maxPixels)
{
    // This is a least-squares line through the origin: scale = Σ(advance·pixels) / Σ(advance²).
    // With advances 0.5 and 0.25 and known widths 6 and 3 px, that is 3.75 / 0.3125 = 12 px per
    // em. advances.at throws if a known code lies outside first..first+size−1.
    double products = 0;
    double squares = 0;
    for (const auto& [code, pixels] : known) {
        const double advance = advances.at(static_cast<std::size_t>(code - first));
        products += advance * pixels;
        squares += advance * advance;
    }
    const double pixelsPerEm = products / squares;

    DerivedWidths result{{}, pixelsPerEm};
    for (std::size_t i = 0; i < advances.size(); ++i) {
        const int code = first + static_cast<int>(i);
        const auto fixed = known.find(code);
        // A known code keeps its exact pixel width. Any other code is rounded and clamped; at 12
        // px/em, an advance of 0.6 gives lround(7.2) = 7 px, which is stored as 504.
        const int pixels = fixed != known.end()
                               ? fixed->second
                               : std::clamp(static_cast<int>(std::lround(advances[i] * pixelsPerEm)), minPixels,
                                            maxPixels);
        result.widths.push_back(pixels * 72);
    }
    return result;
}

}  // namespace sidrel::tools
