#pragma once
// Looks at a server catalogue every few seconds from a thread of its own, so that a server that
// stopped answering (a pulled cable, a host that drops every packet) is waited on there and never by
// the window. Each look runs one statement giving one value (a change mark) on a session of its own,
// with a time limit on connecting and one on the answer. While the server is away it tries again
// after 3 s, then after twice as long each time, up to half a minute. Owned by whoever holds the
// catalogue's connection; its signals arrive on the thread that made it.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace data {

class ServerWatch : public QObject {
    Q_OBJECT
public:
    // How long a look may take to connect, and then to be answered.
    static constexpr int kLookLimitMs = 5000;
    static constexpr int kFirstRetryMs = 3000;
    static constexpr int kLongestRetryMs = 30000;

    explicit ServerWatch(QObject* parent = nullptr);
    // Stops the thread.
    ~ServerWatch() override;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Looks at the server catalogue `address` (postgresql://…) with `statement` every `intervalMs`,
    // the first time one interval from now. A watch already running stops first. Throws DatabaseError
    // for an address that is not one.
    void start(const QString& address, const QString& statement, int intervalMs);
    // Stops looking; returns once the thread has ended (within a fraction of a second).
    void stop();
    // The next look now rather than when it is due.
    void lookNow();
    bool isRunning() const { return thread_.joinable(); }

signals:
    // A look was answered with `value`.
    void answered(const QString& value);
    // A look got no answer in time, or was refused: once, until a look is answered again.
    void lost(const QString& why);

private:
    struct Target;
    void run(const Target& target, int generation);
    // Delivers a look's outcome on the watch's own thread, unless the watch was restarted meanwhile.
    void deliver(int generation, bool ok, const QString& text);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // under mutex_
    bool lookNow_ = false;   // under mutex_
    int generation_ = 0;     // on the owner's thread
};

}  // namespace data
