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

// The rule "^(.+)(?:(\.signed)(\d*))(\..+)$" (letter case ignored, "."
// matching line breaks), whose greedy first group makes the counted marker
// the last one followed by an extension. Searched as the last match of the
// marker with its counter and the start of an extension, from every
// position in turn: the same groups, in time proportional to the name,
// where the whole-name pattern backtracks over every character and gives
// up on names of some million characters. Group 1 the marker as written,
// group 2 the counter digits; the extension follows them.
constexpr std::string_view kMarkerPattern = R"((\.signed)(\d*)(?=\..))";

const Regex& markerRegex()
{
    static const Regex regex(kMarkerPattern, Regex::IgnoreCase | Regex::DotMatchesAll);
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
        match = markerRegex().lastMatch(name);
    } catch (const ArgumentError&) {
        throw ArgumentError("The file name is not valid UTF-8 text. (Parameter 'fileName')");
    }
    // The stem before the marker has at least one character.
    const std::string_view marker = match ? match->group(1) : std::string_view();
    if (!match || marker.data() == name.data()) {
        const std::string_view extension = extensionOf(name);
        std::string result(name.substr(0, name.size() - extension.size()));
        result += kMarker;
        result += extension;
        return result;
    }
    const std::string_view digits = match->group(2);
    const std::size_t extensionStart = static_cast<std::size_t>(digits.data() + digits.size() - name.data());
    std::string result(name.substr(0, static_cast<std::size_t>(marker.data() - name.data())));
    result += marker;
    result += std::to_string(nextCounter(digits));
    result += name.substr(extensionStart);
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
