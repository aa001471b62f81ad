#pragma once
// A writer: records what a producer (the live source, the player) delivers into a media file. It is a
// consumer like the previews, so it starts, stops and fails without disturbing the producer or the
// other consumers, and it receives the producer's buffers by reference. The container and codecs come
// from its configuration (writer_config.h), changed by the codec setup or by the parameter text given
// with the output file.
//
// The program owns its writers for the whole run; destroying a writer that is recording finishes the
// file first. Members are called on the user-interface thread; state() and the "stat::" properties may
// be read from any thread, "stat::video_time" without taking a lock.
//
// Properties: "play_while_rec" is kept and has no effect (previews always go on while recording);
// "embed_cc" ("true"/"1", the default) keeps the closed captions the source carries with its pictures
// so that encoders that carry captions (x264enc: CEA-708 in the H.264 stream) write them; "false"/"0"
// leaves them out. The built-in test pattern carries captions while the live source captures them, so
// a recording of it plays back with them.
// "rate_control" and "pull_mode" are kept for the callers that set them: a writer always follows the
// producer's own pace. "stat::video_time" is the video recorded so far in seconds ("12.345"): every
// picture the writer has taken, all of which are in the file once it is finished (the encoder and
// the muxer may still hold some of them while recording).
// "stat::video_frames" counts the pictures received from the producer, "stat::video_frames_written"
// those handed to the encoder, and "stat::video_frames_repeated" / "stat::video_frames_skipped" the
// pictures repeated or left out to keep the file's frame rate constant (both 0 unless frames were
// lost on the way or the source's timing jumped). The readings stay after close() until the next start.
// "replace_when_complete" ("true"/"1"; default "false") writes the file under a temporary name beside
// it and gives it its name only when it is finished whole, replacing a file of that name; a recording
// that fails (a full disk, a broken feed) leaves the earlier file as it was and no temporary one. The
// default writes under the name itself, so a recording cut by a crash is still there to be read.
//
// Formats (side 1, output): the whole format table. Until one is set the file takes the producer's
// own picture size, rate and sound; once set, the next file is scaled (with borders) and re-timed to
// the video format and resampled to the audio format's rate and channels.

#include <QString>
#include <memory>

#include "engine/core/format_control.h"
#include "engine/core/object.h"

namespace engine {

class WriterConfig;

inline constexpr const char* kPropPlayWhileRec = "play_while_rec";
inline constexpr const char* kPropEmbedCc = "embed_cc";
inline constexpr const char* kPropStatVideoTime = "stat::video_time";
inline constexpr const char* kPropStatVideoFramesWritten = "stat::video_frames_written";
inline constexpr const char* kPropStatVideoFramesRepeated = "stat::video_frames_repeated";
inline constexpr const char* kPropStatVideoFramesSkipped = "stat::video_frames_skipped";
inline constexpr const char* kPropReplaceWhenComplete = "replace_when_complete";
// "false": a close right after the start does not wait for the source's first picture and sound. For a
// source that may be paused (the player), where none may come and the wait would hold the caller.
inline constexpr const char* kPropWaitFirstMedia = "wait_first_media";

class Writer : public Object, public FormatControl {
public:
    // Longest time close() waits for the end of the media to reach the file before it stops the
    // pipeline anyway; the containers offered stay readable either way.
    static constexpr int kCloseWaitMs = 5000;

    // Default configuration (AVI, H.264, PCM). Throws Error when the engine cannot record at all.
    Writer();
    ~Writer() override;

    // Sets the file to write and a parameter text for the configuration (grammar: writer_config.h),
    // checked and applied before anything else: an unknown key or a bad value throws Error naming it
    // and changes nothing. When the text names no format and the file's extension belongs to another
    // container than the configured one, that container is taken with its own codecs.
    //  - Not recording: the file is written by the next start().
    //  - Recording, with a file name: the current file is finished and recording goes on into the new
    //    one at once.
    //  - Recording, with an empty file name and an empty text: the current file is finished (as by
    //    close()); the writer is then not running.
    //  - An empty file name with a text only changes the configuration.
    void setOutput(const QString& fileName, const QString& parameters);
    QString outputFile() const;

    // Bytes one second of recording takes with the configuration as it stands: the encoders' own rates
    // where they have one, generous figures for those without (intra-frame codecs, PCM as eight
    // channels would be eight times more; stereo is taken). For checking the free space before a
    // recording.
    qint64 estimatedBytesPerSecond() const;
    // Free space a recording leaves on its disk: when less is left the writer ends the file, which
    // then still takes its index and length, and reports an error naming the folder. The larger of
    // this and a few seconds of the estimated rate.
    static constexpr qint64 kMinimumReserveBytes = 8 * 1024 * 1024;
    qint64 reserveBytes() const;

    // The configuration, for the codec setup; changes apply to the next file.
    WriterConfig& configuration();
    const WriterConfig& configuration() const;

    // Starts writing what `source` delivers into the output file (created, or overwritten). Starting
    // on the producer the writer already records does nothing. Throws Error with a sentence naming the
    // file and the cause when it cannot (no output file, missing folder, a file that cannot be written,
    // an encoder that is missing or refuses its settings); the writer is then not running.
    void start(Object* source) override;
    // Finishes the file: end-of-stream through the writer's pipeline, waiting at most kCloseWaitMs.
    // Right after the start it first waits (briefly) for the source's first picture and sound, so the
    // file holds them.
    void close() override;
    // kStateRunning while writing; kStatePaused while the producer is stopped during a recording (it
    // goes on into the same file when the producer runs again); else kStateClosed.
    int state() const override;

    // The file's formats; side 1 only (side 0 has no entries). Setting one applies to the next file.
    int videoFormatCount(int side) const override;
    VideoFormat videoFormatAt(int side, int index) const override;
    VideoFormat currentVideoFormat(int side, int* index = nullptr) const override;
    void setVideoFormat(int side, const VideoFormat& format) override;
    int audioFormatCount(int side) const override;
    AudioFormat audioFormatAt(int side, int index) const override;
    AudioFormat currentAudioFormat(int side, int* index = nullptr) const override;
    void setAudioFormat(int side, const AudioFormat& format) override;

protected:
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
