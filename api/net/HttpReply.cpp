/*
 * Looks up reply headers by name and tests the Content-Type media type; ContentTypeIs reads the
 * header through header(), so only the last Content-Type header counts.
 */
#include "net/HttpReply.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace sidrel {
namespace {

// RFC 7230 token characters.
bool isToken(std::string_view text)
{
    static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               kSpecials.find(c) != std::string_view::npos;
    });
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const
{
    // Scanning from the back returns the last header of that name, compared ignoring case.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (ascii::equalsIgnoreCase(it->first, name))
            return it->second;
    return std::nullopt;
}

bool HttpReply::ContentTypeIs(std::string_view mediaType) const
{
    const auto contentType = header("Content-Type");
    if (!contentType)
        return false;
    // Parameters and surrounding blanks or tabs are dropped: "text/html ; charset=utf-8" becomes
    // "text/html".
    const std::string_view value = ascii::trimSpaceAndTab(std::string_view(*contentType).substr(0, contentType->find(';')));
    const std::size_t slash = value.find('/');
    // Both halves must be non-empty tokens, so "text/" or "a b/c" gives false.
    if (slash == std::string_view::npos || !isToken(value.substr(0, slash)) || !isToken(value.substr(slash + 1)))
        return false;
    return ascii::equalsIgnoreCase(value, mediaType);
}

}  // namespace sidrel
