#pragma once

#include "support/TestPki.h"

#include <chrono>
#include <string>
#include <vector>

namespace sidrel::test {

// A server certificate for a local HTTPS test server: the names it is
// valid for and its validity relative to now.
TestCertificate issueServerCertificate(const TestCa& issuer, std::vector<std::string> dnsNames,
                                       std::vector<std::string> ipAddresses,
                                       std::chrono::seconds notBefore = -std::chrono::hours(24),
                                       std::chrono::seconds notAfter = std::chrono::hours(24));

// A test CA and a server certificate of it for 127.0.0.1, localhost and
// kTestHostName, made once per test process; clients trust the CA through
// SIDREL_CA_FILE. kTestHostName is a name that is not a loopback host's
// and that tests resolve to 127.0.0.1 themselves.
struct LocalServerPki {
    static constexpr const char* kTestHostName = "portal.sidrel.test";

    TestCa ca{"Sidrel Test CA"};
    TestCertificate server = issueServerCertificate(ca, {"localhost", kTestHostName}, {"127.0.0.1"});

    static const LocalServerPki& shared();
};

}  // namespace sidrel::test
