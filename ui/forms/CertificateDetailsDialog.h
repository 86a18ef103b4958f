#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "crypto/Certificate.h"
#endif
#include "forms/DialogBase.h"

namespace sidrel::ui {

// A read-only view of one certificate's fields: subject, issuer, serial
// number, validity, thumbprint, key usage, extended key usage, the store's
// name for it and where its private key is.
class CertificateDetailsDialog : public DialogBase {
    Q_OBJECT

public:
    explicit CertificateDetailsDialog(const sidrel::Certificate& certificate, QWidget* parent = nullptr);

    // The rows shown, caption and text, in order.
    const std::vector<std::pair<QString, QString>>& fields() const noexcept { return fields_; }

    static QString keyUsageText(const sidrel::Certificate& certificate);
    static QString extendedKeyUsageText(const sidrel::Certificate& certificate);

private:
    std::vector<std::pair<QString, QString>> fields_;
};

}  // namespace sidrel::ui
