/*
 * Accepts a setting only if it is an https origin and returns it without trailing slashes;
 * anything else throws one message built from subject, example and the untrimmed text.
 */
#include "net/HttpsOrigin.h"

#include "base/Error.h"
#include "net/Uri.h"

#include <optional>

namespace sidrel {

std::string httpsOrigin(std::string_view text, std::string_view subject, std::string_view example)
{
    std::string_view origin = text;
    while (origin.ends_with('/'))
        origin.remove_suffix(1);
    const auto refuse = [&] {
        return UriFormatError(std::string(subject) + " musi być samym początkiem adresu https, na przykład " +
                              std::string(example) + ": \"" + std::string(text) + "\".");
    };
    // Neither user information, a query nor a fragment belongs to an origin.
    if (origin.find_first_of("@?#") != std::string_view::npos)
        throw refuse();
    // A parse failure leaves uri empty, so it ends in the same refusal.
    std::optional<Uri> uri;
    try {
        uri = Uri::parse(origin);
    } catch (const UriFormatError&) {
    }
    if (!uri || uri->scheme() != "https" || uri->path() != "/")
        throw refuse();
    return std::string(origin);
}

}  // namespace sidrel
