#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sidrel::pdf {

// A font encoding dictionary: a base encoding and code-to-glyph differences.
struct WidgetEncoding {
    std::string BaseEncoding;  // "WinAnsiEncoding" etc.; empty for none
    std::map<int, std::string> Differences;

    void setDifference(int code, std::string glyphName) { Differences[code] = std::move(glyphName); }
};

// The values of a font descriptor; an absent value is not written.
struct WidgetFontDescriptor {
    std::optional<int> Ascent;
    int AvgWidth = 0;
    std::optional<int> CapHeight;
    std::string CharSet;
    std::optional<int> Descent;
    std::optional<int> Flags;
    std::optional<int> FontBBoxX1;
    std::optional<int> FontBBoxX2;
    std::optional<int> FontBBoxY1;
    std::optional<int> FontBBoxY2;
    std::string FontFamily;
    std::vector<std::uint8_t> FontFile;
    std::vector<std::uint8_t> FontFile2;
    std::vector<std::uint8_t> FontFile3;
    std::string FontName;
    std::optional<std::string> FontStretch;
    std::optional<int> FontWeight;
    std::optional<double> ItalicAngle;
    int Leading = 0;
    int MaxWidth = 0;
    std::optional<int> MissingWidth;
    std::optional<int> StemH;
    std::optional<int> StemV;
    std::optional<int> XHeight;
};

enum class WidgetFontKind { Simple, Composite, CID };

// A font of the widget, found by its resource name. A simple font carries
// its encoding, widths and descriptor; a composite font its descendant
// font and encoding; a CID font only the common part.
struct WidgetFont {
    explicit WidgetFont(WidgetFontKind kind) : Kind(kind)
    {
        if (kind == WidgetFontKind::Composite)
            DescendantFonts = std::make_unique<WidgetFont>(WidgetFontKind::CID);
    }

    WidgetFontKind Kind;
    std::string BaseFont;
    std::string ResourceName;
    std::string Subtype = "Type1";
    std::optional<std::vector<std::uint8_t>> ToUnicode;

    // Simple fonts.
    std::optional<std::string> Encoding;
    std::shared_ptr<WidgetEncoding> EncodingObject;
    std::optional<int> FirstChar;
    std::unique_ptr<WidgetFontDescriptor> FontDescriptor;
    std::string FontName;
    std::optional<int> LastChar;
    std::optional<std::vector<std::int32_t>> Widths;

    // Composite fonts (Encoding above holds the CMap name).
    std::unique_ptr<WidgetFont> DescendantFonts;
    std::vector<std::uint8_t> EncodingData;
};

// One object registered with the widget's fonts: a font, or an encoding
// that a font refers to.
struct WidgetFontObject {
    std::shared_ptr<WidgetFont> font;
    std::shared_ptr<WidgetEncoding> encoding;
};

}  // namespace sidrel::pdf
