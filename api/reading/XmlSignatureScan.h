#pragma once

#include "reading/SignatureInfo.h"

#include <string_view>
#include <vector>

namespace sidrel {

// The signatures of an XML document, in the order found. The document is
// parsed once, as a stream (its prolog once more before, see below): the
// elements examined are the document element, its direct children (also
// when the document element is itself a signature), and below each
// signature found the children of its Object elements, at any depth of such
// nesting; an XML-DSig signature or an authorizing-data element anywhere
// else is not found. Other elements are read through without being kept,
// so memory stays near the size of the signatures themselves.
//
// A document type declaration is read as SafeReading reads it: nothing is
// loaded, no entity expanded. Fails with XmlFormatError for text that is
// not well-formed XML or that the guards of SafeReading refuse (an entity
// used or declared to amplify, elements nested deeper than 256), and with
// the mapping and certificate failures of the entries.
std::vector<SignatureInfo> scanXmlSignatures(std::string_view document);

}  // namespace sidrel
