#pragma once
// Choice of capture devices and their input lines, by device type text. Implemented by the live
// source. Types: "video" and "ext_audio" list devices, "video::line-in" and "audio::line-in" list the
// input lines of the current video and audio device. Built-in sources are always listed, after the
// real devices, so that the program runs on a machine without a capture card.

#include <QString>

namespace engine {

inline constexpr const char* kDeviceVideo = "video";
inline constexpr const char* kDeviceVideoLine = "video::line-in";
inline constexpr const char* kDeviceAudio = "ext_audio";
inline constexpr const char* kDeviceAudioLine = "audio::line-in";

struct DeviceEntry {
    QString name;  // what the lists show and what select takes
    QString description;
    // Devices that take parameters (a network output's address and port): the ones in force, or for a
    // list entry the ones used when none are given; empty for the others.
    QString parameters;
};

class DeviceControl {
public:
    virtual ~DeviceControl() = default;

    // Number of entries of `type`; 0 for a type the object does not know.
    virtual int deviceCount(const QString& type) const = 0;
    // Entry `index` of `type`; throws Error for an index outside the list.
    virtual DeviceEntry deviceAt(const QString& type, int index) const = 0;
    // Makes the entry named `name` current (exact, case-sensitive); a running source switches to it at
    // once. Throws Error when there is no such entry or the source cannot restart on it.
    virtual void selectDevice(const QString& type, const QString& name) = 0;
    // The current entry of `type`; an empty name when the type has none.
    virtual DeviceEntry currentDevice(const QString& type) const = 0;
};

}  // namespace engine
