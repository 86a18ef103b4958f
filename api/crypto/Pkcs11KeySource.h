#pragma once

#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

#include <libp11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sidrel {

// Which token a key lives on: what the token says of itself, so that it is
// found again in whichever slot it sits at signing time.
struct Pkcs11TokenIdentity {
    std::string label;
    std::string manufacturer;
    std::string model;
    std::string serialNumber;

    static Pkcs11TokenIdentity of(const PKCS11_TOKEN& token);
    bool operator==(const Pkcs11TokenIdentity&) const = default;
};

// The private key of a certificate on a PKCS#11 token, found by the
// certificate's CKA_ID. Opening it logs in to the token with the PIN from
// the PIN prompt when the token needs a login; a key marked
// always-authenticate asks for the PIN again at every signature (the
// context-specific login, which libp11 runs through an OpenSSL UI method).
class Pkcs11KeySource final : public KeySource {
public:
    // `certificateKey` is the public key of the certificate: every signature
    // is checked against it.
    Pkcs11KeySource(std::string modulePath, Pkcs11TokenIdentity token, std::vector<std::uint8_t> keyId,
                    ossl::UniquePtr<EVP_PKEY> certificateKey);

    // CryptoError: 0x80090016 when the module, the token or the key is gone,
    // or the key does not match the certificate; 0x8010006E when the PIN
    // prompt was cancelled (or none is registered); 0x8010006B for a wrong
    // PIN and 0x8010006C for a locked one, with the module's own text.
    // A wrong PIN is not asked again: every attempt counts on the token.
    std::unique_ptr<SigningKey> open() const override;
    std::string describe() const override;

    const std::string& modulePath() const noexcept { return modulePath_; }
    const Pkcs11TokenIdentity& token() const noexcept { return token_; }
    const std::vector<std::uint8_t>& keyId() const noexcept { return keyId_; }

private:
    std::string modulePath_;
    Pkcs11TokenIdentity token_;
    std::vector<std::uint8_t> keyId_;
    ossl::UniquePtr<EVP_PKEY> certificateKey_;
};

}  // namespace sidrel
