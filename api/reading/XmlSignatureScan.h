#pragma once

#include "reading/SignatureInfo.h"

#include <string_view>
#include <vector>

namespace sidrel {

// The signatures of an XML document, in the order found. The document is
// parsed once, as a stream: the elements examined are the document element,
// its direct children, and below each signature found the children of its
// Object elements, at any depth of such nesting; an XML-DSig signature or
// an authorizing-data element anywhere else is not found. A document
// element or direct child whose name is neither of those is passed over
// unexpanded, so memory stays near the size of the signatures themselves.
//
// Fails with XmlFormatError for text that is not well-formed XML, holds a
// document type declaration, nests deeper than 256 elements or holds a text
// node above 10 MB (the parser's limits), and with the mapping and
// certificate failures of the entries.
std::vector<SignatureInfo> scanXmlSignatures(std::string_view document);

}  // namespace sidrel
