/*
 * Implements TestSigningKey by passing key queries and digest signing to DigestSigning over an
 * OpenSSL key it holds its own reference to, and counts signatures.
 */
#include "support/TestSigningKey.h"

#include "base/Error.h"
#include "crypto/DigestSigning.h"

namespace sidrel::test {
namespace {

ossl::UniquePtr<EVP_PKEY> shared(EVP_PKEY* key)
{
    // The key is up-referenced so the UniquePtr's release balances it; a null key or a failed
    // up-ref throws ArgumentNullError.
    if (!key || EVP_PKEY_up_ref(key) != 1)
        throw ArgumentNullError("key");
    return ossl::UniquePtr<EVP_PKEY>(key);
}

}  // namespace

TestSigningKey::TestSigningKey(EVP_PKEY* key) : key_(shared(key)) {}

KeyAlgorithm TestSigningKey::algorithm() const
{
    return DigestSigning::algorithmOf(key_.get());
}

int TestSigningKey::bits() const
{
    return EVP_PKEY_get_bits(key_.get());
}

std::vector<std::uint8_t> TestSigningKey::signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const
{
    std::vector<std::uint8_t> signature = DigestSigning::sign(key_.get(), digest, hash);
    // Counted only after signing returns, so a sign call that throws is not counted.
    ++signatures_;
    return signature;
}

}  // namespace sidrel::test
