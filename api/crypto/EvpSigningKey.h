#pragma once

#include "base/Visibility.h"
#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

namespace sidrel {

// A private key held in memory by OpenSSL: a key file read for a signature,
// or a key made by a tool or a test.
class SIDREL_CXX_API EvpSigningKey final : public SigningKey {
public:
    explicit EvpSigningKey(ossl::UniquePtr<EVP_PKEY> key);
    // Shares `key` (takes a reference of its own).
    static EvpSigningKey sharing(EVP_PKEY* key);

    KeyAlgorithm algorithm() const override;
    int bits() const override;
    std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const override;

    EVP_PKEY* key() const noexcept { return key_.get(); }

private:
    ossl::UniquePtr<EVP_PKEY> key_;
};

}  // namespace sidrel
