#pragma once

#include "support/TempDir.h"
#include "support/TestPki.h"

#include <filesystem>
#include <string>
#include <vector>

// The independent checkers of signed PDFs: qpdf --check and pdfsig.
namespace sidrel::test {

struct QpdfCheckResult {
    bool passed = false;  // exit code 0 and no warning
    std::string output;
};
QpdfCheckResult qpdfCheck(const std::filesystem::path& pdf);

// One signature as pdfsig reports it.
struct PdfsigSignature {
    std::string fieldName;
    std::string commonName;
    std::string signatureType;
    std::string validation;             // "Signature is Valid." when good
    std::string certificateValidation;  // "Certificate is Trusted." with the test CA trusted
    bool totalDocumentSigned = false;
};
struct PdfsigResult {
    int exitCode = -1;
    // One entry per widget: a field shown on several pages comes once a page.
    std::vector<PdfsigSignature> signatures;
    std::string output;
};

// An NSS database that trusts the test CA, for pdfsig -nssdir.
class NssTrustStore {
public:
    explicit NssTrustStore(const TestCa& ca);
    const std::filesystem::path& path() const noexcept { return folder_.path(); }

private:
    TempDir folder_;
};

PdfsigResult pdfsig(const std::filesystem::path& pdf, const NssTrustStore& trust);

}  // namespace sidrel::test
