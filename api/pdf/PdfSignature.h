#pragma once

#include "base/DateTime.h"
#include "crypto/Certificate.h"
#include "crypto/SigningKey.h"
#include "pdf/WidgetProps.h"

#include <optional>
#include <string>

namespace sidrel::pdf {

// A signature being added to a document: its descriptive fields, its
// appearance and the certificate and key that make it. The signature value
// is made when the document is committed.
class PdfSignature {
public:
    std::optional<std::string> AuthorName;
    std::optional<std::string> ContactInfo;
    bool Invisible = false;
    std::optional<std::string> Location;
    // Index of the page from 0; beyond the last page means the last page.
    int Page = 0;
    std::optional<std::string> Reason;
    // UTC.
    DateTime SigningTime;

    WidgetProps& widgetProps() noexcept { return widget_; }
    const WidgetProps& widgetProps() const noexcept { return widget_; }

    // The certificate and its private key (which must outlive the
    // signature). Fills the widget's SignerInfo and AlgorithmInfo.
    void setHandler(Certificate certificate, const SigningKey& key);
    const Certificate& certificate() const noexcept { return certificate_; }
    const SigningKey* key() const noexcept { return key_; }

private:
    WidgetProps widget_;
    Certificate certificate_;
    const SigningKey* key_ = nullptr;
};

}  // namespace sidrel::pdf
