#pragma once

#include "base/Visibility.h"

#include <memory>
#include <string>

namespace sidrel {

// The call stack at the point of construction. Capturing stores only the
// return addresses; the readable text is made on demand, because it needs
// the debug information and only the last-error export asks for it.
class SIDREL_CXX_API StackTrace {
public:
    static StackTrace capture();

    StackTrace();
    ~StackTrace();
    StackTrace(const StackTrace&);
    StackTrace& operator=(const StackTrace&);
    StackTrace(StackTrace&&) noexcept;
    StackTrace& operator=(StackTrace&&) noexcept;

    bool empty() const noexcept;
    std::string text() const;

private:
    struct Frames;
    std::shared_ptr<const Frames> frames_;
};

}  // namespace sidrel
