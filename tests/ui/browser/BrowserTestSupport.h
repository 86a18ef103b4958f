#pragma once

#include "browser/WebErrorStatus.h"
#include "browser/WebView2Extended.h"
#include "support/EventLoopWait.h"

#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sidrel::test {

// Chromium's switches for the tests: no background traffic (the machine's
// network is closed), the test host names on 127.0.0.1 and every other
// name unresolvable, and http subresources of https pages loaded as they
// are (not upgraded to https), so that a test page can make an insecure
// request.
inline constexpr const char* kBrowserFlags =
    "--log-level=3 --disable-background-networking --disable-component-update --no-first-run --no-default-browser-check "
    "--disable-features=AutoupgradeMixedContent "
    "--host-resolver-rules=\"MAP *.sidrel.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1\"";

// A port on 127.0.0.1 on which nothing listens.
int closedPort();

// What the browser control reported of one navigation.
struct NavigationEvent {
    enum class Kind { Starting, Completed };
    Kind kind;
    quint64 id = 0;
    QUrl target;
    bool success = false;
    ui::WebErrorStatus status = ui::WebErrorStatus::Unknown;
};

// A started browser control in a window of its own, with everything it
// reported since.
class BrowserHarness {
public:
    BrowserHarness();
    ~BrowserHarness();

    ui::Controls::WebView2Extended& browser() const noexcept { return *browser_; }
    QWidget& window() noexcept { return window_; }
    const std::vector<NavigationEvent>& events() const noexcept { return events_; }
    void clearEvents() { events_.clear(); }

    // Navigates to `address` and waits until a navigation completes;
    // returns that completion (none on time-out).
    std::optional<NavigationEvent> load(const QUrl& address);
    // Waits for the next completion after those seen so far.
    std::optional<NavigationEvent> nextCompletion();
    // Runs `script` in the page and waits for its result.
    QVariant runScript(const QString& script);

private:
    std::size_t completions() const;
    // Waits for the completion after the first `seen` ones.
    std::optional<NavigationEvent> completionAfter(std::size_t seen);

    QWidget window_;
    std::unique_ptr<ui::Controls::WebView2Extended> browser_;
    std::vector<NavigationEvent> events_;
};

}  // namespace sidrel::test
