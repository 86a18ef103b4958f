#pragma once

#include "base/Visibility.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace sidrel {

// A regular expression compiled once with PCRE2 in UTF mode; named groups
// are written (?'name'...). Matching text that is not valid UTF-8 is an
// ArgumentError; a match that PCRE2 gives up (its match, depth or heap
// limit reached) is an InvalidOperationError naming the reason.
class SIDREL_CXX_API Regex {
public:
    enum Option : std::uint32_t {
        None = 0,
        IgnoreCase = 1,        // caseless
        DotMatchesAll = 2,     // "." also matches line breaks
        UnicodeClasses = 4,    // \d, \s, \w and \b in the Unicode sense
    };

    // Throws InvalidOperationError for a pattern that does not compile.
    Regex(std::string_view pattern, std::uint32_t options);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The groups of one match, as views into the matched text.
    class SIDREL_CXX_API Match {
    public:
        ~Match();
        Match(Match&&) noexcept;
        Match& operator=(Match&&) noexcept;
        // The text of group `number` (0 is the whole match); empty when the
        // group did not take part.
        std::string_view group(int number) const;
        std::string_view group(const char* name) const;

    private:
        friend class Regex;
        struct Data;
        Match(const Regex& regex, std::string_view text, std::unique_ptr<Data> data);
        const Regex* regex_;
        std::string_view text_;
        std::unique_ptr<Data> data_;
    };

    // The first match in `text`, or nothing.
    std::optional<Match> match(std::string_view text) const;
    // The match that starts last, looking from every character position in
    // turn (so matches may overlap), or nothing. Each search is anchored
    // nowhere, so the whole takes time in proportion to the text for a
    // pattern whose matches are short.
    std::optional<Match> lastMatch(std::string_view text) const;

private:
    struct Code;
    std::optional<Match> matchAt(std::string_view text, std::size_t start, std::uint32_t options) const;

    std::unique_ptr<Code> code_;
};

}  // namespace sidrel
