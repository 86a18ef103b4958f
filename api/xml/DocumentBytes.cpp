#include "xml/DocumentBytes.h"

#include "base/Error.h"
#include "kit/KitError.h"
#include "xml/ScopedErrorCapture.h"

#include <libxml/xmlsave.h>

#include <climits>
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

struct StringSink {
    std::string* bytes;
    bool failed = false;
};

int appendToString(void* userData, const char* data, int length)
{
    auto* sink = static_cast<StringSink*>(userData);
    try {
        sink->bytes->append(data, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        sink->failed = true;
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

std::string writeDocument(xmlDoc* document, std::size_t expectedSize)
{
    const char* encoding = document->encoding ? chars(document->encoding) : "UTF-8";
    std::string bytes;
    bytes.reserve(expectedSize);
    StringSink sink{&bytes};
    ScopedErrorCapture errors;
    {
        std::unique_ptr<xmlSaveCtxt, SaveContextDeleter> save(
            xmlSaveToIO(appendToString, nullptr, &sink, encoding, 0));
        if (!save)
            throw kit::ESecureBlackboxError("The XML document cannot be written in the encoding " +
                                            std::string(encoding) + ".");
        if (xmlSaveDoc(save.get(), document) < 0)
            sink.failed = true;
        if (xmlSaveClose(save.release()) < 0)
            sink.failed = true;
    }
    if (sink.failed)
        throw kit::ESecureBlackboxError(errors.describe("The XML document cannot be written"));
    return bytes;
}

}  // namespace sidrel::libxml
