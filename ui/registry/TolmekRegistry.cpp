#include "registry/TolmekRegistry.h"

#include "registry/RegistryHive.h"

namespace sidrel::ui {

std::string TolmekRegistry::componentPath(int componentCodeId)
{
    return "Software\\Kelo\\Tolmek\\Components\\" + std::to_string(componentCodeId);
}

RegistryKey TolmekRegistry::CurrentUserKey(int componentCodeId, std::string_view subPath)
{
    std::string path = componentPath(componentCodeId);
    if (!subPath.empty())
        path.append("\\").append(subPath);
    const std::shared_ptr<RegistryHive> hive = RegistryHive::currentUser();
    // The first write: a store that may only be read opens, and fails here.
    try {
        return hive->root().CreateSubKey(path);
    } catch (const RegistryError& failure) {
        throw RegistryHive::currentUserFailure(hive->file(), failure);
    }
}

}  // namespace sidrel::ui
