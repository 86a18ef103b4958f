/*
 * Holds a certificate's key source and opens it into a real signing key at the first signDigest,
 * caching that key for later signatures.
 */
#include "crypto/DeferredSigningKey.h"

#include "base/Error.h"

namespace sidrel {

DeferredSigningKey::DeferredSigningKey(const Certificate& certificate) : source_(certificate.PrivateKey())
{
    EVP_PKEY* publicKey = certificate.PublicKey();
    if (!publicKey)
        throw CryptoError("Nie można odczytać klucza publicznego certyfikatu.", CryptoError::kFailure);
    // Any public key other than EC is reported as RSA here.
    algorithm_ = EVP_PKEY_base_id(publicKey) == EVP_PKEY_EC ? KeyAlgorithm::Ec : KeyAlgorithm::Rsa;
    bits_ = EVP_PKEY_bits(publicKey);
}

DeferredSigningKey::~DeferredSigningKey() = default;

std::vector<std::uint8_t> DeferredSigningKey::signDigest(DigestAlgorithm digest,
                                                         std::span<const std::uint8_t> hash) const
{
    // If open throws, opened_ stays empty and the next call tries to open again.
    if (!opened_) {
        if (!source_)
            throw CryptoError("Certyfikat nie ma przypisanego klucza prywatnego.", CryptoError::kBadKeyset);
        opened_ = source_->open();
    }
    return opened_->signDigest(digest, hash);
}

}  // namespace sidrel
