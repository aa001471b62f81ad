// The live source on capture devices the machine reports: devices a test makes through a device
// provider of its own (one that goes away while in use), the property pages of a device and its
// stream, and real capture hardware when the machine has some.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <mutex>

#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/consumers/writer.h"
#include "engine/consumers/writer_attributes.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/sources/live_source.h"
#include "support/fake_capture_devices.h"
#include "support/wait.h"

namespace {

using testing_support::waitUntil;

// Each colour channel is checked on its own against the tolerance, and alpha is ignored. For
// example, actual (30, 240, 10) against green (0, 255, 0) gives differences 30, 15 and 10, all
// within the default 40, so it counts as green.
bool near(QColor actual, QColor expected, int tolerance = 40) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The mutex lets onEvent be called on a thread other than the one reading the log, while the test
// polls it with detailOf.
class EventLog : public engine::EventSink {
public:
    // The first two arguments are dropped; only the event name and its detail are kept, in the
    // order they arrive.
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        std::lock_guard lock(mutex_);
        events_.push_back({event, detail});
    }
    // The detail of the first event named `name`; empty when none came.
    QString detailOf(const char* name) const {
        std::lock_guard lock(mutex_);
        // Only the first match is returned, so a later event of the same name is never seen here.
        for (const auto& [event, detail] : events_)
            if (event == QLatin1String(name)) return detail;
        return {};
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QString>> events_;
};

// A live source shown in a preview, on a small format so the test stays fast.
struct ShownSource {
    // The host is sized and shown before any grab. Audio is fixed to the test tone so that only
    // the video device varies between tests. The event sink is attached before start, so a
    // device-lost event raised while running is caught.
    ShownSource() {
        host.resize(160, 120);
        host.show();
        source.setName("Ingest Live");
        source.selectDevice(engine::kDeviceAudio, "Test tone");
        source.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(engine::kVideoQvga2997));
        source.setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(engine::kAudio48k16Stereo));
        source.addEventSink(events, 11111);
    }
    // The preview, which takes its pictures from the source, is closed before the source it is
    // attached to.
    ~ShownSource() {
        preview.close();
        source.close();
    }
    // The window is attached before the preview starts, and the source runs before the preview is
    // attached to it.
    void start() {
        preview.setWindow(&host);
        source.start();
        preview.start(&source);
    }
    // The colour in the middle of the left seventh of the picture, where the bars have white.
    QColor leftBar() const {
        // With a 160×120 grab this reads pixel (11, 48): x is width/14 and y is 40% of the height.
        const QImage image = preview.widget()->grab().toImage();
        return image.pixelColor(image.width() / 14, image.height() * 4 / 10);
    }
    // Colour bars are recognised by two samples on the same row: white at the middle of the first
    // seventh and yellow at the middle of the second (3/14 of the width). Both must be within
    // near's tolerance.
    bool showsBars() const {
        const QImage image = preview.widget()->grab().toImage();
        const int y = image.height() * 4 / 10;
        return near(image.pixelColor(image.width() / 14, y), Qt::white) &&
               near(image.pixelColor(3 * image.width() / 14, y), Qt::yellow);
    }

    // The members are declared source first, so the source is destroyed after host and preview;
    // the destructor closes both explicitly before that happens.
    engine::LiveSource source;
    QWidget host;
    engine::Preview preview;
    // The log is held by shared_ptr because addEventSink takes it that way.
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
};

// The whole sequence runs on one source and one preview: the device's own picture, then an unplug
// while running, then a refused reselect while it is still away, then a replug and a reselect that
// brings its picture back.
TEST(CaptureDevices, AnUnpluggedDeviceGivesAMessageAndTheTestPatternUntilChosenAgain) {
    // The fake provider is installed before the source is built, with one device whose picture has
    // green in the left bar.
    testing_support::installFakeCaptureDevices({{"USB Capture", "green"}});
    ShownSource shown;
    shown.source.selectDevice(engine::kDeviceVideo, "USB Capture");
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return near(shown.leftBar(), QColor(0, 255, 0)); }, 10000))
        << "the device's own picture first";

    // The device is removed while the source is running and its picture is on screen.
    testing_support::unplugFakeCaptureDevice("USB Capture");
    ASSERT_TRUE(waitUntil([&] { return !shown.events->detailOf(engine::kEventDeviceLost).isEmpty(); }, 10000));
    const QString message = shown.events->detailOf(engine::kEventDeviceLost);
    EXPECT_TRUE(message.contains("\"USB Capture\"")) << message.toStdString();
    EXPECT_TRUE(message.contains("test pattern")) << message.toStdString();
    EXPECT_TRUE(waitUntil([&] { return shown.showsBars(); }, 10000)) << "the fallback picture";
    // Losing a device does not stop the source: it keeps running on the fallback pattern.
    EXPECT_EQ(shown.source.state(), engine::kStateRunning);
    EXPECT_TRUE(shown.events->detailOf(engine::kEventError).isEmpty()) << "a lost device is not a failure";

    // Still away: choosing it again says so and the pattern stays.
    EXPECT_THROW(shown.source.selectDevice(engine::kDeviceVideo, "USB Capture"), engine::Error);
    // A failed selectDevice leaves the fallback in place rather than clearing the picture.
    EXPECT_TRUE(shown.showsBars());

    // Plugged back in, choosing it again (as "Refresh" does) finds it and shows its picture.
    testing_support::plugFakeCaptureDevice("USB Capture");
    // The same call that threw above now succeeds, because the provider lists the device again.
    shown.source.selectDevice(engine::kDeviceVideo, "USB Capture");
    EXPECT_EQ(shown.source.currentDevice(engine::kDeviceVideo).name, "USB Capture");
    EXPECT_TRUE(waitUntil([&] { return near(shown.leftBar(), QColor(0, 255, 0)); }, 10000));
}

// The device page is read and written on a running source, the value is saved and restored through
// a file, and the test checks how switching devices treats that value.
TEST(CaptureDevices, DevicePageValuesReachTheRunningDeviceAndTheConfigurationFile) {
    testing_support::installFakeCaptureDevices({{"Other Capture", "smpte"}});
    ShownSource shown;
    shown.source.selectDevice(engine::kDeviceVideo, "Test pattern");
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return shown.showsBars(); }, 10000));

    // The page lists the selected video device's own properties by index, from 0 to count()-1.
    const auto page = shown.source.propertyPage(engine::kDeviceVideo, engine::kPageDevice);
    QStringList names;
    for (int i = 0; i < page->count(); ++i) names << page->nameAt(i);
    ASSERT_TRUE(names.contains("pattern")) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("is-live")) << "the engine keeps the source live";
    EXPECT_EQ(page->describe("pattern", engine::kAttributeType), "option");
    EXPECT_TRUE(page->describe("pattern", engine::kAttributeOptions).contains("blue"));
    // An empty value means no explicit setting, not an empty option.
    EXPECT_EQ(page->value("pattern"), "") << "the default is in effect";

    page->setValue("pattern", "blue");
    // A page write shows up as a source property keyed "device::video.<name>".
    EXPECT_EQ(shown.source.property("device::video.pattern"), "blue");
    EXPECT_TRUE(waitUntil([&] { return near(shown.leftBar(), QColor(0, 0, 255)); }, 10000));
    // An option outside the page's list throws, and the earlier value stays in effect.
    EXPECT_THROW(page->setValue("pattern", "no such pattern"), engine::Error);
    EXPECT_EQ(page->value("pattern"), "blue") << "a refused value changes nothing";

    // The value is part of the saved configuration and comes back with it.
    QTemporaryDir dir;
    const QString file = dir.filePath("capture_card.xml");
    shown.source.save(file, engine::kConfigSeparateFiles);
    // The restored source is never started; load alone fills in its device page.
    engine::LiveSource restored;
    restored.load(file);
    EXPECT_EQ(restored.propertyPage(engine::kDeviceVideo, engine::kPageDevice)->value("pattern"), "blue");

    // Choosing the same device keeps its values; another device has other properties and starts clean.
    restored.selectDevice(engine::kDeviceVideo, "Test pattern");
    EXPECT_EQ(restored.property("device::video.pattern"), "blue");
    // Switching to a different device drops the stored pattern, so the property reads back empty.
    restored.selectDevice(engine::kDeviceVideo, "Other Capture");
    EXPECT_EQ(restored.property("device::video.pattern"), "");

    // Back to the default.
    page->setValue("pattern", "");
    // The page still belongs to the running source in `shown`, not to `restored`, so this write
    // affects the live picture again.
    EXPECT_TRUE(waitUntil([&] { return shown.showsBars(); }, 10000));
}

// The stream page mirrors the caps of the chosen formats. It accepts only the value those caps
// already hold, so a change has to come through the format list.
TEST(CaptureDevices, StreamPageShowsTheChosenFormatsCaps) {
    engine::LiveSource source;
    source.selectDevice(engine::kDeviceVideo, "Test pattern");
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    source.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    source.setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(engine::kAudio48k16Ch8));
    struct Row {
        const char* type;
        const char* field;
        const char* value;
    };
    // The expected values follow from the two formats: 1080i at 29.97 gives 1920×1080 at
    // 30000/1001, interleaved; the 48 kHz 16-bit eight-channel audio gives rate 48000, 8 channels,
    // S16LE.
    const Row rows[] = {{engine::kDeviceVideo, "width", "1920"},
                        {engine::kDeviceVideo, "height", "1080"},
                        {engine::kDeviceVideo, "framerate", "30000/1001"},
                        {engine::kDeviceVideo, "interlace-mode", "interleaved"},
                        {engine::kDeviceAudio, "rate", "48000"},
                        {engine::kDeviceAudio, "channels", "8"},
                        {engine::kDeviceAudio, "format", "S16LE"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.field);
        const auto page = source.propertyPage(row.type, engine::kPageStream);
        EXPECT_EQ(page->value(row.field), row.value);
        EXPECT_NO_THROW(page->setValue(row.field, row.value));
        // "1" differs from every expected value in the table, so each row checks that a change is
        // refused.
        EXPECT_THROW(page->setValue(row.field, "1"), engine::Error) << "the format list chooses it";
    }
    // The line device type has no device page, and an unknown page name is refused as well.
    EXPECT_THROW(source.propertyPage(engine::kDeviceVideoLine, engine::kPageDevice), engine::Error);
    EXPECT_THROW(source.propertyPage(engine::kDeviceVideo, "no such page"), engine::Error);
}

// Real capture hardware: a V4L2 capture device or a Decklink input, when this machine has one.
TEST(CaptureDevices, RealCaptureHardwareListsLinesAndFormatsAndRecords) {
    engine::LiveSource source;
    QString found;
    for (int i = 0; i < source.deviceCount(engine::kDeviceVideo); ++i) {
        const engine::DeviceEntry entry = source.deviceAt(engine::kDeviceVideo, i);
        // The loop does not break, so the last matching device in the list is the one chosen.
        if (entry.description.startsWith("V4L2 capture device") || entry.description.startsWith("Decklink"))
            found = entry.name;
    }
    if (found.isEmpty()) GTEST_SKIP() << "No V4L2 capture device or Decklink card on this machine; not tried.";

    source.selectDevice(engine::kDeviceVideo, found);
    // After a hardware device is chosen, it must offer at least one line and one input format, and
    // every line must have a name.
    ASSERT_GE(source.deviceCount(engine::kDeviceVideoLine), 1);
    ASSERT_GE(source.videoFormatCount(engine::kSideInput), 1);
    for (int i = 0; i < source.deviceCount(engine::kDeviceVideoLine); ++i)
        EXPECT_FALSE(source.deviceAt(engine::kDeviceVideoLine, i).name.isEmpty());
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    source.start();

    QTemporaryDir dir;
    const QString file = dir.filePath("hardware.avi");
    engine::Writer writer;
    writer.setOutput(file, QString());
    writer.start(&source);
    // The writer's own video-time statistic tells when a full second has been recorded; the wait
    // allows for slow hardware start-up.
    ASSERT_TRUE(waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() >= 1.0; }, 20000));
    writer.close();
    source.close();
    // A file with any bytes in it is the only check on the recording; its content is not
    // inspected.
    EXPECT_GT(QFileInfo(file).size(), 0);
}

}  // namespace
