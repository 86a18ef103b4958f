/*
 * Implements the four ways of taking a settings store away, each acting on the store's path from
 * outside the process that holds it open.
 */
#include "StoreTakenAway.h"

#include "base/Clock.h"
#include "registry/RegistryHive.h"
#include "registry/RegistryStoreFile.h"

#include <stdexcept>

namespace sidrel::test {

void moveStoreAside(const std::filesystem::path& store)
{
    ui::RegistryStoreFile::moveAside(store, Clock::now());
}

void deleteStore(const std::filesystem::path& store)
{
    // A missing file throws, so a test cannot pass against a store that never existed.
    if (!std::filesystem::remove(store))
        throw std::runtime_error("no store to delete at " + store.string());
}

void replaceStore(const std::filesystem::path& store)
{
    const std::filesystem::path fresh = store.string() + ".fresh";
    // The fresh store is made beside the old one, then renamed over it.
    ui::RegistryHive::open(fresh, "HKEY_CURRENT_USER");
    std::filesystem::rename(fresh, store);
}

void emptyStore(const std::filesystem::path& store)
{
    std::filesystem::resize_file(store, 0);
}

}  // namespace sidrel::test
