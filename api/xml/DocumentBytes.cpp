#include "xml/DocumentBytes.h"

#include "base/Error.h"
#include "kit/KitError.h"
#include "xml/XmlErrorCapture.h"

#include <libxml/xmlsave.h>

#include <climits>
#include <exception>
#include <new>

namespace sidrel::libxml {
namespace {

std::string trimmed(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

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
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlFormatError("The document is too large.", 0, 0);
    ParserContext context(xmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    Doc document(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   kSafeParseOptions));
    if (!document || !context->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        if (error && error->message)
            throw XmlFormatError(trimmed(error->message), error->line, error->int2);
        throw XmlFormatError("The XML text is not well formed.", 0, 0);
    }
    if (!xmlDocGetRootElement(document.get()))
        throw XmlFormatError("Root element is missing.", 1, 1);
    return document;
}

namespace {

// Writes the document's serialisation to `sink` in `encoding`, with
// libxml2's save `options`.
void saveDocument(xmlDoc* document, const char* encoding, int options, const ByteSink& sink)
{
    CallbackSink target{&sink, nullptr};
    ErrorCapture errors;
    bool failed = false;
    {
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

std::string writeDocument(xmlDoc* document, std::size_t expectedSize)
{
    std::string bytes;
    bytes.reserve(expectedSize);
    saveDocument(document, document->encoding ? chars(document->encoding) : "UTF-8", 0,
                 [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

void writeDocumentAsRead(xmlDoc* document, const ByteSink& sink)
{
    if (document->encoding) {
        // A declaration names the encoding, so there is one; libxml2
        // writes it back as read.
        saveDocument(document, chars(document->encoding), 0, sink);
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
    saveDocument(document, "UTF-8", XML_SAVE_NO_DECL, sink);
}

}  // namespace sidrel::libxml
