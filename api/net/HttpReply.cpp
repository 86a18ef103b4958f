#include "net/HttpReply.h"

#include <algorithm>

namespace sidrel {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// RFC 7230 token characters.
bool isToken(std::string_view text)
{
    static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               kSpecials.find(c) != std::string_view::npos;
    });
}

std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const
{
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (equalsIgnoreCase(it->first, name))
            return it->second;
    return std::nullopt;
}

bool HttpReply::ContentTypeIs(std::string_view mediaType) const
{
    const auto contentType = header("Content-Type");
    if (!contentType)
        return false;
    const std::string_view value = trim(std::string_view(*contentType).substr(0, contentType->find(';')));
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos || !isToken(value.substr(0, slash)) || !isToken(value.substr(slash + 1)))
        return false;
    return equalsIgnoreCase(value, mediaType);
}

}  // namespace sidrel
