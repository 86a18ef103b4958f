/*
 * Converts text between UTF-8 and a code page that iconv knows by name, writing '?' for anything
 * it cannot convert. The constructor tests whether bytes 0 to 127 map to themselves and whether
 * any high byte only starts a longer sequence. The first result lets toUtf8 and fromUtf8 return
 * pure ASCII unchanged. Otherwise each call opens its own descriptor, so a shared CodePage holds
 * no conversion state between calls. ansi and windows1250 are built once, on first use.
 */
#include "base/CodePage.h"

#include "base/Error.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace sidrel {
namespace {

constexpr char kReplacement = '?';

struct IconvCloser {
    // The deleter closes the descriptor on every exit, including a throw from convert.
    void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Iconv openIconv(const std::string& to, const std::string& from)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ArgumentError("Nieznana strona kodowa \"" + (to == "UTF-8" ? from : to) + "\".");
    return Iconv(cd);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
std::size_t utf8SequenceLength(unsigned char lead)
{
    // Lead bytes F0 to F4 start 4 bytes and E0 to EF start 3; F5 to FF, continuation bytes, C0 and
    // C1 count as 1. For example, 0xE9 gives 3.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// Converts `input` with `cd`; on an input sequence it cannot convert it
// writes the replacement and skips `skip(input)` bytes.
template <class Skip>
std::string convert(iconv_t cd, std::string_view input, Skip skip)
{
    std::string output;
    // The buffer starts at twice the input plus 16 and doubles whenever iconv reports E2BIG.
    output.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* out = output.data() + written;
        std::size_t outLeft = output.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        written = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        // iconv has already advanced `in` and `inLeft` past what it converted, so the loop resumes
        // from there with the larger buffer.
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
        if (written == output.size())
            output.resize(output.size() * 2);
        output[written++] = kReplacement;
        // The skip is capped at the bytes that remain, so an incomplete tail is skipped without
        // reading past the end. fromUtf8 skips a whole UTF-8 character; for example, an
        // unconvertible C3 A9 becomes a single '?'.
        const std::size_t n = std::min(inLeft, skip(static_cast<unsigned char>(*in)));
        in += n;
        inLeft -= n;
        // Resetting the state after a skip keeps a stateful encoding from carrying a half-read
        // sequence into the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A stateful encoding (UTF-7) ends its last shift here.
    for (;;) {
        char* out = output.data() + written;
        std::size_t outLeft = output.size() - written;
        const std::size_t result = iconv(cd, nullptr, nullptr, &out, &outLeft);
        written = output.size() - outLeft;
        // Any result other than E2BIG ends the flush.
        if (result != static_cast<std::size_t>(-1) || errno != E2BIG)
            break;
        output.resize(output.size() * 2);
    }
    output.resize(written);
    return output;
}

}  // namespace

CodePage::CodePage(std::string iconvName) : name_(std::move(iconvName))
{
    Iconv cd = openIconv("UTF-8", name_);
    std::string ascii(0x80, '\0');
    for (std::size_t c = 0; c < ascii.size(); ++c)
        ascii[c] = static_cast<char>(c);
    // The code page is ASCII-compatible only if all 128 ASCII bytes come back unchanged.
    asciiCompatible_ = convert(cd.get(), ascii, [](unsigned char) -> std::size_t { return 1; }) == ascii;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    singleByte_ = true;
    for (int byte = 0x80; byte <= 0xFF && singleByte_; ++byte) {
        char in = static_cast<char>(byte);
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char buffer[8];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // EINVAL for a single byte means that byte starts a multi-byte sequence; the loop stops at
        // the first such byte.
        if (iconv(cd.get(), &inPtr, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno == EINVAL)
            singleByte_ = false;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
}

const CodePage& CodePage::ansi()
{
    // The environment is read only at the first call; an unset or empty value, or a name iconv
    // does not know, gives WINDOWS-1250.
    static const CodePage codePage = [] {
        const char* name = std::getenv("SIDREL_ANSI_CODEPAGE");
        try {
            if (name && *name)
                return CodePage(name);
        } catch (const ArgumentError&) {
            // An unknown setting falls back to the default below.
        }
        return CodePage("WINDOWS-1250");
    }();
    return codePage;
}

const CodePage& CodePage::windows1250()
{
    static const CodePage codePage("WINDOWS-1250");
    return codePage;
}

std::string CodePage::toUtf8(std::string_view bytes) const
{
    // The shortcut is taken only when the code page maps ASCII to itself; otherwise ASCII input
    // still goes through iconv.
    if (asciiCompatible_ && isAscii(bytes))
        return std::string(bytes);
    Iconv cd = openIconv("UTF-8", name_);
    return convert(cd.get(), bytes, [](unsigned char) -> std::size_t { return 1; });
}

std::string CodePage::fromUtf8(std::string_view utf8) const
{
    if (asciiCompatible_ && isAscii(utf8))
        return std::string(utf8);
    Iconv cd = openIconv(name_, "UTF-8");
    return convert(cd.get(), utf8, utf8SequenceLength);
}

}  // namespace sidrel
