#include "qualified/SignerForm.h"

#include "base/ExceptionExtensions.h"
#include "forms/AnchoredPanel.h"
#include "forms/FormExtension.h"
#include "forms/MessageBoxes.h"
#include "forms/SignaturesListForm.h"

#include <QPushButton>
#include <QShowEvent>

#include <utility>

namespace sidrel::ui::QualifiedSignature::Forms {
namespace {

constexpr int kDesignWidth = 784;
constexpr int kDesignHeight = 425;

std::optional<RegistryKey> qualifiedSignatureKey(const std::optional<RegistryKey>& settingKey)
{
    if (!settingKey)
        return std::nullopt;
    return settingKey->CreateSubKey(SignerForm::kSubKeyName);
}

std::optional<std::string_view> view(const std::string& text)
{
    return std::string_view(text);
}

}  // namespace

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       CertificateStoreLister storeLister, const CoreFactory& makeCore)
    : SelectCertificateForm(qualifiedSignatureKey(settingKey), std::move(storeLister)),
      parameters_(parameters),
      signerCore_(makeCore())
{
    try {
        layOut();
    } catch (...) {
        // The core created the output file: it must not stay behind.
        try {
            signerCore_->Dispose();
        } catch (...) {
        }
        throw;
    }
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType,
                       CertificateStoreLister storeLister)
    : SignerForm(settingKey, parameters, std::move(storeLister), [&] {
          return std::make_unique<SignerCore>(parameters, view(fileNameToSign), view(fileNameSigned), contentType);
      })
{
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                       ContentType contentType, CertificateStoreLister storeLister)
    : SignerForm(settingKey, parameters, std::move(storeLister), [&] {
          return std::make_unique<SignerCore>(parameters, &streamToSign, &streamSigned, view(attachmentFileName),
                                              contentType);
      })
{
}

SignerForm::~SignerForm()
{
    try {
        Dispose();
    } catch (...) {
        // Whoever wanted to hear of it called Dispose() first.
    }
}

void SignerForm::layOut()
{
    InheritIconAndTitle(*this);
    setWindowTitle(QStringLiteral("Wybierz certyfikat do podpisu"));
    resize(kDesignWidth, kDesignHeight);
    setButtonSelectText(QStringLiteral("Podpisz"));
    setCancelOnEscape(true);
    addButtonSelectClickHandler([this](bool& cancel) { signSelected(cancel); });

    buttonSignatures_ = std::make_unique<QPushButton>(QStringLiteral("Istniejące podpisy"));
    buttonPanel().place(*buttonSignatures_, QRect(10, 13, 125, 25), AnchoredPanel::Anchor::Left);
    SignaturesListForm::showCount(*buttonSignatures_, signerCore_->Signatures());
    connect(buttonSignatures_.get(), &QPushButton::clicked, this, guardedSlot([this] { showSignatures(); }));
}

void SignerForm::showEvent(QShowEvent* event)
{
    SelectCertificateForm::showEvent(event);
    if (std::exchange(shown_, true))
        return;
    // Once the dialog is on the screen: a certificate the host named, when
    // it is listed and fit for signing, signs without a click.
    defer([this] {
        if (isVisible())
            AutoSelectCertificate(autoSelectThumbprint());
    });
}

std::optional<std::string> SignerForm::autoSelectThumbprint() const
{
    const auto& session = parameters_.Session;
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
    if (certificate.isNull()) {
        cancel = true;
        return;
    }
    if (signerCore_->Signatures().Contains(certificate) &&
        !askQuestion(*this, QStringLiteral("Istnieje już podpis wykonany tym certyfikatem!\nCzy na pewno "
                                           "podpisać ponownie?"))) {
        cancel = true;
        return;
    }
    const std::string thumbprint = certificate.Thumbprint();
    sessionOutput().SelectedCertificate = thumbprint;
    try {
        signSuccess_ = signerCore_->Sign(certificate);
    } catch (...) {
        // The dialog stays open for another attempt.
        showWarning(*this, QString::fromStdString(messageOf(std::current_exception())));
    }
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
    SigningDialogFactory factory;
    factory.file = [](const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                      const std::string& fileNameToSign, const std::string& fileNameSigned,
                      ContentType contentType) -> std::unique_ptr<DialogBase> {
        return std::make_unique<SignerForm>(settingKey, parameters, fileNameToSign, fileNameSigned, contentType);
    };
    factory.stream = [](const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                        Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                        ContentType contentType) -> std::unique_ptr<DialogBase> {
        return std::make_unique<SignerForm>(settingKey, parameters, streamToSign, streamSigned, attachmentFileName,
                                            contentType);
    };
    return factory;
}

}  // namespace sidrel::ui::QualifiedSignature::Forms
