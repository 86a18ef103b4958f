/*
 * Follows the chain of first inner failures through nested AggregateErrors. It returns
 * BladWebView2 as soon as a BrowserRuntimeNotFoundError appears; otherwise the last failure
 * reached goes to the API library's mapping.
 */
#include "exports/UiResultCode.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "browser/BrowserRuntimeNotFoundError.h"
#include "native/ResultCode.h"

namespace sidrel::ui {

std::int32_t ExceptionToReturnCode(const std::exception_ptr& failure) noexcept
{
    std::exception_ptr current = failure;
    // The depth bound guards against an aggregate that holds itself.
    for (int depth = 0; depth < 64 && current; ++depth) {
        if (exceptionAs<BrowserRuntimeNotFoundError>(current))
            return ResultCode::BladWebView2;
        const auto* aggregate = exceptionAs<AggregateError>(current);
        // An aggregate with no inner failures is mapped as itself.
        if (!aggregate || aggregate->inners().empty())
            break;
        current = aggregate->inners().front();
    }
    return sidrel::ExceptionToReturnCode(current);
}

}  // namespace sidrel::ui
