/*
 * Maps a dB level onto the 0..255 scale of a LevelBar and shows the level of a source's last audio
 * track on a bar. The bar is cleared first, so a missing source or a failure leaves it at 0.
 */
#include "shell/level_meter.h"

#include <cmath>
#include <exception>

#include "shell/level_bar.h"
#include "engine/core/level_source.h"

namespace shell {

int levelBarPosition(double levelDb) {
    const double v = (std::isnan(levelDb) || levelDb <= -60.0) ? -60.0 : levelDb;
    // nearbyint under the default rounding mode rounds halves to even.
    const double position = std::nearbyint((v + 60.0) * 255.0 / 60.0);
    // Levels above 0 dB would pass 255, so the result is capped there.
    return static_cast<int>(std::min(position, 255.0));
}

void controlaVu(LevelBar* bar, const engine::LevelSource* source) {
    if (bar == nullptr) return;
    bar->setPosition(0);
    try {
        if (source == nullptr) return;
        const int tracks = source->audioTrackCount();
        const engine::AudioTrackLevel track = source->audioTrack(tracks - 1);
        bar->setPosition(levelBarPosition(track.levelDb));
    } catch (const std::exception&) {
        bar->setPosition(0);  // a routine tick reports nothing
    }
}

}  // namespace shell
