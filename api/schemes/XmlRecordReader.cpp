#include "schemes/XmlRecordReader.h"

#include "schemes/RecordClass.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace sidrel::schemes {
namespace {

constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

std::string trimMessage(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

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

void XmlRecordReader::open()
{
    if (text_.empty())
        throw XmlFormatError("Root element is missing.", 1, 1);
    if (text_.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlFormatError("The document is too large.", 0, 0);
    reader_.reset(xmlReaderForMemory(text_.data(), static_cast<int>(text_.size()), nullptr, "UTF-8",
                                     libxml::kSafeParseOptions | XML_PARSE_IGNORE_ENC));
    if (!reader_)
        throw XmlFormatError("The XML reader cannot be created.", 0, 0);
    xmlTextReaderSetStructuredErrorHandler(
        reader_.get(),
        [](void* context, xmlErrorPtr error) {
            auto* slot = static_cast<ErrorSlot*>(context);
            if (slot->set || !error || error->level < XML_ERR_ERROR)
                return;
            slot->message = trimMessage(error->message);
            slot->line = error->line;
            slot->column = error->int2;
            slot->set = true;
        },
        &error_);
}

bool XmlRecordReader::next()
{
    const int result = xmlTextReaderRead(reader_.get());
    if (result < 0 || error_.set)
        failSyntax();
    return result == 1;
}

void XmlRecordReader::failSyntax() const
{
    if (error_.set)
        throw XmlFormatError(error_.message, error_.line, error_.column);
    throw XmlFormatError("The XML text is not well formed.", xmlTextReaderGetParserLineNumber(reader_.get()),
                         xmlTextReaderGetParserColumnNumber(reader_.get()));
}

int XmlRecordReader::nodeType() const
{
    return xmlTextReaderNodeType(reader_.get());
}

bool XmlRecordReader::currentElementEmpty() const
{
    return xmlTextReaderIsEmptyElement(reader_.get()) == 1;
}

std::string_view XmlRecordReader::localName() const
{
    const xmlChar* name = xmlTextReaderConstLocalName(reader_.get());
    return name ? std::string_view(libxml::chars(name)) : std::string_view();
}

bool XmlRecordReader::inNamespace() const
{
    const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader_.get());
    return uri ? namespace_ == libxml::chars(uri) : namespace_.empty();
}

void XmlRecordReader::failValue(const std::string& message) const
{
    throw ValueFormatError(message);
}

void XmlRecordReader::readDocument(std::string_view rootName, Record& target)
{
    try {
        open();
        while (next()) {
            if (nodeType() != XML_READER_TYPE_ELEMENT)
                continue;
            if (localName() != rootName || !inNamespace()) {
                const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader_.get());
                throw Error("<" + std::string(localName()) + " xmlns='" + (uri ? libxml::chars(uri) : "") +
                            "'> was not expected.");
            }
            readMembers(target);
            // The rest of the document must still be well formed.
            while (next()) {
            }
            return;
        }
        throw XmlFormatError("Root element is missing.", 1, 1);
    } catch (const XmlFormatError& e) {
        throw DocumentReadError(e.line(), e.column(), std::current_exception());
    } catch (...) {
        const int line = reader_ ? xmlTextReaderGetParserLineNumber(reader_.get()) : 0;
        const int column = reader_ ? xmlTextReaderGetParserColumnNumber(reader_.get()) : 0;
        throw DocumentReadError(line, column, std::current_exception());
    }
}

void XmlRecordReader::forEachChildElement(const std::function<void(std::string_view localName)>& onChild)
{
    if (currentElementEmpty())
        return;
    const int depth = xmlTextReaderDepth(reader_.get());
    while (next()) {
        const int type = nodeType();
        if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth)
            return;
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        if (inNamespace())
            onChild(localName());
        else
            skipElement();
    }
    failSyntax();
}

void XmlRecordReader::readMembers(Record& target)
{
    const RecordClass& recordClass = target.recordClass();
    std::vector<const MemberDescriptor*> read;
    forEachChildElement([&](std::string_view name) {
        const MemberDescriptor* member = recordClass.memberForElement(name);
        if (!member || (!member->repeatable() && std::find(read.begin(), read.end(), member) != read.end())) {
            skipElement();
            return;
        }
        read.push_back(member);
        member->read(target, *this);
    });
}

std::string XmlRecordReader::readText()
{
    std::string text;
    if (currentElementEmpty())
        return text;
    const int depth = xmlTextReaderDepth(reader_.get());
    while (next()) {
        switch (nodeType()) {
        case XML_READER_TYPE_END_ELEMENT:
            if (xmlTextReaderDepth(reader_.get()) == depth)
                return text;
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (const xmlChar* value = xmlTextReaderConstValue(reader_.get()))
                text += libxml::chars(value);
            break;
        case XML_READER_TYPE_ELEMENT:
            failValue("The element " + std::string(localName()) + " is not expected inside a simple value.");
        case XML_READER_TYPE_ENTITY_REFERENCE:
            failValue("Entity references are not supported.");
        default:
            break;  // comments and processing instructions
        }
    }
    failSyntax();
}

void XmlRecordReader::skipElement()
{
    if (currentElementEmpty())
        return;
    const int depth = xmlTextReaderDepth(reader_.get());
    while (next())
        if (nodeType() == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth)
            return;
    failSyntax();
}

std::optional<std::string> XmlRecordReader::xsiType() const
{
    libxml::String value(xmlTextReaderGetAttributeNs(reader_.get(), libxml::xmlChars("type"),
                                                     libxml::xmlChars(std::string(kXsiNamespace).c_str())));
    if (!value)
        return std::nullopt;
    std::string qualified = libxml::chars(value.get());
    std::string prefix;
    std::string local = qualified;
    if (const auto colon = qualified.find(':'); colon != std::string::npos) {
        prefix = qualified.substr(0, colon);
        local = qualified.substr(colon + 1);
    }
    libxml::String uri(xmlTextReaderLookupNamespace(reader_.get(),
                                                    prefix.empty() ? nullptr : libxml::xmlChars(prefix.c_str())));
    const std::string resolved = uri ? libxml::chars(uri.get()) : "";
    if (resolved != namespace_)
        failValue("The specified type was not recognized: name='" + local + "', namespace='" + resolved + "'.");
    return local;
}

}  // namespace sidrel::schemes
