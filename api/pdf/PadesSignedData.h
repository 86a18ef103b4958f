#pragma once

#include "crypto/Certificate.h"
#include "crypto/SigningKey.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sidrel::pdf {

// The CMS of a PAdES baseline B-B signature: a detached SignedData with one
// signer, SHA-256, the signer's certificate, and the signed attributes
// content-type, message-digest and signing-certificate-v2 (no signing time:
// the PDF signature dictionary carries it). The signature value comes from
// the SigningKey (PKCS#1 v1.5 with sha256WithRSAEncryption, or
// ecdsa-with-SHA256).
class PadesSignedData {
public:
    // The key must outlive the object.
    PadesSignedData(Certificate certificate, const SigningKey& key);

    // The largest DER the signature can take with this certificate and key.
    std::size_t maximumSize() const;

    // The DER of the SignedData over a SHA-256 digest of the signed bytes.
    std::string sign(std::span<const std::uint8_t> documentDigest) const;

private:
    Certificate certificate_;
    const SigningKey& key_;
};

}  // namespace sidrel::pdf
