/*
 * A Qt WebEngine view that offers the control calls the dialogs use. EnsureCoreWebView2 starts the
 * browser on a later event-loop turn and reports how it went; until then Navigate, Source and the
 * other calls do nothing or return defaults. Main-frame navigation requests and the page's load
 * signals feed a list of pending navigations, each with an id, from which NavigationStarting and
 * NavigationCompleted are emitted. Every request of the page is counted as https or not until the
 * main navigation ends, which sets the SSLContent verdict. Certificate probes the page's server on
 * demand and keeps the answer for the current navigation.
 */
#include "browser/WebView2Extended.h"

#include "base/Error.h"
#include "browser/AltArrowKeyFilter.h"
#include "browser/BrowserProfile.h"
#include "browser/BrowserRuntimeNotFoundError.h"
#include "browser/WebView2.h"
#include "forms/MessageBoxes.h"

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <utility>

namespace sidrel::ui::Controls {
namespace {

// The environment variable from which Qt WebEngine takes the path of its helper process.
constexpr const char* kHelperPathVariable = "QTWEBENGINEPROCESS_PATH";

QString helperName()
{
    // kHelperProcessName is a string_view that need not end in a null, so its length is passed
    // explicitly.
    return QString::fromUtf8(Utilities::WebView2::kHelperProcessName.data(),
                             static_cast<qsizetype>(Utilities::WebView2::kHelperProcessName.size()));
}

// The helper process Qt WebEngine starts unless told otherwise.
QString qtHelperPath()
{
    // Follows Qt WebEngine's own choice: the variable when it is set and non-empty, made absolute,
    // else the helper in Qt's folder of library executables. start compares the wanted helper with
    // this and leaves the environment alone when they match.
    if (const QString chosen = qEnvironmentVariable(kHelperPathVariable); !chosen.isEmpty())
        return QFileInfo(chosen).absoluteFilePath();
    return QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
        .absoluteFilePath(helperName());
}

}  // namespace

// The page: every navigation request of the main frame is reported to the
// control before it is let through, no new window ever opens, and the
// page's alert, confirm and prompt boxes are the library's Polish ones,
// modal over the control's window.
class WebView2Extended::Page : public QWebEnginePage {
public:
    Page(WebView2Extended& control, QWebEngineProfile& profile) : QWebEnginePage(&profile), control_(control) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Subframe navigations go through unreported, and every request is accepted, so reporting
        // never holds up a load.
        if (isMainFrame)
            control_.onNavigationRequested(url, type == NavigationTypeRedirect);
        return true;
    }
    // Returning null refuses every new window, tab or popup that the page asks for.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl&, const QString& message) override { showWarning(*control_.window(), message); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override
    {
        return askQuestion(*control_.window(), message);
    }
    bool javaScriptPrompt(const QUrl&, const QString& message, const QString& text, QString* answer) override
    {
        // A cancelled prompt returns false and leaves answer untouched.
        std::optional<QString> given = askText(*control_.window(), message, text);
        if (!given)
            return false;
        *answer = std::move(*given);
        return true;
    }

private:
    WebView2Extended& control_;
};

// Sees every request of the page, of every kind, on the UI thread, and
// lets each go on unchanged.
class WebView2Extended::RequestCounter : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestCounter(WebView2Extended& control) : control_(control) {}

    // Only the address is read; the request is never blocked or changed.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override { control_.countRequest(info.requestUrl()); }

private:
    WebView2Extended& control_;
};

WebView2Extended::WebView2Extended(QWidget* parent) : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

WebView2Extended::~WebView2Extended()
{
    // The page goes before the view that shows it.
    setPage(nullptr);
    page_.reset();
}

void WebView2Extended::EnsureCoreWebView2(const CreationProperties& properties)
{
    // The work is deferred to the event loop, so the caller returns before the browser starts. The
    // properties are copied into the lambda, and Qt drops the call if the control is destroyed
    // first.
    QTimer::singleShot(0, this, [this, properties] {
        std::exception_ptr failure;
        try {
            start(properties);
            setUp();
        } catch (...) {
            // Any exception from start or setUp, such as BrowserRuntimeNotFoundError, is kept for
            // the completion signal; a null pointer there means success.
            failure = std::current_exception();
        }
        // Reported on a turn of its own, as a browser that starts apart
        // from its caller would.
        QTimer::singleShot(0, this, [this, failure] { emit CoreWebView2InitializationCompleted(failure); });
    });
}

void WebView2Extended::start(const CreationProperties& properties)
{
    // A control that has started keeps its page and profile, and a second call changes nothing
    // here.
    if (page_)
        return;
    // Qt WebEngine ends the process when its helper is missing: look first.
    const QFileInfo helper(QDir(properties.browserExecutableFolder).absoluteFilePath(helperName()));
    // An empty folder is refused outright; otherwise QDir of an empty path would point at the
    // current directory.
    if (properties.browserExecutableFolder.isEmpty() || !helper.isFile() || !helper.isExecutable())
        throw BrowserRuntimeNotFoundError("Nie znaleziono środowiska uruchomieniowego przeglądarki: " +
                                          helper.absoluteFilePath().toStdString());
    // The helper is chosen once, when Qt WebEngine starts in the process;
    // its only way in is the environment.
    if (helper.absoluteFilePath() != qtHelperPath())
        qputenv(kHelperPathVariable, QFile::encodeName(helper.absoluteFilePath()));
    // The profile lives as long as the application, so a plain pointer is kept.
    profile_ = &BrowserProfile::inFolder(properties.userDataFolder);
    page_ = std::make_unique<Page>(*this, profile_->profile());
    setPage(page_.get());
}

void WebView2Extended::setUp()
{
    // The interceptor is set on the page, so only this page's requests are counted.
    requestCounter_ = std::make_unique<RequestCounter>(*this);
    page_->setUrlRequestInterceptor(requestCounter_.get());
    // New windows: Page::createWindow opens none.
    profile_->profile().cookieStore()->deleteAllCookies();
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Load signals complete pending navigations; LoadStarted opens one only when no navigation
    // request announced it.
    connect(page_.get(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
        switch (load.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus: onLoadStarted(load.url()); return;
        case QWebEngineLoadingInfo::LoadSucceededStatus: onLoadEnded(load.url(), true, WebErrorStatus::Unknown); return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus: onLoadEnded(load.url(), false, webErrorStatusOf(load)); return;
        }
    });
    keyFilter_ = std::make_unique<AltArrowKeyFilter>();
    installEventFilter(keyFilter_.get());
    // Children that exist now get the filter here; childEvent gives it to the ones the view adds
    // later.
    for (QObject* child : children())
        child->installEventFilter(keyFilter_.get());
    initialized_ = true;
}

void WebView2Extended::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    // Before setUp keyFilter_ is null and new children are left alone; setUp then reaches the ones
    // present by that time.
    if (keyFilter_ && event->added())
        event->child()->installEventFilter(keyFilter_.get());
}

void WebView2Extended::onNavigationRequested(const QUrl& target, bool redirect)
{
    // The newest pending navigation is reused for a redirect, or when its load started before its
    // request was reported and the target matches. It is then marked requested and announced again
    // with the same id. Example: onLoadStarted(A) opens {1, A, not requested}; the request for A
    // then reuses id 1 instead of opening id 2.
    if (!pending_.empty() && (redirect || (!pending_.back().requested && pending_.back().target == target))) {
        Navigation& current = pending_.back();
        current.target = target;
        current.requested = true;
        startNavigation(current.id, target);
        return;
    }
    // Any other request is a new navigation with the next id; earlier ones stay pending until a
    // load ends.
    pending_.push_back({++lastNavigationId_, target, true});
    startNavigation(lastNavigationId_, target);
}

void WebView2Extended::onLoadStarted(const QUrl& address)
{
    // A load that follows a reported request already has its navigation, so only an unannounced
    // load opens one here.
    if (!pending_.empty())
        return;
    pending_.push_back({++lastNavigationId_, address, false});
    startNavigation(lastNavigationId_, address);
}

void WebView2Extended::startNavigation(quint64 id, const QUrl& target)
{
    // Every navigation start drops the cached certificate, and the counter lets Certificate notice
    // a start during its probe.
    certificate_.reset();
    ++navigationStarts_;
    // The counts restart only when no main navigation is open, so the requests of navigations that
    // supersede it add to its verdict until it completes.
    if (!mainNavigationId_) {
        mainNavigationId_ = id;
        sslStatus_ = SSLContent::Initial;
        sslContentCount_ = 0;
        noSslContentCount_ = 0;
    }
    emit NavigationStarting(id, target);
}

void WebView2Extended::onLoadEnded(const QUrl& address, bool success, WebErrorStatus status)
{
    if (pending_.empty())
        return;
    // Searches from the newest entry for the navigation whose target is the loaded address; that
    // one and all older ones complete. When none matches, last is end and every pending navigation
    // completes.
    auto ended = std::find_if(pending_.rbegin(), pending_.rend(),
                              [&](const Navigation& navigation) { return navigation.target == address; });
    const auto last = ended == pending_.rend() ? pending_.end() : ended.base();
    // These entries are copied out and erased before any signal is emitted, so slots that start
    // navigations can change pending_ without disturbing this loop.
    std::vector<Navigation> completed(pending_.begin(), last);
    pending_.erase(pending_.begin(), last);
    const QPointer<WebView2Extended> alive(this);
    for (const Navigation& navigation : completed) {
        // Only the newest completed navigation carries the load's result, and older ones are
        // reported as cancelled. Example: pending 1 for A and 2 for B, and B loads successfully; 1
        // completes false with OperationCanceled, 2 true with Unknown.
        const bool newest = navigation.id == completed.back().id;
        const bool succeeded = newest && success;
        classify(navigation.id);
        emit NavigationCompleted(navigation.id, succeeded,
                                 succeeded ? WebErrorStatus::Unknown
                                 : newest  ? status
                                           : WebErrorStatus::OperationCanceled);
        // A slot may destroy the control, and no member may be touched after that.
        if (!alive)
            return;
    }
}

void WebView2Extended::countRequest(const QUrl& address)
{
    // Invalid addresses and every scheme but https, such as http, data or blob, count as insecure.
    if (address.isValid() && address.scheme().compare(u"https", Qt::CaseInsensitive) == 0)
        ++sslContentCount_;
    else
        ++noSslContentCount_;
}

void WebView2Extended::classify(quint64 navigationId)
{
    // Only the navigation that opened the counting sets the verdict; other completions leave it
    // unchanged.
    if (mainNavigationId_ != navigationId)
        return;
    mainNavigationId_.reset();
    // Example: 12 https requests and 0 others give Full, 12 and 1 give Partial, and none at all
    // gives NoSSL.
    if (sslContentCount_ == 0 && noSslContentCount_ == 0)
        sslStatus_ = SSLContent::NoSSL;
    else if (noSslContentCount_ == 0)
        sslStatus_ = SSLContent::Full;
    else
        sslStatus_ = SSLContent::Partial;
}

std::optional<sidrel::Certificate> WebView2Extended::Certificate()
{
    if (certificate_)
        return certificate_;
    const std::uint64_t starts = navigationStarts_;
    // Before the browser starts, Source is an empty address, which the probe never sends, so
    // nothing comes back.
    std::optional<sidrel::Certificate> fetched = probe_.fetch(Source());
    // The probe's wait lets navigations in: the answer is kept for its own page only.
    if (navigationStarts_ == starts)
        certificate_ = fetched;
    return fetched;
}

BrowserProfile& WebView2Extended::browserProfile() const
{
    // start sets the profile; until the deferred start of EnsureCoreWebView2 has run there is
    // none.
    if (!profile_)
        throw InvalidOperationError("Przeglądarka nie została uruchomiona.");
    return *profile_;
}

void WebView2Extended::Navigate(const QUrl& address)
{
    // Before the browser starts there is no page and the call does nothing.
    if (page_)
        page_->load(address);
}

QUrl WebView2Extended::Source() const
{
    return page_ ? page_->url() : QUrl();
}

QString WebView2Extended::DocumentTitle() const
{
    return page_ ? page_->title() : QString();
}

double WebView2Extended::ZoomFactor() const
{
    return page_ ? page_->zoomFactor() : 1.0;
}

void WebView2Extended::SetZoomFactor(double factor)
{
    if (page_)
        page_->setZoomFactor(factor);
}

void WebView2Extended::Reload()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Reload);
}

void WebView2Extended::Stop()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Stop);
}

}  // namespace sidrel::ui::Controls
