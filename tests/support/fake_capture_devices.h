#pragma once
// Capture devices made by a test: a GStreamer device provider, registered in this process, that
// lists video capture devices by name as the machine's device monitor reports real ones. Each
// device delivers a live videotestsrc picture of its own pattern. "Unplugging" one takes it off the
// list and makes a running element of it fail as a device that went away does; "plugging" it back
// lists it again. For tests that link GStreamer.

#include <string>
#include <vector>

namespace testing_support {

struct FakeCaptureDevice {
    std::string name;
    std::string pattern = "smpte";  // videotestsrc pattern nick of its picture
};

// Registers the provider (once per process) and lists `devices`, in this order, from now on. Call
// it before the engine first lists the devices.
void installFakeCaptureDevices(const std::vector<FakeCaptureDevice>& devices);

// Takes `name` off the list; an element of it that runs posts a read error with its next picture.
void unplugFakeCaptureDevice(const std::string& name);
// Lists `name` again; new elements of it work.
void plugFakeCaptureDevice(const std::string& name);

}  // namespace testing_support
