#pragma once

#include "net/Uri.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sidrel {

// The status line and headers of the final reply to a request.
struct HttpReply {
    long status = 0;
    // As the status line gave it, possibly "".
    std::string reasonPhrase;
    // In the order received; names as sent, values without surrounding blanks.
    std::vector<std::pair<std::string, std::string>> headers;
    // The address that gave this reply (after any redirects).
    std::optional<Uri> uri;
    // DER of the certificate the server presented on that connection; empty
    // without TLS.
    std::string serverCertificateDer;

    // The value of the last header of that name (compared ignoring case).
    std::optional<std::string> header(std::string_view name) const;

    // True when the media type of the Content-Type header (type and subtype,
    // parameters left out) equals `mediaType` ignoring case. A missing or
    // unparsable Content-Type gives false.
    bool ContentTypeIs(std::string_view mediaType) const;
};

}  // namespace sidrel
