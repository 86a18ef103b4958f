#pragma once

#include "registry/Sqlite.h"

#include <filesystem>
#include <memory>
#include <string>

namespace sidrel::ui {

class RegistryKey;

// One registry hive: a tree of keys with typed values, kept in one SQLite
// database file. Every write runs in its own write transaction, so hives
// opened by several processes at once never lose an update. Key and value
// names compare without regard to ASCII letter case, as on Windows.
//
// Used from one thread; keys opened from the hive keep it open.
class RegistryHive : public std::enable_shared_from_this<RegistryHive> {
public:
    // How long a write waits for another process's transaction.
    static constexpr int kBusyTimeoutMs = 30'000;

    // Opens the hive in `file`, making its folder, the file and the tables
    // when missing. `rootName` is the name of the root key
    // ("HKEY_CURRENT_USER"), which the names of all keys start with.
    static std::shared_ptr<RegistryHive> open(const std::filesystem::path& file, std::string rootName);

    // The current user's hive: Tolmek/registry.sqlite in the user's
    // settings folder (UserFolders::configHome()).
    static std::filesystem::path currentUserFile();
    // Opens it; a failure tells the user which file could not be opened and why.
    static std::shared_ptr<RegistryHive> currentUser();

    RegistryKey root(bool writable = true);

    const std::filesystem::path& file() const noexcept { return file_; }
    const std::string& rootName() const noexcept { return rootName_; }
    sqlite3* connection() const noexcept { return connection_.get(); }

    static constexpr std::int64_t kRootId = 1;

private:
    // Only open() makes a hive (through make_shared).
    struct PrivateTag {
        explicit PrivateTag() = default;
    };

public:
    RegistryHive(PrivateTag, std::filesystem::path file, std::string rootName, sqlite::Connection connection);

private:

    std::filesystem::path file_;
    std::string rootName_;
    sqlite::Connection connection_;
};

}  // namespace sidrel::ui
