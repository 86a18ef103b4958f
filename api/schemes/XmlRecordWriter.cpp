/*
 * Builds XML text in one string, in the writer's fixed layout. Each element begins with beginLine,
 * which first closes any start tag still left open, then adds CR LF and two spaces for each open
 * element. startElement leaves its tag open so that endElement can turn an element with no
 * children into `<Name />`. The stack of open names supplies both the closing tags and the element
 * path used in error messages.
 */
#include "schemes/XmlRecordWriter.h"

#include "xml/XmlText.h"

#include <array>

namespace sidrel::schemes {

void XmlRecordWriter::declaration(std::string_view encoding)
{
    beginLine();
    out_ += "<?xml version=\"1.0\" encoding=\"";
    out_ += encoding;
    out_ += "\"?>";
}

void XmlRecordWriter::beginLine()
{
    closePendingStart();
    if (!out_.empty())
        out_ += "\r\n";
    // The indent is counted before the new name is pushed. An element inside two open elements
    // therefore gets four spaces.
    out_.append(open_.size() * 2, ' ');
}

void XmlRecordWriter::closePendingStart()
{
    if (pendingStart_) {
        out_ += '>';
        pendingStart_ = false;
    }
}

void XmlRecordWriter::startElement(std::string_view name, std::string_view attributes)
{
    beginLine();
    out_ += '<';
    out_ += name;
    out_ += attributes;
    open_.emplace_back(name);
    pendingStart_ = true;
}

void XmlRecordWriter::endElement()
{
    // The name is popped before beginLine runs, so the closing tag is indented at its own
    // element's level rather than its children's.
    const std::string name = std::move(open_.back());
    open_.pop_back();
    // Nothing was written since the start tag, so the element closes itself as `<Name />`.
    if (pendingStart_) {
        out_ += " />";
        pendingStart_ = false;
        return;
    }
    beginLine();
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void XmlRecordWriter::valueElement(std::string_view name, std::string_view text)
{
    value(name, text, true);
}

void XmlRecordWriter::plainValueElement(std::string_view name, std::string_view text)
{
    value(name, text, false);
}

void XmlRecordWriter::value(std::string_view name, std::string_view text, bool escape)
{
    if (escape)
        xmltext::requireFit(text, "Parametr " + pathTo(name));
    beginLine();
    out_ += '<';
    out_ += name;
    if (text.empty()) {
        out_ += " />";
        return;
    }
    out_ += '>';
    if (escape)
        appendEscaped(out_, text);
    else
        out_.append(text);
    out_ += "</";
    out_ += name;
    out_ += '>';
}

std::string XmlRecordWriter::pathTo(std::string_view name) const
{
    std::string path;
    // The loop starts at 1 to leave out the document element. With Doc, XAdES and Signature open
    // and the name Format, the path is "XAdES.Signature.Format".
    for (std::size_t i = 1; i < open_.size(); ++i)
        path += open_[i] + ".";
    path += name;
    return path;
}

void XmlRecordWriter::appendEscaped(std::string& out, std::string_view text)
{
    static constexpr auto kSpecial = [] {
        std::array<bool, 256> table{};
        for (unsigned char c : {'&', '<', '>', '\r'})
            table[c] = true;
        return table;
    }();
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!kSpecial[static_cast<unsigned char>(text[i])])
            continue;
        // The run of ordinary characters since the last special one is copied in one append.
        out.append(text.data() + plain, i - plain);
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += "&#xD;"; break;  // a parser turns a raw CR into LF; the reference keeps it
        }
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

}  // namespace sidrel::schemes
