/*
 * Defines how each part of a font-metrics record maps onto XML elements, reads such a record from
 * text, and builds the two font names used in the PDF. Each describe builds its RecordClass once,
 * on first call, as a function-local static and returns that same object afterwards. The
 * FontMetrics class nests the three child classes and lists the width records under a wrapper.
 * Deserialize hands a default record to the XML record reader. PSFontName reads the description of
 * the Panose weight from its table, and SubsetFontName draws a random prefix with OpenSSL and
 * caches it in the record.
 */
#include "schemes/FontMetrics.h"

#include "base/Error.h"
#include "schemes/Members.h"

#include <openssl/rand.h>

namespace sidrel {

using schemes::Omit;
using schemes::RecordClass;
using schemes::RecordClassBuilder;

// Every builder call pairs an element name with a member. The one-byte members, FirstChar to
// CharSet, go through the same integer mapping as the 64-bit ones.
const RecordClass& FontMetrics::TextMetricsType::describe()
{
    using T = TextMetricsType;
    static const RecordClass recordClass = RecordClassBuilder<T>("TextMetricsType")
        .integer("Height", &T::Height, Omit::Never)
        .integer("Ascent", &T::Ascent, Omit::Never)
        .integer("Descent", &T::Descent, Omit::Never)
        .integer("InternalLeading", &T::InternalLeading, Omit::Never)
        .integer("ExternalLeading", &T::ExternalLeading, Omit::Never)
        .integer("AveCharWidth", &T::AveCharWidth, Omit::Never)
        .integer("MaxCharWidth", &T::MaxCharWidth, Omit::Never)
        .integer("Weight", &T::Weight, Omit::Never)
        .integer("Overhang", &T::Overhang, Omit::Never)
        .integer("DigitizedAspectX", &T::DigitizedAspectX, Omit::Never)
        .integer("DigitizedAspectY", &T::DigitizedAspectY, Omit::Never)
        .integer("FirstChar", &T::FirstChar, Omit::Never)
        .integer("LastChar", &T::LastChar, Omit::Never)
        .integer("DefaultChar", &T::DefaultChar, Omit::Never)
        .integer("BreakChar", &T::BreakChar, Omit::Never)
        .integer("Italic", &T::Italic, Omit::Never)
        .integer("Underlined", &T::Underlined, Omit::Never)
        .integer("StruckOut", &T::StruckOut, Omit::Never)
        .integer("PitchAndFamily", &T::PitchAndFamily, Omit::Never)
        .integer("CharSet", &T::CharSet, Omit::Never)
        .build();
    return recordClass;
}

const RecordClass& FontMetrics::PanoseType::describe()
{
    using T = PanoseType;
    // Each digit is written as its number; a number outside its range does not read.
    static const RecordClass recordClass = RecordClassBuilder<T>("PanoseType")
        .numericEnumeration("FamilyType", &T::FamilyType)
        .numericEnumeration("SerifStyle", &T::SerifStyle)
        .numericEnumeration("Weight", &T::Weight)
        .numericEnumeration("Proportion", &T::Proportion)
        .numericEnumeration("Contrast", &T::Contrast)
        .numericEnumeration("StrokeVariation", &T::StrokeVariation)
        .numericEnumeration("ArmStyle", &T::ArmStyle)
        .numericEnumeration("Letterform", &T::Letterform)
        .numericEnumeration("Midline", &T::Midline)
        .numericEnumeration("XHeight", &T::XHeight)
        .build();
    return recordClass;
}

const RecordClass& FontMetrics::SelectionType::describe()
{
    using T = SelectionType;
    static const RecordClass recordClass = RecordClassBuilder<T>("SelectionType")
        .boolean("Italic", &T::Italic, Omit::Never)
        .boolean("Underline", &T::Underline, Omit::Never)
        .boolean("Negative", &T::Negative, Omit::Never)
        .boolean("Outline", &T::Outline, Omit::Never)
        .boolean("StrikeOut", &T::StrikeOut, Omit::Never)
        .boolean("Bold", &T::Bold, Omit::Never)
        .build();
    return recordClass;
}

// B maps to an unsigned member and A and C to signed ones, all through the same integer call.
const RecordClass& FontMetrics::WidthType::describe()
{
    using T = WidthType;
    static const RecordClass recordClass = RecordClassBuilder<T>("WidthType")
        .integer("A", &T::A, Omit::Never)
        .integer("B", &T::B, Omit::Never)
        .integer("C", &T::C, Omit::Never)
        .build();
    return recordClass;
}

// TextMetrics, Panose and Selection are read through their own classes via child. Widths expects a
// Widths element that holds one Width element per WidthType.
const RecordClass& FontMetrics::describe()
{
    using F = FontMetrics;
    static const RecordClass recordClass = RecordClassBuilder<F>("FontMetrics")
        .child("TextMetrics", &F::TextMetrics)
        .integer("Filler", &F::Filler, Omit::Never)
        .child("Panose", &F::Panose)
        .child("Selection", &F::Selection)
        .integer("Type", &F::Type, Omit::Never)
        .integer("CharSlopeRise", &F::CharSlopeRise, Omit::Never)
        .integer("CharSlopeRun", &F::CharSlopeRun, Omit::Never)
        .integer("ItalicAngle", &F::ItalicAngle, Omit::Never)
        .integer("EMSquare", &F::EMSquare, Omit::Never)
        .integer("Ascent", &F::Ascent, Omit::Never)
        .integer("Descent", &F::Descent, Omit::Never)
        .integer("LineGap", &F::LineGap, Omit::Never)
        .integer("CapEmHeight", &F::CapEmHeight, Omit::Never)
        .integer("XHeight", &F::XHeight, Omit::Never)
        .integer("FontBoxX1", &F::FontBoxX1, Omit::Never)
        .integer("FontBoxX2", &F::FontBoxX2, Omit::Never)
        .integer("FontBoxY1", &F::FontBoxY1, Omit::Never)
        .integer("FontBoxY2", &F::FontBoxY2, Omit::Never)
        .integer("MacAscent", &F::MacAscent, Omit::Never)
        .integer("MacDescent", &F::MacDescent, Omit::Never)
        .integer("MacLineGap", &F::MacLineGap, Omit::Never)
        .integer("MinimumPPEM", &F::MinimumPPEM, Omit::Never)
        .integer("SubscriptSizeX", &F::SubscriptSizeX, Omit::Never)
        .integer("SubscriptSizeY", &F::SubscriptSizeY, Omit::Never)
        .integer("SubscriptOffsetX", &F::SubscriptOffsetX, Omit::Never)
        .integer("SubscriptOffsetY", &F::SubscriptOffsetY, Omit::Never)
        .integer("SuperscriptSizeX", &F::SuperscriptSizeX, Omit::Never)
        .integer("SuperscriptSizeY", &F::SuperscriptSizeY, Omit::Never)
        .integer("SuperscriptOffsetX", &F::SuperscriptOffsetX, Omit::Never)
        .integer("SuperscriptOffsetY", &F::SuperscriptOffsetY, Omit::Never)
        .integer("StrikeoutSize", &F::StrikeoutSize, Omit::Never)
        .integer("StrikeoutPosition", &F::StrikeoutPosition, Omit::Never)
        .integer("UnderscoreSize", &F::UnderscoreSize, Omit::Never)
        .integer("UnderscorePosition", &F::UnderscorePosition, Omit::Never)
        .text("FamilyName", &F::FamilyName)
        .text("FaceName", &F::FaceName)
        .text("StyleName", &F::StyleName)
        .text("FullName", &F::FullName)
        .bytes("FontData", &F::FontData)
        .wrapped("Widths", &F::Widths, "Width")
        .build();
    return recordClass;
}

// Reads the document element named FontMetrics into a default-constructed record, which is
// returned only if the whole read succeeds.
FontMetrics FontMetrics::Deserialize(std::string_view text)
{
    FontMetrics metrics;
    schemes::XmlRecordReader(text, "").readDocument("FontMetrics", metrics);
    return metrics;
}

// An absent Panose counts as ANY, whose description is empty, so the result is then the family
// name alone. With Weight NO_FIT the table gives "Regular", as in "Arial-Regular".
std::string FontMetrics::PSFontName() const
{
    std::string name = FamilyName.value_or(std::string());
    const std::string_view weight = enumDescription(Panose ? Panose->Weight : PanoseWeight::ANY);
    // An empty description, as for ANY or VERY_LIGHT, adds no hyphen either.
    if (!weight.empty())
        name.append("-").append(weight);
    return name;
}

std::string FontMetrics::SubsetFontName() const
{
    // The prefix is drawn only while the cache is empty, so every call on the same record returns
    // the same prefix.
    if (subsetPrefix_.empty()) {
        // Each letter uniformly from A to Y: bytes of 250 or more are drawn again.
        std::string prefix;
        // Draws 16 random bytes per round until six letters are kept. About 98% of bytes are
        // accepted, so one round nearly always suffices.
        while (prefix.size() < 6) {
            unsigned char bytes[16];
            // RAND_bytes reports success with 1. Any other result throws before a partial prefix
            // is stored.
            if (RAND_bytes(bytes, sizeof bytes) != 1)
                throw Error("Generator liczb losowych zawiódł.");
            for (unsigned char byte : bytes)
                if (byte < 250 && prefix.size() < 6)
                    prefix += static_cast<char>('A' + byte % 25);
        }
        // Stored together with the "+", so later calls only append the family name.
        subsetPrefix_ = prefix + "+";
    }
    // With no family name, the result is the prefix alone: six letters and "+".
    return subsetPrefix_ + FamilyName.value_or(std::string());
}

}  // namespace sidrel
