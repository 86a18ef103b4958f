#pragma once

#include "net/CookieJar.h"

#include <QNetworkCookie>
#include <QUrl>

#include <vector>

class QWebEngineCookieStore;

namespace sidrel::ui::TrustedProfile {

// Gives the browser the cookies of the service session that a request to
// `target` would send: each under its name and value, with the target's
// host as its domain and the target's decoded path as its path, replacing
// a browser cookie of the same name, domain and path. No other attribute is
// copied. Addresses that are not http(s) addresses get none.
void pushSessionCookies(const CookieJar& session, QWebEngineCookieStore& browser, const QUrl& target);

// Adds every browser cookie to the service session with the same name,
// value, path and domain (a leading dot making a domain cookie). A cookie
// that cannot stand in a Cookie header of the session's own requests (no
// name, or characters the header cannot carry) is left out.
void addBrowserCookies(const std::vector<QNetworkCookie>& browser, CookieJar& session);

}  // namespace sidrel::ui::TrustedProfile
