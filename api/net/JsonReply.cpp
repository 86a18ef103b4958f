/*
 * Collects a reply body under a size cap, decodes it as JSON and reads single typed fields from
 * the result, with every failure raised as JsonReadError. The receiver keeps a reference to the
 * string given to gatherJsonReply, so that string must outlive the transfer.
 */
#include "net/JsonReply.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace sidrel {
namespace {

const nlohmann::json* find(const nlohmann::json& object, std::string_view key, JsonKeyMatch match)
{
    // The exact key is tried first, so under IgnoreCase it beats case-folded matches; otherwise
    // the first case-insensitive match in the object's order is returned.
    if (const auto exact = object.find(key); exact != object.end())
        return &*exact;
    if (match == JsonKeyMatch::IgnoreCase)
        for (auto it = object.begin(); it != object.end(); ++it)
            if (ascii::equalsIgnoreCase(it.key(), key))
                return &*it;
    return nullptr;
}

[[noreturn]] void throwWrongType(std::string_view key, const char* expected, const nlohmann::json& value)
{
    throw JsonReadError("Odpowiedź JSON: wartość klucza \"" + std::string(key) + "\" ma typ " + value.type_name() +
                        ", oczekiwano " + expected + ".");
}

}  // namespace

HttpRequest::BodyReceiver gatherJsonReply(std::string& body)
{
    return [&body](std::string_view piece) {
        // Compared as a subtraction so nothing overflows, and appending only what fits keeps
        // body.size() within the limit. With 1048000 bytes held, a 600-byte piece is refused
        // because only 576 bytes remain.
        if (piece.size() > kJsonReplyLimit - body.size())
            throw JsonReadError("Odpowiedź JSON zdalnego systemu jest dłuższa niż " + std::to_string(kJsonReplyLimit) +
                                " bajtów.");
        body.append(piece);
    };
}

nlohmann::json parseJsonReply(std::string_view body)
{
    // An all-blank body, empty included, is taken as null instead of a parse error.
    if (std::all_of(body.begin(), body.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
        return nullptr;
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw JsonReadError(std::string("Nie można odczytać odpowiedzi JSON: ") + e.what());
    }
}

std::string readJsonText(const nlohmann::json& object, std::string_view key, JsonKeyMatch match)
{
    const nlohmann::json* value = find(object, key, match);
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        throwWrongType(key, "tekstu", *value);
    return value->get<std::string>();
}

bool readJsonFlag(const nlohmann::json& object, std::string_view key, JsonKeyMatch match)
{
    const nlohmann::json* value = find(object, key, match);
    if (!value || value->is_null())
        return false;
    if (!value->is_boolean())
        throwWrongType(key, "wartości logicznej", *value);
    return value->get<bool>();
}

}  // namespace sidrel
