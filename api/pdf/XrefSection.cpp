/*
 * Finds what an incremental update's /Prev must point to. lastStartXref reads the number after the
 * file's last "startxref", and xrefKindAt checks that this offset begins a cross-reference table
 * or an object header. lastXrefSection returns nothing when either step fails.
 */
#include "pdf/XrefSection.h"

namespace sidrel::pdf {
namespace {

bool isWhiteSpace(char c)
{
    // The PDF whitespace set, NUL included.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The offset after the file's last "startxref".
std::optional<std::int64_t> lastStartXref(std::string_view file)
{
    // rfind, so only the newest section counts.
    const std::size_t at = file.rfind("startxref");
    if (at == std::string_view::npos)
        return std::nullopt;
    // 9 is the length of "startxref".
    std::size_t i = at + 9;
    while (i < file.size() && isWhiteSpace(file[i]))
        ++i;
    std::int64_t value = 0;
    std::size_t digits = 0;
    // The 18-digit cap keeps value below 10^18, inside int64_t.
    while (i < file.size() && file[i] >= '0' && file[i] <= '9' && digits < 18) {
        value = value * 10 + (file[i++] - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// The kind of the cross-reference section at `offset`: a table begins with
// "xref", a stream with "n g obj".
std::optional<XrefKind> xrefKindAt(std::string_view file, std::int64_t offset)
{
    if (offset < 0 || static_cast<std::size_t>(offset) >= file.size())
        return std::nullopt;
    std::size_t i = static_cast<std::size_t>(offset);
    while (i < file.size() && isWhiteSpace(file[i]))
        ++i;
    if (file.substr(i, 4) == "xref")
        return XrefKind::Table;
    const auto skipDigits = [&]() {
        const std::size_t start = i;
        while (i < file.size() && file[i] >= '0' && file[i] <= '9')
            ++i;
        return i > start;
    };
    const auto skipBlanks = [&]() {
        const std::size_t start = i;
        while (i < file.size() && isWhiteSpace(file[i]))
            ++i;
        return i > start;
    };
    // Each number must be followed by whitespace: "12 0 obj" passes, "12 0obj" does not. Only the
    // header is checked, not the object's contents.
    if (skipDigits() && skipBlanks() && skipDigits() && skipBlanks() && file.substr(i, 3) == "obj")
        return XrefKind::Stream;
    return std::nullopt;
}

}  // namespace

std::optional<XrefSection> lastXrefSection(std::string_view file)
{
    const auto offset = lastStartXref(file);
    if (!offset)
        return std::nullopt;
    const auto kind = xrefKindAt(file, *offset);
    if (!kind)
        return std::nullopt;
    return XrefSection{*offset, *kind};
}

}  // namespace sidrel::pdf
