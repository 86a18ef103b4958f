/*
 * Replaces the thread's structured libxml2 error handler for the object's lifetime and keeps the
 * first error's message only. The previous handler and context are saved at construction and put
 * back on destruction, so nested captures must end in the reverse order of their start.
 */
#include "xml/ScopedErrorCapture.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace sidrel::libxml {

ScopedErrorCapture::ScopedErrorCapture()
    : previousHandler_(xmlStructuredError), previousContext_(xmlStructuredErrorContext)
{
    xmlSetStructuredErrorFunc(this, &ScopedErrorCapture::keep);
}

ScopedErrorCapture::~ScopedErrorCapture()
{
    xmlSetStructuredErrorFunc(previousContext_, previousHandler_);
}

std::string ScopedErrorCapture::describe(const std::string& what) const
{
    return first_.empty() ? what + "." : what + " (" + first_ + ").";
}

void ScopedErrorCapture::keep(void* capture, xmlError* error)
{
    auto* self = static_cast<ScopedErrorCapture*>(capture);
    if (!self->first_.empty() || !error || !error->message)
        return;
    try {
        std::string message = error->message;
        // Trailing newlines and spaces are cut, so "Document is empty\n" becomes "Document is
        // empty".
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        self->first_ = std::move(message);
    } catch (...) {
        // Out of memory: the failure is still reported, without libxml2's reason.
    }
}

}  // namespace sidrel::libxml
