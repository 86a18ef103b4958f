#include "net/CurlHandles.h"

#include "base/Error.h"

#include <cstring>
#include <mutex>
#include <string>

namespace sidrel::curl {

void initialize()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw HttpError(std::string("Nie można uruchomić biblioteki libcurl: ") + curl_easy_strerror(result));

    // The server-certificate check hooks into OpenSSL's context, so only
    // libcurl's OpenSSL back end will do.
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    if (!version->ssl_version || std::strncmp(version->ssl_version, "OpenSSL/", 8) != 0)
        throw HttpError(std::string("Biblioteka libcurl nie korzysta z OpenSSL (") +
                        (version->ssl_version ? version->ssl_version : "brak TLS") + ").");
}

}  // namespace sidrel::curl
