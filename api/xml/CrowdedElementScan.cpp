#include "xml/CrowdedElementScan.h"

#include "base/CodePage.h"
#include "base/Error.h"
#include "xml/ByteSource.h"
#include "xml/LibXml.h"
#include "xml/XmlErrorCapture.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace sidrel::libxml {
namespace {

// What the probe of the encoding found.
struct Probe {
    bool done = false;
    std::optional<std::string> encoding;
};

// Notes the encoding libxml2 reads the rest of the document in, now that
// its XML declaration is read (or has failed), and stops there.
void noteEncoding(void* context)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto& probe = *static_cast<Probe*>(parser->_private);
    if (probe.done)
        return;
    probe.done = true;
    const xmlCharEncodingHandler* encoder =
        parser->input && parser->input->buf ? parser->input->buf->encoder : nullptr;
    if (encoder && encoder->name)
        probe.encoding = encoder->name;
    xmlStopParser(parser);
}

void noteEncodingAtError(void* context, xmlErrorPtr)
{
    noteEncoding(context);
}

// The encoding libxml2 settles on from the document's first bytes and its
// XML declaration; none for UTF-8. Nothing past the declaration is parsed.
std::optional<std::string> settledEncoding(std::string_view bytes, const char* encoding, int options)
{
    const ErrorCapture errors;
    const ParserContext context = newParserContext();
    *context->sax = xmlSAXHandler{};
    context->sax->initialized = XML_SAX2_MAGIC;
    context->sax->startDocument = noteEncoding;
    context->sax->serror = noteEncodingAtError;
    Probe probe;
    context->_private = &probe;
    readBytes(*context, bytes, encoding, options);
    return probe.encoding;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Just past the first `terminator` from `at`; the end without one.
std::size_t pastNext(std::string_view text, std::size_t at, std::string_view terminator)
{
    const std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// Just past a markup declaration whose "<!" ends before `at`: its quoted
// literals passed over whole, and for a document type its internal subset
// with the comments and instructions in it.
std::size_t pastDeclaration(std::string_view text, std::size_t at)
{
    int depth = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        if (rest.front() == '"' || rest.front() == '\'')
            at = pastNext(text, at + 1, rest.substr(0, 1));
        else if (rest.starts_with("<!--"))
            at = pastNext(text, at + 4, "-->");
        else if (rest.starts_with("<?"))
            at = pastNext(text, at + 2, "?>");
        else if (rest.front() == '>' && depth <= 0)
            return at + 1;
        else {
            depth += rest.front() == '[' ? 1 : rest.front() == ']' ? -1 : 0;
            ++at;
        }
    }
    return at;
}

[[noreturn]] void refuse(std::string_view text, std::size_t tagStart, bool declarations)
{
    const auto lines = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(tagStart), '\n');
    throw XmlFormatError("Element dokumentu ma więcej niż " + std::to_string(kMaxAttributesPerElement) +
                             (declarations ? " deklaracji przestrzeni nazw." : " atrybutów."),
                         static_cast<int>(std::min<std::ptrdiff_t>(lines + 1, INT_MAX)), 0);
}

// Just past the start tag that begins at `tagStart`, or at a '<' where
// libxml2 gives up the tag; refuses it when its attributes or namespace
// declarations pass the bound. Every attribute has one '=' outside the
// quoted values, so a tag that is not well formed is counted high.
std::size_t pastStartTag(std::string_view text, std::size_t tagStart)
{
    int attributes = 0;
    int declarations = 0;
    std::string_view name;  // the last name: the attribute's when '=' follows
    std::size_t at = tagStart + 1;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '>')
            return at + 1;
        if (c == '<')
            return at;
        if (c == '"' || c == '\'') {
            const std::size_t end = text.find_first_of(c == '"' ? "\"<" : "'<", at + 1);
            if (end == std::string_view::npos || text[end] == '<')
                return std::min(end, text.size());
            at = end + 1;
        } else if (c == '=') {
            const bool declaration = name == "xmlns" || name.starts_with("xmlns:");
            if (++(declaration ? declarations : attributes) > kMaxAttributesPerElement)
                refuse(text, tagStart, declaration);
            name = {};
            ++at;
        } else if (isBlank(c) || c == '/') {
            ++at;
        } else {
            const std::size_t end = std::min(text.find_first_of(" \t\r\n=<>/\"'", at), text.size());
            name = text.substr(at, end - at);
            at = end;
        }
    }
    return at;
}

// The markup of `text` as libxml2 meets it; content holds no '<'.
void countStartTags(std::string_view text)
{
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--"))
            at = pastNext(text, at + 4, "-->");
        else if (rest.starts_with("<![CDATA["))
            at = pastNext(text, at + 9, "]]>");
        else if (rest.starts_with("<?"))
            at = pastNext(text, at + 2, "?>");
        else if (rest.starts_with("<!"))
            at = pastDeclaration(text, at + 2);
        else if (rest.starts_with("</"))
            at += 2;
        else
            at = pastStartTag(text, at);
    }
}

}  // namespace

void refuseCrowdedElements(std::string_view bytes, const char* encoding, int options)
{
    const std::optional<std::string> settled = settledEncoding(bytes, encoding, options);
    if (!settled) {
        countStartTags(bytes);
        return;
    }
    std::optional<CodePage> codePage;
    try {
        codePage.emplace(*settled);
    } catch (const ArgumentError&) {
        // One libxml2 has built in and iconv lacks; those are ASCII-based.
        countStartTags(bytes);
        return;
    }
    if (codePage->singleByte() && codePage->asciiCompatible())
        countStartTags(bytes);
    else
        countStartTags(codePage->toUtf8(bytes));
}

}  // namespace sidrel::libxml
