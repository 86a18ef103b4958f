#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <memory>

// Owning pointers for libxml2's C types.
namespace sidrel::libxml {

struct DocDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct TextReaderDeleter {
    void operator()(xmlTextReader* reader) const noexcept { xmlFreeTextReader(reader); }
};
struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
struct BufferDeleter {
    void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
struct OutputBufferDeleter {
    void operator()(xmlOutputBuffer* buffer) const noexcept { xmlOutputBufferClose(buffer); }
};

using Doc = std::unique_ptr<xmlDoc, DocDeleter>;
using TextReader = std::unique_ptr<xmlTextReader, TextReaderDeleter>;
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using String = std::unique_ptr<xmlChar, XmlCharDeleter>;
using Buffer = std::unique_ptr<xmlBuffer, BufferDeleter>;
using OutputBuffer = std::unique_ptr<xmlOutputBuffer, OutputBufferDeleter>;

// Options for documents that come from outside: no network, no DTD loading,
// no entity substitution, libxml2's default size and depth limits.
constexpr int kSafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

inline const char* chars(const xmlChar* text) noexcept
{
    return reinterpret_cast<const char*>(text);
}

inline const xmlChar* xmlChars(const char* text) noexcept
{
    return reinterpret_cast<const xmlChar*>(text);
}

}  // namespace sidrel::libxml
