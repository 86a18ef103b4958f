#pragma once

#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

namespace sidrel::test {

// A SigningKey over an OpenSSL key held in memory, standing in for the key
// sources of the store in tests and benchmarks. Counts its signatures.
class TestSigningKey : public SigningKey {
public:
    // Shares `key` (takes a reference of its own).
    explicit TestSigningKey(EVP_PKEY* key);

    KeyAlgorithm algorithm() const override;
    int bits() const override;
    std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const override;

    int signatureCount() const noexcept { return signatures_; }

private:
    ossl::UniquePtr<EVP_PKEY> key_;
    mutable int signatures_ = 0;
};

}  // namespace sidrel::test
