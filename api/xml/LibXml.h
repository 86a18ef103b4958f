#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <new>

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

// A parser context with libxml2's default handlers.
inline ParserContext newParserContext()
{
    ParserContext context(xmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    return context;
}

// Options for documents that come from outside: no network, nothing loaded
// (no external DTD or entity: XML_PARSE_DTDLOAD and XML_PARSE_NOENT stay
// off), and libxml2's size limits lifted, so that a text node or attribute
// above 10 MB (a base64 attachment) and a long name read as the
// well-formed XML they are. XML_PARSE_HUGE also lifts libxml2's depth limit
// and its guards against entity amplification; SafeReading puts guards of
// its own in their place, so documents are parsed through it.
constexpr int kSafeParseOptions = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Elements nested deeper than this are refused (libxml2's own default).
constexpr int kMaxElementDepth = 256;

// An element with more attributes than this, or more namespace
// declarations, is refused, and so is a document type that declares more
// attributes of one element. Real documents carry a few dozen; libxml2
// checks each against all the others of its element, a cost that grows
// with the square of their count (tens of seconds or more for 100 000).
constexpr int kMaxAttributesPerElement = 2000;

inline const char* chars(const xmlChar* text) noexcept
{
    return reinterpret_cast<const char*>(text);
}

inline const xmlChar* xmlChars(const char* text) noexcept
{
    return reinterpret_cast<const xmlChar*>(text);
}

}  // namespace sidrel::libxml
