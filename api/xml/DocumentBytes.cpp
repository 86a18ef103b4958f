#include "xml/DocumentBytes.h"

#include "base/Error.h"
#include "kit/KitError.h"
#include "xml/DocumentTypeText.h"
#include "xml/SafeReading.h"
#include "xml/XmlErrorCapture.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace sidrel::libxml {
namespace {

struct SaveContextDeleter {
    void operator()(xmlSaveCtxt* context) const noexcept { xmlSaveClose(context); }
};

// Where libxml2's output goes; the first failure of the sink is kept and
// stops the writing.
struct CallbackSink {
    const ByteSink* sink;
    std::exception_ptr failure;
};

int writeToSink(void* userData, const char* data, int length)
{
    auto* target = static_cast<CallbackSink*>(userData);
    try {
        (*target->sink)(std::string_view(data, static_cast<std::size_t>(length)));
        return length;
    } catch (...) {
        target->failure = std::current_exception();
        return -1;
    }
}

}  // namespace

Doc readDocument(std::string_view bytes)
{
    Doc document = parseDocument(bytes);
    if (!xmlDocGetRootElement(document.get()))
        throw XmlFormatError("Root element is missing.", 1, 1);
    return document;
}

namespace {

struct NodeDeleter {
    void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
};

// While it lives, the document's type declaration node stands replaced by
// a text node that libxml2 writes without escaping: the declaration as the
// document's bytes wrote it. The tree is as it was afterwards.
class DeclarationAsWritten {
public:
    DeclarationAsWritten(xmlDoc* document, std::string_view source) : document_(document)
    {
        xmlDtd* declaration = document->intSubset;
        if (!declaration || declaration->parent != document)
            return;
        const std::optional<std::string> text = documentTypeAsWritten(source, *document);
        if (!text)
            return;
        text_.reset(xmlNewDocTextLen(document, xmlChars(text->c_str()), static_cast<int>(text->size())));
        if (!text_)
            throw std::bad_alloc();
        text_->name = xmlStringTextNoenc;
        xmlReplaceNode(reinterpret_cast<xmlNode*>(declaration), text_.get());
        declaration_ = declaration;
    }
    ~DeclarationAsWritten()
    {
        if (!declaration_)
            return;
        xmlReplaceNode(text_.get(), reinterpret_cast<xmlNode*>(declaration_));
        // Linking it back unlinked it from the document's fields first.
        document_->intSubset = declaration_;
    }
    DeclarationAsWritten(const DeclarationAsWritten&) = delete;
    DeclarationAsWritten& operator=(const DeclarationAsWritten&) = delete;

private:
    xmlDoc* document_;
    xmlDtd* declaration_ = nullptr;
    std::unique_ptr<xmlNode, NodeDeleter> text_;
};

// Writes the document's serialisation to `sink` in `encoding`, with
// libxml2's save `options`, its type declaration as `source` wrote it.
// XHTML documents are written as the XML they are: libxml2's XHTML mode
// would add to their head.
void saveDocument(xmlDoc* document, std::string_view source, const char* encoding, int options, const ByteSink& sink)
{
    CallbackSink target{&sink, nullptr};
    ErrorCapture errors;
    bool failed = false;
    {
        const DeclarationAsWritten declaration(document, source);
        options |= XML_SAVE_NO_XHTML;
        std::unique_ptr<xmlSaveCtxt, SaveContextDeleter> save(
            xmlSaveToIO(writeToSink, nullptr, &target, encoding, options));
        if (!save)
            throw kit::ESecureBlackboxError("The XML document cannot be written in the encoding " +
                                            std::string(encoding) + ".");
        if (xmlSaveDoc(save.get(), document) < 0)
            failed = true;
        if (xmlSaveClose(save.release()) < 0)
            failed = true;
    }
    if (target.failure)
        std::rethrow_exception(target.failure);
    if (failed)
        throw kit::ESecureBlackboxError(errors.describe("The XML document cannot be written"));
}

}  // namespace

std::string writeDocument(xmlDoc* document, std::string_view source, std::size_t expectedSize)
{
    std::string bytes;
    bytes.reserve(expectedSize);
    saveDocument(document, source, document->encoding ? chars(document->encoding) : "UTF-8", 0,
                 [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

void writeDocumentAsRead(xmlDoc* document, std::string_view source, const ByteSink& sink)
{
    if (document->encoding) {
        // A declaration names the encoding, so there is one; libxml2
        // writes it back as read.
        saveDocument(document, source, chars(document->encoding), 0, sink);
        return;
    }
    // libxml2 would add the encoding to the declaration (or escape every
    // non-ASCII character without one), so the declaration is written here.
    // The parser leaves standalone at -1 only when there was none.
    if (document->standalone != -1) {
        std::string declaration = "<?xml version=\"";
        declaration += document->version ? chars(document->version) : "1.0";
        declaration += '"';
        if (document->standalone == 0)
            declaration += " standalone=\"no\"";
        else if (document->standalone == 1)
            declaration += " standalone=\"yes\"";
        declaration += "?>\n";
        sink(declaration);
    }
    saveDocument(document, source, "UTF-8", XML_SAVE_NO_DECL, sink);
}

}  // namespace sidrel::libxml
