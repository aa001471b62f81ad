#pragma once
// How long the thread that made it went at most without running a short timer: how long a window on
// that thread would have stood still. Counts while the thread processes events (waitUntil does).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace testing_support {

class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

}  // namespace testing_support
