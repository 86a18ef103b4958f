#pragma once

#include "base/Visibility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace sidrel {

// The subscribers of a model's property-change event, called with the
// property's name in the order they subscribed. A handler may subscribe
// and unsubscribe (itself or others) while the event is being raised: one
// removed then is not called any more, one added then is first called by
// the next raise. A handler's failure ends the raise and passes to the
// code that changed the property.
class SIDREL_CXX_API PropertyChangedEvent {
public:
    using Handler = std::function<void(std::string_view propertyName)>;
    // Names one subscription; never 0.
    using Subscription = std::uint64_t;

    PropertyChangedEvent() = default;
    PropertyChangedEvent(const PropertyChangedEvent&) = delete;
    PropertyChangedEvent& operator=(const PropertyChangedEvent&) = delete;
    ~PropertyChangedEvent();

    Subscription subscribe(Handler handler);
    // A subscription that is unknown or already removed is ignored.
    void unsubscribe(Subscription subscription) noexcept;
    void raise(std::string_view propertyName) const;

    std::size_t size() const noexcept { return slots_.size(); }

private:
    struct Slot {
        Subscription id;
        Handler handler;
        bool active = true;
    };

    std::vector<std::shared_ptr<Slot>> slots_;
    Subscription next_ = 1;
};

}  // namespace sidrel
