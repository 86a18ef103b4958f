#pragma once

#include "support/TestPki.h"

#include <filesystem>

namespace sidrel::test {

// Makes the NSS database that Chromium (Qt WebEngine) reads on Linux,
// $HOME/.pki/nssdb below `home`, with `ca` trusted to issue server
// certificates. Throws when certutil fails.
void trustInBrowser(const std::filesystem::path& home, const TestCertificate& ca);

}  // namespace sidrel::test
