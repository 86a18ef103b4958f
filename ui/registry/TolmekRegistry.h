#pragma once

#include "registry/RegistryKey.h"

#include <string_view>

namespace sidrel::ui {

// The maker's per-component registry keys. Component `id` keeps its
// per-user settings in HKEY_CURRENT_USER\Software\Kelo\Tolmek\Components\<id>
// of the current user's hive (RegistryHive::currentUserFile()).
class TolmekRegistry {
public:
    // Sidrel's component code.
    static constexpr int kSidrelComponentCodeId = 14;

    // The component's key (below it `subPath`, when not empty), open for
    // writing and created when missing.
    static RegistryKey CurrentUserKey(int componentCodeId, std::string_view subPath = {});

    // The key's path below the hive's root.
    static std::string componentPath(int componentCodeId);
};

}  // namespace sidrel::ui
