#pragma once
// A preview: shows a producer's picture in a window of the program and plays its sound on the
// machine's output. It is a consumer with a pipeline of its own, so it starts, stops or fails without
// touching the producer or the other consumers. GStreamer scales the picture to the window's size;
// only the newest frame is kept, so a busy user interface drops frames instead of queueing them.
//
// The program owns each preview for the whole run; the preview owns the widgets it draws into (inside
// the window given to setWindow(), and the full-screen one). All members are called on the
// user-interface thread.

#include <QString>
#include <memory>

#include "engine/core/object.h"

class QWidget;

namespace engine {

class PreviewPlugin;
class PreviewWidget;

// Level overlay: "1"/"0"; per-channel bars "1"/"0"; left edge as a fraction of the width ("0.01");
// colour as a colour name or #rrggbb ("blue").
inline constexpr const char* kPropOverlayRms = "overlay_rms";
inline constexpr const char* kPropOverlayRmsChannels = "overlay_rms.ch";
inline constexpr const char* kPropOverlayRmsPosition = "overlay_rms.pos";
inline constexpr const char* kPropOverlayRmsColor = "overlay_rms.color";
// "letter-box" keeps the picture's aspect ratio with black borders (the default); "none" stretches.
inline constexpr const char* kPropMaintainAr = "maintain_ar";
// "1" deinterlaces pictures marked interlaced; "0" (the default) shows fields as they come.
inline constexpr const char* kPropDeinterlace = "deinterlace";

class Preview : public Object {
public:
    // Video on, audio off until enable() says otherwise. Throws Error when the engine cannot start.
    Preview();
    ~Preview() override;

    // Draws inside `host`, filling it and following its size; nullptr stops drawing in a window.
    void setWindow(QWidget* host);
    // The widget inside the host window (nullptr before setWindow()).
    PreviewWidget* widget() const;

    // Turns sound and picture on or off; `channel` names an output channel and is empty for the main
    // one. A running preview rebuilds its pipeline; throws Error when it cannot.
    void enable(const QString& channel, bool audio, bool video);
    bool audioEnabled() const;
    bool videoEnabled() const;

    // Shows the picture full screen on screen number `screen` (0 is the primary), or ends full screen.
    // Throws Error when there is no such screen.
    void setFullScreen(const QString& channel, bool on, int screen);
    bool isFullScreen() const;

    // Plug-ins drawn on the picture (the closed-caption display); `flags` is reserved and 0.
    void addPlugin(std::shared_ptr<PreviewPlugin> plugin, int flags = 0);
    bool removePlugin(const PreviewPlugin* plugin);

    // Starts showing `source`, which must be a producer (the live source or the player). Throws
    // Error when it is missing, produces nothing, or the preview cannot start.
    void start(Object* source) override;
    void close() override;
    int state() const override;

    // Whether sound reaches a real output on this machine; without one it goes to a null sink.
    static bool audioOutputAvailable();

protected:
    bool propertyChanged(const QString& name, const QString& value) override;
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
