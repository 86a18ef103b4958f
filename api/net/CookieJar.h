#pragma once

#include "base/Visibility.h"
#include "net/Cookie.h"
#include "net/Uri.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// The cookies of one service session, by the rules of RFC 6265: domain and
// path matching, host-only cookies, Secure, HttpOnly, Max-Age and Expires,
// and replacement of a cookie with the same name, domain and path. No public
// suffix list is consulted; instead a Domain attribute without a dot inside
// (a top-level domain such as "pl") is refused unless it is the very host
// that set it, in which case the cookie becomes host-only.
class SIDREL_CXX_API CookieJar {
public:
    using Clock = std::chrono::system_clock;

    // Stores the cookie of one Set-Cookie header value received in a reply
    // from `origin`. A malformed value or a refused domain stores nothing;
    // a cookie that has already expired removes the one it replaces.
    void setCookie(const Uri& origin, std::string_view setCookieValue, Clock::time_point now = Clock::now());

    // Adds or replaces a cookie taken from the browser. A domain with a
    // leading dot makes a cookie for the domain and its subdomains, one
    // without it a cookie for that host only; an empty path means "/".
    // Throws ArgumentError for an empty name or domain, or for text that
    // cannot stand in a Cookie header (";" in the value, "=" or ";" in the
    // name, control characters anywhere).
    void add(std::string name, std::string value, std::string_view domain, std::string path);

    // The cookies a request to `target` sends, longer paths first and then
    // older cookies first.
    std::vector<Cookie> cookiesFor(const Uri& target, Clock::time_point now = Clock::now()) const;

    // The Cookie header value for `target` ("name=value; ..."), "" when none.
    std::string cookieHeader(const Uri& target, Clock::time_point now = Clock::now()) const;

    // Every cookie that has not expired, in the order they were first stored.
    std::vector<Cookie> all(Clock::time_point now = Clock::now()) const;

private:
    void store(Cookie cookie, Clock::time_point now);

    // A replaced cookie keeps its place, so the order is the order of creation.
    std::vector<Cookie> cookies_;
};

}  // namespace sidrel
