#pragma once

#include <string_view>

namespace sidrel::libxml {

// Refuses, with an XmlFormatError naming the line, a document with an
// element that carries more than kMaxAttributesPerElement attributes or
// namespace declarations. libxml2 checks each against all the others of
// its element before anything sees the element, so the start tags are
// counted in the text beforehand, in the encoding libxml2 settles on for
// `bytes` (`encoding` and `options` as the parse will get them). Comments,
// CDATA sections, processing instructions and the document type are passed
// over; a start tag that is not well formed is counted as far as libxml2
// could read it.
void refuseCrowdedElements(std::string_view bytes, const char* encoding, int options);

}  // namespace sidrel::libxml
