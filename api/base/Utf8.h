#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
SIDREL_CXX_API bool isValidUtf8(std::string_view bytes) noexcept;

// Appends the UTF-8 form of a code point; a surrogate or a value above
// U+10FFFF becomes U+FFFD.
SIDREL_CXX_API void appendUtf8(std::string& text, char32_t codePoint);

}  // namespace sidrel
