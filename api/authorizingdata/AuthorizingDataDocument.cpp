#include "authorizingdata/AuthorizingDataDocument.h"

namespace sidrel::AuthorizingData {

std::string appendAuthorizingData(std::string_view xml, const DataRecord& data)
{
    std::string bytes;
    // The element adds well under a kilobyte.
    bytes.reserve(xml.size() + 1024);
    appendAuthorizingData(xml, data, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

void appendAuthorizingData(std::string_view xml, const DataRecord& data, const libxml::ByteSink& sink)
{
    // The parser keeps every white-space node; readDocument also refuses a
    // text without a document element.
    const libxml::Doc document = libxml::readDocument(xml);
    data.AppendSigature(document.get());
    libxml::writeDocumentAsRead(document.get(), xml, sink);
}

}  // namespace sidrel::AuthorizingData
