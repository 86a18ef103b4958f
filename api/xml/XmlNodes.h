#pragma once

#include "base/AsciiText.h"
#include "xml/LibXml.h"

#include <string>
#include <string_view>

// Reading of libxml2 element trees by the record mappings.
namespace sidrel::xmlnodes {

inline bool isElement(const xmlNode* node) noexcept
{
    return node && node->type == XML_ELEMENT_NODE;
}

inline std::string_view localName(const xmlNode& element) noexcept
{
    return element.name ? std::string_view(libxml::chars(element.name)) : std::string_view();
}

// The namespace URI; empty for an element in no namespace.
inline std::string_view namespaceUri(const xmlNode& element) noexcept
{
    return element.ns && element.ns->href ? std::string_view(libxml::chars(element.ns->href)) : std::string_view();
}

inline bool hasName(const xmlNode& element, std::string_view name, std::string_view namespaceUri_) noexcept
{
    return localName(element) == name && namespaceUri(element) == namespaceUri_;
}

// The local name equals `name` ignoring the letter case of ASCII letters.
inline bool localNameEqualsIgnoringCase(const xmlNode& element, std::string_view name) noexcept
{
    return ascii::equalsIgnoreCase(localName(element), name);
}

// Calls `visit` with each child element, in document order.
template <class Visit>
void forEachChildElement(const xmlNode& parent, Visit&& visit)
{
    for (const xmlNode* child = parent.children; child; child = child->next)
        if (isElement(child))
            visit(*child);
}

// The first child element of that name and namespace, or null.
const xmlNode* firstChild(const xmlNode& parent, std::string_view name, std::string_view namespaceUri_) noexcept;

// The text of an element of simple content: its text and CDATA children
// joined, comments and processing instructions skipped. A child element
// fails as a mapping error.
std::string simpleText(const xmlNode& element);

// A failure to map an element onto its record: InvalidOperationError
// naming the element's line, wrapping the detail.
[[noreturn]] void throwMappingError(const xmlNode& element, const std::string& detail);

// "<name xmlns='uri'>" as a mapping message shows an element.
std::string describe(const xmlNode& element);

}  // namespace sidrel::xmlnodes
