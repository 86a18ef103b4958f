#pragma once

#include "net/HttpTransfer.h"

#include <chrono>
#include <functional>
#include <thread>

namespace sidrel::test {

// Waits on a transfer as a caller's own loop does (HttpRequest::waitFor):
// advances it every few milliseconds until it ends. `goOn`, asked before
// each turn, cancels the transfer by saying false.
inline bool advanceUntilDone(HttpTransfer& transfer, const std::function<bool()>& goOn = {})
{
    for (;;) {
        if (goOn && !goOn())
            return false;
        if (!transfer.advance())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace sidrel::test
