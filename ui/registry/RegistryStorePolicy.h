#pragma once

#include <sys/types.h>

namespace sidrel::ui {

// The settings of the registry's store, in one place (the README tells
// users about each).
struct RegistryStorePolicy {
    // How long an operation waits for another process's transaction before
    // it fails: a host's signing call waits this long with no window shown.
    static constexpr int kBusyTimeoutMs = 5'000;

    // The store holds PESEL and NIP numbers, names and amounts: the folders
    // made for it and its own folder are private to the user, and so are the
    // file and SQLite's companion files.
    static constexpr mode_t kFolderMode = 0700;
    static constexpr mode_t kFileMode = 0600;

    // A damaged file is kept beside as "<name><kDamagedInfix><local date>T
    // <hh>-<mm>-<ss>", with "-2", "-3", ... added when that name is taken.
    static constexpr const char* kDamagedInfix = ".damaged-";
};

}  // namespace sidrel::ui
