#pragma once

#include "browser/SSLContent.h"
#include "browser/ServerCertificateProbe.h"
#include "browser/WebErrorStatus.h"

#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace sidrel::ui {
class AltArrowKeyFilter;
class BrowserProfile;
}  // namespace sidrel::ui::Controls

namespace sidrel::ui::Controls {

// The browser control of the Trusted Profile dialog, on Qt WebEngine. Once
// started it is locked down: no new windows, no context menu (and with it
// no way to the developer tools, which are never attached), no built-in
// error page, no Alt+Left or Alt+Right history keys, and no cookie left
// from an earlier run. It counts the requests of each main navigation to
// tell how secure the page was (SSLStatus), and on request fetches the
// server certificate of the current page.
//
// Navigations. Qt WebEngine gives navigations no ids, and reports one load
// start and one load end for navigations that overlap, so the control
// keeps its own:
// - every navigation request of the main frame, as QWebEnginePage's
//   navigation-request hook sees it (before any request of it leaves),
//   starts a navigation with the next id and raises NavigationStarting;
// - a server redirect continues the navigation it redirects: it raises
//   NavigationStarting again with the same id;
// - a load that starts while no navigation is under way and that the hook
//   has not seen (about:blank needs no request) starts one as well; should
//   the hook report it after all, it keeps its id;
// - when Qt WebEngine reports the end of a load, the newest navigation
//   under way to the address the load ended on completes with the load's
//   outcome (the newest of all when none went there), and every older one
//   before it, superseded by a newer one, completes as cancelled, oldest
//   first. Navigations started after it stay under way. Each completion
//   raises NavigationCompleted.
// Same-document navigations (fragments, history.pushState) are no
// navigations, as Qt WebEngine reports neither their start nor their end.
class WebView2Extended : public QWebEngineView {
    Q_OBJECT

public:
    // Where the browser runs from.
    struct CreationProperties {
        // The profile folder.
        QString userDataFolder;
        // The folder of the browser's helper process (QtWebEngineProcess).
        QString browserExecutableFolder;
    };

    explicit WebView2Extended(QWidget* parent = nullptr);
    ~WebView2Extended() override;

    // Starts the browser on a later turn of the event loop and raises
    // CoreWebView2InitializationCompleted when it has started or failed.
    // A helper process missing from the browser executable folder fails
    // the start with BrowserRuntimeNotFoundError.
    void EnsureCoreWebView2(const CreationProperties& properties);

    // True once the browser has started and the control has set itself up.
    bool IsInitialized() const noexcept { return initialized_; }
    SSLContent SSLStatus() const noexcept { return sslStatus_; }

    // The server certificate of the current page, probed at most once per
    // page (the answer is kept until the next navigation starts); none for
    // pages that are not probed (see ServerCertificateProbe). Throws the
    // probe's HttpError, or TransferCancelledError when the probe was
    // cancelled (certificateProbe().cancel()).
    std::optional<sidrel::Certificate> Certificate();

    // The browser's operations; before a successful start there is no
    // page, and they do nothing (zoom factor 1, no address, no title).
    // Navigates the main frame to `address`.
    void Navigate(const QUrl& address);
    QUrl Source() const;
    QString DocumentTitle() const;
    double ZoomFactor() const;
    void SetZoomFactor(double factor);
    void Reload();
    void Stop();

    // The browser's profile; only after a successful start.
    BrowserProfile& browserProfile() const;
    ServerCertificateProbe& certificateProbe() noexcept { return probe_; }

signals:
    // The start requested by EnsureCoreWebView2 ended; `failure` is null
    // after a successful one.
    void CoreWebView2InitializationCompleted(std::exception_ptr failure);
    // A navigation of the main frame starts (before any of its requests
    // leaves) or is redirected.
    void NavigationStarting(quint64 navigationId, const QUrl& target);
    // A navigation ended; `status` tells why when it failed.
    void NavigationCompleted(quint64 navigationId, bool isSuccess, sidrel::ui::WebErrorStatus status);

protected:
    // Every widget put into the view gets the key filter: Qt WebEngine
    // delivers key events to its focus proxy, a child it replaces at will.
    void childEvent(QChildEvent* event) override;

private:
    class Page;
    class RequestCounter;

    void start(const CreationProperties& properties);
    void setUp();
    void onNavigationRequested(const QUrl& target, bool redirect);
    void onLoadStarted(const QUrl& address);
    void onLoadEnded(const QUrl& address, bool success, WebErrorStatus status);
    void startNavigation(quint64 id, const QUrl& target);
    void countRequest(const QUrl& address);
    void classify(quint64 navigationId);

    BrowserProfile* profile_ = nullptr;
    std::unique_ptr<Page> page_;
    std::unique_ptr<RequestCounter> requestCounter_;
    std::unique_ptr<AltArrowKeyFilter> keyFilter_;
    ServerCertificateProbe probe_;

    bool initialized_ = false;
    SSLContent sslStatus_ = SSLContent::NoSSL;
    std::optional<quint64> mainNavigationId_;
    std::uint32_t sslContentCount_ = 0;
    std::uint32_t noSslContentCount_ = 0;
    std::optional<sidrel::Certificate> certificate_;
    // Navigations started or redirected, so far.
    std::uint64_t navigationStarts_ = 0;

    // A navigation started and not yet completed.
    struct Navigation {
        quint64 id;
        // Where it is going, after any redirect.
        QUrl target;
        // Seen by the navigation-request hook (not only as a load start).
        bool requested;
    };
    // Oldest first.
    std::vector<Navigation> pending_;
    quint64 lastNavigationId_ = 0;
};

}  // namespace sidrel::ui::Controls
