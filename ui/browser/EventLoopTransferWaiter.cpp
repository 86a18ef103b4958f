#include "browser/EventLoopTransferWaiter.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace sidrel::ui {

EventLoopTransferWaiter::EventLoopTransferWaiter(std::function<bool()> cancelled) : cancelled_(std::move(cancelled))
{
}

bool EventLoopTransferWaiter::operator()(HttpTransfer& transfer) const
{
    QEventLoop loop;
    QTimer turn;
    bool waiting = true;
    // Once the transfer has ended the timer stops: a window still open over
    // the loop keeps it from returning, not from ending.
    const auto move = [&] {
        if (cancelled_() || !transfer.advance()) {
            waiting = false;
            turn.stop();
            loop.quit();
        }
    };
    move();
    if (waiting) {
        QObject::connect(&turn, &QTimer::timeout, &loop, move);
        turn.start(kInterval);
        loop.exec();
    }
    return !cancelled_();
}

}  // namespace sidrel::ui
