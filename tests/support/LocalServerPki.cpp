/*
 * Issues EC server certificates from a test CA and keeps one shared CA with its local server
 * certificate for the whole process.
 */
#include "support/LocalServerPki.h"

namespace sidrel::test {

TestCertificate issueServerCertificate(const TestCa& issuer, std::vector<std::string> dnsNames,
                                       std::vector<std::string> ipAddresses, std::chrono::seconds notBefore,
                                       std::chrono::seconds notAfter)
{
    CertificateRequest request;
    // name refers into the vectors, so the subject copies it before they are moved into the
    // request.
    const std::string& name = dnsNames.empty() ? ipAddresses.front() : dnsNames.front();
    request.subject = {{"C", "PL"}, {"O", "Sidrel Tests"}, {"CN", name}};
    request.keyType = KeyType::Ec;
    request.keyUsage = "critical,digitalSignature";
    request.extendedKeyUsage = "serverAuth";
    request.dnsNames = std::move(dnsNames);
    request.ipAddresses = std::move(ipAddresses);
    request.notBefore = notBefore;
    request.notAfter = notAfter;
    return issuer.issue(request);
}

const LocalServerPki& LocalServerPki::shared()
{
    // Built once, on the first call, even with concurrent callers.
    static const LocalServerPki pki;
    return pki;
}

}  // namespace sidrel::test
