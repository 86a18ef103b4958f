/*
 * Builds a SoftHSM2 token in a temporary folder and writes objects to it by running softhsm2-util
 * and pkcs11-tool through the shell. Each command's output goes to a log file, and that log is
 * shown when the command fails. The constructor writes a private softhsm2.conf and sets
 * SOFTHSM2_CONF before it initialises the token, so the tools and this process find the token
 * store in that folder. Every object write goes through runTool, which logs in with the user PIN.
 */
#include "support/SoftHsmToken.h"

#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace sidrel::test {
namespace {

// Wraps the argument in single quotes and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and reaches the program as one argument.
std::string shellQuoted(const std::string& argument)
{
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void run(const std::vector<std::string>& command, const std::filesystem::path& log)
{
    std::string line;
    for (const auto& argument : command)
        line += shellQuoted(argument) + " ";
    // Standard output and standard error both go to the log. Each run overwrites the log, so a
    // failure shows only the last command's output.
    line += ">" + shellQuoted(log.string()) + " 2>&1";
    // Any nonzero status from std::system, including a failure of the shell itself, throws.
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("failed: " + line + "\n" + readFile(log));
}

}  // namespace

SoftHsmToken::SoftHsmToken(std::string label) : label_(std::move(label))
{
    std::filesystem::create_directory(folder_ / "tokens");
    const auto configuration = folder_.write("softhsm2.conf", "directories.tokendir = " +
                                                                  (folder_ / "tokens").string() +
                                                                  "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // Must be set before softhsm2-util runs, since the tool finds its token directory through this
    // variable. The variable stays set as long as the token object lives.
    configuration_.emplace("SOFTHSM2_CONF", configuration.string());
    // --free initialises the first free slot with the label and both PINs.
    run({SIDREL_SOFTHSM2_UTIL, "--init-token", "--free", "--label", label_, "--so-pin", kSoPin, "--pin", kUserPin},
        folder_ / "tool.log");
}

std::string SoftHsmToken::modulePath()
{
    return SIDREL_SOFTHSM2_MODULE;
}

void SoftHsmToken::runTool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {SIDREL_PKCS11_TOOL, "--module",    modulePath(),
                                        "--token-label",    label_,        "--login",
                                        "--pin",            kUserPin};
    command.insert(command.end(), arguments.begin(), arguments.end());
    run(command, folder_ / "tool.log");
}

void SoftHsmToken::addCertificate(const TestCertificate& certificate, const std::string& label,
                                  const std::string& id) const
{
    const auto file = folder_.write("object.crt", certificate.certificatePem());
    // Every call reuses the file name object.crt, overwriting the previous certificate file before
    // importing it.
    runTool({"--write-object", file.string(), "--type", "cert", "--id", id, "--label", label});
}

void SoftHsmToken::addKey(const TestCertificate& certificate, const std::string& label, const std::string& id,
                          bool alwaysAuthenticate) const
{
    // The key goes to disk as PEM only for the import and is deleted right after it.
    const auto privateFile = folder_.write("object.key", certificate.privateKeyPem());
    std::vector<std::string> arguments = {"--write-object", privateFile.string(), "--type", "privkey", "--id", id,
                                          "--label",        label,                "--usage-sign"};
    if (alwaysAuthenticate)
        arguments.push_back("--always-auth");
    runTool(arguments);
    std::filesystem::remove(privateFile);

    // The public half is exported as a PEM public key and imported under the same id, so the token
    // holds both the private key and the public key objects.
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), certificate.key()) != 1)
        throw std::runtime_error("cannot write the public key");
    const auto publicFile = folder_.write("object.pub", ossl::bioContents(bio.get()));
    runTool({"--write-object", publicFile.string(), "--type", "pubkey", "--id", id, "--label", label});
}

void SoftHsmToken::removePrivateKey(const std::string& id) const
{
    runTool({"--delete-object", "--type", "privkey", "--id", id});
}

}  // namespace sidrel::test
