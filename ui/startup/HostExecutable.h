#pragma once

#include <filesystem>

namespace sidrel::ui {

// The full path of the executable file of the current process (the host
// program); empty when the system does not tell it.
std::filesystem::path hostExecutablePath();

}  // namespace sidrel::ui
