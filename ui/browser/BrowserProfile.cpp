#include "browser/BrowserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>
#include <map>

namespace sidrel::ui {
namespace {

constexpr const char* kStorageName = "Sidrel";

// The cookie database of a profile kept on disk, as earlier versions kept
// theirs, session cookies in plain text included.
constexpr const char* kCookieFiles[] = {"Cookies", "Cookies-journal"};

void removeCookieFiles(const QString& folder)
{
    for (const char* name : kCookieFiles)
        QFile::remove(QDir(folder).filePath(QString::fromLatin1(name)));
}

}  // namespace

BrowserProfile& BrowserProfile::inFolder(const QString& folder)
{
    static std::map<QString, QPointer<BrowserProfile>> profiles;
    const QString key = QDir::cleanPath(folder);
    QPointer<BrowserProfile>& slot = profiles[key];
    if (!slot) {
        // Owned by the application: a host that destroys its application
        // takes the profile with it (after Qt WebEngine has shut down, which
        // the profile survives).
        slot = new BrowserProfile(key, QCoreApplication::instance());
    }
    return *slot;
}

BrowserProfile::BrowserProfile(const QString& folder, QObject* parent)
    : QObject(parent),
      folder_(folder), profile_(std::make_unique<QWebEngineProfile>(QString::fromLatin1(kStorageName)))
{
    removeCookieFiles(folder);
    profile_->setPersistentStoragePath(folder);
    profile_->setCachePath(QDir(folder).filePath(QStringLiteral("Cache")));
    // A signing's session cookies never reach the disk.
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineCookieStore* store = profile_->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &BrowserProfile::added);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &BrowserProfile::removed);
}

BrowserProfile::~BrowserProfile() = default;

void BrowserProfile::added(const QNetworkCookie& cookie)
{
    const auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                   [&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
    if (same != cookies_.end())
        *same = cookie;
    else
        cookies_.push_back(cookie);
}

void BrowserProfile::removed(const QNetworkCookie& cookie)
{
    std::erase_if(cookies_, [&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

}  // namespace sidrel::ui
