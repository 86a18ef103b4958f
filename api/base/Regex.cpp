#include "base/Regex.h"

#include "base/Error.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>

namespace sidrel {

struct Regex::Code {
    struct Deleter {
        void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
    };
    std::unique_ptr<pcre2_code, Deleter> compiled;
};

struct Regex::Match::Data {
    struct Deleter {
        void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
    };
    std::unique_ptr<pcre2_match_data, Deleter> groups;
};

Regex::Regex(std::string_view pattern, std::uint32_t options) : code_(std::make_unique<Code>())
{
    std::uint32_t flags = PCRE2_UTF;
    if (options & IgnoreCase)
        flags |= PCRE2_CASELESS;
    if (options & DotMatchesAll)
        flags |= PCRE2_DOTALL;
    if (options & UnicodeClasses)
        flags |= PCRE2_UCP;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_->compiled.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                        &errorCode, &errorOffset, nullptr));
    if (!code_->compiled)
        throw InvalidOperationError("The regular expression does not compile at offset " +
                                    std::to_string(errorOffset) + ".");
}

Regex::~Regex() = default;

std::optional<Regex::Match> Regex::match(std::string_view text) const
{
    auto data = std::make_unique<Match::Data>();
    data->groups.reset(pcre2_match_data_create_from_pattern(code_->compiled.get(), nullptr));
    if (!data->groups)
        throw std::bad_alloc();
    const int result = pcre2_match(code_->compiled.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   0, data->groups.get(), nullptr);
    if (result == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (result < 0)
        throw ArgumentError("The text is not valid UTF-8.");
    return Match(*this, text, std::move(data));
}

Regex::Match::Match(const Regex& regex, std::string_view text, std::unique_ptr<Data> data)
    : regex_(&regex), text_(text), data_(std::move(data))
{
}

Regex::Match::~Match() = default;
Regex::Match::Match(Match&&) noexcept = default;
Regex::Match& Regex::Match::operator=(Match&&) noexcept = default;

std::string_view Regex::Match::group(int number) const
{
    if (number < 0 || static_cast<std::uint32_t>(number) >= pcre2_get_ovector_count(data_->groups.get()))
        return {};
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data_->groups.get());
    const PCRE2_SIZE start = offsets[2 * number];
    if (start == PCRE2_UNSET)
        return {};
    return text_.substr(start, offsets[2 * number + 1] - start);
}

std::string_view Regex::Match::group(const char* name) const
{
    return group(pcre2_substring_number_from_name(regex_->code_->compiled.get(), reinterpret_cast<PCRE2_SPTR>(name)));
}

}  // namespace sidrel
