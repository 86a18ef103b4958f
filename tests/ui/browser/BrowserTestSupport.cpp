/*
 * Starts a real browser control for the tests and turns its asynchronous signals into calls that
 * block. BrowserHarness records each NavigationStarting and NavigationCompleted signal in events_.
 * load, nextCompletion and runScript spin the event loop through waitFor until the awaited
 * completion or script result arrives, and return nothing or throw on time-out. Completions are
 * counted, so one recorded earlier is never taken for the one awaited. closedPort gets a loopback
 * port number by binding to port 0 and closing the socket again.
 */
#include "BrowserTestSupport.h"

#include "browser/WebView2.h"

#include <QVBoxLayout>
#include <QWebEnginePage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sidrel::test {

int closedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Value-initialised, so sin_port is 0 and bind lets the kernel pick a free port; getsockname
    // then reads the chosen port back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    // Once the socket is closed nothing listens on the port, though another process could bind it
    // before a test uses the number.
    close(probe);
    return ntohs(address.sin_port);
}

BrowserHarness::BrowserHarness() : browser_(std::make_unique<ui::Controls::WebView2Extended>(&window_))
{
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_.get());
    window_.resize(800, 600);
    window_.show();

    // The browser itself is the context of each connection, so the lambdas, which write into
    // events_, stop once browser_ is destroyed.
    QObject::connect(browser_.get(), &ui::Controls::WebView2Extended::NavigationStarting, browser_.get(),
                     [this](quint64 id, const QUrl& target) {
                         events_.push_back({NavigationEvent::Kind::Starting, id, target, false, {}});
                     });
    QObject::connect(browser_.get(), &ui::Controls::WebView2Extended::NavigationCompleted, browser_.get(),
                     [this](quint64 id, bool success, ui::WebErrorStatus status) {
                         events_.push_back({NavigationEvent::Kind::Completed, id, {}, success, status});
                     });
    // Set by the initialization signal; the constructor waits on started and then rethrows any
    // start failure to the harness's caller.
    bool started = false;
    std::exception_ptr failure;
    QObject::connect(browser_.get(), &ui::Controls::WebView2Extended::CoreWebView2InitializationCompleted, browser_.get(),
                     [&](std::exception_ptr startFailure) {
                         started = true;
                         failure = startFailure;
                     });
    const auto& runtime = ui::Utilities::WebView2::current();
    ui::Controls::WebView2Extended::CreationProperties properties;
    properties.userDataFolder = QString::fromStdString(runtime.BrowserCacheFolder().string());
    // value() throws std::bad_optional_access when the machine has no located runtime folder.
    properties.browserExecutableFolder = QString::fromStdString(runtime.BrowserExecutableFolder().value().string());
    browser_->EnsureCoreWebView2(properties);
    if (!waitFor([&] { return started; }))
        throw std::runtime_error("the browser did not start");
    if (failure)
        std::rethrow_exception(failure);
}

BrowserHarness::~BrowserHarness()
{
    // Reset here, in the body, so that the browser goes while events_ still exists; members alone
    // would destroy events_ first, being declared last.
    browser_.reset();
}

std::size_t BrowserHarness::completions() const
{
    std::size_t count = 0;
    for (const NavigationEvent& event : events_)
        count += event.kind == NavigationEvent::Kind::Completed;
    return count;
}

// seen is a zero-based index among completions only. With seen = 2 it waits until three
// completions are recorded and returns the third; Starting events do not count.
std::optional<NavigationEvent> BrowserHarness::completionAfter(std::size_t seen)
{
    if (!waitFor([&] { return completions() > seen; }))
        return std::nullopt;
    std::size_t index = 0;
    for (const NavigationEvent& event : events_)
        if (event.kind == NavigationEvent::Kind::Completed && index++ == seen)
            return event;
    return std::nullopt;
}

std::optional<NavigationEvent> BrowserHarness::nextCompletion()
{
    return completionAfter(completions());
}

std::optional<NavigationEvent> BrowserHarness::load(const QUrl& address)
{
    // Counted before Navigate, so a completion signalled during the call is still taken as the new
    // one.
    const std::size_t seen = completions();
    browser_->Navigate(address);
    return completionAfter(seen);
}

QVariant BrowserHarness::runScript(const QString& script)
{
    std::optional<QVariant> result;
    // The callback writes to a local, so this call must not return before the result has come; on
    // time-out it throws instead.
    browser_->page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!waitFor([&] { return result.has_value(); }))
        throw std::runtime_error("the script did not finish");
    return *result;
}

}  // namespace sidrel::test
