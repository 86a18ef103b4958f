#pragma once

// This header and its source are kept to C++17, like PdfSignatureFields:
// qpdf 11.3's headers do not compile as C++20 with clang 14.
#include <string_view>

class QPDF;

namespace sidrel::pdf {

// Opens `bytes` into `document` with qpdf's usual recovery of damaged
// files, its warnings not shown; `bytes` must outlive `document`. False
// for a document that cannot be opened for its encryption: qpdf read a
// trailer naming /Encrypt and stopped there (a user password, a security
// handler other than the standard one, a revision it does not know).
// Throws qpdf's failure for every other document it cannot open.
bool openUnlessEncrypted(QPDF& document, std::string_view bytes);

// True when qpdf reads the cross-reference data and the trailer of `bytes`
// as they are, without reconstructing them from the objects it finds: a
// file not cut short or otherwise damaged. A document that asks for a
// password counts, since qpdf asks only once those are read.
bool opensWithoutRecovery(std::string_view bytes);

}  // namespace sidrel::pdf
