/*
 * Holds what a host sends about one font: text metrics, a Panose classification, style flags,
 * outline metrics, names, font bytes and per-character ABC widths. Each nested record type and
 * FontMetrics itself expose describe, which the implementation uses to map members onto XML
 * elements. Deserialize runs that mapping over a text into a default-initialized record. The
 * Panose enumerations get EnumTable specializations below; their names are the enumerator
 * spellings, and the weight descriptions feed PSFontName. SubsetFontName keeps its drawn prefix in
 * a private mutable member.
 */
#pragma once

#include "base/EnumTable.h"
#include "base/Visibility.h"
#include "schemes/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// The outline text metrics of one font and the ABC widths of its
// characters, as a host measures them and sends them to add a font to the
// visible PDF signature. Read only, from XML in no namespace.
struct SIDREL_CXX_API FontMetrics : schemes::RecordOf<FontMetrics> {
    // Every Panose enumeration numbers its values from 0 in declaration order, ANY being 0 and
    // NO_FIT 1, and fits in one byte. Stored numbers map straight onto these values, so reordering
    // or inserting an enumerator changes what every number means. Here the values run from 0 to 5,
    // with TEXT_DISPLAY at 2.
    enum class PanoseFamily : std::uint8_t { ANY, NO_FIT, TEXT_DISPLAY, SCRIPT, DECORATIVE, PICTORIAL };
    // The type name is used as it stands and backs PanoseType::SerifStyle. Its values run from 0
    // to 15, with ROUNDED last.
    enum class PanoseSherifStyle : std::uint8_t {
        ANY, NO_FIT, COVE, OBTUSE_COVE, SQUARE_COVE, OBTUSE_SQUARE_COVE, SQUARE, THIN, BONE, EXAGGERATED,
        TRIANGLE, NORMAL_SANS, OBTUSE_SANS, PERP_SANS, FLARED, ROUNDED,
    };
    // Values run from 0 to 11. BOLD is 8, so a Weight element holding 8 reads as BOLD and, through
    // the table's description, makes PSFontName append "-Bold".
    enum class PanoseWeight : std::uint8_t {
        ANY, NO_FIT, VERY_LIGHT, LIGHT, THIN, BOOK, MEDIUM, DEMI, BOLD, HEAVY, BLACK, NORD,
    };
    // Values run from 0 to 9, with MONOSPACED at 9.
    enum class PanoseProportion : std::uint8_t {
        ANY, NO_FIT, OLD_STYLE, MODERN, EVEN_WIDTH, EXPANDED, CONDENSED, VERY_EXPANDED, VERY_CONDENSED, MONOSPACED,
    };
    // Values run from 0 to 9. NONE is 2, which is distinct from ANY at 0.
    enum class PanoseContrast : std::uint8_t {
        ANY, NO_FIT, NONE, VERY_LOW, LOW, MEDIUM_LOW, MEDIUM, MEDIUM_HIGH, HIGH, VERY_HIGH,
    };
    // Values run from 0 to 8, with INSTANT_VERT last.
    enum class PanoseStrokeVariation : std::uint8_t {
        ANY, NO_FIT, GRADUAL_DIAG, GRADUAL_TRAN, GRADUAL_VERT, GRADUAL_HORZ, RAPID_VERT, RAPID_HORZ, INSTANT_VERT,
    };
    // Values run from 0 to 11: the straight arms take 2 to 6 and the bent arms 7 to 11.
    enum class PanoseArmStyle : std::uint8_t {
        ANY, NO_FIT, STRAIGHT_HORZ, STRAIGHT_WEDGE, STRAIGHT_VERT, STRAIGHT_SINGLE_SERIF, STRAIGHT_DOUBLE_SERIF,
        BENT_HORZ, BENT_WEDGE, BENT_VERT, BENT_SINGLE_SERIF, BENT_DOUBLE_SERIF,
    };
    // Values run from 0 to 15: the normal forms take 2 to 8 and the oblique forms 9 to 15.
    enum class PanoseLetterform : std::uint8_t {
        ANY, NO_FIT, NORMAL_CONTACT, NORMAL_WEIGHTED, NORMAL_BOXED, NORMAL_FLATTENED, NORMAL_ROUNDED,
        NORMAL_OFF_CENTER, NORMAL_SQUARE, OBLIQUE_CONTACT, OBLIQUE_WEIGHTED, OBLIQUE_BOXED, OBLIQUE_FLATTENED,
        OBLIQUE_ROUNDED, OBLIQUE_OFF_CENTER, OBLIQUE_SQUARE,
    };
    // Values run from 0 to 13, in groups of three from 2: standard, high, constant and low. The
    // type name's capital L differs from the member name Midline.
    enum class PanoseMidLine : std::uint8_t {
        ANY, NO_FIT, STANDARD_TRIMMED, STANDARD_POINTED, STANDARD_SERIFED, HIGH_TRIMMED, HIGH_POINTED,
        HIGH_SERIFED, CONSTANT_TRIMMED, CONSTANT_POINTED, CONSTANT_SERIFED, LOW_TRIMMED, LOW_POINTED, LOW_SERIFED,
    };
    // Values run from 0 to 7: the constant sizes take 2 to 4 and the ducking sizes 5 to 7.
    enum class PanoseXHeight : std::uint8_t {
        ANY, NO_FIT, CONSTANT_SMALL, CONSTANT_STD, CONSTANT_LARGE, DUCKING_SMALL, DUCKING_STD, DUCKING_LARGE,
    };

    // The measurements are signed 64-bit and the character codes and flags single bytes; every
    // member starts at zero.
    struct SIDREL_CXX_API TextMetricsType : schemes::RecordOf<TextMetricsType> {
        std::int64_t Height = 0, Ascent = 0, Descent = 0, InternalLeading = 0, ExternalLeading = 0;
        std::int64_t AveCharWidth = 0, MaxCharWidth = 0, Weight = 0, Overhang = 0;
        std::int64_t DigitizedAspectX = 0, DigitizedAspectY = 0;
        std::uint8_t FirstChar = 0, LastChar = 0, DefaultChar = 0, BreakChar = 0, Italic = 0, Underlined = 0;
        std::uint8_t StruckOut = 0, PitchAndFamily = 0, CharSet = 0;
        static const schemes::RecordClass& describe();
    };

    // Every digit defaults to ANY, which is also what PSFontName assumes when the whole Panose
    // child is absent.
    struct SIDREL_CXX_API PanoseType : schemes::RecordOf<PanoseType> {
        PanoseFamily FamilyType = PanoseFamily::ANY;
        PanoseSherifStyle SerifStyle = PanoseSherifStyle::ANY;
        PanoseWeight Weight = PanoseWeight::ANY;
        PanoseProportion Proportion = PanoseProportion::ANY;
        PanoseContrast Contrast = PanoseContrast::ANY;
        PanoseStrokeVariation StrokeVariation = PanoseStrokeVariation::ANY;
        PanoseArmStyle ArmStyle = PanoseArmStyle::ANY;
        PanoseLetterform Letterform = PanoseLetterform::ANY;
        PanoseMidLine Midline = PanoseMidLine::ANY;
        PanoseXHeight XHeight = PanoseXHeight::ANY;
        static const schemes::RecordClass& describe();
    };

    // Six style flags, each false by default.
    struct SIDREL_CXX_API SelectionType : schemes::RecordOf<SelectionType> {
        bool Italic = false, Underline = false, Negative = false, Outline = false, StrikeOut = false, Bold = false;
        static const schemes::RecordClass& describe();
    };

    // The ABC widths of one character.
    struct SIDREL_CXX_API WidthType : schemes::RecordOf<WidthType> {
        std::int32_t A = 0;
        // B alone is unsigned, while A and C are signed and may be negative.
        std::uint32_t B = 0;
        std::int32_t C = 0;
        static const schemes::RecordClass& describe();
    };

    // Child holds an optional nested record; PSFontName tests Panose for presence and reads
    // through it with ->.
    schemes::Child<TextMetricsType> TextMetrics;
    std::uint8_t Filler = 0;
    schemes::Child<PanoseType> Panose;
    schemes::Child<SelectionType> Selection;
    std::uint32_t Type = 0;
    std::int32_t CharSlopeRise = 0, CharSlopeRun = 0, ItalicAngle = 0;
    std::uint32_t EMSquare = 0;
    std::int32_t Ascent = 0, Descent = 0;
    std::uint32_t LineGap = 0, CapEmHeight = 0, XHeight = 0;
    std::int64_t FontBoxX1 = 0, FontBoxX2 = 0, FontBoxY1 = 0, FontBoxY2 = 0;
    std::int32_t MacAscent = 0, MacDescent = 0;
    std::uint32_t MacLineGap = 0, MinimumPPEM = 0;
    std::int64_t SubscriptSizeX = 0, SubscriptSizeY = 0, SubscriptOffsetX = 0, SubscriptOffsetY = 0;
    std::int64_t SuperscriptSizeX = 0, SuperscriptSizeY = 0, SuperscriptOffsetX = 0, SuperscriptOffsetY = 0;
    std::uint32_t StrikeoutSize = 0;
    std::int32_t StrikeoutPosition = 0, UnderscoreSize = 0, UnderscorePosition = 0;
    // An absent FamilyName counts as empty in both name builders, so PSFontName may return just
    // "-Bold" and SubsetFontName just the prefix.
    std::optional<std::string> FamilyName, FaceName, StyleName, FullName;
    // Being optional, an absent FontData differs from an empty byte list, and an absent Widths
    // differs from an empty one.
    std::optional<std::vector<std::uint8_t>> FontData;
    // Each entry comes from one Width element inside the Widths wrapper.
    std::optional<std::vector<WidthType>> Widths;

    // Reads a font-metrics text; a failure is a DocumentReadError wrapping its cause.
    static FontMetrics Deserialize(std::string_view text);

    // The family name, then "-" and the weight's description when it has one
    // ("Arial-Bold").
    std::string PSFontName() const;
    // A subset prefix of six letters from A to Y and "+", drawn once per
    // record, then the family name ("WATXKY+Arial").
    std::string SubsetFontName() const;

    // Returns the mapping for the top-level element, built on the first call and shared by every
    // later one.
    static const schemes::RecordClass& describe();

private:
    // Empty until SubsetFontName first runs; it then holds the six letters and "+", which every
    // later call on this object reuses. It is mutable so that the const method can store it.
    mutable std::string subsetPrefix_;
};

// Declares the EnumTable specialization for one nested Panose enumeration. E shortens the entries,
// each of which gives the value, its name and, optionally, a description.
#define SIDREL_PANOSE_TABLE(Enum, ...)                                                        \
    template <>                                                                               \
    struct EnumTable<FontMetrics::Enum> {                                                     \
        using E = FontMetrics::Enum;                                                          \
        static constexpr EnumMember<E> members[] = {__VA_ARGS__};                             \
    }

// The entries follow declaration order, each with its enumerator's own spelling as the name.
SIDREL_PANOSE_TABLE(PanoseFamily, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::TEXT_DISPLAY, "TEXT_DISPLAY"},
                    {E::SCRIPT, "SCRIPT"}, {E::DECORATIVE, "DECORATIVE"}, {E::PICTORIAL, "PICTORIAL"});
SIDREL_PANOSE_TABLE(PanoseSherifStyle, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::COVE, "COVE"},
                    {E::OBTUSE_COVE, "OBTUSE_COVE"}, {E::SQUARE_COVE, "SQUARE_COVE"},
                    {E::OBTUSE_SQUARE_COVE, "OBTUSE_SQUARE_COVE"}, {E::SQUARE, "SQUARE"}, {E::THIN, "THIN"},
                    {E::BONE, "BONE"}, {E::EXAGGERATED, "EXAGGERATED"}, {E::TRIANGLE, "TRIANGLE"},
                    {E::NORMAL_SANS, "NORMAL_SANS"}, {E::OBTUSE_SANS, "OBTUSE_SANS"}, {E::PERP_SANS, "PERP_SANS"},
                    {E::FLARED, "FLARED"}, {E::ROUNDED, "ROUNDED"});
// The descriptions name the weight in a font's PostScript name.
SIDREL_PANOSE_TABLE(PanoseWeight, {E::ANY, "ANY", ""}, {E::NO_FIT, "NO_FIT", "Regular"},
                    {E::VERY_LIGHT, "VERY_LIGHT", ""}, {E::LIGHT, "LIGHT", "Light"}, {E::THIN, "THIN", "Thin"},
                    {E::BOOK, "BOOK", "Book"}, {E::MEDIUM, "MEDIUM", "Medium"}, {E::DEMI, "DEMI", "Demi"},
                    {E::BOLD, "BOLD", "Bold"}, {E::HEAVY, "HEAVY", "Heavy"}, {E::BLACK, "BLACK", "Black"},
                    {E::NORD, "NORD", "Nord"});
// Unlike the weight table, this and the tables after it give no descriptions.
SIDREL_PANOSE_TABLE(PanoseProportion, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::OLD_STYLE, "OLD_STYLE"},
                    {E::MODERN, "MODERN"}, {E::EVEN_WIDTH, "EVEN_WIDTH"}, {E::EXPANDED, "EXPANDED"},
                    {E::CONDENSED, "CONDENSED"}, {E::VERY_EXPANDED, "VERY_EXPANDED"},
                    {E::VERY_CONDENSED, "VERY_CONDENSED"}, {E::MONOSPACED, "MONOSPACED"});
SIDREL_PANOSE_TABLE(PanoseContrast, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::NONE, "NONE"},
                    {E::VERY_LOW, "VERY_LOW"}, {E::LOW, "LOW"}, {E::MEDIUM_LOW, "MEDIUM_LOW"}, {E::MEDIUM, "MEDIUM"},
                    {E::MEDIUM_HIGH, "MEDIUM_HIGH"}, {E::HIGH, "HIGH"}, {E::VERY_HIGH, "VERY_HIGH"});
SIDREL_PANOSE_TABLE(PanoseStrokeVariation, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::GRADUAL_DIAG, "GRADUAL_DIAG"},
                    {E::GRADUAL_TRAN, "GRADUAL_TRAN"}, {E::GRADUAL_VERT, "GRADUAL_VERT"},
                    {E::GRADUAL_HORZ, "GRADUAL_HORZ"}, {E::RAPID_VERT, "RAPID_VERT"}, {E::RAPID_HORZ, "RAPID_HORZ"},
                    {E::INSTANT_VERT, "INSTANT_VERT"});
SIDREL_PANOSE_TABLE(PanoseArmStyle, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::STRAIGHT_HORZ, "STRAIGHT_HORZ"},
                    {E::STRAIGHT_WEDGE, "STRAIGHT_WEDGE"}, {E::STRAIGHT_VERT, "STRAIGHT_VERT"},
                    {E::STRAIGHT_SINGLE_SERIF, "STRAIGHT_SINGLE_SERIF"},
                    {E::STRAIGHT_DOUBLE_SERIF, "STRAIGHT_DOUBLE_SERIF"}, {E::BENT_HORZ, "BENT_HORZ"},
                    {E::BENT_WEDGE, "BENT_WEDGE"}, {E::BENT_VERT, "BENT_VERT"},
                    {E::BENT_SINGLE_SERIF, "BENT_SINGLE_SERIF"}, {E::BENT_DOUBLE_SERIF, "BENT_DOUBLE_SERIF"});
SIDREL_PANOSE_TABLE(PanoseLetterform, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::NORMAL_CONTACT, "NORMAL_CONTACT"},
                    {E::NORMAL_WEIGHTED, "NORMAL_WEIGHTED"}, {E::NORMAL_BOXED, "NORMAL_BOXED"},
                    {E::NORMAL_FLATTENED, "NORMAL_FLATTENED"}, {E::NORMAL_ROUNDED, "NORMAL_ROUNDED"},
                    {E::NORMAL_OFF_CENTER, "NORMAL_OFF_CENTER"}, {E::NORMAL_SQUARE, "NORMAL_SQUARE"},
                    {E::OBLIQUE_CONTACT, "OBLIQUE_CONTACT"}, {E::OBLIQUE_WEIGHTED, "OBLIQUE_WEIGHTED"},
                    {E::OBLIQUE_BOXED, "OBLIQUE_BOXED"}, {E::OBLIQUE_FLATTENED, "OBLIQUE_FLATTENED"},
                    {E::OBLIQUE_ROUNDED, "OBLIQUE_ROUNDED"}, {E::OBLIQUE_OFF_CENTER, "OBLIQUE_OFF_CENTER"},
                    {E::OBLIQUE_SQUARE, "OBLIQUE_SQUARE"});
SIDREL_PANOSE_TABLE(PanoseMidLine, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::STANDARD_TRIMMED, "STANDARD_TRIMMED"},
                    {E::STANDARD_POINTED, "STANDARD_POINTED"}, {E::STANDARD_SERIFED, "STANDARD_SERIFED"},
                    {E::HIGH_TRIMMED, "HIGH_TRIMMED"}, {E::HIGH_POINTED, "HIGH_POINTED"},
                    {E::HIGH_SERIFED, "HIGH_SERIFED"}, {E::CONSTANT_TRIMMED, "CONSTANT_TRIMMED"},
                    {E::CONSTANT_POINTED, "CONSTANT_POINTED"}, {E::CONSTANT_SERIFED, "CONSTANT_SERIFED"},
                    {E::LOW_TRIMMED, "LOW_TRIMMED"}, {E::LOW_POINTED, "LOW_POINTED"}, {E::LOW_SERIFED, "LOW_SERIFED"});
// This is the last table; the helper macro is undefined right after it, so it is not left defined
// for files that include this header.
SIDREL_PANOSE_TABLE(PanoseXHeight, {E::ANY, "ANY"}, {E::NO_FIT, "NO_FIT"}, {E::CONSTANT_SMALL, "CONSTANT_SMALL"},
                    {E::CONSTANT_STD, "CONSTANT_STD"}, {E::CONSTANT_LARGE, "CONSTANT_LARGE"},
                    {E::DUCKING_SMALL, "DUCKING_SMALL"}, {E::DUCKING_STD, "DUCKING_STD"},
                    {E::DUCKING_LARGE, "DUCKING_LARGE"});

#undef SIDREL_PANOSE_TABLE

}  // namespace sidrel
