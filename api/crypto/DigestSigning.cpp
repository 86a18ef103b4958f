/*
 * Maps DigestAlgorithm to OpenSSL digests and signs or checks a precomputed hash with an EVP_PKEY.
 * prepare builds the context for both directions: it checks the hash length, then sets PKCS#1 v1.5
 * padding for RSA and the digest. trySign and verify report failure as a missing value or false,
 * while sign turns it into a CryptoError carrying OpenSSL's queued text.
 */
#include "crypto/DigestSigning.h"

#include "base/Error.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

namespace sidrel::DigestSigning {

const EVP_MD* digestMethod(DigestAlgorithm digest)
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
    // Reached only for a value outside the enumerators listed above.
    throw ArgumentError("Nieznany algorytm skrótu.");
}

namespace {

// A context for `operation` on `key` with the padding and digest that
// PKCS#1 v1.5 needs to build the DigestInfo.
ossl::UniquePtr<EVP_PKEY_CTX> prepare(EVP_PKEY* key, DigestAlgorithm digest, std::span<const std::uint8_t> hash,
                                      int (*init)(EVP_PKEY_CTX*))
{
    const EVP_MD* method = digestMethod(digest);
    // E.g. Sha256 needs exactly 32 bytes; a 20-byte hash throws here, also when called from
    // verify.
    if (hash.size() != static_cast<std::size_t>(EVP_MD_get_size(method)))
        throw ArgumentError("Skrót nie ma długości właściwej dla swojego algorytmu.");
    ossl::UniquePtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key, nullptr));
    // A key that is neither RSA nor EC throws from algorithmOf; any other failed step yields a
    // null context for the caller to report.
    if (!context || init(context.get()) <= 0 ||
        (algorithmOf(key) == KeyAlgorithm::Rsa && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) ||
        EVP_PKEY_CTX_set_signature_md(context.get(), method) <= 0)
        return nullptr;
    return context;
}

}  // namespace

KeyAlgorithm algorithmOf(const EVP_PKEY* key)
{
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return KeyAlgorithm::Rsa;
    case EVP_PKEY_EC:
        return KeyAlgorithm::Ec;
    default:
        throw CryptoError("Nieobsługiwany rodzaj klucza: podpisywać można kluczem RSA albo EC.", CryptoError::kFailure);
    }
}

std::optional<std::vector<std::uint8_t>> trySign(EVP_PKEY* key, DigestAlgorithm digest,
                                                 std::span<const std::uint8_t> hash)
{
    const auto context = prepare(key, digest, hash, EVP_PKEY_sign_init);
    std::size_t length = 0;
    // The first call passes no buffer and only gets the maximum signature size.
    if (!context || EVP_PKEY_sign(context.get(), nullptr, &length, hash.data(), hash.size()) <= 0)
        return std::nullopt;
    std::vector<std::uint8_t> signature(length);
    if (EVP_PKEY_sign(context.get(), signature.data(), &length, hash.data(), hash.size()) <= 0)
        return std::nullopt;
    // The real length can be shorter than that maximum, as with DER-encoded ECDSA whose integers
    // vary in size.
    signature.resize(length);
    return signature;
}

std::vector<std::uint8_t> sign(EVP_PKEY* key, DigestAlgorithm digest, std::span<const std::uint8_t> hash)
{
    if (auto signature = trySign(key, digest, hash))
        return std::move(*signature);
    const std::string detail = ossl::takeErrorText();
    throw CryptoError("Nie udało się złożyć podpisu" + (detail.empty() ? std::string(".") : " (" + detail + ")."),
                      CryptoError::kFailure);
}

bool verify(EVP_PKEY* publicKey, DigestAlgorithm digest, std::span<const std::uint8_t> hash,
            std::span<const std::uint8_t> signature)
{
    const auto context = prepare(publicKey, digest, hash, EVP_PKEY_verify_init);
    const bool valid = context && EVP_PKEY_verify(context.get(), signature.data(), signature.size(), hash.data(),
                                                  hash.size()) == 1;
    // A bad signature leaves entries on the queue; clearing them keeps a false result from leaking
    // into later error text.
    ERR_clear_error();
    return valid;
}

}  // namespace sidrel::DigestSigning
