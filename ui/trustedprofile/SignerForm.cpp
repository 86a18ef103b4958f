/*
 * Implements the Trusted Profile signing dialog: layOut builds the toolbar, the status line and
 * the browser, then the private constructor installs the core's transfer waiter and starts the
 * browser, and from there browser signals drive the flow. browserStarted uploads the document
 * through callService and opens the select-file page. navigationStarting classifies each page,
 * records a start toward the success page and pushes the session cookies. navigationCompleted
 * calls finalize once the download page loads after that success, and finalize defers receiveFile,
 * which waits out a core call still on the stack, copies the browser cookies back, downloads and
 * accepts. The closed_ flag, set by done and disposeParts, makes each event or deferred handler
 * return without acting.
 */
#include "trustedprofile/SignerForm.h"

#include "browser/BrowserProfile.h"
#include "browser/EventLoopTransferWaiter.h"
#include "browser/SharedOpenGLContexts.h"
#include "browser/WebView2Extended.h"
#include "forms/CertificateDetailsDialog.h"
#include "forms/ClickableLabel.h"
#include "forms/DesignFont.h"
#include "forms/ElidedLabel.h"
#include "forms/SigningCoreParts.h"
#include "forms/WindowEscapeFilter.h"
#include "images/Images.h"
#include "signing/SignerException.h"
#include "trustedprofile/BrowserCookies.h"
#include "trustedprofile/StatusLineTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include <cmath>
#include <utility>

namespace sidrel::ui::TrustedProfile::Forms {
namespace {

using Controls::SSLContent;
using Controls::WebView2Extended;

constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 600;
constexpr int kDesignWidth = 784;
constexpr int kDesignHeight = 561;
constexpr int kToolbarHeight = 30;
// Zoom moves in steps of 0.25 and only from inside the bounds, so from 1.0 the reachable factors
// run 0.25, 0.5, … 5.0.
constexpr double kZoomStep = 0.25;
constexpr double kZoomMinimum = 0.25;
constexpr double kZoomMaximum = 5.0;
// How soon a finalization that found a call of the core under way looks again.
constexpr int kCallBusyRetryMs = 50;

// The image name is also stored as the label's "image" property, since a pixmap cannot tell which
// image it came from.
void showImage(QLabel& label, const char* image)
{
    label.setPixmap(Images::pixmap(image));
    label.setProperty("image", QString::fromLatin1(image));
}

// Goes through the path's narrow string, which fromStdString reads as UTF-8.
QString toQString(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The zoom factor as set, without the rounding of its trip through
// Chromium's zoom levels.
double settledZoom(double factor)
{
    // Rounds to six decimals: a factor read back as 1.2499999 becomes 1.25, so the next step gives
    // exactly 1.5 and the comparisons with 0.25 and 5.0 see the step values.
    return std::round(factor * 1e6) / 1e6;
}

}  // namespace

const Utilities::RuntimeVersion& SignerForm::webView2MinimumVersion()
{
    // Built once on the first call and shared by every form; checkedCore compares the runtime
    // against it.
    static const Utilities::RuntimeVersion minimum("89.0.774.63");
    return minimum;
}

// The public forms make the subkey, check the runtime and the host's
// application and make the core in the arguments of this one (braced, so
// in that order), before the dialog's widgets exist: a refused input, a
// missing runtime or an application that cannot carry the browser is
// reported as itself even where no window could be shown.
SignerForm::SignerForm(std::optional<RegistryKey> settingKey, signingcore::Owned<SignerCore> core,
                       const Runtime& runtime)
    : settingKey_(std::move(settingKey)),
      pages_(WebPageStageExtension::fromEnvironment()),
      signerCore_(std::move(core))
{
    // layOut runs first because startBrowser's refreshDisplay and EnsureCoreWebView2 use browser_
    // and the status widgets it creates.
    layOut();
    // Whatever the waits let in (a close, a click, a navigation) finds a
    // call of the core on the stack: closing only marks the window closed
    // and the wait ends as a cancel, a finalization waits for the call, and
    // the core is disposed of only after the modal loop has returned.
    signerCore_->setTransferWaiter(EventLoopTransferWaiter([this] { return closed_; }));
    // The browser's start is reported through CoreWebView2InitializationCompleted, which
    // browserStarted handles by uploading the document.
    startBrowser(runtime);
}

signingcore::Owned<SignerForm::SignerCore> SignerForm::checkedCore(const Runtime& runtime, const CoreFactory& makeCore)
{
    // The runtime is checked before the OpenGL requirement, and the core is made only when both
    // pass, so a failed check never builds a core.
    runtime.Check(webView2MinimumVersion());
    requireSharedOpenGLContexts();
    return makeCore();
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType,
                       const Runtime& runtime)
    : SignerForm{createSubKey(settingKey, kSubKeyName),
                 checkedCore(runtime,
                             [&] {
                                 // The lambda captures by reference; checkedCore calls it at once,
                                 // while the referenced arguments still exist.
                                 return signingcore::make<SignerCore>(parameters, fileNameToSign, fileNameSigned,
                                                                      contentType);
                             }),
                 runtime}
{
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                       ContentType contentType, const Runtime& runtime)
    : SignerForm{createSubKey(settingKey, kSubKeyName),
                 checkedCore(runtime,
                             [&] {
                                 // Same order as the file form; only the core's input, output and
                                 // upload name differ.
                                 return signingcore::make<SignerCore>(parameters, streamToSign, streamSigned,
                                                                      attachmentFileName, contentType);
                             }),
                 runtime}
{
}

SignerForm::~SignerForm()
{
    disposeSilently();
}

void SignerForm::layOut()
{
    // This title stays until browserStarted connects titleChanged; from then on the page's title
    // replaces it.
    setWindowTitle(QStringLiteral("Trwa ładowanie portalu Profil Zaufany, proszę czekać ..."));
    setFont(designFont());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDesignWidth, kDesignHeight);
    // Shown maximized; the minimum size still applies once the user restores the window.
    setWindowState(Qt::WindowMaximized);
    setSizeGripEnabled(false);

    // Qt owns the toolbar and its children through their parent; only browser_ is held apart, so
    // that disposeParts can destroy it before the core.
    toolbar_ = new QWidget(this);
    toolbar_->setFixedHeight(kToolbarHeight);
    toolbar_->setAutoFillBackground(true);
    QPalette toolbarColours = toolbar_->palette();
    toolbarColours.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    toolbar_->setPalette(toolbarColours);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(3, 5, 3, 5);
    tools->setSpacing(2);

    // Buttons join the toolbar's layout in call order: home, zoom in, zoom out, 100%, reload, then
    // the two icons and the status text.
    buttonGoBack_ = addButton("home_16px", QStringLiteral("Wróć do głównej strony logowania."), &SignerForm::goHome);
    buttonZoomIn_ = addButton("zoom_in_16px", QStringLiteral("Powiększ wyświetlaną stronę."), &SignerForm::zoomIn);
    buttonZoomOut_ =
        addButton("zoom_out_16px", QStringLiteral("Pomniejsz wyświetlaną stronę."), &SignerForm::zoomOut);
    buttonZoom100_ = addButton("view_page_100percent_16px",
                               QStringLiteral("Ustaw wielkość wyświetlania strony na 100%."), &SignerForm::zoom100);
    // Only the 100% button shows text beside its icon, hence its fixed 53 by 20 against the 30 by
    // 20 that addButton gives the others.
    buttonZoom100_->setText(QStringLiteral("100%"));
    buttonZoom100_->setFont(designFont(7));
    buttonZoom100_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttonZoom100_->setFixedSize(53, 20);
    buttonReload_ = addButton("symbol_update_16px", QStringLiteral("Załaduj stronę ponownie."), &SignerForm::reload);

    pictureAction_ = new QLabel(toolbar_);
    pictureAction_->setFixedSize(16, 16);
    pictureAction_->setToolTip(QStringLiteral("Aktualny stan przeglądarki."));
    // Starts as an hourglass; refreshDisplay changes it only when a navigation starts, succeeds or
    // fails, never for Initializing.
    showImage(*pictureAction_, "hourglass_16px");
    tools->addWidget(pictureAction_);

    pictureSecurity_ = new ClickableLabel(toolbar_);
    pictureSecurity_->setFixedSize(16, 16);
    pictureSecurity_->setCursor(Qt::PointingHandCursor);
    pictureSecurity_->setToolTip(QStringLiteral("Informacja o tym czy strona jest bezpieczna.\n\n"
                                                "Kliknij w ikonę aby zobaczyć certyfikat strony."));
    // The closed padlock stays until refreshDisplay sees an SSL status other than Initial.
    showImage(*pictureSecurity_, "padlock_16px");
    // Clicks reach showCertificate, which ignores a click while a probe or a details window is
    // already under way.
    connect(pictureSecurity_, &ClickableLabel::clicked, this, guardedSlot([this] { showCertificate(); }));
    tools->addWidget(pictureSecurity_);

    labelMessageText_ = new ElidedLabel(toolbar_);
    labelMessageText_->setFont(designFont(10));
    labelMessageText_->setAutoFillBackground(true);
    QPalette statusColours = labelMessageText_->palette();
    statusColours.setColor(QPalette::Window, Qt::white);
    statusColours.setColor(QPalette::WindowText, Qt::black);
    labelMessageText_->setPalette(statusColours);
    labelMessageText_->setToolTip(QStringLiteral("Co dzieje się teraz."));
    labelMessageText_->setText(QStringLiteral("Proszę czekać ..."));
    // Stretch 1 gives the status line all the width the buttons and icons leave.
    tools->addWidget(labelMessageText_, 1);

    // Parented to the dialog for the layout, yet owned by browser_, which disposeParts resets
    // before disposing of the core.
    browser_ = std::make_unique<WebView2Extended>(this);
    // Nothing on the toolbar takes the keyboard focus; what comes to it goes on to the page.
    toolbar_->setFocusPolicy(Qt::NoFocus);
    toolbar_->setFocusProxy(browser_.get());

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(toolbar_);
    window->addWidget(browser_.get(), 1);

    // Three browser signals drive the flow: the start leads to the upload, each navigation start
    // updates the page kind and cookies, and each completion may finalize.
    connect(browser_.get(), &WebView2Extended::CoreWebView2InitializationCompleted, this,
            guardedSlot([this](std::exception_ptr failure) { browserStarted(failure); }));
    connect(browser_.get(), &WebView2Extended::NavigationStarting, this,
            guardedSlot([this](quint64, const QUrl& target) { navigationStarting(target); }));
    connect(browser_.get(), &WebView2Extended::NavigationCompleted, this,
            guardedSlot([this](quint64, bool isSuccess, WebErrorStatus status) {
                navigationCompleted(isSuccess, status);
            }));
}

// Buttons never take focus, so keys keep going to the page; the member pointer lets one lambda
// call any of the five actions.
QToolButton* SignerForm::addButton(const char* image, const QString& toolTip, void (SignerForm::*action)())
{
    auto* button = new QToolButton(toolbar_);
    button->setIcon(QIcon(Images::pixmap(image)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(30, 20);
    connect(button, &QToolButton::clicked, this, guardedSlot([this, action] { (this->*action)(); }));
    toolbar_->layout()->addWidget(button);
    return button;
}

void SignerForm::startBrowser(const Runtime& runtime)
{
    // Shows the Initializing text before the browser has started.
    refreshDisplay();
    WebView2Extended::CreationProperties properties;
    // The browser's data goes under the runtime's cache folder; the executable folder is set only
    // when the runtime names one.
    properties.userDataFolder = toQString(runtime.BrowserCacheFolder());
    if (runtime.BrowserExecutableFolder())
        properties.browserExecutableFolder = toQString(*runtime.BrowserExecutableFolder());
    browser_->EnsureCoreWebView2(properties);
}

void SignerForm::browserStarted(std::exception_ptr failure)
{
    // A window closed during the start ignores it, and a start failure is rethrown only while the
    // window is still open.
    if (closed_)
        return;
    if (failure)
        std::rethrow_exception(failure);
    // Connected only now, so the loading title from layOut stays until the browser is up.
    connect(browser_.get(), &WebView2Extended::titleChanged, this, [this](const QString& title) { setWindowTitle(title); });
    // None means the window closed during the upload, and then nothing more happens.
    const std::optional<bool> sent = callService(&SignerCore::SendFile);
    if (!sent)
        return;
    // A refused upload becomes a SignerException with the core's message, or an empty one when it
    // has none.
    if (!*sent)
        throw SignerException(signerCore_->SendFileMessage().value_or(""));
    // The browser control is set up by the time it reports its start.
    browser_->setFocus();
    // The select-file page opens only after a successful upload, so its navigationStarting pushes
    // the cookies of the session the upload used.
    browser_->Navigate(pages_.Url(WebPageStage::SelectFilePage));
}

void SignerForm::navigationStarting(const QUrl& target)
{
    if (closed_)
        return;
    // Each new navigation clears the last error, so the red text never outlives the load that
    // caused it.
    errorStatus_.reset();
    setCurrentBrowserStage(BrowserStage::NavigationStarting);
    // The page kind is set before the success check; once set, signSuccess_ stays true whatever
    // pages follow.
    setCurrentWebPage(pages_.GetWebPageStage(target));
    if (currentWebPage_ == WebPageStage::SignSuccessPage)
        signSuccess_ = true;
    // Session cookies are pushed before every navigation, for that navigation's target; without a
    // session there are none.
    if (const CookieJar* session = signerCore_->SessionCookies())
        pushSessionCookies(*session, *browser_->browserProfile().profile().cookieStore(), target);
}

void SignerForm::navigationCompleted(bool isSuccess, WebErrorStatus status)
{
    if (closed_)
        return;
    // A failed load only records and shows its status; it never ends the dialog.
    if (!isSuccess) {
        errorStatus_ = status;
        setCurrentBrowserStage(BrowserStage::NavigationError);
        return;
    }
    errorStatus_.reset();
    setCurrentBrowserStage(BrowserStage::NavigationSuccess);
    // The page kind is the one of the last navigation that started.
    if (currentWebPage_ == WebPageStage::DownloadFilePage && signSuccess_ && !finalizing_)
        finalize();
}

void SignerForm::finalize()
{
    // Set at once and never cleared, so later completions of the download page cannot start a
    // second download.
    finalizing_ = true;
    // The cookies are read on a later turn, once the cookie changes of the
    // page just loaded have reached the profile's mirror.
    defer([this] { receiveFile(); });
}

void SignerForm::receiveFile()
{
    if (closed_)
        return;
    // The upload's wait let this in: the download follows once it has returned.
    if (callingService_) {
        // Retries every 50 ms while the upload's call is on the stack; each retry checks closed_
        // first, so closing the window ends the loop.
        defer([this] { receiveFile(); }, kCallBusyRetryMs);
        return;
    }
    // Cookies go back before the download, so the core's requests carry what the portal set in the
    // browser.
    sendCookiesToCore();
    const std::optional<bool> received = callService(&SignerCore::ReceiveFile);
    if (!received)
        return;
    if (!*received)
        throw SignerException(signerCore_->ReceiveFileMessage().value_or(""));
    // Stops the browser before accepting; done then stops it again and sets closed_.
    browser_->Stop();
    accept();
}

std::optional<bool> SignerForm::callService(bool (SignerCore::*call)())
{
    // callingService_ is true exactly for the call and is restored even on a throw; receiveFile
    // reads it to wait, and the escape filter lives just as long.
    const QScopedValueRollback calling(callingService_, true);
    const WindowEscapeFilter escape(*this);
    try {
        return (*signerCore_.*call)();
    } catch (const TransferCancelledError&) {
        // A cancel is swallowed only once the window has closed; with the window still open it is
        // rethrown as a failure.
        if (!closed_)
            throw;
        return std::nullopt;
    }
}

void SignerForm::sendCookiesToCore()
{
    // Without a session there is nothing to copy.
    if (CookieJar* session = signerCore_->SessionCookies())
        addBrowserCookies(browser_->browserProfile().cookies(), *session);
}

void SignerForm::goHome()
{
    // Opens the login page, not the select-file page that the start opened.
    browser_->Navigate(pages_.Url(WebPageStage::LoginPage));
}

void SignerForm::zoomIn()
{
    // From 4.75 a click reaches 5.0; at 5.0 the button does nothing.
    if (const double factor = settledZoom(browser_->ZoomFactor()); factor < kZoomMaximum)
        browser_->SetZoomFactor(factor + kZoomStep);
}

void SignerForm::zoomOut()
{
    // From 0.5 a click reaches 0.25; at 0.25 the button does nothing.
    if (const double factor = settledZoom(browser_->ZoomFactor()); factor > kZoomMinimum)
        browser_->SetZoomFactor(factor - kZoomStep);
}

void SignerForm::zoom100()
{
    browser_->SetZoomFactor(1.0);
}

void SignerForm::reload()
{
    browser_->Reload();
}

void SignerForm::showCertificate()
{
    // A click while the probe runs finds it under way.
    if (showingCertificate_)
        return;
    // The flag covers both the probe and the details window, so a click during either is ignored.
    const QScopedValueRollback showing(showingCertificate_, true);
    std::optional<sidrel::Certificate> certificate;
    try {
        // The probe can wait and let events in; a cancel that comes after the window closed ends
        // here quietly.
        certificate = browser_->Certificate();
    } catch (const TransferCancelledError&) {
        if (!closed_)
            throw;
        return;
    }
    // The window may have closed during the probe, and then no details are shown.
    if (!certificate || closed_)
        return;
    // Parented to the dialog, so done finds it among its direct child dialogs and rejects it.
    CertificateDetailsDialog details(*certificate, this);
    details.run();
}

void SignerForm::setCurrentBrowserStage(BrowserStage stage)
{
    currentBrowserStage_ = stage;
    refreshDisplay();
}

void SignerForm::setCurrentWebPage(WebPageStage page)
{
    currentWebPage_ = page;
    refreshDisplay();
}

void SignerForm::refreshDisplay()
{
    // Initial leaves the padlock as it is, so the closed padlock from layOut stays until the
    // browser reports a status.
    switch (browser_->SSLStatus()) {
    case SSLContent::Initial: break;
    case SSLContent::NoSSL: showImage(*pictureSecurity_, "padlock_open_16px"); break;
    case SSLContent::Partial: showImage(*pictureSecurity_, "padlock_partial_16px"); break;
    case SSLContent::Full: showImage(*pictureSecurity_, "padlock_16px"); break;
    }
    // The text colour is reset on each refresh and turns red only in the error state.
    QColor textColour = Qt::black;
    switch (currentBrowserStage_) {
    case BrowserStage::Initializing:
        labelMessageText_->setText(QStringLiteral("Proszę czekać, trwa ładowanie portalu ..."));
        break;
    case BrowserStage::NavigationStarting:
        showImage(*pictureAction_, "hourglass_16px");
        labelMessageText_->setText(QStringLiteral("Proszę czekać, trwa ładowanie strony ..."));
        break;
    case BrowserStage::NavigationSuccess:
        showImage(*pictureAction_, "internet_ok_2_16px");
        // Uses the page kind of the last started navigation together with the browser's current
        // address.
        labelMessageText_->setText(pageStatusText(currentWebPage_, browser_->Source()));
        break;
    case BrowserStage::NavigationError:
        showImage(*pictureAction_, "internet_error_16px");
        // A missing status is shown as Unknown.
        labelMessageText_->setText(errorStatusText(errorStatus_.value_or(WebErrorStatus::Unknown)));
        textColour = Qt::red;
        break;
    }
    QPalette colours = labelMessageText_->palette();
    colours.setColor(QPalette::WindowText, textColour);
    labelMessageText_->setPalette(colours);
}

void SignerForm::done(int result)
{
    // Set first, so each handler and the transfer waiter see the window closed from here on.
    closed_ = true;
    // browser_ is null after disposeParts, hence the test.
    if (browser_) {
        browser_->Stop();
        browser_->certificateProbe().cancel();
    }
    // A page's box or the certificate window goes with the window (a failure
    // can close it under them), so that the waits beneath them end now.
    for (QDialog* over : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (over->isVisible())
            over->reject();
    // The base dialog closes only after the browser, the probe and any dialogs over the window
    // have been stopped.
    DialogBase::done(result);
}

void SignerForm::disposeParts()
{
    closed_ = true;
    // Browser before core, as the header requires; closed_ is set here too for a disposal that
    // never went through done.
    browser_.reset();
    signerCore_->Dispose();
    DialogBase::disposeParts();
}

SigningDialogFactory SignerForm::factory()
{
    // The router builds this form through the generic factory for the SignerForm type.
    return SigningDialogFactory::of<SignerForm>();
}

}  // namespace sidrel::ui::TrustedProfile::Forms
