#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QWebEngineProfile;

namespace sidrel::ui {

// The browser profile of the Trusted Profile dialogs: kept on disk in its
// profile folder, one per folder and process (Chromium keeps a profile's
// files locked while it is in use), and alive as long as the application.
// Its cookies live in memory only: a cookie database an earlier version
// left in the folder is removed when the profile is made, and none is
// written.
// It mirrors its cookie store from the store's added and removed signals,
// since Qt WebEngine has no call that reads the store back; the mirror
// holds what pages cannot see either, such as HttpOnly cookies.
class BrowserProfile : public QObject {
    Q_OBJECT

public:
    // The profile stored in `folder`, made at the first call for it.
    static BrowserProfile& inFolder(const QString& folder);

    ~BrowserProfile() override;

    QWebEngineProfile& profile() const noexcept { return *profile_; }
    const QString& folder() const noexcept { return folder_; }

    // Every cookie of the store, in the order they were first added.
    const std::vector<QNetworkCookie>& cookies() const noexcept { return cookies_; }

private:
    BrowserProfile(const QString& folder, QObject* parent);

    void added(const QNetworkCookie& cookie);
    void removed(const QNetworkCookie& cookie);

    QString folder_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::vector<QNetworkCookie> cookies_;
};

}  // namespace sidrel::ui
