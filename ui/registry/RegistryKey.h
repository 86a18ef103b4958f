#pragma once

#include "registry/RegistryValue.h"
#include "registry/Sqlite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::ui {

class RegistryHive;

// An open registry key: a cheap handle (copies name the same key) to one
// key of a hive, writable or read-only. A path names a key below this one
// with its components separated by backslashes, as in
// "QualifiedSignature\\CertificateRanking"; an empty path names the key
// itself.
//
// Failures are RegistryError: a write through a read-only key, an
// operation on a key that has been deleted, a database failure. When the
// hive's file was found damaged and made afresh, a key is found there again
// by its name (a writable one is made anew), so that its holder goes on.
class RegistryKey {
public:
    RegistryKey(std::shared_ptr<RegistryHive> hive, std::int64_t id, std::string name, bool writable);

    // The full name, starting with the hive's root name.
    const std::string& Name() const noexcept { return name_; }
    bool writable() const noexcept { return writable_; }
    const std::shared_ptr<RegistryHive>& hive() const noexcept { return hive_; }

    // The key at `path`, or nothing when some key on the way is missing.
    std::optional<RegistryKey> OpenSubKey(std::string_view path, bool writable = false) const;
    // Opens the key at `path` for writing, creating the missing keys on the
    // way. Needs a writable key.
    RegistryKey CreateSubKey(std::string_view path) const;
    // Deletes the key at `path`, which must have no subkeys. A missing key is
    // a failure when `throwOnMissing`.
    void DeleteSubKey(std::string_view path, bool throwOnMissing = true) const;
    // Deletes the key at `path` with all its subkeys and values.
    void DeleteSubKeyTree(std::string_view path, bool throwOnMissing = true) const;

    // Names of the direct subkeys, in name order.
    std::vector<std::string> GetSubKeyNames() const;
    // Names of the values, in the order they were first set.
    std::vector<std::string> GetValueNames() const;

    // The value named `name` ("" is the key's default value), or nothing.
    std::optional<RegistryValue> GetValue(std::string_view name) const;
    void SetValue(std::string_view name, const RegistryValue& value) const;
    // True when there was a value to delete.
    bool DeleteValue(std::string_view name) const;

    // Reads the value, passes it to `update` and stores what it returns, all
    // in one write transaction: concurrent updates from other processes
    // queue behind it instead of overwriting it. Returns the stored value.
    RegistryValue UpdateValue(std::string_view name,
                              const std::function<RegistryValue(const std::optional<RegistryValue>&)>& update) const;

private:
    void deleteSubKey(std::string_view path, bool throwOnMissing, bool withSubKeys) const;
    std::vector<std::string> names(const char* select) const;
    void requireWritable() const;
    // A transaction for an operation on this key, in `mode` unless finding
    // the key again needs a write.
    sqlite::Transaction begin(sqlite3* db, sqlite::Transaction::Mode mode) const;
    // The key's id in the hive's current file; fails when it was deleted.
    std::int64_t currentId(sqlite3* db) const;

    std::shared_ptr<RegistryHive> hive_;
    // Of the hive's file of that generation.
    mutable std::int64_t id_;
    mutable std::uint64_t generation_;
    std::string name_;
    bool writable_;
};

// A dialog's own subkey `path` of the settings key, made when missing; none
// without a settings key.
std::optional<RegistryKey> createSubKey(const std::optional<RegistryKey>& key, std::string_view path);

}  // namespace sidrel::ui
