/*
 * Maps a failure to an export's result code. It steps down through the first inner failure of each
 * aggregate until it finds a kind it knows.
 */
#include "native/ResultCode.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "signing/SignerException.h"

namespace sidrel {

std::int32_t ExceptionToReturnCode(const std::exception_ptr& failure) noexcept
{
    std::exception_ptr current = failure;
    // The depth bound guards against an aggregate that holds itself.
    for (int depth = 0; depth < 64 && current; ++depth) {
        // Each level is tested in this order. For example, an AggregateError holding an
        // XmlFormatError matches nothing at depth 0, moves to its inner failure, and gives BladXML
        // at depth 1.
        if (exceptionAs<HttpError>(current))
            return ResultCode::BladHTTP;
        if (exceptionAs<XmlFormatError>(current))
            return ResultCode::BladXML;
        if (exceptionAs<SignerException>(current) || exceptionAs<CryptoError>(current))
            return ResultCode::BladPodpisywania;
        const auto* aggregate = exceptionAs<AggregateError>(current);
        // An unknown kind, or an aggregate with no inner failures, ends the walk with BladInny.
        if (!aggregate || aggregate->inners().empty())
            return ResultCode::BladInny;
        current = aggregate->inners().front();
    }
    return ResultCode::BladInny;
}

}  // namespace sidrel
