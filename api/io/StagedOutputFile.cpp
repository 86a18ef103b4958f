#include "io/StagedOutputFile.h"

#include "base/Error.h"
#include "base/SystemErrorText.h"
#include "io/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sidrel {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// Room for the staged file's prefix and suffix within a name of 255 bytes.
constexpr std::size_t kMaxBaseInStagedName = 200;

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string linkText(const std::string& path)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            throwOpenError(errno, path, true);
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// The file `name` leads to: symbolic links followed to their end, the
// folders on the way left as written.
std::string followLinks(const std::string& name)
{
    std::string path = name;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (hops == kMaxLinks)
            throwOpenError(ELOOP, name, true);
        const std::string text = linkText(path);
        path = !text.empty() && text.front() == '/' ? text : folderOf(path) + "/" + text;
    }
}

// A name no file of the folder is likely to have, tied to the target's by
// its start so that a file left by a crash tells whose it was.
std::string stagedName(const std::string& target, std::random_device& random)
{
    std::string base = lastComponentOf(target);
    if (base.size() > kMaxBaseInStagedName) {
        std::size_t cut = kMaxBaseInStagedName;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        base.resize(cut);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t bits = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            suffix += kDigits[(bits >> shift) & 0xF];
    }
    return folderOf(target) + "/." + base + "." + suffix + ".tmp";
}

[[noreturn]] void throwNotAFile(const std::string& name)
{
    throw IoError("Plik podpisany " + name + " nie jest zwykłym plikiem i nie może zostać zastąpiony!");
}

[[noreturn]] void throwLastError(const char* operation, const std::string& name)
{
    const int error = errno;
    throw IoError("Operacja " + std::string(operation) + " na pliku '" + name + "' nie powiodła się: " +
                  systemErrorText(error) + ".");
}

using Identity = StagedOutputFile::Identity;

Identity identityOf(int descriptor, const std::string& name)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throwLastError("fstat", name);
    return Identity{status.st_dev, status.st_ino};
}

// Removes `path` if it is still the regular file of `identity`. Another
// file cannot take that identity while the file itself exists or is held
// open.
void removeIfStill(const std::string& path, const Identity& identity, const std::string& name)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_dev != identity.device ||
        status.st_ino != identity.inode)
        return;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw IoError("Nie można usunąć pliku '" + name + "': " + systemErrorText(error) + ".");
    }
}

// Makes a rename in `folder` last through a power cut. Some file systems
// cannot sync a folder; the document itself is synced already.
void syncFolder(const std::string& folder) noexcept
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

StagedOutputFile::StagedOutputFile(std::string name) : name_(std::move(name)), target_(followLinks(name_))
{
    struct stat status {};
    if (::lstat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            throwOpenError(EISDIR, name_, true);
        if (!S_ISREG(status.st_mode))
            throwNotAFile(name_);
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            throwOpenError(errno, name_, true);
    } else {
        if (errno != ENOENT)
            throwOpenError(errno, name_, true);
        const int descriptor = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor < 0)
            throwOpenError(errno, name_, true);
        createdTarget_ = FileStream::FromDescriptor(descriptor, name_, true);
    }
    try {
        stage();
    } catch (...) {
        try {
            removeCreatedTarget();
        } catch (...) {
            // The failure to stage is the one to report.
        }
        throw;
    }
}

StagedOutputFile::~StagedOutputFile()
{
    try {
        removeStaged();
    } catch (...) {
        // Destruction never throws; a staged file left behind holds no
        // document anyone relies on.
    }
}

void StagedOutputFile::stage()
{
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string path = stagedName(target_, random);
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor >= 0) {
            stream_ = FileStream::FromDescriptor(descriptor, name_, true);
            staged_ = std::move(path);
            stagedIdentity_ = identityOf(descriptor, name_);
            return;
        }
        if (errno != EEXIST || attempt == 99)
            throwOpenError(errno, name_, true);
    }
}

void StagedOutputFile::removeStaged()
{
    if (!stagedIdentity_)
        return;
    removeIfStill(staged_, *stagedIdentity_, name_);
    stagedIdentity_.reset();
    // Closed only now: while open, no other file can take its identity.
    try {
        stream_.Close();
    } catch (const IoError&) {
        // The document is thrown away; what the device failed to store of
        // it does not matter.
    }
}

void StagedOutputFile::removeCreatedTarget()
{
    if (createdTarget_.descriptor() < 0)
        return;
    removeIfStill(target_, identityOf(createdTarget_.descriptor(), name_), name_);
    createdTarget_ = FileStream();
}

void StagedOutputFile::restage() noexcept
{
    try {
        removeStaged();
        stage();
    } catch (...) {
        // The stream stays closed; another attempt fails as such.
    }
}

void StagedOutputFile::keepTargetsOwnerAndMode()
{
    struct stat target {};
    if (::lstat(target_.c_str(), &target) != 0)
        return;  // gone meanwhile: the document takes the name afresh
    if (!S_ISREG(target.st_mode))
        throwNotAFile(name_);
    const int descriptor = stream_.descriptor();
    struct stat staged {};
    if (::fstat(descriptor, &staged) != 0)
        throwLastError("fstat", name_);
    if (staged.st_uid != target.st_uid || staged.st_gid != target.st_gid) {
        // Who may not give files away keeps the new file as their own.
        [[maybe_unused]] const int given = ::fchown(descriptor, target.st_uid, target.st_gid);
    }
    if (::fchmod(descriptor, target.st_mode & 07777) != 0)
        throwLastError("fchmod", name_);
}

void StagedOutputFile::commit()
{
    if (committed_)
        return;
    try {
        keepTargetsOwnerAndMode();
        stream_.Sync();
        stream_.Close();
        if (::rename(staged_.c_str(), target_.c_str()) != 0)
            throwLastError("rename", name_);
    } catch (...) {
        restage();
        throw;
    }
    committed_ = true;
    stagedIdentity_.reset();
    createdTarget_ = FileStream();
    syncFolder(folderOf(target_));
}

void StagedOutputFile::discard()
{
    if (committed_)
        return;
    removeStaged();
    removeCreatedTarget();
}

}  // namespace sidrel
