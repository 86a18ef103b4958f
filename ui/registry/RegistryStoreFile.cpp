#include "registry/RegistryStoreFile.h"

#include "base/DateTime.h"
#include "base/SystemErrorText.h"
#include "registry/RegistryError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sidrel::ui {
namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw RegistryError(std::string(what) + " " + path.string() + ": " + systemErrorText(error) + ".");
}

void narrow(const std::filesystem::path& path, mode_t mode, const char* what)
{
    if ((mode & kGroupAndOthers) != 0 && ::chmod(path.c_str(), mode & 07777 & ~kGroupAndOthers) != 0)
        fail(what, path, errno);
}

constexpr const char* kCannotMoveAside = "Nie można odłożyć uszkodzonej bazy rejestru";

bool isTaken(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0)
        return true;
    if (errno != ENOENT)
        fail(kCannotMoveAside, path, errno);
    return false;
}

std::filesystem::path withSuffix(const std::filesystem::path& file, const std::string& suffix)
{
    return file.string() + suffix;
}

}  // namespace

RegistryStoreFile::FolderLock::FolderLock(const std::filesystem::path& file, Mode mode)
    : folder_(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    while (folder_ >= 0 && ::flock(folder_, operation) != 0 && errno == EINTR) {
    }
}

RegistryStoreFile::FolderLock::~FolderLock()
{
    if (folder_ >= 0)
        ::close(folder_);
}

void RegistryStoreFile::makeFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        return;
    constexpr const char* kCannotMake = "Nie można utworzyć folderu rejestru";
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), RegistryStorePolicy::kFolderMode) == 0)
            continue;
        if (errno != EEXIST)
            fail(kCannotMake, folder, errno);
        struct stat status {};
        if (::stat(partial.c_str(), &status) != 0)
            fail(kCannotMake, folder, errno);
        if (!S_ISDIR(status.st_mode))
            fail(kCannotMake, folder, ENOTDIR);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        fail(kCannotMake, folder, errno);
    narrow(folder, status.st_mode, "Nie można ograniczyć dostępu do folderu rejestru");
}

// The file is never opened here once it exists: closing a descriptor of it
// would drop the locks SQLite holds on it for another connection of this
// process.
RegistryStoreFile::Identity RegistryStoreFile::prepare(const std::filesystem::path& file)
{
    constexpr const char* kCannotOpen = "Nie można otworzyć bazy rejestru";
    constexpr const char* kCannotNarrow = "Nie można ograniczyć dostępu do bazy rejestru";
    struct stat status {};
    // An emptied file is made again as a new one: a holder of the emptied
    // file then finds the path naming another file, as after a move, and
    // never takes the store made in it for the one it knew.
    if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
        ::unlink(file.c_str()) != 0 && errno != ENOENT)
        fail(kCannotOpen, file, errno);
    if (::stat(file.c_str(), &status) != 0) {
        if (errno != ENOENT)
            fail(kCannotOpen, file, errno);
        // Made by another process meanwhile, or a link to nothing: looked at again.
        const int made =
            ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, RegistryStorePolicy::kFileMode);
        if (made < 0 && errno != EEXIST)
            fail(kCannotOpen, file, errno);
        if (made >= 0)
            ::close(made);
        if (::stat(file.c_str(), &status) != 0)
            fail(kCannotOpen, file, errno);
    }
    if (S_ISDIR(status.st_mode))
        fail(kCannotOpen, file, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw RegistryError(std::string(kCannotOpen) + " " + file.string() + ": to nie jest zwykły plik.");
    narrow(file, status.st_mode, kCannotNarrow);
    // SQLite makes its companions with the file's mode, but opens one left
    // from before as it is.
    for (const char* suffix : kCompanionSuffixes) {
        const std::filesystem::path companion = withSuffix(file, suffix);
        struct stat companionStatus {};
        if (::stat(companion.c_str(), &companionStatus) == 0)
            narrow(companion, companionStatus.st_mode, kCannotNarrow);
    }
    return {status.st_dev, status.st_ino};
}

std::optional<RegistryStoreFile::Identity> RegistryStoreFile::identity(const std::filesystem::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

std::filesystem::path RegistryStoreFile::moveAside(const std::filesystem::path& file, const DateTime& now)
{
    std::string stamp = DateTime(now.year(), now.month(), now.day(), now.hour(), now.minute(), now.second())
                            .toIsoString();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = file.string() + RegistryStorePolicy::kDamagedInfix + stamp;
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (isTaken(aside) || std::any_of(std::begin(kCompanionSuffixes), std::end(kCompanionSuffixes),
                                         [&](const char* suffix) { return isTaken(withSuffix(aside, suffix)); }))
            continue;
        // The companions first: a journal left beside the fresh store would
        // be played back into it.
        for (const char* suffix : kCompanionSuffixes) {
            const std::filesystem::path companion = withSuffix(file, suffix);
            if (isTaken(companion) && std::rename(companion.c_str(), withSuffix(aside, suffix).c_str()) != 0)
                fail(kCannotMoveAside, companion, errno);
        }
        if (std::rename(file.c_str(), aside.c_str()) != 0)
            fail(kCannotMoveAside, file, errno);
        return aside;
    }
}

}  // namespace sidrel::ui
