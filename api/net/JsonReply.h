#pragma once

#include "base/Error.h"
#include "base/Visibility.h"
#include "net/HttpRequest.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace sidrel {

// A reply body that the JSON reader cannot decode (result -10).
class SIDREL_CXX_API JsonReadError : public Error {
public:
    using Error::Error;
};

// The longest JSON reply body that is read. The service's replies are a few
// kilobytes (an upload verdict, a download address, one short record per
// signature of a document), so this leaves room for thousands of signatures
// while a runaway reply costs at most this much memory.
constexpr std::size_t kJsonReplyLimit = 1 << 20;

// A receiver that gathers a JSON reply body into `body` and throws
// JsonReadError, ending the exchange, once it grows past kJsonReplyLimit.
HttpRequest::BodyReceiver gatherJsonReply(std::string& body);

// The JSON value of a reply body. An empty (or blank) body holds no value
// and gives null, as the literal null does. Text that is not JSON throws
// JsonReadError with the parser's message.
nlohmann::json parseJsonReply(std::string_view body);

// How the keys of a JSON object are matched to the fields of a record.
enum class JsonKeyMatch {
    // By the exact key.
    Exact,
    // Ignoring the case of ASCII letters; an exact match wins.
    IgnoreCase,
};

// Field readers for records decoded from a JSON object: a missing key or
// a null value gives "" or false; a value of another type throws
// JsonReadError; keys that no field asks for are ignored.
std::string readJsonText(const nlohmann::json& object, std::string_view key, JsonKeyMatch match);
bool readJsonFlag(const nlohmann::json& object, std::string_view key, JsonKeyMatch match);

}  // namespace sidrel
