#pragma once
// The owner of each pipeline the engine runs (a live source's capture, a consumer's pipeline, a
// writer's file, a player's item or idle picture): it watches the bus, keeps the first error the
// pipeline reported, hands on level readings and the end of stream, and stops in order — the pipeline
// to NULL so that its streaming threads are gone, then the bus watch off, then the pipeline released.
// Engine-internal.
//
// Threads: the owner's members on one thread at a time; firstError() from any. The handlers run on the
// thread that posted the message, often a streaming thread of this very pipeline, which cannot stop
// its own pipeline: an error handler returns true to have it stopped from a pool thread instead.

#include <gst/gst.h>

#include <QString>
#include <functional>
#include <memory>

#include "engine/core/gst_handles.h"

namespace engine {

class RunningPipeline {
public:
    struct Handlers {
        // An error message; `first` when it is the first since the watch began (that one is kept, for
        // firstError()). Returns whether the pipeline is to be stopped from a pool thread.
        std::function<bool(const QString& text, bool first)> error;
        // The same with the element that posted the error, for owners that tell their branches apart;
        // when set it is called instead of `error`.
        std::function<bool(GstObject* origin, const QString& text, bool first)> errorFrom;
        // End of stream of the whole pipeline (every sink has received it).
        std::function<void()> endOfStream;
        // The peak of each channel (dB) of a reading of a "level" element in the pipeline.
        std::function<void(const double* peaksDb, int channels)> level;
    };

    RunningPipeline() = default;
    // A new, empty pipeline called `name`; nothing watched yet.
    explicit RunningPipeline(const char* name);
    RunningPipeline(RunningPipeline&& other) noexcept = default;
    // Stops the pipeline held before.
    RunningPipeline& operator=(RunningPipeline&& other) noexcept;
    ~RunningPipeline();

    // Watches the bus with `handlers` from now on; once, after the pipeline is built.
    void watch(Handlers handlers);
    GstStateChangeReturn setState(GstState state);
    // The first error reported since the watch began; empty when none.
    QString firstError() const;
    // Stops and releases the pipeline; nothing is reported from then on. Does nothing when empty.
    void stop();

    GstElement* get() const { return pipeline_.get(); }
    GstBin* bin() const { return pipeline_.bin(); }
    explicit operator bool() const { return static_cast<bool>(pipeline_); }

private:
    // What the bus handler reaches; shared with the bus, and at an address that stays when the owner
    // moves.
    struct Watch;
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer data);

    PipelineHandle pipeline_;
    std::shared_ptr<Watch> watch_;
};

}  // namespace engine
