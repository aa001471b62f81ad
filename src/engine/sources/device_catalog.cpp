/*
 * Builds the lists of capture devices the live source offers. refresh() asks GStreamer's device
 * monitor for video and audio sources and turns each into a CatalogDevice through describe(),
 * which picks input lines and format codes by the element factory behind the device. It then
 * appends the built-in test pattern and tone last and makes names unique within each list. A video
 * device with no format code is left out, and an audio source that is the monitor of an output is
 * skipped. defaultVideo() and defaultAudio() pick, once per refresh, the first real device whose
 * element reaches READY, else the built-in entry at the back.
 */
#include "engine/sources/device_catalog.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QSet>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/format_list.h"
#include "engine/core/formats.h"
#include "engine/core/gst_handles.h"
#include "engine/core/text.h"

namespace engine {

namespace {

// makeNamesUnique runs after the built-ins are appended, so a real device already carrying one of
// these names keeps it and the built-in entry is the one numbered.
const QString kTestPatternName = QStringLiteral("Test pattern");
const QString kTestToneName = QStringLiteral("Test tone");

// Takes a reference of its own on the device, so the entry keeps it alive after the monitor's list
// is freed; the deleter drops that reference when the last shared copy goes.
std::shared_ptr<GstDevice> shareDevice(GstDevice* device) {
    return std::shared_ptr<GstDevice>(GST_DEVICE(gst_object_ref(device)),
                                      [](GstDevice* d) { gst_object_unref(d); });
}

// Gives an empty string when the structure is null, lacks the field, or holds something other than
// a string there.
QString structureString(const GstStructure* structure, const char* field) {
    const gchar* value = structure != nullptr ? gst_structure_get_string(structure, field) : nullptr;
    return value != nullptr ? utf8(value) : QString();
}

// The backend is chosen by the name of the element factory, not by the device class; an element
// that could not be made, or any other factory, gives Other.
DeviceBackend backendOf(GstElement* element) {
    GstElementFactory* factory = element != nullptr ? gst_element_get_factory(element) : nullptr;
    const QString name = factory != nullptr ? utf8(GST_OBJECT_NAME(factory)) : QString();
    if (name == "v4l2src") return DeviceBackend::V4l2;
    if (name == "decklinkvideosrc") return DeviceBackend::Decklink;
    if (name == "decklinkaudiosrc") return DeviceBackend::DecklinkAudio;
    if (name == "pulsesrc") return DeviceBackend::Pulse;
    if (name == "alsasrc") return DeviceBackend::Alsa;
    return DeviceBackend::Other;
}

// The names of the inputs a V4L2 device offers (composite, S-Video, camera ...).
QStringList v4l2Inputs(const QString& path) {
    QStringList inputs;
    if (path.isEmpty()) return inputs;
    // The device is opened only to ask for its inputs; one that cannot be opened gives an empty
    // list, which describe() turns into the single line Default.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return inputs;
    // Inputs are asked for from index 0 up; the first index the driver refuses ends the list, and
    // at most 64 are asked.
    for (__u32 index = 0; index < 64; ++index) {
        v4l2_input input{};
        input.index = index;
        if (::ioctl(fd, VIDIOC_ENUMINPUT, &input) != 0) break;
        inputs << utf8(reinterpret_cast<const char*>(input.name));
    }
    ::close(fd);
    return inputs;
}

// The value names of an enum property of an element ("SDI", "HDMI" ...), the automatic choice first.
QStringList enumNames(GstElement* element, const char* property) {
    QStringList names;
    GParamSpec* spec =
        element != nullptr ? g_object_class_find_property(G_OBJECT_GET_CLASS(element), property) : nullptr;
    // Only an enum property yields names; a missing property, or one of another type, gives an
    // empty list.
    if (spec == nullptr || !G_IS_PARAM_SPEC_ENUM(spec)) return names;
    GEnumClass* enumClass = G_PARAM_SPEC_ENUM(spec)->enum_class;
    // Keeps the order of the enum's own value table and takes each value's full name (value_name),
    // not its nick.
    for (guint i = 0; i < enumClass->n_values; ++i) names << utf8(enumClass->values[i].value_name);
    return names;
}

// Table formats whose size and rate the device's capabilities allow, raw or as JPEG.
std::vector<int> videoCodesFromCaps(GstDevice* device) {
    std::vector<int> codes;
    CapsPtr deviceCaps(gst_device_get_caps(device));
    // A device that reports no caps offers no format, and refresh() then leaves it out of the
    // video list.
    if (!deviceCaps) return codes;
    // For each table format, asks whether a raw or a JPEG stream of exactly its width, height and
    // rate fits what the device reports; e.g. a 1280x720 format at 50/1 matches a device whose
    // caps list image/jpeg at 1280x720 with a rate range covering 50/1, even when raw video is not
    // offered at that size.
    for (const VideoFormat& format : videoFormatTable()) {
        for (const char* media : {"video/x-raw", "image/jpeg"}) {
            CapsPtr wanted(gst_caps_new_simple(media, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                                               format.height, "framerate", GST_TYPE_FRACTION,
                                               format.rateNumerator, format.rateDenominator, nullptr));
            if (gst_caps_can_intersect(wanted.get(), deviceCaps.get())) {
                codes.push_back(format.code);
                // One match is enough: without the break a format that fits both as raw and as
                // JPEG would be pushed twice.
                break;
            }
        }
    }
    return codes;
}

// Makes a fresh element for the device and counts a failure to reach READY as not opening; the
// element is set back to NULL before it is dropped.
bool opens(GstDevice* device) {
    ElementPtr element = adopt(gst_device_create_element(device, nullptr));
    if (!element) return false;
    const bool ok = gst_element_set_state(element.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(element.get(), GST_STATE_NULL);
    return ok;
}

// Keeps the first entry of each name and numbers later ones from 2: three devices named Camera
// become Camera, Camera #2 and Camera #3. Each numbered name is checked against those already
// seen, so a device really called Camera #2 earlier in the list pushes the next duplicate on to
// Camera #3.
void makeNamesUnique(std::vector<CatalogDevice>& devices) {
    QSet<QString> seen;
    for (CatalogDevice& device : devices) {
        QString name = device.name;
        for (int n = 2; seen.contains(name); ++n) name = QStringLiteral("%1 #%2").arg(device.name).arg(n);
        device.name = name;
        seen.insert(name);
    }
}

// Takes the trimmed display name, the factory behind the element the device makes, and the device
// class as a first description, which the switch below replaces for the known backends. The video
// flag matters only for the Other backend, where it chooses between probing the caps and offering
// the whole audio table.
CatalogDevice describe(GstDevice* device, bool video) {
    CatalogDevice entry;
    entry.device = shareDevice(device);
    GCharPtr displayName(gst_device_get_display_name(device));
    entry.name = utf8(displayName.get()).trimmed();
    StructurePtr owned(gst_device_get_properties(device));
    const GstStructure* properties = owned.get();
    // The element is made only to learn its factory and, for Decklink, its connection enum; it is
    // never started here.
    ElementPtr element = adopt(gst_device_create_element(device, nullptr));
    entry.backend = backendOf(element.get());
    if (GstElementFactory* factory = element ? gst_element_get_factory(element.get()) : nullptr)
        entry.factory = utf8(GST_OBJECT_NAME(factory));
    GCharPtr deviceClass(gst_device_get_device_class(device));
    entry.description = utf8(deviceClass.get());

    switch (entry.backend) {
        case DeviceBackend::V4l2: {
            // With neither property present the path is empty, the description ends with nothing
            // after it, and no inputs are listed, so the device gets only the line Default.
            QString path = structureString(properties, "api.v4l2.path");
            if (path.isEmpty()) path = structureString(properties, "device.path");
            entry.description = QStringLiteral("V4L2 capture device %1").arg(path);
            entry.lines = v4l2Inputs(path);
            entry.formatCodes = videoCodesFromCaps(device);
            break;
        }
        case DeviceBackend::Decklink:
            entry.description = QStringLiteral("Decklink video input");
            entry.lines = enumNames(element.get(), "connection");
            entry.formatCodes = DeviceCatalog::decklinkVideoCodes();
            break;
        case DeviceBackend::DecklinkAudio:
            entry.description = QStringLiteral("Decklink audio input");
            entry.lines = enumNames(element.get(), "connection");
            entry.formatCodes = DeviceCatalog::decklinkAudioCodes();
            break;
        case DeviceBackend::Pulse:
        case DeviceBackend::Alsa:
            // trimmed() removes the trailing space left when device.description is missing.
            entry.description = QStringLiteral("%1 sound input %2")
                                    .arg(entry.backend == DeviceBackend::Pulse ? "PulseAudio" : "ALSA",
                                         structureString(properties, "device.description"))
                                    .trimmed();
            entry.formatCodes =
                format_list::codesOf(audioFormatTable());  // converted from what the device gives
            break;
        default:
            entry.formatCodes = video ? videoCodesFromCaps(device) : format_list::codesOf(audioFormatTable());
            break;
    }
    // Keeps the rule that lines is never empty.
    if (entry.lines.isEmpty()) entry.lines << QStringLiteral("Default");
    // A device with a blank display name is known by its description instead; this happens before
    // makeNamesUnique, so such names are numbered too.
    if (entry.name.isEmpty()) entry.name = entry.description;
    return entry;
}

// An audio source whose device.class is monitor is a capture of what an output plays, not an
// input, and refresh() leaves it out.
bool isMonitorOfOutput(GstDevice* device) {
    StructurePtr properties(gst_device_get_properties(device));
    return structureString(properties.get(), "device.class") == "monitor";
}

}  // namespace

// Made on the first call and kept for the rest of the process; the constructor lists the devices
// at once.
DeviceCatalog& DeviceCatalog::instance() {
    static DeviceCatalog catalog;
    return catalog;
}

DeviceCatalog::DeviceCatalog() { refresh(); }

void DeviceCatalog::refresh() {
    initialize();
    video_.clear();
    audio_.clear();
    // Forgets the chosen defaults, as their indexes point into the lists just emptied.
    defaultVideo_ = -1;
    defaultAudio_ = -1;

    GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
    gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
    ObjectListPtr devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList* item = devices.get(); item != nullptr; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        // A device in both classes is listed as video only.
        if (gst_device_has_classes(device, "Video/Source")) {
            CatalogDevice entry = describe(device, true);
            // A video device with no matching table format is dropped; audio devices are kept even
            // with no format codes.
            if (!entry.formatCodes.empty()) video_.push_back(std::move(entry));
        } else if (gst_device_has_classes(device, "Audio/Source") && !isMonitorOfOutput(device)) {
            audio_.push_back(describe(device, false));
        }
    }

    // The built-ins must stay at the back: builtInVideo(), builtInAudio() and the default search
    // all rely on back() being the built-in entry.
    CatalogDevice pattern;
    pattern.name = kTestPatternName;
    pattern.description = QStringLiteral("Built-in SMPTE colour bars with a running time code");
    pattern.backend = DeviceBackend::TestPattern;
    pattern.factory = QStringLiteral("videotestsrc");
    pattern.lines << QStringLiteral("Colour bars");
    pattern.formatCodes = format_list::codesOf(videoFormatTable());
    video_.push_back(std::move(pattern));

    CatalogDevice tone;
    tone.name = kTestToneName;
    tone.description = QStringLiteral("Built-in 1 kHz tone, channel k at -(6 + 2k) dBFS");
    tone.backend = DeviceBackend::TestTone;
    tone.factory = QStringLiteral("audiotestsrc");
    tone.lines << QStringLiteral("1 kHz tone");
    tone.formatCodes = format_list::codesOf(audioFormatTable());
    audio_.push_back(std::move(tone));

    // Runs after the built-ins are in, so they take part in the numbering.
    makeNamesUnique(video_);
    makeNamesUnique(audio_);
}

const CatalogDevice& DeviceCatalog::defaultVideo() {
    if (defaultVideo_ < 0) {
        // The loop stops one short of the end, so the built-in entry, which has no GstDevice, is
        // never tried; with only the built-in listed, the default is index 0.
        defaultVideo_ = static_cast<int>(video_.size()) - 1;  // the test pattern, last
        for (std::size_t i = 0; i + 1 < video_.size(); ++i)
            if (opens(video_[i].device.get())) {
                defaultVideo_ = static_cast<int>(i);
                break;
            }
    }
    return video_[static_cast<std::size_t>(defaultVideo_)];
}

const CatalogDevice& DeviceCatalog::defaultAudio() {
    if (defaultAudio_ < 0) {
        // The same search as defaultVideo(), over the audio list.
        defaultAudio_ = static_cast<int>(audio_.size()) - 1;
        for (std::size_t i = 0; i + 1 < audio_.size(); ++i)
            if (opens(audio_[i].device.get())) {
                defaultAudio_ = static_cast<int>(i);
                break;
            }
    }
    return audio_[static_cast<std::size_t>(defaultAudio_)];
}

// Exact, case-sensitive match on the name made unique by refresh(); nullptr when no entry has it.
const CatalogDevice* DeviceCatalog::findVideo(const QString& name) const {
    for (const CatalogDevice& device : video_)
        if (device.name == name) return &device;
    return nullptr;
}

const CatalogDevice* DeviceCatalog::findAudio(const QString& name) const {
    for (const CatalogDevice& device : audio_)
        if (device.name == name) return &device;
    return nullptr;
}

// Walks the table in order, so the codes keep the table order CatalogDevice promises.
std::vector<int> DeviceCatalog::decklinkVideoCodes() {
    std::vector<int> codes;
    for (const VideoFormat& format : videoFormatTable())
        if (decklinkMode(format.code) != nullptr) codes.push_back(format.code);
    return codes;
}

// e.g. a 48000 Hz table entry on 6 channels is left out, while 48000 Hz on 8 channels is kept.
std::vector<int> DeviceCatalog::decklinkAudioCodes() {
    std::vector<int> codes;
    for (const AudioFormat& format : audioFormatTable())
        if (format.rate == 48000 && (format.channels == 2 || format.channels == 8 || format.channels == 16))
            codes.push_back(format.code);
    return codes;
}

// Codes not listed here give nullptr, and decklinkVideoCodes() then leaves them out.
const char* DeviceCatalog::decklinkMode(int videoCode) {
    switch (videoCode) {
        case kVideoNtsc486:
            return "ntsc";
        case kVideoPal:
            return "pal";
        case kVideo480p5994:
            return "ntsc-p";
        case kVideo576p50:
            return "pal-p";
        case kVideo720p50:
            return "720p50";
        case kVideo720p5994:
            return "720p5994";
        case kVideo720p60:
            return "720p60";
        // Interlaced codes named by frame rate map to nicks with twice that number: 1080i25
        // becomes 1080i50.
        case kVideo1080i25:
            return "1080i50";
        case kVideo1080i30:
            return "1080i60";
        case kVideo1080i2997:
            return "1080i5994";
        case kVideo1080p2398:
            return "1080p2398";
        case kVideo1080p24:
            return "1080p24";
        case kVideo1080p25:
            return "1080p25";
        case kVideo1080p2997:
            return "1080p2997";
        case kVideo1080p30:
            return "1080p30";
        case kVideo1080p50:
            return "1080p50";
        case kVideo1080p5994:
            return "1080p5994";
        case kVideo1080p60:
            return "1080p60";
        default:
            return nullptr;
    }
}

}  // namespace engine
