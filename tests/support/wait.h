#pragma once
// Waiting on conditions with a deadline while the event loop keeps running, so queued
// calls from engine threads are delivered. Never a bare sleep.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace testing_support {

// Processes events until `condition` holds or `timeoutMs` passes; returns the last result.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace testing_support
