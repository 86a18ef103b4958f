#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "crypto/SigningKey.h"

#include <memory>

namespace sidrel {

// The private key of a certificate, opened from its key source only when
// the first signature is made, so that a PIN prompt shows at the moment of
// signing. The algorithm and size come from the certificate's public key.
// A certificate without a key source fails at signing with the key
// provider's "no key" code (0x80090016).
class SIDREL_CXX_API DeferredSigningKey final : public SigningKey {
public:
    explicit DeferredSigningKey(const Certificate& certificate);
    ~DeferredSigningKey() override;

    KeyAlgorithm algorithm() const override { return algorithm_; }
    int bits() const override { return bits_; }
    std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const override;

private:
    std::shared_ptr<const KeySource> source_;
    KeyAlgorithm algorithm_ = KeyAlgorithm::Rsa;
    int bits_ = 0;
    mutable std::unique_ptr<SigningKey> opened_;
};

}  // namespace sidrel
