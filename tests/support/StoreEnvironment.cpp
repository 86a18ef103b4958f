/*
 * Points XDG_DATA_HOME at a temporary folder and SIDREL_PKCS11_MODULES at the SoftHSM module, and
 * creates the Tolmek/Certificates/My folder under it.
 */
#include "support/StoreEnvironment.h"

namespace sidrel::test {

// Members are built in declaration order: data_ before dataHome_, token_ before modules_, and
// folder_ last.
StoreEnvironment::StoreEnvironment()
    : dataHome_("XDG_DATA_HOME", data_.path().string()),
      modules_("SIDREL_PKCS11_MODULES", SoftHsmToken::modulePath()),
      folder_(data_.path() / "Tolmek" / "Certificates" / "My")
{
    std::filesystem::create_directories(folder_);
}

std::filesystem::path StoreEnvironment::write(std::string_view name, std::string_view content) const
{
    return data_.write((std::filesystem::path("Tolmek") / "Certificates" / "My" / name).string(), content);
}

}  // namespace sidrel::test
