#pragma once
// The output device: sends a producer (the live source or the player) to an output — a Decklink card's
// output when one is fitted, a window on the screen ("Screen"), a network stream ("UDP MPEG-TS", "SRT":
// H.264 and AAC in an MPEG transport stream, see stream_output.h), or nowhere ("Null output", which
// takes the media at the output's pace and drops it). It is a consumer like the previews: it starts,
// stops and fails without disturbing its producer.
//
// Devices are of the type "renderer". Cards are listed first, by the card's own name, then the
// built-in outputs. The network outputs take their address and port as device parameters (defaults:
// "UDP MPEG-TS" sends to 127.0.0.1 port 5004, "SRT" listens on 127.0.0.1 port 8888). For tests
// of the program, two environment variables, read when a renderer is made, shape the list with extra
// null outputs: VARNEL_RENDERERS="A,B" makes the list exactly those outputs (set and empty: no output
// at all), VARNEL_EXTRA_RENDERERS="A,B" adds them after the others. Both are comma-separated names.
//
// The output formats (side 1) are those of the current device; the picture is scaled and its rate
// converted to the chosen format. Property "rate-control": "true" (the default) plays the media at the
// producer's clock, "false" sends it as fast as it comes.
//
// Owned by the program for the whole run; members are called on the user-interface thread, state()
// from any. The source given to start() must outlive the run it was given for.

#include <QString>
#include <memory>

#include "engine/core/device_control.h"
#include "engine/core/format_control.h"
#include "engine/core/object.h"

namespace engine {

inline constexpr const char* kDeviceRenderer = "renderer";
inline constexpr const char* kPropRateControl = "rate-control";

inline constexpr const char* kRendererScreen = "Screen";
inline constexpr const char* kRendererNull = "Null output";
inline constexpr const char* kRendererUdp = "UDP MPEG-TS";
inline constexpr const char* kRendererSrt = "SRT";

inline constexpr const char* kEnvRenderers = "VARNEL_RENDERERS";
inline constexpr const char* kEnvExtraRenderers = "VARNEL_EXTRA_RENDERERS";

class Renderer : public Object, public DeviceControl, public FormatControl {
public:
    // Lists the output devices. Throws Error when the engine cannot start.
    Renderer();
    ~Renderer() override;

    // Sends `source` to the current device; a running output is restarted on it. Throws Error, naming
    // the device, when there is no device, the source produces nothing, or the output cannot start.
    void start(Object* source) override;
    void close() override;
    int state() const override;

    int deviceCount(const QString& type) const override;
    DeviceEntry deviceAt(const QString& type, int index) const override;
    // Makes the output named `name` current; a running output moves to it at once.
    void selectDevice(const QString& type, const QString& name) override;
    // The same with the device's parameters (network outputs only; empty: the device's defaults).
    // Throws Error for parameters the device cannot take, leaving the current choice as it was.
    void selectDevice(const QString& type, const QString& name, const QString& parameters);
    // The same with the passphrase that encrypts an SRT output (empty: in the clear). It is kept
    // apart from the parameters and appears in no text the renderer gives or reports.
    void selectDevice(const QString& type, const QString& name, const QString& parameters,
                      const QString& passphrase);
    DeviceEntry currentDevice(const QString& type) const override;

    // Side 1 only; setting a format restarts a running output in it.
    int videoFormatCount(int side) const override;
    VideoFormat videoFormatAt(int side, int index) const override;
    VideoFormat currentVideoFormat(int side, int* index = nullptr) const override;
    void setVideoFormat(int side, const VideoFormat& format) override;
    int audioFormatCount(int side) const override;
    AudioFormat audioFormatAt(int side, int index) const override;
    AudioFormat currentAudioFormat(int side, int* index = nullptr) const override;
    void setAudioFormat(int side, const AudioFormat& format) override;

protected:
    bool propertyChanged(const QString& name, const QString& value) override;
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
