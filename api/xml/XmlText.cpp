/*
 * Checks UTF-8 text against the characters XML 1.0 allows, decoding it one character at a time and
 * reporting the first misfit as a byte or as a code point.
 */
#include "xml/XmlText.h"

#include "base/Error.h"
#include "base/Utf8.h"

namespace sidrel::xmltext {
namespace {

std::string hex(char32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the right, four bits per digit, so hex(0x1F, 4) gives "001F"; any higher bits
    // beyond `digits` are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

}  // namespace

std::optional<std::string> firstUnfit(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();) {
        const auto character = decodeUtf8At(utf8, at);
        // A byte that starts no character is reported by itself, before any code point check.
        if (!character)
            return "bajt 0x" + hex(static_cast<unsigned char>(utf8[at]), 2);
        if (!isXmlCharacter(character->codePoint))
            return "U+" + hex(character->codePoint, 4);
        at += character->length;
    }
    return std::nullopt;
}

void requireFit(std::string_view utf8, std::string_view subject)
{
    if (const auto unfit = firstUnfit(utf8))
        throw ArgumentError(std::string(subject) + " zawiera znak niedozwolony w dokumencie XML (" + *unfit + ")!");
}

}  // namespace sidrel::xmltext
