/*
 * Wraps a `RegistryCollection` and tells one optional listener of every change. Adding, removing
 * and reloading or sorting are each bracketed by the listener's about-to and done calls. Each
 * record in the list has a `PropertyChanged` subscription, stored by the record's address, which
 * reports the record's current index. The about-to calls are passed to the collection as
 * callbacks, and the collection decides when they run. Subscriptions are kept in step with the
 * list's contents on every change path, including when an add fails.
 */
#pragma once

#include "registry/RegistryCollection.h"
#include "registry/RegistrySourceListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace sidrel::ui {

// The bindable form of a RegistryCollection: the same list and operations,
// with every change told to one listener (a view's model), including the
// property changes of the records in the list (Record has PropertyChanged(),
// a PropertyChangedEvent), so that a record edited in place shows at once.
template <class Record, class Layout>
class RegistrySource {
public:
    using Collection = RegistryCollection<Record, Layout>;
    using Pointer = typename Collection::Pointer;

    // Subscribes to whatever records the collection holds once it is constructed.
    explicit RegistrySource(RegistryKey key) : list_(std::move(key)) { watchAll(); }
    // Unsubscribing keeps records that outlive the source from calling into a destroyed object.
    ~RegistrySource() { unwatchAll(); }
    RegistrySource(const RegistrySource&) = delete;
    RegistrySource& operator=(const RegistrySource&) = delete;

    // The listener, or none; it must outlive the source or be taken away.
    void setListener(RegistrySourceListener* listener) noexcept { listener_ = listener; }

    std::size_t Count() const noexcept { return list_.Count(); }
    const Pointer& operator[](std::size_t index) const { return list_[index]; }
    std::optional<std::size_t> IndexOf(const Record* record) const noexcept { return list_.IndexOf(record); }

    void Load()
    {
        announceReset([&] {
            // Subscriptions are dropped before `Load` replaces the records, because they are keyed
            // by record address.
            unwatchAll();
            list_.Load();
            watchAll();
        });
    }

    template <class SortKey>
    void ApplySort(SortKey sortKey)
    {
        announceReset([&] { list_.ApplySort(sortKey); });
    }

    void Add(Pointer record)
    {
        if (!record)
            throw ArgumentNullError("record");
        // Duplicates are detected by identity, that is by pointer, not by content.
        if (list_.IndexOf(record.get()))
            throw ArgumentError("Rekord jest już na liście.");
        // The new record goes at the end, so its index is the count before the add.
        const std::size_t index = list_.Count();
        watch(*record);
        try {
            list_.Add(record, [&] {
                if (listener_)
                    listener_->aboutToInsert(index);
            });
        } catch (...) {
            // Undoes the subscription made above, so that a failed add leaves no entry in
            // `subscriptions_`.
            unwatch(*record);
            throw;
        }
        if (listener_)
            listener_->inserted(index);
    }

    void Save(std::size_t index) const { list_.Save(index); }
    void Update(std::size_t index, const typename Collection::Change& change) { list_.Update(index, change); }

    void RemoveAt(std::size_t index)
    {
        // Taken before the removal, so the record can still be unwatched once the list no longer
        // holds it.
        const Pointer record = list_[index];
        list_.RemoveAt(index, [&] {
            if (listener_)
                listener_->aboutToRemove(index);
        });
        unwatch(*record);
        if (listener_)
            listener_->removed(index);
    }

private:
    template <class Change>
    void announceReset(Change change)
    {
        // The listener always receives `reset` after `aboutToReset`, even when the change throws,
        // so a view is never left waiting for the end of a reset.
        if (listener_)
            listener_->aboutToReset();
        try {
            change();
        } catch (...) {
            if (listener_)
                listener_->reset();
            throw;
        }
        if (listener_)
            listener_->reset();
    }

    void watch(Record& record)
    {
        const Record* key = &record;
        // The index is looked up when the event fires, because sorting, adding and removing move
        // records; a record no longer in the list reports nothing.
        subscriptions_[key] = record.PropertyChanged().subscribe([this, key](std::string_view property) {
            if (const auto index = list_.IndexOf(key); index && listener_)
                listener_->changed(*index, property);
        });
    }

    void unwatch(Record& record) noexcept
    {
        // A record without a subscription is ignored, so unwatching twice does no harm.
        if (const auto found = subscriptions_.find(&record); found != subscriptions_.end()) {
            record.PropertyChanged().unsubscribe(found->second);
            subscriptions_.erase(found);
        }
    }

    void watchAll()
    {
        for (std::size_t i = 0; i < list_.Count(); ++i)
            watch(*list_[i]);
    }

    void unwatchAll() noexcept
    {
        for (std::size_t i = 0; i < list_.Count(); ++i)
            unwatch(*list_[i]);
    }

    Collection list_;
    // Maps a record's address to the id that its `PropertyChanged().subscribe` returned, which
    // `unwatch` needs in order to unsubscribe.
    std::map<const Record*, std::uint64_t> subscriptions_;
    RegistrySourceListener* listener_ = nullptr;
};

}  // namespace sidrel::ui
