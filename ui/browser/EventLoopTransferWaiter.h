#pragma once

#include "net/HttpTransfer.h"

#include <chrono>
#include <functional>

namespace sidrel::ui {

// Waits on an HTTP transfer (HttpRequest::waitFor) in an event loop that
// moves the transfer on from a timer, so the thread's windows take input
// meanwhile. A timer fires in every event loop of its thread: a modal
// window opened during the wait (a page's box, a certificate window) runs
// a loop of its own, and the transfer goes on in it, for as long as it
// stays open.
class EventLoopTransferWaiter {
public:
    // How often the transfer is moved on.
    static constexpr std::chrono::milliseconds kInterval{5};

    // `cancelled` is asked before each move; once it holds, the wait ends
    // as a cancel.
    explicit EventLoopTransferWaiter(std::function<bool()> cancelled);

    // Returns once the transfer has ended (true) or was cancelled (false);
    // a modal window opened meanwhile has closed by then.
    bool operator()(HttpTransfer& transfer) const;

private:
    std::function<bool()> cancelled_;
};

}  // namespace sidrel::ui
