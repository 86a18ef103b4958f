#pragma once

#include "support/ScopedEnvironment.h"
#include "support/SoftHsmToken.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string_view>

namespace sidrel::test {

// The places the certificate store reads, made for one test: an empty soft
// store folder under a temporary XDG_DATA_HOME and an empty SoftHSM token as
// the only PKCS#11 module. Everything is put back when it goes.
class StoreEnvironment {
public:
    StoreEnvironment();

    const std::filesystem::path& folder() const noexcept { return folder_; }
    const SoftHsmToken& token() const noexcept { return token_; }
    // Writes a file into the soft store folder.
    std::filesystem::path write(std::string_view name, std::string_view content) const;

private:
    TempDir data_;
    ScopedEnvironment dataHome_;
    SoftHsmToken token_;
    ScopedEnvironment modules_;
    std::filesystem::path folder_;
};

}  // namespace sidrel::test
