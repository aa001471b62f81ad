#include "app/desk_events.h"

#include "engine/core/object.h"
#include "engine/core/main_thread.h"
#include "engine/sources/live_source.h"

namespace app {

TEvents::TEvents(std::function<void()> playerEndOfFile) : playerEndOfFile_(std::move(playerEndOfFile)) {}

void TEvents::onEvent(std::int64_t cookie, const QString& /*object*/, const QString& event,
                      const QString& /*detail*/) {
    // Exact name: "eof" or "EOF " are other events, and the live source's or the export
    // writer's end of file is not the player's.
    if (cookie != kCookiePlayer || event != QLatin1String(engine::kEventEof)) return;
    if (playerEndOfFile_) engine::postToUiThread(playerEndOfFile_);
}

}  // namespace app

namespace app {

RecordingEvents::RecordingEvents(std::function<void(const QString&)> failed) : failed_(std::move(failed)) {}

void RecordingEvents::onEvent(std::int64_t /*cookie*/, const QString& /*object*/, const QString& event,
                              const QString& detail) {
    if (event != QLatin1String(engine::kEventError) || !failed_) return;
    engine::postToUiThread([failed = failed_, detail] { failed(detail); });
}

}  // namespace app

namespace app {

LiveDeviceEvents::LiveDeviceEvents(std::function<void(const QString&)> lost) : lost_(std::move(lost)) {}

void LiveDeviceEvents::onEvent(std::int64_t /*cookie*/, const QString& /*object*/, const QString& event,
                               const QString& detail) {
    if (event != QLatin1String(engine::kEventDeviceLost) || !lost_) return;
    engine::postToUiThread([lost = lost_, detail] { lost(detail); });
}

}  // namespace app
