#pragma once
// One pipeline of the player: a playlist item decoded, or the idle picture (colour bars or black with
// silence), converted to the player's output formats and handed out sample by sample through appsinks
// that synchronise to the clock, so the media comes out in real time. Engine-internal.
//
// Stream layout: always one video and one audio stream. An item without audio gets silence, one
// without video gets black, so consumers keep the same layout whatever plays.
//
// Sources an item accepts (its text is handed over unchanged):
//  - the path of a regular file;
//  - a URI GStreamer can read ("file:///...", "rtsp://...", "udp://...", "http://..."), with "://";
//  - a pipeline description in gst-launch syntax ("videotestsrc is-live=true ! videoconvert") whose one
//    unconnected output is decoded like a file. Descriptions that contain a sink element are refused:
//    a catalogue text must never make the player write anywhere.
//
// Threads: the owner calls the members on one thread at a time (it serialises them); the callbacks run
// on GStreamer's streaming threads and must not call back into this object.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/core/formats.h"
#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"
#include "engine/core/running_pipeline.h"

namespace engine {

class PlayerPipeline {
public:
    // Where a seek lands: on the frame at the time asked for, or on the key frame at or before it,
    // which needs no decoding of the pictures in between.
    enum class Landing { Exact, KeyFrameBefore };

    struct Callbacks {
        // A sample reached its appsink: rendered at its time (`preroll` false) or held as the picture
        // of a paused pipeline (`preroll` true). `sink` is the appsink, for its base time.
        std::function<void(MediaKind kind, GstSample* sample, GstElement* sink, bool preroll)> sample;
        // Every stream of the item reached its end (or the stop position of the last seek).
        std::function<void()> ended;
        // The pipeline failed after it was opened.
        std::function<void(const QString& reason)> failed;
        // Peak levels in dB of the item's audio, per channel, every measuring interval.
        std::function<void(const double* peaksDb, int channels)> level;
    };

    // Builds the pipeline for an item; nothing runs yet. Throws Error when the source cannot be
    // used (a missing file, a description that does not parse or that writes somewhere).
    static std::unique_ptr<PlayerPipeline> forItem(const QString& source, const VideoFormat& video,
                                                   const AudioFormat& audio, Callbacks callbacks);
    // The idle picture: colour bars when `bars`, else black; with silence. Throws Error.
    static std::unique_ptr<PlayerPipeline> forBackground(bool bars, const VideoFormat& video,
                                                         const AudioFormat& audio, Callbacks callbacks);

    ~PlayerPipeline();
    PlayerPipeline(const PlayerPipeline&) = delete;
    PlayerPipeline& operator=(const PlayerPipeline&) = delete;

    // Opens the source and waits, at most `wait`, for the first picture (paused). Returns false with
    // the reason when it cannot open. A live source (a stream) has nothing to wait for.
    bool open(GstClockTime wait, QString* reason);
    void play();
    void pause();
    // Flushing seek to `start` (seconds), landing as asked; playback stops at `stop` (seconds), or at
    // the end when `stop` is negative. With `wait`, returns once the new picture is there (paused
    // pipelines), bounded. Returns false when the source cannot seek.
    bool seek(double start, double stop, bool wait, Landing landing = Landing::Exact);
    // A seek (or a pause) is still on its way: the sinks have not yet received their first picture
    // or sound from the new place, nor the end of the stream there.
    bool seeking() const;
    // Length the pipeline knows (seconds), or a negative value.
    double duration() const;

    bool isLive() const { return live_; }
    bool hasItemAudio() const { return realAudio_.load(); }
    bool hasItemVideo() const { return realVideo_.load(); }
    // Seconds each picture of the item's video lasts, or 0 when the rate is unknown or variable.
    double frameDuration() const { return frameDuration_.load(); }
    // Whether silence or black stands in for a missing stream of the item.
    bool usesStandIn() const { return !realAudio_.load() || !realVideo_.load(); }

private:
    PlayerPipeline(Callbacks callbacks, bool item);

    void buildTail(const VideoFormat& video, const AudioFormat& audio);
    void addDecoder(const QString& source);
    void addStandIns();
    bool waitForPicture(GstClockTime wait, QString* reason);
    void watchBus();

    static void onElementAdded(GstBin* pipeline, GstBin* bin, GstElement* element, gpointer data);
    static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer data);
    static void onNoMorePads(GstElement* decoder, gpointer data);
    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer data);
    static GstFlowReturn onNewPreroll(GstAppSink* sink, gpointer data);
    static void onEos(GstAppSink* sink, gpointer data);

    const Callbacks callbacks_;
    const bool item_;
    RunningPipeline pipeline_;
    ElementPtr videoIn_;  // first element of each branch; the decoder or a stand-in links to it
    ElementPtr audioIn_;
    ElementPtr videoSink_;
    ElementPtr audioSink_;
    std::mutex linkMutex_;
    std::atomic<bool> realVideo_{false};
    std::atomic<double> frameDuration_{0.0};
    std::atomic<bool> realAudio_{false};
    std::atomic<bool> opening_{false};
    std::atomic<bool> unboundedStandIn_{false};
    std::atomic<bool> endReported_{false};
    bool live_ = false;
};

}  // namespace engine
