#pragma once

#include <libxml/xmlerror.h>

#include <string>

namespace sidrel::libxml {

// Collects what libxml2 reports on this thread while the object lives:
// the errors of a parser given `collect` as its handler, and those raised
// outside any parser (encoding and I/O errors), which libxml2 would
// otherwise print to stderr. The handlers in place before are restored at
// the end. Only errors that make a document other than well-formed count:
// warnings and validity reports (an xml:id that is no NCName, a repeated
// ID, an entity that an unread external subset might declare) are dropped.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // A structured error handler for a parser; its context is the capture.
    static void collect(void* capture, xmlErrorPtr error);

    // Whether an error (not a warning) was reported, and the first one.
    bool failed() const noexcept { return failed_; }
    const std::string& message() const noexcept { return message_; }
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }
    // `what`, then the first error's message in parentheses if any, then a full stop.
    std::string describe(const std::string& what) const;

private:
    static void collectGeneric(void* capture, const char* message, ...);

    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
    std::string message_;
    int line_ = 0;
    int column_ = 0;
    bool failed_ = false;
};

}  // namespace sidrel::libxml
