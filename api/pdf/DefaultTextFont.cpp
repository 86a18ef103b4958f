/*
 * Supplies Helvetica advance widths for Windows-1250 codes and the /Differences array that gives
 * those codes their glyphs, so layout code can measure text with the same glyphs the font
 * dictionary names. Each table holds one entry per code from 32 to 255 and is looked up by code
 * minus 32; textWidth sums single lookups over a byte string.
 */
#include "pdf/DefaultTextFont.h"

#include <array>

namespace sidrel::pdf::defaultfont {
namespace {

// Widths of codes 32..255 read as Windows-1250, from a font metrically
// compatible with Helvetica (Liberation Sans).
constexpr std::array<short, 224> kRegular = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, 0,
    556, 0, 222, 0, 333, 1000, 556, 556, 0, 1000, 667, 333, 667, 611, 611, 611,
    0, 222, 222, 333, 333, 350, 556, 1000, 0, 1000, 500, 333, 500, 375, 500, 500,
    278, 333, 333, 556, 556, 667, 260, 556, 333, 737, 667, 556, 584, 333, 737, 611,
    400, 549, 333, 222, 333, 576, 537, 333, 333, 556, 500, 556, 556, 333, 292, 500,
    722, 667, 667, 667, 667, 556, 722, 722, 722, 667, 667, 667, 667, 278, 278, 722,
    722, 722, 722, 778, 778, 778, 778, 584, 722, 722, 722, 722, 722, 667, 611, 611,
    333, 556, 556, 556, 556, 222, 500, 500, 500, 556, 556, 556, 556, 278, 278, 615,
    556, 556, 556, 556, 556, 556, 556, 549, 333, 556, 556, 556, 556, 500, 278, 333,
};

// The bold face, laid out exactly like kRegular; width() picks it when bold is true.
constexpr std::array<short, 224> kBold = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584, 0,
    556, 0, 278, 0, 500, 1000, 556, 556, 0, 1000, 667, 333, 667, 611, 611, 611,
    0, 278, 278, 500, 500, 350, 556, 1000, 0, 1000, 556, 333, 556, 479, 500, 500,
    278, 333, 333, 611, 556, 722, 280, 556, 333, 737, 667, 556, 584, 333, 737, 611,
    400, 549, 333, 278, 333, 576, 556, 333, 333, 556, 556, 556, 611, 333, 385, 500,
    722, 722, 722, 722, 722, 611, 722, 722, 722, 667, 667, 667, 667, 278, 278, 722,
    722, 722, 722, 778, 778, 778, 778, 584, 722, 722, 722, 722, 722, 667, 611, 611,
    389, 556, 556, 556, 556, 278, 556, 556, 556, 556, 556, 556, 556, 278, 278, 719,
    611, 611, 611, 611, 611, 611, 611, 549, 389, 611, 611, 611, 611, 556, 333, 333,
};

}  // namespace

int width(bool bold, unsigned char code)
{
    // Codes 0 to 31 have no entry in the tables, so they measure 0 instead of reading before the
    // start of the array.
    if (code < 32)
        return 0;
    // The 224 entries cover exactly 32..255, so any unsigned char above 31 lands inside: code 65
    // reads index 33, and code 255 reads the last index, 223.
    return (bold ? kBold : kRegular)[code - 32];
}

double textWidth(bool bold, std::string_view bytes)
{
    double total = 0;
    // Each char is cast to unsigned char first, since a plain char may be signed; upper-half codes
    // would then turn negative, fall under the code < 32 check and measure 0. The total is in
    // thousandths of the font size: two bytes of width 500 at size 10 give 1000, that is 1000 /
    // 1000 * 10 = 10 units.
    for (char c : bytes)
        total += width(bold, static_cast<unsigned char>(c));
    return total;
}

std::string_view differencesArray()
{
    // Every code of the upper half by its Windows-1250 glyph.
    return
        "[128 /Euro /.notdef /quotesinglbase /.notdef /quotedblbase /ellipsis /dagger /daggerdbl /.notdef"
        " /perthousand /Scaron /guilsinglleft /Sacute /Tcaron /Zcaron /Zacute /.notdef /quoteleft /quoteright"
        " /quotedblleft /quotedblright /bullet /endash /emdash /.notdef /trademark /scaron /guilsinglright"
        " /sacute /tcaron /zcaron /zacute /space /caron /breve /Lslash /currency /Aogonek /brokenbar /section"
        " /dieresis /copyright /Scedilla /guillemotleft /logicalnot /hyphen /registered /Zdotaccent /degree"
        " /plusminus /ogonek /lslash /acute /mu /paragraph /periodcentered /cedilla /aogonek /scedilla"
        " /guillemotright /Lcaron /hungarumlaut /lcaron /zdotaccent /Racute /Aacute /Acircumflex /Abreve"
        " /Adieresis /Lacute /Cacute /Ccedilla /Ccaron /Eacute /Eogonek /Edieresis /Ecaron /Iacute"
        " /Icircumflex /Dcaron /Dcroat /Nacute /Ncaron /Oacute /Ocircumflex /Ohungarumlaut /Odieresis"
        " /multiply /Rcaron /Uring /Uacute /Uhungarumlaut /Udieresis /Yacute /Tcommaaccent /germandbls /racute"
        " /aacute /acircumflex /abreve /adieresis /lacute /cacute /ccedilla /ccaron /eacute /eogonek"
        " /edieresis /ecaron /iacute /icircumflex /dcaron /dcroat /nacute /ncaron /oacute /ocircumflex"
        " /ohungarumlaut /odieresis /divide /rcaron /uring /uacute /uhungarumlaut /udieresis /yacute"
        " /tcommaaccent /dotaccent]";
}

}  // namespace sidrel::pdf::defaultfont
