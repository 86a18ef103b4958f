#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "forms/SigningCoreParts.h"
#include "hub/SigningDialogFactory.h"
#include "io/Stream.h"
#include "qualified/QualifiedSignerCore.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"
#endif
#include "forms/SelectCertificateForm.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QShowEvent;

namespace sidrel::ui::QualifiedSignature::Forms {

// The dialog of a qualified signature: the certificate selection that signs
// with the chosen certificate when Podpisz is pressed, and closes with
// Accepted only after a completed signing. It warns before signing again
// with a certificate that already signed the document, signs at once with
// a certificate the host names in the session input, and reports the
// chosen and the used certificate in the session output.
class SignerForm : public SelectCertificateForm {
    Q_OBJECT

public:
    using SignerCore = ::sidrel::QualifiedSignature::SignerCore;

    // File form. `settingKey` is the component's per-user key (absent: the
    // dialog keeps no ranking); the dialog keeps its data in its subkey
    // "QualifiedSignature". The core's checks and the reading of the input
    // happen here, before any widget is made, and their failures leave the
    // constructor.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
               const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType,
               CertificateStoreLister storeLister = personalStoreLister());
    // Stream form: the caller keeps both streams.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters, Stream& streamToSign,
               Stream& streamSigned, const std::string& attachmentFileName, ContentType contentType,
               CertificateStoreLister storeLister = personalStoreLister());
    ~SignerForm() override;

    static constexpr const char* kSubKeyName = "QualifiedSignature";

    SignerCore& signerCore() const noexcept { return *signerCore_; }
    sidrel::Parameters& parameters() const noexcept { return parameters_; }
    // True once the core's Sign returned true.
    bool SignSuccess() const noexcept { return signSuccess_; }
    // "Istniejące podpisy (n)"; gone once the dialog is disposed of.
    QPushButton& buttonSignatures() const noexcept { return *buttonSignatures_; }

    // How the signing router builds this dialog.
    static SigningDialogFactory factory();

protected:
    void showEvent(QShowEvent* event) override;
    // Its controls, then the core (which deletes an unfinished output file),
    // then the selection dialog's part.
    void disposeParts() override;

private:
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
               CertificateStoreLister storeLister, signingcore::Owned<SignerCore> core);

    void layOut();
    void signSelected(bool& cancel);
    void showSignatures();
    SessionParametersOutputQualifiedSignature& sessionOutput() const;
    std::optional<std::string> autoSelectThumbprint() const;

    sidrel::Parameters& parameters_;
    signingcore::Owned<SignerCore> signerCore_;
    std::unique_ptr<QPushButton> buttonSignatures_;
    bool signSuccess_ = false;
    bool shown_ = false;
};

}  // namespace sidrel::ui::QualifiedSignature::Forms
