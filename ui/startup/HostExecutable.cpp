/*
 * Resolves the /proc/self/exe link to the running executable's path; any read error yields an
 * empty path.
 */
#include "startup/HostExecutable.h"

#include <system_error>

namespace sidrel::ui {

std::filesystem::path hostExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace sidrel::ui
