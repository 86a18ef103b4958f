/*
 * Copies cookies between the service session's CookieJar and the embedded browser's cookie store.
 * pushSessionCookies first filters the target through httpAddress. It then rewrites each session
 * cookie for that address onto the target's host and path. addBrowserCookies feeds browser cookies
 * into the session, skipping each one the jar refuses with ArgumentError.
 */
#include "trustedprofile/BrowserCookies.h"

#include "base/Error.h"
#include "net/Uri.h"

#include <QWebEngineCookieStore>

#include <optional>

namespace sidrel::ui::TrustedProfile {
namespace {

std::optional<Uri> httpAddress(const QUrl& target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    try {
        return Uri::parse(target.toString(QUrl::FullyEncoded).toStdString());
    } catch (const UriFormatError&) {
        return std::nullopt;
    }
}

}  // namespace

void pushSessionCookies(const CookieJar& session, QWebEngineCookieStore& browser, const QUrl& target)
{
    const std::optional<Uri> address = httpAddress(target);
    if (!address)
        return;
    for (const Cookie& cookie : session.cookiesFor(*address)) {
        QNetworkCookie copy(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
        copy.setDomain(target.host());
        const QString path = target.path(QUrl::FullyDecoded);
        copy.setPath(path.isEmpty() ? QStringLiteral("/") : path);
        browser.setCookie(copy, target);
    }
}

void addBrowserCookies(const std::vector<QNetworkCookie>& browser, CookieJar& session)
{
    for (const QNetworkCookie& cookie : browser) {
        try {
            session.add(cookie.name().toStdString(), cookie.value().toStdString(), cookie.domain().toStdString(),
                        cookie.path().toStdString());
        } catch (const ArgumentError&) {
            // The session's requests could not send it.
        }
    }
}

}  // namespace sidrel::ui::TrustedProfile
