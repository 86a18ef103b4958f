#include "base/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sidrel::UserFolders {

std::filesystem::path home()
{
    if (const char* configured = std::getenv("HOME"); configured && *configured)
        return configured;
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::filesystem::path dataHome()
{
    std::filesystem::path data;
    if (const char* configured = std::getenv("XDG_DATA_HOME"); configured && *configured)
        data = configured;
    if (data.is_absolute())
        return data;
    const std::filesystem::path user = home();
    return user.empty() ? std::filesystem::path() : user / ".local" / "share";
}

}  // namespace sidrel::UserFolders
