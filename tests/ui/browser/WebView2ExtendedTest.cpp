// The browser control on a real Qt WebEngine, against local HTTPS servers.
#include "base/Error.h"
#include "browser/BrowserProfile.h"
#include "browser/WebView2Extended.h"

#include "BrowserTestSupport.h"
#include "UiTestSupport.h"
#include "support/HttpsTestServer.h"
#include "support/LocalServerPki.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QNetworkCookie>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace sidrel::ui::Controls {
namespace {

using test::BrowserHarness;
using test::NavigationEvent;
using test::ReceivedRequest;
using test::ScriptedReply;
using Kind = NavigationEvent::Kind;
using namespace std::chrono_literals;

// Wraps `body` in a complete UTF-8 HTML document whose title is always "Strona". The no-store
// header forbids the browser from keeping the reply, so a later load of the same path asks the
// server again instead of reusing a stored copy.
ScriptedReply html(const std::string& body)
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Strona</title></head><body>" + body +
                 "</body></html>\n";
    return reply;
}

// A local HTTPS server of pages by path; other paths get 404.
class PageServer {
public:
    // The handler looks up only the request's path. It replies 404 for any path no page() call has
    // set. It locks the same mutex as page(), so a page added while the server is answering is
    // never read half-written.
    PageServer()
        : server_(test::LocalServerPki::shared().server, [this](const ReceivedRequest& request) {
              std::lock_guard lock(mutex_);
              const auto found = pages_.find(request.path());
              return found == pages_.end() ? ScriptedReply::withStatus(404) : found->second;
          })
    {
    }

    // A later call for the same path replaces the earlier reply. Pages may be added after the
    // server is running, as the cookie test does with "/pokaz".
    void page(const std::string& path, ScriptedReply reply)
    {
        std::lock_guard lock(mutex_);
        pages_[path] = std::move(reply);
    }
    QUrl url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return QUrl(QString::fromStdString(server_.origin(host) + path));
    }
    test::HttpsTestServer& server() noexcept { return server_; }
    // Requests for `path` that did not come from the browser.
    std::size_t probesOf(const std::string& path) const
    {
        // Counts recorded requests for `path` whose User-Agent lacks "Mozilla". A request with no
        // User-Agent at all also counts, because value_or turns it into an empty string.
        std::size_t count = 0;
        for (const ReceivedRequest& request : server_.requests())
            if (request.path() == path && request.header("User-Agent").value_or("").find("Mozilla") == std::string::npos)
                ++count;
        return count;
    }

private:
    std::mutex mutex_;
    std::map<std::string, ScriptedReply> pages_;
    // Declared after mutex_ and pages_, so it is built after them and destroyed before them: the
    // server never answers from a map that does not yet, or no longer, exists.
    test::HttpsTestServer server_;
};

// Keeps the events of one kind in their original order, so index 0 is the earliest such event.
std::vector<NavigationEvent> ofKind(const std::vector<NavigationEvent>& events, Kind kind)
{
    std::vector<NavigationEvent> found;
    for (const NavigationEvent& event : events)
        if (event.kind == kind)
            found.push_back(event);
    return found;
}

// A control that is only constructed reports no initialization, no SSL, zoom 1, an empty Source
// and no certificate.
TEST(WebView2ExtendedTest, BeforeItsStartTheControlHasNoPageAndKnowsOfNoRequest)
{
    WebView2Extended browser;
    EXPECT_FALSE(browser.IsInitialized());
    EXPECT_EQ(browser.SSLStatus(), SSLContent::NoSSL);
    EXPECT_EQ(browser.ZoomFactor(), 1.0);
    EXPECT_EQ(browser.Source(), QUrl());
    EXPECT_EQ(browser.Certificate(), std::nullopt);
}

// The page's link both targets a new window and calls window.open from its click handler. The test
// checks that neither opens a window nor even requests a page whose path begins with "/okno". It
// also checks that there is no context menu and no browser error page.
TEST(WebView2ExtendedTest, AStartedBrowserIsLockedDown)
{
    PageServer pages;
    pages.page("/", html("<a id=\"link\" href=\"/okno\" target=\"_blank\" "
                         "style=\"display:block;width:400px;height:300px\">nowe okno</a>"
                         "<script>document.getElementById('link').addEventListener('click', () => {"
                         " window.open('/okno2'); document.title = 'kliknięto'; });</script>"));
    pages.page("/dalej", html("dalej"));
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    EXPECT_TRUE(browser.IsInitialized());
    EXPECT_EQ(browser.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(browser.page()->settings()->testAttribute(QWebEngineSettings::ErrorPageEnabled));
    ASSERT_TRUE(harness.load(pages.url("/"))->success);

    // Counted before any click, so the comparison after the second load shows that no top-level
    // widget was added.
    const auto windows = QApplication::topLevelWidgets().size();
    QWidget* content = browser.focusProxy();
    ASSERT_NE(content, nullptr);
    // A click that comes before the page takes input is lost: click again
    // until one has reached the page, however many that takes.
    ASSERT_TRUE(test::waitFor([&] {
        // Each try clicks inside the 400 by 300 link and waits up to a second for the title its
        // click handler sets. The outer wait repeats the try until one lands.
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(100, 100));
        return test::waitFor([&] { return browser.DocumentTitle() == QStringLiteral("kliknięto"); },
                             std::chrono::seconds(1));
    }));
    // With the context menu policy at NoContextMenu, this right click must leave no popup; that is
    // checked below.
    QTest::mouseClick(content, Qt::RightButton, {}, QPoint(100, 100));
    // Whatever the click would have opened has asked for its page by the
    // time the next page has loaded.
    ASSERT_TRUE(harness.load(pages.url("/dalej"))->success);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // rfind with start 0 matches only at the beginning, so both "/okno" and "/okno2" fail the
    // check while "/dalej" passes.
    for (const ReceivedRequest& request : pages.server().requests())
        EXPECT_EQ(request.path().rfind("/okno", 0), std::string::npos) << request.path();
}

// The first browser is given a cookie that would last an hour. A second browser started afterwards
// must see none, in its profile or in the page's document.cookie.
TEST(WebView2ExtendedTest, EveryStartBeginsWithoutCookies)
{
    PageServer pages;
    pages.page("/", html("ciastko").header("Set-Cookie", "stare=1; Path=/; Max-Age=3600"));
    {
        BrowserHarness earlier;
        ASSERT_TRUE(earlier.load(pages.url("/"))->success);
        const BrowserProfile& profile = earlier.browser().browserProfile();
        // Cookies reach the profile after the load completes, so the check waits rather than
        // reading once.
        ASSERT_TRUE(test::waitFor([&] { return !profile.cookies().empty(); }));
    }
    BrowserHarness harness;
    const BrowserProfile& profile = harness.browser().browserProfile();
    EXPECT_TRUE(test::waitFor([&] { return profile.cookies().empty(); }));
    // document.cookie is an empty string when there are no cookies, and `||` then yields 'brak'.
    // Any cookie text instead would change the title.
    pages.page("/pokaz", html("<script>document.title = document.cookie || 'brak';</script>"));
    ASSERT_TRUE(harness.load(pages.url("/pokaz"))->success);
    EXPECT_EQ(harness.browser().DocumentTitle(), QStringLiteral("brak"));
}

// A failing load and the status the control gives it.
struct FailureCase {
    const char* name;
    // The page's server: its certificate (none: no server) and the host
    // name the page is asked for.
    const test::TestCertificate& (*certificate)();
    const char* host;
    // The status the server replies with. It is 0 and unused in the rows without a server.
    int replyStatus;
    WebErrorStatus expected;
};

// A CA of its own, created once on first call and separate from LocalServerPki's CA. Certificates
// it issues are the ones the tests expect the browser to refuse as CertificateInvalid.
const test::TestCa& strangerCa()
{
    static const test::TestCa ca("Obce Centrum");
    return ca;
}

class LoadFailureTest : public testing::TestWithParam<FailureCase> {};

// The server is built only when the row supplies a certificate. Without one, the URL points at
// closedPort, where nothing listens.
TEST_P(LoadFailureTest, EachNetworkErrorHasItsStatus)
{
    const FailureCase& c = GetParam();
    std::unique_ptr<test::HttpsTestServer> server;
    if (c.certificate)
        server = std::make_unique<test::HttpsTestServer>(c.certificate(), [&c](const ReceivedRequest&) {
            ScriptedReply page = html("strona od serwera");
            page.status = c.replyStatus;
            return page;
        });
    const int port = server ? server->port() : test::closedPort();
    BrowserHarness harness;
    const auto completion = harness.load(QUrl(QStringLiteral("https://%1:%2/").arg(QLatin1String(c.host)).arg(port)));
    ASSERT_TRUE(completion);
    EXPECT_FALSE(completion->success);
    EXPECT_EQ(completion->status, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoadFailureTest,
    testing::Values(
        FailureCase{"NoServer", nullptr, "127.0.0.1", 0, WebErrorStatus::CannotConnect},
        FailureCase{"UnknownHost", nullptr, "brak.invalid", 0, WebErrorStatus::HostNameNotResolved},
        FailureCase{"CertificateForAnotherName",
                    []() -> const test::TestCertificate& {
                        static const auto certificate =
                            test::issueServerCertificate(test::LocalServerPki::shared().ca, {"inny.example"}, {});
                        return certificate;
                    },
                    "127.0.0.1", 200, WebErrorStatus::CertificateNameMismatch},
        FailureCase{"ExpiredCertificate",
                    []() -> const test::TestCertificate& {
                        // Valid from 48 hours before the test until 24 hours before it, so it has
                        // already expired when the browser checks it.
                        static const auto certificate = test::issueServerCertificate(
                            test::LocalServerPki::shared().ca, {}, {"127.0.0.1"}, -48h, -24h);
                        return certificate;
                    },
                    "127.0.0.1", 200, WebErrorStatus::CertificateExpired},
        FailureCase{"CertificateOfAnUnknownCa",
                    []() -> const test::TestCertificate& {
                        static const auto certificate = test::issueServerCertificate(strangerCa(), {}, {"127.0.0.1"});
                        return certificate;
                    },
                    "127.0.0.1", 200,
                    WebErrorStatus::CertificateInvalid},
        FailureCase{"HttpErrorStatus", []() -> const test::TestCertificate& { return test::LocalServerPki::shared().server; },
                    "127.0.0.1", 404,
                    WebErrorStatus::Unknown}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// In a process of its own, whose browser has not started yet: without the
// tests' switches the browser runs with those of the library's own
// application, and what it logs of a refused certificate stays off the
// host's standard error.
[[noreturn]] void loadAPageWithARefusedCertificate()
{
    // Done first, before this process builds any browser, so the browser starts without the
    // switches the tests set.
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A local rather than a static certificate is enough here, since the process ends inside this
    // function.
    const test::TestCertificate certificate = test::issueServerCertificate(strangerCa(), {}, {"127.0.0.1"});
    test::HttpsTestServer server(certificate, [](const ReceivedRequest&) { return html("strona"); });
    BrowserHarness harness;
    const auto completion = harness.load(QUrl(QString::fromStdString(server.origin() + "/")));
    // Without exit handlers: tearing Qt WebEngine down under a running
    // browser is not what this case is about.
    std::fflush(nullptr);
    // Exit code 0 only when a completion arrived and its status is CertificateInvalid; anything
    // else gives 1.
    std::_Exit(completion && completion->status == WebErrorStatus::CertificateInvalid ? 0 : 1);
}

TEST(WebView2ExtendedDeathTest, TheBrowsersOwnLogStaysOffTheHostsStandardError)
{
    // EXPECT_EXIT runs the function in a child process. The test passes only when the child exits
    // with 0 and its captured standard error contains no "ERROR".
    EXPECT_EXIT(loadAPageWithARefusedCertificate(), testing::ExitedWithCode(0),
                testing::Not(testing::HasSubstr("ERROR")));
}

TEST(WebView2ExtendedTest, AFailedLoadShowsNoErrorPageOfTheBrowser)
{
    BrowserHarness harness;
    // closedPort gives a port with no listener, so the load fails with CannotConnect.
    const QUrl nowhere(QStringLiteral("https://127.0.0.1:%1/").arg(test::closedPort()));
    const auto completion = harness.load(nowhere);
    ASSERT_TRUE(completion);
    EXPECT_FALSE(completion->success);
    EXPECT_EQ(completion->status, WebErrorStatus::CannotConnect);
    // The script yields '' when there is no body, so an empty result means no error text of the
    // browser was put into the page.
    EXPECT_EQ(harness.runScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString(),
              QString());
}

// How secure the requests of a page were.
struct SecurityCase {
    const char* name;
    // The page's body; %INSECURE% stands for an http address.
    const char* body;
    SSLContent expected;
};

class SSLStatusTest : public testing::TestWithParam<SecurityCase> {};

TEST_P(SSLStatusTest, ClassifiesTheRequestsOfTheMainNavigation)
{
    const SecurityCase& c = GetParam();
    PageServer pages;
    std::string body = c.body;
    // Points at closedPort over plain http, so nothing answers. What matters is only that the page
    // asks over an insecure scheme.
    const std::string insecure = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/obraz.png";
    // Only the first "%INSECURE%" is replaced; 10 is that marker's length.
    if (const auto at = body.find("%INSECURE%"); at != std::string::npos)
        body.replace(at, 10, insecure);
    pages.page("/", html(body));
    // 204 gives the image request a success status with no body.
    pages.page("/obraz.png", ScriptedReply::withStatus(204));
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    SSLContent whileLoading = SSLContent::NoSSL;
    // Reads the status at NavigationStarting, when it must already be Initial. Connecting with
    // &browser as context ends the connection along with the control.
    QObject::connect(&browser, &WebView2Extended::NavigationStarting, &browser,
                     [&] { whileLoading = browser.SSLStatus(); });
    // Checks only that a completion came: the unanswered insecure image does not have to make the
    // navigation fail.
    ASSERT_TRUE(harness.load(pages.url("/")));
    EXPECT_EQ(whileLoading, SSLContent::Initial);
    EXPECT_EQ(browser.SSLStatus(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SSLStatusTest,
    testing::Values(SecurityCase{"EveryRequestSecure", "<img src=\"/obraz.png\">", SSLContent::Full},
                    SecurityCase{"OneInsecureRequest", "<img src=\"/obraz.png\"><img src=\"%INSECURE%\">",
                                 SSLContent::Partial}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// about:blank makes no requests the control counts, so the status goes from Initial at the start
// to NoSSL, not Full.
TEST(WebView2ExtendedTest, APageWithoutCountedRequestsHasNoSecurity)
{
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    SSLContent whileLoading = SSLContent::NoSSL;
    QObject::connect(&browser, &WebView2Extended::NavigationStarting, &browser,
                     [&] { whileLoading = browser.SSLStatus(); });
    ASSERT_TRUE(harness.load(QUrl(QStringLiteral("about:blank")))->success);
    EXPECT_EQ(whileLoading, SSLContent::Initial);
    EXPECT_EQ(browser.SSLStatus(), SSLContent::NoSSL);
}

// A 302 from /start to /cel gives two Starting events that share one id, and a single Completed
// event that carries that id.
TEST(WebView2ExtendedTest, ARedirectGoesOnAsTheNavigationItRedirects)
{
    PageServer pages;
    pages.page("/start", ScriptedReply::redirect(302, "/cel"));
    pages.page("/cel", html("cel"));
    BrowserHarness harness;
    const auto completion = harness.load(pages.url("/start"));
    ASSERT_TRUE(completion);
    EXPECT_TRUE(completion->success);
    const auto starts = ofKind(harness.events(), Kind::Starting);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].target, pages.url("/start"));
    EXPECT_EQ(starts[1].target, pages.url("/cel"));
    EXPECT_EQ(starts[0].id, starts[1].id);
    EXPECT_EQ(completion->id, starts[0].id);
    EXPECT_EQ(ofKind(harness.events(), Kind::Completed).size(), 1u);
}

TEST(WebView2ExtendedTest, ANavigationSupersededByANewerOneCompletesCancelledBeforeIt)
{
    PageServer pages;
    ScriptedReply slow = html("wolna");
    // A delay of 20 seconds before headers keeps /wolna from finishing before the second
    // navigation replaces it.
    slow.delayBeforeHeaders = 20s;
    pages.page("/wolna", slow);
    pages.page("/szybka", html("szybka"));
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    browser.Navigate(pages.url("/wolna"));
    // Waits until /wolna has produced an event, so the second Navigate supersedes a navigation
    // that has really begun.
    ASSERT_TRUE(test::waitFor([&] { return !harness.events().empty(); }));
    browser.Navigate(pages.url("/szybka"));
    ASSERT_TRUE(test::waitFor([&] { return ofKind(harness.events(), Kind::Completed).size() == 2; }));
    const auto starts = ofKind(harness.events(), Kind::Starting);
    const auto completions = ofKind(harness.events(), Kind::Completed);
    ASSERT_EQ(starts.size(), 2u);
    // Ids grow with each new navigation; completions come in start order, the cancelled one first.
    EXPECT_LT(starts[0].id, starts[1].id);
    EXPECT_EQ(completions[0].id, starts[0].id);
    EXPECT_FALSE(completions[0].success);
    EXPECT_EQ(completions[0].status, WebErrorStatus::OperationCanceled);
    EXPECT_EQ(completions[1].id, starts[1].id);
    EXPECT_TRUE(completions[1].success);
    EXPECT_EQ(browser.Source(), pages.url("/szybka"));
}

// The page appends each arrow key to its title, marked "+Alt" when Alt is held. If Alt+Left had
// leaked through, the title would begin "ArrowLeft+Alt|" instead of the expected
// "ArrowLeft|ArrowRight|".
TEST(WebView2ExtendedTest, AltWithLeftOrRightNeverReachesThePage)
{
    PageServer pages;
    // Only the arrows count: whether the page sees Alt's own presses is the
    // browser's business and depends on timing. An x tells that keys arrive.
    pages.page("/", html("<script>document.addEventListener('keydown', e => {"
                         " if (e.key === 'x') document.body.dataset.keys = 'tak';"
                         " if (e.key.startsWith('Arrow'))"
                         " document.title += e.key + (e.altKey ? '+Alt' : '') + '|'; });"
                         "document.title = '';</script>klawisze"));
    BrowserHarness harness;
    ASSERT_TRUE(harness.load(pages.url("/"))->success);
    // The window must be active and the browser focused, or the key clicks sent to the window
    // never reach the page.
    harness.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.window()));
    harness.browser().setFocus();
    QWindow* window = harness.window().windowHandle();
    // Keys that come before the page takes input are lost: an x goes again
    // until one has arrived. Keys then arrive in the order they were sent.
    ASSERT_TRUE(test::waitFor([&] {
        // The page's handler sets data-keys to 'tak' on x, which shows that keys now arrive.
        QTest::keyClick(window, Qt::Key_X);
        return test::waitFor(
            [&] { return harness.runScript(QStringLiteral("document.body.dataset.keys")).toString() == u"tak"; },
            std::chrono::seconds(1));
    }));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Left);
    QTest::keyClick(window, Qt::Key_Right);
    // The plain Right is sent last, and keys arrive in order, so once ArrowRight appears every
    // earlier key has had its chance to reach the page.
    ASSERT_TRUE(test::waitFor([&] { return harness.browser().DocumentTitle().contains(u"ArrowRight"); }))
        << harness.browser().DocumentTitle().toStdString();
    EXPECT_EQ(harness.browser().DocumentTitle(), QStringLiteral("ArrowLeft|ArrowRight|"));
}

// A box a page opens with alert, confirm or prompt, answered by keys.
struct PageBoxCase {
    const char* name;
    // Run in the page; gives what the page received, as text.
    const char* script;
    // Typed into the box before the last key.
    const char* typed;
    // The key that closes the box: Return accepts it, Escape refuses it.
    Qt::Key lastKey;
    const char* title;
    const char* text;
    std::vector<const char*> buttons;
    // What the script's String(...) must give back; for example, a refused confirm gives "false".
    const char* received;
};

class PageBoxTest : public testing::TestWithParam<PageBoxCase> {};

TEST_P(PageBoxTest, IsPolishModalAndGivesThePageTheAnswer)
{
    const PageBoxCase& c = GetParam();
    PageServer pages;
    pages.page("/", html("pytania"));
    BrowserHarness harness;
    ASSERT_TRUE(harness.load(pages.url("/"))->success);
    QString title;
    QString text;
    QStringList buttons;
    bool modalOverTheWindow = false;
    // Registered before the script runs, because the box opens while the script is still waiting
    // for an answer. The callback reads the box and then answers it with keys.
    test::whenShown<QDialog>([&](QDialog& box) {
        title = box.windowTitle();
        const auto* prompt = qobject_cast<QInputDialog*>(&box);
        // A prompt is a QInputDialog and gives its text through labelText; other boxes are read
        // through their "text" property.
        text = prompt ? prompt->labelText() : box.property("text").toString();
        for (const QAbstractButton* button : box.findChildren<QAbstractButton*>())
            buttons << button->text();
        // The box must be modal and have the harness's window as its parent, not merely be modal.
        modalOverTheWindow = box.isModal() && box.parentWidget() == &harness.window();
        // Types into the widget that has focus, such as a prompt's line edit; without one, the
        // keys go to the box itself.
        QWidget* typing = box.focusWidget() ? box.focusWidget() : &box;
        QTest::keyClicks(typing, QString::fromUtf8(c.typed));
        QTest::keyClick(typing, c.lastKey);
    });

    EXPECT_EQ(harness.runScript(QString::fromUtf8(c.script)).toString(), QString::fromUtf8(c.received));
    EXPECT_EQ(title, QString::fromUtf8(c.title));
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    QStringList expectedButtons;
    for (const char* button : c.buttons)
        expectedButtons << QString::fromUtf8(button);
    // Compares the buttons in any order, since findChildren's order says nothing about their
    // layout.
    EXPECT_THAT(buttons, testing::UnorderedElementsAreArray(expectedButtons));
    EXPECT_TRUE(modalOverTheWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PageBoxTest,
    testing::Values(
        PageBoxCase{"Alert", "String(alert('Sesja wygaśnie za 5 minut.'))", "", Qt::Key_Return, "Uwaga!",
                    "Sesja wygaśnie za 5 minut.", {"OK"}, "undefined"},
        PageBoxCase{"ConfirmedWithTak", "String(confirm('Podpisać dokument?'))", "", Qt::Key_Return, "Pytanie",
                    "Podpisać dokument?", {"Tak", "Nie"}, "true"},
        PageBoxCase{"ConfirmRefusedWithEscape", "String(confirm('Podpisać dokument?'))", "", Qt::Key_Escape,
                    "Pytanie", "Podpisać dokument?", {"Tak", "Nie"}, "false"},
        PageBoxCase{"PromptAnswered", "String(prompt('Imię i nazwisko:', ''))", "Jan Kowalski", Qt::Key_Return,
                    "Pytanie", "Imię i nazwisko:", {"OK", "Anuluj"}, "Jan Kowalski"},
        PageBoxCase{"PromptCancelled", "String(prompt('Imię i nazwisko:', 'Jan'))", "", Qt::Key_Escape, "Pytanie",
                    "Imię i nazwisko:", {"OK", "Anuluj"}, "null"}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST(WebView2ExtendedTest, TheCertificateOfAPageIsProbedOncePerPage)
{
    PageServer pages;
    pages.page("/", html("strona"));
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    const std::string host = test::LocalServerPki::kTestHostName;
    browser.certificateProbe().setResolve({host + ":" + std::to_string(pages.server().port()) + ":127.0.0.1"});
    ASSERT_TRUE(harness.load(pages.url("/", host))->success);

    const auto certificate = browser.Certificate();
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->Thumbprint(), test::LocalServerPki::shared().server.thumbprint());
    EXPECT_TRUE(browser.Certificate());
    // Two Certificate() calls above, yet one non-browser request: the second call reused the first
    // call's result.
    EXPECT_EQ(pages.probesOf("/"), 1u);

    browser.Reload();
    ASSERT_TRUE(harness.nextCompletion());
    EXPECT_TRUE(browser.Certificate());
    EXPECT_EQ(pages.probesOf("/"), 2u);
}

TEST(WebView2ExtendedTest, APageLeftWhileItsProbeRanIsNotTheNextPagesAnswer)
{
    // The probe of the first page comes slowly; the browser goes on to the
    // second page meanwhile.
    std::mutex mutex;
    std::vector<std::string> probed;
    test::HttpsTestServer server(test::LocalServerPki::shared().server, [&](const ReceivedRequest& request) {
        ScriptedReply page = html("strona");
        // Requests without "Mozilla" in their User-Agent are the control's probes. Only the probe
        // of /pierwsza is slowed, by a second.
        if (request.header("User-Agent").value_or("").find("Mozilla") == std::string::npos) {
            std::lock_guard lock(mutex);
            probed.push_back(request.path());
            if (request.path() == "/pierwsza")
                page.delayBeforeHeaders = 1s;
        }
        return page;
    });
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    const std::string host = test::LocalServerPki::kTestHostName;
    browser.certificateProbe().setResolve({host + ":" + std::to_string(server.port()) + ":127.0.0.1"});
    const auto url = [&](const char* path) { return QUrl(QString::fromStdString(server.origin(host) + path)); };
    ASSERT_TRUE(harness.load(url("/pierwsza"))->success);
    // Cleared so that the wait below sees only the completion of the navigation to /druga.
    harness.clearEvents();

    // Queued with zero delay, so Navigate runs once control returns to the event loop, which can
    // happen while Certificate() below waits on the slow probe.
    QTimer::singleShot(0, &browser, [&] { browser.Navigate(url("/druga")); });
    EXPECT_TRUE(browser.Certificate());
    ASSERT_TRUE(test::waitFor([&] { return !ofKind(harness.events(), Kind::Completed).empty(); }));
    EXPECT_EQ(browser.Source(), url("/druga"));
    // Asked after /druga has completed, so this answer must come from a probe of /druga and not
    // from the first page's late one.
    EXPECT_TRUE(browser.Certificate());
    // The server's handler writes `probed` under the same mutex, so it is read under it too.
    std::lock_guard lock(mutex);
    // Exactly one probe per page, in the order the pages were visited.
    EXPECT_EQ(probed, (std::vector<std::string>{"/pierwsza", "/druga"}));
}

// Neither the loopback address, nor the name localhost, nor a local file gets a certificate, and
// the server never sees a probe.
TEST(WebView2ExtendedTest, LoopbackAndFilePagesAreNeverProbed)
{
    PageServer pages;
    pages.page("/", html("strona"));
    const test::TempDir folder;
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    for (const QUrl& address : {pages.url("/"), pages.url("/", "localhost"),
                                QUrl::fromLocalFile(QString::fromStdString(folder.write("a.html", "plik").string()))}) {
        ASSERT_TRUE(harness.load(address)->success) << address.toString().toStdString();
        EXPECT_EQ(browser.Certificate(), std::nullopt) << address.toString().toStdString();
    }
    EXPECT_EQ(pages.probesOf("/"), 0u);
}

TEST(WebView2ExtendedTest, AProbeWithoutAReplyIsANetworkFailure)
{
    // Held in a unique_ptr so the server can be destroyed in the middle of the test, after the
    // page has loaded.
    auto pages = std::make_unique<PageServer>();
    pages->page("/", html("strona"));
    BrowserHarness harness;
    WebView2Extended& browser = harness.browser();
    const std::string host = test::LocalServerPki::kTestHostName;
    const QUrl address = pages->url("/", host);
    browser.certificateProbe().setResolve({host + ":" + std::to_string(pages->server().port()) + ":127.0.0.1"});
    ASSERT_TRUE(harness.load(address)->success);
    // With the server gone, nothing answers the probe that Certificate() relies on. The call must
    // then throw HttpError rather than return no certificate.
    pages.reset();
    EXPECT_THROW(browser.Certificate(), HttpError);
}

}  // namespace
}  // namespace sidrel::ui::Controls
