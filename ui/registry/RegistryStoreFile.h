#pragma once

#include "registry/RegistryStorePolicy.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sidrel {
class DateTime;
}  // namespace sidrel

namespace sidrel::ui {

// The database file of a registry hive on disk, made and kept as
// RegistryStorePolicy says: private to its user from the moment it exists
// (the folders made for it and its own folder kFolderMode, the file and
// SQLite's companion files kFileMode; folders above its own that exist
// already keep their mode), and when SQLite finds it damaged, moved aside
// with its companions under a name of its own in the same folder: kept,
// never deleted.
//
// Failures are RegistryError naming the file or folder.
class RegistryStoreFile {
public:
    // Beside "x.sqlite": its rollback journal, write-ahead log and its index.
    static constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

    // Which file a path leads to.
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };

    // While it lives, no other process prepares or moves aside a store of
    // the same folder, which must exist (a lock on the folder; where the
    // file system has no such lock, the identity check before a move stands
    // alone). A shared lock only keeps the store where it is: several
    // processes may hold one at once.
    class FolderLock {
    public:
        enum class Mode { Exclusive, Shared };
        explicit FolderLock(const std::filesystem::path& file, Mode mode = Mode::Exclusive);
        ~FolderLock();
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;

    private:
        int folder_ = -1;
    };

    // Makes the file's folder, and those missing above it, private.
    static void makeFolder(const std::filesystem::path& file);

    // Makes the file when missing or empty, or narrows the one there and
    // its companions, in a folder that exists. Gives its identity.
    static Identity prepare(const std::filesystem::path& file);

    // The identity of what `file` names now; none when nothing.
    static std::optional<Identity> identity(const std::filesystem::path& file);

    // Moves `file` and its companions aside under the damaged name for the
    // local time `now`, and gives the new name of the file.
    static std::filesystem::path moveAside(const std::filesystem::path& file, const DateTime& now);
};

}  // namespace sidrel::ui
