/*
 * Lists a module's certificates token by token. For each slot with a ready token it reads the
 * public certificate objects and sorts them. It then collects the CKA_IDs of the visible
 * private-key and public-key objects, and attaches a Pkcs11KeySource to each certificate whose
 * non-empty CKA_ID is among them. list() holds the module for the whole walk, so the slot and
 * token pointers stay valid until it returns.
 */
#include "crypto/Pkcs11TokenCertificates.h"

#include "crypto/Pkcs11KeySource.h"
#include "crypto/Pkcs11Module.h"

#include <openssl/err.h>

#include <algorithm>
#include <span>
#include <tuple>

namespace sidrel::Pkcs11TokenCertificates {
namespace {

using KeyId = std::vector<std::uint8_t>;

KeyId idOf(const unsigned char* id, std::size_t length)
{
    // A null id gives an empty ID, which never matches a key.
    return id ? KeyId(id, id + length) : KeyId();
}

// The CKA_IDs of the visible key objects of one kind; empty when the token
// does not list them.
std::vector<KeyId> keyIds(PKCS11_TOKEN* token, int (*enumerate)(PKCS11_TOKEN*, PKCS11_KEY**, unsigned int*))
{
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    // A failed listing clears OpenSSL's queue, so later error reporting does not pick up its
    // entries.
    if (enumerate(token, &keys, &count) != 0) {
        ERR_clear_error();
        return {};
    }
    std::vector<KeyId> ids;
    for (const PKCS11_KEY& key : std::span(keys, count))
        ids.push_back(idOf(key.id, key.id_len));
    return ids;
}

struct TokenObject {
    KeyId id;
    std::string label;
    Certificate certificate;
    std::string der;
};

std::vector<Certificate> tokenCertificates(const std::string& modulePath, PKCS11_TOKEN* token)
{
    PKCS11_CERT* objects = nullptr;
    unsigned int count = 0;
    if (PKCS11_enumerate_certs(token, &objects, &count) != 0) {
        ERR_clear_error();
        return {};
    }
    std::vector<TokenObject> found;
    for (const PKCS11_CERT& object : std::span(objects, count)) {
        if (!object.x509)
            continue;
        try {
            Certificate certificate(object.x509);
            std::string der = certificate.Der();
            found.push_back({idOf(object.id, object.id_len), object.label ? object.label : "",
                             std::move(certificate), std::move(der)});
        } catch (const CryptoError&) {
            // A certificate that does not encode is left out.
        }
    }
    // Ties on ID fall to the label, then to the DER: two objects with ID 01 and labels "b" and "a"
    // come out "a" first.
    std::sort(found.begin(), found.end(), [](const TokenObject& left, const TokenObject& right) {
        return std::tie(left.id, left.label, left.der) < std::tie(right.id, right.label, right.der);
    });

    std::vector<KeyId> withKey = keyIds(token, PKCS11_enumerate_keys);
    const std::vector<KeyId> publicKeys = keyIds(token, PKCS11_enumerate_public_keys);
    withKey.insert(withKey.end(), publicKeys.begin(), publicKeys.end());
    // The token's identity is taken once and handed to every key source, which opens the key only
    // when a signature is made.
    const Pkcs11TokenIdentity identity = Pkcs11TokenIdentity::of(*token);

    std::vector<Certificate> certificates;
    for (TokenObject& object : found) {
        object.certificate.setFriendlyName(object.label);
        const bool hasKey =
            !object.id.empty() && std::find(withKey.begin(), withKey.end(), object.id) != withKey.end();
        if (hasKey) {
            // Without a decodable public key the certificate is still listed, only with no private
            // key.
            if (ossl::UniquePtr<EVP_PKEY> publicKey{X509_get_pubkey(object.certificate.X509())})
                object.certificate.setPrivateKey(
                    std::make_shared<Pkcs11KeySource>(modulePath, identity, object.id, std::move(publicKey)));
            else
                ERR_clear_error();
        }
        certificates.push_back(std::move(object.certificate));
    }
    return certificates;
}

}  // namespace

std::vector<Certificate> list(const std::string& modulePath)
{
    const auto module = Pkcs11Module::load(modulePath);
    if (!module)
        return {};
    std::vector<Certificate> certificates;
    // tokenSlots() skips absent and uninitialised tokens; each token's certificates are appended
    // in slot order.
    for (PKCS11_SLOT* slot : module->tokenSlots()) {
        std::vector<Certificate> onToken = tokenCertificates(modulePath, slot->token);
        std::move(onToken.begin(), onToken.end(), std::back_inserter(certificates));
    }
    return certificates;
}

}  // namespace sidrel::Pkcs11TokenCertificates
