#pragma once

#include "crypto/Certificate.h"

#include <string>
#include <vector>

namespace sidrel::Pkcs11TokenCertificates {

// The certificates on the tokens of one PKCS#11 module: slot by slot in the
// module's order, and on each token ordered by CKA_ID, then label, then
// DER, because modules need not return objects in the same order twice
// (SoftHSM does not). Only public objects are read: there is no login and
// no PIN prompt. A certificate's friendly name is its object's label; it
// has a private key when a private-key or public-key object with its
// (non-empty) CKA_ID is visible, since many tokens show their private keys
// only after a login but their public halves always. A module that does
// not load or cannot list its slots, and a token that cannot be read, give
// nothing. Every libp11 handle is released before returning.
std::vector<Certificate> list(const std::string& modulePath);

}  // namespace sidrel::Pkcs11TokenCertificates
