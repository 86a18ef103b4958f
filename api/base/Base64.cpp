#include "base/Base64.h"

#include <array>

namespace sidrel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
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
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += kAlphabet[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            n |= std::uint32_t{bytes[i + 1]} << 8;
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int collected = 0;
    int padding = 0;
    for (const char c : text) {
        const std::uint8_t value = kDecode[static_cast<unsigned char>(c)];
        if (value == kSpace)
            continue;
        if (c == '=') {
            // Padding only completes the last group.
            if (collected < 2)
                return std::nullopt;
            ++padding;
            buffer <<= 6;
            if (++collected == 4) {
                bytes.push_back(static_cast<std::uint8_t>(buffer >> 16));
                if (padding == 1)
                    bytes.push_back(static_cast<std::uint8_t>(buffer >> 8));
                collected = 0;
            }
            continue;
        }
        if (value == kInvalid || padding > 0)
            return std::nullopt;
        buffer = (buffer << 6) | value;
        if (++collected == 4) {
            bytes.push_back(static_cast<std::uint8_t>(buffer >> 16));
            bytes.push_back(static_cast<std::uint8_t>(buffer >> 8));
            bytes.push_back(static_cast<std::uint8_t>(buffer));
            collected = 0;
            buffer = 0;
        }
    }
    if (collected != 0)
        return std::nullopt;
    return bytes;
}

}  // namespace sidrel
