#pragma once
// The PostgreSQL server of the shared-catalogue tests: the one scripts/pg-test-server starts for the
// whole test run (a CTest fixture, so ctest alone and scripts/test both have it), started here when a
// test binary is run by hand. Each test gets a database of its own on it, dropped when it is done; a
// test that stops the server makes a private one (PrivateServer).

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <string>

#include "data/connection.h"

namespace testing_support {

inline QString pgServerScript() {
    return qEnvironmentVariable("VARNEL_TEST_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-server");
}

// Runs the server script with `args`; empty on success, else what it printed.
inline QString runPgServerScript(const QStringList& args) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), QStringList{pgServerScript()} + args);
    if (!script.waitForFinished(180000)) return QStringLiteral("the server script did not finish");
    const QString output = QString::fromLocal8Bit(script.readAll());
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("the server script failed") : output;
    return QString();
}

inline bool pgInstalled() { return runPgServerScript({QStringLiteral("bin")}).isEmpty(); }

// The address (without a database) of the server a state file names; empty when there is none.
inline QString addressInState(const QString& state) {
    QFile file(state);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return lines.size() > 1 ? lines[1].trimmed() : QString();
}

// The shared server's address, starting it when this process is run outside ctest. Empty, with
// `why` set, when it cannot be had.
inline QString sharedServerAddress(QString* why) {
    static QString address;
    static QString failure;
    static bool looked = false;
    if (!looked) {
        looked = true;
        const QString state =
            qEnvironmentVariable("VARNEL_TEST_BINARY_DIR") + QStringLiteral("/pg-test-server.state");
        QLockFile lock(state + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        lock.lock();
        address = addressInState(state);
        if (address.isEmpty()) {
            if (!pgInstalled()) {
                failure = QStringLiteral("PostgreSQL is not installed");
            } else {
                failure = runPgServerScript({QStringLiteral("start"), state});
                address = addressInState(state);
                if (address.isEmpty() && failure.isEmpty())
                    failure = QStringLiteral("the test server did not start");
            }
        }
    }
    if (why) *why = failure;
    return address;
}

// Runs `statement` on the server at `address` (a database address); empty on success, else the error.
inline QString serverExec(const QString& address, const QString& statement) {
    data::Connection connection;
    try {
        connection.open(address);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    QSqlQuery query(connection.database());
    return query.exec(statement) ? QString() : query.lastError().text();
}

// A new empty database on a server, dropped (with whoever is still connected) when it goes.
class ServerDatabase {
public:
    explicit ServerDatabase(const QString& serverAddress) : server_(serverAddress) {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("varnel_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        error_ =
            serverExec(server_ + QStringLiteral("/postgres"), QStringLiteral("create database ") + name_);
    }
    ~ServerDatabase() {
        if (error_.isEmpty())
            serverExec(server_ + QStringLiteral("/postgres"),
                       QStringLiteral("drop database if exists %1 with (force)").arg(name_));
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // Empty when the database was made.
    const QString& error() const { return error_; }
    QString address() const { return server_ + QLatin1Char('/') + name_; }
    const QString& name() const { return name_; }

private:
    QString server_;
    QString name_;
    QString error_;
};

// A server of the test's own, for a test that stops and starts it; stopped and removed when it goes.
class PrivateServer {
public:
    PrivateServer() : state_(dir_.filePath(QStringLiteral("server.state"))) {
        error_ = runPgServerScript({QStringLiteral("start"), state_});
        if (error_.isEmpty() && addressInState(state_).isEmpty())
            error_ = QStringLiteral("PostgreSQL is not installed");
        if (error_.isEmpty()) folder_ = readFolder();
    }
    ~PrivateServer() { runPgServerScript({QStringLiteral("stop"), state_}); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const QString& error() const { return error_; }
    QString address() const { return addressInState(state_); }

    // Stops the server at once, as a crash or a pulled cable would look to a desk. The test server
    // commits asynchronously for speed, which a crash may undo (the catalogue's own tables with it); a
    // station's server commits synchronously, so what was committed is made durable first.
    bool stop() {
        if (!serverExec(address() + QStringLiteral("/postgres"), QStringLiteral("checkpoint")).isEmpty())
            return false;
        return pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    // Starts it again on the same port.
    bool start() { return pgCtl({QStringLiteral("start")}); }

private:
    QString readFolder() const {
        QFile file(state_);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readLine()).trimmed();
    }
    bool pgCtl(const QStringList& action) {
        const QString port = address().section(QLatin1Char(':'), -1);
        QStringList command{
            QStringLiteral("-c"),
            QStringLiteral("\"$(bash \"$0\" bin)/pg_ctl\" -D \"$1/data\" -l \"$1/server.log\" -w "
                           "-o \"-p $2 -k $1 -c listen_addresses=127.0.0.1 -c fsync=off\" \"${@:3}\""),
            pgServerScript(), folder_, port};
        command += action;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The server runs as the unprivileged user that made it.
        if (::geteuid() == 0) {
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                      QStringLiteral("bash")} +
                              command);
        } else {
            process.start(QStringLiteral("bash"), command);
        }
        return process.waitForFinished(120000) && process.exitCode() == 0;
    }
    QTemporaryDir dir_;
    QString state_;
    QString folder_;
    QString error_;
};

// Skips a test that needs its own server only where PostgreSQL is not installed; any other failure to
// start one is the test's failure.
#define SKIP_WITHOUT_PRIVATE_SERVER(server)                                                  \
    do {                                                                                     \
        if (!(server).error().isEmpty()) {                                                   \
            if (!testing_support::pgInstalled()) GTEST_SKIP() << (server).error().toStdString(); \
            FAIL() << (server).error().toStdString();                                        \
        }                                                                                    \
    } while (0)

}  // namespace testing_support
