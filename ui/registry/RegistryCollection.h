#pragma once

#include "base/Error.h"
#include "registry/RegistryRecordStore.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sidrel::ui {

// A list of records kept in the registry below one key (RegistryRecordStore
// says how), held in memory in list order. Records have identity: the list
// holds them by shared pointer, and a caller may keep one and change it;
// Save stores its changes. Every operation that changes the stored list
// stores first and changes the memory list only once that succeeded.
//
// `Layout` turns a record into registry values and back:
//   static void write(const Record&, const RegistryKey& recordKey);
//   static std::shared_ptr<Record> read(const RegistryKey& recordKey);
// where read gives null for a record that cannot be read back (edited by
// hand, another layout): such a record is left out of the list and left
// alone in the registry.
template <class Record, class Layout>
class RegistryCollection {
public:
    using Pointer = std::shared_ptr<Record>;
    // Called by Add and RemoveAt once the registry is written and before
    // the memory list changes (where a view announces the change).
    using BeforeChange = std::function<void()>;

    // Loads the records stored below `key` (writable), in storage order.
    explicit RegistryCollection(RegistryKey key) : store_(std::move(key)) { Load(); }

    // Reads the stored list again, in storage order (the order of adding).
    void Load()
    {
        std::vector<Entry> loaded;
        store_.forEach([&](const std::string& name, const RegistryKey& recordKey) {
            if (Pointer record = Layout::read(recordKey))
                loaded.push_back({std::move(record), name});
        });
        entries_ = std::move(loaded);
    }

    std::size_t Count() const noexcept { return entries_.size(); }
    const Pointer& operator[](std::size_t index) const { return entries_.at(index).record; }

    // The position of this very record (not of an equal one).
    std::optional<std::size_t> IndexOf(const Record* record) const noexcept
    {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [record](const Entry& entry) { return entry.record.get() == record; });
        if (found == entries_.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - entries_.begin());
    }

    // Stores `record` as a new entry and appends it.
    void Add(Pointer record, const BeforeChange& beforeChange = {})
    {
        if (!record)
            throw ArgumentNullError("record");
        if (IndexOf(record.get()))
            throw ArgumentError("Rekord jest już na liście.");
        entries_.reserve(entries_.size() + 1);
        std::string name = store_.add([&](const RegistryKey& recordKey) { Layout::write(*record, recordKey); });
        if (beforeChange)
            beforeChange();
        entries_.push_back({std::move(record), std::move(name)});
    }

    // Stores the record at `index` again, as it is now.
    void Save(std::size_t index) const
    {
        const Entry& entry = entries_.at(index);
        store_.save(entry.name, [&](const RegistryKey& recordKey) { Layout::write(*entry.record, recordKey); });
    }

    // Changes the record at `index` by `change(record, stored)` and stores
    // it, where `stored` is the record as another holder of the list may
    // have stored it since it was loaded (null when deleted or unreadable).
    // The stored record is read, changed and written in one write
    // transaction, so that no change stored meanwhile is lost; `change`
    // must give the same result for the same record and stored record, as
    // the record in memory takes it only once it is stored.
    using Change = std::function<void(Record& record, const Record* stored)>;
    void Update(std::size_t index, const Change& change)
    {
        const Entry& entry = entries_.at(index);
        Pointer stored;
        store_.save(entry.name, [&](const RegistryKey& recordKey) {
            stored = Layout::read(recordKey);
            // The record as it is in memory, read back as a copy to change.
            Layout::write(*entry.record, recordKey);
            const Pointer changed = Layout::read(recordKey);
            if (!changed)
                throw ArgumentError("Rekordu nie można odczytać po zapisaniu.");
            change(*changed, stored.get());
            Layout::write(*changed, recordKey);
        });
        change(*entry.record, stored.get());
    }

    // Deletes the record at `index` from the registry and the list.
    void RemoveAt(std::size_t index, const BeforeChange& beforeChange = {})
    {
        store_.remove(entries_.at(index).name);
        if (beforeChange)
            beforeChange();
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Orders the list ascending by the text `sortKey(record)` gives,
    // compared byte for byte (ordinal order of UTF-8 text); records with
    // equal keys keep their order.
    template <class SortKey>
    void ApplySort(SortKey sortKey)
    {
        std::vector<std::pair<std::string, Entry>> keyed;
        keyed.reserve(entries_.size());
        for (Entry& entry : entries_)
            keyed.emplace_back(sortKey(*entry.record), std::move(entry));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            entries_[i] = std::move(keyed[i].second);
    }

private:
    struct Entry {
        Pointer record;
        std::string name;  // of its subkey
    };

    RegistryRecordStore store_;
    std::vector<Entry> entries_;
};

}  // namespace sidrel::ui
