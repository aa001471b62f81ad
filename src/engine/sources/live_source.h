#pragma once
// The live source: captures video and audio from the chosen device, line and input formats and feeds
// any number of consumers (previews, outputs, the recording writer). Without
// a capture card it runs on the built-in test pattern and tone.
//
// The program owns the live source for the whole run. Its operations run on the user-interface thread;
// level readings and state() may be read from any thread. Device, line and format choices made while it
// runs restart its pipeline at once; its consumers stay attached and follow.

#include <memory>

#include "engine/core/configuration_file.h"
#include "engine/core/device_control.h"
#include "engine/core/format_control.h"
#include "engine/core/level_source.h"
#include "engine/core/object.h"

namespace engine {

// Device properties the program sets; acted on by devices that carry ancillary data (Decklink), kept
// and ignored by the others. A running Decklink capture restarts to apply a change.
inline constexpr const char* kPropVancCapture = "device::vanc.capture";
inline constexpr const char* kPropVancCaptureCc = "device::vanc.capture_cc";
inline constexpr const char* kPropVancCaptureAnc = "device::vanc.capture_anc";
inline constexpr const char* kPropOutput10Bit = "device::output.10bit";
// Remaps the sound's channels for every consumer (recordings, previews, levels) without restarting:
// "2,0,-1" makes channel 1 carry the source's channel 3, channel 2 its channel 1, and silences
// channel 3; channels beyond the list keep their own. Numbers are zero-based; a channel the source
// does not deliver is silence. The empty text ends the remapping; a text that is not integers and
// commas is refused.
inline constexpr const char* kPropAudioChannels = "object::audio_channels";

// The time-delay buffer: while enabled, what the source delivers to its consumers (writers, outputs,
// and previews unless "live_preview" is "true") runs "time" seconds behind real time, within the
// "available" seconds held; "quality" (20-100) is the compression of the pictures kept,
// "buffer_path" the ring file (its folder made when missing, the file removed when the buffer goes
// off), "buffer_size_mem" the newest part also held in memory ("100M").
inline constexpr const char* kPropDelayPrefix = "object::mdelay.";
inline constexpr const char* kPropDelayEnabled = "object::mdelay.enabled";
inline constexpr const char* kPropDelayLivePreview = "object::mdelay.live_preview";
inline constexpr const char* kPropDelayBufferPath = "object::mdelay.buffer_path";
inline constexpr const char* kPropDelayBufferSizeMem = "object::mdelay.buffer_size_mem";
inline constexpr const char* kPropDelayQuality = "object::mdelay.quality";
inline constexpr const char* kPropDelayTime = "object::mdelay.time";
inline constexpr const char* kPropDelayAvailable = "object::mdelay.available";
// The longest past the ring keeps, in seconds; the engine's own bound on the buffer file.
inline constexpr const char* kPropDelayMaxLength = "object::mdelay.max_length";
// A reading: the pictures the delay buffer has compressed and kept since it went on. Fewer than the
// source captured meanwhile when the compressor could not keep up (the ring then holds fewer moments).
inline constexpr const char* kPropStatDelayPictures = "stat::delay_pictures";
// A reading: the pictures the delay buffer has let go since it went on because its compressor or
// decompressor could not keep up. A live picture let go leaves its moment out of the ring (the picture
// beside it is delivered in its place); a past picture let go is missing from the delayed output.
inline constexpr const char* kPropStatDelayDropped = "stat::delay_dropped";
// A reading: why the ring file holds less than asked since "buffer_path" was last given, as the
// system's error number (errno) in decimal: its folder or the file could not be made (EACCES, EROFS,
// ENOTDIR for a file standing where a folder should be, ...), the disk keeps too little free for the
// file to grow (ENOSPC), or another copy of the program holds the file (EBUSY). The buffer then keeps
// only what its memory size and the file as it stands hold. "0" while the file takes everything.
inline constexpr const char* kPropStatDelayFileError = "stat::delay_file_error";

// Raised, with a sentence for the operator, when the device in use stops delivering while the source
// runs (a USB capture unplugged, a driver gone): the source goes on at once on the built-in test
// pattern (or tone) and returns to the device when it is chosen again. Raised too by load() when the
// file names a device (or line) this machine does not have now: the source stays on the one it had.
inline constexpr const char* kEventDeviceLost = "device_lost";

// The property pages of a device: its own settable properties, and the caps of its chosen format.
inline constexpr const char* kPageDevice = "device";
inline constexpr const char* kPageStream = "stream";

class Attributes;

// Removes the delay buffer's ring file at `path` when a live source of a program no longer running left
// it behind (killed, or the machine switched off); a file that a running live source (in this or
// another copy of the program) holds stays, and so does anything that is not a plain file. True when
// one was removed.
bool removeLeftDelayBufferFile(const QString& path);

class LiveSource : public Object,
                   public DeviceControl,
                   public FormatControl,
                   public LevelSource,
                   public ConfigurationFile {
public:
    // Lists the devices on first use. Throws Error when the engine cannot start.
    LiveSource();
    ~LiveSource() override;

    // Starts capturing; a live source takes no source object. Starting a running source does nothing.
    // Throws Error, naming the device, when the capture cannot start.
    void start(Object* source = nullptr) override;
    void close() override;
    int state() const override;
    std::shared_ptr<ProducerHub> producerHub() const override;

    int deviceCount(const QString& type) const override;
    DeviceEntry deviceAt(const QString& type, int index) const override;
    void selectDevice(const QString& type, const QString& name) override;
    DeviceEntry currentDevice(const QString& type) const override;
    // The property page "device" (the device element's settable properties) or "stream" (the caps of
    // the chosen format) of the current device of `type`, "video" or "ext_audio". The page refers to
    // this source and must not outlive it. Throws Error for another type or page.
    std::shared_ptr<Attributes> propertyPage(const QString& type, const QString& page);

    // Side 0 lists the formats the current device captures; a live source has no output side (1).
    int videoFormatCount(int side) const override;
    VideoFormat videoFormatAt(int side, int index) const override;
    VideoFormat currentVideoFormat(int side, int* index = nullptr) const override;
    void setVideoFormat(int side, const VideoFormat& format) override;
    int audioFormatCount(int side) const override;
    AudioFormat audioFormatAt(int side, int index) const override;
    AudioFormat currentAudioFormat(int side, int* index = nullptr) const override;
    void setAudioFormat(int side, const AudioFormat& format) override;

    // One audio track (all channels of the audio device) while running; none while closed.
    int audioTrackCount() const override;
    AudioTrackLevel audioTrack(int index) const override;

    // The device, lines, input formats and properties, in an XML file (live_source_config.h). load()
    // returns what it could not apply; a device or line not there is also raised as kEventDeviceLost.
    void save(const QString& path, const QString& options) override;
    QStringList load(const QString& path) override;

protected:
    bool propertyChanged(const QString& name, const QString& value) override;
    // "stat::video_frames": pictures captured since the start; the delay buffer's readings.
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
