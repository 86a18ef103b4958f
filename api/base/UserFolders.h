#pragma once

#include "base/Visibility.h"

#include <filesystem>

namespace sidrel::UserFolders {

// The user's home folder: $HOME, else the password database's entry;
// empty when neither names one.
SIDREL_CXX_API std::filesystem::path home();

// The user's data folder: $XDG_DATA_HOME, or ~/.local/share when that is
// unset, empty or relative; empty when there is no home folder either.
SIDREL_CXX_API std::filesystem::path dataHome();

// The user's settings folder: $XDG_CONFIG_HOME, or ~/.config when that is
// unset, empty or relative; empty when there is no home folder either.
SIDREL_CXX_API std::filesystem::path configHome();

}  // namespace sidrel::UserFolders
