#pragma once

#include "base/Visibility.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sidrel {

enum class KeyAlgorithm { Rsa, Ec };
enum class DigestAlgorithm { Sha1, Sha256, Sha384, Sha512 };

// A private key that signs, wherever it lives (a key file, a smart card).
// Opening one may have asked for a PIN; signing may ask again for keys that
// need a login for every use. Failures are CryptoError with the codes of
// the key provider: no key 0x80090016, a cancelled prompt 0x8010006E.
class SIDREL_CXX_API SigningKey {
public:
    virtual ~SigningKey() = default;

    virtual KeyAlgorithm algorithm() const = 0;
    // The key size in bits (RSA modulus, EC field).
    virtual int bits() const = 0;

    // Signs a message digest made with `digest`: PKCS#1 v1.5 for RSA (the
    // DigestInfo is built here), ECDSA for EC with the signature DER-encoded
    // (SEQUENCE of r and s).
    virtual std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const = 0;
};

// Where the private key of a certificate is found. Listing a store only
// notes where each key is; the key is opened when a signature is made.
class SIDREL_CXX_API KeySource {
public:
    virtual ~KeySource() = default;
    // Opens the key, asking the PIN prompt when the key or token needs it.
    virtual std::unique_ptr<SigningKey> open() const = 0;
    // For messages: where the key is ("plik jan.key", "token SoftHSM").
    virtual std::string describe() const = 0;
};

}  // namespace sidrel
