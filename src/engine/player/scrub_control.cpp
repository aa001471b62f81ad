#include "engine/player/scrub_control.h"

namespace engine {

void ScrubControl::end() {
    phase_ = Phase::Idle;
    awaited_ = 0;
    ++ticket_;
}

bool ScrubControl::want(double seconds) {
    latest_ = seconds;
    // The picture on its way comes first.
    return phase_ != Phase::KeyFrame;
}

std::uint64_t ScrubControl::sending(double seconds, double start) {
    const std::uint64_t ticket = ++ticket_;
    phase_ = Phase::KeyFrame;
    onWay_ = seconds;
    start_ = start;
    awaited_ = 0;
    return ticket;
}

std::uint64_t ScrubControl::pictureCame() {
    std::uint64_t ticket = awaited_.load();
    return ticket != 0 && awaited_.compare_exchange_strong(ticket, 0) ? ticket : 0;
}

ScrubControl::Step ScrubControl::keyFrameShown(std::uint64_t ticket, double shownAt, double frame) {
    if (phase_ != Phase::KeyFrame || ticket != ticket_) return Step::None;
    // The bar moved on while this key frame was decoded: show the one for where it is now.
    if (latest_ != onWay_) return Step::KeyFrameAgain;
    // A key frame that covers the start is the exact frame already (every frame of an intra-only
    // file is one): seeking again would only show it twice.
    if (shownAt >= 0.0 && frame > 0.0 && shownAt <= start_ + 1e-6 && start_ < shownAt + frame - 1e-6) {
        phase_ = Phase::Exact;
        return Step::Settled;
    }
    return Step::Exact;
}

}  // namespace engine
