#pragma once

#include "signing/ContentType.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel::TrustedProfile {

// Why `bytes` are not a whole document of `type`, as a service that ends
// its reply half-way leaves one: for Xml, text that is not one well-formed
// document (read as every document from outside is, nothing loaded and no
// entity expanded); for Pdf, a file whose last bytes but white space are not
// its %%EOF marker or that qpdf opens only by reconstructing it, unless it
// is `uploaded`, itself opened only so, with an update appended. Absent for
// a whole document, and for a type not known here, which nothing can be
// told about.
std::optional<std::string> incompleteDocumentReason(std::string_view bytes, ContentType type,
                                                    std::string_view uploaded);

}  // namespace sidrel::TrustedProfile
