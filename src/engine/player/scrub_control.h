#pragma once
// The player's scrubbing (a position bar dragged): a key-frame seek goes out at once and shows the
// key frame at or before the target; once its picture is out (or it stalls), the player settles on
// the exact frame of the latest target, unless the bar moved on meanwhile, when the next key frame is
// the one for where it is now. This keeps the state and makes the decisions; the player does the
// seeks. Engine-internal.
//
// Threads: under the player's control lock, except pictureCame() (streaming threads).

#include <atomic>
#include <cstdint>

namespace engine {

class ScrubControl {
public:
    // What follows the picture of a key-frame seek.
    enum class Step {
        None,           // a stale follow-up (another seek came since): nothing to do
        KeyFrameAgain,  // the bar moved on: a key-frame seek to latest()
        Settled,        // the key frame is the exact frame of the start already
        Exact           // an exact seek to latest(), then exactSent()
    };

    // Ends any scrub; follow-ups still queued for it find nothing to do.
    void end();
    // A scrub to `seconds`; true when a key-frame seek is to go out now, false when one is on its way
    // (the latest target is taken up when its picture is out).
    bool want(double seconds);
    // A key-frame seek for `seconds` that starts at `start` (the target kept within the item) goes
    // out; returns its ticket.
    std::uint64_t sending(double seconds, double start);
    // The seek of `ticket` is out and its flush done: the next picture is its key frame.
    void sent(std::uint64_t ticket) { awaited_ = ticket; }
    // A picture was delivered: the ticket of the key-frame seek it answers, once; 0 otherwise.
    std::uint64_t pictureCame();
    // The picture of `ticket` was shown at `shownAt` (stream seconds; negative when none came in
    // time), in a stream whose frames last `frame` seconds (0: unknown).
    Step keyFrameShown(std::uint64_t ticket, double shownAt, double frame);
    // The exact seek of Step::Exact went out.
    void exactSent() { phase_ = Phase::Exact; }

    bool keyFrameOnWay() const { return phase_ == Phase::KeyFrame; }
    // The key-frame seek of `ticket` is the latest and its picture has not been taken up yet.
    bool awaiting(std::uint64_t ticket) const { return phase_ == Phase::KeyFrame && ticket == ticket_; }
    double latest() const { return latest_; }
    double start() const { return start_; }

private:
    enum class Phase { Idle, KeyFrame, Exact };
    Phase phase_ = Phase::Idle;
    double latest_ = 0.0;  // latest target asked for
    double onWay_ = 0.0;   // target of the key-frame seek on its way
    double start_ = 0.0;   // where that seek was asked to start
    std::uint64_t ticket_ = 0;
    // Ticket of the key-frame seek whose first picture is awaited; 0 when none.
    std::atomic<std::uint64_t> awaited_{0};
};

}  // namespace engine
