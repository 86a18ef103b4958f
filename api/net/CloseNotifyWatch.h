#pragma once

#include "crypto/OpenSsl.h"

namespace sidrel {

// Notes whether the server ended its side of a TLS connection with a
// close_notify alert. Only that alert shows that a reply body read until
// the connection's end is whole: a cut line or a crashed server ends the
// connection the same way without one, and libcurl takes either end for the
// end of the body.
//
// Installs into the TLS context of one connection; `received` is set when
// the alert arrives and must outlive the connection.
void watchForCloseNotify(SSL_CTX* context, bool& received);

}  // namespace sidrel
