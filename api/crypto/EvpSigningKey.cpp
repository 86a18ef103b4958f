/*
 * Wraps an owned EVP_PKEY as a SigningKey, passing algorithm queries and signatures on to
 * DigestSigning.
 */
#include "crypto/EvpSigningKey.h"

#include "base/Error.h"
#include "crypto/DigestSigning.h"

namespace sidrel {

EvpSigningKey::EvpSigningKey(ossl::UniquePtr<EVP_PKEY> key) : key_(std::move(key))
{
    if (!key_)
        throw ArgumentNullError("key");
}

EvpSigningKey EvpSigningKey::sharing(EVP_PKEY* key)
{
    // A null key and a failed reference increment are both reported as ArgumentNullError; on
    // success the caller keeps its own reference.
    if (!key || EVP_PKEY_up_ref(key) != 1)
        throw ArgumentNullError("key");
    return EvpSigningKey(ossl::UniquePtr<EVP_PKEY>(key));
}

KeyAlgorithm EvpSigningKey::algorithm() const
{
    return DigestSigning::algorithmOf(key_.get());
}

int EvpSigningKey::bits() const
{
    return EVP_PKEY_get_bits(key_.get());
}

std::vector<std::uint8_t> EvpSigningKey::signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const
{
    return DigestSigning::sign(key_.get(), digest, hash);
}

}  // namespace sidrel
