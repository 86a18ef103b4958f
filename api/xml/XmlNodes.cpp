/*
 * Helpers over libxml2 element trees for the record mappings: a child found by local name and
 * namespace, the joined text of a simple-content element, and the error thrown when an element
 * cannot be mapped, whose outer message names the line and whose nested error holds the detail.
 */
#include "xml/XmlNodes.h"

#include "base/Error.h"

namespace sidrel::xmlnodes {

const xmlNode* firstChild(const xmlNode& parent, std::string_view name, std::string_view namespaceUri_) noexcept
{
    for (const xmlNode* child = parent.children; child; child = child->next)
        if (isElement(child) && hasName(*child, name, namespaceUri_))
            return child;
    return nullptr;
}

std::string simpleText(const xmlNode& element)
{
    std::string text;
    for (const xmlNode* child = element.children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content)
                text += libxml::chars(child->content);
            break;
        case XML_ELEMENT_NODE:
            // Any element child fails at once; entity references and all other node kinds fall to
            // default and add nothing.
            throwMappingError(*child, "Nieoczekiwany element " + describe(*child) + " w tekście " + describe(element) + ".");
        default:
            break;
        }
    }
    return text;
}

std::string describe(const xmlNode& element)
{
    // An element in no namespace shows as "<name xmlns=''>".
    return "<" + std::string(localName(element)) + " xmlns='" + std::string(namespaceUri(element)) + "'>";
}

void throwMappingError(const xmlNode& element, const std::string& detail)
{
    const long line = xmlGetLineNo(&element);
    // The detail is nested in the thrown error; the outer message carries only the line.
    throw InvalidOperationError("Dokument XML zawiera błąd (wiersz " + std::to_string(line) + ").",
                                std::make_exception_ptr(InvalidOperationError(detail)));
}

}  // namespace sidrel::xmlnodes
