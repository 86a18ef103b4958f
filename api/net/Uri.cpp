/*
 * Parses and resolves absolute addresses through libcurl's URL API and keeps the parts curl
 * reports: the whole text, the scheme and host in ASCII lower case, the path and the query. Both
 * entry points build a fresh curl handle, and resolve() ends by parsing its result again, so every
 * Uri passes the same host and path checks.
 */
#include "net/Uri.h"

#include "base/Error.h"
#include "net/CurlHandles.h"

#include <arpa/inet.h>

#include <algorithm>

namespace sidrel {
namespace {

// CURLU_NON_SUPPORT_SCHEME lets curl accept schemes it has no protocol for, so only the form of
// the address is judged.
constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME;

[[noreturn]] void throwFormatError(std::string_view text, CURLUcode code)
{
    throw UriFormatError("Nieprawidłowy identyfikator URI: \"" + std::string(text) + "\" (" +
                         curl_url_strerror(code) + ").");
}

std::string part(CURLU* handle, CURLUPart which)
{
    char* raw = nullptr;
    // A part the address lacks, such as the query when there is no "?", makes curl fail or give
    // null, and it reads as "".
    if (curl_url_get(handle, which, &raw, 0) != CURLUE_OK || !raw)
        return {};
    curl::String value(raw);
    return value.get();
}

std::string lowerAscii(std::string text)
{
    // Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact and the result
    // does not depend on the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

}  // namespace

Uri Uri::parse(std::string_view text)
{
    curl::Url handle(curl_url());
    if (!handle)
        throw std::bad_alloc();
    // Without a scheme curl refuses the text: a relative address is not an absolute one.
    const std::string copy(text);
    if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), kParseFlags))
        throwFormatError(text, code);

    Uri uri;
    uri.text_ = part(handle.get(), CURLUPART_URL);
    uri.scheme_ = lowerAscii(part(handle.get(), CURLUPART_SCHEME));
    uri.host_ = lowerAscii(part(handle.get(), CURLUPART_HOST));
    uri.path_ = part(handle.get(), CURLUPART_PATH);
    uri.query_ = part(handle.get(), CURLUPART_QUERY);
    if (uri.host_.empty())
        throwFormatError(text, CURLUE_NO_HOST);
    if (uri.path_.empty())
        uri.path_ = "/";
    return uri;
}

Uri Uri::resolve(std::string_view reference) const
{
    curl::Url handle(curl_url());
    if (!handle)
        throw std::bad_alloc();
    if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text_.c_str(), kParseFlags))
        throwFormatError(text_, code);
    const std::string copy(reference);
    if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), kParseFlags))
        throwFormatError(reference, code);
    return parse(part(handle.get(), CURLUPART_URL));
}

bool Uri::hostIsIpAddress() const noexcept
{
    if (!host_.empty() && host_.front() == '[')
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host_.c_str(), &address) == 1;
}

}  // namespace sidrel
