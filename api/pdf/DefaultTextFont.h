#pragma once

#include <string_view>

// The font of the widget's default texts: standard Helvetica (or
// Helvetica-Bold), not embedded, with an encoding that maps every
// Windows-1250 code to its glyph, so that texts converted to Windows-1250
// show Polish (and other Central European) letters.
namespace sidrel::pdf::defaultfont {

// Advance width of a Windows-1250 code in thousandths of the font size
// (Helvetica's metrics; 0 for control codes and codes 1250 leaves undefined).
int width(bool bold, unsigned char code);

// Width of a whole text of Windows-1250 bytes, in thousandths of the font size.
double textWidth(bool bold, std::string_view bytes);

// The /Differences array that turns WinAnsiEncoding into Windows-1250.
std::string_view differencesArray();

}  // namespace sidrel::pdf::defaultfont
