/*
 * Keeps a session's cookies in one vector. setCookie parses a Set-Cookie value into a Cookie,
 * resolving its expiry, domain and path against the origin, and add builds one from browser data;
 * both hand it to store, which replaces a cookie of the same name, domain and path or appends a
 * new one. cookiesFor and cookieHeader select what a request sends, and all lists what is held;
 * expired cookies stay in the vector and are filtered out when read.
 */
#include "net/CookieJar.h"

#include "base/AsciiText.h"

#include "base/Error.h"
#include "net/CookieDate.h"

#include <algorithm>
#include <limits>

namespace sidrel {
namespace {

using Clock = CookieJar::Clock;

bool domainMatches(const Uri& uri, std::string_view domain)
{
    const std::string& host = uri.host();
    if (host == domain)
        return true;
    return !uri.hostIsIpAddress() && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// Cookie path "/docs" matches "/docs" and "/docs/a" but not "/docsx"; the index is in range
// because a longer request path is assured by starts_with and inequality.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    return requestPath.starts_with(cookiePath) &&
           (cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/');
}

// "/a/b/c" gives "/a/b", "/a" gives "/", and an empty or relative path gives "/".
std::string defaultPath(std::string_view uriPath)
{
    if (uriPath.empty() || uriPath.front() != '/')
        return "/";
    const std::size_t last = uriPath.rfind('/');
    return last == 0 ? "/" : std::string(uriPath.substr(0, last));
}

// Max-Age: an optional minus and digits; anything else leaves the attribute out.
std::optional<Clock::time_point> maxAgeExpiry(std::string_view text, Clock::time_point now)
{
    if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // "-5", "0" and "000" all yield the earliest time, so the cookie counts as expired and store
    // deletes any cookie it replaces; "-" alone or "5s" was refused above and leaves Max-Age out.
    if (negative || std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; }))
        return Clock::time_point::min();
    // Seconds left before the clock's maximum; once the running count reaches it the expiry
    // saturates to the maximum.
    const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
    long long seconds = 0;
    for (const char c : digits) {
        seconds = seconds * 10 + (c - '0');
        if (seconds >= room)
            return Clock::time_point::max();
    }
    return now + std::chrono::seconds(seconds);
}

bool expired(const Cookie& cookie, Clock::time_point now)
{
    // A session cookie, with no expiry, never counts as expired.
    return cookie.expires && *cookie.expires <= now;
}

bool holdsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

void CookieJar::setCookie(const Uri& origin, std::string_view setCookieValue, Clock::time_point now)
{
    // Only the text before the first ';' is the pair, split at its first '=': "a=b=c; Path=/"
    // gives name "a" and value "b=c".
    const std::size_t pairEnd = setCookieValue.find(';');
    const std::string_view pair = setCookieValue.substr(0, pairEnd);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
        return;
    Cookie cookie;
    cookie.name = ascii::trimSpaceAndTab(pair.substr(0, equals));
    cookie.value = ascii::trimSpaceAndTab(pair.substr(equals + 1));
    if (cookie.name.empty() || holdsControlCharacter(cookie.name) || holdsControlCharacter(cookie.value))
        return;

    std::optional<Clock::time_point> expires;
    std::optional<Clock::time_point> maxAge;
    // Empty when no usable Domain attribute came.
    std::string domain;
    std::optional<std::string> path;
    std::string_view rest = pairEnd == std::string_view::npos ? std::string_view() : setCookieValue.substr(pairEnd + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view attribute = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        const std::size_t attributeEquals = attribute.find('=');
        const std::string_view name = ascii::trimSpaceAndTab(attribute.substr(0, attributeEquals));
        const std::string_view value =
            attributeEquals == std::string_view::npos ? std::string_view() : ascii::trimSpaceAndTab(attribute.substr(attributeEquals + 1));
        // A later attribute of the same name overwrites an earlier one, except that an Expires
        // that cannot be parsed is ignored and keeps the earlier date.
        if (ascii::equalsIgnoreCase(name, "expires")) {
            if (const auto date = parseCookieDate(value))
                expires = date;
        } else if (ascii::equalsIgnoreCase(name, "max-age")) {
            if (const auto expiry = maxAgeExpiry(value, now))
                maxAge = expiry;
        } else if (ascii::equalsIgnoreCase(name, "domain")) {
            if (!value.empty())
                domain = ascii::toLower(value.front() == '.' ? value.substr(1) : value);
        } else if (ascii::equalsIgnoreCase(name, "path")) {
            // A Path value not starting with '/' falls back to the origin's default path.
            path = !value.empty() && value.front() == '/' ? std::string(value) : defaultPath(origin.path());
        } else if (ascii::equalsIgnoreCase(name, "secure")) {
            cookie.secure = true;
        } else if (ascii::equalsIgnoreCase(name, "httponly")) {
            cookie.httpOnly = true;
        }
    }

    // Max-Age wins over Expires whatever their order in the header.
    cookie.expires = maxAge ? maxAge : expires;
    // A bare top-level domain stands in for a public suffix: only the host
    // of that very name may use it, and then for itself alone.
    if (!domain.empty() && domain.find('.') == std::string::npos) {
        // Domain=pl from "shop.example.pl" stores nothing; from the host "pl" itself the cookie
        // becomes host-only.
        if (domain != origin.host())
            return;
        domain.clear();
    }
    if (!domain.empty()) {
        // Domain=other.pl sent by "shop.example.pl" is refused here.
        if (!domainMatches(origin, domain))
            return;
        cookie.hostOnly = false;
        cookie.domain = domain;
    } else {
        cookie.hostOnly = true;
        cookie.domain = origin.host();
    }
    cookie.path = path ? *path : defaultPath(origin.path());
    store(std::move(cookie), now);
}

void CookieJar::add(std::string name, std::string value, std::string_view domain, std::string path)
{
    if (name.empty())
        throw ArgumentError("Nazwa ciasteczka nie może być pusta.");
    // These characters would break the "name=value; " form that cookieHeader writes.
    if (name.find_first_of("=;") != std::string::npos || value.find(';') != std::string::npos ||
        holdsControlCharacter(name) || holdsControlCharacter(value) || holdsControlCharacter(domain) ||
        holdsControlCharacter(path))
        throw ArgumentError("Ciasteczko \"" + name + "\" zawiera niedozwolone znaki.");
    Cookie cookie;
    // ".Example.pl" gives a domain cookie for "example.pl"; "Example.pl" a host-only one; "."
    // leaves an empty domain and throws below.
    cookie.hostOnly = !domain.starts_with('.');
    cookie.domain = ascii::toLower(cookie.hostOnly ? domain : domain.substr(1));
    if (cookie.domain.empty())
        throw ArgumentError("Domena ciasteczka \"" + name + "\" nie może być pusta.");
    cookie.name = std::move(name);
    cookie.value = std::move(value);
    cookie.path = path.empty() ? "/" : std::move(path);
    store(std::move(cookie), Clock::now());
}

void CookieJar::store(Cookie cookie, Clock::time_point now)
{
    // Identity is exact name, domain and path; hostOnly plays no part, so a host-only and a domain
    // cookie with these equal replace each other.
    const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& held) {
        return held.name == cookie.name && held.domain == cookie.domain && held.path == cookie.path;
    });
    if (same != cookies_.end()) {
        if (expired(cookie, now)) {
            cookies_.erase(same);
            return;
        }
        // The replacement keeps the old creation time and slot, so sort order and all() order stay
        // those of first creation.
        cookie.created = same->created;
        *same = std::move(cookie);
        return;
    }
    if (expired(cookie, now))
        return;
    cookie.created = now;
    cookies_.push_back(std::move(cookie));
}

std::vector<Cookie> CookieJar::cookiesFor(const Uri& target, Clock::time_point now) const
{
    std::vector<Cookie> result;
    for (const Cookie& cookie : cookies_) {
        const bool hostMatches = cookie.hostOnly ? target.host() == cookie.domain : domainMatches(target, cookie.domain);
        if (hostMatches && pathMatches(target.path(), cookie.path) && (!cookie.secure || target.secure()) &&
            !expired(cookie, now))
            result.push_back(cookie);
    }
    // Cookies at "/a/b" come before those at "/"; equal paths go oldest first, and stable_sort
    // keeps jar order for equal times.
    std::stable_sort(result.begin(), result.end(), [](const Cookie& a, const Cookie& b) {
        if (a.path.size() != b.path.size())
            return a.path.size() > b.path.size();
        return a.created < b.created;
    });
    return result;
}

std::string CookieJar::cookieHeader(const Uri& target, Clock::time_point now) const
{
    std::string header;
    for (const Cookie& cookie : cookiesFor(target, now)) {
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

// The copies keep the vector's order.
std::vector<Cookie> CookieJar::all(Clock::time_point now) const
{
    std::vector<Cookie> result;
    std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(result),
                 [&](const Cookie& cookie) { return !expired(cookie, now); });
    return result;
}

}  // namespace sidrel
