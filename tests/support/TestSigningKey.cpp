#include "support/TestSigningKey.h"

#include "base/Error.h"

#include <openssl/rsa.h>

namespace sidrel::test {
namespace {

const EVP_MD* messageDigest(DigestAlgorithm digest)
{
    switch (digest) {
    case DigestAlgorithm::Sha1:
        return EVP_sha1();
    case DigestAlgorithm::Sha256:
        return EVP_sha256();
    case DigestAlgorithm::Sha384:
        return EVP_sha384();
    case DigestAlgorithm::Sha512:
        return EVP_sha512();
    }
    return nullptr;
}

ossl::UniquePtr<EVP_PKEY> shared(EVP_PKEY* key)
{
    if (!key || EVP_PKEY_up_ref(key) != 1)
        throw ArgumentNullError("key");
    return ossl::UniquePtr<EVP_PKEY>(key);
}

}  // namespace

TestSigningKey::TestSigningKey(EVP_PKEY* key) : key_(shared(key)) {}

KeyAlgorithm TestSigningKey::algorithm() const
{
    return EVP_PKEY_get_base_id(key_.get()) == EVP_PKEY_EC ? KeyAlgorithm::Ec : KeyAlgorithm::Rsa;
}

int TestSigningKey::bits() const
{
    return EVP_PKEY_get_bits(key_.get());
}

std::vector<std::uint8_t> TestSigningKey::signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const
{
    ossl::UniquePtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key_.get(), nullptr));
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), messageDigest(digest)) != 1 ||
        (algorithm() == KeyAlgorithm::Rsa && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1))
        ossl::throwLastError("test key: signing cannot start");
    std::size_t size = 0;
    if (EVP_PKEY_sign(context.get(), nullptr, &size, hash.data(), hash.size()) != 1)
        ossl::throwLastError("test key: signing failed");
    std::vector<std::uint8_t> signature(size);
    if (EVP_PKEY_sign(context.get(), signature.data(), &size, hash.data(), hash.size()) != 1)
        ossl::throwLastError("test key: signing failed");
    signature.resize(size);
    ++signatures_;
    return signature;
}

}  // namespace sidrel::test
