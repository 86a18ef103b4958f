#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// One UTF-8 character: its code point and the number of bytes it takes.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
};

// The character that starts at bytes[at] (at < bytes.size()); nothing when
// the bytes there are no well-formed UTF-8 (an overlong form, a surrogate,
// a value above U+10FFFF, a sequence cut short).
SIDREL_CXX_API std::optional<Utf8Character> decodeUtf8At(std::string_view bytes, std::size_t at) noexcept;

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
SIDREL_CXX_API bool isValidUtf8(std::string_view bytes) noexcept;

// Appends the UTF-8 form of a code point; a surrogate or a value above
// U+10FFFF becomes U+FFFD.
SIDREL_CXX_API void appendUtf8(std::string& text, char32_t codePoint);

}  // namespace sidrel
