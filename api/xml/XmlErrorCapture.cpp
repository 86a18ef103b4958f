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

namespace {

// Validity is not checked, so its reports are no failure: those of the DTD
// and validation modules (xml:id values, repeated IDs), and a reference to
// an entity that no declaration read here names (the external subset,
// which is never loaded, might declare it; the reference itself is refused
// by the reading).
bool isValidityReport(const xmlError& error)
{
    return error.domain == XML_FROM_DTD || error.domain == XML_FROM_VALID ||
           (error.domain == XML_FROM_PARSER && error.code == XML_WAR_UNDECLARED_ENTITY);
}

}  // namespace

void ErrorCapture::collect(void* capture, xmlErrorPtr error)
{
    auto* self = static_cast<ErrorCapture*>(capture);
    if (!self || !error || error->level < XML_ERR_ERROR || isValidityReport(*error) || self->failed_)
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
