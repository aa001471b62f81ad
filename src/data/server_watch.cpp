/*
 * Runs a background thread that holds a PostgreSQL session and, every interval or when lookNow
 * asks, sends one statement and reads the first column of its first row, using libpq's
 * non-blocking calls with poll so a stop is seen between short waits. A value is emitted as
 * answered; lost is emitted once at the start of each run of failures, while the thread reopens
 * the session after a doubling delay. Outcomes reach the object's own thread as queued calls
 * tagged with a generation, so anything an ended watch still has in flight is dropped.
 */
#include "data/server_watch.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "data/server_address.h"

namespace data {

namespace {

using Clock = std::chrono::steady_clock;

// Slices of waiting on the socket: a watch being stopped ends within one of them.
constexpr int kSliceMs = 100;

// unique_ptr calls these only for a non-null pointer, so a null from libpq is never finished or
// cleared.
struct SessionDeleter {
    void operator()(PGconn* session) const { PQfinish(session); }
};
using Session = std::unique_ptr<PGconn, SessionDeleter>;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString errorOf(PGconn* session) { return QString::fromUtf8(PQerrorMessage(session)).trimmed(); }

}  // namespace

// Byte arrays copied into the thread, so the C strings handed to libpq stay valid for its whole
// life.
struct ServerWatch::Target {
    QByteArray host, port, user, database, statement;
    int intervalMs = 0;
};

ServerWatch::ServerWatch(QObject* parent) : QObject(parent) {}

ServerWatch::~ServerWatch() { stop(); }

void ServerWatch::start(const QString& address, const QString& statement, int intervalMs) {
    // Any running watch ends first, even when the new address then fails to parse.
    stop();
    const ServerAddress parsed = parseServerAddress(address);
    Target target;
    target.host = parsed.host.toUtf8();
    // A port left out stays empty and reaches libpq as null, which picks its default.
    if (parsed.port > 0) target.port = QByteArray::number(parsed.port);
    target.user = parsed.user.toUtf8();
    target.database = parsed.database.toUtf8();
    target.statement = statement.toUtf8();
    target.intervalMs = intervalMs;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Reset before the thread exists, so a stop or lookNow meant for the old watch does not
        // carry over.
        stopping_ = false;
        lookNow_ = false;
    }
    const int generation = ++generation_;
    thread_ = std::thread([this, target, generation] { run(target, generation); });
}

void ServerWatch::stop() {
    // A second stop, or one before any start, finds nothing to join and returns.
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Outcomes still on their way belong to the watch that ended.
    ++generation_;
}

void ServerWatch::lookNow() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lookNow_ = true;
    }
    wake_.notify_all();
}

void ServerWatch::deliver(int generation, bool ok, const QString& text) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, ok, text] {
            if (generation != generation_) return;
            if (ok) {
                emit answered(text);
            } else {
                emit lost(text);
            }
        },
        Qt::QueuedConnection);
}

void ServerWatch::run(const Target& target, int generation) {
    // Waits until the socket is ready for `forWriting` or reading, the deadline passes (false) or the
    // watch is stopped (false).
    const auto stopping = [this] {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    };
    const auto ready = [&](PGconn* session, bool forWriting, Clock::time_point deadline) {
        while (!stopping()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Example: with 250 ms left, poll waits 100, 100, then 50 ms, checking stopping_
            // before each.
            if (left <= 0) return false;
            pollfd socket{PQsocket(session), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
            if (socket.fd < 0) return false;
            const int n = ::poll(&socket, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
        return false;
    };
    const auto openSession = [&](QString* why) -> Session {
        // expand_dbname is 0 below, so the database name is used only as a name, never read as
        // connection settings.
        const char* keys[] = {"host", "port", "user", "dbname", "application_name", nullptr};
        const auto orNull = [](const QByteArray& value) {
            return value.isEmpty() ? nullptr : value.constData();
        };
        const char* values[] = {orNull(target.host),
                                orNull(target.port),
                                orNull(target.user),
                                orNull(target.database),
                                "varnel",
                                nullptr};
        Session session(PQconnectStartParams(keys, values, 0));
        if (!session) {
            *why = QStringLiteral("out of memory");
            return nullptr;
        }
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLookLimitMs);
        // libpq's connect sequence starts as if PQconnectPoll had asked for writing.
        PostgresPollingStatusType status = PGRES_POLLING_WRITING;
        while (PQstatus(session.get()) != CONNECTION_BAD) {
            if (status == PGRES_POLLING_OK) return session;
            if (status == PGRES_POLLING_FAILED) break;
            // A stop also makes ready false; the message written then is dropped, since run checks
            // stopping_ before delivering.
            if (!ready(session.get(), status == PGRES_POLLING_WRITING, deadline)) {
                *why = QStringLiteral("the server did not answer within %1 s").arg(kLookLimitMs / 1000);
                return nullptr;
            }
            status = PQconnectPoll(session.get());
        }
        *why = errorOf(session.get());
        return nullptr;
    };
    const auto look = [&](PGconn* session, QString* why) -> std::optional<QString> {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLookLimitMs);
        const auto late = [&] {
            *why = QStringLiteral("the server did not answer within %1 s").arg(kLookLimitMs / 1000);
            return std::nullopt;
        };
        // The text may hold several statements, each giving its own result; the loop below reads
        // them all.
        if (PQsendQuery(session, target.statement.constData()) == 0) {
            *why = errorOf(session);
            return std::nullopt;
        }
        // PQflush gives 1 while bytes remain unsent; wait until the socket takes more.
        for (int flushed = PQflush(session); flushed != 0; flushed = PQflush(session)) {
            if (flushed < 0) {
                *why = errorOf(session);
                return std::nullopt;
            }
            if (!ready(session, true, deadline)) return late();
        }
        std::optional<QString> value;
        for (;;) {
            while (PQisBusy(session)) {
                if (!ready(session, false, deadline)) return late();
                if (PQconsumeInput(session) == 0) {
                    *why = errorOf(session);
                    return std::nullopt;
                }
            }
            // A null result ends the answer; it must be reached before the session can send again.
            const Result result(PQgetResult(session));
            if (!result) break;
            if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
                *why = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
                value.reset();
                // The rest of the answer is read all the same, so the session stays usable.
                continue;
            }
            // After a failed statement no later result is taken; otherwise the last one with rows
            // wins, "SELECT 1; SELECT 2" giving "2", and a SQL NULL reads as an empty text.
            if (why->isEmpty() && PQntuples(result.get()) > 0 && PQnfields(result.get()) > 0)
                value = QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
        }
        if (!value && why->isEmpty()) *why = QStringLiteral("the server gave no value");
        return value;
    };

    Session session;
    bool up = true;
    int retryMs = kFirstRetryMs;
    // The first look comes one interval after start unless lookNow asks sooner.
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(target.intervalMs);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_until(lock, due, [this] { return stopping_ || lookNow_; });
            if (stopping_) return;
            // Cleared on waking, so any number of lookNow calls made during a look add only one
            // more.
            lookNow_ = false;
        }
        QString why;
        if (!session) session = openSession(&why);
        std::optional<QString> value;
        if (session) value = look(session.get(), &why);
        // A stop that came during the look drops its outcome.
        if (stopping()) return;
        if (value) {
            up = true;
            retryMs = kFirstRetryMs;
            due = Clock::now() + std::chrono::milliseconds(target.intervalMs);
            deliver(generation, true, *value);
            continue;
        }
        // A session that failed a look is not trusted again: the next look opens a new one.
        session.reset();
        // up makes lost fire once per outage; later failures only reschedule.
        if (up) {
            up = false;
            deliver(generation, false, why);
        }
        due = Clock::now() + std::chrono::milliseconds(retryMs);
        // Each failure doubles the next delay, d, 2d, 4d and so on, until kLongestRetryMs caps it.
        retryMs = std::min(retryMs * 2, kLongestRetryMs);
    }
}

}  // namespace data
