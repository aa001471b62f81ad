/*
 * Checks that TEvents::onEvent, called on a thread of its own, runs its stop callback only for the
 * "EOF" event with cookie 22222, and only later on the application's main thread, never during the
 * call. The other cookies, lower case, a trailing blank and other events of that cookie never call
 * it.
 */
#include "app/desk_events.h"

#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "support/wait.h"

TEST(EngineEvents, OnlyThePlayersEofRunsStopOnTheUiThread) {
    struct Case {
        const char* name;
        std::int64_t cookie;
        const char* event;
        int stops;
    } cases[] = {
        {"player EOF", 22222, "EOF", 1},      {"live EOF", 11111, "EOF", 0},
        {"export EOF", 33333, "EOF", 0},      {"lower case", 22222, "eof", 0},
        {"trailing blank", 22222, "EOF ", 0}, {"other player event", 22222, "started", 0},
    };
    for (const Case& c : cases) {
        int stops = 0;
        QThread* stopThread = nullptr;
        app::TEvents sink([&] {
            ++stops;
            stopThread = QThread::currentThread();
        });
        // The engine delivers on a streaming thread of its own.
        std::thread streaming([&] { sink.onEvent(c.cookie, "Video Player", c.event, {}); });
        streaming.join();
        // The engine thread has already joined here, so onEvent must only have queued the stop.
        EXPECT_EQ(stops, 0) << c.name << ": STOP must not run on the engine thread";
        // Waits five seconds where a stop is expected and 200 ms otherwise, long enough for a stop
        // that should not be queued to show up.
        testing_support::waitUntil([&] { return stops > 0; }, c.stops > 0 ? 5000 : 200);
        EXPECT_EQ(stops, c.stops) << c.name;
        if (c.stops > 0) {
            EXPECT_EQ(stopThread, QCoreApplication::instance()->thread()) << c.name;
        }
    }
}
