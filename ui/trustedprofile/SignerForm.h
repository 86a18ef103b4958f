#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "browser/WebView2.h"
#include "hub/SigningDialogFactory.h"
#include "io/Stream.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"
#include "trustedprofile/TrustedProfileSignerCore.h"
#include "trustedprofile/WebPageStageExtension.h"
#endif
#include "browser/WebErrorStatus.h"
#include "forms/DialogBase.h"
#include "forms/SigningCoreParts.h"
#include "trustedprofile/BrowserStage.h"
#include "trustedprofile/WebPageStage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QToolButton;
class QWidget;

namespace sidrel::ui {
class ClickableLabel;
class ElidedLabel;
}  // namespace sidrel::ui

namespace sidrel::ui::Controls {
class WebView2Extended;
}  // namespace sidrel::ui::Controls

namespace sidrel::ui::TrustedProfile::Forms {

// The dialog of a Trusted Profile signature: the government portal in an
// embedded browser under a toolbar with a status line. The core opens a
// service session and uploads the document once the browser has started;
// the browser then opens the portal's select-file page with the session's
// cookies, and every page the user reaches is classified and explained in
// the status line. When the download page completes after a navigation to
// the success page has started, the browser's cookies go back into the
// session, the core downloads the signed document into the output, and the
// dialog closes with Accepted. Closing the window cancels, abandoning every
// step still pending; a failure ends the dialog at once and reaches the
// signing call. A failed page load is no failure: it shows its red text and
// the session goes on.
//
// The window takes input while the core waits on the service (the upload
// and the download with their requests), and the transfer goes on whatever
// window opens over it meanwhile (a page's box, the certificate window). It
// can be closed then too, with Esc wherever the focus is: the request is
// abandoned and the signing ends as cancelled. One call of the core runs at
// a time; a finalization that comes during the upload waits for it.
class SignerForm : public DialogBase {
    Q_OBJECT

public:
    using SignerCore = ::sidrel::TrustedProfile::SignerCore;
    using Runtime = Utilities::WebView2;

    // File form. `settingKey` is the component's per-user key (absent: no
    // subkey is made); the dialog opens its subkey "TrustedProfile" and
    // keeps nothing there. The runtime check, the check that the host's Qt
    // application can carry the browser, and the core's checks and reading
    // of the input happen here, and their failures leave the constructor
    // with no window shown.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
               const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType,
               const Runtime& runtime = Runtime::current());
    // Stream form: the caller keeps both streams; the document is uploaded
    // under `attachmentFileName`.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters, Stream& streamToSign,
               Stream& streamSigned, const std::string& attachmentFileName, ContentType contentType,
               const Runtime& runtime = Runtime::current());
    ~SignerForm() override;

    static constexpr const char* kSubKeyName = "TrustedProfile";
    // The oldest browser runtime accepted.
    static const Utilities::RuntimeVersion& webView2MinimumVersion();

    SignerCore& signerCore() const noexcept { return *signerCore_; }
    BrowserStage CurrentBrowserStage() const noexcept { return currentBrowserStage_; }
    WebPageStage CurrentWebPage() const noexcept { return currentWebPage_; }
    // The status of the last failed navigation; none after a start or a success.
    std::optional<WebErrorStatus> ErrorStatus() const noexcept { return errorStatus_; }
    // Set once a navigation to the success page has started; never cleared.
    bool SignSuccess() const noexcept { return signSuccess_; }

    // The window's parts; the browser is gone once the dialog is disposed of.
    Controls::WebView2Extended& browser() const noexcept { return *browser_; }
    QToolButton& buttonGoBack() const noexcept { return *buttonGoBack_; }
    QToolButton& buttonZoomIn() const noexcept { return *buttonZoomIn_; }
    QToolButton& buttonZoomOut() const noexcept { return *buttonZoomOut_; }
    QToolButton& buttonZoom100() const noexcept { return *buttonZoom100_; }
    QToolButton& buttonReload() const noexcept { return *buttonReload_; }
    QLabel& pictureAction() const noexcept { return *pictureAction_; }
    ClickableLabel& pictureSecurity() const noexcept { return *pictureSecurity_; }
    ElidedLabel& labelMessageText() const noexcept { return *labelMessageText_; }

    // How the signing router builds this dialog.
    static SigningDialogFactory factory();

public slots:
    // Closing the window for whatever reason stops the browser first,
    // closes a box or window open over it and abandons every pending step.
    void done(int result) override;

protected:
    // The browser, then the core (which deletes an unfinished output file).
    void disposeParts() override;

private:
    using CoreFactory = std::function<signingcore::Owned<SignerCore>()>;

    SignerForm(std::optional<RegistryKey> settingKey, signingcore::Owned<SignerCore> core, const Runtime& runtime);
    // Checks the runtime and the application, then builds the core.
    static signingcore::Owned<SignerCore> checkedCore(const Runtime& runtime, const CoreFactory& makeCore);

    void layOut();
    QToolButton* addButton(const char* image, const QString& toolTip, void (SignerForm::*action)());
    void startBrowser(const Runtime& runtime);

    void browserStarted(std::exception_ptr failure);
    void navigationStarting(const QUrl& target);
    void navigationCompleted(bool isSuccess, WebErrorStatus status);
    void finalize();
    void receiveFile();
    // Runs SendFile or ReceiveFile; none when the window closed meanwhile
    // and the call was abandoned.
    std::optional<bool> callService(bool (SignerCore::*call)());
    void sendCookiesToCore();

    void goHome();
    void zoomIn();
    void zoomOut();
    void zoom100();
    void reload();
    void showCertificate();

    void setCurrentBrowserStage(BrowserStage stage);
    void setCurrentWebPage(WebPageStage page);
    void refreshDisplay();

    std::optional<RegistryKey> settingKey_;
    WebPageStageExtension pages_;
    signingcore::Owned<SignerCore> signerCore_;

    QWidget* toolbar_ = nullptr;
    // Disposal takes it down before the core.
    std::unique_ptr<Controls::WebView2Extended> browser_;
    QToolButton* buttonGoBack_ = nullptr;
    QToolButton* buttonZoomIn_ = nullptr;
    QToolButton* buttonZoomOut_ = nullptr;
    QToolButton* buttonZoom100_ = nullptr;
    QToolButton* buttonReload_ = nullptr;
    QLabel* pictureAction_ = nullptr;
    ClickableLabel* pictureSecurity_ = nullptr;
    ElidedLabel* labelMessageText_ = nullptr;

    BrowserStage currentBrowserStage_ = BrowserStage::Initializing;
    WebPageStage currentWebPage_ = WebPageStage::AboutBlank;
    std::optional<WebErrorStatus> errorStatus_;
    bool signSuccess_ = false;
    bool finalizing_ = false;
    // A call of the core is on the stack.
    bool callingService_ = false;
    // The padlock's probe or certificate window is under way.
    bool showingCertificate_ = false;
    bool closed_ = false;
};

}  // namespace sidrel::ui::TrustedProfile::Forms
