/*
 * Serves video capture devices made by a test to GStreamer. installFakeCaptureDevices registers a
 * device provider once and replaces the shared list of entries under a mutex. The provider's probe
 * turns each present entry into a device, and the device's create_element finds its entry again by
 * display name and wraps a live videotestsrc of that entry's pattern in a bin. A buffer probe on
 * that source watches the entry's present flag, so plugging and unplugging only flip the flag:
 * unplugged entries are left out of the next probe, refuse new elements, and make running ones
 * post one read error.
 */
#include "support/fake_capture_devices.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace testing_support {

namespace {

// present is atomic because plug and unplug flip it while the buffer probe reads it on a streaming
// thread without taking the list's mutex.
struct Entry {
    FakeCaptureDevice device;
    std::atomic<bool> present{true};
};

std::mutex& entriesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<Entry>>& entries() {
    static std::vector<std::shared_ptr<Entry>> list;
    return list;
}

// Returns a shared owner found under the lock, so the caller keeps the entry even if the list is
// replaced meanwhile; with duplicate names the first listed wins.
std::shared_ptr<Entry> find(const std::string& name) {
    std::lock_guard lock(entriesMutex());
    for (const auto& entry : entries())
        if (entry->device.name == name) return entry;
    return nullptr;
}

// Error once, as a driver does when its device goes away, then nothing more.
GstPadProbeReturn failWhenUnplugged(GstPad* pad, GstPadProbeInfo*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    // While the device is present, every buffer passes untouched.
    if (entry->present) return GST_PAD_PROBE_OK;
    GstElement* source = GST_ELEMENT(GST_PAD_PARENT(pad));
    GST_ELEMENT_ERROR(source, RESOURCE, READ, ("The device has been unplugged."), ("%s", entry->device.name.c_str()));
    // Removing the probe after posting the error gives each element one error, however many
    // buffers follow.
    return GST_PAD_PROBE_REMOVE;
}

}  // namespace

}  // namespace testing_support

extern "C" {

typedef struct {
    GstDevice parent;
} VarnelFakeDevice;
typedef struct {
    GstDeviceClass parent_class;
} VarnelFakeDeviceClass;

G_DEFINE_TYPE(VarnelFakeDevice, varnel_fake_device, GST_TYPE_DEVICE)

static GstElement* varnel_fake_device_create_element(GstDevice* device, const gchar* name) {
    gchar* display = gst_device_get_display_name(device);
    // The device carries only its display name, so its entry is found again by name; a null name
    // becomes the empty string.
    const auto entry = testing_support::find(display != nullptr ? display : "");
    g_free(display);
    // A device that went away cannot be opened.
    if (!entry || !entry->present) return nullptr;
    GstElement* bin = gst_bin_new(name);
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    g_object_set(source, "is-live", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "pattern", entry->device.pattern.c_str());
    gst_bin_add(GST_BIN(bin), source);
    GstPad* pad = gst_element_get_static_pad(source, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    // The probe holds a raw pointer to the entry, which stays valid because replaced entries are
    // kept in installFakeCaptureDevices' earlier list.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &testing_support::failWhenUnplugged, entry.get(), nullptr);
    gst_object_unref(pad);
    return bin;
}

static void varnel_fake_device_class_init(VarnelFakeDeviceClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = varnel_fake_device_create_element;
}

static void varnel_fake_device_init(VarnelFakeDevice*) {}

typedef struct {
    GstDeviceProvider parent;
} VarnelFakeProvider;
typedef struct {
    GstDeviceProviderClass parent_class;
} VarnelFakeProviderClass;

G_DEFINE_TYPE(VarnelFakeProvider, varnel_fake_provider, GST_TYPE_DEVICE_PROVIDER)

static GList* varnel_fake_provider_probe(GstDeviceProvider*) {
    GList* devices = nullptr;
    std::lock_guard lock(testing_support::entriesMutex());
    for (const auto& entry : testing_support::entries()) {
        if (!entry->present) continue;
        // The ranges are wide so the engine can negotiate any size from 16 to 4096 and any rate up
        // to 120 pictures a second.
        GstCaps* caps = gst_caps_from_string(
            "video/x-raw, width=(int)[ 16, 4096 ], height=(int)[ 16, 4096 ], framerate=(fraction)[ 0/1, 120/1 ]");
        GstDevice* device = GST_DEVICE(g_object_new(varnel_fake_device_get_type(), "display-name",
                                                    entry->device.name.c_str(), "device-class", "Video/Source",
                                                    "caps", caps, nullptr));
        gst_caps_unref(caps);
        // ref_sink takes the floating reference, so the returned list holds one full reference per
        // device.
        devices = g_list_append(devices, gst_object_ref_sink(device));
    }
    return devices;
}

static void varnel_fake_provider_class_init(VarnelFakeProviderClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = varnel_fake_provider_probe;
    gst_device_provider_class_set_static_metadata(provider, "Test capture devices", "Video/Source",
                                                  "Capture devices a test makes", "Varnel tests");
}

static void varnel_fake_provider_init(VarnelFakeProvider*) {}

}  // extern "C"

namespace testing_support {

void installFakeCaptureDevices(const std::vector<FakeCaptureDevice>& devices) {
    gst_init(nullptr, nullptr);
    // The static's initializer runs only on the first call, so the provider is registered once per
    // process.
    static const bool registered =
        gst_device_provider_register(nullptr, "varneltestdevices", GST_RANK_PRIMARY, varnel_fake_provider_get_type());
    (void)registered;
    std::lock_guard lock(entriesMutex());
    // Elements of the earlier devices may still point at their entries.
    static std::vector<std::shared_ptr<Entry>> earlier;
    // Retired entries are never released, keeping the raw pointers of earlier elements' probes
    // valid for the process's lifetime.
    earlier.insert(earlier.end(), entries().begin(), entries().end());
    entries().clear();
    for (const FakeCaptureDevice& device : devices) {
        auto entry = std::make_shared<Entry>();
        entry->device = device;
        entries().push_back(std::move(entry));
    }
}

void unplugFakeCaptureDevice(const std::string& name) {
    // Unknown names are ignored; the change shows at the next probe or buffer without touching the
    // list.
    if (const auto entry = find(name)) entry->present = false;
}

void plugFakeCaptureDevice(const std::string& name) {
    if (const auto entry = find(name)) entry->present = true;
}

}  // namespace testing_support
