#pragma once

#include "registry/RegistryKey.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sidrel::ui {

// Where a list of records lives in the registry: one subkey per record
// below the list's key, named by a ten-digit number that the key hands out
// only once (its value "NextRecord" holds the next one), so that a record
// one process holds is never confused with a newer one of another
// process. Each operation is one transaction: a crash or a second process
// never sees half a record. An operation that meets a damaged file runs
// again on the fresh one (RegistryHive), so a writer may be called twice.
class RegistryRecordStore {
public:
    using Writer = std::function<void(const RegistryKey& recordKey)>;
    using Reader = std::function<void(const std::string& name, const RegistryKey& recordKey)>;

    static constexpr const char* kNextRecordValueName = "NextRecord";

    // `key` must be writable.
    explicit RegistryRecordStore(RegistryKey key);

    const RegistryKey& key() const noexcept { return key_; }

    // Calls `read` for every record subkey in name order, all in one read
    // transaction, so that it sees one state of the list.
    void forEach(const Reader& read) const;
    // Makes a new record subkey, lets `write` fill it, and returns its name.
    std::string add(const Writer& write) const;
    // Lets `write` rewrite the record `name`, making the subkey again when
    // another process deleted it meanwhile; what `write` reads of it there
    // is what is stored, as it runs inside the write transaction.
    void save(const std::string& name, const Writer& write) const;
    // Deletes the record `name`; one that is gone already is no failure.
    void remove(const std::string& name) const;

private:
    std::uint64_t nextNumber() const;

    RegistryKey key_;
};

}  // namespace sidrel::ui
