#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>
#include <vector>

namespace sidrel::schemes {

// Writes records as XML text in one fixed layout: each element on a line of
// its own, two spaces of indentation per level, CR LF between lines, empty
// elements as `<Name />`, no line break at the end.
class SIDREL_CXX_API XmlRecordWriter {
public:
    void declaration(std::string_view encoding);
    // `attributes` is written verbatim after the name (" a=\"v\"...").
    void startElement(std::string_view name, std::string_view attributes = {});
    void endElement();
    // An element holding `text`; empty text gives `<Name />`. A text that
    // XML cannot hold (see xmltext::requireFit) is an ArgumentError naming
    // the element's path below the document element.
    void valueElement(std::string_view name, std::string_view text);
    // The same for a text known to hold nothing that needs escaping.
    void plainValueElement(std::string_view name, std::string_view text);

    std::string take() { return std::move(out_); }

    // The text with &, <, > and carriage returns escaped.
    static void appendEscaped(std::string& out, std::string_view text);

private:
    void beginLine();
    void value(std::string_view name, std::string_view text, bool escape);
    // "XAdES.Signature.Format": the open elements below the document
    // element, then `name`.
    std::string pathTo(std::string_view name) const;
    void closePendingStart();

    std::string out_;
    std::vector<std::string> open_;
    bool pendingStart_ = false;
};

}  // namespace sidrel::schemes
