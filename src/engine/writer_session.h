#pragma once
// One file being written: the writer's own GStreamer pipeline from an appsrc per media kind through
// the encoders and the muxer to the file. It outlives the consumer pipelines that feed it (a producer
// that restarts re-arms the writer's consumer; the file goes on, its timeline continuing where it
// stopped) and it is finished by end-of-stream, never by cutting the pipeline. Engine-internal.
//
// Owned by the writer. Threads: construction, finish(), stop() on the user-interface thread; push(),
// endOfStream() on the feeding streaming threads; rebase() on the user-interface thread while no
// feeding thread runs; videoTime() and the flags from any thread.

#include <gst/gst.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/gst_handles.h"
#include "engine/producer_hub.h"
#include "engine/writer_config.h"

namespace engine {

class WriterSession {
public:
    // Called once, on a streaming thread, when the pipeline fails (disk full, encoder error).
    using ErrorHandler = std::function<void(const QString& reason)>;

    // Builds the pipeline for `layout` and starts it, which creates (or truncates) the file. Throws
    // Error with a sentence naming the file and the cause. `videoTime` receives the end of the video
    // written so far, in nanoseconds.
    WriterSession(const WriterPlan& plan, const StreamLayout& layout, const QString& fileName,
                  bool keepCaptions, std::atomic<GstClockTime>& videoTime, ErrorHandler onError);
    ~WriterSession();
    WriterSession(const WriterSession&) = delete;
    WriterSession& operator=(const WriterSession&) = delete;

    // Hands one buffer of the producer (already on the consumer's timeline) to the file; waits (at
    // most a tenth of a second) while the encoder is more than a few frames behind, then drops it.
    void push(MediaKind kind, GstSample* sample);
    // Later buffers start again at zero (a re-armed consumer): they continue after what was written.
    void rebase();
    // No more media of this kind; once both kinds ended the muxer closes the file.
    void endOfStream(MediaKind kind);
    // Waits until the end of stream has reached the file or `timeout` passes; true when it has.
    bool waitFinished(std::chrono::milliseconds timeout);
    // Stops the pipeline at once and closes the file as far as it got.
    void stop();

    bool finished() const { return finished_.load(); }
    bool failed() const { return failed_.load(); }
    // Buffers dropped because the encoder or the disk could not keep up.
    std::uint64_t dropped() const { return dropped_.load(); }

private:
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void buildVideo(GstBin* bin, GstElement* muxer, const WriterPlan& plan);
    void buildAudio(GstBin* bin, GstElement* muxer, const WriterPlan& plan, int channels);

    const QString fileName_;
    const bool keepCaptions_;
    std::atomic<GstClockTime>& videoTime_;
    ErrorHandler onError_;

    PipelineHandle pipeline_;
    ElementPtr videoSrc_;
    ElementPtr audioSrc_;
    ElementPtr videoLock_;  // capsfilter that keeps the file's picture size when the source changes

    std::mutex mutex_;       // the timeline and the caps below
    GstClockTime base_ = 0;  // added to every timestamp of the current feed
    GstClockTime end_ = 0;   // end of the latest buffer pushed, on the file's timeline
    bool videoLocked_ = false;
    CapsPtr videoCaps_;
    CapsPtr audioCaps_;

    GstSegment videoSegment_{};  // of the stream entering the muxer; its streaming thread only

    std::mutex doneMutex_;
    std::condition_variable done_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> dropped_{0};  // errors from now on are reported through onError_
    std::mutex errorMutex_;
    QString lastError_;
};

}  // namespace engine
