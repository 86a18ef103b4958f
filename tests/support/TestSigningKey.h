#pragma once

#include "crypto/EvpSigningKey.h"

namespace sidrel::test {

// A SigningKey over an OpenSSL key held in memory, standing in for the key
// sources of the store in tests and benchmarks. Counts its signatures.
class TestSigningKey : public SigningKey {
public:
    // Shares `key` (takes a reference of its own).
    explicit TestSigningKey(EVP_PKEY* key) : key_(EvpSigningKey::sharing(key)) {}

    KeyAlgorithm algorithm() const override { return key_.algorithm(); }
    int bits() const override { return key_.bits(); }
    std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const override
    {
        ++signatures_;
        return key_.signDigest(digest, hash);
    }

    int signatureCount() const noexcept { return signatures_; }

private:
    EvpSigningKey key_;
    mutable int signatures_ = 0;
};

}  // namespace sidrel::test
