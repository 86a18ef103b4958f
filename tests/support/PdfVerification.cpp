/*
 * Runs the qpdf and pdfsig command-line checkers through runProcess and turns their text output
 * into result structs. qpdfCheck judges one file from its exit code and two phrases in its output.
 * pdfsig reads pdfsig's report line by line: each "Signature #" header opens a new record, and the
 * lines that follow fill that record's fields. An NssTrustStore must exist before pdfsig runs,
 * since pdfsig points -nssdir at its database.
 */
#include "support/PdfVerification.h"

#include "support/ChildProcess.h"

#include <sstream>
#include <stdexcept>

namespace sidrel::test {
namespace {

// Returns the text after the first place the prefix appears in the line, or empty when it does not
// appear. A line whose value is empty is therefore treated like a missing line.
std::string afterPrefix(const std::string& line, const std::string& prefix)
{
    const std::size_t at = line.find(prefix);
    return at == std::string::npos ? std::string() : line.substr(at + prefix.size());
}

}  // namespace

QpdfCheckResult qpdfCheck(const std::filesystem::path& pdf)
{
    const ProcessResult result = runProcess({SIDREL_QPDF, "--check", pdf.string()});
    QpdfCheckResult check;
    check.output = result.output;
    // All three conditions must hold: any "WARNING" in the output fails the check even with exit
    // code 0, and so does the lack of the success sentence.
    check.passed = result.exitCode == 0 && result.output.find("WARNING") == std::string::npos &&
                   result.output.find("No syntax or stream encoding errors found") != std::string::npos;
    return check;
}

NssTrustStore::NssTrustStore(const TestCa& ca)
{
    // The "sql:" prefix selects NSS's SQLite database format in the temporary folder.
    const auto database = "sql:" + folder_.path().string();
    // Creates the empty database with no password. This must come before the import with -A.
    ProcessResult result = runProcess({"certutil", "-N", "-d", database, "--empty-password"});
    if (result.exitCode != 0)
        throw std::runtime_error("certutil -N failed: " + result.output);
    const auto caFile = folder_.write("ca.pem", ca.certificate().certificatePem());
    result = runProcess({"certutil", "-A", "-d", database, "-n", "Sidrel Test CA", "-t", "CT,C,C", "-i",
                         caFile.string()});
    if (result.exitCode != 0)
        throw std::runtime_error("certutil -A failed: " + result.output);
}

PdfsigResult pdfsig(const std::filesystem::path& pdf, const NssTrustStore& trust)
{
    const ProcessResult run = runProcess({SIDREL_PDFSIG, "-nssdir", "sql:" + trust.path().string(), pdf.string()});
    PdfsigResult result;
    result.exitCode = run.exitCode;
    result.output = run.output;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 is a starts-with test. Each header starts a new record, which the
        // lines below it fill.
        if (line.rfind("Signature #", 0) == 0) {
            result.signatures.emplace_back();
            continue;
        }
        // Lines before the first header belong to no signature and are skipped.
        if (result.signatures.empty())
            continue;
        PdfsigSignature& signature = result.signatures.back();
        // The else-if chain lets each line fill at most one field. A later line with the same
        // label overwrites the earlier value.
        if (auto field = afterPrefix(line, "- Signature Field Name: "); !field.empty())
            signature.fieldName = field;
        else if (auto value = afterPrefix(line, "- Signer Certificate Common Name: "); !value.empty())
            signature.commonName = value;
        else if (auto type = afterPrefix(line, "- Signature Type: "); !type.empty())
            signature.signatureType = type;
        else if (auto validation = afterPrefix(line, "- Signature Validation: "); !validation.empty())
            signature.validation = validation;
        else if (auto certificate = afterPrefix(line, "- Certificate Validation: "); !certificate.empty())
            signature.certificateValidation = certificate;
        else if (line.find("- Total document signed") != std::string::npos)
            signature.totalDocumentSigned = true;
    }
    return result;
}

}  // namespace sidrel::test
