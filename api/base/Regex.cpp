/*
 * Wraps PCRE2's 8-bit API. The constructor compiles the pattern in UTF mode, and each search gets
 * its own match data. A Match owns that data along with a view of the text and a pointer to its
 * Regex, so it must outlive neither; named groups are looked up through that Regex's compiled
 * code.
 */
#include "base/Regex.h"

#include "base/Error.h"

// Must come before the include to select PCRE2's 8-bit code units.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>
#include <string>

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
    // The pattern's length is passed, so the pattern needs no terminating NUL; a null result means
    // compilation failed.
    code_->compiled.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                        &errorCode, &errorOffset, nullptr));
    if (!code_->compiled)
        throw InvalidOperationError("The regular expression does not compile at offset " +
                                    std::to_string(errorOffset) + ".");
}

Regex::~Regex() = default;

namespace {

bool isUtfError(int result)
{
    // PCRE2's UTF-8 error codes are negative and run from ERR1 down to ERR21, so the range test is
    // written high to low.
    return (result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21) || result == PCRE2_ERROR_BADUTFOFFSET;
}

[[noreturn]] void throwMatchError(int result)
{
    if (isUtfError(result))
        throw ArgumentError("The text is not valid UTF-8.");
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(result, message, sizeof message) < 0)
        throw InvalidOperationError("The regular expression could not be matched (PCRE2 error " +
                                    std::to_string(result) + ").");
    throw InvalidOperationError(std::string("The regular expression could not be matched: ") +
                                reinterpret_cast<const char*>(message) + ".");
}

}  // namespace

std::optional<Regex::Match> Regex::matchAt(std::string_view text, std::size_t start, std::uint32_t options) const
{
    auto data = std::make_unique<Match::Data>();
    // Sized from the pattern, so it holds every group; a null result is taken as a failed
    // allocation.
    data->groups.reset(pcre2_match_data_create_from_pattern(code_->compiled.get(), nullptr));
    if (!data->groups)
        throw std::bad_alloc();
    const int result = pcre2_match(code_->compiled.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   start, options, data->groups.get(), nullptr);
    if (result == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (result < 0)
        throwMatchError(result);
    return Match(*this, text, std::move(data));
}

std::optional<Regex::Match> Regex::match(std::string_view text) const
{
    return matchAt(text, 0, 0);
}

std::optional<Regex::Match> Regex::lastMatch(std::string_view text) const
{
    std::optional<Match> last;
    // The text is checked for UTF-8 once, by the first search.
    std::uint32_t options = 0;
    // The bound lets an empty match at the very end be found; after it, start passes the size and
    // the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        std::optional<Match> found = matchAt(text, start, options);
        if (!found)
            break;
        // Later searches skip the UTF-8 check, which PCRE2 permits only when start lies on a
        // character boundary, as the loop below ensures.
        options = PCRE2_NO_UTF_CHECK;
        // Restarts one byte past where the match began, not where it ended, so overlapping matches
        // are found: "aa" in "aaa" matches at 0 and then at 1.
        start = static_cast<std::size_t>(found->group(0).data() - text.data()) + 1;
        // On to the next character: past the continuation bytes.
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
        last = std::move(found);
    }
    return last;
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
    // A number at or past the match data's group count gives an empty view, as an unset group does
    // below.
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
    // An unknown name yields a negative number from PCRE2, which the check in group(int) turns
    // into an empty view.
    return group(pcre2_substring_number_from_name(regex_->code_->compiled.get(), reinterpret_cast<PCRE2_SPTR>(name)));
}

}  // namespace sidrel
