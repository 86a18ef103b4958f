#pragma once

#include "support/TestPki.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::test {

// PDF object syntax for the texts of hand-made objects.
std::string pdfLiteralString(std::string_view bytes);  // (...) with \ escapes
std::string pdfHexString(std::string_view bytes);      // <...> upper-case hex
// A text string: a literal for printable ASCII, else UTF-16BE with its
// byte-order mark as a hex string.
std::string pdfTextString(std::string_view utf8);

// Writes a PDF from object bodies: objects[0] becomes object 1 and must be
// the catalog. A classic cross-reference table with the right offsets and a
// trailer (plus `trailerExtra` inside its dictionary) follow. For
// hand-made documents, damaged ones included.
std::string assemblePdf(const std::vector<std::string>& objects, std::string_view trailerExtra = {});

// Documents made with qpdf, and signatures added the way signers add them:
// each as an incremental update with a signature field whose value is the
// signature dictionary, its /Contents a detached CMS signed-data message
// over /ByteRange (so pdfsig verifies it).
class TestPdf {
public:
    // `pages` empty A4 pages. With `imageBytes`, the first page shows a
    // grey image of about that many bytes (pseudo-random, stored without
    // compression) to make a large file.
    static std::string create(int pages = 1, std::size_t imageBytes = 0);

    struct Signature {
        std::string fieldName = "Signature1";
        // The sub-filter name without its slash; empty leaves it out.
        std::string subFilter = "ETSI.CAdES.detached";
        // Object texts of /Reason, /M and /Cert; absent leaves them out.
        std::optional<std::string> reason;
        std::optional<std::string> signingTime = std::string("(D:20240506070809+02'00')");
        std::optional<std::string> cert;
        // Signs the CMS message; null makes none, unless certificatesOnly.
        const TestCertificate* signer = nullptr;
        // Further certificates put into the CMS message, in order.
        std::vector<const TestCertificate*> extraCertificates;
        // Names the signer by subject key identifier instead of issuer and
        // serial number.
        bool signerByKeyId = false;
        // Leaves the signer's certificate out of the message.
        bool withoutSignerCertificate = false;
        // A message with the extra certificates and no signer at all.
        bool certificatesOnly = false;
        // Raw /Contents bytes used instead of any message.
        std::optional<std::string> contents;
        // Reserved bytes of /Contents.
        std::size_t contentsCapacity = 8192;
    };

    // `pdf` with one more signature field, appended as an incremental update.
    static std::string addSignature(std::string_view pdf, const Signature& signature);
};

}  // namespace sidrel::test
