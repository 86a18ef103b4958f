/*
 * Writes each byte as two upper-case hex digits, high nibble first, so the byte 0x1F becomes "1F".
 */
#include "base/Hex.h"

namespace sidrel {

std::string toHexUpper(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Unsigned, so bytes above 0x7F index the digit table correctly after the shift and mask.
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace sidrel
