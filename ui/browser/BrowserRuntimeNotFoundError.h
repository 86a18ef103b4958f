#pragma once

#include "base/Error.h"
#include "base/Visibility.h"

namespace sidrel::ui {

// The embedded browser's runtime was not found when the browser was
// created (result -4 at the signing exports).
class SIDREL_CXX_API BrowserRuntimeNotFoundError : public Error {
public:
    explicit BrowserRuntimeNotFoundError(std::string message, std::exception_ptr inner = nullptr);
};

}  // namespace sidrel::ui
