#pragma once

#include "reading/SignatureInfo.h"

#include <string_view>
#include <vector>

namespace sidrel {

// The signatures of a PDF document, one entry per signature field with a
// value, in document order. The sub-filter chooses how the signer is read:
// ETSI.CAdES.detached is PAdES (the first signer's certificate in the CMS
// message of /Contents); adbe.pkcs7.detached and adbe.pkcs7.sha1 give every
// certificate of the CMS message, adbe.x509.rsa_sha1 every certificate of
// /Cert; any other adds nothing but the signing time. A Trusted Profile
// reason names the signer instead; a /Contents that is no CMS signed-data
// message gives what a missing one gives. Fails when the PDF cannot be
// opened, its last cross-reference section cannot be found, or a
// certificate of /Cert does not decode.
std::vector<SignatureInfo> scanPdfSignatures(std::string_view document);

}  // namespace sidrel
