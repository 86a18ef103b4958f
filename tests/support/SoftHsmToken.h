#pragma once

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestPki.h"

#include <optional>
#include <string>
#include <vector>

namespace sidrel::test {

// A SoftHSM2 token made in a temporary folder, with a user PIN. Its own
// softhsm2.conf is in force (SOFTHSM2_CONF) while the object lives, for this
// process and the tools it runs; objects are written with pkcs11-tool.
// SoftHSM never locks its PIN, so wrong PINs do it no harm.
class SoftHsmToken {
public:
    static constexpr const char* kUserPin = "482916";
    static constexpr const char* kSoPin = "71930258";

    explicit SoftHsmToken(std::string label = "Sidrel Test");

    static std::string modulePath();
    const std::string& label() const noexcept { return label_; }

    // Writes a certificate object labelled `label` with the CKA_ID `id`
    // (hexadecimal).
    void addCertificate(const TestCertificate& certificate, const std::string& label, const std::string& id) const;
    // Writes the certificate's private key and its public half with the
    // CKA_ID `id`; an always-authenticate key needs a login for every use.
    void addKey(const TestCertificate& certificate, const std::string& label, const std::string& id,
                bool alwaysAuthenticate = false) const;
    // Deletes the private key object with the CKA_ID `id`.
    void removePrivateKey(const std::string& id) const;

private:
    void runTool(const std::vector<std::string>& arguments) const;

    TempDir folder_;
    std::string label_;
    std::optional<ScopedEnvironment> configuration_;
};

}  // namespace sidrel::test
