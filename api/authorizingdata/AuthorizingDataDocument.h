#pragma once

#include "authorizingdata/DataRecord.h"
#include "base/Visibility.h"
#include "xml/DocumentBytes.h"

#include <string>
#include <string_view>

namespace sidrel::AuthorizingData {

// The document `xml` with an empty comment and the record's
// authorizing-data element appended as the last two children of its
// document element, as the bytes to save. The document is otherwise written as
// libxml2 reads and saves it: every white-space node, comment, processing
// instruction and CDATA section, the attributes in their order and the
// declaration as read (if any), in the declared encoding (UTF-8 when none
// is declared), without a byte-order mark except for UTF-16. Lexical
// details a parse does not keep are written in libxml2's form: attribute
// values in double quotes, empty elements as <a/>, character references
// as the characters (unless the encoding cannot hold them), line ends as
// line feeds.
//
// Fails with XmlFormatError for text that is not well-formed XML, and as
// DataRecord::AppendSigature for a record without an identifier type.
SIDREL_CXX_API std::string appendAuthorizingData(std::string_view xml, const DataRecord& data);

// As above, the bytes going to `sink` as they are made. The failures of
// the parse and of the element come before the first byte; a failure of
// the sink passes unchanged.
SIDREL_CXX_API void appendAuthorizingData(std::string_view xml, const DataRecord& data, const libxml::ByteSink& sink);

}  // namespace sidrel::AuthorizingData
