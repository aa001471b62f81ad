#pragma once
// Builds the capture end of the live source's pipeline for a catalogue device: the source element and
// whatever conversion turns its output into the chosen table format. Engine-internal; user-interface
// thread.

#include <gst/gst.h>

#include <QString>

#include "engine/core/formats.h"
#include "engine/core/gst_handles.h"
#include "engine/sources/device_catalog.h"

namespace engine {

// Names of the elements that stand for the device itself in the capture pipeline (the device's own
// element, or the built-in source): its property page applies to them, and an error they post means
// the device went away.
inline constexpr const char* kVideoDeviceElement = "video_device";
inline constexpr const char* kAudioDeviceElement = "audio_device";

struct CaptureOptions {
    bool captureCaptions = false;   // closed captions carried in the vertical ancillary data
    bool captureAncillary = false;  // other ancillary packets (AFD/bar data)
    bool tenBit = false;            // 10-bit capture where the device supports it
};

// Adds the video capture elements to `bin` and returns the last one, whose source pad delivers raw
// video in `format`. Throws Error when an element is missing or the line cannot be chosen.
GstElement* addVideoCapture(GstBin* bin, const CatalogDevice& device, const QString& line,
                            const VideoFormat& format, const CaptureOptions& options);

// The same for audio: interleaved signed integer samples in `format`.
GstElement* addAudioCapture(GstBin* bin, const CatalogDevice& device, const QString& line,
                            const AudioFormat& format);

}  // namespace engine
