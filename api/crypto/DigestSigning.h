#pragma once

#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Signing and checking a message digest with an OpenSSL key, in the form
// SigningKey::signDigest gives: PKCS#1 v1.5 for RSA, DER-encoded ECDSA for EC.
namespace sidrel::DigestSigning {

// OpenSSL's digest for `digest`.
const EVP_MD* digestMethod(DigestAlgorithm digest);

// The kind of `key`; CryptoError for a key that is neither RSA nor EC.
KeyAlgorithm algorithmOf(const EVP_PKEY* key);

// Throws ArgumentError when `hash` is not as long as `digest` makes it,
// CryptoError (E_FAIL, with OpenSSL's text) when signing fails.
std::vector<std::uint8_t> sign(EVP_PKEY* key, DigestAlgorithm digest, std::span<const std::uint8_t> hash);
// The same, but a failed signature gives no value and leaves OpenSSL's
// error queue as the key left it (a token's key reports there why).
std::optional<std::vector<std::uint8_t>> trySign(EVP_PKEY* key, DigestAlgorithm digest,
                                                 std::span<const std::uint8_t> hash);

// True when `signature` is a signature of `hash` by the private half of `publicKey`.
bool verify(EVP_PKEY* publicKey, DigestAlgorithm digest, std::span<const std::uint8_t> hash,
            std::span<const std::uint8_t> signature);

}  // namespace sidrel::DigestSigning
