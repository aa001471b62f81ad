#pragma once
// The producer side of one consumer (a preview, an output, the renderer, a writer): its own
// GStreamer pipeline that starts with an appsrc per media kind and continues with the elements its
// owner adds, or, for a writer, a direct hand-over to the owner. Engine-internal.
//
// Ownership: the consumer object owns its core (shared, because the producer's hub holds it while it is
// attached and a delivery may be in flight). close() detaches it and stops its pipeline; after close()
// the core calls nothing of its owner.
//
// Timeline: when armed on a running producer the pipeline runs on the producer's clock with a base time
// moved by the producer's running time at that moment, and every buffer is re-stamped by the same
// offset, so the consumer's media starts at zero and stays in sync with the producer's live timing.
//
// Threads: start(), setMedia(), arm(), close() run on the user-interface thread; push() on the
// producer's streaming threads; fail(), disarm() and the readers on any thread.
//
// The consumers differ in what follows the sources: the output renderer's pipeline ends in the card's
// sink, a preview's in its picture. A writer has no pipeline here: its file's pipeline outlives the
// producer's restarts, so it receives the buffers directly (see the Receiver constructor).

#include <gst/gst.h>

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"
#include "engine/core/running_pipeline.h"

namespace engine {

class ConsumerCore : public std::enable_shared_from_this<ConsumerCore> {
public:
    struct Sources {
        GstElement* video = nullptr;  // appsrc, or nullptr when this consumer takes no video
        GstElement* audio = nullptr;
    };
    // Adds and links the owner's elements after the sources; throws Error when it cannot. Called on
    // every arm, with a fresh pipeline.
    using Builder = std::function<void(GstBin* pipeline, const Sources& sources, const StreamLayout& layout)>;
    // Reports an event of the consumer (kEventStarted, kEventError); any thread.
    using Reporter = std::function<void(const QString& event, const QString& detail)>;

    struct Queues {
        guint64 videoBuffers = 2;                    // frames waiting in the appsrc; older ones are dropped
        GstClockTime audioTime = 200 * GST_MSECOND;  // audio waiting in the appsrc
        // The timeline starts at the first picture received (the first sound when there is no
        // picture) rather than at the producer's present moment when armed: a file then begins with
        // a real picture instead of the first one held over the producer's latency.
        bool zeroAtFirstBuffer = false;
        // The consumer's elements read a picture through its layout description (GstVideoMeta), as
        // the framework's converters and encoders do, so a producer's picture with the decoder's own
        // padding passes as it is. Otherwise such a picture is copied into the plain layout its caps
        // describe, for elements that take the caps' layout on trust (a description typed by the
        // operator may hold any).
        bool readsPictureLayout = false;
    };

    ConsumerCore(QString name, Builder builder, Reporter reporter, Queues queues);

    // A consumer without a pipeline of its own, for an owner whose pipeline outlives the producer's
    // restarts (a writer's file): each arm calls `prepare` with the producer's layout (it may throw
    // Error), and each buffer goes to `receive` on the producer's streaming thread, which must not
    // wait. Of `queues` only the timeline and layout choices apply.
    using Preparer = std::function<void(const StreamLayout& layout)>;
    // `buffer` is a new header on the producer's memory, stamped on this consumer's timeline, the
    // callee's to keep or change; `caps` is borrowed.
    using Receiver = std::function<void(MediaKind kind, BufferPtr buffer, GstCaps* caps)>;
    ConsumerCore(QString name, Preparer prepare, Receiver receive, Reporter reporter, Queues queues);
    ~ConsumerCore();

    // Which media this consumer takes; a running consumer rebuilds its pipeline.
    void setMedia(bool video, bool audio);
    // Builds the pipeline afresh on the running producer (for settings read by the builder); throws
    // Error when it cannot.
    void rebuild();

    // Attaches to `hub`; when the producer runs, the pipeline is built and started before this
    // returns. Throws Error when it cannot be built or started.
    void start(std::shared_ptr<ProducerHub> hub);
    void close();
    // Drops the reporter; the owner calls it (on the user-interface thread) before it goes, as a
    // delivery in flight may still hold the core. A receiver is never called once close() returned.
    void forgetOwner();

    // A preview follows its producer's choice between real time and delayed pictures; set before
    // start().
    void setPreview(bool preview) { preview_ = preview; }
    bool isPreview() const { return preview_; }

    // kStateRunning while attached (also while the producer is stopped), else kStateClosed.
    int state() const { return state_.load(); }
    std::uint64_t videoFrames() const { return videoFrames_.load(); }
    std::uint64_t audioBuffers() const { return audioBuffers_.load(); }

    // The pipeline of the current arm, for the owner to adjust its elements; user-interface thread.
    GstElement* pipeline() const { return pipeline_.get(); }

    // Hub side.
    void arm(const ProducerTiming& timing, const StreamLayout& layout);
    void disarm();
    void push(MediaKind kind, GstSample* sample);
    // Detaches and reports `reason`; a failed consumer stays closed until it is started again.
    void fail(const QString& reason);

private:
    void teardown();
    void report(const QString& event, const QString& detail);

    // Time zero of this consumer's timeline on `timing`: the producer's present moment less its latency.
    static GstClockTime presentOf(const ProducerTiming& timing);

    const QString name_;
    const Builder builder_;
    const Preparer prepare_;
    const Receiver receive_;
    const Queues queues_;

    // Guards what push() uses, against rebuilds and close on the user-interface thread.
    std::mutex mutex_;
    ElementPtr videoSrc_;
    ElementPtr audioSrc_;
    CapsPtr videoCaps_;
    CapsPtr audioCaps_;
    GstClockTime offset_ = 0;
    bool zeroSet_ = false;  // with zeroAtFirstBuffer: offset_ is the first buffer's time
    bool armed_ = false;
    bool takesVideo_ = false;  // what the current arm takes
    bool takesAudio_ = false;

    std::mutex reportMutex_;
    Reporter reporter_;

    RunningPipeline pipeline_;
    std::weak_ptr<ProducerHub> hub_;
    bool wantVideo_ = true;
    bool wantAudio_ = true;
    bool preview_ = false;
    std::atomic<int> state_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> started_{false};
    std::atomic<std::uint64_t> videoFrames_{0};
    std::atomic<std::uint64_t> audioBuffers_{0};
};

}  // namespace engine
