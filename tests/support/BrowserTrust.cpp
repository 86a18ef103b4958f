/*
 * Sets up an NSS certificate database below a home folder by running certutil twice: first to
 * create the database with an empty password, then to import the CA certificate from a PEM file in
 * a temporary folder.
 */
#include "support/BrowserTrust.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <stdexcept>

namespace sidrel::test {
namespace {

void certutil(std::vector<std::string> arguments)
{
    // The SIDREL_CERTUTIL macro names the program, which is placed first as argv[0].
    arguments.insert(arguments.begin(), SIDREL_CERTUTIL);
    const ProcessResult result = runProcess(arguments);
    if (result.exitCode != 0)
        throw std::runtime_error("certutil failed: " + result.output);
}

}  // namespace

void trustInBrowser(const std::filesystem::path& home, const TestCertificate& ca)
{
    const std::filesystem::path database = home / ".pki" / "nssdb";
    std::filesystem::create_directories(database);
    const std::string name = "sql:" + database.string();
    certutil({"-N", "-d", name, "--empty-password"});
    const TempDir folder;
    const std::filesystem::path pem = folder.write("ca.pem", ca.certificatePem());
    // The trust flags "C,," trust the CA for SSL server certificates only. The temporary folder
    // lives until the function returns, so the PEM file exists while certutil reads it.
    certutil({"-A", "-d", name, "-n", "Sidrel Test CA", "-t", "C,,", "-i", pem.string()});
}

}  // namespace sidrel::test
