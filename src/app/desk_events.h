#pragma once
// The program's receiver of engine events. One class serves the live source, the player and
// the export writer, told apart by the cookie each was attached with; of everything the
// engine reports, only the player's end of file acts. The desk makes and attaches them.

#include <cstdint>
#include <functional>

#include "engine/core/event_sink.h"

namespace app {

inline constexpr std::int64_t kCookieLive = 11111;
inline constexpr std::int64_t kCookiePlayer = 22222;
inline constexpr std::int64_t kCookieExport = 33333;
inline constexpr std::int64_t kCookieRecording = 44444;

class TEvents : public engine::EventSink {
public:
    // `playerEndOfFile` runs on the user-interface thread for the player's end of file.
    explicit TEvents(std::function<void()> playerEndOfFile);

    // Called on an engine thread; hands the end of file to the user-interface thread and
    // returns at once.
    void onEvent(std::int64_t cookie, const QString& object, const QString& event,
                 const QString& detail) override;

private:
    std::function<void()> playerEndOfFile_;
};

}  // namespace app

namespace app {

// The recording writer's receiver: a writer that fails on its own (a full disk, a write error, a
// lost source) is a recording the operator must hear about, so its error goes to the user-interface
// thread with the engine's reason.
class RecordingEvents : public engine::EventSink {
public:
    explicit RecordingEvents(std::function<void(const QString& reason)> failed);

    // Called on an engine thread; returns at once.
    void onEvent(std::int64_t cookie, const QString& object, const QString& event,
                 const QString& detail) override;

private:
    std::function<void(const QString& reason)> failed_;
};

}  // namespace app

namespace app {

inline constexpr std::int64_t kCookieLiveDevice = 55555;

// The live source's receiver of a lost device (a capture unplugged while in use): the operator hears
// which device stopped and that the built-in source stands in, on the user-interface thread.
class LiveDeviceEvents : public engine::EventSink {
public:
    explicit LiveDeviceEvents(std::function<void(const QString& message)> lost);

    // Called on an engine thread; returns at once.
    void onEvent(std::int64_t cookie, const QString& object, const QString& event,
                 const QString& detail) override;

private:
    std::function<void(const QString& message)> lost_;
};

}  // namespace app
