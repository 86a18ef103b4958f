#pragma once

#include "base/Visibility.h"

namespace sidrel {

// An exchange of the HTTP client under way, handed to a caller that waits
// on it in a loop of its own (HttpRequest::waitFor) and moves it on from
// there.
class SIDREL_CXX_API HttpTransfer {
public:
    virtual ~HttpTransfer() = default;

    // Moves the transfer on as far as its connection allows now, without
    // waiting for the network: it keeps going while data is ready, for a few
    // milliseconds at most. Checks the request's time-outs. A failure never
    // leaves here; it ends the transfer and is kept for HttpClient::send()
    // to throw. True while the transfer still runs; false once it has ended,
    // and from then on.
    virtual bool advance() = 0;
};

}  // namespace sidrel
