/*
 * Checks how PropertyChangedEvent treats subscribing and unsubscribing from inside a handler while
 * raise runs.
 */
#include "base/PropertyChangedEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sidrel {
namespace {

TEST(PropertyChangedEventTest, ChangesMadeDuringARaiseApplyFromThatMoment)
{
    PropertyChangedEvent event;
    std::vector<std::string> calls;
    // Declared first so the handler can capture it by reference and read the id that subscribe
    // returns.
    PropertyChangedEvent::Subscription self = 0;
    self = event.subscribe([&](std::string_view name) {
        calls.push_back("once:" + std::string(name));
        event.unsubscribe(self);
        event.subscribe([&](std::string_view later) { calls.push_back("added:" + std::string(later)); });
    });
    event.subscribe([&](std::string_view name) { calls.push_back("kept:" + std::string(name)); });

    event.raise("A");
    event.raise("B");
    // In the raise of A the first handler removes itself and adds another; kept still runs for A,
    // while the added one first runs for B.
    EXPECT_EQ(calls, (std::vector<std::string>{"once:A", "kept:A", "kept:B", "added:B"}));
    EXPECT_EQ(event.size(), 2u);
    // Removing an id that is gone or never existed changes nothing, so the size stays 2.
    event.unsubscribe(self);  // gone already: ignored
    event.unsubscribe(12345);
    EXPECT_EQ(event.size(), 2u);
}

}  // namespace
}  // namespace sidrel
