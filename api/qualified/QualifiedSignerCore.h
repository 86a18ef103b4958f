#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "signing/SignerCoreBase.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel::QualifiedSignature {

// The qualified-signature core: signs the input with a certificate of the
// user's store and its private key. XML gets an XAdES signature (enveloped
// or enveloping, by XAdES.Signature.Format), PDF a PAdES signature with the
// visible widget of PAdES.Widget.
class SIDREL_CXX_API SignerCore final : public SignerCoreBase {
public:
    SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
               std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType);
    SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
               std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType);

    // True once the signed document is in the output (which disposal then
    // keeps); false for a content type that is neither XML nor PDF, with
    // nothing written. Every failure is a SigningException wrapping it; the
    // output then keeps its delete mark, and a new call signs the whole
    // input again. The certificate is used as it is: its flags and validity
    // are the dialog's concern. Its key is opened when the signature is
    // made, so a PIN prompt shows then.
    bool Sign(const Certificate& certificate);

private:
    void SignXml(const Certificate& certificate);
    void SignPdf(const Certificate& certificate);
};

}  // namespace sidrel::QualifiedSignature
