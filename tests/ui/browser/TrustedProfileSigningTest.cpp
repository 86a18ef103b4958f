// Trusted Profile signing from end to end through the signing exports: the
// dialog, its browser and the service client against a mock of the service
// and its portal on 127.0.0.1.
#include "trustedprofile/SignerForm.h"

#include "browser/BrowserProfile.h"
#include "browser/WebView2Extended.h"
#include "forms/CertificateDetailsDialog.h"
#include "forms/ClickableLabel.h"
#include "forms/ElidedLabel.h"
#include "hub/SignerHub.h"
#include "io/MemoryStream.h"

#include "BrowserTestSupport.h"
#include "UiTestSupport.h"
#include "support/LocalServerPki.h"
#include "support/HttpsTestServer.h"
#include "support/PdfSamples.h"
#include "support/TempDir.h"
#include "support/TrustedProfileServiceStub.h"

#include <sidrel/sig_ui.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <thread>

namespace sidrel::ui::TrustedProfile {
namespace {

using Controls::WebView2Extended;
using Forms::SignerForm;
using Stub = test::TrustedProfileServiceStub;
using test::ScriptedReply;

// A real document made by another program: the Vulkan video registry of
// Debian's libvulkan-dev (which qt6-base-dev brings).
constexpr const char* kDebianXml = "/usr/share/vulkan/registry/video.xml";

// What the dialog showed after one of its browser's navigation events.
struct Shown {
    BrowserStage stage;
    WebPageStage page;
    QString text;
    QColor colour;
    QString stateIcon;
    QString padlock;
};

// Builds the real dialog for every Trusted Profile signing while it lives,
// and lets a test act on it as soon as it is made, before it is shown.
class DialogHook {
public:
    using OnCreated = std::function<void(SignerForm&)>;
    using Make = std::function<std::unique_ptr<SignerForm>(const std::optional<RegistryKey>&, Parameters&, Stream*,
                                                           Stream*, const std::string&, const std::string&,
                                                           ContentType)>;

    explicit DialogHook(OnCreated onCreated, Make make = {})
    {
        if (!make)
            make = [](const std::optional<RegistryKey>& key, Parameters& parameters, Stream* in, Stream* out,
                      const std::string& first, const std::string& second, ContentType type) {
                return in ? std::make_unique<SignerForm>(key, parameters, *in, *out, first, type)
                          : std::make_unique<SignerForm>(key, parameters, first, second, type);
            };
        SigningDialogFactory factory;
        factory.file = [onCreated, make](const std::optional<RegistryKey>& key, Parameters& parameters,
                                         const std::string& in, const std::string& out,
                                         ContentType type) -> std::unique_ptr<DialogBase> {
            auto dialog = make(key, parameters, nullptr, nullptr, in, out, type);
            onCreated(*dialog);
            return dialog;
        };
        factory.stream = [onCreated, make](const std::optional<RegistryKey>& key, Parameters& parameters,
                                           Stream& in, Stream& out, const std::string& attachment,
                                           ContentType type) -> std::unique_ptr<DialogBase> {
            auto dialog = make(key, parameters, &in, &out, attachment, {}, type);
            onCreated(*dialog);
            return dialog;
        };
        previous_ = SignerHub::setDialogFactory(SignType::ProfilZaufany, std::move(factory));
    }
    ~DialogHook() { SignerHub::setDialogFactory(SignType::ProfilZaufany, std::move(previous_)); }
    DialogHook(const DialogHook&) = delete;
    DialogHook& operator=(const DialogHook&) = delete;

private:
    SigningDialogFactory previous_;
};

// Runs `action` on a later turn of the event loop (never inside the
// browser's own event).
void later(QObject& context, std::function<void()> action)
{
    QMetaObject::invokeMethod(&context, std::move(action), Qt::QueuedConnection);
}

class TrustedProfileSigningTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::application();
        stub_.addPortal();
        ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek"), 1);
    }

    // Records what the dialog shows after each navigation event, and calls
    // `react` with the dialog after each completion.
    DialogHook observe(std::function<void(SignerForm&)> react = {})
    {
        return DialogHook([this, react](SignerForm& dialog) {
            created_ = &dialog;
            captionAtStart_ = dialog.windowTitle();
            shownAtStart_ = show(dialog);
            auto record = [this, &dialog] { shown_.push_back(show(dialog)); };
            QObject::connect(&dialog.browser(), &WebView2Extended::NavigationStarting, &dialog, record);
            QObject::connect(&dialog.browser(), &WebView2Extended::NavigationCompleted, &dialog,
                             [record, react, &dialog] {
                                 record();
                                 if (react)
                                     react(dialog);
                             });
        });
    }

    static Shown show(const SignerForm& dialog)
    {
        return {dialog.CurrentBrowserStage(),
                dialog.CurrentWebPage(),
                dialog.labelMessageText().text(),
                dialog.labelMessageText().palette().color(QPalette::WindowText),
                dialog.pictureAction().property("image").toString(),
                dialog.pictureSecurity().property("image").toString()};
    }

    // The last thing shown after a completed navigation to `page`.
    std::optional<Shown> lastShownOn(WebPageStage page) const
    {
        std::optional<Shown> found;
        for (const Shown& shown : shown_)
            if (shown.page == page && shown.stage != BrowserStage::NavigationStarting)
                found = shown;
        return found;
    }

    std::filesystem::path input() const
    {
        std::filesystem::copy_file(kDebianXml, folder_ / "video.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        return folder_ / "video.xml";
    }

    std::int32_t signFile(const std::filesystem::path& output)
    {
        return PodpiszPlik(0, 2, input().c_str(), output.c_str(), 0);
    }

    // Signs the input, closing the dialog once a navigation to `page` has
    // completed: the signing ends cancelled, with no output and nothing
    // asked of the service after the upload.
    void signClosingOn(WebPageStage page)
    {
        const DialogHook hook = observe([page](SignerForm& dialog) {
            if (dialog.CurrentWebPage() == page)
                later(dialog, [&dialog] { dialog.reject(); });
        });
        const std::filesystem::path output = folder_ / "podpisany.xml";
        EXPECT_EQ(signFile(output), 0);
        EXPECT_EQ(test::lastErrorText(), "");
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_TRUE(stub_.requestsFor(Stub::kValidateSignedPath).empty());
    }

    // The cookie header of the first request for `path`.
    std::string cookiesSentTo(const std::string& path) const
    {
        const auto requests = stub_.requestsFor(path);
        return requests.empty() ? "(brak żądania)" : requests.front().header("Cookie").value_or("");
    }

    Stub stub_{test::LocalServerPki::shared().server};
    test::ScopedEnvironment serviceHost_{"SIDREL_TP_SERVICE_HOST", stub_.origin()};
    test::ScopedEnvironment accountHost_{"SIDREL_TP_ACCOUNT_HOST", stub_.origin()};
    test::TempDir folder_;
    SignerForm* created_ = nullptr;
    QString captionAtStart_;
    std::optional<Shown> shownAtStart_;
    std::vector<Shown> shown_;
};

TEST_F(TrustedProfileSigningTest, AFileIsSignedThroughThePortal)
{
    QString lastCaption;
    const DialogHook hook = observe([&](SignerForm& dialog) { lastCaption = dialog.windowTitle(); });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(signFile(output), 1) << test::lastErrorText();

    EXPECT_EQ(test::readFile(output), Stub::signedDocument());
    EXPECT_EQ(stub_.requestsFor(Stub::kDownloadPath).size(), 1u);
    EXPECT_EQ(stub_.requestsFor(Stub::kUploadPath).size(), 1u);
    // The REST session's cookie reached the browser before the first page.
    EXPECT_NE(cookiesSentTo(Stub::kSelectFilePagePath).find(Stub::kSessionCookie), std::string::npos)
        << cookiesSentTo(Stub::kSelectFilePagePath);
    // The portal's HttpOnly cookie went back to the client for the download.
    EXPECT_NE(cookiesSentTo(Stub::kDownloadPath).find(Stub::kPortalCookie), std::string::npos)
        << cookiesSentTo(Stub::kDownloadPath);

    EXPECT_EQ(captionAtStart_, QStringLiteral("Trwa ładowanie portalu Profil Zaufany, proszę czekać ..."));
    ASSERT_TRUE(shownAtStart_);
    EXPECT_EQ(shownAtStart_->text, QStringLiteral("Proszę czekać, trwa ładowanie portalu ..."));
    EXPECT_EQ(shownAtStart_->stateIcon, QStringLiteral("hourglass_16px"));
    EXPECT_EQ(shownAtStart_->padlock, QStringLiteral("padlock_open_16px"));
    EXPECT_EQ(lastCaption, QStringLiteral("Pobierz dokument"));

    const struct {
        WebPageStage page;
        const char* text;
    } pages[] = {
        {WebPageStage::SelectFilePage, "Wskaż właściwy plik, który ma być podpisany ..."},
        {WebPageStage::LoginPage, "Wprowadź swoje dane i zaloguj się do portalu ..."},
        {WebPageStage::PreviewFilePage, "Podgląd podpisanego pliku, zweryfikuj dane i podpisz ..."},
        {WebPageStage::SignSuccessPage, "Podpisane pliku powiodło się, proszę czekać ..."},
        {WebPageStage::DownloadFilePage, "Proces podpisywania zakończył się ..."},
    };
    for (const auto& expected : pages) {
        const auto shown = lastShownOn(expected.page);
        ASSERT_TRUE(shown) << static_cast<int>(expected.page);
        EXPECT_EQ(shown->stage, BrowserStage::NavigationSuccess);
        EXPECT_EQ(shown->text, QString::fromUtf8(expected.text));
        EXPECT_EQ(shown->colour, QColor(Qt::black));
        EXPECT_EQ(shown->stateIcon, QStringLiteral("internet_ok_2_16px"));
        EXPECT_EQ(shown->padlock, QStringLiteral("padlock_16px"));
    }
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.front().stage, BrowserStage::NavigationStarting);
    EXPECT_EQ(shown_.front().text, QStringLiteral("Proszę czekać, trwa ładowanie strony ..."));
    EXPECT_EQ(shown_.front().stateIcon, QStringLiteral("hourglass_16px"));
}

// What the browser's profile folder holds of a signing's cookies: the
// files that hold the value of `cookie` ("name=value"), and the cookie
// database itself, which counts by being there: the browser writes the
// cookies into it in its own time, half a minute later.
std::vector<std::string> cookieTracesIn(const std::filesystem::path& folder, std::string_view cookie)
{
    const std::string value(cookie.substr(cookie.find('=') + 1));
    std::vector<std::string> found;
    std::error_code error;
    // The browser writes its files meanwhile: one that goes away is skipped.
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_regular_file(error))
            continue;
        const std::string name = entry->path().lexically_relative(folder).string();
        if (entry->path().filename() == "Cookies") {
            found.push_back(name);
            continue;
        }
        std::ifstream file(entry->path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (content.find(value) != std::string::npos)
            found.push_back(name);
    }
    return found;
}

TEST_F(TrustedProfileSigningTest, NoCookieOfASigningIsLeftInTheBrowsersProfileFolder)
{
    const std::filesystem::path profile = Utilities::WebView2::current().BrowserCacheFolder();
    const auto expectNoCookieLeft = [&profile](const char* after) {
        for (const char* cookie : {Stub::kSessionCookie, Stub::kPortalCookie})
            EXPECT_THAT(cookieTracesIn(profile, cookie), testing::IsEmpty()) << after << ": " << cookie;
    };
    {
        const DialogHook hook = observe();
        ASSERT_EQ(signFile(folder_ / "pierwszy.xml"), 1) << test::lastErrorText();
    }
    expectNoCookieLeft("a signing");
    stub_.server().clearRequests();
    // Cancelled on the success page, which has set the portal's cookie.
    ScriptedReply success = Stub::portalPage("Dokument podpisany");
    stub_.reply(Stub::kSuccessPagePath, success.header("Set-Cookie", std::string(Stub::kPortalCookie) + "; Path=/"));
    signClosingOn(WebPageStage::SignSuccessPage);
    expectNoCookieLeft("a cancel");
}

TEST_F(TrustedProfileSigningTest, ABufferIsSignedThroughThePortal)
{
    const std::string pdf = test::classicPdf();
    // The service sends back a PDF for a PDF.
    const std::string signedPdf = test::classicPdf(2);
    stub_.changeReply(Stub::kDownloadPath, [signedPdf](ScriptedReply& reply) { reply.body = signedPdf; });
    unsigned char* block = nullptr;
    std::int32_t size = -1;
    ASSERT_EQ(PodpiszBufor(0, 2, reinterpret_cast<const unsigned char*>(pdf.data()),
                           static_cast<std::int32_t>(pdf.size()), &block, &size, "umowa.pdf", 0),
              1)
        << test::lastErrorText();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size)), signedPdf);
    LocalFree(block);
    ASSERT_EQ(stub_.requestsFor(Stub::kUploadPath).size(), 1u);
    EXPECT_NE(stub_.requestsFor(Stub::kUploadPath).front().body.find("filename=umowa.pdf"), std::string::npos);
    EXPECT_EQ(stub_.requestsFor(Stub::kDownloadPath).size(), 1u);
}

TEST_F(TrustedProfileSigningTest, ADownloadPageWithoutTheSuccessPageDoesNotFinalize)
{
    stub_.reply(Stub::kSelectFilePagePath, Stub::portalPage("Wybierz dokument", Stub::kDownloadPagePath));
    signClosingOn(WebPageStage::DownloadFilePage);
    const auto shown = lastShownOn(WebPageStage::DownloadFilePage);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, QStringLiteral("Proces podpisywania zakończył się ..."));
}

TEST_F(TrustedProfileSigningTest, TheDownloadPageCompletingAgainDuringTheFinalizationDownloadsOnce)
{
    bool again = false;
    const DialogHook hook = observe([&](SignerForm& dialog) {
        if (dialog.CurrentWebPage() != WebPageStage::DownloadFilePage || std::exchange(again, true))
            return;
        // The finalization has begun: the page is reloaded, and a second
        // completion of it arrives before the finalization has run.
        dialog.browser().Reload();
        emit dialog.browser().NavigationCompleted(0, true, WebErrorStatus::Unknown);
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(signFile(output), 1) << test::lastErrorText();
    EXPECT_TRUE(again);
    EXPECT_EQ(test::readFile(output), Stub::signedDocument());
    EXPECT_EQ(stub_.requestsFor(Stub::kValidateSignedPath).size(), 1u);
    EXPECT_EQ(stub_.requestsFor(Stub::kDownloadPath).size(), 1u);
}

TEST_F(TrustedProfileSigningTest, ClosingWhileTheBrowserStartsCancelsBeforeTheUpload)
{
    struct CloseWhenShown : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                later(*watched, [dialog = static_cast<QDialog*>(watched)] { dialog->reject(); });
            return false;
        }
    } closer;
    const DialogHook hook([&](SignerForm& dialog) { dialog.installEventFilter(&closer); });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    EXPECT_EQ(signFile(output), 0);
    EXPECT_EQ(test::lastErrorText(), "");
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(TrustedProfileSigningTest, ClosingInThePortalCancels)
{
    signClosingOn(WebPageStage::LoginPage);
}

TEST_F(TrustedProfileSigningTest, ARefusedUploadEndsTheSigningWithTheClientsMessage)
{
    stub_.reply(Stub::kUploadPath, ScriptedReply::json(R"({"status":"FAIL"})"));
    const DialogHook hook = observe();
    const std::filesystem::path output = folder_ / "podpisany.xml";

    EXPECT_EQ(signFile(output), -5);
    EXPECT_EQ(test::lastErrorText(), "Wysyłanie pliku do podpisania, nie powiodło się!\nCoś poszło nie tak [FAIL]!");
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(stub_.requestsFor(Stub::kSelectFilePagePath).empty());
}

// Makes the dialog the active window with the keyboard focus in its page
// (the browser's widget that takes the keys), as a user who clicked into
// the page has it; that widget, or none when the focus is elsewhere.
QWidget* focusInThePage(SignerForm& dialog)
{
    test::activate(dialog);
    dialog.browser().setFocus();
    QWidget* focused = QApplication::focusWidget();
    return focused && dialog.browser().isAncestorOf(focused) ? focused : nullptr;
}

// The service keeps the client waiting on one request, a byte every two
// seconds, and the user closes the window meanwhile: Esc goes with the
// focus in the page, as a user's key comes from the window system.
struct StalledCallCase {
    const char* name;
    const char* path;
    enum class Form { File, Buffer } form;
    enum class Close { EscapeKey, CloseBox } close;
    // What the signing would have asked for next; none after the download.
    const char* nextPath;
};

class TrustedProfileStalledCallTest : public TrustedProfileSigningTest,
                                      public testing::WithParamInterface<StalledCallCase> {};

TEST_P(TrustedProfileStalledCallTest, ClosingTheWindowMeanwhileCancelsAtOnce)
{
    const StalledCallCase& c = GetParam();
    using Clock = std::chrono::steady_clock;
    // When the stalled request reached the service (0: not yet).
    auto arrived = std::make_shared<std::atomic<Clock::rep>>(0);
    stub_.changeReply(c.path, [arrived](ScriptedReply& reply) {
        reply.body.resize(std::max<std::size_t>(reply.body.size(), 40), ' ');
        reply.bodyPieces = static_cast<int>(reply.body.size());
        reply.pauseBetweenPieces = std::chrono::seconds(2);
        *arrived = Clock::now().time_since_epoch().count();
    });
    // Where the focus was when Esc went, and whether the window stayed open after it.
    QWidget* focused = nullptr;
    bool escapeIgnored = false;
    const DialogHook hook([&](SignerForm& dialog) {
        auto* watch = new QTimer(&dialog);
        QObject::connect(watch, &QTimer::timeout, &dialog, [&, watch, arrived] {
            if (*arrived == 0)
                return;
            watch->stop();
            if (c.close == StalledCallCase::Close::CloseBox) {
                dialog.close();
                return;
            }
            focused = focusInThePage(dialog);
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
            // The reply would go on for minutes: a window that stays open is closed after a while.
            if (!test::waitFor([&dialog] { return !dialog.isVisible(); }, std::chrono::seconds(10))) {
                escapeIgnored = true;
                dialog.close();
            }
        });
        watch->start(10);
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";
    const std::string pdf = test::classicPdf();
    unsigned char* block = nullptr;
    std::int32_t size = -1;

    const std::int32_t result =
        c.form == StalledCallCase::Form::File
            ? signFile(output)
            : PodpiszBufor(0, 2, reinterpret_cast<const unsigned char*>(pdf.data()),
                           static_cast<std::int32_t>(pdf.size()), &block, &size, "umowa.pdf", 0);
    const auto ended = Clock::now();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(test::lastErrorText(), "");
    if (c.close == StalledCallCase::Close::EscapeKey) {
        EXPECT_NE(focused, nullptr) << "the focus was not in the page";
        EXPECT_FALSE(escapeIgnored) << "Esc left the window open";
    }
    if (c.form == StalledCallCase::Form::File) {
        EXPECT_FALSE(std::filesystem::exists(output));
    } else {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0);
    }
    ASSERT_NE(*arrived, 0) << "the request never stalled";
    // The window took the key or the close while the reply trickled: the
    // reply would have taken minutes. Only "never" is caught here.
    EXPECT_LT(ended - Clock::time_point(Clock::duration(*arrived)), std::chrono::seconds(20));
    if (c.nextPath) {
        EXPECT_TRUE(stub_.requestsFor(c.nextPath).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TrustedProfileStalledCallTest,
    testing::Values(StalledCallCase{"Upload", Stub::kUploadPath, StalledCallCase::Form::File,
                                    StalledCallCase::Close::EscapeKey, Stub::kValidatePath},
                    StalledCallCase{"SignedDocumentValidation", Stub::kValidateSignedPath,
                                    StalledCallCase::Form::Buffer, StalledCallCase::Close::CloseBox,
                                    Stub::kAddressPath},
                    StalledCallCase{"Download", Stub::kDownloadPath, StalledCallCase::Form::File,
                                    StalledCallCase::Close::EscapeKey, nullptr}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// Runs `action` on the dialog's event loop once `flag` is set (from the
// service's thread).
void onceSet(SignerForm& dialog, std::shared_ptr<std::atomic<bool>> flag, std::function<void()> action)
{
    auto* watch = new QTimer(&dialog);
    QObject::connect(watch, &QTimer::timeout, &dialog, [watch, flag, action = std::move(action)] {
        if (!*flag)
            return;
        watch->stop();
        action();
    });
    watch->start(10);
}

// A window over the dialog while the document goes up or comes down: one
// of the page's boxes, or the padlock's certificate window. The service
// gives up on a client that takes nothing of its reply, or sends nothing of
// its upload, for kPatience. The document is more than the sockets hold;
// the service takes the upload after a pause, or sends the signed document
// in paced pieces, and the window stays open until the service is through
// with it: whole only when the transfer went on meanwhile. The download
// also takes longer than the client's time-out.
struct WindowCase {
    const char* name;
    // The transfer the window opens in; it stays open until the service is
    // through with it.
    enum class During { Upload, Download } during;
    // Run in the page to open its box; none: the padlock is clicked on a
    // page of a host that is not a loopback host.
    const char* script;
    // Runs `answer` once the window is showing.
    void (*whenShown)(std::function<void(QDialog&)> answer);
    // Its default button is clicked, or Esc is pressed in it, which is the
    // box's own and leaves the signing alone.
    enum class Answer { Click, EscapeKey } answer;
};

template <class Window>
void whenShownAs(std::function<void(QDialog&)> answer)
{
    test::whenShown<Window>([answer = std::move(answer)](Window& window) { answer(window); });
}

// The button Enter would press in `window`: its default one, else its only one.
QPushButton* defaultButton(QDialog& window)
{
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->isDefault())
            return button;
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

// A well-formed document of about `size` bytes.
std::string documentOfSize(std::size_t size)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Opis>" + std::string(size, 'x') +
           "</Opis><Podpisano/></Faktura>\n";
}

class TrustedProfileWindowDuringTransferTest : public TrustedProfileSigningTest,
                                               public testing::WithParamInterface<WindowCase> {
protected:
    // Far more than a loaded machine keeps a driven transfer waiting.
    static constexpr std::chrono::milliseconds kPatience{5000};

    // How the service's part of the last request for `path` ended; none while it goes on.
    std::optional<test::FinishedExchange> finished(const char* path)
    {
        std::optional<test::FinishedExchange> found;
        for (const test::FinishedExchange& exchange : stub_.server().finishedExchanges())
            if (exchange.path == path)
                found = exchange;
        return found;
    }
};

TEST_P(TrustedProfileWindowDuringTransferTest, TheTransferGoesOnAndTheSigningCompletes)
{
    const WindowCase& c = GetParam();
    const bool upload = c.during == WindowCase::During::Upload;
    const char* transferPath = upload ? Stub::kUploadPath : Stub::kDownloadPath;
    stub_.server().setPatience(kPatience);
    std::string signedDocument = Stub::signedDocument();
    auto started = std::make_shared<std::atomic<bool>>(false);
    if (upload) {
        // The session's start comes just before the upload.
        stub_.server().setDelayBeforeBody(std::chrono::milliseconds(2200));
        stub_.changeReply(Stub::kInitializePath, [started](ScriptedReply&) { *started = true; });
    } else {
        signedDocument = documentOfSize(16 << 20);
        // Sent in 2.2 s, longer than the time-out.
        stub_.changeReply(Stub::kDownloadPath, [started, signedDocument](ScriptedReply& reply) {
            reply.body = signedDocument;
            reply.bodyPieces = 12;
            reply.pauseBetweenPieces = std::chrono::milliseconds(200);
            *started = true;
        });
    }
    const std::string host = test::LocalServerPki::kTestHostName;
    const QUrl external(QString::fromStdString(stub_.server().origin(host) + "/bank"));
    stub_.reply("/bank", Stub::portalPage("Bank"));

    bool shown = false;
    bool shownDuringTheTransfer = false;
    bool answered = false;
    c.whenShown([&](QDialog& window) {
        shown = true;
        shownDuringTheTransfer = !finished(transferPath);
        ASSERT_TRUE(test::waitFor([&] { return finished(transferPath).has_value(); }, std::chrono::seconds(60)));
        if (c.answer == WindowCase::Answer::EscapeKey) {
            test::activate(window);
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        } else {
            QPushButton* button = defaultButton(window);
            ASSERT_NE(button, nullptr);
            test::click(button);
        }
        answered = true;
    });
    const DialogHook hook([&](SignerForm& dialog) {
        if (!upload)
            dialog.signerCore().setCommunicationTimeout(2000);
        dialog.browser().certificateProbe().setResolve(
            {host + ":" + std::to_string(stub_.server().port()) + ":127.0.0.1"});
        onceSet(dialog, started, [&] {
            if (c.script) {
                dialog.browser().page()->runJavaScript(QString::fromUtf8(c.script));
                return;
            }
            const auto clickPadlock = [&dialog](quint64, bool success) {
                if (success && dialog.CurrentWebPage() == WebPageStage::Unknown)
                    later(dialog, [&dialog] { QTest::mouseClick(&dialog.pictureSecurity(), Qt::LeftButton); });
            };
            QObject::connect(&dialog.browser(), &WebView2Extended::NavigationCompleted, &dialog, clickPadlock);
            dialog.browser().Navigate(external);
        });
    });
    // More than the sockets hold, and room for the download: the signed
    // document may be up to twice the upload and 8 MiB.
    const std::filesystem::path input = folder_.write("faktura.xml", documentOfSize((upload ? 16 : 6) << 20));
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(PodpiszPlik(0, 2, input.c_str(), output.c_str(), 0), 1) << test::lastErrorText();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(shownDuringTheTransfer) << "the window came after the transfer";
    EXPECT_TRUE(answered);
    EXPECT_TRUE(finished(transferPath).value_or(test::FinishedExchange{}).whole) << "the service gave up";
    if (upload) {
        ASSERT_EQ(stub_.requestsFor(Stub::kUploadPath).size(), 1u);
        EXPECT_NE(stub_.requestsFor(Stub::kUploadPath).front().body.find(test::readFile(input)), std::string::npos);
    }
    const std::string received = test::readFile(output);
    EXPECT_EQ(received.size(), signedDocument.size());
    EXPECT_TRUE(received == signedDocument);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TrustedProfileWindowDuringTransferTest,
    testing::Values(WindowCase{"AlertDuringTheUpload", WindowCase::During::Upload, "alert('Trwa wysyłanie.')",
                               whenShownAs<QMessageBox>, WindowCase::Answer::Click},
                    WindowCase{"Alert", WindowCase::During::Download, "alert('Sesja wygaśnie za 5 minut.')",
                               whenShownAs<QMessageBox>, WindowCase::Answer::Click},
                    WindowCase{"ConfirmRefusedWithEscape", WindowCase::During::Download, "confirm('Czy na pewno?')",
                               whenShownAs<QMessageBox>, WindowCase::Answer::EscapeKey},
                    WindowCase{"Prompt", WindowCase::During::Download, "prompt('Imię i nazwisko:', 'Jan')",
                               whenShownAs<QInputDialog>, WindowCase::Answer::Click},
                    WindowCase{"CertificateWindow", WindowCase::During::Download, nullptr,
                               whenShownAs<CertificateDetailsDialog>, WindowCase::Answer::Click}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(TrustedProfileSigningTest, ClosingTheWindowUnderAPageBoxClosesTheBoxAndCancels)
{
    // The download trickles on while the box is open.
    auto downloading = std::make_shared<std::atomic<bool>>(false);
    stub_.changeReply(Stub::kDownloadPath, [downloading](ScriptedReply& reply) {
        reply.bodyPieces = 2;
        reply.pauseBetweenPieces = std::chrono::seconds(60);
        *downloading = true;
    });
    SignerForm* created = nullptr;
    bool boxClosedWithTheWindow = false;
    // What closes the window under the box: a failure of a step, the program.
    test::whenShown<QMessageBox>([&](QMessageBox& box) {
        created->reject();
        boxClosedWithTheWindow = !box.isVisible();
    });
    const DialogHook hook([&](SignerForm& dialog) {
        created = &dialog;
        onceSet(dialog, downloading,
                [&dialog] { dialog.browser().page()->runJavaScript(QStringLiteral("alert('Uwaga')")); });
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    EXPECT_EQ(signFile(output), 0);
    EXPECT_EQ(test::lastErrorText(), "");
    EXPECT_TRUE(boxClosedWithTheWindow);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(TrustedProfileSigningTest, AFinalizationThatComesDuringTheUploadWaitsForIt)
{
    // The portal reaches its download page while the upload is checked.
    // The check is answered only then, and after a while long enough for a
    // download begun meanwhile to ask for its first step, which must not
    // come before the answer.
    auto uploaded = std::make_shared<std::atomic<bool>>(false);
    auto downloadPageShown = std::make_shared<std::atomic<bool>>(false);
    auto downloadAsked = std::make_shared<std::atomic<bool>>(false);
    auto checkAnswered = std::make_shared<std::atomic<bool>>(false);
    auto nested = std::make_shared<std::atomic<bool>>(false);
    stub_.changeReply(Stub::kUploadPath, [uploaded](ScriptedReply&) { *uploaded = true; });
    stub_.reply(Stub::kValidatePath, [downloadPageShown, downloadAsked, checkAnswered](const test::ReceivedRequest&) {
        const auto waitUntil = [](const std::atomic<bool>& flag, int limitMs) {
            for (int waited = 0; waited < limitMs && !flag; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        waitUntil(*downloadPageShown, 10'000);
        waitUntil(*downloadAsked, 500);
        *checkAnswered = true;
        return ScriptedReply::withStatus(204);
    });
    stub_.changeReply(Stub::kValidateSignedPath, [downloadAsked, checkAnswered, nested](ScriptedReply&) {
        *downloadAsked = true;
        if (!*checkAnswered)
            *nested = true;
    });
    const QUrl success(QString::fromStdString(stub_.origin() + Stub::kSuccessPagePath));
    const DialogHook hook([&](SignerForm& dialog) {
        onceSet(dialog, uploaded, [&dialog, success] { dialog.browser().Navigate(success); });
        const auto noteDownloadPage = [&dialog, downloadPageShown] {
            if (dialog.CurrentWebPage() == WebPageStage::DownloadFilePage)
                *downloadPageShown = true;
        };
        QObject::connect(&dialog.browser(), &WebView2Extended::NavigationCompleted, &dialog, noteDownloadPage);
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(signFile(output), 1) << test::lastErrorText();
    EXPECT_TRUE(*downloadPageShown);
    EXPECT_FALSE(*nested) << "the download began inside the upload";
    EXPECT_EQ(test::readFile(output), Stub::signedDocument());
    EXPECT_EQ(stub_.requestsFor(Stub::kValidateSignedPath).size(), 1u);
}

TEST_F(TrustedProfileSigningTest, OutsideATransferEscInThePageIsThePages)
{
    stub_.reply(Stub::kSelectFilePagePath,
                Stub::portalPage("Wybierz dokument", {},
                                 "<script>document.addEventListener('keydown', e => {"
                                 " if (e.key === 'x') document.title = 'x';"
                                 " if (e.key === 'Escape') document.title = 'Esc'; });</script>"));
    QWidget* focused = nullptr;
    bool reachedThePage = false;
    bool stayedOpen = false;
    const DialogHook hook = observe([&](SignerForm& dialog) {
        if (dialog.CurrentWebPage() != WebPageStage::SelectFilePage ||
            dialog.CurrentBrowserStage() != BrowserStage::NavigationSuccess)
            return;
        later(dialog, [&] {
            focused = focusInThePage(dialog);
            const auto titled = [&dialog](const char16_t* title, std::chrono::seconds bound) {
                return test::waitFor([&] { return dialog.windowTitle() == title; }, bound);
            };
            // A key that comes before the page takes input goes on to the
            // window: an x goes again until one has reached the page.
            if (test::waitFor([&] {
                    QTest::keyClick(dialog.windowHandle(), Qt::Key_X);
                    return titled(u"x", std::chrono::seconds(1));
                })) {
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
                reachedThePage = titled(u"Esc", std::chrono::seconds(20));
                // The browser has done with Esc once the next key has reached the page.
                QTest::keyClick(dialog.windowHandle(), Qt::Key_X);
                stayedOpen = titled(u"x", std::chrono::seconds(20)) && dialog.isVisible();
            }
            dialog.reject();
        });
    });

    EXPECT_EQ(signFile(folder_ / "podpisany.xml"), 0);
    EXPECT_NE(focused, nullptr) << "the focus was not in the page";
    EXPECT_TRUE(reachedThePage);
    EXPECT_TRUE(stayedOpen);
}

TEST_F(TrustedProfileSigningTest, AFailedPageShowsItsErrorAndTheSessionGoesOn)
{
    const std::string nowhere = "https://127.0.0.1:" + std::to_string(test::closedPort()) + "/";
    stub_.reply(Stub::kSelectFilePagePath, Stub::portalPage("Wybierz dokument", nowhere));
    std::optional<Shown> failed;
    const DialogHook hook = observe([&](SignerForm& dialog) {
        if (dialog.CurrentBrowserStage() != BrowserStage::NavigationError || failed)
            return;
        failed = show(dialog);
        later(dialog, [&dialog] { dialog.buttonGoBack().click(); });
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(signFile(output), 1) << test::lastErrorText();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, QStringLiteral("Nie można się połączyć ze zdalnym systemem!"));
    EXPECT_EQ(failed->colour, QColor(Qt::red));
    EXPECT_EQ(failed->stateIcon, QStringLiteral("internet_error_16px"));
    EXPECT_EQ(test::readFile(output), Stub::signedDocument());
}

TEST_F(TrustedProfileSigningTest, APageWithAnInsecureRequestShowsThePartialPadlock)
{
    const std::string insecure = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/logo.png";
    stub_.reply(Stub::kPreviewPagePath, Stub::portalPage("Podgląd dokumentu", Stub::kSuccessPagePath,
                                                         "<img src=\"" + insecure + "\">"));
    const DialogHook hook = observe();

    ASSERT_EQ(signFile(folder_ / "podpisany.xml"), 1) << test::lastErrorText();
    const auto preview = lastShownOn(WebPageStage::PreviewFilePage);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->padlock, QStringLiteral("padlock_partial_16px"));
    EXPECT_EQ(lastShownOn(WebPageStage::SignSuccessPage)->padlock, QStringLiteral("padlock_16px"));
}

TEST_F(TrustedProfileSigningTest, ZoomStepsStayBetweenAQuarterAndFiveTimes)
{
    std::vector<double> factors;
    const DialogHook hook = observe([&](SignerForm& dialog) {
        if (dialog.CurrentWebPage() != WebPageStage::SelectFilePage || !factors.empty())
            return;
        const auto zoom = [&](QToolButton& button, int clicks) {
            for (int i = 0; i < clicks; ++i)
                button.click();
            factors.push_back(dialog.browser().ZoomFactor());
        };
        zoom(dialog.buttonZoomIn(), 16);
        zoom(dialog.buttonZoomIn(), 1);
        zoom(dialog.buttonZoom100(), 1);
        zoom(dialog.buttonZoomOut(), 3);
        zoom(dialog.buttonZoomOut(), 1);
        zoom(dialog.buttonZoom100(), 1);
        later(dialog, [&dialog] { dialog.reject(); });
    });

    EXPECT_EQ(signFile(folder_ / "podpisany.xml"), 0);
    ASSERT_EQ(factors.size(), 6u);
    const double expected[] = {5.0, 5.0, 1.0, 0.25, 0.25, 1.0};
    for (std::size_t i = 0; i < factors.size(); ++i)
        EXPECT_NEAR(factors[i], expected[i], 1e-6) << i;
}

TEST_F(TrustedProfileSigningTest, ThePadlockShowsTheCertificateOfAPageThatHasOne)
{
    const std::string host = test::LocalServerPki::kTestHostName;
    const std::string resolve = host + ":" + std::to_string(stub_.server().port()) + ":127.0.0.1";
    const QUrl external(QString::fromStdString(stub_.server().origin(host) + "/bank"));
    stub_.reply("/bank", Stub::portalPage("Bank"));
    stub_.reply(Stub::kSelectFilePagePath, Stub::portalPage("Wybierz dokument"));
    std::vector<std::string> shownThumbprints;
    const auto clickPadlock = [](SignerForm& dialog) {
        QTest::mouseClick(&dialog.pictureSecurity(), Qt::LeftButton);
    };
    const DialogHook hook = observe([&](SignerForm& dialog) {
        dialog.browser().certificateProbe().setResolve({resolve});
        if (dialog.CurrentBrowserStage() != BrowserStage::NavigationSuccess)
            return;
        if (dialog.CurrentWebPage() == WebPageStage::SelectFilePage) {
            // A page on a loopback host: nothing to show, and the session goes on.
            later(dialog, [&, clickPadlock] {
                clickPadlock(dialog);
                dialog.browser().Navigate(external);
            });
        } else if (dialog.CurrentWebPage() == WebPageStage::Unknown) {
            later(dialog, [&, clickPadlock] {
                test::whenShown<CertificateDetailsDialog>([&](CertificateDetailsDialog& details) {
                    for (const auto& [caption, text] : details.fields())
                        if (text.size() == 40)
                            shownThumbprints.push_back(text.toStdString());
                    details.reject();
                });
                clickPadlock(dialog);
                dialog.reject();
            });
        }
    });

    EXPECT_EQ(signFile(folder_ / "podpisany.xml"), 0) << test::lastErrorText();
    EXPECT_EQ(shownThumbprints, std::vector<std::string>{test::LocalServerPki::shared().server.thumbprint()});
    // A page of a site the page model does not know shows its address.
    const auto unknown = lastShownOn(WebPageStage::Unknown);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->text, external.toString());
}

TEST_F(TrustedProfileSigningTest, APadlockProbeWithoutAReplyEndsTheSigningAsANetworkFailure)
{
    const std::string host = test::LocalServerPki::kTestHostName;
    auto bank = std::make_unique<test::HttpsTestServer>(
        test::LocalServerPki::shared().server, [](const test::ReceivedRequest&) { return Stub::portalPage("Bank"); });
    const std::string resolve = host + ":" + std::to_string(bank->port()) + ":127.0.0.1";
    const QUrl external(QString::fromStdString(bank->origin(host) + "/"));
    stub_.reply(Stub::kSelectFilePagePath, Stub::portalPage("Wybierz dokument"));
    const DialogHook hook = observe([&](SignerForm& dialog) {
        dialog.browser().certificateProbe().setResolve({resolve});
        if (dialog.CurrentBrowserStage() != BrowserStage::NavigationSuccess)
            return;
        if (dialog.CurrentWebPage() == WebPageStage::SelectFilePage) {
            later(dialog, [&] { dialog.browser().Navigate(external); });
        } else if (dialog.CurrentWebPage() == WebPageStage::Unknown) {
            later(dialog, [&] {
                bank.reset();
                QTest::mouseClick(&dialog.pictureSecurity(), Qt::LeftButton);
            });
        }
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    EXPECT_EQ(signFile(output), -2);
    EXPECT_NE(test::lastErrorText().find(host), std::string::npos) << test::lastErrorText();
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A page on the way to the download that fails once, and what the user
// does about it.
struct DetourCase {
    const char* name;
    const char* failingPath;
    enum class Then { Reload, GoToTheDownloadPage } then;
};

class TrustedProfileDetourTest : public TrustedProfileSigningTest, public testing::WithParamInterface<DetourCase> {};

TEST_P(TrustedProfileDetourTest, APageThatFailsOnceLeavesTheSigningToFinish)
{
    const DetourCase& c = GetParam();
    auto failed = std::make_shared<std::atomic<int>>(0);
    stub_.reply(c.failingPath, [failed, next = Stub::portalPage("Strona", Stub::kDownloadPagePath)](
                                   const test::ReceivedRequest&) {
        if (failed->fetch_add(1) > 0)
            return next;
        ScriptedReply error = Stub::portalPage("Błąd serwera");
        error.status = 500;
        return error;
    });
    const QUrl download(QString::fromStdString(stub_.origin() + Stub::kDownloadPagePath));
    std::optional<Shown> failure;
    const DialogHook hook = observe([&](SignerForm& dialog) {
        if (dialog.CurrentBrowserStage() != BrowserStage::NavigationError || failure)
            return;
        failure = show(dialog);
        later(dialog, [&dialog, &c, download] {
            if (c.then == DetourCase::Then::Reload)
                dialog.buttonReload().click();
            else
                dialog.browser().Navigate(download);
        });
    });
    const std::filesystem::path output = folder_ / "podpisany.xml";

    ASSERT_EQ(signFile(output), 1) << test::lastErrorText();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, QStringLiteral("W przeglądarce internetowej wystąpił nieznany błąd (0)!"));
    EXPECT_EQ(test::readFile(output), Stub::signedDocument());
    EXPECT_EQ(stub_.requestsFor(Stub::kDownloadPath).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Detours, TrustedProfileDetourTest,
    testing::Values(DetourCase{"SuccessPageFailsAfterItStarted", Stub::kSuccessPagePath,
                               DetourCase::Then::GoToTheDownloadPage},
                    DetourCase{"DownloadPageFailsThenIsReloaded", Stub::kDownloadPagePath, DetourCase::Then::Reload}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// The service refusing or failing the download, and the signing's code.
struct DownloadFailureCase {
    const char* name;
    const char* path;
    std::function<ScriptedReply()> reply;
    std::int32_t code;
    const char* message;
    // Signed into a file (an XML document) or into a buffer (a PDF).
    enum class Form { File, Buffer } form = Form::File;

    friend std::ostream& operator<<(std::ostream& out, const DownloadFailureCase& c) { return out << c.name; }
};

class TrustedProfileDownloadTest : public TrustedProfileSigningTest,
                                   public testing::WithParamInterface<DownloadFailureCase> {};

TEST_P(TrustedProfileDownloadTest, AFailedFinalizationEndsTheSigningWithItsCode)
{
    const DownloadFailureCase& c = GetParam();
    stub_.reply(c.path, c.reply());
    const DialogHook hook = observe();
    if (c.form == DownloadFailureCase::Form::File) {
        const std::filesystem::path output = folder_ / "podpisany.xml";
        EXPECT_EQ(signFile(output), c.code);
        EXPECT_FALSE(std::filesystem::exists(output));
    } else {
        const std::string pdf = test::classicPdf();
        unsigned char* block = nullptr;
        std::int32_t size = -1;
        EXPECT_EQ(PodpiszBufor(0, 2, reinterpret_cast<const unsigned char*>(pdf.data()),
                               static_cast<std::int32_t>(pdf.size()), &block, &size, "umowa.pdf", 0),
                  c.code);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(test::lastErrorText().rfind(c.message, 0), 0u) << test::lastErrorText();
}

// The signed document as the service sends it, without a length, the
// connection ended after `bytes` of it with or without a TLS close_notify.
ScriptedReply signedDocumentUntilClose(std::string document, std::size_t bytes, bool closeNotify)
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/octet-stream"}};
    reply.body = document.substr(0, bytes);
    reply.untilClose = true;
    reply.closeNotify = closeNotify;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TrustedProfileDownloadTest,
    testing::Values(
        DownloadFailureCase{"SignatureRefused", Stub::kValidateSignedPath,
                            [] { return ScriptedReply::json(R"([{"Valid":false}])"); }, -5,
                            "Walidacja podpisanego pliku nie powiodła się!\nPodpis(1), PESEL:BRAK"},
        DownloadFailureCase{"DownloadFails", Stub::kDownloadPath, [] { return ScriptedReply::withStatus(500); }, -2,
                            "Serwer zdalny zwrócił błąd: (500)"},
        DownloadFailureCase{"DownloadCutIntoAFile", Stub::kDownloadPath,
                            [] { return signedDocumentUntilClose(Stub::signedDocument(), 40, false); }, -2,
                            "Odpowiedź serwera zdalnego 127.0.0.1 urwała się przed końcem"},
        DownloadFailureCase{"DownloadCutIntoABuffer", Stub::kDownloadPath,
                            [] { return signedDocumentUntilClose(test::classicPdf(2), 100, false); }, -2,
                            "Odpowiedź serwera zdalnego 127.0.0.1 urwała się przed końcem",
                            DownloadFailureCase::Form::Buffer},
        DownloadFailureCase{"HalfADocumentIntoABuffer", Stub::kDownloadPath,
                            [] { return signedDocumentUntilClose(test::classicPdf(2), 600, true); }, -2,
                            "Pobrany podpisany dokument jest niekompletny: plik PDF nie kończy się znacznikiem %%EOF.",
                            DownloadFailureCase::Form::Buffer}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(TrustedProfileSigningTest, WithoutASettingsKeyTheDialogMakesNoSubkey)
{
    SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName, false);
    Parameters parameters;
    MemoryStream in(test::readFile(input())), out;
    {
        SignerForm dialog(std::nullopt, parameters, in, out, "video.xml", ContentType::Nieznany);
        dialog.Dispose();
    }
    EXPECT_FALSE(SignerHub::settingKey().OpenSubKey(SignerForm::kSubKeyName));
}

// A runtime the signing is handed instead of this machine's.
struct RuntimeCase {
    const char* name;
    // The fixed copy's version file; none: no fixed copy at all.
    const char* fixedCopyVersion;
    std::int32_t code;
    const char* message;
};

class TrustedProfileRuntimeTest : public TrustedProfileSigningTest, public testing::WithParamInterface<RuntimeCase> {};

TEST_P(TrustedProfileRuntimeTest, ARuntimeThatCannotServeFailsTheSigning)
{
    const RuntimeCase& c = GetParam();
    Utilities::BrowserRuntimeSources sources;
    sources.fixedCopyRoot = folder_ / "opt";
    sources.systemHelperProcess = folder_ / "brak" / "QtWebEngineProcess";
    sources.systemVersion = "102.0.5005.177";
    sources.dataHome = folder_ / "dane";
    const std::string fixedCopy = "opt/Tolmek/Tolmek WebView2/Application/";
    if (c.fixedCopyVersion) {
        const auto helper = folder_.write(fixedCopy + "QtWebEngineProcess", "#!/bin/sh\n");
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        folder_.write(fixedCopy + "chromium-version", c.fixedCopyVersion);
    }
    const Utilities::WebView2 runtime(sources);
    // The copy goes after it was found: the browser cannot start with it.
    std::filesystem::remove(folder_ / (fixedCopy + "QtWebEngineProcess"));
    bool shown = false;
    const DialogHook hook([&](SignerForm&) { shown = true; },
                          [&](const std::optional<RegistryKey>& key, Parameters& parameters, Stream*, Stream*,
                              const std::string& in, const std::string& out, ContentType type) {
                              return std::make_unique<SignerForm>(key, parameters, in, out, type, runtime);
                          });
    SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName, false);
    const std::filesystem::path output = folder_ / "podpisany.xml";

    EXPECT_EQ(signFile(output), c.code);
    EXPECT_EQ(test::lastErrorText().rfind(c.message, 0), 0u) << test::lastErrorText();
    EXPECT_EQ(shown, c.code == -4);
    EXPECT_TRUE(SignerHub::settingKey().OpenSubKey(SignerForm::kSubKeyName));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(stub_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, TrustedProfileRuntimeTest,
    testing::Values(
        RuntimeCase{"NoRuntime", nullptr, -5,
                    "Środowisko uruchomieniowe WebView2 nie jest zainstalowane lub jest w złej wersji!\n"
                    "Zainstaluj je z pakietu libqt6webenginecore6-bin (Qt WebEngine)."},
        RuntimeCase{"OlderRuntime", "89.0.774.62", -5,
                    "Środowisko uruchomieniowe WebView2 jest w starszej wersji 89.0.774.62, minimum wymagane to "
                    "89.0.774.63!\n"},
        RuntimeCase{"RuntimeGoneAtTheBrowserStart", "89.0.774.63", -4,
                    "Nie znaleziono środowiska uruchomieniowego przeglądarki"}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace sidrel::ui::TrustedProfile
