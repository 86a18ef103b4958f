#include "xml/DocumentTypeText.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace sidrel::libxml {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offset just past `end`, searched from `from`; npos when missing.
std::size_t after(std::string_view text, std::size_t from, std::string_view end)
{
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? at : at + end.size();
}

// The offset just past the quoted literal that starts at `from`.
std::size_t afterLiteral(std::string_view text, std::size_t from)
{
    const std::size_t close = text.find(text[from], from + 1);
    return close == std::string_view::npos ? close : close + 1;
}

// The end of the declaration that starts at `start` ("<!DOCTYPE"): past its
// closing ">", with the literals, the internal subset and the comments and
// processing instructions inside the subset passed over whole. The parser
// has read the document already, so its grammar holds.
std::size_t declarationEnd(std::string_view text, std::size_t start)
{
    bool inSubset = false;
    std::size_t i = start + 9;
    while (i != std::string_view::npos && i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = afterLiteral(text, i);
        } else if (inSubset && text.compare(i, 4, "<!--") == 0) {
            i = after(text, i + 4, "-->");
        } else if (inSubset && text.compare(i, 2, "<?") == 0) {
            i = after(text, i + 2, "?>");
        } else if (c == '[') {
            inSubset = true;
            ++i;
        } else if (c == ']' && inSubset) {
            inSubset = false;
            ++i;
        } else if (c == '>' && !inSubset) {
            return i + 1;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// Where the declaration starts in the prolog: after the XML declaration,
// comments, processing instructions and blanks. npos when the prolog holds
// none (the document element, or anything else, comes first).
std::size_t declarationStart(std::string_view text)
{
    std::size_t i = 0;
    while (i != std::string_view::npos && i < text.size()) {
        if (isBlank(text[i]))
            ++i;
        else if (text.compare(i, 4, "<!--") == 0)
            i = after(text, i + 4, "-->");
        else if (text.compare(i, 2, "<?") == 0)
            i = after(text, i + 2, "?>");
        else if (text.compare(i, 9, "<!DOCTYPE") == 0)
            return i;
        else
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

bool isUtf8(const xmlDoc& document)
{
    return !document.encoding || ascii::equalsIgnoreCase(chars(document.encoding), "UTF-8");
}

}  // namespace

std::optional<std::string> documentTypeAsWritten(std::string_view bytes, const xmlDoc& document)
{
    if (!document.intSubset)
        return std::nullopt;
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    // An ASCII-compatible encoding starts with "<" (or blanks) as bytes.
    if (bytes.empty() || (bytes.front() != '<' && !isBlank(bytes.front())))
        return std::nullopt;
    const std::size_t start = declarationStart(bytes);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = declarationEnd(bytes, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view declaration = bytes.substr(start, end - start);
    const bool ascii = std::all_of(declaration.begin(), declaration.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Beyond ASCII the bytes are the text only in a document of UTF-8.
    if (!ascii && !isUtf8(document))
        return std::nullopt;
    return std::string(declaration);
}

}  // namespace sidrel::libxml
