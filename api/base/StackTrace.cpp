/*
 * Captures return addresses with Boost.Stacktrace behind a shared, immutable Frames, so copies
 * share one capture and the readable text is resolved only when asked for.
 */
#include "base/StackTrace.h"

#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <sstream>

namespace sidrel {

struct StackTrace::Frames {
    boost::stacktrace::stacktrace trace;
};

StackTrace StackTrace::capture()
{
    StackTrace result;
    try {
        // Skip this function itself.
        result.frames_ = std::make_shared<const Frames>(Frames{boost::stacktrace::stacktrace(1, 64)});
    } catch (...) {
        // A failure must never be lost because its stack could not be taken.
    }
    return result;
}

StackTrace::StackTrace() = default;
StackTrace::~StackTrace() = default;
StackTrace::StackTrace(const StackTrace&) = default;
StackTrace& StackTrace::operator=(const StackTrace&) = default;
StackTrace::StackTrace(StackTrace&&) noexcept = default;
StackTrace& StackTrace::operator=(StackTrace&&) noexcept = default;

bool StackTrace::empty() const noexcept
{
    // Covers both a failed capture, which leaves no frames, and a capture that found none.
    return !frames_ || frames_->trace.empty();
}

std::string StackTrace::text() const
{
    if (empty())
        return {};
    std::ostringstream out;
    // Symbol names are looked up here, by Boost's stream output.
    out << frames_->trace;
    return out.str();
}

}  // namespace sidrel
