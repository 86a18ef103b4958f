/*
 * Builds the qualified-signature dialog around a signing core. The public constructors create the
 * core in the delegating call, so a rejected input throws before any widget exists. layOut runs
 * after the core is stored, because the signatures button reads its count. A click on Podpisz
 * calls signSelected, which records the chosen thumbprint, signs, and sets the cancel flag so that
 * only a completed signing closes the dialog. The first show defers the automatic selection.
 * Disposal releases the button, then the core, then the base dialog's parts.
 */
#include "qualified/SignerForm.h"

#include "base/ExceptionExtensions.h"
#include "forms/AnchoredPanel.h"
#include "forms/FormExtension.h"
#include "forms/MessageBoxes.h"
#include "forms/SignaturesListForm.h"
#include "forms/SigningCoreParts.h"

#include <QPushButton>
#include <QShowEvent>

#include <utility>

namespace sidrel::ui::QualifiedSignature::Forms {
namespace {

// This is the initial window size, in pixels, passed to resize in layOut.
constexpr int kDesignWidth = 784;
constexpr int kDesignHeight = 425;

}  // namespace

// The public forms make the core in the arguments of this one, before the
// selection dialog's widgets exist: a refused input is reported as itself
// even where no window could be shown.
SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       CertificateStoreLister storeLister, signingcore::Owned<SignerCore> core)
    : SelectCertificateForm(createSubKey(settingKey, SignerForm::kSubKeyName), std::move(storeLister)),
      parameters_(parameters),
      signerCore_(std::move(core))
{
    layOut();
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType,
                       CertificateStoreLister storeLister)
    : SignerForm(settingKey, parameters, std::move(storeLister),
                 signingcore::make<SignerCore>(parameters, fileNameToSign, fileNameSigned, contentType))
{
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                       ContentType contentType, CertificateStoreLister storeLister)
    : SignerForm(settingKey, parameters, std::move(storeLister),
                 signingcore::make<SignerCore>(parameters, streamToSign, streamSigned, attachmentFileName,
                                               contentType))
{
}

SignerForm::~SignerForm()
{
    disposeSilently();
}

void SignerForm::layOut()
{
    InheritIconAndTitle(*this);
    setWindowTitle(QStringLiteral("Wybierz certyfikat do podpisu"));
    resize(kDesignWidth, kDesignHeight);
    setButtonSelectText(QStringLiteral("Podpisz"));
    setCancelOnEscape(true);
    // The selection dialog passes in a cancel flag. signSelected sets it whenever no signing
    // completed.
    addButtonSelectClickHandler([this](bool& cancel) { signSelected(cancel); });

    // The button is owned here and released in disposeParts. It is anchored left in the button
    // panel at 10,13, 125 by 25 pixels.
    buttonSignatures_ = std::make_unique<QPushButton>(QStringLiteral("Istniejące podpisy"));
    buttonPanel().place(*buttonSignatures_, QRect(10, 13, 125, 25), AnchoredPanel::Anchor::Left);
    SignaturesListForm::showCount(*buttonSignatures_, signerCore_->Signatures());
    connect(buttonSignatures_.get(), &QPushButton::clicked, this, guardedSlot([this] { showSignatures(); }));
}

void SignerForm::showEvent(QShowEvent* event)
{
    SelectCertificateForm::showEvent(event);
    // exchange returns the earlier value, so only the first show goes on. Any later show returns
    // here.
    if (std::exchange(shown_, true))
        return;
    // Once the dialog is on the screen: a certificate the host named, when
    // it is listed and fit for signing, signs without a click.
    defer([this] {
        // The deferred call can run after the dialog has been hidden, in which case nothing is
        // selected.
        if (isVisible())
            AutoSelectCertificate(autoSelectThumbprint());
    });
}

std::optional<std::string> SignerForm::autoSelectThumbprint() const
{
    const auto& session = parameters_.Session;
    // Any missing level of the session input means there is no certificate to select.
    if (!session || !session->Input || !session->Input->QualifiedSignature)
        return std::nullopt;
    return session->Input->QualifiedSignature->AutoSelectCertificate;
}

SessionParametersOutputQualifiedSignature& SignerForm::sessionOutput() const
{
    // The router renewed the output before the dialog was built; a dialog
    // built elsewhere makes what is missing.
    auto& session = parameters_.Session ? *parameters_.Session : parameters_.Session.emplace();
    auto& output = session.Output ? *session.Output : session.Output.emplace();
    return output.QualifiedSignature ? *output.QualifiedSignature : output.QualifiedSignature.emplace();
}

void SignerForm::signSelected(bool& cancel)
{
    const sidrel::Certificate& certificate = SelectedCertificate();
    // With no certificate selected, the dialog stays open.
    if (certificate.isNull()) {
        cancel = true;
        return;
    }
    // If the user answers no, the dialog stays open without signing.
    if (signerCore_->Signatures().Contains(certificate) &&
        !askQuestion(*this, QStringLiteral("Istnieje już podpis wykonany tym certyfikatem!\nCzy na pewno "
                                           "podpisać ponownie?"))) {
        cancel = true;
        return;
    }
    const std::string thumbprint = certificate.Thumbprint();
    // The chosen certificate is recorded before signing, so it stays in the output even when
    // signing fails or throws.
    sessionOutput().SelectedCertificate = thumbprint;
    try {
        // If Sign throws, the flag keeps its earlier value, and cancel is then set from it.
        signSuccess_ = signerCore_->Sign(certificate);
    } catch (...) {
        // The dialog stays open for another attempt.
        showWarning(*this, QString::fromStdString(messageOf(std::current_exception())));
    }
    // The used certificate is reported only after a completed signing.
    if (signSuccess_)
        sessionOutput().SignedUsingCertificate = thumbprint;
    cancel = !signSuccess_;
}

void SignerForm::showSignatures()
{
    SignaturesListForm::showOver(signerCore_->Signatures(), *this);
}

void SignerForm::disposeParts()
{
    buttonSignatures_.reset();
    signerCore_->Dispose();
    SelectCertificateForm::disposeParts();
}

SigningDialogFactory SignerForm::factory()
{
    return SigningDialogFactory::of<SignerForm>();
}

}  // namespace sidrel::ui::QualifiedSignature::Forms
