/*
 * Keeps subscribers in shared slots, so that raising can run over a snapshot while handlers change
 * the list.
 */
#include "base/PropertyChangedEvent.h"

#include <algorithm>

namespace sidrel {

PropertyChangedEvent::~PropertyChangedEvent() = default;

PropertyChangedEvent::Subscription PropertyChangedEvent::subscribe(Handler handler)
{
    // Ids count up from 1, one per subscription.
    const Subscription id = next_++;
    slots_.push_back(std::make_shared<Slot>(Slot{id, std::move(handler)}));
    return id;
}

void PropertyChangedEvent::unsubscribe(Subscription subscription) noexcept
{
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [subscription](const auto& slot) { return slot->id == subscription; });
    if (found == slots_.end())
        return;
    // A raise under way holds its own references; the flag stops it there.
    (*found)->active = false;
    slots_.erase(found);
}

void PropertyChangedEvent::raise(std::string_view propertyName) const
{
    if (slots_.empty())
        return;
    // The copy keeps each slot alive if a handler unsubscribes it, and leaves out slots added
    // during this raise.
    const std::vector<std::shared_ptr<Slot>> raised = slots_;
    // Slots removed during this raise are skipped through their cleared flag.
    for (const auto& slot : raised)
        if (slot->active)
            slot->handler(propertyName);
}

}  // namespace sidrel
