/*
 * Turns values into PDF tokens for an update writer. Numbers are written in fixed notation
 * independent of locale, and names and strings are escaped byte by byte. Text goes through
 * decodeUtf8 into code points, then byte by byte through docEncodingByte, and falls back to
 * UTF-16BE with surrogate pairs when a code point has no byte there or unicode is asked for.
 */
#include "pdf/PdfSyntax.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace sidrel::pdf {
namespace {

// Bytes a name may hold as they are: printable ASCII other than the delimiters and '#', which
// itself starts an escape.
bool isRegular(unsigned char c)
{
    if (c <= 32 || c >= 127)
        return false;
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%': case '#':
        return false;
    default:
        return true;
    }
}

// Code points 0x80..0xA0 of PDFDocEncoding that differ from Latin-1.
constexpr std::array<char32_t, 0x21> kDocEncodingHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC,
};

std::optional<unsigned char> docEncodingByte(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F))
        return static_cast<unsigned char>(c);
    if (c >= 0xA1 && c <= 0xFF && c != 0xAD)
        return static_cast<unsigned char>(c);
    // A table hit at index i gives byte 0x80 + i; the entry holding 0 has no code point, and the c
    // != 0 test keeps U+0000 from matching it.
    for (std::size_t i = 0; i < kDocEncodingHigh.size(); ++i)
        if (kDocEncodingHigh[i] == c && c != 0)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// The code points of a UTF-8 text; a malformed sequence gives U+FFFD.
std::u32string decodeUtf8(std::string_view text)
{
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length; a continuation byte (0x80..0xBF) in lead position gives 0
        // and so counts as malformed. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result.push_back(0xFFFD);
            // Only one byte is consumed, so the byte after it is tried again as a lead.
            ++i;
            continue;
        }
        result.push_back(code);
        i += length;
    }
    return result;
}

}  // namespace

std::string number(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Rounded to five decimals below 1e9 and to a whole number above that: 595.275591 gives
    // 595.27559, while 0.000004 rounds to 0 and is written as "0", never "-0".
    const double rounded = std::fabs(value) < 1e9 ? std::round(value * 100000.0) / 100000.0 : std::round(value);
    if (rounded == 0)
        return "0";
    // PDF syntax whatever the host's locale: no decimal comma, no exponent.
    char buffer[64];
    // Whole values below 1e15 are written with no decimals; others get five, whose trailing zeros
    // are cut next, so 0.5 gives "0.50000" and then "0.5".
    const int decimals = std::fabs(rounded) < 1e15 && rounded == std::trunc(rounded) ? 0 : 5;
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    std::string text(buffer, written.ptr);
    if (decimals > 0) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string name(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result = "/";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: "A B" gives /A#20B.
        if (isRegular(byte)) {
            result += c;
        } else {
            result += '#';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        }
    }
    return result;
}

std::string literalString(std::string_view bytes)
{
    std::string result = "(";
    result.reserve(bytes.size() + 2);
    for (char c : bytes) {
        switch (c) {
        case '(': result += "\\("; break;
        case ')': result += "\\)"; break;
        case '\\': result += "\\\\"; break;
        // A bare carriage return inside a literal string is read back as a line feed, so it is
        // escaped.
        case '\r': result += "\\r"; break;
        default: result += c;
        }
    }
    result += ')';
    return result;
}

std::string hexString(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result = "<";
    result.reserve(bytes.size() * 2 + 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Two uppercase hex digits per byte, high nibble first.
        result += kHex[byte >> 4];
        result += kHex[byte & 15];
    }
    result += '>';
    return result;
}

std::string utcDate(const DateTime& utc)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(D:%04d%02d%02d%02d%02d%02dZ)", utc.year(), utc.month(), utc.day(),
                  utc.hour(), utc.minute(), utc.second());
    return buffer;
}

std::string textString(std::string_view utf8, bool unicode)
{
    const std::u32string codes = decodeUtf8(utf8);
    // Any code point without a PDFDocEncoding byte, including the U+FFFD that stands for malformed
    // UTF-8, ends the attempt, and the whole text goes to UTF-16BE.
    if (!unicode) {
        std::string bytes;
        bytes.reserve(codes.size());
        bool encodable = true;
        for (char32_t c : codes) {
            const auto byte = docEncodingByte(c);
            if (!byte) {
                encodable = false;
                break;
            }
            bytes += static_cast<char>(*byte);
        }
        // A PDFDocEncoding text must not begin like a UTF-16 byte-order mark.
        if (encodable && !(bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF'))
            return literalString(bytes);
    }
    // Code points above U+FFFF become surrogate pairs: U+1F600 gives D83D DE00.
    std::string bytes = "\xFE\xFF";
    const auto put = [&bytes](char32_t unit) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    };
    for (char32_t c : codes) {
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return hexString(bytes);
}

}  // namespace sidrel::pdf
