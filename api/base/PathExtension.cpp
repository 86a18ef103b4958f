#include "base/PathExtension.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sidrel::PathExtension {
namespace {

namespace fs = std::filesystem;

std::optional<struct stat> statusOf(const std::string& name) noexcept
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

// The absolute form with "." and ".." gone, links resolved as far as they
// lead, and no trailing separator.
fs::path normalised(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::absolute(fs::path(name), error);
    if (error)
        path = fs::path(name);
    // A link to a file not there yet names the file it would create.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        resolved = path.lexically_normal();
    if (!resolved.has_filename() && resolved.has_relative_path())
        resolved = resolved.parent_path();
    return resolved;
}

}  // namespace

bool Compare(std::string_view first, std::string_view second)
{
    if (first.empty() || second.empty())
        return false;
    const std::string a(first);
    const std::string b(second);
    const auto statusA = statusOf(a);
    const auto statusB = statusOf(b);
    if (statusA && statusB)
        return statusA->st_dev == statusB->st_dev && statusA->st_ino == statusB->st_ino;
    return normalised(a) == normalised(b);
}

}  // namespace sidrel::PathExtension
