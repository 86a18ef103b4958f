/*
 * Reads and writes dotted numeric versions. parse checks the text one character at a time with
 * std::from_chars, which ignores the locale, and fills a fixed array of four components; the
 * throwing constructor and toString build on it.
 */
#include "browser/RuntimeVersion.h"

#include "base/Error.h"

#include <charconv>
#include <cstdint>

namespace sidrel::ui::Utilities {

RuntimeVersion::RuntimeVersion(std::string_view text)
{
    // The constructor hands the work to parse, so both accept exactly the same texts.
    const std::optional<RuntimeVersion> parsed = parse(text);
    if (!parsed)
        throw ArgumentError("Nieprawidłowy numer wersji: \"" + std::string(text) + "\".");
    *this = *parsed;
}

std::optional<RuntimeVersion> RuntimeVersion::parse(std::string_view text)
{
    RuntimeVersion version;
    std::size_t count = 0;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        // Each component must start with a digit, so a sign, a blank, an empty text or an empty
        // component (as in "1..2" or "1.2.") ends the parse. A fifth component is refused here
        // before it is read.
        if (count == version.components_.size() || position == end || *position < '0' || *position > '9')
            return std::nullopt;
        std::int32_t component = 0;
        const auto [next, error] = std::from_chars(position, end, component);
        // A number above 2147483647 gives result_out_of_range, and the text is refused.
        if (error != std::errc())
            return std::nullopt;
        version.components_[count++] = component;
        position = next;
        if (position == end)
            break;
        if (*position != '.')
            return std::nullopt;
        ++position;
    }
    // A single number such as "89" is not a version.
    if (count < 2)
        return std::nullopt;
    return version;
}

std::string RuntimeVersion::toString() const
{
    std::string text;
    for (const std::int32_t component : components_) {
        // Missing components are always at the end, so the first -1 ends the text: 89, 0, 774, -1
        // gives "89.0.774".
        if (component < 0)
            break;
        if (!text.empty())
            text += '.';
        text += std::to_string(component);
    }
    return text;
}

}  // namespace sidrel::ui::Utilities
