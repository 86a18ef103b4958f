#include "io/StagedOutputFile.h"

#include "base/Error.h"
#include "base/SystemErrorText.h"
#include "io/FileCalls.h"
#include "io/FileErrors.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace sidrel {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// What a hidden file's name holds besides the target's name.
constexpr std::size_t kMaxBaseInStagedName = 200;
constexpr std::size_t kStagedDigits = 16;
constexpr std::string_view kStagedSuffix = ".sidrel";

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

// The system's rule for links in a shared folder such as /tmp (sticky and
// writable by all), which it applies only when fs.protected_symlinks is
// set: another user may have planted the link there to make the signer
// overwrite a file of its own, so it is followed only when it is the
// signer's or the folder owner's.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return false;
    return (status.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || status.st_uid == link.st_uid;
}

// `link` is the refused link, or empty when it is the output itself.
[[noreturn]] void throwForeignLink(const std::string& name, const std::string& link)
{
    throw IoError("Plik podpisany " + name +
                  (link.empty() ? " jest dowiązaniem symbolicznym" : " prowadzi przez dowiązanie symboliczne " + link) +
                  " innego użytkownika w folderze współdzielonym i nie zostanie użyty!");
}

// Puts the components of `path` on `pending`, which is walked from its
// back: the first of them comes next, so a link's text is walked before
// what followed the link.
void pushComponents(std::string_view path, std::vector<std::string>& pending)
{
    const std::size_t end = pending.size();
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(end), std::string(part));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
}

// The file `name` leads to. Every symbolic link on the way, of a folder or
// of the file itself, is followed here, component by component, so that
// each one passes the rule for links in shared folders; the path given
// back holds none. What does not exist is left as written.
std::string followLinks(const std::string& name)
{
    std::vector<std::string> pending;
    pushComponents(name, pending);
    // No link stands in it, so ".." in it is the folder above.
    std::string resolved = !name.empty() && name.front() == '/' ? "" : ".";
    for (int hops = 0; !pending.empty();) {
        std::string path = resolved + "/" + pending.back();
        pending.pop_back();
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            resolved = std::move(path);
            continue;
        }
        if (++hops > kMaxLinks)
            throwOpenError(ELOOP, name, true);
        if (!mayFollow(status, resolved.empty() ? "/" : resolved))
            throwForeignLink(name, hops == 1 && pending.empty() ? std::string() : path);
        const std::string text = linkText(path);
        if (!text.empty() && text.front() == '/')
            resolved.clear();
        pushComponents(text, pending);
    }
    // A name ending in a slash names a folder, as the system reads it: kept
    // so, no file of that name is taken or made.
    const bool folderOnly = name.ends_with('/') || name.ends_with("/.");
    return (resolved.empty() ? "/" : resolved) + (folderOnly ? "/" : "");
}

// The start of a hidden file's name: a dot and the target's name, so that a
// file left by a crash tells whose it was, cut to leave room for the rest
// within a name of 255 bytes.
std::string stagedPrefix(const std::string& target)
{
    std::string base = lastComponentOf(target);
    if (base.size() > kMaxBaseInStagedName) {
        std::size_t cut = kMaxBaseInStagedName;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        base.resize(cut);
    }
    return "." + base + ".";
}

// A hidden name beside `target` no file of the folder is likely to have.
std::string stagedName(const std::string& target, std::random_device& random)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    while (digits.size() < kStagedDigits) {
        const std::uint32_t bits = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            digits += kDigits[(bits >> shift) & 0xF];
    }
    return folderOf(target) + "/" + stagedPrefix(target) + digits + std::string(kStagedSuffix);
}

bool isStagedName(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || !name.ends_with(kStagedSuffix) ||
        name.size() != prefix.size() + kStagedDigits + kStagedSuffix.size())
        return false;
    const std::string_view digits = name.substr(prefix.size(), kStagedDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether the process may replace any user's file in a sticky folder.
bool hasFileOwnersPower() noexcept
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return ::syscall(SYS_capget, &header, data) == 0 &&
           (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// The system's rule for a sticky folder such as /tmp: only the file's
// owner, the folder's owner or a process with CAP_FOWNER may replace a
// file there. Writing it is not enough.
bool mayReplace(const struct stat& target, const std::string& folder)
{
    if (target.st_uid == ::geteuid())
        return true;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_ISVTX) == 0)
        return true;
    return status.st_uid == ::geteuid() || hasFileOwnersPower();
}

[[noreturn]] void throwOthersFile(const std::string& name)
{
    throw IoError("Plik podpisany " + name +
                  " należy do innego użytkownika w folderze współdzielonym i nie może zostać zastąpiony!");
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

struct AclFree {
    void operator()(acl_t acl) const noexcept { ::acl_free(acl); }
};

// What a new file of this user gets in `folder`. A default ACL of the
// folder decides in place of the umask: 0666 less what its owner, mask
// (or group) and other entries withhold. The named entries it grants the
// document took when it was created, and this mode gives them their mask.
// Otherwise 0666 less the umask, which the process can read here without
// setting it; private when it cannot.
mode_t newFileModeIn(const std::string& folder)
{
    const std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> defaults(
        ::acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT));
    mode_t granted = 0;
    // libacl puts the mask, where there is one, in the group bits.
    if (defaults && ::acl_entries(defaults.get()) > 0 && ::acl_equiv_mode(defaults.get(), &granted) >= 0)
        return 0666 & granted;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Umask:"))
            continue;
        const std::size_t digits = line.find_first_of("01234567");
        unsigned mask = 0;
        if (digits != std::string::npos &&
            std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec == std::errc())
            return 0666 & ~static_cast<mode_t>(mask);
    }
    return 0600;
}

// What the document takes over once it has the target's name: the mode
// and owner of the file it replaces, or a new file's mode.
struct Inheritance {
    bool replaces = false;
    mode_t mode = 0600;
    uid_t owner = 0;
    gid_t group = 0;
};

Inheritance inheritanceFrom(const std::string& target, const std::string& name)
{
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
        // None, or gone meanwhile: the document takes the name afresh.
        return Inheritance{false, newFileModeIn(folderOf(target)), 0, 0};
    }
    if (!S_ISREG(status.st_mode))
        throwNotAFile(name);
    return Inheritance{true, status.st_mode & 07777, status.st_uid, status.st_gid};
}

// Who may not give files away keeps the new file as their own, and a file
// system without Unix modes or owners (FAT, many network shares) gives its
// files what it gives them, as cp leaves it: neither fails the signing.
void takeOver(int descriptor, const Inheritance& inheritance) noexcept
{
    struct stat status {};
    if (inheritance.replaces && ::fstat(descriptor, &status) == 0 &&
        (status.st_uid != inheritance.owner || status.st_gid != inheritance.group)) {
        [[maybe_unused]] const int given = ::fchown(descriptor, inheritance.owner, inheritance.group);
    }
    [[maybe_unused]] const int given = ::fchmod(descriptor, inheritance.mode);
}

// Whether a hidden file is in use: its writer holds this lock for as long
// as the file lives. On a file system without locks nothing is locked, and
// nothing is then taken for a crashed run's file either.
bool lockedElsewhere(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

struct FolderCloser {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};

// Removes the hidden files that crashed runs left beside `target`: regular
// files of this user, named as this class names them, that no running
// process holds.
void removeCrashedRunsFiles(const std::string& target) noexcept
{
    const std::string folder = folderOf(target);
    const std::string prefix = stagedPrefix(target);
    const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!isStagedName(entry->d_name, prefix))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const FileStream file = FileStream::FromDescriptor(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), path, false);
        if (file.descriptor() < 0 || ::flock(file.descriptor(), LOCK_EX | LOCK_NB) != 0)
            continue;
        try {
            removeIfStill(path, Identity{named.st_dev, named.st_ino}, path);
        } catch (const IoError&) {
            // Left for another run.
        }
    }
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
        // Refused now rather than once the user has signed.
        if (!mayReplace(status, folderOf(target_)))
            throwOthersFile(name_);
    } else if (errno != ENOENT) {
        throwOpenError(errno, name_, true);
    }
    // The file being written shows that the folder takes new files.
    stage();
    removeCrashedRunsFiles(target_);
}

StagedOutputFile::~StagedOutputFile()
{
    try {
        removeStaged();
    } catch (...) {
        // Destruction never throws; a hidden file left behind holds no
        // document anyone relies on, and a later run removes it.
    }
}

void StagedOutputFile::stage()
{
    if (!stageUnnamed())
        stageNamed();
}

// An unnamed file in the target's folder, where the file system makes one
// and the process can link it later through /proc.
bool StagedOutputFile::stageUnnamed()
{
    if (::access("/proc/self/fd", X_OK) != 0)
        return false;
    const int descriptor =
        FileCalls::current().open(folderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR)
            return false;
        throwOpenError(errno, name_, true);
    }
    stream_ = FileStream::FromDescriptor(descriptor, name_, true);
    // Held for the hidden name the document may get on its way into place.
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    return true;
}

void StagedOutputFile::stageNamed()
{
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string path = stagedName(target_, random);
        const int descriptor = FileCalls::current().open(
            path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            if (errno != EEXIST || attempt == 99)
                throwOpenError(errno, name_, true);
            continue;
        }
        FileStream file = FileStream::FromDescriptor(descriptor, name_, true);
        // Another run may have taken it for a crashed run's file between
        // its creation and the lock; that run removes it.
        const Identity identity = identityOf(descriptor, name_);
        struct stat named {};
        if (lockedElsewhere(descriptor) || ::lstat(path.c_str(), &named) != 0 || named.st_dev != identity.device ||
            named.st_ino != identity.inode) {
            if (attempt == 99)
                throwOpenError(EBUSY, name_, true);
            continue;
        }
        stream_ = std::move(file);
        staged_ = std::move(path);
        stagedIdentity_ = identity;
        return;
    }
}

void StagedOutputFile::removeStaged()
{
    if (stagedIdentity_) {
        removeIfStill(staged_, *stagedIdentity_, name_);
        stagedIdentity_.reset();
    }
    // Closed only now: while open, no other file can take its identity.
    try {
        stream_.Close();
    } catch (const IoError&) {
        // The document is thrown away; what the device failed to store of
        // it does not matter.
    }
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

bool StagedOutputFile::putInPlace(int descriptor, bool targetExists)
{
    if (stagedIdentity_) {
        if (FileCalls::current().rename(staged_.c_str(), target_.c_str()) != 0)
            throwLastError("rename", name_);
        return true;
    }
    const std::string unnamed = "/proc/self/fd/" + std::to_string(descriptor);
    if (!targetExists) {
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        throwLastError("linkat", name_);
    }
    // A link never replaces a name: the complete document gets a hidden
    // one first, which then takes the target's place.
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        const std::string hidden = stagedName(target_, random);
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST || attempt == 99)
                throwLastError("linkat", name_);
            continue;
        }
        if (FileCalls::current().rename(hidden.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            try {
                removeIfStill(hidden, identityOf(descriptor, name_), name_);
            } catch (const IoError&) {
                // Locked by `descriptor` until it closes; a later run
                // removes it.
            }
            errno = error;
            throwLastError("rename", name_);
        }
        return true;
    }
}

void StagedOutputFile::commit()
{
    if (committed_)
        return;
    // Open until the document is in place: it holds the lock and, for an
    // unnamed file, the file itself, and it is how the document gets its
    // mode once it has the target's name.
    FileStream held;
    Inheritance inheritance;
    try {
        stream_.Sync();
        held = FileStream::FromDescriptor(::fcntl(stream_.descriptor(), F_DUPFD_CLOEXEC, 0), name_, false);
        if (held.descriptor() < 0)
            throwLastError("fcntl", name_);
        stream_.Close();
        inheritance = inheritanceFrom(target_, name_);
        if (!putInPlace(held.descriptor(), inheritance.replaces)) {
            // A file took the name meanwhile: replaced as any earlier one.
            inheritance = inheritanceFrom(target_, name_);
            putInPlace(held.descriptor(), true);
        }
    } catch (...) {
        restage();
        throw;
    }
    committed_ = true;
    stagedIdentity_.reset();
    // Only now: a name others may read is never the document's before the
    // target's name is.
    takeOver(held.descriptor(), inheritance);
    syncFolder(folderOf(target_));
}

void StagedOutputFile::discard()
{
    if (committed_)
        return;
    removeStaged();
}

}  // namespace sidrel
