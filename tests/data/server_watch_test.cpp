// The watch that looks at a server catalogue from its own thread: the value each look gets from a real
// server, and servers that cannot be had (one that takes the connection and never answers, a closed
// port, a missing database), told once while the calling thread runs on.

#include "data/server_watch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "support/catalogue_server.h"
#include "support/stall_meter.h"
#include "support/wait.h"

using data::ServerWatch;
using testing_support::waitUntil;

namespace {

// A loopback port that takes connections (the system completes them) and never reads or answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(fd_, 16) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port nobody listens on (taken and let go again).
int closedPort() {
    const SilentListener taken;
    return taken.port();
}

QString shared(QString* why) { return testing_support::sharedServerAddress(why); }

#define SERVER_OR_SKIP(address, why)                                                  \
    do {                                                                              \
        if ((address).isEmpty()) {                                                    \
            if (!testing_support::pgInstalled()) GTEST_SKIP() << (why).toStdString(); \
            FAIL() << (why).toStdString();                                            \
        }                                                                             \
    } while (0)

TEST(ServerWatch, EveryLookGetsTheStatementsValueFromARealServer) {
    QString why;
    const QString server = shared(&why);
    SERVER_OR_SKIP(server, why);
    ServerWatch watch;
    QSignalSpy answered(&watch, &ServerWatch::answered);
    QSignalSpy lost(&watch, &ServerWatch::lost);
    watch.start(server + "/postgres", "select 'mark ' || 1", 50);
    ASSERT_TRUE(waitUntil([&] { return answered.size() >= 3; }, 10000));
    EXPECT_EQ(answered[0][0].toString(), "mark 1");
    EXPECT_TRUE(lost.isEmpty());
    watch.stop();
    const qsizetype seen = answered.size();
    // A stopped watch says nothing more, not even what was on its way.
    QCoreApplication::processEvents();
    EXPECT_EQ(answered.size(), seen);
}

TEST(ServerWatch, AServerThatCannotBeHadIsToldOnceWhileTheCallerRunsOn) {
    QString why;
    const QString server = shared(&why);
    SERVER_OR_SKIP(server, why);
    const SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    struct Case {
        const char* name;
        QString address;
        const char* says;
    } cases[] = {
        {"a host that takes the connection and never answers",
         QString("postgresql://varnel@127.0.0.1:%1/catalogue").arg(silent.port()), "did not answer"},
        {"a port nobody listens on", QString("postgresql://varnel@127.0.0.1:%1/catalogue").arg(closedPort()),
         "refused"},
        {"a database the server does not have", server + "/varnel_no_such_catalogue", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerWatch watch;
        QSignalSpy answered(&watch, &ServerWatch::answered);
        QSignalSpy lost(&watch, &ServerWatch::lost);
        const testing_support::StallMeter meter;
        watch.start(c.address, "select 1", 50);
        ASSERT_TRUE(waitUntil([&] { return lost.size() > 0; }, 15000));
        EXPECT_TRUE(lost[0][0].toString().contains(c.says)) << lost[0][0].toString().toStdString();
        EXPECT_EQ(lost.size(), 1);
        EXPECT_TRUE(answered.isEmpty());
        // Stopping in the middle of a try does not wait for the try's time limit.
        watch.lookNow();
        QElapsedTimer stopping;
        stopping.start();
        watch.stop();
        EXPECT_LT(stopping.elapsed(), 1000);
        EXPECT_LT(meter.longestMs(), 1000) << "the caller's thread stood still";
        std::printf("[ MEASURED ] %s: the caller's thread stood still at most %lld ms\n", c.name,
                    static_cast<long long>(meter.longestMs()));
    }
}

}  // namespace
