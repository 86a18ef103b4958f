/*
 * Maps the e-Deklaracje authorizing-data element to and from the DaneAutoryzujace record with
 * libxml2. Reading checks the element's name, walks its children once and fills each record member
 * from the first matching child in the e-Deklaracje namespace, parsing the date and the amount and
 * failing on bad text. Writing needs a document that already has a document element. It builds the
 * new element detached, reuses or declares namespace bindings as the root's scope requires, adds
 * one text child per present member, and then links an empty comment and the element under the
 * root.
 */
#include "schemes/DaneAutoryzujace.h"

#include "base/Error.h"
#include "xml/LibXml.h"
#include "xml/XmlNodes.h"
#include "xml/XmlText.h"
#include "xml/XsdDateTime.h"

namespace sidrel::AuthorizingData::Schemes {
namespace {

using libxml::xmlChars;

// The local name that reading checks; writing spells the same name as a literal.
constexpr std::string_view kElementName = "DaneAutoryzujace";

// Copied into a std::string because libxml needs NUL-terminated text, which a string_view does not
// promise.
std::string namespaceText()
{
    return std::string(kDaneAutoryzujaceNamespace);
}

// The namespace binding in scope at `element` for `uri`, or null.
xmlNs* bindingInScope(xmlDoc* document, xmlNode* element, std::string_view uri)
{
    const std::string text(uri);
    // libxml searches the element and then its ancestors, so a binding declared on the root itself
    // also counts.
    return xmlSearchNsByHref(document, element, xmlChars(text.c_str()));
}

// Does nothing for an absent text, so that member leaves no element. requireFit checks the text
// before any node is made, and its message names the element.
void appendTextChild(xmlNode* parent, xmlNs* ns, const char* name, const std::optional<std::string>& text)
{
    if (!text)
        return;
    xmltext::requireFit(*text, std::string("Element ") + name + " danych autoryzujących");
    // An empty text gives an empty element; xmlNewTextChild escapes the rest.
    if (!xmlNewTextChild(parent, ns, xmlChars(name), text->empty() ? nullptr : xmlChars(text->c_str())))
        throw std::bad_alloc();
}

}  // namespace

DaneAutoryzujace readDaneAutoryzujace(const xmlNode& element)
{
    if (!xmlnodes::hasName(element, kElementName, kDaneAutoryzujaceNamespace))
        xmlnodes::throwMappingError(element, "Nieoczekiwany element " + xmlnodes::describe(element) + ".");

    DaneAutoryzujace data;
    // There is one flag per slot. Once a slot is filled, later children of that name match no
    // branch and are skipped, so NIP followed by PESEL keeps the NIP text and ItemElementName NIP.
    bool identifierRead = false;
    bool firstNameRead = false;
    bool surnameRead = false;
    bool birthDateRead = false;
    bool amountRead = false;
    // A child that never appears leaves its member at the default: Item absent, and DataUrodzenia
    // and Kwota default-constructed.
    xmlnodes::forEachChildElement(element, [&](const xmlNode& child) {
        // Children in any other namespace, or in none, are skipped without error.
        if (xmlnodes::namespaceUri(child) != kDaneAutoryzujaceNamespace)
            return;
        const std::string_view name = xmlnodes::localName(child);
        if (!identifierRead && (name == "NIP" || name == "PESEL")) {
            data.Item = xmlnodes::simpleText(child);
            data.ItemElementName = name == "NIP" ? ItemChoiceType::NIP : ItemChoiceType::PESEL;
            identifierRead = true;
        } else if (!firstNameRead && name == "ImiePierwsze") {
            data.ImiePierwsze = xmlnodes::simpleText(child);
            firstNameRead = true;
        } else if (!surnameRead && name == "Nazwisko") {
            data.Nazwisko = xmlnodes::simpleText(child);
            surnameRead = true;
        } else if (!birthDateRead && name == "DataUrodzenia") {
            const std::string text = xmlnodes::simpleText(child);
            const auto date = xsd::parseDate(text);
            if (!date)
                xmlnodes::throwMappingError(child, "Tekst '" + text + "' nie jest poprawną wartością xs:date.");
            data.DataUrodzenia = *date;
            birthDateRead = true;
        } else if (!amountRead && name == "Kwota") {
            const std::string text = xmlnodes::simpleText(child);
            const auto amount = Decimal::tryParse(text);
            if (!amount)
                xmlnodes::throwMappingError(child, "Tekst '" + text + "' nie jest poprawną wartością xs:decimal.");
            data.Kwota = *amount;
            amountRead = true;
        }
    });
    return data;
}

void appendDaneAutoryzujace(xmlDoc* document, const DaneAutoryzujace& data)
{
    // A null document is handled like one without a document element.
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root)
        throw InvalidOperationError("Dokument XML nie ma elementu głównego.");
    // Checked before any node is made, so a value such as 2 cast to ItemChoiceType throws without
    // touching the document.
    if (!isEnumMember(data.ItemElementName))
        throw InvalidOperationError(
            "Błąd podczas tworzenia dokumentu XML.",
            std::make_exception_ptr(InvalidOperationError(
                "Wartość ItemElementName (" + std::to_string(static_cast<std::int32_t>(data.ItemElementName)) +
                ") nie wskazuje elementu identyfikatora.")));

    // Build the element apart and link it in only when complete.
    struct NodeDeleter {
        void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
    };
    // The nodes are owned by unique_ptr until linked, so a throw from the steps below frees them
    // while still detached. The element gets its namespace only after the bindings are settled.
    std::unique_ptr<xmlNode, NodeDeleter> element(xmlNewDocNode(document, nullptr, xmlChars("DaneAutoryzujace"), nullptr));
    std::unique_ptr<xmlNode, NodeDeleter> comment(xmlNewDocComment(document, xmlChars("")));
    if (!element || !comment)
        throw std::bad_alloc();

    // xsi and xsd are declared on the new element only when the root's scope lacks them, so an
    // existing binding is not repeated.
    if (!bindingInScope(document, root, kXmlSchemaInstanceNamespace))
        xmlNewNs(element.get(), xmlChars(std::string(kXmlSchemaInstanceNamespace).c_str()), xmlChars("xsi"));
    if (!bindingInScope(document, root, kXmlSchemaNamespace))
        xmlNewNs(element.get(), xmlChars(std::string(kXmlSchemaNamespace).c_str()), xmlChars("xsd"));
    // A binding in scope at the root, prefixed or default, is reused. Otherwise the element
    // declares the namespace as its default, and its children share it.
    xmlNs* ns = bindingInScope(document, root, kDaneAutoryzujaceNamespace);
    if (!ns) {
        ns = xmlNewNs(element.get(), xmlChars(namespaceText().c_str()), nullptr);
        if (!ns)
            throw std::bad_alloc();
    }
    xmlSetNs(element.get(), ns);

    // Every child gets the same ns, so all of them come out in the element's namespace. Only
    // absent optionals are left out; DataUrodzenia and Kwota are always written.
    appendTextChild(element.get(), ns, data.ItemElementName == ItemChoiceType::NIP ? "NIP" : "PESEL", data.Item);
    appendTextChild(element.get(), ns, "ImiePierwsze", data.ImiePierwsze);
    appendTextChild(element.get(), ns, "Nazwisko", data.Nazwisko);
    appendTextChild(element.get(), ns, "DataUrodzenia", xsd::formatDate(data.DataUrodzenia));
    appendTextChild(element.get(), ns, "Kwota", data.Kwota.toString());

    // The comment is linked first so that it precedes the element. Each release hands ownership to
    // the tree only after its own link succeeded.
    if (!xmlAddChild(root, comment.get()))
        throw std::bad_alloc();
    comment.release();
    if (!xmlAddChild(root, element.get()))
        throw std::bad_alloc();
    element.release();
}

}  // namespace sidrel::AuthorizingData::Schemes
