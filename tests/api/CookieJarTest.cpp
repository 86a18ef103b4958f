/*
 * Tests CookieJar, which stores cookies from Set-Cookie lines or from add() and builds the Cookie
 * header for a target URI, and parseCookieDate, which reads the loose dates used in Expires. Calls
 * are given an explicit now, so expiry is checked against fixed instants. A parameterized suite
 * checks one rule per Set-Cookie, and the other tests cover expiry, replacement in place, header
 * order, domain cookies given with a leading dot, and refused input.
 */
#include "base/Error.h"
#include "net/CookieDate.h"
#include "net/CookieJar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sidrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

const Clock::time_point kNow = Clock::from_time_t(1'800'000'000);  // 2027-01-15

// sys_days carries no zone, so the fields are read as UTC.
Clock::time_point utc(int year, unsigned month, unsigned day, int hour, int minute, int second)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second};
}

// One Set-Cookie from one address, and the Cookie header each target then gets.
struct SetCookieCase {
    const char* name;
    const char* origin;
    const char* setCookie;
    std::vector<std::pair<const char*, const char*>> expected;  // target, Cookie header

    friend std::ostream& operator<<(std::ostream& out, const SetCookieCase& c) { return out << c.name; }
};

class SetCookieTest : public ::testing::TestWithParam<SetCookieCase> {};

TEST_P(SetCookieTest, SendsTheCookieWhereItMatches)
{
    const SetCookieCase& c = GetParam();
    CookieJar jar;
    // Name and value are trimmed and the value may hold = and spaces; a line without =, with an
    // empty name, or with a control character stores nothing.
    jar.setCookie(Uri::parse(c.origin), c.setCookie, kNow);
    // An empty expected header means the cookie must not be sent to that target.
    for (const auto& [target, header] : c.expected)
        EXPECT_EQ(jar.cookieHeader(Uri::parse(target), kNow), header) << c.setCookie << " -> " << target;
}

// Traced rules: without Domain a cookie is host-only, with the origin path up to its last slash,
// so /a/b gives /a. Domain is matched case-insensitively without its leading dot and covers
// subdomains only on label boundaries. A Domain that does not cover the origin, is a bare
// top-level label, or is set from an IP host drops the whole cookie, but a single-label host may
// name itself. Path matches whole segments, and a Path without a leading / falls back to the
// default. The last argument names each case.
INSTANTIATE_TEST_SUITE_P(
    Rules, SetCookieTest,
    ::testing::Values(
        SetCookieCase{"HostOnlyByDefault", "https://www.gov.pl/a/b", "sid=1",
                      {{"https://www.gov.pl/a/c", "sid=1"},
                       {"https://www.gov.pl/", ""},  // default path is /a
                       {"https://sub.www.gov.pl/a/c", ""},
                       {"https://gov.pl/a/c", ""}}},
        SetCookieCase{"DomainCoversSubdomains", "https://www.gov.pl/", "sid=1; Domain=.GOV.pl; Path=/",
                      {{"https://gov.pl/", "sid=1"}, {"https://pz.gov.pl/x", "sid=1"}, {"https://fakegov.pl/", ""}}},
        SetCookieCase{"ForeignDomainRefused", "https://www.gov.pl/", "sid=1; Domain=example.com",
                      {{"https://www.gov.pl/", ""}, {"https://example.com/", ""}}},
        SetCookieCase{"SubdomainOfTheHostRefused", "https://www.gov.pl/", "sid=1; Domain=a.www.gov.pl",
                      {{"https://a.www.gov.pl/", ""}}},
        SetCookieCase{"BareTopLevelDomainRefused", "https://www.gov.pl/", "sid=1; Domain=pl; Path=/",
                      {{"https://www.gov.pl/", ""}, {"https://inny.pl/", ""}}},
        SetCookieCase{"SingleLabelHostKeepsItsOwnName", "https://localhost/", "sid=1; Domain=localhost",
                      {{"https://localhost/", "sid=1"}}},
        SetCookieCase{"IpAddressNeverMatchesByDomain", "https://127.0.0.1/", "sid=1; Domain=0.0.1",
                      {{"https://127.0.0.1/", ""}}},
        SetCookieCase{"PathMatchesOnSegments", "https://www.gov.pl/", "sid=1; Path=/nforms",
                      {{"https://www.gov.pl/nforms", "sid=1"},
                       {"https://www.gov.pl/nforms/rest", "sid=1"},
                       {"https://www.gov.pl/nformsy", ""},
                       {"https://www.gov.pl/", ""}}},
        SetCookieCase{"PathNotStartingWithSlashGivesTheDefault", "https://www.gov.pl/a/b", "sid=1; Path=x",
                      {{"https://www.gov.pl/a/z", "sid=1"}, {"https://www.gov.pl/z", ""}}},
        SetCookieCase{"SecureOnlyOverHttps", "https://www.gov.pl/", "sid=1; Secure",
                      {{"https://www.gov.pl/", "sid=1"}, {"http://www.gov.pl/", ""}}},
        SetCookieCase{"NamesAndValuesAreTrimmed", "https://www.gov.pl/", "  sid = a=b c ; HttpOnly",
                      {{"https://www.gov.pl/", "sid=a=b c"}}},
        SetCookieCase{"WithoutEqualsSignIgnored", "https://www.gov.pl/", "sid; Path=/", {{"https://www.gov.pl/", ""}}},
        SetCookieCase{"EmptyNameIgnored", "https://www.gov.pl/", "=1", {{"https://www.gov.pl/", ""}}},
        SetCookieCase{"ControlCharacterIgnored", "https://www.gov.pl/", "sid=a\x01z", {{"https://www.gov.pl/", ""}}},
        SetCookieCase{"ExpiresInThePastDropsIt", "https://www.gov.pl/", "sid=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
                      {{"https://www.gov.pl/", ""}}},
        SetCookieCase{"MaxAgeBeatsExpires", "https://www.gov.pl/",
                      "sid=1; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT", {{"https://www.gov.pl/", "sid=1"}}},
        SetCookieCase{"ZeroMaxAgeDropsIt", "https://www.gov.pl/", "sid=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT; Max-Age=0",
                      {{"https://www.gov.pl/", ""}}},
        SetCookieCase{"MalformedMaxAgeIgnored", "https://www.gov.pl/", "sid=1; Max-Age=1e3; Max-Age=-",
                      {{"https://www.gov.pl/", "sid=1"}}}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// Max-Age beats Expires in either order, zero drops the cookie, and a Max-Age that is not an
// integer is skipped.
TEST(CookieJarTest, ExpiryFollowsTheClock)
{
    CookieJar jar;
    const Uri site = Uri::parse("https://www.gov.pl/");
    jar.setCookie(site, "krotki=1; Max-Age=60", kNow);
    jar.setCookie(site, "data=2; Expires=Fri, 15 Jan 2027 08:30:00 GMT", kNow);
    jar.setCookie(site, "sesja=3", kNow);
    ASSERT_EQ(jar.all(kNow).size(), 3u);
    // Max-Age is counted from the now given to setCookie.
    EXPECT_EQ(jar.all(kNow).front().expires, kNow + 60s);
    // A cookie is no longer sent at its expiry instant itself: the Max-Age one goes at exactly 60
    // s, and the Expires one at exactly 08:30:00, while the session cookie outlives both.
    EXPECT_EQ(jar.cookieHeader(site, kNow + 59s), "krotki=1; data=2; sesja=3");
    EXPECT_EQ(jar.cookieHeader(site, kNow + 60s), "data=2; sesja=3");
    EXPECT_EQ(jar.cookieHeader(site, utc(2027, 1, 15, 8, 30, 0)), "sesja=3");
    EXPECT_EQ(jar.all(utc(2027, 1, 15, 8, 30, 0)).size(), 1u);
}

TEST(CookieJarTest, ACookieWithTheSameNameDomainAndPathReplacesTheOldOneInItsPlace)
{
    CookieJar jar;
    const Uri site = Uri::parse("https://www.gov.pl/nforms/x");
    jar.setCookie(site, "a=1; Path=/", kNow);
    jar.setCookie(site, "b=2; Path=/", kNow + 1s);
    // Same name, domain and path as the first, so it takes over the value and flags but keeps its
    // place and creation time.
    jar.setCookie(site, "a=3; Path=/; Secure; HttpOnly", kNow + 2s);
    jar.setCookie(site, "a=4; Path=/nforms", kNow + 3s);  // another path: another cookie
    jar.setCookie(site, "a=5; Path=/; Domain=gov.pl", kNow + 4s);  // another domain: another cookie

    const auto all = jar.all(kNow);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].value, "3");
    EXPECT_TRUE(all[0].secure);
    EXPECT_TRUE(all[0].httpOnly);
    EXPECT_EQ(all[0].created, kNow);
    // Longer paths first, then the older cookies.
    EXPECT_EQ(jar.cookieHeader(site, kNow + 5s), "a=4; a=3; b=2; a=5");

    // Max-Age=0 removes only the stored cookie with the same name, domain and path; the /nforms
    // one and the gov.pl domain one stay.
    jar.setCookie(site, "a=; Path=/; Max-Age=0", kNow + 6s);
    EXPECT_EQ(jar.cookieHeader(site, kNow + 6s), "a=4; b=2; a=5");
}

TEST(CookieJarTest, CookiesFromTheBrowserUseTheLeadingDotForDomainCookies)
{
    CookieJar jar;
    // A leading dot makes a domain cookie, stored lowercased without the dot; an empty path
    // becomes /, and a domain without a dot gives a host-only cookie.
    jar.add("host", "1", "www.gov.pl", "/");
    jar.add("domena", "2", ".Gov.PL", "");
    jar.add("sciezka", "3", "www.gov.pl", "/nforms");
    // The /nforms cookie comes first for its longer path, and the two on / go by age; only the
    // domain cookie reaches another subdomain.
    EXPECT_EQ(jar.cookieHeader(Uri::parse("https://www.gov.pl/nforms/rest")), "sciezka=3; host=1; domena=2");
    EXPECT_EQ(jar.cookieHeader(Uri::parse("https://pz.gov.pl/")), "domena=2");

    const auto all = jar.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].hostOnly);
    EXPECT_FALSE(all[1].hostOnly);
    EXPECT_EQ(all[1].domain, "gov.pl");
    EXPECT_EQ(all[1].path, "/");

    // Same key as the first one, so it replaces that one in place and the count stays at three.
    jar.add("host", "4", "www.gov.pl", "/");
    EXPECT_EQ(jar.all().size(), 3u);
    EXPECT_EQ(jar.all()[0].value, "4");
}

TEST(CookieJarTest, BrowserCookiesThatCannotStandInAHeaderAreRefused)
{
    CookieJar jar;
    // add refuses an empty name or domain, a domain that is only a dot, a ; or CR LF in the value
    // and = in the name, and a refused call stores nothing.
    EXPECT_THROW(jar.add("", "1", "www.gov.pl", "/"), ArgumentError);
    EXPECT_THROW(jar.add("a", "1", "", "/"), ArgumentError);
    EXPECT_THROW(jar.add("a", "1", ".", "/"), ArgumentError);
    EXPECT_THROW(jar.add("a", "1;b=2", "www.gov.pl", "/"), ArgumentError);
    EXPECT_THROW(jar.add("a=b", "1", "www.gov.pl", "/"), ArgumentError);
    EXPECT_THROW(jar.add("a", "1\r\nX-Evil: 1", "www.gov.pl", "/"), ArgumentError);
    EXPECT_TRUE(jar.all().empty());
}

// The date formats servers send, read by the lenient algorithm.
TEST(CookieDateTest, ReadsTheDateFormatsServersSend)
{
    const auto expected = utc(1994, 11, 6, 8, 49, 37);
    // All seven spell the same instant: a two-digit 94 means 1994, and text after the time such as
    // xyz or UTC+2 does not shift it.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "Sun, 06-Nov-1994 08:49:37 GMT", "6 nov 1994 8:49:37",
                             "1994 NOVEMBER 6 08:49:37xyz", "Sun, 06 Nov 94 08:49:37 UTC+2"})
        EXPECT_EQ(parseCookieDate(text), expected) << text;
    EXPECT_EQ(parseCookieDate("Wed, 01 Jan 2070 00:00:00 GMT"), utc(2070, 1, 1, 0, 0, 0));
    // A two-digit 69 maps to 2069, while 94 above maps to 1994.
    EXPECT_EQ(parseCookieDate("Sat, 01 Jan 69 00:00:00 GMT"), utc(2069, 1, 1, 0, 0, 0));
    // This far-future date is read as the largest time_point.
    EXPECT_EQ(parseCookieDate("Fri, 31 Dec 9999 23:59:59 GMT"), Clock::time_point::max());
}

TEST(CookieDateTest, RefusesTextThatNamesNoValidDate)
{
    // Refused: a missing time, hour 25, minute 60, a day past the month's end, year 1600, an
    // unknown month, a three-digit day and a five-digit year.
    for (const char* text : {"", "Sun, 06 Nov 1994", "06 Nov 1994 25:00:00", "06 Nov 1994 08:60:00",
                             "30 Feb 2024 00:00:00", "32 Jan 2024 00:00:00", "06 Nov 1600 08:49:37",
                             "06 Xyz 1994 08:49:37", "006 Nov 1994 08:49:37", "06 Nov 19945 08:49:37"})
        EXPECT_EQ(parseCookieDate(text), std::nullopt) << text;
    // The leap day is accepted, so the day check knows leap years.
    EXPECT_EQ(parseCookieDate("29 Feb 2024 00:00:00"), utc(2024, 2, 29, 0, 0, 0));
}

}  // namespace
}  // namespace sidrel
