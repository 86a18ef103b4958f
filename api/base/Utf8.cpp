/*
 * Decodes and encodes UTF-8 one code point at a time, refusing overlong forms, surrogates and
 * values past U+10FFFF; isValidUtf8 walks a whole text with the decoder.
 */
#include "base/Utf8.h"

namespace sidrel {

std::optional<Utf8Character> decodeUtf8At(std::string_view bytes, std::size_t at) noexcept
{
    // at must be less than bytes.size(), since this byte is read before any length check.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return Utf8Character{lead, 1};
    struct Form {
        unsigned char mask;
        unsigned char pattern;
        std::size_t length;
        char32_t minimum;
    };
    // The patterns exclude each other, so at most one form fits, and continuation bytes or five-
    // and six-byte leads fit none. For example, 0xC3 & 0xE0 is 0xC0, the two-byte form.
    static constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& candidate : kForms)
        if ((lead & candidate.mask) == candidate.pattern)
            form = &candidate;
    // A sequence cut short by the end of the text is refused.
    if (!form || bytes.size() - at < form->length)
        return std::nullopt;
    char32_t codePoint = lead & static_cast<unsigned char>(~form->mask);
    for (std::size_t k = 1; k < form->length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (codePoint < form->minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return Utf8Character{codePoint, form->length};
}

bool isValidUtf8(std::string_view bytes) noexcept
{
    // An empty text is valid.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto character = decodeUtf8At(bytes, i);
        if (!character)
            return false;
        i += character->length;
    }
    return true;
}

void appendUtf8(std::string& text, char32_t codePoint)
{
    // Values that UTF-8 cannot carry are written as U+FFFD.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace sidrel
