#pragma once
// The clip player: a playlist of media files (or stream sources) played one at a time, in real time, to
// any number of consumers (its preview, the export writer, the output renderer), like the live source
// feeds its own. One object answers the program's three views of it: the playlist (items, position,
// background), the object (name, start, close, state, events, properties) and the file (play, pause,
// stop, seek, in and out points). The inspection object of the catalogue can be a second Player that is
// never played: setFileName() loads one file and item 0 answers its "file::info::" properties.
//
// What it delivers: always one video stream in the chosen output video format (side 1: scaled with
// borders, converted, frame rate changed; progressive frames; 4:2:0 planar "I420", or "UYVY" for 4:2:2
// material, whichever the item decodes nearer to) and one audio stream in the chosen output audio format; silence for an item without audio, black for one without video. While nothing plays
// (stopped, or an empty playlist) it delivers the background: colour bars ("colorbars-ntsc") or black.
// Pausing holds the picture; consumers stay attached through pause, stop, seeks and item changes.
//
// Times are seconds from the start of the file: positions, seeks and the in and out points. Playback of
// an item runs from its in point (or the position set, if later) to its out point, or to its end when
// the out point is not greater than the in point. At the end of the last item the player raises "EOF"
// once and holds the last picture (state paused); with "loop" at "true" it starts the item again from
// its in point instead, and raises nothing.
//
// A source that cannot be played (a missing file, an unreadable stream, a refused description; see
// player_pipeline.h for what is accepted) can still be added, listed and removed; playing it raises an
// "error" event naming the reason, and the player stays stopped on its background.
//
// The program owns the player; members are called on the user-interface thread, state(), the readings
// and the item views from any thread. Event sinks are called on engine threads.

#include <QString>
#include <memory>

#include "engine/core/format_control.h"
#include "engine/core/level_source.h"
#include "engine/core/object.h"
#include "engine/player/playlist_item.h"

namespace engine {

// The player's state while it delivers its background (stopped, or nothing to play); beside
// kStateClosed (output not started), kStatePaused and kStateRunning (an item plays).
inline constexpr int kStateStopped = 1;

// Properties the player acts on: "loop" ("true"/"false", "1"/"0").
inline constexpr const char* kPropLoop = "loop";
// Properties accepted and kept for the export; the player always converts the frame rate to its output
// format and never drops frames for its consumers, so these change nothing.
inline constexpr const char* kPropActiveFrc = "active_frc";
inline constexpr const char* kPropPreviewDropFrames = "preview.drop_frames";
// "1"/"true": a waveform of the sound drawn over the picture every consumer receives (while sound
// plays; silence draws nothing). "0" (the default): none.
inline constexpr const char* kPropOverlayWaveform = "object::overlay_waveform";

// The built-in background: SMPTE colour bars. An empty name clears the background to black.
inline constexpr const char* kBackgroundColorBars = "colorbars-ntsc";

// How a seek lands.
enum class SeekMode {
    // On the frame at the time asked for.
    Exact,
    // For a position bar being dragged: the key frame at or before the time shows at once, and the
    // player then settles by itself on the exact frame of the latest scrub, unless another seek comes
    // first. Scrubs that come while a key frame is still on its way are merged: the next key frame
    // shown is the one for the latest of them.
    Scrub
};

struct PlaylistPosition {
    int item = -1;  // the current item; -1 when the playlist is empty
    double seconds = 0.0;
};

class Player : public Object, public FormatControl, public LevelSource {
public:
    // Nothing runs until the first start(), play(), pause() or stop(). Throws Error when the engine
    // cannot start.
    Player();
    ~Player() override;

    // Playlist.
    int itemCount() const;
    // The item's view, or nullptr for an index outside the playlist.
    std::shared_ptr<PlaylistItem> item(int index) const;
    // Appends a source (a file path, a URI, or a pipeline description) as given; returns its index.
    int add(const QString& source);
    // Removes `count` items from `first` (-1: all to the end). Removing the item that plays stops it.
    void remove(int first, int count);
    // Makes `item` current and positions it at `seconds`; a playing or paused player goes on playing
    // or paused there, a stopped one starts there at the next play(). False for an unknown item.
    bool setPosition(int item, double seconds);
    PlaylistPosition currentPosition() const;
    // kBackgroundColorBars, or an empty name for black; false (and no change) for other names.
    bool setBackground(const QString& name);

    // Inspection: the playlist becomes this one file when it is readable media, else empty (also for
    // an empty path). Returns whether the file was loaded.
    bool setFileName(const QString& path);

    // File.
    // Plays the current item: resumes a paused one, starts a stopped one at its position. With an
    // empty playlist it starts delivering the background. False when there is nothing to play or the
    // item cannot be opened.
    bool play();
    // Holds the picture; a stopped player opens its current item paused at its position.
    bool pause();
    // Stops playing and delivers the background; the position goes back to 0.
    void stop();
    // Seek within the current item, kept between its in and out points; a stopped player starts there
    // at the next play(). An exact seek on a paused player returns once the new picture is out.
    bool seek(double seconds, SeekMode mode = SeekMode::Exact);
    // In, out and length of the current item (zeros when the playlist is empty).
    ItemTimes inOut() const;
    void setInOut(double in, double out);

    // Object. start() takes no source: it starts delivering (the background while nothing plays).
    void start(Object* source = nullptr) override;
    void close() override;
    int state() const override;
    // True from the end of the last item (set before its "EOF" is raised) until the player is played,
    // moved, stopped or given other items: what a consumer received was the item to its end.
    bool atEnd() const;
    std::shared_ptr<ProducerHub> producerHub() const override;

    // Side 1 (output) lists the whole format table; the first entry is current until one is set. The
    // player has no input side (0).
    int videoFormatCount(int side) const override;
    VideoFormat videoFormatAt(int side, int index) const override;
    VideoFormat currentVideoFormat(int side, int* index = nullptr) const override;
    void setVideoFormat(int side, const VideoFormat& format) override;
    int audioFormatCount(int side) const override;
    AudioFormat audioFormatAt(int side, int index) const override;
    AudioFormat currentAudioFormat(int side, int* index = nullptr) const override;
    void setAudioFormat(int side, const AudioFormat& format) override;

    // One audio track while an item with sound is playing or paused; none otherwise.
    int audioTrackCount() const override;
    AudioTrackLevel audioTrack(int index) const override;

protected:
    bool propertyChanged(const QString& name, const QString& value) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
