/*
 * Tests how ExceptionToReturnCode turns a failure into an export return code. A missing browser
 * runtime gives -4, an HTTP failure -2, an XML format failure -3, and a signer refusal or a
 * user-cancelled crypto failure -5. An aggregate takes the code of its first inner failure,
 * checked through nesting, and an empty aggregate gives -10. A failure wrapped in Error or
 * InvocationError is not unwrapped and gives -10, as does any standard exception.
 */
#include "exports/UiResultCode.h"

#include "base/Error.h"
#include "browser/BrowserRuntimeNotFoundError.h"
#include "signing/SignerException.h"

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

std::exception_ptr runtimeMissing()
{
    return std::make_exception_ptr(BrowserRuntimeNotFoundError("no runtime"));
}

std::exception_ptr aggregate(std::vector<std::exception_ptr> inners)
{
    return std::make_exception_ptr(AggregateError("several", std::move(inners)));
}

struct Case {
    const char* name;
    std::exception_ptr failure;
    std::int32_t code;
};

TEST(UiResultCodeTest, MapsByKindWithTheBrowserRuntimeFirst)
{
    const Case cases[] = {
        {"runtime missing", runtimeMissing(), -4},
        {"aggregate of runtime missing", aggregate({runtimeMissing(), std::make_exception_ptr(HttpError("x"))}), -4},
        {"nested aggregate", aggregate({aggregate({runtimeMissing()})}), -4},
        {"aggregate of HTTP failure", aggregate({std::make_exception_ptr(HttpError("x")), runtimeMissing()}), -2},
        {"empty aggregate", aggregate({}), -10},
        {"signer refusal", std::make_exception_ptr(SignerException("nie")), -5},
        {"XML format", std::make_exception_ptr(XmlFormatError("bad", 1, 1)), -3},
        {"crypto", std::make_exception_ptr(CryptoError("card", CryptoError::kCancelledByUser)), -5},
        // The router unwraps invocation failures; the mapping itself does not.
        {"invocation wrapper", std::make_exception_ptr(InvocationError(runtimeMissing())), -10},
        {"runtime missing wrapped in another failure", std::make_exception_ptr(Error("outer", runtimeMissing())), -10},
        {"standard failure", std::make_exception_ptr(std::runtime_error("x")), -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionToReturnCode(c.failure), c.code) << c.name;
}

}  // namespace
}  // namespace sidrel::ui
