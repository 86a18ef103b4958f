#pragma once

// Needs Qt; only the tests and tools of the UI library include it.
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace sidrel::test {

// Runs the event loop until `condition` holds; false when `timeout` passed
// first. A running loop, not QTest::qWaitFor, which sleeps between turns:
// the embedded browser's own work runs on this loop and would crawl.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(5);
    loop.exec();
    return condition();
}

}  // namespace sidrel::test
