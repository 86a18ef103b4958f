#pragma once

#include "registry/RegistryError.h"
#include "registry/RegistryStoreFile.h"
#include "registry/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sidrel::ui {

class RegistryKey;
struct RegistryStoreCheck;

// One registry hive: a tree of keys with typed values, kept in one SQLite
// database file (RegistryStoreFile: private to its user, a damaged one kept
// aside). Every write runs in its own write transaction, so hives opened by
// several processes at once never lose an update. Key and value names
// compare without regard to ASCII letter case, as on Windows.
//
// The hive holds only settings that can start again empty (the certificate
// ranking, the authorizing-data history): when SQLite finds its file
// damaged, at opening or later, and a second look confirms it, the file is
// moved aside, a fresh one is made and the operation runs again on it.
// Unconfirmed damage (a failed read of a failing disk) fails the operation
// and leaves the file as it is. A file that another program moves, deletes,
// replaces or empties while the hive holds it is let go: the hive goes on
// in the file that its path names then.
//
// Used from one thread; keys opened from the hive keep it open.
class RegistryHive : public std::enable_shared_from_this<RegistryHive> {
public:
    // Opens the hive in `file`, making its folder, the file and the tables
    // when missing. `rootName` is the name of the root key
    // ("HKEY_CURRENT_USER"), which the names of all keys start with.
    static std::shared_ptr<RegistryHive> open(const std::filesystem::path& file, std::string rootName);

    // The current user's hive: Tolmek/registry.sqlite in the user's
    // settings folder (UserFolders::configHome()).
    static std::filesystem::path currentUserFile();
    // Opens it; a failure tells the user which file could not be opened and why.
    static std::shared_ptr<RegistryHive> currentUser();
    // That failure, made in the handler of `failure`.
    static RegistryError currentUserFailure(const std::filesystem::path& file, const RegistryError& failure);

    RegistryKey root(bool writable = true);

    const std::filesystem::path& file() const noexcept { return file_; }
    const std::string& rootName() const noexcept { return rootName_; }
    // The open connection; after a damaged file could not be replaced, an
    // attempt to replace it again. Outside a transaction, when the path
    // names another file than the one open, or none, the file at the path
    // (made when missing).
    sqlite3* connection();

    // Counts the files the hive has held: a key id of an earlier generation
    // names nothing in the current file.
    std::uint64_t generation() const noexcept { return generation_; }

    // Runs `operation`. When SQLite finds the file damaged and no
    // transaction is open around the operation, looks at the file again
    // and, when the damage is confirmed, moves the file aside, makes a fresh
    // one and runs the operation once more; when the file is no longer the
    // store (moved away, emptied), opens the file at the path and runs the
    // operation once more. Inside a transaction the failure goes to the
    // outermost operation, which does that.
    template <class Operation>
    decltype(auto) recovering(Operation&& operation)
    {
        if (connection_ && sqlite3_get_autocommit(connection_.get()) == 0)
            return operation();
        try {
            return operation();
        } catch (const RegistryDamagedError&) {
            replaceDamagedFile();
        } catch (const RegistryStoreLostError&) {
            reopen();
        }
        return operation();
    }

    static constexpr std::int64_t kRootId = 1;

private:
    // Only open() makes a hive (through make_shared).
    struct PrivateTag {
        explicit PrivateTag() = default;
    };

public:
    RegistryHive(PrivateTag, std::filesystem::path file, std::string rootName);

private:
    // Opens the file (under the folder's lock, moving a damaged one aside
    // first when `damagedIdentity` is still what the path names) and makes
    // the tables.
    void connect(const std::optional<RegistryStoreFile::Identity>& damagedIdentity = std::nullopt);
    void replaceDamagedFile();
    // The failure of an operation whose damage the second look at the file
    // did not confirm.
    RegistryError notDamaged(const RegistryStoreCheck& check) const;
    // Lets the open file go for the one at the path.
    void reopen();

    std::filesystem::path file_;
    std::string rootName_;
    sqlite::Connection connection_;
    RegistryStoreFile::Identity identity_{};
    std::uint64_t generation_ = 0;
};

}  // namespace sidrel::ui
