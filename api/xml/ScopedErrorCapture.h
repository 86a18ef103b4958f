#pragma once

#include "xml/LibXml.h"

#include <string>

namespace sidrel::libxml {

// While it lives, libxml2's errors on this thread are kept here instead of
// being printed to standard error, so that a failing call can be reported
// with libxml2's own reason. The handler in force before is restored.
class ScopedErrorCapture {
public:
    ScopedErrorCapture();
    ~ScopedErrorCapture();
    ScopedErrorCapture(const ScopedErrorCapture&) = delete;
    ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;

    // The first error's message, trimmed; empty when none came.
    const std::string& firstMessage() const noexcept { return first_; }
    // `what`, then the first error's message in parentheses if any, then a full stop.
    std::string describe(const std::string& what) const;

private:
    static void keep(void* capture, xmlError* error);

    xmlStructuredErrorFunc previousHandler_;
    void* previousContext_;
    std::string first_;
};

}  // namespace sidrel::libxml
