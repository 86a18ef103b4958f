#pragma once

#include "crypto/Certificate.h"
#include "crypto/SigningKey.h"
#include "schemes/Parameters.h"

#include <string>
#include <string_view>

namespace sidrel::pdf {

// Signs a PDF document with a PAdES baseline B-B signature and the visible
// widget of the parameters: the output is the input, byte for byte,
// followed by one incremental update that holds the signature.
class PdfSigner {
public:
    // `key` is the private key of `certificate` and must outlive the signer.
    PdfSigner(Certificate certificate, const SigningKey& key);

    // The signed document. The signature goes on the page `Page` (from 0; a
    // negative value counts back from the page count, below 0 meaning the
    // first page; beyond the last page meaning the last page), signed at the
    // current time (UTC), with the author name of the parameters or else
    // the certificate's subject name.
    //
    // Throws SignerException "Dokument został zaszyfrowany i nie może być
    // podpisany!" for an encrypted document; ArgumentNullError when
    // `parameters` lacks Signature or Widget; the widget builder's failures;
    // kit::ESecureBlackboxError for input that is no readable PDF; the
    // key's failures unchanged.
    std::string sign(std::string_view input, const PAdESParameters& parameters) const;

private:
    Certificate certificate_;
    const SigningKey& key_;
};

}  // namespace sidrel::pdf
