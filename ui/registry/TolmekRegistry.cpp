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
    return RegistryHive::currentUser()->root().CreateSubKey(path);
}

}  // namespace sidrel::ui
