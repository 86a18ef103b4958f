#include "support/TestPki.h"

#include <gtest/gtest.h>

namespace sidrel::test {
namespace {

// The helper every certificate test stands on: a certificate it issues
// must chain to its CA and carry the requested serial number.
TEST(TestPkiTest, IssuedCertificateVerifiesAgainstItsCa)
{
    const TestCa ca;
    CertificateRequest request;
    request.serial = std::vector<unsigned char>{0x01, 0x02};
    request.subject = {{"C", "PL"}, {"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}};
    const TestCertificate certificate = ca.issue(request);

    ossl::UniquePtr<X509_STORE> store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), ca.certificate().x509());
    ossl::UniquePtr<X509_STORE_CTX> context(X509_STORE_CTX_new());
    X509_STORE_CTX_init(context.get(), store.get(), certificate.x509(), nullptr);
    EXPECT_EQ(X509_verify_cert(context.get()), 1);
    EXPECT_EQ(ASN1_INTEGER_get(X509_get_serialNumber(certificate.x509())), 0x0102);
    EXPECT_EQ(certificate.thumbprint().size(), 40u);
    EXPECT_NE(certificate.privateKeyPem("secret").find("ENCRYPTED"), std::string::npos);
}

}  // namespace
}  // namespace sidrel::test
