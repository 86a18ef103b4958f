#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel {

// A code page or other encoding known to iconv. Conversion never fails: a
// character the code page cannot hold, or a byte it does not define,
// becomes '?'.
class SIDREL_CXX_API CodePage {
public:
    explicit CodePage(std::string iconvName);

    // The ANSI code page of the C boundary: SIDREL_ANSI_CODEPAGE, default
    // WINDOWS-1250. Read once per process.
    static const CodePage& ansi();
    static const CodePage& windows1250();

    const std::string& name() const noexcept { return name_; }
    // True when every character takes one byte, so a byte is a character.
    bool singleByte() const noexcept { return singleByte_; }
    // True when ASCII text is the same bytes in it (not so in UTF-16, UTF-7
    // or EBCDIC).
    bool asciiCompatible() const noexcept { return asciiCompatible_; }

    std::string toUtf8(std::string_view bytes) const;
    std::string fromUtf8(std::string_view utf8) const;

private:
    std::string name_;
    bool singleByte_ = false;
    bool asciiCompatible_ = false;
};

}  // namespace sidrel
