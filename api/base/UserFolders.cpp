/*
 * Finds the home, data and settings folders. Home comes from $HOME or the password database; the
 * XDG folders come from their variables, or from fixed paths below home.
 */
#include "base/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sidrel::UserFolders {

std::filesystem::path home()
{
    // An empty HOME counts as unset.
    if (const char* configured = std::getenv("HOME"); configured && *configured)
        return configured;
    passwd entry{};
    passwd* found = nullptr;
    // An entry larger than this buffer makes getpwuid_r fail, and the result is then empty.
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

namespace {

// An XDG base folder: the variable's value when it is an absolute path,
// else `fallback` below the home folder.
std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& fallback)
{
    std::filesystem::path configured;
    if (const char* value = std::getenv(variable); value && *value)
        configured = value;
    // An empty or relative value stays non-absolute and so falls back.
    if (configured.is_absolute())
        return configured;
    const std::filesystem::path user = home();
    // Without a home the result is empty, never a relative ".config".
    return user.empty() ? std::filesystem::path() : user / fallback;
}

}  // namespace

std::filesystem::path dataHome()
{
    return baseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path configHome()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace sidrel::UserFolders
