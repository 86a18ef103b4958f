/*
 * Builds the appearance of a signature widget as objects of an incremental PDF update. form()
 * builds the drawing once into drawing_ by stacking the background, the placed images, the custom
 * texts and, when enabled, the default texts. It then wraps those operators into one form XObject
 * per rotation, with a /Resources dictionary listing every font and image the drawing used. The
 * use* methods hand out resource names and write each font or image on first use. fonts_ and
 * images_ map names to object numbers, and written_ maps the address of a shared source (an image,
 * an encoding, a default font name) to its object. Because resources are collected while drawing,
 * the drawing has to exist before the resource dictionary is written, and form() keeps that order.
 */
#include "pdf/WidgetAppearance.h"

#include "base/CodePage.h"
#include "base/GeneralDateTime.h"
#include "pdf/DefaultTextFont.h"
#include "pdf/PdfSyntax.h"

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>

#include <algorithm>
#include <optional>

namespace sidrel::pdf {
namespace {

// Preferred resource names of the regular and bold default fonts; the addresses of these two
// entries also serve as keys in written_.
constexpr const char* kDefaultFontNames[] = {"SidrelHelvetica", "SidrelHelveticaBold"};
// Ascent and line pitch of the default texts, in em.
constexpr double kAscent = 0.93;
constexpr double kLinePitch = 1.2;
// Upper limit of the automatic size of the default texts.
constexpr double kMaxDefaultFontSize = 14;

std::string num(double value)
{
    return number(value);
}

std::string ref(int object)
{
    return IncrementalUpdate::reference(object);
}

// The length is passed explicitly, so zero bytes inside the data are kept.
std::string bytesOf(const std::vector<std::uint8_t>& data)
{
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// Deflates `data` through a qpdf pipeline in which Pl_Flate feeds its output into Pl_String, which
// appends it to `compressed`; the result is complete only after finish() flushes the last block.
std::string compress(std::string_view data)
{
    std::string compressed;
    // The sink is declared first because the flate stage holds a pointer to it and must be
    // destroyed before it.
    Pl_String sink("widget", nullptr, compressed);
    Pl_Flate flate("widget", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    return compressed;
}

// The bytes of a literal-string body (backslash escapes undone).
std::string literalBytes(std::string_view body)
{
    std::string bytes;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Plain characters are copied, and a lone backslash at the very end of the body is kept as
        // it is.
        if (body[i] != '\\' || i + 1 >= body.size()) {
            bytes += body[i];
            continue;
        }
        // `i` now points at the escaped character; escapes not listed below, such as \( \) or \\,
        // fall to the default and yield the character itself.
        const char next = body[++i];
        switch (next) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        default:
            if (next >= '0' && next <= '7') {
                int value = 0;
                int digits = 0;
                // Reads up to three octal digits, starting with the one just read: \101 gives 65,
                // \7 gives 7, and \1234 gives 83 (from \123) followed by a literal '4'.
                while (digits < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7') {
                    value = value * 8 + (body[i] - '0');
                    ++i;
                    ++digits;
                }
                // The loop stops one past the last digit; stepping back lets the outer ++i land on
                // that character.
                --i;
                // Masked to one byte, so \777 (511) becomes 255.
                bytes += static_cast<char>(value & 0xFF);
            } else {
                bytes += next;
            }
        }
    }
    return bytes;
}

// Width of the bytes in thousandths of the font size, by the font's widths.
double textWidth(const WidgetFont& font, std::string_view bytes)
{
    // Only a simple font with a non-empty widths array is measured; every other font counts 500
    // per byte, so four bytes give 2000, which is two em.
    if (font.Kind != WidgetFontKind::Simple || !font.Widths || font.Widths->empty())
        return 500.0 * static_cast<double>(bytes.size());
    const int first = font.FirstChar.value_or(0);
    const int missing = font.FontDescriptor ? font.FontDescriptor->MissingWidth.value_or(0) : 0;
    double total = 0;
    for (char c : bytes) {
        // Byte codes index Widths from FirstChar: with FirstChar 32, 'A' (65) reads Widths[33];
        // codes outside the array count the descriptor's MissingWidth, or 0 without one.
        const int index = static_cast<unsigned char>(c) - first;
        total += index >= 0 && index < static_cast<int>(font.Widths->size())
                     ? (*font.Widths)[static_cast<std::size_t>(index)]
                     : missing;
    }
    return total;
}

// RGB and None both give /DeviceRGB, so an image with no colour space is written as RGB wherever a
// colour space is written.
std::string colorSpaceName(WidgetColorSpace space)
{
    switch (space) {
    case WidgetColorSpace::Gray: return "/DeviceGray";
    case WidgetColorSpace::CMYK: return "/DeviceCMYK";
    case WidgetColorSpace::RGB:
    case WidgetColorSpace::None: break;
    }
    return "/DeviceRGB";
}

bool isMaskType(WidgetImageType type)
{
    return type == WidgetImageType::Mask || type == WidgetImageType::MaskInverted;
}

// A name not yet among `used`: `preferred`, else `stem` with a number.
std::string freeName(const std::map<std::string, int>& used, const std::string& preferred, const std::string& stem)
{
    // An empty preferred name always goes to the numbered stem.
    if (!preferred.empty() && used.count(preferred) == 0)
        return preferred;
    // Counts up from 1 until a name is free: with SidrelImage1 taken, the stem SidrelImage gives
    // SidrelImage2.
    for (int n = 1;; ++n) {
        std::string candidate = stem + std::to_string(n);
        if (used.count(candidate) == 0)
            return candidate;
    }
}

std::string subsetTagRemoved(const std::string& name)
{
    // Only a '+' at index 6 counts as a subset tag: "ABCDEF+Arial" gives "Arial", while "Arial" or
    // "A+B" comes back unchanged.
    const std::size_t plus = name.find('+');
    return plus == 6 ? name.substr(7) : name;
}

// One piece of a default-text line: bold selects the bold default font, givenSize is the widget's
// size for that kind of text, and size is filled in during layout.
struct TextRun {
    bool bold = false;
    std::optional<double> givenSize;
    std::string bytes;  // Windows-1250
    double size = 0;
};

}  // namespace

// Only stores the references; nothing is written to the update before form() is called.
WidgetAppearance::WidgetAppearance(const WidgetProps& widget, DateTime signingTime, IncrementalUpdate& update)
    : widget_(widget), signingTime_(signingTime), update_(update)
{
}

int WidgetAppearance::form(double width, double height, int rotation)
{
    // A rotation already written returns its object, so repeated calls add no objects.
    if (const auto found = forms_.find(rotation); found != forms_.end())
        return found->second;
    // The drawing is built once, with the first call's size, and the same operators serve every
    // rotation; building it also registers the fonts and images listed below.
    if (!drawn_) {
        drawing_ = drawing(width, height);
        drawn_ = true;
    }
    std::string entries = " /Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " + num(width) + " " + num(height) + "]";
    // The matrices turn the form counterclockwise about the origin; any rotation other than 90,
    // 180 or 270 is written without /Matrix, like 0.
    switch (rotation) {
    case 90: entries += " /Matrix [0 1 -1 0 0 0]"; break;
    case 180: entries += " /Matrix [-1 0 0 -1 0 0]"; break;
    case 270: entries += " /Matrix [0 -1 1 0 0 0]"; break;
    default: break;
    }
    entries += " /Resources << /ProcSet [/PDF /Text /ImageB /ImageC /ImageI]";
    // fonts_ and images_ are std::map, so the resources are listed in name order.
    if (!fonts_.empty()) {
        entries += " /Font <<";
        for (const auto& [resource, object] : fonts_)
            entries += " " + name(resource) + " " + ref(object);
        entries += " >>";
    }
    if (!images_.empty()) {
        entries += " /XObject <<";
        for (const auto& [resource, object] : images_)
            entries += " " + name(resource) + " " + ref(object);
        entries += " >>";
    }
    entries += " >>";
    const int object = update_.newObject();
    // With CompressWidgetData the operators are deflated and the dictionary names /FlateDecode;
    // otherwise they are stored unfiltered.
    if (widget_.CompressWidgetData)
        update_.setStream(object, 0, entries + " /Filter /FlateDecode", compress(drawing_));
    else
        update_.setStream(object, 0, entries, drawing_);
    forms_[rotation] = object;
    return object;
}

std::string WidgetAppearance::drawing(double width, double height)
{
    // Clips everything to the box; the outer q/Q pair keeps the clip and every later state change
    // inside the form.
    std::string ops = "q\n0 0 " + num(width) + " " + num(height) + " re W n\n";
    ops += backgroundOperators(width, height);
    ops += imageOperators(width, height);
    ops += customTextOperators(width, height);
    // Default texts come last, drawn over the background, images and custom texts, and only when
    // AutoText is set and HideDefaultText is not.
    if (widget_.AutoText && !widget_.HideDefaultText)
        ops += defaultTextOperators(width, height);
    ops += "Q\n";
    return ops;
}

std::string WidgetAppearance::backgroundOperators(double width, double height)
{
    switch (widget_.BackgroundStyle) {
    case WidgetBackgroundStyle::NoBackground:
        return {};
    case WidgetBackgroundStyle::Default:
        // A box of at most one point in either direction gets no default background, since the
        // inset rectangle would be empty.
        if (width <= 1 || height <= 1)
            return {};
        // Fills and strokes a rectangle inset by half the 1-point line width, so the whole stroke
        // lies inside the box.
        return "q 0.96 0.97 0.99 rg 0.3 0.38 0.52 RG 1 w 0.5 0.5 " + num(width - 1) + " " + num(height - 1) +
               " re B Q\n";
    case WidgetBackgroundStyle::Custom:
        break;
    }
    const WidgetImage& background = widget_.Background;
    if (background.empty())
        return {};
    const std::string resource = useImage(background, "SidrelBackground");
    double drawnWidth = width;
    double drawnHeight = height;
    double x = 0;
    double y = 0;
    // Without stretching, the image keeps its aspect ratio and is centred: a 400×100 image in a
    // 200×100 box gets scale min(0.5, 1) = 0.5 and is drawn 200×50 at (0, 25). Width and Height
    // are positive here because empty() excluded zero or negative values.
    if (!widget_.AutoStretchBackground) {
        const double scale = std::min(width / background.Width, height / background.Height);
        drawnWidth = background.Width * scale;
        drawnHeight = background.Height * scale;
        x = (width - drawnWidth) / 2;
        y = (height - drawnHeight) / 2;
    }
    return "q " + num(drawnWidth) + " 0 0 " + num(drawnHeight) + " " + num(x) + " " + num(y) + " cm " +
           name(resource) + " Do Q\n";
}

std::string WidgetAppearance::imageOperators(double width, double height)
{
    // A grid unit is StretchX when that is positive, else a 64th of the box: a box 128 wide gives
    // 2 per unit.
    const double unitX = widget_.StretchX.value_or(0) > 0 ? *widget_.StretchX : width / kGridUnits;
    const double unitY = widget_.StretchY.value_or(0) > 0 ? *widget_.StretchY : height / kGridUnits;
    std::string ops;
    for (const auto& placed : widget_.Images) {
        // Images without data, or with a size that is zero, negative or NaN, are skipped.
        if (placed.image.empty() || !(placed.SizeX > 0) || !(placed.SizeY > 0))
            continue;
        const std::string resource = useImage(placed.image, placed.image.ResourceName);
        // Image space is the unit square, so the cm matrix scales it to SizeX×SizeY units and
        // moves it to (X, Y) units from the lower left.
        ops += "q " + num(placed.SizeX * unitX) + " 0 0 " + num(placed.SizeY * unitY) + " " + num(placed.X * unitX) +
               " " + num(placed.Y * unitY) + " cm " + name(resource) + " Do Q\n";
    }
    return ops;
}

std::string WidgetAppearance::customTextOperators(double width, double height)
{
    const double unitX = widget_.StretchX.value_or(0) > 0 ? *widget_.StretchX : width / kGridUnits;
    const double unitY = widget_.StretchY.value_or(0) > 0 ? *widget_.StretchY : height / kGridUnits;
    std::string ops;
    for (const auto& text : widget_.CustomText) {
        // The font size follows the vertical unit; a FontSizeX of zero or less makes the width
        // equal to the height, which is Tz 100.
        const double fontSize = text.FontSizeY * unitY;
        if (text.Text.empty() || !(fontSize > 0))
            continue;
        double horizontalSize = text.FontSizeX > 0 ? text.FontSizeX * unitX : fontSize;
        const WidgetFont* font = widget_.findFont(text.FontResourceName);
        // A font resource name the widget does not know falls back to the regular default font.
        const std::string resource = font ? useFont(font, text.FontResourceName) : useDefaultFont(false);
        // Text holds a literal-string body: it is written unchanged between the parentheses below,
        // and only its decoded bytes are measured.
        const std::string bytes = literalBytes(text.Text);
        const double x = text.X * unitX;
        const double y = text.Y * unitY;
        const double advance =
            (font ? pdf::textWidth(*font, bytes) : defaultfont::textWidth(false, bytes)) / 1000.0 * horizontalSize;
        // Text that would run past the right edge is squeezed horizontally to end there: size 10,
        // box width 100, x 10 and an advance of 120 give 10 × 90 / 120 = 7.5, written as Tz 75.
        // Text starting at or beyond the right edge is not squeezed.
        if (advance > 0 && x + advance > width && width - x > 0)
            horizontalSize *= (width - x) / advance;
        // The black fill colour is set once, before the first text, and only when some text is
        // drawn.
        if (ops.empty())
            ops += "0 g\n";
        ops += "BT " + name(resource) + " " + num(fontSize) + " Tf " + num(100 * horizontalSize / fontSize) + " Tz " +
               num(x) + " " + num(y) + " Td (" + text.Text + ") Tj ET\n";
    }
    return ops;
}

std::string WidgetAppearance::defaultTextOperators(double width, double height)
{
    const CodePage& codePage = CodePage::windows1250();
    std::vector<std::vector<TextRun>> lines;
    if (!widget_.Header.empty())
        lines.push_back({TextRun{true, widget_.TitleFontSize, codePage.fromUtf8(widget_.Header)}});
    // Adds one line made of a regular caption followed by a bold value. A value gets its CR LF
    // breaks turned into ", " and, after a caption, a leading blank; a line with neither caption
    // nor value is left out.
    const auto captioned = [&](const std::string& caption, std::string value) {
        // The search resumes at the replaced spot; ", " contains no CR LF, so no break is missed
        // or replaced twice.
        for (std::size_t at = value.find("\r\n"); at != std::string::npos; at = value.find("\r\n", at))
            value.replace(at, 2, ", ");
        if (caption.empty() && value.empty())
            return;
        std::vector<TextRun> line;
        if (!caption.empty())
            line.push_back({false, widget_.SectionTitleFontSize, codePage.fromUtf8(caption)});
        if (!value.empty())
            line.push_back({true, widget_.SectionTextFontSize, codePage.fromUtf8((caption.empty() ? "" : " ") + value)});
        lines.push_back(std::move(line));
    };
    captioned(widget_.SignerCaption, widget_.SignerInfo);
    captioned(widget_.AlgorithmCaption, widget_.AlgorithmInfo);
    if (widget_.ShowTimestamp) {
        // A DateCaptionFormat, when set, formats the signing time by its pattern; otherwise the
        // general form is used with " UTC" appended.
        const std::string time = widget_.DateCaptionFormat
                                     ? formatDateTimePattern(signingTime_, *widget_.DateCaptionFormat)
                                     : formatGeneralDateTime(signingTime_) + " UTC";
        lines.push_back({TextRun{false, widget_.TimestampFontSize, codePage.fromUtf8(time)}});
    }
    if (lines.empty())
        return {};

    // The margin is 8% of the shorter side, kept between 1 and 6: a 200×60 box gives 4.8, a
    // 300×100 box gives 6.
    const double margin = std::clamp(std::min(width, height) * 0.08, 1.0, 6.0);
    const double availableWidth = width - 2 * margin;
    const double availableHeight = height - 2 * margin;
    // A box too small for its margins gets no default text; the negated tests also reject NaN.
    if (!(availableWidth > 0) || !(availableHeight > 0))
        return {};
    // One size for every line that has no size of its own: as large as the
    // box allows, both ways.
    double autoSize = std::min(kMaxDefaultFontSize, availableHeight / (kLinePitch * static_cast<double>(lines.size())));
    for (const auto& line : lines) {
        double em = 0;
        for (const auto& run : line)
            em += defaultfont::textWidth(run.bold, run.bytes) / 1000.0;
        if (em > 0)
            autoSize = std::min(autoSize, availableWidth / em);
    }

    std::string ops = "0 g\n";
    double top = height - margin;
    for (auto& line : lines) {
        double lineSize = 0;
        double lineWidth = 0;
        for (auto& run : line) {
            // A run keeps its own positive given size unless AutoFontSize is set; every other run
            // takes autoSize, and the tallest run sets the height of the line.
            run.size = !widget_.AutoFontSize && run.givenSize && *run.givenSize > 0 ? *run.givenSize : autoSize;
            lineSize = std::max(lineSize, run.size);
            lineWidth += defaultfont::textWidth(run.bold, run.bytes) / 1000.0 * run.size;
        }
        // The first baseline lies one ascent below the top margin; each following line starts
        // kLinePitch times the previous line's size lower.
        const double baseline = top - kAscent * lineSize;
        // A line wider than the box, which given sizes can produce, is compressed horizontally:
        // 150 wide in 120 available gives Tz 80.
        const double scale = lineWidth > availableWidth ? 100 * availableWidth / lineWidth : 100;
        ops += "BT " + num(scale) + " Tz " + num(margin) + " " + num(baseline) + " Td";
        // Each run switches font and size inside one text object, so the runs follow one another
        // on the same baseline.
        for (const auto& run : line)
            ops += " " + name(useDefaultFont(run.bold)) + " " + num(run.size) + " Tf " + literalString(run.bytes) +
                   " Tj";
        ops += " ET\n";
        top -= kLinePitch * lineSize;
    }
    return ops;
}

std::string WidgetAppearance::useFont(const WidgetFont* font, const std::string& resourceName)
{
    // Fonts are keyed by resource name: the first font seen under a name is written, and later
    // uses of that name reuse its object.
    if (fonts_.count(resourceName) == 0)
        fonts_[resourceName] = writeFont(*font);
    return resourceName;
}

std::string WidgetAppearance::useDefaultFont(bool bold)
{
    // The address of the entry in kDefaultFontNames identifies each default font in written_,
    // distinct from the image and encoding addresses stored there.
    const void* key = &kDefaultFontNames[bold ? 1 : 0];
    // Once written, a default font's resource name is found again through its object number in
    // fonts_.
    if (const auto found = written_.find(key); found != written_.end()) {
        for (const auto& [resource, object] : fonts_)
            if (object == found->second)
                return resource;
    }
    // If a widget font already holds the default name, a numbered form such as SidrelHelvetica1 is
    // used.
    const std::string resource = freeName(fonts_, kDefaultFontNames[bold ? 1 : 0], kDefaultFontNames[bold ? 1 : 0]);
    const int object = update_.newObject();
    update_.setObject(object, 0,
                      std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                          (bold ? "Helvetica-Bold" : "Helvetica") +
                          " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences " +
                          std::string(defaultfont::differencesArray()) + " >> >>");
    written_[key] = object;
    fonts_[resource] = object;
    return resource;
}

std::string WidgetAppearance::useImage(const WidgetImage& image, const std::string& preferredName)
{
    // An image is recognised by its address, so one WidgetImage used twice shares one object,
    // while two equal copies are written twice.
    if (const auto found = written_.find(&image); found != written_.end()) {
        for (const auto& [resource, object] : images_)
            if (object == found->second)
                return resource;
    }
    // Images without a usable resource name get SidrelImage1, SidrelImage2 and so on.
    const std::string resource = freeName(images_, preferredName, "SidrelImage");
    const int object = writeImage(image);
    written_[&image] = object;
    images_[resource] = object;
    return resource;
}

int WidgetAppearance::writeEncoding(const WidgetEncoding& encoding)
{
    // Encodings shared by several fonts through EncodingObject are written once, keyed by their
    // address.
    if (const auto found = written_.find(&encoding); found != written_.end())
        return found->second;
    std::string body = "<< /Type /Encoding";
    if (!encoding.BaseEncoding.empty())
        body += " /BaseEncoding " + name(encoding.BaseEncoding);
    if (!encoding.Differences.empty()) {
        body += " /Differences [";
        // Differences is ordered by code, and a code number is written only where consecutive
        // codes break: {32 space, 33 exclam, 40 parenleft} gives [32 /space /exclam 40
        // /parenleft].
        int expected = -1;
        for (const auto& [code, glyph] : encoding.Differences) {
            if (code != expected)
                body += (expected == -1 ? "" : " ") + std::to_string(code);
            body += " " + name(glyph);
            expected = code + 1;
        }
        body += "]";
    }
    body += " >>";
    const int object = update_.newObject();
    update_.setObject(object, 0, std::move(body));
    written_[&encoding] = object;
    return object;
}

int WidgetAppearance::writeFontDescriptor(const WidgetFontDescriptor& d, const std::string& fontName)
{
    // Flags defaults to 32; descriptors are not cached, so each call writes a new object.
    std::string body = "<< /Type /FontDescriptor /FontName " + name(fontName) +
                       " /Flags " + std::to_string(d.Flags.value_or(32));
    // The box is written only when all four values are known, each pair put in order, so X1 = 500
    // and X2 = -10 give -10 and 500; otherwise the box is [0 0 0 0].
    if (d.FontBBoxX1 && d.FontBBoxX2 && d.FontBBoxY1 && d.FontBBoxY2)
        body += " /FontBBox [" + std::to_string(std::min(*d.FontBBoxX1, *d.FontBBoxX2)) + " " +
                std::to_string(std::min(*d.FontBBoxY1, *d.FontBBoxY2)) + " " +
                std::to_string(std::max(*d.FontBBoxX1, *d.FontBBoxX2)) + " " +
                std::to_string(std::max(*d.FontBBoxY1, *d.FontBBoxY2)) + "]";
    else
        body += " /FontBBox [0 0 0 0]";
    // ItalicAngle, Ascent, Descent, CapHeight and StemV are always written, with 0 for absent
    // values.
    body += " /ItalicAngle " + num(d.ItalicAngle.value_or(0)) + " /Ascent " + std::to_string(d.Ascent.value_or(0)) +
            " /Descent " + std::to_string(d.Descent.value_or(0)) + " /CapHeight " +
            std::to_string(d.CapHeight.value_or(0)) + " /StemV " + std::to_string(d.StemV.value_or(0));
    // Writes the key only when the value is present.
    const auto optional = [&body](const char* key, const std::optional<int>& value) {
        if (value)
            body += std::string(" /") + key + " " + std::to_string(*value);
    };
    optional("StemH", d.StemH);
    optional("XHeight", d.XHeight);
    optional("MissingWidth", d.MissingWidth);
    optional("FontWeight", d.FontWeight);
    // These plain integers are left out at their zero default.
    if (d.AvgWidth != 0)
        body += " /AvgWidth " + std::to_string(d.AvgWidth);
    if (d.MaxWidth != 0)
        body += " /MaxWidth " + std::to_string(d.MaxWidth);
    if (d.Leading != 0)
        body += " /Leading " + std::to_string(d.Leading);
    if (!d.FontFamily.empty())
        body += " /FontFamily " + textString(d.FontFamily);
    if (d.FontStretch)
        body += " /FontStretch " + name(*d.FontStretch);
    if (!d.CharSet.empty())
        body += " /CharSet " + literalString(d.CharSet);
    // Each non-empty font program becomes its own unfiltered stream object, referenced from the
    // descriptor under `key`.
    const auto program = [&](const char* key, const std::vector<std::uint8_t>& data, const std::string& extra) {
        if (data.empty())
            return;
        const int object = update_.newObject();
        update_.setStream(object, 0, extra, bytesOf(data));
        body += std::string(" /") + key + " " + ref(object);
    };
    program("FontFile", d.FontFile, "");
    // /Length1 carries the byte count of the program as given.
    program("FontFile2", d.FontFile2, " /Length1 " + std::to_string(d.FontFile2.size()));
    program("FontFile3", d.FontFile3, " /Subtype /OpenType");
    body += " >>";
    const int object = update_.newObject();
    update_.setObject(object, 0, std::move(body));
    return object;
}

int WidgetAppearance::writeFont(const WidgetFont& font)
{
    // A font counts as embedded when its descriptor holds any of the three font programs.
    const bool embedded = font.FontDescriptor && (!font.FontDescriptor->FontFile.empty() ||
                                                  !font.FontDescriptor->FontFile2.empty() ||
                                                  !font.FontDescriptor->FontFile3.empty());
    // A subset tag promises an embedded subset; without a font program the
    // plain base name lets the viewer find the font.
    std::string baseFont = embedded && !font.FontName.empty() ? font.FontName
                           : !font.BaseFont.empty()           ? font.BaseFont
                                                              : subsetTagRemoved(font.FontName);
    // With no usable name at all, the font is written as Helvetica.
    if (baseFont.empty())
        baseFont = "Helvetica";

    std::string body;
    if (font.Kind == WidgetFontKind::Simple) {
        body = "<< /Type /Font /Subtype " + std::string(font.Subtype == "Type1" ? "/Type1" : "/TrueType") +
               " /BaseFont " + name(baseFont);
        if (font.Widths && !font.Widths->empty()) {
            const int first = font.FirstChar.value_or(0);
            // LastChar defaults to the last code the widths cover; codes past the widths get
            // MissingWidth, or 0. FirstChar 32, three widths and LastChar 36 give five entries,
            // the last two missing; a LastChar below FirstChar writes no widths.
            const int last = font.LastChar.value_or(first + static_cast<int>(font.Widths->size()) - 1);
            if (last >= first) {
                const int missing = font.FontDescriptor ? font.FontDescriptor->MissingWidth.value_or(0) : 0;
                body += " /FirstChar " + std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [";
                for (int code = first; code <= last; ++code) {
                    const auto index = static_cast<std::size_t>(code - first);
                    body += (code == first ? "" : " ") +
                            std::to_string(index < font.Widths->size() ? (*font.Widths)[index] : missing);
                }
                body += "]";
            }
        }
        if (font.FontDescriptor)
            body += " /FontDescriptor " + ref(writeFontDescriptor(*font.FontDescriptor, baseFont));
        // A shared encoding object takes precedence over an encoding name.
        if (font.EncodingObject)
            body += " /Encoding " + ref(writeEncoding(*font.EncodingObject));
        else if (font.Encoding && !font.Encoding->empty())
            body += " /Encoding " + name(*font.Encoding);
    } else {
        // A CID font reaches a text only through a Type 0 font.
        const WidgetFont& descendant =
            font.Kind == WidgetFontKind::Composite && font.DescendantFonts ? *font.DescendantFonts : font;
        // Without a descendant, and for a CID font, the font describes itself; the descendant uses
        // its own BaseFont when it has one, else the outer base name.
        const std::string descendantName = descendant.BaseFont.empty() ? baseFont : descendant.BaseFont;
        // The descendant's descriptor uses fixed generic metrics; no descriptor of the widget font
        // is used here.
        WidgetFontDescriptor descriptor;
        descriptor.Ascent = 1000;
        descriptor.Descent = -200;
        descriptor.CapHeight = 700;
        descriptor.StemV = 80;
        descriptor.FontBBoxX1 = 0;
        descriptor.FontBBoxY1 = -200;
        descriptor.FontBBoxX2 = 1000;
        descriptor.FontBBoxY2 = 1000;
        const int descriptorObject = writeFontDescriptor(descriptor, descendantName);
        // Identity-H unless a composite font names a CMap or brings CMap data, which is then
        // written as a stream of its own.
        std::string encoding = "/Identity-H";
        if (font.Kind == WidgetFontKind::Composite) {
            if (font.Encoding && !font.Encoding->empty()) {
                encoding = name(*font.Encoding);
            } else if (!font.EncodingData.empty()) {
                const int cmap = update_.newObject();
                update_.setStream(cmap, 0, " /Type /CMap", bytesOf(font.EncodingData));
                encoding = ref(cmap);
            }
        }
        // Subtype Type1 gives a CIDFontType0 descendant and any other subtype CIDFontType2; the
        // descendant dictionary is written inline in the array.
        body = "<< /Type /Font /Subtype /Type0 /BaseFont " + name(baseFont) + " /Encoding " + encoding +
               " /DescendantFonts [<< /Type /Font /Subtype " +
               (descendant.Subtype == "Type1" ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " +
               name(descendantName) +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
               ref(descriptorObject) + " >>]";
    }
    // A font of any kind may carry a ToUnicode CMap, written as an unfiltered stream.
    if (font.ToUnicode && !font.ToUnicode->empty()) {
        const int toUnicode = update_.newObject();
        update_.setStream(toUnicode, 0, "", bytesOf(*font.ToUnicode));
        body += " /ToUnicode " + ref(toUnicode);
    }
    body += " >>";
    const int object = update_.newObject();
    update_.setObject(object, 0, std::move(body));
    return object;
}

int WidgetAppearance::writeImage(const WidgetImage& image)
{
    std::string entries =
        " /Type /XObject /Subtype /Image /Width " + std::to_string(image.Width) + " /Height " + std::to_string(image.Height);
    switch (image.ImageType) {
    case WidgetImageType::JPEG:
        // JPEG data is stored as it is under /DCTDecode, with BitsPerComponent defaulting to 8.
        entries += " /ColorSpace " + colorSpaceName(image.ColorSpaceType) + " /BitsPerComponent " +
                   std::to_string(image.BitsPerComponent > 0 ? image.BitsPerComponent : 8) + " /Filter /DCTDecode";
        break;
    case WidgetImageType::JPEG2000:
        // For JPEG 2000, the colour space and depth are written only when given.
        if (image.ColorSpaceType != WidgetColorSpace::None)
            entries += " /ColorSpace " + colorSpaceName(image.ColorSpaceType);
        if (image.BitsPerComponent > 0)
            entries += " /BitsPerComponent " + std::to_string(image.BitsPerComponent);
        entries += " /Filter /JPXDecode";
        break;
    case WidgetImageType::Custom:
        // Raw samples are stored unfiltered, and a colour space of None is written as /DeviceRGB.
        entries += " /ColorSpace " + colorSpaceName(image.ColorSpaceType) + " /BitsPerComponent " +
                   std::to_string(image.BitsPerComponent > 0 ? image.BitsPerComponent : 8);
        break;
    case WidgetImageType::Mask:
    case WidgetImageType::MaskInverted:
        // 1 bits mark transparent pixels: the default decoding paints 0 and
        // masks 1 out; an inverted mask swaps them.
        entries += " /ImageMask true /BitsPerComponent 1";
        if (image.ImageType == WidgetImageType::MaskInverted)
            entries += " /Decode [1 0]";
        break;
    }
    if (image.Interpolate)
        entries += " /Interpolate true";
    // Mask images get no mask of their own; for the others, a mask image takes precedence over
    // colour-key ranges.
    if (!isMaskType(image.ImageType)) {
        if (const WidgetImage* mask = image.maskImage()) {
            if (isMaskType(mask->ImageType)) {
                // A mask-type image becomes a stencil /Mask, written as a new object on every
                // call.
                entries += " /Mask " + ref(writeImage(*mask));
            } else {
                // Any other mask image gives the opacity of each pixel.
                WidgetImage softMask;
                // The copy keeps data, size, type and depth but not the mask's own mask or colour
                // keys, and is set to gray, so the recursive call adds no further mask.
                softMask.Data = mask->Data;
                softMask.Width = mask->Width;
                softMask.Height = mask->Height;
                softMask.ImageType = mask->ImageType;
                softMask.BitsPerComponent = mask->BitsPerComponent;
                softMask.ColorSpaceType = WidgetColorSpace::Gray;
                entries += " /SMask " + ref(writeImage(softMask));
            }
        } else if (!image.MaskColorComponents.empty()) {
            entries += " /Mask [";
            for (const auto& [minimum, maximum] : image.MaskColorComponents)
                entries += " " + std::to_string(minimum) + " " + std::to_string(maximum);
            entries += " ]";
        }
    }
    const int object = update_.newObject();
    update_.setStream(object, 0, entries, bytesOf(image.Data));
    return object;
}

}  // namespace sidrel::pdf
