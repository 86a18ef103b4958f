#include "signing/SignedFileNames.h"

#include "base/Error.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cstdint>
#include <memory>

namespace sidrel {
namespace {

constexpr std::string_view kParameterName = "fileName";
constexpr std::string_view kMarker = ".signed";

// Group 1 the stem (greedy, so the last marker followed by an extension
// counts), group 2 the marker as written, group 3 the counter digits,
// group 4 the extension.
constexpr std::string_view kSignedNamePattern = R"(^(.+)(?:(\.signed)(\d*))(\..+)$)";

struct CodeDeleter {
    void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using RegexCode = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

const pcre2_code& signedNameRegex()
{
    static const RegexCode code = [] {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        RegexCode compiled(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kSignedNamePattern.data()),
                                         kSignedNamePattern.size(), PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL,
                                         &errorCode, &errorOffset, nullptr));
        if (!compiled)
            throw InvalidOperationError("The signed-file name pattern does not compile.");
        return compiled;
    }();
    return *code;
}

// The characters that Windows path functions refuse; refused here too so
// that a name behaves the same whichever system the host runs on.
bool isRefusedPathCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || c == '"' || c == '<' || c == '>' || c == '|';
}

std::string_view checkedName(std::optional<std::string_view> fileName)
{
    if (!fileName)
        throw ArgumentNullError(std::string(kParameterName));
    for (char c : *fileName)
        if (isRefusedPathCharacter(c))
            throw ArgumentError("Illegal characters in path. (Parameter 'fileName')");
    return *fileName;
}

// Split after the last folder separator: the folder part keeps its
// separator, so joining is plain concatenation.
struct PathParts {
    std::string_view folder;
    std::string_view name;
};

PathParts splitPath(std::string_view path)
{
    const auto separator = path.find_last_of("/\\");
    if (separator == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// From the last period on; empty when there is none or it ends the name.
std::string_view extensionOf(std::string_view name)
{
    const auto period = name.rfind('.');
    if (period == std::string_view::npos || period + 1 == name.size())
        return {};
    return name.substr(period);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The counter after the marker plus one, in 64 bits with wrap-around. No
// digits, or more than 64 bits' worth, count as 0.
std::uint64_t nextCounter(std::string_view digits)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size())
        value = 0;
    return value + 1;
}

std::string signedName(std::string_view name)
{
    MatchData match(pcre2_match_data_create_from_pattern(&signedNameRegex(), nullptr));
    if (!match)
        throw std::bad_alloc();
    const int rc = pcre2_match(&signedNameRegex(), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0,
                               match.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
        const std::string_view extension = extensionOf(name);
        std::string result(name.substr(0, name.size() - extension.size()));
        result += kMarker;
        result += extension;
        return result;
    }
    if (rc < 0)
        throw ArgumentError("The file name is not valid UTF-8 text. (Parameter 'fileName')");

    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
    auto group = [&](int n) { return name.substr(offsets[2 * n], offsets[2 * n + 1] - offsets[2 * n]); };
    std::string result(group(1));
    result += group(2);
    result += std::to_string(nextCounter(group(3)));
    result += group(4);
    return result;
}

}  // namespace

ContentType detectContentType(std::optional<std::string_view> fileName)
{
    const std::string_view extension = extensionOf(splitPath(checkedName(fileName)).name);
    if (extension.empty())
        return ContentType::Nieznany;
    for (const auto& assigned : assignedFileExtensions)
        if (equalsIgnoringAsciiCase(assigned.extension, extension))
            return assigned.contentType;
    return ContentType::Nieznany;
}

std::string buildSignedFileName(std::optional<std::string_view> fileName)
{
    const std::string_view path = checkedName(fileName);
    if (path.empty())
        throw ArgumentError("The path is empty. (Parameter 'fileName')");
    const auto [folder, name] = splitPath(path);
    return std::string(folder) + signedName(name);
}

}  // namespace sidrel
