/*
 * Converts between bytes and padded standard base64. Encoding writes whole 4-character groups and
 * pads the last one. Decoding first takes groups of four alphabet characters quickly. At the first
 * group containing a blank, '=' or a foreign byte, it hands off to a character-by-character loop.
 * That loop skips blanks, accepts padding only to close the final group, and rejects anything left
 * over.
 */
#include "base/Base64.h"

#include <array>

namespace sidrel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
// Both markers are at least 64, so one comparison separates the alphabet from everything else.
constexpr std::uint8_t kSpace = 0xFE;

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    for (char c : {' ', '\t', '\r', '\n'})
        table[static_cast<unsigned char>(c)] = kSpace;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    // Prefilled with '=', so the padding is already in place; for example, 4 bytes give 8
    // characters, of which the last two stay '='.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    const std::uint8_t* in = bytes.data();
    const std::uint8_t* end = in + bytes.size() / 3 * 3;
    for (; in != end; in += 3, out += 4) {
        const std::uint32_t n = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        out[0] = kAlphabet[(n >> 18) & 63];
        out[1] = kAlphabet[(n >> 12) & 63];
        out[2] = kAlphabet[(n >> 6) & 63];
        out[3] = kAlphabet[n & 63];
    }
    // The missing bytes count as zero; one leftover byte writes two characters and leaves "==",
    // two leftover bytes write three and leave "=".
    if (const std::size_t rest = bytes.size() % 3; rest > 0) {
        std::uint32_t n = std::uint32_t{in[0]} << 16;
        if (rest == 2)
            n |= std::uint32_t{in[1]} << 8;
        out[0] = kAlphabet[(n >> 18) & 63];
        out[1] = kAlphabet[(n >> 12) & 63];
        if (rest == 2)
            out[2] = kAlphabet[(n >> 6) & 63];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    // The extra 3 leave room for one more group when blanks make the text longer than its data.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::uint8_t* out = bytes.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = in + text.size();
    // Fast path: whole groups of four alphabet characters.
    while (end - in >= 4) {
        const std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
        // Any marker, including '=', which maps to kInvalid, stops the fast path; the loop below
        // resumes at that group with nothing collected.
        if ((a | b | c | d) >= 64)
            break;
        const std::uint32_t n = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<std::uint8_t>(n >> 16);
        out[1] = static_cast<std::uint8_t>(n >> 8);
        out[2] = static_cast<std::uint8_t>(n);
        out += 3;
        in += 4;
    }
    std::uint32_t buffer = 0;
    int collected = 0;
    int padding = 0;
    for (const char c : std::string_view(reinterpret_cast<const char*>(in), static_cast<std::size_t>(end - in))) {
        const std::uint8_t value = kDecode[static_cast<unsigned char>(c)];
        // Once padding has been seen, a further alphabet character falls through to the check
        // below and fails, because it is not '='.
        if (value < 64 && padding == 0) {
            buffer = (buffer << 6) | value;
            if (++collected == 4) {
                out[0] = static_cast<std::uint8_t>(buffer >> 16);
                out[1] = static_cast<std::uint8_t>(buffer >> 8);
                out[2] = static_cast<std::uint8_t>(buffer);
                out += 3;
                collected = 0;
                buffer = 0;
            }
            continue;
        }
        if (value == kSpace)
            continue;
        // Padding only completes the last group; nothing may follow it.
        if (c != '=' || collected < 2)
            return std::nullopt;
        // Each '=' shifts in zero bits; "QQ==" yields one byte, and "QUI=" yields two.
        ++padding;
        buffer <<= 6;
        if (++collected == 4) {
            *out++ = static_cast<std::uint8_t>(buffer >> 16);
            if (padding == 1)
                *out++ = static_cast<std::uint8_t>(buffer >> 8);
            collected = 0;
        }
    }
    // An unfinished group fails, for example "QQ" without padding.
    if (collected != 0)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

}  // namespace sidrel
