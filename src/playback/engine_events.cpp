#include "playback/engine_events.h"

#include "engine/core/object.h"
#include "engine/core/main_thread.h"

namespace playback {

TEvents::TEvents(std::function<void()> stopPlayer) : stopPlayer_(std::move(stopPlayer)) {}

void TEvents::onEvent(std::int64_t cookie, const QString& /*object*/, const QString& event,
                      const QString& /*detail*/) {
    // Exact name: "eof" or "EOF " are other events, and the live source's or the export
    // writer's end of file is not the player's.
    if (cookie != kCookiePlayer || event != QLatin1String(engine::kEventEof)) return;
    if (stopPlayer_) engine::postToUiThread(stopPlayer_);
}

}  // namespace playback
