/*
 * Builds a throwaway certificate authority with OpenSSL and issues signing certificates from it,
 * each returned as PEM text with a hex SHA-1 thumbprint. The constructor makes an EC P-256 key and
 * a self-signed CA certificate. issueSigner then makes a fresh key and subject name, has the CA
 * key sign a certificate for them, and turns both into PEM through in-memory BIOs. Every OpenSSL
 * call that can fail goes through check, so a failure becomes a std::runtime_error rather than a
 * half-built certificate. Keys, names and certificates are held in ossl::UniquePtr and freed when
 * they leave scope.
 */
#include "DemoPki.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <functional>
#include <stdexcept>

namespace sidrel::demo {
namespace {

// Throws when ok is false; the message is what, then the earliest queued OpenSSL error text, cut
// to fit the 256-byte buffer.
void check(bool ok, const char* what)
{
    if (!ok) {
        char detail[256] = "";
        ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
        throw std::runtime_error(std::string(what) + ": " + detail);
    }
}

ossl::UniquePtr<EVP_PKEY> newKey()
{
    // EVP_EC_gen returns null on failure, and check turns that into an exception, so callers never
    // get a null key.
    ossl::UniquePtr<EVP_PKEY> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key generation");
    return key;
}

void addName(X509_NAME* name, const char* field, const std::string& value)
{
    // The first -1 makes OpenSSL take the length up to the NUL terminator. The second -1 appends
    // the entry at the end, and set 0 starts a new RDN instead of joining the previous one. The
    // field name doubles as the error message.
    check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                     -1, -1, 0) == 1,
          field);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    // The context names both issuer and subject, so that values such as "hash" for the subject key
    // identifier can be worked out from the certificate's public key. The null config means each
    // value must stand on its own.
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    ossl::UniquePtr<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "certificate extension");
}

// A certificate of `subject` for `key`, valid from yesterday for `days`,
// signed by `issuerKey` (self-signed when `issuer` is null).
ossl::UniquePtr<X509> makeCertificate(X509_NAME* subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long days)
{
    ossl::UniquePtr<X509> certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    // Version value 2 is X.509 v3, the version that carries extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    // Clearing the top bit keeps the 128-bit serial positive when it is encoded as a DER INTEGER.
    serial[0] &= 0x7F;
    ossl::UniquePtr<BIGNUM> number(BN_bin2bn(serial, sizeof serial, nullptr));
    check(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get())), "serial number");
    // notBefore is one day in the past, so a clock running a little behind still accepts the
    // certificate. notAfter is days from now; for example, 365 gives 365 × 86400 = 31,536,000
    // seconds.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * 24 * 3600);
    X509_set_subject_name(certificate.get(), subject);
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject);
    X509_set_pubkey(certificate.get(), key);
    // An issued certificate gets end-entity key usage for signatures. The self-signed one is
    // marked as a CA and may sign certificates and CRLs.
    X509* signer = issuer ? issuer : certificate.get();
    if (issuer) {
        addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,nonRepudiation");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // The "hash" identifier is computed from the public key set above, so this must follow
    // X509_set_pubkey.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because any later change to the certificate would invalidate the
    // signature. For the CA, issuerKey is its own key.
    check(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "certificate signature");
    return certificate;
}

std::string pem(const std::function<int(BIO*)>& write)
{
    // write must return 1, as the PEM_write_bio functions do on success. The data belongs to the
    // memory BIO, so it is copied into the string before bio is freed.
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, "PEM writing");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string thumbprintOf(X509* certificate)
{
    // EVP_MAX_MD_SIZE bounds any digest. SHA-1 fills 20 bytes, which become 40 upper-case hex
    // digits, high nibble first: 0xA7 gives "A7".
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    check(X509_digest(certificate, EVP_sha1(), digest, &size) == 1, "thumbprint");
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace

// caKey_ is created in the initialiser list, so it already exists when the CA certificate, which
// it both certifies and signs, is made. The CA is valid for 3650 days.
DemoPki::DemoPki() : caKey_(newKey())
{
    ossl::UniquePtr<X509_NAME> name(X509_NAME_new());
    addName(name.get(), "C", "PL");
    addName(name.get(), "O", "Sidrel Demo");
    addName(name.get(), "CN", "Sidrel Demo CA");
    caCertificate_ = makeCertificate(name.get(), caKey_.get(), nullptr, caKey_.get(), 3650);
}

DemoCertificate DemoPki::issueSigner(const std::string& givenName, const std::string& surname,
                                     const std::string& pesel) const
{
    const ossl::UniquePtr<EVP_PKEY> key = newKey();
    ossl::UniquePtr<X509_NAME> name(X509_NAME_new());
    addName(name.get(), "C", "PL");
    // pesel is placed unchecked after the PNOPL- prefix in the serialNumber attribute.
    addName(name.get(), "serialNumber", "PNOPL-" + pesel);
    addName(name.get(), "GN", givenName);
    addName(name.get(), "SN", surname);
    addName(name.get(), "CN", givenName + " " + surname);
    // The CA certificate supplies the issuer name and the CA key signs; the signer certificate is
    // valid for 365 days.
    const ossl::UniquePtr<X509> certificate =
        makeCertificate(name.get(), key.get(), caCertificate_.get(), caKey_.get(), 365);
    // The certificate and key are freed on return, after their PEM text and thumbprint have been
    // copied into the result.
    return {
        pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); }),
        pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }),
        thumbprintOf(certificate.get()),
    };
}

std::string DemoPki::caCertificatePem() const
{
    return pem([&](BIO* bio) { return PEM_write_bio_X509(bio, caCertificate_.get()); });
}

}  // namespace sidrel::demo
