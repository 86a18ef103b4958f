#pragma once

#include "crypto/Certificate.h"

#include <filesystem>
#include <vector>

namespace sidrel::SoftStoreFolder {

// The certificates of a soft store folder in file-name order (bytewise):
// every regular file named *.crt, *.pem or *.cer (extension in any letter
// case) holding a certificate in PEM or DER. A file that cannot be read or
// holds no certificate is skipped; a folder that cannot be read gives
// nothing. Each certificate's friendly name is its file's base name; its
// private key is the *.key file of the same base name, when there is one
// (opened only when a signature is made). No key is read here.
std::vector<Certificate> list(const std::filesystem::path& folder);

}  // namespace sidrel::SoftStoreFolder
