#pragma once
// One file being written: the writer's own GStreamer pipeline from an appsrc per media kind through
// the encoders and the muxer to the file. It outlives the arms of the consumer that feeds it (a
// producer that restarts re-arms the writer's consumer; the file goes on, its timeline continuing where
// it stopped) and it is finished by end-of-stream, never by cutting the pipeline. Engine-internal.
//
// Owned by the writer. Threads: construction, finish(), stop() on the user-interface thread; push() on
// the producer's streaming threads, endOfStream() on any; rebase() on the user-interface thread while
// the consumer is disarmed; the readings and the flags from any thread.

#include <gst/gst.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/consumers/writer_config.h"
#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"
#include "engine/core/running_pipeline.h"

namespace engine {

// What a recording has written so far, kept by the writer across the sessions of one recording and
// updated by the session's streaming thread; read from any thread without a lock.
struct WriterReadings {
    // End of the video taken for the file, on the file's timeline, in nanoseconds. Counted as the
    // pictures arrive rather than as they leave the encoder or the muxer: those hold pictures back
    // (a muxer interleaving sound may keep half a second), and all of it is written when the file is
    // finished.
    std::atomic<GstClockTime> videoTime{0};
    std::atomic<std::uint64_t> videoFramesEncoded{0};
    // Pictures repeated or left out to keep the frame rate constant: non-zero only when frames were
    // lost before the encoder or the source's timing jumped.
    std::atomic<std::uint64_t> videoFramesRepeated{0};
    std::atomic<std::uint64_t> videoFramesSkipped{0};

    void reset() {
        videoTime = 0;
        videoFramesEncoded = 0;
        videoFramesRepeated = 0;
        videoFramesSkipped = 0;
    }
};

class WriterSession {
public:
    // Called once, on a streaming thread, when the pipeline fails (disk full, encoder error).
    using ErrorHandler = std::function<void(const QString& reason)>;

    // Builds the pipeline for `layout` and starts it, which creates (or truncates) the file. Throws
    // Error with a sentence naming the file and the cause. `readings` (owned by the writer, outliving
    // the session) receives what is written. With `reserveBytes` above 0 the session watches the free
    // space of the file's disk: once less than that is left it ends the file (end of stream, so the
    // muxer still writes its index into the reserve) and reports through `onError`.
    WriterSession(const WriterPlan& plan, const StreamLayout& layout, const QString& fileName,
                  bool keepCaptions, WriterReadings& readings, ErrorHandler onError, qint64 reserveBytes = 0);
    ~WriterSession();
    WriterSession(const WriterSession&) = delete;
    WriterSession& operator=(const WriterSession&) = delete;

    // Hands one buffer of the producer (already on the consumer's timeline, its header ours to change)
    // with its caps to the file; never waits, so it may run on the producer's streaming thread.
    void push(MediaKind kind, BufferPtr buffer, GstCaps* caps);
    // Later buffers start again at zero (a re-armed consumer): they continue after what was written.
    void rebase();
    // No more media of this kind; once both kinds ended the muxer closes the file.
    void endOfStream(MediaKind kind);
    // Waits until the file has been handed its first picture and its first sound, as far as it takes
    // them (true), or `timeout` passes or the file failed (false); for the sound at most `soundAfter`
    // once the picture is there. A stream that ends before any of its media arrived leaves the
    // container a track it cannot describe.
    bool waitFirstMedia(std::chrono::milliseconds timeout, std::chrono::milliseconds soundAfter);
    // Waits until the end of stream has reached the file or `timeout` passes; true when it has.
    bool waitFinished(std::chrono::milliseconds timeout);
    // Stops the pipeline at once and closes the file as far as it got.
    void stop();
    // Takes the frame rate lock's counts of repeated and skipped pictures into the readings; any thread.
    void readRateCounters();

    bool finished() const { return finished_.load(); }
    bool failed() const { return failed_.load(); }
    // The file was ended early because its disk was nearly full.
    bool endedForSpace() const { return lowSpace_.load(); }

private:
    void buildVideo(GstBin* bin, GstElement* muxer, const WriterPlan& plan);
    void buildAudio(GstBin* bin, GstElement* muxer, const WriterPlan& plan, int channels);
    // The file keeps the first picture size and rate of `caps`; under mutex_.
    void lockPictureFormat(GstCaps* caps);
    // A picture entering the video encoder, and one coming out of it; their streaming threads.
    void countEncoded(GstBuffer* buffer);
    void restampEncoded(GstPadProbeInfo* info);
    // Counts `bytes` going to the file and ends the file when the disk's free space falls below the
    // reserve, or when the reserve held beyond the file's end cannot follow it; the file sink's
    // streaming thread.
    void watchSpace(gsize bytes);
    // Keeps the reserve allocated to the file past what is written, so that whatever fills the disk
    // the end of the recording and its index have room. False when the disk has no room left for it.
    bool holdReserve();
    // Gives back what of the reserve the file did not take; once the file is closed.
    void releaseReserve();

    const QString fileName_;
    const bool keepCaptions_;
    WriterReadings& readings_;
    ErrorHandler onError_;
    const qint64 reserveBytes_;
    qint64 unwatchedBytes_;  // written since the last look at the free space; file sink's thread
    // The file, opened beside the file sink to hold the reserve (-1 when the file system cannot).
    int reserveFd_ = -1;
    std::atomic<bool> lowSpace_{false};

    RunningPipeline pipeline_;
    ElementPtr videoSrc_;
    ElementPtr audioSrc_;
    ElementPtr videoLock_;  // capsfilter that keeps the file's picture size when the source changes
    ElementPtr videoRate_;  // videorate, whose counters say what it repeated or left out
    ElementPtr videoEncoder_;

    std::mutex mutex_;       // the timeline and the caps below
    GstClockTime base_ = 0;  // added to every timestamp of the current feed
    GstClockTime end_ = 0;   // end of the latest buffer pushed, on the file's timeline
    bool videoLocked_ = false;
    CapsPtr videoCaps_;
    CapsPtr audioCaps_;

    std::mutex encoderMutex_;
    // Running times of the pictures in the video encoder, oldest first.
    std::deque<GstClockTime> encoderTimes_;
    GstSegment encodedSegment_{};  // of the encoder's output; its streaming thread only

    std::mutex doneMutex_;
    std::condition_variable done_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> pictureTaken_{false};
    std::atomic<bool> soundTaken_{false};
    std::atomic<bool> started_{false};  // errors from now on are reported through onError_
    std::atomic<bool> stopping_{false};
};

}  // namespace engine
