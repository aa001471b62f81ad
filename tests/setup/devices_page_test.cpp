// The "Devices" tab on a real live source, player and preview, with capture devices made by the test
// (one of them named "WebRTC") beside the built-in ones, real settings and a real configuration file:
// the lists and their rules, the stored positions, the messages of refused choices, "Refresh", the
// property pages, "Init"/"Close", the preview boxes and "Salvar".

#include "setup/devices_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "engine/consumers/preview.h"
#include "engine/consumers/writer_attributes.h"
#include "engine/core/configuration_file.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "setup/attribute_editor.h"
#include "setup/attribute_grid.h"
#include "shell/settings_store.h"
#include "setup/page_test_helpers.h"
#include "support/fake_capture_devices.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using setup::DevicesPage;

// Tests the devices page against a real LiveSource, Player and Preview. Before the source is made,
// SetUp installs fake capture devices beside the built-in test pattern and tone, and scripted
// dialogs record every message box instead of showing it. The page receives its engine objects in
// EngineObjects. It lists the source's devices, lines and formats and the player's output formats,
// leaving WebRTC out of the video device list, and applies a list choice to the engine at once,
// warning when the engine refuses it. Showing reads the stored list positions without applying
// them. BtSaveConfigClick stores the positions only while the page is shown, yet writes the
// configuration file that a later LiveSource::load reads whenever a source is present.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The eight stored positions, each with the list that shows it.
struct Position {
    // The settings key that holds the list's stored index.
    const char* setting;
    // A pointer to the page's accessor for the list, called as (tab.*list)() so a single loop can
    // cover all eight lists.
    QComboBox* (DevicesPage::*list)() const;
};
constexpr Position kPositions[] = {
    {"video_device", &DevicesPage::comboBoxVideo},    {"video_line", &DevicesPage::comboBoxVL},
    {"video_format", &DevicesPage::comboBoxVF},       {"audio_device", &DevicesPage::comboBoxAudio},
    {"audio_line", &DevicesPage::comboBoxAL},         {"audio_format", &DevicesPage::comboBoxAF},
    {"video_format_out", &DevicesPage::comboBoxVFOUT}, {"audio_format_out", &DevicesPage::comboBoxAFOUT}};

// Besides the eight positions this also removes "dispositivo", the device name that saving writes
// next to them.
void forgetDeviceSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    for (const Position& position : kPositions) store.remove(position.setting);
    store.remove("dispositivo");
    store.sync();
}

using setup_testing::itemsOf;
using setup_testing::setting;
using setup_testing::store;

// The operator picks an entry of a list.
void pick(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    // ASSERT_GE returns only from this helper, so a caller goes on after a missing entry while the
    // test is already failed.
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    // Emitted by hand because setCurrentIndex does not send activated, the signal a real pick
    // would raise.
    emit list->activated(index);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file never matches saved
    // contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A live source as the next start of the program has it: made afresh, then given the saved
// configuration when the file is there.
std::unique_ptr<engine::LiveSource> nextStart(const QString& configPath) {
    auto source = std::make_unique<engine::LiveSource>();
    // Without the file the source keeps the defaults it was built with, which the deleted-file
    // case compares against a fresh source.
    if (QFile::exists(configPath)) source->load(configPath);
    return source;
}

class DevicesTab : public ::testing::Test {
protected:
    void SetUp() override {
        forgetDeviceSettings();
        // The fakes must exist before the source is made so that its device list includes them.
        // WebRTC sits between the two cameras so the list's omission of it can be tested.
        testing_support::installFakeCaptureDevices(
            {{"Studio Cam", "green"}, {"WebRTC", "blue"}, {"Field Cam", "red"}});
        source = std::make_unique<engine::LiveSource>();
        // The source starts on known devices and a known input format, so the tests can predict
        // the page's initial choices.
        source->selectDevice(engine::kDeviceVideo, "Test pattern");
        source->selectDevice(engine::kDeviceAudio, "Test tone");
        source->setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(engine::kVideoQvga2997));
        host.resize(160, 120);
        host.show();
        // The preview draws into a shown host widget, which the preview tests need before
        // switching video on and off.
        preview.setWindow(&host);
    }
    void TearDown() override {
        // The page is destroyed first, while the preview and the source it points at still exist,
        // and only then are they closed.
        page.reset();
        preview.close();
        source->close();
        forgetDeviceSettings();
    }

    DevicesPage& makePage() {
        // Rebuilding replaces any earlier page. The configuration path points into the temporary
        // directory, so saved files vanish with it.
        page = std::make_unique<DevicesPage>(
            DevicesPage::EngineObjects{source.get(), &player, &preview, configPath()});
        return *page;
    }
    QString configPath() const { return dir.filePath("capture_card.xml"); }
    QStringList engineVideoDevices() const {
        QStringList names;
        for (int i = 0; i < source->deviceCount(engine::kDeviceVideo); ++i)
            names << source->deviceAt(engine::kDeviceVideo, i).name;
        return names;
    }

    // As the first member it is destroyed last, so any dialog raised during teardown is still
    // captured.
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QWidget host;
    engine::Preview preview;
    engine::Player player;
    std::unique_ptr<engine::LiveSource> source;
    std::unique_ptr<DevicesPage> page;
};

TEST_F(DevicesTab, WebRtcIsNeverListedSoStoredPositionsShiftAgainstTheEngine) {
    const QStringList engineNames = engineVideoDevices();
    ASSERT_TRUE(engineNames.contains("WebRTC"));
    QStringList shown = engineNames;
    shown.removeAll("WebRTC");

    DevicesPage& tab = makePage();
    EXPECT_EQ(itemsOf(tab.comboBoxVideo()), shown);
    EXPECT_EQ(tab.comboBoxVideo()->currentText(), "Test pattern") << "the current device is chosen";
    tab.show();
    pick(tab.comboBoxVideo(), "Field Cam");
    EXPECT_EQ(source->currentDevice(engine::kDeviceVideo).name, "Field Cam");
    // Called directly so that a save runs even though no button was clicked.
    tab.BtSaveConfigClick();

    // The stored position counts list entries, so for a device listed after WebRTC it is one less
    // than the engine's index.
    const int listPosition = static_cast<int>(shown.indexOf("Field Cam"));
    EXPECT_EQ(setting("video_device"), QString::number(listPosition));
    EXPECT_EQ(setting("dispositivo"), "Field Cam");
    EXPECT_EQ(engineNames.indexOf("Field Cam"), listPosition + 1) << "WebRTC stands before it in the engine";
    // The audio list leaves nothing out.
    QStringList audio;
    for (int i = 0; i < source->deviceCount(engine::kDeviceAudio); ++i)
        audio << source->deviceAt(engine::kDeviceAudio, i).name;
    EXPECT_EQ(itemsOf(tab.comboBoxAudio()), audio);
}

TEST_F(DevicesTab, ACurrentDeviceMissingFromTheListLeavesTheFirstChosenAndSetsIt) {
    // WebRTC is current in the engine but absent from the list, so the page falls back to entry 0
    // and sets that device on the source without a message.
    source->selectDevice(engine::kDeviceVideo, "WebRTC");
    DevicesPage& tab = makePage();
    ASSERT_GT(tab.comboBoxVideo()->count(), 0);
    EXPECT_EQ(tab.comboBoxVideo()->currentIndex(), 0);
    EXPECT_EQ(source->currentDevice(engine::kDeviceVideo).name, tab.comboBoxVideo()->itemText(0));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(DevicesTab, ListsFollowTheChosenDevices) {
    DevicesPage& tab = makePage();
    // The lines and formats are those of the current devices, with the current ones chosen.
    EXPECT_EQ(itemsOf(tab.comboBoxVL()), QStringList{"Colour bars"});
    EXPECT_EQ(itemsOf(tab.comboBoxAL()), QStringList{"1 kHz tone"});
    EXPECT_EQ(tab.comboBoxVF()->count(), source->videoFormatCount(engine::kSideInput));
    EXPECT_EQ(tab.comboBoxVF()->currentText(), source->currentVideoFormat(engine::kSideInput).name);
    EXPECT_EQ(tab.comboBoxAF()->currentText(), source->currentAudioFormat(engine::kSideInput).name);
    EXPECT_EQ(tab.comboBoxAFOUT()->currentText(), player.currentAudioFormat(engine::kSideOutput).name);

    // Picking a device refills the line list with that device's lines.
    pick(tab.comboBoxVideo(), "Studio Cam");
    EXPECT_EQ(itemsOf(tab.comboBoxVL()), QStringList{"Default"});
    pick(tab.comboBoxVF(), engine::videoFormatByCode(engine::kVideoVga30)->name);
    EXPECT_EQ(source->currentVideoFormat(engine::kSideInput).code, engine::kVideoVga30);
    pick(tab.comboBoxAF(), engine::audioFormatByCode(engine::kAudio48k16Ch8)->name);
    EXPECT_EQ(source->currentAudioFormat(engine::kSideInput).code, engine::kAudio48k16Ch8);
    pick(tab.comboBoxAFOUT(), engine::audioFormatByCode(engine::kAudio44k16Stereo)->name);
    EXPECT_EQ(player.currentAudioFormat(engine::kSideOutput).code, engine::kAudio44k16Stereo);
    pick(tab.comboBoxVFOUT(), engine::videoFormatByCode(engine::kVideoPal)->name);
    EXPECT_EQ(player.currentVideoFormat(engine::kSideOutput).code, engine::kVideoPal);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(DevicesTab, RefusedChoicesAreReportedAndRefreshFindsAReturningDevice) {
    DevicesPage& tab = makePage();
    tab.show();
    // The source is started so the test can check that capture keeps running after a refused
    // choice.
    source->start();
    // Unplugged after the list was made: the operator still sees it and picks it.
    testing_support::unplugFakeCaptureDevice("Field Cam");
    pick(tab.comboBoxVideo(), "Field Cam");
    ASSERT_EQ(dialogs.messages().size(), 1);
    const auto message = dialogs.messages().front();
    EXPECT_EQ(message.title, "VARNEL-2020");
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_TRUE(message.text.startsWith("Can't set this device: \n")) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("Field Cam"));
    EXPECT_EQ(tab.comboBoxVideo()->currentText(), "Field Cam") << "the list keeps the operator's choice";
    EXPECT_EQ(source->currentDevice(engine::kDeviceVideo).name, "Test pattern");
    EXPECT_EQ(source->state(), engine::kStateRunning) << "the capture goes on with the device it had";

    // Plugged back in: "Refresh" sets the chosen device again.
    testing_support::plugFakeCaptureDevice("Field Cam");
    // Earlier messages are cleared so that only what Refresh itself raises is counted.
    dialogs.clear();
    // Refresh applies the device the list still shows, which succeeds now that it is back.
    tab.BtRefresh()->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(source->currentDevice(engine::kDeviceVideo).name, "Field Cam");
    EXPECT_EQ(source->state(), engine::kStateRunning);

    // A line and a format the device does not have (lists changed behind the tab's back).
    struct Refusal {
        const char* name;
        QComboBox* list;
        const char* message;
    };
    // Entries added by hand that the device does not have, so the engine refuses them.
    tab.comboBoxVL()->addItem("No such line");
    tab.comboBoxVF()->addItem("No such format");
    const Refusal refusals[] = {{"line", tab.comboBoxVL(), "Can't set this line: \n"},
                                {"format", tab.comboBoxVF(), "Can't set this format: \n"}};
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        dialogs.clear();
        // Picks the last entry, the one just added to that list.
        pick(refusal.list, refusal.list->itemText(refusal.list->count() - 1));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().text.startsWith(refusal.message))
            << dialogs.messages().front().text.toStdString();
    }
}

TEST_F(DevicesTab, StoredPositionsBeyondTheListsChooseNothingAndSalvarStoresMinusOne) {
    DevicesPage& tab = makePage();
    // Written after the page was made, so only the showing below reads them; 999 is past every
    // list.
    for (const Position& position : kPositions) store(position.setting, "999");
    tab.show();
    ASSERT_EQ(tab.tag(), 1);
    for (const Position& position : kPositions)
        EXPECT_EQ((tab.*position.list)()->currentIndex(), -1) << position.setting;
    tab.BtSaveConfigClick();
    // With nothing chosen in a list, saving stores that list's -1 index.
    for (const Position& position : kPositions) EXPECT_EQ(setting(position.setting), "-1") << position.setting;
    // With no video device chosen the saved device name is empty.
    EXPECT_EQ(setting("dispositivo"), "");
    EXPECT_TRUE(QFile::exists(configPath()));
}

TEST_F(DevicesTab, ShowingTheTabMovesTheChosenPositionsOnly) {
    DevicesPage& tab = makePage();
    const int formatCode = source->currentVideoFormat(engine::kSideInput).code;
    struct Case {
        const char* stored;
        int chosen;
    } cases[] = {{"2", 2}, {"not a number", 0}, {"", 0}, {"-1", -1}, {"999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store("video_format", c.stored);
        // Hiding and showing again makes the page read the stored text afresh, since it reads on
        // each showing.
        tab.hide();
        EXPECT_EQ(tab.tag(), 0);
        tab.show();
        EXPECT_EQ(tab.tag(), 1);
        EXPECT_EQ(tab.comboBoxVF()->currentIndex(), c.chosen);
        EXPECT_EQ(source->currentVideoFormat(engine::kSideInput).code, formatCode) << "nothing is applied";
    }
}

TEST_F(DevicesTab, SalvarStoresPositionsOnlyWhileTheTabShowsAndAlwaysWritesTheFile) {
    DevicesPage& tab = makePage();
    // The page was never shown, so no position is stored, but the file is written all the same.
    tab.BtSaveConfigClick();
    EXPECT_EQ(setting("video_device"), "<absent>");
    EXPECT_TRUE(QFile::exists(configPath()));
}

TEST_F(DevicesTab, SalvarTwiceRewritesTheSameFileWhole) {
    DevicesPage& tab = makePage();
    tab.show();
    pick(tab.comboBoxVideo(), "Field Cam");
    tab.BtSaveConfigClick();
    const QByteArray first = contentsOf(configPath());
    ASSERT_TRUE(first.contains("Field Cam"));
    QStringList stored;
    for (const Position& position : kPositions) stored << setting(position.setting);

    // Spoilt in between, the file is written anew, not patched.
    {
        // The scope closes the file before the next save writes it.
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("spoilt");
    }
    tab.BtSaveConfigClick();
    // Byte-identical contents show the second save rewrites the whole file from the engine's
    // state.
    EXPECT_EQ(contentsOf(configPath()), first);
    QStringList again;
    for (const Position& position : kPositions) again << setting(position.setting);
    EXPECT_EQ(again, stored);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"capture_card.xml"}) << "no temporary left";
}

TEST_F(DevicesTab, TheSavedFileGivesTheNextStartItsDevicesAndADeletedOneTheEngineDefault) {
    DevicesPage& tab = makePage();
    tab.show();
    pick(tab.comboBoxVideo(), "Field Cam");
    pick(tab.comboBoxVF(), engine::videoFormatByCode(engine::kVideoVga30)->name);
    tab.BtSaveConfigClick();
    {
        // The scope destroys this source before the file is removed, so the second start is built
        // without it.
        const auto next = nextStart(configPath());
        EXPECT_EQ(next->currentDevice(engine::kDeviceVideo).name, "Field Cam");
        EXPECT_EQ(next->currentVideoFormat(engine::kSideInput).code, engine::kVideoVga30);
    }
    ASSERT_TRUE(QFile::remove(configPath()));
    // A fresh source built without any file supplies the engine defaults to compare against.
    const auto untouched = std::make_unique<engine::LiveSource>();
    const auto next = nextStart(configPath());
    EXPECT_EQ(next->currentDevice(engine::kDeviceVideo).name, untouched->currentDevice(engine::kDeviceVideo).name);
    EXPECT_EQ(next->currentDevice(engine::kDeviceVideoLine).name,
              untouched->currentDevice(engine::kDeviceVideoLine).name);
    EXPECT_EQ(next->currentVideoFormat(engine::kSideInput).code,
              untouched->currentVideoFormat(engine::kSideInput).code);
}

// A player whose output list the test makes: two 1080i 29.97 entries among others.
class TwoInterlacedOutputs : public engine::FormatControl {
public:
    // A format control that offers the given video list on the output side only and records every
    // format set on it.
    explicit TwoInterlacedOutputs(std::vector<engine::VideoFormat> video) : video_(std::move(video)) {}
    int videoFormatCount(int side) const override { return side == engine::kSideOutput ? int(video_.size()) : 0; }
    engine::VideoFormat videoFormatAt(int, int index) const override { return video_.at(std::size_t(index)); }
    // The fake always reports index -1 and returns the last format set, or a default-built format
    // before any set.
    engine::VideoFormat currentVideoFormat(int, int* index) const override {
        if (index != nullptr) *index = -1;
        return set_.empty() ? engine::VideoFormat{} : set_.back();
    }
    void setVideoFormat(int, const engine::VideoFormat& format) override { set_.push_back(format); }
    int audioFormatCount(int) const override { return 0; }
    // Every audio query throws, so the page gets no audio output formats and disables that list.
    engine::AudioFormat audioFormatAt(int, int) const override { throw engine::Error("no audio formats"); }
    engine::AudioFormat currentAudioFormat(int, int*) const override { throw engine::Error("no audio formats"); }
    void setAudioFormat(int, const engine::AudioFormat&) override {}

    // Public so the test can read, in order, every format the page set.
    std::vector<engine::VideoFormat> set_;  // every format set, in order

private:
    std::vector<engine::VideoFormat> video_;
};

TEST_F(DevicesTab, MakingTheTabSetsThePlayerToTheLast1080i2997Entry) {
    // The real player: whatever it had and whatever is stored, it now plays out 1080i 29.97.
    store("video_format_out", "0");
    player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoPal));
    {
        DevicesPage& tab = makePage();
        // The real player now reports code 15, the code the fake entries below copy.
        EXPECT_EQ(player.currentVideoFormat(engine::kSideOutput).code, 15);
        EXPECT_EQ(tab.comboBoxVFOUT()->currentText(), engine::videoFormatByCode(15)->name);
    }

    const engine::VideoFormat pal = *engine::videoFormatByCode(engine::kVideoPal);
    engine::VideoFormat first = *engine::videoFormatByCode(15);
    first.name = "1080i A";
    engine::VideoFormat last = first;
    last.name = "1080i B";
    // Trace: in the list first, pal, last, pal both matching entries are set in list order and the
    // list ends on index 2, the last match. With no match, or with an empty list, nothing is set
    // and nothing is chosen.
    struct Case {
        const char* name;
        std::vector<engine::VideoFormat> list;
        int chosen;
        QStringList set;
    } cases[] = {{"two 1080i 29.97 entries", {first, pal, last, pal}, 2, {"1080i A", "1080i B"}},
                 {"none", {pal, pal}, -1, {}},
                 {"empty", {}, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoInterlacedOutputs outputs(c.list);
        // Built on the fake outputs, and local to the loop so each case gets a fresh page.
        DevicesPage tab(DevicesPage::EngineObjects{source.get(), &outputs, &preview, configPath()});
        EXPECT_EQ(tab.comboBoxVFOUT()->currentIndex(), c.chosen);
        // The output video list is disabled only when the player offers no video formats.
        EXPECT_EQ(tab.comboBoxVFOUT()->isEnabled(), !c.list.empty());
        QStringList set;
        for (const auto& format : outputs.set_) set << format.name;
        EXPECT_EQ(set, c.set);
        EXPECT_FALSE(tab.comboBoxAFOUT()->isEnabled()) << "no audio formats";
    }
}

TEST_F(DevicesTab, PropsOpenTheDevicePageAndTheStreamPage) {
    DevicesPage& tab = makePage();
    struct Case {
        const char* name;
        QPushButton* button;
        // Each device page accepts the edit into a source property named after its device. The
        // stream pages refuse the edit and a message is shown.
        const char* row;      // a row the page must have
        const char* edit;     // a value the operator types into it
        const char* property; // where the live source keeps it; empty: refused
    } cases[] = {{"video device", tab.buttonVPr(), "pattern", "snow", "device::video.pattern"},
                 {"audio device", tab.buttonAPr(), "wave", "square", "device::ext_audio.wave"},
                 {"video stream", tab.buttonVFPr(), "width", "64", ""},
                 {"audio stream", tab.buttonAFPr(), "channels", "5", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        tab.setModalRunner([&](QDialog* dialog) {
            ran = true;
            auto* editor = qobject_cast<setup::TFRmAttributes*>(dialog);
            ASSERT_NE(editor, nullptr);
            setup::AttributeGrid* grid = editor->propsEditorList();
            const int row = grid->rowOf(c.row);
            ASSERT_GE(row, 0);
            dialogs.clear();
            // editEnded commits the value typed by valueEdited, which is when the engine accepts
            // or refuses it.
            grid->valueEdited(row, c.edit);
            grid->editEnded(row);
            // A message appears exactly in the refused cases, where no property is given.
            EXPECT_EQ(dialogs.messages().isEmpty(), QString(c.property).size() > 0);
        });
        c.button->click();
        EXPECT_TRUE(ran);
        if (QString(c.property).size() > 0) {
            EXPECT_EQ(source->property(c.property), c.edit);
        }
    }
    // Without pages (a line list has none) nothing opens and nothing is said.
    EXPECT_THROW(source->propertyPage(engine::kDeviceVideoLine, engine::kPageDevice), engine::Error);
}

TEST_F(DevicesTab, InitStartsTheLiveSourceWithItsDevicePropertiesAndCloseClosesIt) {
    DevicesPage& tab = makePage();
    // Init starts the live source and sets each of the four listed device properties to "true".
    tab.buttonInit()->click();
    EXPECT_EQ(source->state(), engine::kStateRunning);
    for (const char* name : {engine::kPropVancCapture, engine::kPropVancCaptureCc, engine::kPropVancCaptureAnc,
                             engine::kPropOutput10Bit})
        EXPECT_EQ(source->property(name), "true") << name;
    tab.buttonClose()->click();
    EXPECT_EQ(source->state(), engine::kStateClosed);
}

TEST_F(DevicesTab, PreviewBoxesSwitchTheRecordingSidePreview) {
    DevicesPage& tab = makePage();
    // By default video preview is on and audio preview is off.
    EXPECT_TRUE(tab.checkBoxVideo()->isChecked());
    EXPECT_FALSE(tab.checkBoxAudio()->isChecked());
    struct Case {
        bool video, audio;
    } cases[] = {{false, false}, {false, true}, {true, true}, {true, false}};
    for (const Case& c : cases) {
        tab.checkBoxVideo()->setChecked(c.video);
        tab.checkBoxAudio()->setChecked(c.audio);
        EXPECT_EQ(preview.videoEnabled(), c.video);
        EXPECT_EQ(preview.audioEnabled(), c.audio);
    }
    EXPECT_EQ(setting("PreviewAudioIngest"), "<absent>") << "nothing is stored";
}

TEST_F(DevicesTab, WithoutALiveSourceTheDeviceListsStayEmpty) {
    // With no live source the device, line and format lists stay empty.
    DevicesPage tab(DevicesPage::EngineObjects{nullptr, &player, &preview, configPath()});
    for (QComboBox* list : {tab.comboBoxVideo(), tab.comboBoxVL(), tab.comboBoxVF(), tab.comboBoxAudio()})
        EXPECT_EQ(list->count(), 0);
    // The output video list still fills, since it comes from the player.
    EXPECT_GT(tab.comboBoxVFOUT()->count(), 0);
    tab.show();
    tab.BtSaveConfigClick();
    // Saving while shown stores -1 for the empty lists, and no configuration file is written
    // without a source.
    EXPECT_EQ(setting("video_device"), "-1");
    EXPECT_FALSE(QFile::exists(configPath()));
}

}  // namespace
