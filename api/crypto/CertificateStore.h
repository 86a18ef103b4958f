#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

enum class StoreLocation { CurrentUser = 1, LocalMachine = 2 };

// The user's certificate store, opened read-only: its certificates are
// listed when it is opened, and nothing stays open afterwards.
//
// Only the personal store "My" of the current user holds certificates (the
// name compared without regard to letter case, as Windows does). It lists,
// in this order:
//  1. the soft store folder $XDG_DATA_HOME/Tolmek/Certificates/My (with
//     XDG_DATA_HOME unset, empty or relative: ~/.local/share), see
//     SoftStoreFolder::list;
//  2. the certificates on the tokens of each PKCS#11 module named in
//     SIDREL_PKCS11_MODULES (module paths separated by colons, in their
//     order; unset: p11-kit's proxy module, which reaches every module
//     p11-kit is configured with; set but empty: no modules), see
//     Pkcs11TokenCertificates::list.
// Nothing else configures it. Listing never logs in to a token nor asks for
// a PIN. A folder, module or token that cannot be read is left out without
// a failure. Any other store name or location opens as an empty store, as
// Windows opens a system store that holds nothing.
class SIDREL_CXX_API CertificateStore {
public:
    static constexpr std::string_view kPersonal = "My";

    explicit CertificateStore(std::string_view name = kPersonal, StoreLocation location = StoreLocation::CurrentUser);

    const std::string& Name() const noexcept { return name_; }
    StoreLocation Location() const noexcept { return location_; }
    const std::vector<Certificate>& Certificates() const noexcept { return certificates_; }

    // Where the store looks, as the environment says now.
    static std::filesystem::path softStoreFolder();
    static std::vector<std::string> pkcs11ModulePaths();

private:
    std::string name_;
    StoreLocation location_;
    std::vector<Certificate> certificates_;
};

}  // namespace sidrel
