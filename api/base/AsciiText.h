#pragma once

#include <string>
#include <string_view>

// Small text helpers for protocol and document syntax, where only ASCII
// letters and blanks have meaning.
namespace sidrel::ascii {

// Space, tab, carriage return, line feed: the white space of XML and of
// most text forms here.
constexpr bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The blanks plus vertical tab and form feed.
constexpr bool isWhiteSpace(char c) noexcept
{
    return isBlank(c) || c == '\v' || c == '\f';
}

// True for an empty text too.
constexpr bool isAllWhiteSpace(std::string_view text) noexcept
{
    for (const char c : text)
        if (!isWhiteSpace(c))
            return false;
    return true;
}

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

constexpr char toLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text without blanks (isBlank) at either end.
constexpr std::string_view trim(std::string_view text) noexcept
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text without spaces and tabs at either end (HTTP's optional white space).
constexpr std::string_view trimSpaceAndTab(std::string_view text) noexcept
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    return true;
}

inline std::string toLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = toLower(c);
    return lower;
}

constexpr bool allDigits(std::string_view text) noexcept
{
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

// Reads exactly `count` digits at the front of `text` into `value` and
// moves past them; false (and `text` unchanged) when they are not there.
constexpr bool takeDigits(std::string_view& text, std::size_t count, int& value) noexcept
{
    if (text.size() < count)
        return false;
    int number = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(text[i]))
            return false;
        number = number * 10 + (text[i] - '0');
    }
    value = number;
    text.remove_prefix(count);
    return true;
}

}  // namespace sidrel::ascii
