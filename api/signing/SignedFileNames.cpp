#include "signing/SignedFileNames.h"

#include "base/AsciiText.h"
#include "base/Error.h"
#include "base/Regex.h"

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

const Regex& signedNameRegex()
{
    static const Regex regex(kSignedNamePattern, Regex::IgnoreCase | Regex::DotMatchesAll);
    return regex;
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
    std::optional<Regex::Match> match;
    try {
        match = signedNameRegex().match(name);
    } catch (const ArgumentError&) {
        throw ArgumentError("The file name is not valid UTF-8 text. (Parameter 'fileName')");
    }
    if (!match) {
        const std::string_view extension = extensionOf(name);
        std::string result(name.substr(0, name.size() - extension.size()));
        result += kMarker;
        result += extension;
        return result;
    }
    const auto group = [&](int n) { return match->group(n); };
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
        if (ascii::equalsIgnoreCase(assigned.extension, extension))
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
