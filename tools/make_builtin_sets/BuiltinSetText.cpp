/*
 * Produces the text of the built-in parameter sets as XML with CRLF line ends and two-space
 * indentation. XmlText collects that text: open and close change the indent depth, and take
 * returns everything without the final CRLF. visibleSetText writes the root, the XAdES format and
 * then a PDF widget. The widget holds the base64 background JPEG and its 1-bit mask, two fonts
 * from fixed descriptors plus the caller's width tables, and three positioned texts whose font
 * references match the fonts' resource names. ksefSetText writes only the root and an enveloping
 * XAdES block with its data-object format.
 */
#include "BuiltinSetText.h"

#include "BannerPainter.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace sidrel::tools {
namespace {

constexpr int kFirstChar = 30;
constexpr int kLastChar = 255;

// The element layout of the parameters writer: one element a line, two
// spaces per level, CRLF, empty elements as `<X />`, no line break after
// the root's end tag.
class XmlText {
public:
    // The tag is written at the current depth and the depth is raised afterwards, so child
    // elements are indented two more spaces. Each open needs a later close with the same name.
    void open(std::string_view name, std::string_view attributes = {})
    {
        std::string tag = std::string("<").append(name);
        if (!attributes.empty())
            tag.append(" ").append(attributes);
        line(tag + ">");
        ++depth_;
    }
    void close(std::string_view name)
    {
        // The depth is lowered before the end tag is written, so the end tag lines up with its
        // start tag.
        --depth_;
        line(std::string("</").append(name).append(">"));
    }
    void empty(std::string_view name) { line(std::string("<").append(name).append(" />")); }
    void value(std::string_view name, std::string_view text)
    {
        line(std::string("<").append(name).append(">").append(escaped(text)).append("</").append(name).append(">"));
    }
    void value(std::string_view name, int number) { value(name, std::to_string(number)); }
    void value(std::string_view name, bool flag) { value(name, std::string_view(flag ? "true" : "false")); }
    // to_chars without a format gives the shortest text that reads back to the same double. For
    // example, 1.7 becomes "1.7", 11.0 becomes "11" and 0.0 becomes "0".
    void number(std::string_view name, double number)
    {
        std::array<char, 32> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        value(name, std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
    }
    // The text is appended as given, with no indent and no line end, so the caller must supply the
    // CRLF.
    void raw(std::string_view text) { text_ += text; }
    std::string take()
    {
        // Only the CRLF after the root's end tag is removed, which keeps the rule of no line break
        // after the root.
        if (text_.ends_with("\r\n"))
            text_.resize(text_.size() - 2);
        return std::move(text_);
    }

private:
    // Only &, < and > are replaced. Text values pass through this function, but attribute strings
    // given to open do not.
    static std::string escaped(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
            }
        }
        return out;
    }
    void line(std::string_view text)
    {
        text_.append(static_cast<std::size_t>(depth_) * 2, ' ');
        text_ += text;
        text_ += "\r\n";
    }

    std::string text_;
    int depth_ = 0;
};

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes becomes four characters. For the 77000-byte mask that is
    // 25667 groups, or 102668 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold one or two bytes. The missing positions are read as zero bits
        // and their output characters become '='. With two bytes left, the third character still
        // uses bits 6–11 and only the fourth is '='.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

void openRoot(XmlText& xml)
{
    // The declaration is written through raw so it is not indented and does not count as an
    // element. The open call that follows leaves the depth at 1 for the root's children.
    xml.raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    xml.open("Parameters", std::string("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"") +
                               kParametersNamespace + " ..\\Schemes\\Parameters.xsd\" xmlns=\"" +
                               kParametersNamespace + "\"");
}

// Windows-1250 codes of the Polish letters and their PDF glyph names.
struct Difference {
    int code;
    const char* name;
};
// These 18 codes are written as Differences entries on top of WinAnsiEncoding, so each byte is
// drawn with the named glyph.
constexpr Difference kDifferences1250To1252[] = {
    {143, "Zacute"}, {159, "zacute"},  {140, "Sacute"},  {156, "sacute"},  {202, "Eogonek"},    {234, "eogonek"},
    {198, "Cacute"}, {230, "cacute"},  {209, "Nacute"},  {241, "nacute"},  {211, "Oacute"},     {243, "oacute"},
    {163, "Lslash"}, {179, "lslash"},  {165, "Aogonek"}, {185, "aogonek"}, {175, "Zdotaccent"}, {191, "zdotaccent"},
};

struct FontDescriptor {
    int ascent, avgWidth, capHeight, bboxX1, bboxX2, bboxY1, weight, leading, maxWidth, xHeight;
};

struct SimpleFont {
    const char* baseFont;
    const char* resourceName;
    const char* fontName;
    FontDescriptor descriptor;
};

constexpr SimpleFont kRegularFont{"Arial", "font1", "WATXKY+Arial", {11, 7, 8, -10, 30, 16, 400, 2, 40, 4}};
constexpr SimpleFont kBoldFont{"Arial-Bold", "font2", "SUVPRN+Arial", {9, 6, 7, -8, 26, 14, 700, 3, 34, 3}};

void writeFont(XmlText& xml, const SimpleFont& font, const std::vector<int>& widths)
{
    // The fixed range is 30 to 255, so 226 widths are required. The same range is written below as
    // FirstChar and LastChar.
    if (widths.size() != kLastChar - kFirstChar + 1)
        throw std::logic_error("a font needs one width per code from 30 to 255");
    const FontDescriptor& d = font.descriptor;
    xml.open("Font");
    xml.open("SimpleFont");
    xml.value("BaseFont", std::string_view(font.baseFont));
    xml.value("ResourceName", std::string_view(font.resourceName));
    xml.value("Subtype", std::string_view("TrueType"));
    xml.open("EncodingObject");
    xml.value("BaseEncoding", std::string_view("WinAnsiEncoding"));
    for (const auto& difference : kDifferences1250To1252) {
        xml.open("Differences");
        xml.value("Code", difference.code);
        xml.value("Name", std::string_view(difference.name));
        xml.close("Differences");
    }
    xml.close("EncodingObject");
    xml.value("FirstChar", kFirstChar);
    xml.open("FontDescriptor");
    xml.value("Ascent", d.ascent);
    xml.value("AvgWidth", d.avgWidth);
    xml.value("CapHeight", d.capHeight);
    // Descent, Flags and FontBBoxY2 are written with the same fixed values for both fonts; only
    // the other descriptor fields come from the font's table.
    xml.value("Descent", -3);
    xml.value("Flags", 32);
    xml.value("FontBBoxX1", d.bboxX1);
    xml.value("FontBBoxX2", d.bboxX2);
    xml.value("FontBBoxY1", d.bboxY1);
    xml.value("FontBBoxY2", -5);
    xml.value("FontFamily", std::string_view("Arial"));
    xml.value("FontName", std::string_view("Arial"));
    xml.value("FontWeight", d.weight);
    xml.number("ItalicAngle", 0.0);
    xml.value("Leading", d.leading);
    xml.value("MaxWidth", d.maxWidth);
    xml.value("XHeight", d.xHeight);
    xml.close("FontDescriptor");
    xml.value("FontName", std::string_view(font.fontName));
    xml.value("LastChar", kLastChar);
    xml.open("Widths");
    // Each width becomes its own <int> element, in code order starting at FirstChar.
    for (int width : widths)
        xml.value("int", width);
    xml.close("Widths");
    xml.close("SimpleFont");
    xml.close("Font");
}

struct CustomText {
    const char* fontResourceName;
    double fontSizeX, fontSizeY;
    const char* text;
    double x, y;
};

// Each FontResourceName must match the ResourceName of one font written by writeFont ("font1" or
// "font2"). The %…% parts are written verbatim, as placeholders.
constexpr CustomText kCustomTexts[] = {
    {"font1", 1.7, 11, "Elektronicznie podpisane przez", 7, 48},
    {"font2", 2.4, 15, "%SubjectCommonName%", 7, 27},
    {"font1", 1.7, 11, "%SigningTime% UTC", 7, 8},
};

void writeBackground(XmlText& xml, const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& maskBits)
{
    xml.open("Background");
    // The JPEG and the mask are both sized kBannerWidth × kBannerHeight, so one Width and Height
    // pair describes each of them.
    xml.value("Data", base64(jpeg));
    xml.value("Height", kBannerHeight);
    xml.value("ImageType", std::string_view("JPEG"));
    xml.open("MaskImage");
    xml.value("BitsPerComponent", 1);
    xml.value("ColorSpaceType", std::string_view("None"));
    xml.value("Data", base64(maskBits));
    xml.value("Height", kBannerHeight);
    xml.value("ImageType", std::string_view("Mask"));
    xml.value("Width", kBannerWidth);
    xml.close("MaskImage");
    xml.value("Width", kBannerWidth);
    xml.close("Background");
}

}  // namespace

// The elements are written in a fixed order: XAdES, then the PAdES widget with background, fonts
// and texts, then an empty CAdES. The widths must hold 226 entries per font, or writeFont throws
// std::logic_error.
std::string visibleSetText(const std::vector<std::uint8_t>& backgroundJpeg, const std::vector<std::uint8_t>& maskBits,
                           const SetFontWidths& widths)
{
    XmlText xml;
    openRoot(xml);
    xml.open("XAdES");
    xml.open("Signature");
    xml.value("Format", std::string_view("Enveloped"));
    xml.close("Signature");
    xml.close("XAdES");
    xml.open("PAdES");
    xml.empty("Signature");
    xml.open("Widget");
    xml.value("AutoPos", false);
    xml.value("AutoSize", false);
    xml.value("AutoText", false);
    writeBackground(xml, backgroundJpeg, maskBits);
    xml.value("BackgroundStyle", std::string_view("Custom"));
    writeFont(xml, kRegularFont, widths.regular);
    writeFont(xml, kBoldFont, widths.bold);
    for (const auto& text : kCustomTexts) {
        xml.open("CustomText");
        xml.value("FontResourceName", std::string_view(text.fontResourceName));
        xml.number("FontSizeX", text.fontSizeX);
        xml.number("FontSizeY", text.fontSizeY);
        xml.value("Text", std::string_view(text.text));
        xml.number("X", text.x);
        xml.number("Y", text.y);
        xml.close("CustomText");
    }
    xml.value("Height", 38);
    xml.value("HideDefaultText", true);
    xml.value("OffsetX", 300);
    xml.value("OffsetY", 50);
    xml.value("ShowOnAllPages", false);
    xml.value("ShowTimestamp", false);
    xml.value("Width", 250);
    xml.close("Widget");
    xml.close("PAdES");
    xml.empty("CAdES");
    xml.close("Parameters");
    return xml.take();
}

// Unlike the visible sets, this set has no widget, background or fonts. PAdES and CAdES are
// written as empty elements.
std::string ksefSetText()
{
    XmlText xml;
    openRoot(xml);
    xml.open("XAdES");
    xml.open("Signature");
    xml.value("Format", std::string_view("Enveloping"));
    xml.open("DataObjectFormat");
    xml.value("Description", std::string_view("Dokument w formacie xml [XML]"));
    xml.value("MimeType", std::string_view("text/plain"));
    xml.value("Encoding", std::string_view("http://www.w3.org/2000/09/xmldsig#base64"));
    xml.close("DataObjectFormat");
    xml.close("Signature");
    xml.close("XAdES");
    xml.empty("PAdES");
    xml.empty("CAdES");
    xml.close("Parameters");
    return xml.take();
}

}  // namespace sidrel::tools
