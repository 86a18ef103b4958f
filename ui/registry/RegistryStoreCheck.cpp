#include "registry/RegistryStoreCheck.h"

#include "registry/RegistryError.h"
#include "registry/RegistryStorePolicy.h"
#include "registry/Sqlite.h"


namespace sidrel::ui {

RegistryStoreCheck RegistryStoreCheck::of(const std::filesystem::path& file)
{
    try {
        const sqlite::Connection connection = sqlite::open(file, RegistryStorePolicy::kBusyTimeoutMs);
        // Its first row is "ok", or the first of the faults it found.
        sqlite::Statement check(connection.get(), "PRAGMA quick_check");
        const bool intact = check.step() && check.text(0) == "ok";
        return {intact ? Verdict::Intact : Verdict::Damaged, {}};
    } catch (const RegistryDamagedError&) {
        return {Verdict::Damaged, {}};
    } catch (const RegistryError& failure) {
        return {Verdict::Unchecked, failure.message()};
    }
}

}  // namespace sidrel::ui
