#include "xml/XmlErrorCapture.h"

#include <libxml/globals.h>

namespace sidrel::libxml {

ErrorCapture::ErrorCapture()
    : previousStructured_(xmlStructuredError), previousStructuredContext_(xmlStructuredErrorContext),
      previousGeneric_(xmlGenericError), previousGenericContext_(xmlGenericErrorContext)
{
    xmlSetStructuredErrorFunc(this, &ErrorCapture::collect);
    xmlSetGenericErrorFunc(this, &ErrorCapture::collectGeneric);
}

ErrorCapture::~ErrorCapture()
{
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

std::string ErrorCapture::describe(const std::string& what) const
{
    return failed_ && !message_.empty() ? what + " (" + message_ + ")." : what + ".";
}

void ErrorCapture::collect(void* capture, xmlErrorPtr error)
{
    auto* self = static_cast<ErrorCapture*>(capture);
    if (!self || !error || error->level < XML_ERR_ERROR || self->failed_)
        return;
    self->failed_ = true;
    self->message_ = error->message ? error->message : "XML error";
    while (!self->message_.empty() && (self->message_.back() == '\n' || self->message_.back() == ' '))
        self->message_.pop_back();
    self->line_ = error->line;
    self->column_ = error->int2;
}

void ErrorCapture::collectGeneric(void* capture, const char* message, ...)
{
    // Unformatted texts of unknown level; only one that no structured
    // error preceded is kept, as a plain failure.
    auto* self = static_cast<ErrorCapture*>(capture);
    if (!self || self->failed_ || !message)
        return;
    self->failed_ = true;
    self->message_ = "XML error";
}

}  // namespace sidrel::libxml
