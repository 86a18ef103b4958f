#pragma once

#include "crypto/Certificate.h"

#include <functional>
#include <vector>

namespace sidrel::ui {

// Lists the certificates of a store, in the store's order, each knowing
// where its private key is. A store that cannot be opened raises.
using CertificateStoreLister = std::function<std::vector<sidrel::Certificate>()>;

// The current user's personal store "My": the soft store folder and the
// PKCS#11 tokens, read afresh at each listing.
CertificateStoreLister personalStoreLister();

}  // namespace sidrel::ui
