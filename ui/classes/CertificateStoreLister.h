#pragma once

#include "crypto/Certificate.h"

#include <functional>
#include <vector>

namespace sidrel::ui {

// Lists the certificates of a store, in the store's order, each knowing
// where its private key is. A store that cannot be opened raises.
using CertificateStoreLister = std::function<std::vector<sidrel::Certificate>()>;

// The current user's personal store "My". Lists nothing until the
// certificate store is built in.
CertificateStoreLister personalStoreLister();

}  // namespace sidrel::ui
