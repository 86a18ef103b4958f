/*
 * Parses outside XML with libxml2 while putting back the guards that XML_PARSE_HUGE lifts. parse
 * first scans the raw bytes for crowded elements. It then installs three SAX handlers on a fresh
 * context whose _private points at a Guard. The handlers refuse parameter entities, entities that
 * refer to other entities and over-long attribute lists, recording the first refusal and stopping
 * the parser. parseDocument and checkProlog each own one Guard and one ErrorCapture for a single
 * parse and throw the recorded refusal ahead of any well-formedness error; parseDocument then
 * walks the tree with checkSubtree for entity references and depth.
 */
#include "xml/SafeReading.h"

#include "base/Error.h"
#include "xml/ByteSource.h"
#include "xml/CrowdedElementScan.h"
#include "xml/XmlErrorCapture.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>

#include <climits>
#include <optional>
#include <string>
#include <unordered_map>

namespace sidrel::libxml {
namespace {

// What the guards found, kept on the parser context.
struct Guard {
    // Set by checkProlog: the first start tag ends the parse instead of being built.
    bool prologOnly = false;
    // Whether that stop happened, which tells a prolog read to its end apart from one that failed
    // earlier.
    bool prologEnded = false;
    // Attributes the document type declares, by element.
    std::unordered_map<std::string, int> declaredAttributes;
    // Only the first refusal is kept, and it is thrown in preference to any well-formedness error,
    // since the stopped parse leaves the document unread past that point.
    std::optional<XmlFormatError> refusal;
};

// Valid only during a parse started by parse, which points the context's _private at the caller's
// Guard.
Guard& guardOf(void* context)
{
    return *static_cast<Guard*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void refuse(void* context, const std::string& message)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Guard& guard = guardOf(context);
    // A later refusal never replaces the first; the line and column are the parser's current
    // position.
    if (!guard.refusal)
        guard.refusal.emplace(message, xmlSAX2GetLineNumber(context), xmlSAX2GetColumnNumber(context));
    xmlStopParser(parser);
}

// "&name;" or "%name;" in an entity's value (character references such as
// "&#38;" are no references to an entity).
bool refersToAnEntity(const xmlChar* value)
{
    // The loop stops at the terminator, so c[1] is at most the terminator itself. Any '%' counts,
    // so a value such as "100%" is refused; "&#38;" passes, "&amp;" does not.
    for (const xmlChar* c = value; *c; ++c)
        if ((*c == '&' && c[1] != '#') || *c == '%')
            return true;
    return false;
}

void guardedEntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                       xmlChar* content)
{
    const std::string entity = name ? chars(name) : "";
    // Parameter entities are refused whether declared with a value or as external.
    if (type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) {
        refuse(context, "Deklaracja typu dokumentu deklaruje encję parametryczną %" + entity +
                            ";, która nie jest odczytywana.");
        return;
    }
    if (content && refersToAnEntity(content)) {
        refuse(context, "Deklaracja typu dokumentu deklaruje encję &" + entity +
                            "; z odwołaniem do innej encji, która nie jest odczytywana.");
        return;
    }
    // Accepted declarations are stored by libxml2's default handler.
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

// libxml2 checks each declared attribute against those declared for its
// element before, so the count is bounded here, as it grows.
void guardedAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumeration* values)
{
    // Counted per element name, repeats of one attribute included, before libxml2 compares the new
    // declaration with the earlier ones; for one element the 2001st declaration is refused.
    if (++guardOf(context).declaredAttributes[element ? chars(element) : ""] > kMaxAttributesPerElement) {
        // The enumeration is not handed on, so it is freed here.
        xmlFreeEnumeration(values);
        refuse(context, "Deklaracja typu dokumentu deklaruje więcej niż " + std::to_string(kMaxAttributesPerElement) +
                            " atrybutów jednego elementu.");
        return;
    }
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, values);
}

void guardedStartElementNs(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                           const xmlChar** attributes)
{
    Guard& guard = guardOf(context);
    // In a prolog read the document element is neither built nor read.
    if (guard.prologOnly) {
        guard.prologEnded = true;
        xmlStopParser(static_cast<xmlParserCtxt*>(context));
        return;
    }
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

struct Parsed {
    Doc document;
    bool wellFormed = false;
};

Parsed parse(std::string_view bytes, const char* encoding, int extraOptions, Guard& guard, ErrorCapture& errors)
{
    // libxml2 reads memory through int lengths, so larger input is refused before it gets there.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlFormatError("Dokument jest większy, niż parser potrafi odczytać (2 GB).", 0, 0);
    // Runs over the raw bytes with the same options before any parse, so a crowded element is
    // refused without libxml2's quadratic attribute checks.
    refuseCrowdedElements(bytes, encoding, kSafeParseOptions | extraOptions);
    const ParserContext context = newParserContext();
    // Replaced before reading, so every declaration and start tag of this parse passes through the
    // guards; all other handlers stay libxml2's defaults.
    context->sax->entityDecl = guardedEntityDecl;
    context->sax->attributeDecl = guardedAttributeDecl;
    context->sax->startElementNs = guardedStartElementNs;
    // Lets the handlers find this parse's Guard, which the caller owns and which outlives the
    // read.
    context->_private = &guard;
    Parsed parsed;
    parsed.document = readBytes(*context, bytes, encoding, kSafeParseOptions | extraOptions);
    // ErrorCapture drops warnings and validity reports, so only well-formedness errors make this
    // false.
    parsed.wellFormed = context->wellFormed != 0 && !errors.failed();
    return parsed;
}

[[noreturn]] void throwNotWellFormed(const ErrorCapture& errors)
{
    if (errors.failed())
        throw XmlFormatError(errors.message(), errors.line(), errors.column());
    throw XmlFormatError("Tekst XML nie jest poprawnie sformułowany.", 0, 0);
}

[[noreturn]] void throwEntityReference(const xmlNode& reference)
{
    throw XmlFormatError("Dokument używa encji &" + std::string(reference.name ? chars(reference.name) : "") +
                             ";, której treść nie jest rozwijana: nie można go odczytać.",
                         static_cast<int>(xmlGetLineNo(&reference)), 0);
}

}  // namespace

Doc parseDocument(std::string_view bytes, const char* encoding, int extraOptions)
{
    ErrorCapture errors;
    Guard guard;
    Parsed parsed = parse(bytes, encoding, extraOptions, guard, errors);
    // Checked first: a refused parse was stopped, so its document is partial.
    if (guard.refusal)
        throw *guard.refusal;
    if (!parsed.document || !parsed.wellFormed)
        throwNotWellFormed(errors);
    // A document without a document element passes here, and nodes outside the document element
    // are not walked.
    if (const xmlNode* root = xmlDocGetRootElement(parsed.document.get()))
        checkSubtree(*root, 1);
    return std::move(parsed.document);
}

void checkProlog(std::string_view bytes)
{
    ErrorCapture errors;
    Guard guard;
    guard.prologOnly = true;
    const Parsed parsed = parse(bytes, nullptr, 0, guard, errors);
    if (guard.refusal)
        throw *guard.refusal;
    // Stopped at the document element, or at the end of a text without one
    // (which the stream reader then reports).
    if (!guard.prologEnded && !parsed.wellFormed && errors.failed())
        throwNotWellFormed(errors);
}

void checkNode(const xmlNode& node, int depth)
{
    if (node.type == XML_ENTITY_REF_NODE)
        throwEntityReference(node);
    if (node.type != XML_ELEMENT_NODE)
        return;
    if (depth > kMaxElementDepth)
        throw XmlFormatError("Dokument zagnieżdża elementy głębiej niż na " + std::to_string(kMaxElementDepth) +
                                 " poziomów.",
                             static_cast<int>(xmlGetLineNo(&node)), 0);
    // Attribute values are held as child nodes of the attribute, so an entity reference inside one
    // is found among them.
    for (const xmlAttr* attribute = node.properties; attribute; attribute = attribute->next)
        for (const xmlNode* part = attribute->children; part; part = part->next)
            if (part->type == XML_ENTITY_REF_NODE)
                throwEntityReference(*part);
}

void checkSubtree(const xmlNode& top, int depth)
{
    // Walked without recursion: the tree may be deep until checked.
    const xmlNode* node = &top;
    while (true) {
        checkNode(*node, depth);
        // Only elements are descended into, one level deeper each time.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            ++depth;
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling; siblings of top itself are never
        // visited. From a last leaf at depth 3 whose parent has a sibling, depth goes back to 2.
        while (node != &top && !node->next) {
            node = node->parent;
            --depth;
        }
        if (node == &top)
            return;
        node = node->next;
    }
}

}  // namespace sidrel::libxml
