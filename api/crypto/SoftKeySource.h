#pragma once

#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

#include <filesystem>
#include <memory>
#include <string>

namespace sidrel {

// The private key of a certificate in the soft store folder: a PEM file
// (PKCS#8, possibly encrypted) read only when a signature is made. An
// encrypted key asks the PIN prompt for its passphrase, at most three
// times.
class SoftKeySource final : public KeySource {
public:
    // `certificateKey` is the public key of the certificate that the key
    // file must match.
    SoftKeySource(std::filesystem::path keyFile, ossl::UniquePtr<EVP_PKEY> certificateKey);

    // CryptoError: 0x80090016 when the file is gone, unreadable or holds no
    // key that matches the certificate; 0x8010006E when the passphrase
    // prompt was cancelled (or none is registered); 0x8010006B after three
    // wrong passphrases.
    std::unique_ptr<SigningKey> open() const override;
    std::string describe() const override;

    const std::filesystem::path& keyFile() const noexcept { return keyFile_; }

    static constexpr int kPassphraseAttempts = 3;

private:
    std::filesystem::path keyFile_;
    ossl::UniquePtr<EVP_PKEY> certificateKey_;
};

}  // namespace sidrel
