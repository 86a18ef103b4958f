/*
 * Runs the xmlsec1 program named by SIDREL_XMLSEC1 as a child process through runProcess and
 * returns its result unchanged.
 */
#include "support/XmlSecVerify.h"

namespace sidrel::test {

ProcessResult verifyWithXmlSec(const std::filesystem::path& signedFile, const std::filesystem::path& trustedPem,
                               const std::string& signatureId)
{
    // Each --id-attr pair names an Id attribute as namespace:element, and --node-id picks the one
    // signature to check.
    return runProcess({SIDREL_XMLSEC1, "--verify", "--trusted-pem", trustedPem.string(),
                       "--id-attr:Id", "http://www.w3.org/2000/09/xmldsig#:Signature",
                       "--id-attr:Id", "http://www.w3.org/2000/09/xmldsig#:Object",
                       "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                       "--node-id", signatureId, signedFile.string()});
}

}  // namespace sidrel::test
