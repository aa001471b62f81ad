// The live source's configuration file: what a save holds comes back on load, options, damaged and
// missing files, and a file naming a device this machine lacks.

#include "engine/core/configuration_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/sources/live_source.h"
#include "test_sources.h"

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT here ends only this helper; the calling test goes on even if opening the file failed.
// Truncate makes shorter content fully replace a longer file.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Every event the source raised, by name, with its detail.
class EventLog : public engine::EventSink {
public:
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({event, detail});
    }
    // Returns every detail for the name in arrival order, or an empty list when none came.
    QStringList named(const char* name) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        QStringList details;
        for (const auto& [event, detail] : events_)
            if (event == QLatin1String(name)) details << detail;
        return details;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QString>> events_;
};

// A source set up away from every default: small formats, ancillary data on, a property of its own.
std::unique_ptr<engine::LiveSource> configuredSource() {
    // VGA 30 and eight-channel audio differ from makeTestSource's defaults, so a load that
    // silently kept the defaults would fail the format checks.
    auto source = engine_testing::makeTestSource(engine::kVideoVga30, engine::kAudio48k16Ch8);
    source->setProperty(engine::kPropVancCapture, "true");
    source->setProperty(engine::kPropVancCaptureCc, "true");
    source->setProperty("object::audio_channels", "8");
    // The note holds non-ASCII letters and the XML special characters <, & and quotes, so the
    // round trip tests escaping.
    source->setProperty("note", QString::fromUtf8("<Ação & \"aspas\">"));
    return source;
}

TEST(ConfigurationFile, LoadRestoresWhatWasSaved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture_card.xml");
    auto saved = configuredSource();
    // Saving through the ConfigurationFile base reference shows that the save is reachable through
    // that interface.
    engine::ConfigurationFile& file = *saved;
    file.save(path, engine::kConfigSeparateFiles);

    engine::LiveSource restored;
    const auto events = std::make_shared<EventLog>();
    restored.addEventSink(events, 11111);
    // load returns what it had to skip, so an empty list means everything in the file was applied.
    EXPECT_TRUE(restored.load(path).isEmpty());
    EXPECT_TRUE(events->named(engine::kEventDeviceLost).isEmpty()) << "every device is there";
    for (const char* type :
         {engine::kDeviceVideo, engine::kDeviceVideoLine, engine::kDeviceAudio, engine::kDeviceAudioLine})
        EXPECT_EQ(restored.currentDevice(type).name, saved->currentDevice(type).name) << type;
    EXPECT_EQ(restored.currentVideoFormat(engine::kSideInput).code, engine::kVideoVga30);
    EXPECT_EQ(restored.currentAudioFormat(engine::kSideInput).code, engine::kAudio48k16Ch8);
    // The comparison covers both the set of property names and each value, so neither an extra nor
    // a missing property passes.
    EXPECT_EQ(restored.propertyNames(), saved->propertyNames());
    for (const QString& name : saved->propertyNames())
        EXPECT_EQ(restored.property(name), saved->property(name)) << name.toStdString();

    // Saving again writes the same file.
    const QByteArray first = readAll(path);
    saved->save(path, engine::kConfigSeparateFiles);
    EXPECT_EQ(readAll(path), first);
}

TEST(ConfigurationFile, LoadIntoARunningSourceKeepsItRunning) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture_card.xml");
    // The configured source is temporary and is gone before the load; only the file carries its
    // settings.
    configuredSource()->save(path, engine::kConfigSeparateFiles);
    auto running = engine_testing::makeTestSource();
    running->start();
    // The running source is not closed by load, and the new format takes effect on it.
    EXPECT_TRUE(running->load(path).isEmpty());
    EXPECT_EQ(running->state(), engine::kStateRunning);
    EXPECT_EQ(running->currentVideoFormat(engine::kSideInput).code, engine::kVideoVga30);
    running->close();
}

// The option text is parsed strictly. Spaces and a trailing semicolon are tolerated, and the empty
// string is accepted. A false value, a key without a value and an unknown key are all refused, and
// a refused save writes no file.
TEST(ConfigurationFile, SaveOptions) {
    QTemporaryDir dir;
    auto source = engine_testing::makeTestSource();
    const struct {
        const char* options;
        bool accepted;
    } rows[] = {{"separate-files=true", true},       {"", true},
                {" separate-files = true ; ", true}, {"separate-files=false", false},
                {"separate-files", false},           {"compress=true", false}};
    // Each row gets its own file name, so a file left by an earlier accepted row cannot satisfy a
    // later row's exists check.
    int n = 0;
    for (const auto& row : rows) {
        const QString path = dir.filePath(QStringLiteral("config%1.xml").arg(n++));
        if (row.accepted) {
            EXPECT_NO_THROW(source->save(path, row.options)) << row.options;
            EXPECT_TRUE(QFile::exists(path)) << row.options;
        } else {
            EXPECT_THROW(source->save(path, row.options), engine::Error) << row.options;
            EXPECT_FALSE(QFile::exists(path)) << row.options;
        }
    }
    // save does not create missing folders; a path under one throws.
    EXPECT_THROW(source->save(dir.filePath("no/such/folder/capture_card.xml"), engine::kConfigSeparateFiles),
                 engine::Error);
}

// Each damaged variant is made from a good file by cutting it or replacing one attribute, so only
// the named defect differs.
TEST(ConfigurationFile, DamagedOrMissingFilesChangeNothing) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xml");
    configuredSource()->save(good, engine::kConfigSeparateFiles);
    const QByteArray text = readAll(good);

    const struct {
        const char* name;
        QByteArray content;
    } rows[] = {
        {"empty", ""},
        {"not xml", "video_format=15\n"},
        {"cut short", text.left(text.size() / 2)},
        {"another kind of file", "<?xml version=\"1.0\"?><playlist/>"},
        {"another object", QByteArray(text).replace("object=\"live-source\"", "object=\"renderer\"")},
        {"unknown version", QByteArray(text).replace("version=\"1\"", "version=\"7\"")},
        {"format without a code", QByteArray(text).replace("code=\"30\"", "code=\"thirty\"")},
    };
    // All rows reuse one path, overwritten in full by writeAll. A fresh source each time means
    // every check compares against untouched defaults.
    for (const auto& row : rows) {
        const QString path = dir.filePath("damaged.xml");
        writeAll(path, row.content);
        auto source = engine_testing::makeTestSource();
        EXPECT_THROW(source->load(path), engine::Error) << row.name;
        // QVGA 29.97 and no properties are what the fresh test source starts with, so a throwing
        // load must apply nothing at all, not part of the file.
        EXPECT_EQ(source->currentVideoFormat(engine::kSideInput).code, engine::kVideoQvga2997) << row.name;
        EXPECT_TRUE(source->propertyNames().isEmpty()) << row.name;
    }
    auto source = engine_testing::makeTestSource();
    // A missing file is reported with a message containing "cannot be read".
    try {
        source->load(dir.filePath("missing.xml"));
        ADD_FAILURE() << "a missing file loaded";
    } catch (const engine::Error& error) {
        EXPECT_TRUE(error.message().contains("cannot be read")) << error.what();
    }
}

TEST(ConfigurationFile, DeviceNotOnThisMachineIsReportedAndTheRestApplied) {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture_card.xml");
    configuredSource()->save(path, engine::kConfigSeparateFiles);
    // The saved text is edited so that it names a video device and line this machine does not
    // offer; everything else in it is still valid.
    writeAll(path, readAll(path)
                       .replace("device=\"Test pattern\"", "device=\"DeckLink Duo (1)\"")
                       .replace("line=\"Colour bars\"", "line=\"SDI\""));

    auto source = engine_testing::makeTestSource();
    const auto events = std::make_shared<EventLog>();
    source->addEventSink(events, 11111);
    const QStringList skipped = source->load(path);
    // One of the two skipped entries is the missing device itself; only that one is checked for
    // the device's name.
    ASSERT_EQ(skipped.size(), 2);  // the device, and the line that belonged to it
    EXPECT_TRUE(skipped.first().contains("DeckLink Duo (1)")) << skipped.join('\n').toStdString();
    // Told as a device unplugged while in use is: which device is not there, and what stands in.
    ASSERT_EQ(events->named(engine::kEventDeviceLost).size(), 1);
    const QString told = events->named(engine::kEventDeviceLost).first();
    for (const char* part : {"\"DeckLink Duo (1)\"", "\"SDI\"", "\"Test pattern\"", "\"Test tone\""})
        EXPECT_TRUE(told.contains(part)) << part << " in " << told.toStdString();
    EXPECT_TRUE(events->named(engine::kEventError).isEmpty());
    // The rest of the file is still applied: the format codes and the VANC setting come from it
    // while the video device stays on the pattern.
    EXPECT_EQ(source->currentDevice(engine::kDeviceVideo).name, "Test pattern");
    EXPECT_EQ(source->currentVideoFormat(engine::kSideInput).code, engine::kVideoVga30);
    EXPECT_EQ(source->currentAudioFormat(engine::kSideInput).code, engine::kAudio48k16Ch8);
    EXPECT_EQ(source->property(engine::kPropVancCapture), "true");
}

}  // namespace
