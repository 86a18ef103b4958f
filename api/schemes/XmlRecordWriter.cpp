#include "schemes/XmlRecordWriter.h"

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
    const std::string name = std::move(open_.back());
    open_.pop_back();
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
    beginLine();
    out_ += '<';
    out_ += name;
    if (text.empty()) {
        out_ += " />";
        return;
    }
    out_ += '>';
    appendEscaped(out_, text);
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void XmlRecordWriter::appendEscaped(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* replacement = nullptr;
        switch (text[i]) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        // A parser turns a raw CR into LF; the reference keeps it.
        case '\r': replacement = "&#xD;"; break;
        default: continue;
        }
        out.append(text.substr(plain, i - plain));
        out += replacement;
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

}  // namespace sidrel::schemes
