#include "base/Error.h"
#include "native/ResultCode.h"
#include "schemes/XmlRecordReader.h"
#include "signing/SignerException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace sidrel {
namespace {

struct MappingCase {
    const char* name;
    std::function<std::exception_ptr()> failure;
    std::int32_t code;
};

template <class E, class... Args>
std::function<std::exception_ptr()> failure(Args... args)
{
    return [=] { return std::make_exception_ptr(E(args...)); };
}

std::exception_ptr xmlFailure()
{
    return std::make_exception_ptr(XmlFormatError("bad", 1, 1));
}

class ResultCodeTest : public testing::TestWithParam<MappingCase> {};

TEST_P(ResultCodeTest, MapsByTheFailuresOwnKind)
{
    EXPECT_EQ(ExceptionToReturnCode(GetParam().failure()), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ResultCodeTest,
    testing::Values(
        MappingCase{"Http", failure<HttpError>("no reply"), -2},
        MappingCase{"XmlFormat", [] { return xmlFailure(); }, -3},
        MappingCase{"Signer", failure<SignerException>("odmowa"), -5},
        MappingCase{"Signing", [] { return std::make_exception_ptr(SigningException(xmlFailure())); }, -5},
        MappingCase{"Crypto", failure<CryptoError>("no key", CryptoError::kBadKeyset), -5},
        MappingCase{"ReadingWrapsXml",
                    [] { return std::make_exception_ptr(schemes::DocumentReadError(1, 1, xmlFailure())); }, -10},
        MappingCase{"Argument", failure<ArgumentError>("bad"), -10},
        MappingCase{"FileNotFound", failure<FileNotFoundError>("missing"), -10},
        MappingCase{"UriFormat", failure<UriFormatError>("relative"), -10},
        MappingCase{"NotSupported", failure<NotSupportedError>("no"), -10},
        MappingCase{"Standard", [] { return std::make_exception_ptr(std::runtime_error("x")); }, -10},
        MappingCase{"NotAnException", [] { return std::make_exception_ptr(42); }, -10},
        MappingCase{"AggregateOfHttp",
                    [] {
                        return std::make_exception_ptr(AggregateError(
                            "many", {std::make_exception_ptr(HttpError("x")), xmlFailure()}));
                    },
                    -2},
        MappingCase{"AggregateOfAggregate",
                    [] {
                        auto inner = std::make_exception_ptr(AggregateError("inner", {xmlFailure()}));
                        return std::make_exception_ptr(AggregateError("outer", {inner}));
                    },
                    -3},
        MappingCase{"EmptyAggregate", [] { return std::make_exception_ptr(AggregateError("none", {})); }, -10},
        MappingCase{"InvocationIsNotUnwrapped",
                    [] { return std::make_exception_ptr(InvocationError(xmlFailure())); }, -10}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sidrel
