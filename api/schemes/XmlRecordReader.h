#pragma once

#include "base/Error.h"
#include "base/Visibility.h"
#include "schemes/Record.h"
#include "xml/LibXml.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sidrel::schemes {

class RecordClass;

// Reads records from XML text, for documents of one namespace (or of no
// namespace). libxml2 parses the whole text into a tree first; the
// operations below then walk it from the element the reader stands on.
class SIDREL_CXX_API XmlRecordReader {
public:
    // `text` is UTF-8 whatever its declaration says; it must outlive the reader.
    XmlRecordReader(std::string_view text, std::string namespaceUri);

    // Reads the whole document: its root must be `rootName` in the reader's
    // namespace; its members go into `target`. Any failure is a
    // DocumentReadError naming the line and column, wrapping its cause.
    void readDocument(std::string_view rootName, Record& target);

    // --- for member descriptors
    // Reads the children of the current element into `target`, by its class.
    void readMembers(Record& target);
    // The text of the current element; an element inside it fails.
    std::string readText();
    // Passes over the current element with everything inside it.
    void skipElement();
    // Calls `onChild` for each child element in the reader's namespace (the
    // callback reads or skips it); other children are skipped.
    void forEachChildElement(const std::function<void(std::string_view localName)>& onChild);

    std::string_view localName() const;
    // The xsi:type of the current element resolved to a local name in the
    // reader's namespace; fails for a type of another namespace.
    std::optional<std::string> xsiType() const;

    // A value that does not convert: fails at the current position.
    [[noreturn]] void failValue(const std::string& message) const;

private:
    bool inNamespace(const xmlNode* node) const;
    // Where `node` starts in the text (1-based line and column).
    std::pair<int, int> positionOf(const xmlNode* node) const;

    std::string_view text_;
    std::string namespace_;
    libxml::Doc doc_;
    xmlNode* current_ = nullptr;
};

// A document that could not be read; wraps the cause.
class SIDREL_CXX_API DocumentReadError : public Error {
public:
    DocumentReadError(int line, int column, std::exception_ptr cause);
};

// A simple value whose text does not convert to its type.
class SIDREL_CXX_API ValueFormatError : public Error {
public:
    using Error::Error;
};

}  // namespace sidrel::schemes
