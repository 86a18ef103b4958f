/*
 * Builds X.509 certificates and keys with OpenSSL for tests. `build` turns a CertificateRequest
 * into a signed certificate, taking the issuer's name and key, or its own when there is no issuer.
 * TestCa keeps a self-signed CA certificate and issues fresh certificates from it, and
 * TestCertificate pairs each certificate with its key and exports them as PEM, DER or a
 * thumbprint. The shared CA and the per-subject certificates are built on first use and kept in
 * function-local statics. Every failed OpenSSL call throws std::runtime_error.
 */
#include "support/TestPki.h"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <map>
#include <stdexcept>

namespace sidrel::test {
namespace {

// Turns a failed OpenSSL call into std::runtime_error carrying "test PKI: ", the step name and the
// queued OpenSSL error text.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what + ": " + ossl::takeErrorText());
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    // An empty configuration value leaves the extension out, so callers pass "" to skip one.
    if (value.empty())
        return;
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context names both certificates, so "hash" can derive the subject key identifier from
    // the public key; that key must already be set, which is why build sets it before adding
    // extensions.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    ossl::UniquePtr<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    check(extension != nullptr, "extension");
    // Position -1 appends, so extensions appear in the order build adds them.
    check(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

ossl::UniquePtr<X509> build(const CertificateRequest& request, EVP_PKEY* subjectKey, X509* issuer,
                            EVP_PKEY* issuerKey)
{
    ossl::UniquePtr<X509> certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    // The version field counts from zero, so 2 marks an X.509 v3 certificate.
    check(X509_set_version(certificate.get(), 2) == 1, "version");

    // A given serial is used as is, read as an unsigned big-endian number; otherwise 16 bytes are
    // filled below.
    std::vector<unsigned char> serial = request.serial.value_or(std::vector<unsigned char>(16));
    if (!request.serial) {
        check(RAND_bytes(serial.data(), static_cast<int>(serial.size())) == 1, "random serial");
        // Clearing the top bit keeps the DER INTEGER positive, and setting 0x10 makes the first
        // byte nonzero so the number keeps all 16 bytes; e.g. 0x83 becomes 0x03, then 0x13.
        serial[0] &= 0x7F;  // keep it positive
        serial[0] |= 0x10;  // and of full length
    }
    ossl::UniquePtr<BIGNUM> number(BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr));
    check(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get())), "serial");

    X509_NAME* subject = X509_get_subject_name(certificate.get());
    for (const auto& [field, value] : request.subject) {
        // A "+" prefix passes set -1, adding the value to the previous RDN; e.g.
        // {"CN","A"},{"+serialNumber","1"} gives one RDN with two attributes.
        const bool joinsPrevious = !field.empty() && field[0] == '+';
        const std::string name = joinsPrevious ? field.substr(1) : field;
        check(X509_NAME_add_entry_by_txt(subject, name.c_str(), MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                         joinsPrevious ? -1 : 0) == 1,
              "subject attribute");
    }
    // With no issuer the certificate is self-signed, so its issuer name is its own subject, which
    // must be complete by now.
    check(X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject) == 1,
          "issuer");

    // A fixed instant wins; otherwise the offset is added to the current time, e.g. the default
    // notBefore of -24 h gives a day ago.
    const auto setTime = [](ASN1_TIME* time, const std::optional<std::chrono::system_clock::time_point>& at,
                            std::chrono::seconds relative) {
        if (at)
            return ASN1_TIME_set(time, std::chrono::system_clock::to_time_t(*at)) != nullptr;
        return X509_gmtime_adj(time, static_cast<long>(relative.count())) != nullptr;
    };
    check(setTime(X509_getm_notBefore(certificate.get()), request.notBeforeAt, request.notBefore), "not before");
    check(setTime(X509_getm_notAfter(certificate.get()), request.notAfterAt, request.notAfter), "not after");
    check(X509_set_pubkey(certificate.get(), subjectKey) == 1, "public key");

    // A self-signed certificate serves as its own issuer in the extension context.
    X509* issuerCertificate = issuer ? issuer : certificate.get();
    addExtension(certificate.get(), issuerCertificate, NID_basic_constraints,
                 request.certificateAuthority ? "critical,CA:TRUE" : "");
    addExtension(certificate.get(), issuerCertificate, NID_key_usage, request.keyUsage);
    addExtension(certificate.get(), issuerCertificate, NID_ext_key_usage, request.extendedKeyUsage);
    addExtension(certificate.get(), issuerCertificate, NID_subject_key_identifier,
                 request.subjectKeyIdentifier ? "hash" : "");
    std::string alternativeNames;
    for (const auto& name : request.dnsNames)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    for (const auto& address : request.ipAddresses)
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + address;
    for (const auto& address : request.emailAddresses)
        alternativeNames += (alternativeNames.empty() ? "email:" : ",email:") + address;
    addExtension(certificate.get(), issuerCertificate, NID_subject_alt_name, alternativeNames);

    // Signs with SHA-256 under the issuer key, which for a self-signed certificate is the
    // subject's own key.
    check(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "sign");
    return certificate;
}

}  // namespace

ossl::UniquePtr<EVP_PKEY> generateKey(KeyType type)
{
    // RSA keys are 2048 bits and EC keys use P-256.
    ossl::UniquePtr<EVP_PKEY> key(type == KeyType::Rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

TestCertificate::TestCertificate(ossl::UniquePtr<X509> certificate, ossl::UniquePtr<EVP_PKEY> key)
    : certificate_(std::move(certificate)), key_(std::move(key))
{
}

std::string TestCertificate::certificatePem() const
{
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), certificate_.get()) == 1, "PEM");
    return ossl::bioContents(bio.get());
}

std::string TestCertificate::certificateDer() const
{
    // With a null output pointer, i2d_X509 allocates the buffer itself; it is copied into the
    // string and then freed.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate_.get(), &der);
    check(length > 0, "DER");
    std::string result(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return result;
}

std::string TestCertificate::privateKeyPem(const std::string& passphrase) const
{
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    // An empty passphrase writes an unencrypted PKCS#8 key; any other passphrase encrypts it with
    // AES-256-CBC.
    const EVP_CIPHER* cipher = passphrase.empty() ? nullptr : EVP_aes_256_cbc();
    check(PEM_write_bio_PKCS8PrivateKey(bio.get(), key_.get(), cipher,
                                        passphrase.empty() ? nullptr : passphrase.data(),
                                        static_cast<int>(passphrase.size()), nullptr, nullptr) == 1,
          "private key PEM");
    return ossl::bioContents(bio.get());
}

std::string TestCertificate::thumbprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(X509_digest(certificate_.get(), EVP_sha1(), digest, &length) == 1, "digest");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Each of the 20 SHA-1 bytes gives two digits, high nibble first; e.g. 0xA5 becomes "A5".
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

TestCa::TestCa(const std::string& commonName, KeyType keyType)
    : certificate_([&] {
          CertificateRequest request;
          request.subject = {{"C", "PL"}, {"O", "Sidrel Tests"}, {"CN", commonName}};
          request.keyType = keyType;
          request.certificateAuthority = true;
          request.keyUsage = "critical,keyCertSign,cRLSign";
          request.notAfter = std::chrono::hours(24 * 3650);
          return selfSigned(request);
      }())
{
}

TestCertificate TestCa::issue(const CertificateRequest& request) const
{
    // Each issued certificate gets a newly generated key and is signed by the CA's key.
    auto key = generateKey(request.keyType);
    auto certificate = build(request, key.get(), certificate_.x509(), certificate_.key());
    return TestCertificate(std::move(certificate), std::move(key));
}

TestCertificate TestCa::selfSigned(const CertificateRequest& request)
{
    auto key = generateKey(request.keyType);
    auto certificate = build(request, key.get(), nullptr, key.get());
    return TestCertificate(std::move(certificate), std::move(key));
}

const TestCa& sharedTestCa()
{
    // Built once, on the first call; C++ makes that first construction thread-safe.
    static const TestCa ca;
    return ca;
}

const TestCertificate& sharedCertificate(const std::vector<std::pair<std::string, std::string>>& subject)
{
    // Keyed by the whole attribute list, so the same attributes in another order make another
    // certificate; map elements stay in place, so returned references remain valid.
    static std::map<std::vector<std::pair<std::string, std::string>>, TestCertificate> issued;
    auto it = issued.find(subject);
    if (it == issued.end()) {
        CertificateRequest request;
        request.keyType = KeyType::Ec;
        request.subject = subject;
        it = issued.emplace(subject, sharedTestCa().issue(request)).first;
    }
    return it->second;
}

}  // namespace sidrel::test
