#pragma once

#include "xml/LibXml.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sidrel::libxml {

// Parses a whole document from its bytes as SafeReading does, keeping
// every white-space text node, comment and processing instruction. The
// encoding comes from the byte-order mark or the declaration (UTF-8 when
// neither says). Throws XmlFormatError for text that is not well formed,
// that the guards refuse, or that has no document element.
Doc readDocument(std::string_view bytes);

// The whole document as bytes in the encoding its declaration named when it
// was read (UTF-8 when it named none), with an XML declaration, without
// reformatting. Its document type declaration is copied as `source` (the
// bytes it was read from) writes it, where documentTypeAsWritten finds it.
// No byte-order mark is written except for UTF-16, which XML requires to
// begin with one. Characters the encoding cannot hold become character
// references. `expectedSize` only reserves room for the result. Throws
// kit::ESecureBlackboxError when writing fails.
std::string writeDocument(xmlDoc* document, std::string_view source, std::size_t expectedSize = 0);

// Receives a document's bytes piece by piece, in order.
using ByteSink = std::function<void(std::string_view bytes)>;

// The whole document as it was read, in the encoding its declaration named
// (UTF-8 when it named none), without reformatting: an XML declaration only
// when the document was read with one, naming the version, the encoding and
// the standalone status only as that one did, and the document type
// declaration as in writeDocument. No byte-order mark is written except for
// UTF-16. The bytes go to `sink` as they are made, so a failure may come
// after some of them; a failure of the sink ends the writing and passes
// unchanged, the others as in writeDocument.
void writeDocumentAsRead(xmlDoc* document, std::string_view source, const ByteSink& sink);

}  // namespace sidrel::libxml
