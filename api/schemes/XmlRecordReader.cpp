/*
 * Reads a tree of records from XML text parsed with libxml2. readDocument parses the text and
 * checks the root element, then readMembers walks the current node's children and hands each
 * element of the reader's namespace to the member descriptor that answers its local name. The
 * helpers readText, xsiType, forEachChildElement and readMembers all act on current_, the node the
 * reader stands on. Cursor moves current_ to each child and restores it on a normal exit, but
 * leaves it in place on failure so readDocument can report that element's line and column. Every
 * failure leaves readDocument as a DocumentReadError wrapping its cause.
 */
#include "schemes/XmlRecordReader.h"

#include "schemes/RecordClass.h"
#include "xml/SafeReading.h"
#include "xml/XmlNodes.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace sidrel::schemes {
namespace {

constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Puts the reader on `node` while it lives. A failure leaves the reader
// where it stopped, so that the failure names that place.
class Cursor {
public:
    // failures_ counts the exceptions already in flight at construction, so the destructor can
    // tell a normal exit from unwinding even inside a catch handler.
    Cursor(xmlNode*& current, xmlNode* node)
        : current_(current), saved_(current), failures_(std::uncaught_exceptions())
    {
        current_ = node;
    }
    ~Cursor()
    {
        // The previous node is restored only on a normal exit; during unwinding current_ stays on
        // the failing node, which readDocument then reports.
        if (std::uncaught_exceptions() == failures_)
            current_ = saved_;
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

private:
    xmlNode*& current_;
    xmlNode* saved_;
    int failures_;
};

}  // namespace

DocumentReadError::DocumentReadError(int line, int column, std::exception_ptr cause)
    : Error("There is an error in XML document (" + std::to_string(line) + ", " + std::to_string(column) + ").",
            std::move(cause))
{
}

XmlRecordReader::XmlRecordReader(std::string_view text, std::string namespaceUri)
    : text_(text), namespace_(std::move(namespaceUri))
{
}

void XmlRecordReader::readDocument(std::string_view rootName, Record& target)
{
    try {
        // Empty text fails before parsing, at position 1, 1.
        if (text_.empty())
            throw XmlFormatError("Root element is missing.", 1, 1);
        // The text is UTF-8 whatever its declaration says.
        doc_ = libxml::parseDocument(text_, "UTF-8", XML_PARSE_IGNORE_ENC | XML_PARSE_BIG_LINES);
        xmlNode* root = xmlDocGetRootElement(doc_.get());
        if (!root)
            throw XmlFormatError("Root element is missing.", 1, 1);
        // Set before the root check, so an unexpected root element reports its own position.
        current_ = root;
        if (xmlnodes::localName(*root) != rootName || !inNamespace(root)) {
            throw Error("<" + std::string(xmlnodes::localName(*root)) + " xmlns='" +
                        std::string(xmlnodes::namespaceUri(*root)) + "'> was not expected.");
        }
        readMembers(target);
    } catch (const XmlFormatError& e) {
        throw DocumentReadError(e.line(), e.column(), std::current_exception());
    } catch (...) {
        const auto [line, column] = positionOf(current_);
        throw DocumentReadError(line, column, std::current_exception());
    }
}

bool XmlRecordReader::inNamespace(const xmlNode* node) const
{
    return xmlnodes::namespaceUri(*node) == namespace_;
}

std::pair<int, int> XmlRecordReader::positionOf(const xmlNode* node) const
{
    if (!node)
        return {1, 1};
    const long line = xmlGetLineNo(node);
    if (line <= 0)
        return {1, 1};
    // The tree keeps lines only: find the element's start tag on its line.
    std::size_t lineStart = 0;
    // Steps newline by newline to the start of the element's line; if the text has fewer lines
    // than that, the column is 1.
    for (long current = 1; current < line; ++current) {
        const std::size_t end = text_.find('\n', lineStart);
        if (end == std::string_view::npos)
            return {static_cast<int>(line), 1};
        lineStart = end + 1;
    }
    const std::size_t lineEnd = std::min(text_.find('\n', lineStart), text_.size());
    std::string tag = "<";
    if (node->ns && node->ns->prefix)
        tag.append(libxml::chars(node->ns->prefix)).append(":");
    tag.append(xmlnodes::localName(*node));
    // For example, on the line "  <p:Page>3</p:Page>" the tag "<p:Page" is found at offset 2,
    // which gives column 3. The first match on the line is taken, and column 1 is used when the
    // tag is not found.
    const std::size_t at = text_.substr(lineStart, lineEnd - lineStart).find(tag);
    return {static_cast<int>(line), at == std::string_view::npos ? 1 : static_cast<int>(at + 1)};
}

void XmlRecordReader::failValue(const std::string& message) const
{
    throw ValueFormatError(message);
}

std::string_view XmlRecordReader::localName() const
{
    return xmlnodes::localName(*current_);
}

void XmlRecordReader::forEachChildElement(const std::function<void(std::string_view localName)>& onChild)
{
    // Text, comments and elements of other namespaces are skipped; current_ stays on the child
    // only while onChild runs.
    for (xmlNode* child = current_->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !inNamespace(child))
            continue;
        Cursor at(current_, child);
        onChild(xmlnodes::localName(*child));
    }
}

void XmlRecordReader::readMembers(Record& target)
{
    const RecordClass& recordClass = target.recordClass();
    // Members read once, each listed once: a class has few of them, however
    // many list entries and repeated elements the document holds.
    std::vector<const MemberDescriptor*> read;
    forEachChildElement([&](std::string_view name) {
        const MemberDescriptor* member = recordClass.memberForElement(name);
        if (!member)
            return;  // unknown
        // A non-repeatable member reads only its first element: with two Page elements, the first
        // is read and the second is ignored. Unknown elements are ignored too. Repeatable members
        // are not recorded, so each of their elements is read.
        if (!member->repeatable()) {
            if (std::find(read.begin(), read.end(), member) != read.end())
                return;  // a second element of a member already read
            read.push_back(member);
        }
        member->read(target, *this);
    });
}

std::string XmlRecordReader::readText()
{
    std::string text;
    // Text and CDATA pieces are joined in order, so "a<![CDATA[b]]>c" gives "abc". A child element
    // or an unexpanded entity reference fails with ValueFormatError, while comments and processing
    // instructions are dropped.
    for (const xmlNode* child = current_->children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content)
                text += libxml::chars(child->content);
            break;
        case XML_ELEMENT_NODE:
            failValue("The element " + std::string(xmlnodes::localName(*child)) + " is not expected inside a simple value.");
        case XML_ENTITY_REF_NODE:
            failValue("Entity references are not supported.");
        default:
            break;  // comments and processing instructions
        }
    }
    return text;
}

void XmlRecordReader::skipElement()
{
    // Nothing to consume: the tree is walked by its children lists.
}

std::optional<std::string> XmlRecordReader::xsiType() const
{
    libxml::String value(xmlGetNsProp(current_, libxml::xmlChars("type"), libxml::xmlChars(kXsiNamespace)));
    if (!value)
        return std::nullopt;
    const std::string qualified = libxml::chars(value.get());
    std::string prefix;
    std::string local = qualified;
    // Splits the qualified value, so "p:PDFSignature" gives prefix "p" and local name
    // "PDFSignature". Without a colon the prefix is empty, and the default namespace in scope at
    // the current node is searched. The resolved URI must equal the reader's namespace, and a
    // prefix bound to no namespace resolves to an empty URI.
    if (const auto colon = qualified.find(':'); colon != std::string::npos) {
        prefix = qualified.substr(0, colon);
        local = qualified.substr(colon + 1);
    }
    const xmlNs* ns = xmlSearchNs(doc_.get(), current_, prefix.empty() ? nullptr : libxml::xmlChars(prefix.c_str()));
    const std::string resolved = ns && ns->href ? libxml::chars(ns->href) : "";
    if (resolved != namespace_)
        failValue("The specified type was not recognized: name='" + local + "', namespace='" + resolved + "'.");
    return local;
}

}  // namespace sidrel::schemes
