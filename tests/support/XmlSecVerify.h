#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <string>

namespace sidrel::test {

// Verifies the signature whose Id is `signatureId` in `signedFile` with the
// xmlsec1 command: its certificate must chain to `trustedPem`, and the Id
// attributes of ds:Signature, ds:Object and xades:SignedProperties count as
// ID attributes so that same-document references resolve. Exit code 0 means
// a valid signature.
ProcessResult verifyWithXmlSec(const std::filesystem::path& signedFile, const std::filesystem::path& trustedPem,
                               const std::string& signatureId);

}  // namespace sidrel::test
