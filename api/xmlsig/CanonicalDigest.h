#pragma once

#include "xml/LibXml.h"

#include <array>
#include <cstdint>

namespace sidrel::xmldsig {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the canonical XML 1.0 form (comments left out) of a node set
// of `document`: `apex` with everything below it (the whole document when
// `apex` is null), less `excluded` with everything below it. The nodes are
// canonicalised where they stand, so the namespaces and xml: attributes in
// scope of the apex are part of the form. The form is digested as it is
// made and never held whole. Throws kit::ESecureBlackboxError when libxml2
// cannot canonicalise the set (an unexpanded entity reference, for one).
Sha256Digest canonicalSha256(xmlDoc* document, const xmlNode* apex, const xmlNode* excluded = nullptr);

}  // namespace sidrel::xmldsig
