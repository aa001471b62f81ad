#pragma once
// The capture devices of this machine as the live source offers them: real devices found by GStreamer's
// device monitor (V4L2, PulseAudio/ALSA, Decklink when present), then the built-in test pattern and
// test tone, which are always there. Engine-internal; user-interface thread.

#include <gst/gst.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace engine {

enum class DeviceBackend { TestPattern, TestTone, V4l2, Decklink, DecklinkAudio, Pulse, Alsa, Other };

struct CatalogDevice {
    QString name;  // unique within its list
    QString description;
    DeviceBackend backend = DeviceBackend::Other;
    std::shared_ptr<GstDevice> device;  // nullptr for the built-in sources
    QString factory;                    // the element factory behind it, for its property page
    QStringList lines;                  // input lines; never empty
    std::vector<int> formatCodes;       // video or audio format codes it delivers, in table order

    bool builtIn() const {
        return backend == DeviceBackend::TestPattern || backend == DeviceBackend::TestTone;
    }
};

class DeviceCatalog {
public:
    // The catalogue of this process, listed on first use.
    static DeviceCatalog& instance();

    const std::vector<CatalogDevice>& videoDevices() const { return video_; }
    const std::vector<CatalogDevice>& audioDevices() const { return audio_; }

    // Lists the devices again (a card plugged in since).
    void refresh();

    // The device used when none is chosen: the first real device that opens, else the built-in one.
    const CatalogDevice& defaultVideo();
    const CatalogDevice& defaultAudio();

    // The built-in test pattern and tone, always listed: what a lost device falls back to.
    const CatalogDevice& builtInVideo() const { return video_.back(); }
    const CatalogDevice& builtInAudio() const { return audio_.back(); }

    const CatalogDevice* findVideo(const QString& name) const;
    const CatalogDevice* findAudio(const QString& name) const;

    // The Decklink mode nick of a video format code, or nullptr when Decklink has no such mode.
    static const char* decklinkMode(int videoCode);
    // The format codes a Decklink card takes, in and out: the video formats it has a mode for, and
    // 48 kHz sound on 2, 8 or 16 channels.
    static std::vector<int> decklinkVideoCodes();
    static std::vector<int> decklinkAudioCodes();

private:
    DeviceCatalog();

    std::vector<CatalogDevice> video_;
    std::vector<CatalogDevice> audio_;
    int defaultVideo_ = -1;
    int defaultAudio_ = -1;
};

}  // namespace engine
