#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel {

// An absolute address (scheme, host and the rest), as sent in requests and
// matched by cookies.
class SIDREL_CXX_API Uri {
public:
    // Throws UriFormatError when `text` is not an absolute address.
    static Uri parse(std::string_view text);

    // The address that `reference` (absolute or relative, such as a
    // Location header) names when read against this one.
    Uri resolve(std::string_view reference) const;

    // The whole address in normal form.
    const std::string& text() const noexcept { return text_; }
    // Lower case.
    const std::string& scheme() const noexcept { return scheme_; }
    // Lower case; an IPv6 address keeps its brackets.
    const std::string& host() const noexcept { return host_; }
    // Starts with "/".
    const std::string& path() const noexcept { return path_; }
    // Without the "?"; "" when there is none.
    const std::string& query() const noexcept { return query_; }

    bool secure() const noexcept { return scheme_ == "https"; }
    bool hostIsIpAddress() const noexcept;

private:
    Uri() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::string path_;
    std::string query_;
};

}  // namespace sidrel
