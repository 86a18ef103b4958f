/*
 * Checks PadesSignedData with RSA 2048, P-256 and P-521 keys. For each key it makes a self-signed
 * certificate and signs the SHA-256 of a short content. It then parses the returned DER as a CMS
 * structure. The checks cover the size against maximumSize, detached content, and verification
 * against the original bytes. They also cover the three signed attributes, the digest and
 * signature algorithms, and the single embedded certificate.
 */
#include "pdf/PadesSignedData.h"

#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <openssl/objects.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <array>

namespace sidrel::pdf {
namespace {

// name labels the test instance, and generate makes a fresh key for each run. signatureNid is the
// signature algorithm the SignerInfo must carry for that key.
struct KeyCase {
    const char* name;
    std::function<ossl::UniquePtr<EVP_PKEY>()> generate;
    int signatureNid;
};

// A self-signed signing certificate over `key`.
ossl::UniquePtr<X509> selfSigned(EVP_PKEY* key)
{
    ossl::UniquePtr<X509> certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    // The issuer is set to the subject name, so the certificate is self-issued and signed by its
    // own key.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 0x1234);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Jan Kowalski"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    // Back-dated one minute, so the certificate is already valid when the test signs.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_sign(certificate.get(), key, EVP_sha256());
    return certificate;
}

class PadesSignedDataTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PadesSignedDataTest, DetachedSignedDataVerifiesOverTheDigestAndFitsTheReservedSize)
{
    const auto key = GetParam().generate();
    const auto x509 = selfSigned(key.get());
    const Certificate certificate(x509.get());
    const test::TestSigningKey signingKey(key.get());
    const PadesSignedData signedData(certificate, signingKey);

    const std::string content = "%PDF-1.7 the signed byte ranges";
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest.data());
    // Only the digest is passed to sign. Verification later needs the content bytes themselves.
    const std::string der = signedData.sign(digest);
    // maximumSize is the room reserved for the signature. The DER may never exceed it, and it may
    // fall short by at most 8 bytes, because an ECDSA value's DER length varies.
    const std::size_t maximum = signedData.maximumSize();
    EXPECT_LE(der.size(), maximum);
    EXPECT_LE(maximum - der.size(), 8u) << "only an ECDSA value may come out a little shorter";

    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    ossl::UniquePtr<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &bytes, static_cast<long>(der.size())));
    ASSERT_TRUE(cms);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_type(cms.get())), NID_pkcs7_signed);
    ASN1_OCTET_STRING** encapsulated = CMS_get0_content(cms.get());
    // A detached signature still has the content field, but it holds no data.
    EXPECT_TRUE(encapsulated && !*encapsulated) << "detached";

    ossl::UniquePtr<X509_STORE> store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), x509.get());
    const auto data = ossl::readOnlyBio(content.data(), content.size());
    // The store holds only the self-signed certificate, so verification succeeds only if the chain
    // and the signature over the given content both hold. CMS_BINARY keeps the bytes from newline
    // translation.
    EXPECT_EQ(CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY), 1) << ossl::takeErrorText();

    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    ASSERT_EQ(sk_CMS_SignerInfo_num(signers), 1);
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    // Exactly three signed attributes: content type, message digest and signing-certificate-v2,
    // with no signing time.
    EXPECT_EQ(CMS_signed_get_attr_count(signer), 3);
    EXPECT_GE(CMS_signed_get_attr_by_NID(signer, NID_pkcs9_contentType, -1), 0);
    EXPECT_GE(CMS_signed_get_attr_by_NID(signer, NID_pkcs9_messageDigest, -1), 0);
    const int essIndex = CMS_signed_get_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, -1);
    ASSERT_GE(essIndex, 0);
    EXPECT_LT(CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1), 0) << "B-B has no signing time";

    // signing-certificate-v2 holds the SHA-256 of the certificate.
    unsigned char* essDer = nullptr;
    const int essLength = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(signer, essIndex), &essDer);
    const std::string ess(reinterpret_cast<const char*>(essDer), static_cast<std::size_t>(essLength));
    OPENSSL_free(essDer);
    const std::string certificateDer = certificate.Der();
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> certificateHash{};
    SHA256(reinterpret_cast<const unsigned char*>(certificateDer.data()), certificateDer.size(),
           certificateHash.data());
    // The attribute's DER must contain the raw 32-byte SHA-256 of the certificate's DER.
    EXPECT_NE(ess.find(std::string(reinterpret_cast<const char*>(certificateHash.data()), certificateHash.size())),
              std::string::npos);

    X509_ALGOR* signatureAlgorithm = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digestAlgorithm, &signatureAlgorithm);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, signatureAlgorithm);
    EXPECT_EQ(OBJ_obj2nid(oid), GetParam().signatureNid);
    X509_ALGOR_get0(&oid, nullptr, nullptr, digestAlgorithm);
    EXPECT_EQ(OBJ_obj2nid(oid), NID_sha256);

    // CMS_get1_certs returns a new stack holding references, so it is freed with pop_free.
    STACK_OF(X509)* certificates = CMS_get1_certs(cms.get());
    ASSERT_EQ(sk_X509_num(certificates), 1);
    EXPECT_EQ(X509_cmp(sk_X509_value(certificates, 0), x509.get()), 0);
    sk_X509_pop_free(certificates, X509_free);
}

// The P-521 case still expects ecdsa-with-SHA256, since the digest is always SHA-256 whatever the
// curve.
const KeyCase kKeys[] = {
    {"Rsa2048", [] { return ossl::UniquePtr<EVP_PKEY>(EVP_RSA_gen(2048)); }, NID_sha256WithRSAEncryption},
    {"EcP256", [] { return ossl::UniquePtr<EVP_PKEY>(EVP_EC_gen("P-256")); }, NID_ecdsa_with_SHA256},
    {"EcP521", [] { return ossl::UniquePtr<EVP_PKEY>(EVP_EC_gen("P-521")); }, NID_ecdsa_with_SHA256},
};

INSTANTIATE_TEST_SUITE_P(Keys, PadesSignedDataTest, ::testing::ValuesIn(kKeys),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace sidrel::pdf
