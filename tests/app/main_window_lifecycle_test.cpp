// The main window as the program creates and first shows it: real live source and previews on
// the built-in test sources, real settings in the test's config folder, scripted dialogs.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "../catalogue/catalogue_fixture.h"
// Complete before the browser's header, whose inline accessors need them.
#include "catalogue/clip_row_delegate.h"
#include "data/dataset_table_model.h"

#include "app/main_window.h"
#include "capture/live_preview_controller.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_browser.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "export/storage_tab.h"
#include "playback/player_settings_group.h"
#include "setup/setup_dialog.h"
#include "shell/settings_store.h"
#include "support/catalogue_server.h"
#include "support/fake_capture_devices.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using shell::acessaRegistro;
using testing_support::waitUntil;

namespace {

class MainWindowLifecycle : public ::testing::Test {
protected:
    // Creates the window as start-up does and shows it; waits for the first show to finish. With
    // `dataFolder`, the window keeps its data (capture_card.xml, kept clips) there instead of beside
    // the test program.
    void createAndShow(const QString& dataFolder = QString()) {
        window = std::make_unique<app::TFrmPrincipal>();
        window->setModalRunner([this](QDialog* dialog) { modals << dialog->objectName(); });
        ASSERT_TRUE(window->FormCreate());
        if (!dataFolder.isEmpty()) window->desk().setPastaPrograma(dataFolder + "/");
        window->show();
        // The first show ends by attaching the menu, or by reporting.
        ASSERT_TRUE(waitUntil([&] { return window->isMainMenuAttached() || !dialogs.messages().isEmpty(); }));
        QCoreApplication::processEvents();
    }

    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<app::TFrmPrincipal> window;
    QStringList modals;  // modal windows the window opened, by object name
};

}  // namespace

TEST_F(MainWindowLifecycle, EmptyDatabaseSettingConnectsToTheDefaultFileAndReportsItsPath) {
    createAndShow();
    // No catalogue beside the test program: the default path is tried and named in the message.
    const QString expected = window->desk().pastaPrograma() + "ferrow.mdb";
    ASSERT_FALSE(dialogs.messages().isEmpty());
    const QString text = dialogs.messages().first().text;
    EXPECT_EQ(text, " Não foi possível conectar com o banco \r\n" + expected +
                        "\r\n configure o caminho do banco de dados ");
    EXPECT_TRUE(window->desk().pastaPrograma().endsWith('/'));
    // Then the setup dialog, so the operator can point at the right catalogue.
    EXPECT_EQ(modals, QStringList{window->setupDialog()->objectName()});
    // The first show goes on after the failure.
    EXPECT_TRUE(window->isMainMenuAttached());
    EXPECT_EQ(window->windowTitle(), "VARNEL-2020    - release  Vs. 10.0.01.04");
}

// The default folder in a home of the test's own, so that falling back to it makes it there: a new
// machine's first REC has somewhere to write. A missing folder the operator typed is never made.
TEST_F(MainWindowLifecycle, StorageFallsBackToTheHomeStorageFolder) {
    QTemporaryDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    const QString fallback = home.path() + "/Storage";
    const QString typed = home.path() + "/typed/Storage";
    struct Case {
        const char* name;
        QString setting;
        QString expected;
    } cases[] = {
        {"missing folder", typed, fallback},
        {"empty", "", fallback},
        {"existing with trailing slash", QDir::tempPath() + "/", QDir::tempPath()},
    };
    createAndShow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(fallback).removeRecursively();
        acessaRegistro("escrever", "storage", c.setting);
        window->leconfig();
        EXPECT_EQ(window->desk().pastaStorage(), c.expected);
        EXPECT_EQ(window->storageTab()->LabelStorage()->text(), c.expected);
        EXPECT_TRUE(QFileInfo(window->desk().pastaStorage()).isDir()) << "the folder in use exists";
        EXPECT_FALSE(QFileInfo::exists(home.path() + "/typed")) << "a typed folder is never made";
    }
    EXPECT_EQ(acessaRegistro("ler", "storage", "unset"), QDir::tempPath() + "/") << "the setting stays";
}

TEST_F(MainWindowLifecycle, BothAudioPreviewsRestoredAndBothValuesKept) {
    acessaRegistro("escrever", "PreviewAudioIngest", "1");
    acessaRegistro("escrever", "PreviewAudioPlayer", "1");
    createAndShow();
    EXPECT_TRUE(window->recSettingsGroup()->checkBoxAudio()->isChecked());
    EXPECT_TRUE(window->playerSettingsGroup()->checkBoxAudioPlay()->isChecked());
    EXPECT_TRUE(window->desk().previewRec().audioEnabled());
    EXPECT_EQ(acessaRegistro("ler", "PreviewAudioIngest", "?"), "1");
    EXPECT_EQ(acessaRegistro("ler", "PreviewAudioPlayer", "?"), "1");
    // An operator's click afterwards stores both states as they stand.
    window->recSettingsGroup()->checkBoxAudio()->click();
    EXPECT_EQ(acessaRegistro("ler", "PreviewAudioIngest", "?"), "0");
    EXPECT_EQ(acessaRegistro("ler", "PreviewAudioPlayer", "?"), "1");
}

TEST_F(MainWindowLifecycle, AFlagThatIsNotBooleanIsReportedAndTheFirstShowGoesOn) {
    acessaRegistro("escrever", "interrogar", "abc");
    window = std::make_unique<app::TFrmPrincipal>();
    window->setModalRunner([this](QDialog* dialog) { modals << dialog->objectName(); });
    ASSERT_TRUE(window->FormCreate());
    EXPECT_FALSE(window->isMainMenuAttached());  // absent before the first show
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isMainMenuAttached(); }));
    QCoreApplication::processEvents();
    // One warning names the setting and its value; the default is used and the show goes on.
    const auto warnings = dialogs.messages();
    const auto named = std::count_if(warnings.cbegin(), warnings.cend(), [](const auto& m) {
        return m.title == "VARNEL-2020" && m.icon == QMessageBox::Warning && m.text.contains("interrogar") &&
               m.text.contains("abc");
    });
    EXPECT_EQ(named, 1);
    EXPECT_FALSE(window->catalogueTab()->ChKInterrogar()->isChecked());
    EXPECT_EQ(acessaRegistro("ler", "interrogar", "?"), "abc") << "the stored text is the operator's to fix";
    acessaRegistro("escrever", "interrogar", "0");
}

TEST_F(MainWindowLifecycle, EscEndsFullScreenOnBothPreviews) {
    createAndShow();
    window->desk().previewRec().setFullScreen(QString(), true, 0);
    window->desk().previewPlay().setFullScreen(QString(), true, 0);
    ASSERT_TRUE(window->desk().previewRec().isFullScreen());
    ASSERT_TRUE(window->desk().previewPlay().isFullScreen());
    QTest::keyClick(window->recordingPanel()->EdCodigo(), Qt::Key_Escape);
    EXPECT_FALSE(window->desk().previewRec().isFullScreen());
    EXPECT_FALSE(window->desk().previewPlay().isFullScreen());
}

TEST_F(MainWindowLifecycle, ClosedCaptionsTickedAgainMakeANewDisplay) {
    createAndShow();
    QCheckBox* cc = window->recordingPanel()->CheckBoxCC();
    cc->click();
    std::weak_ptr<engine::ClosedCaptionDisplay> first = window->livePreview()->closedCaptions();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->property("bg-color"), "black");
    EXPECT_EQ(first.lock()->property("show_subtitles"), "true");
    cc->click();
    EXPECT_EQ(window->livePreview()->closedCaptions(), nullptr);
    EXPECT_TRUE(first.expired());  // released, not kept for later
    cc->click();
    EXPECT_NE(window->livePreview()->closedCaptions(), nullptr);
}

TEST_F(MainWindowLifecycle, PreviewSwitchesReachTheLivePreview) {
    createAndShow();
    struct Case {
        QCheckBox* box;
        const char* property;
        const char* ticked;
        const char* unticked;
    } cases[] = {
        {window->recSettingsGroup()->CheckBoxAR(), "maintain_ar", "letter-box", "none"},
        {window->recSettingsGroup()->CheckBoxDeinterlace(), "deinterlace", "1", "0"},
        {window->recordingPanel()->ChkVUREC(), "overlay_rms", "1", "0"},
    };
    for (const Case& c : cases) {
        c.box->click();
        EXPECT_EQ(window->desk().previewRec().property(c.property),
                  c.box->isChecked() ? c.ticked : c.unticked)
            << c.property;
        c.box->click();
        EXPECT_EQ(window->desk().previewRec().property(c.property),
                  c.box->isChecked() ? c.ticked : c.unticked)
            << c.property;
    }
    EXPECT_EQ(window->desk().previewRec().property("overlay_rms.pos"), "0.01");
    EXPECT_EQ(window->desk().previewRec().property("overlay_rms.color"), "blue");
}

TEST_F(MainWindowLifecycle, TheCloseButtonDoesNothingButAnOutsideRequestCloses) {
    createAndShow();
    EXPECT_EQ(window->desk().liveSource().state(), engine::kStateRunning);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    window->requestExternalClose();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->desk().liveSource().state(), engine::kStateClosed);  // the close closed the live source
}

TEST_F(MainWindowLifecycle, OutputDeviceListLeavesOutWebRtcAndIsOffWithoutDevices) {
    struct Case {
        const char* name;
        const char* devices;  // the renderer's device list for this run
        QStringList listed;
        bool enabled;
    } cases[] = {
        {"three with WebRTC second", "Card A,WebRTC,Card C", {"Card A", "Card C"}, true},
        {"none", "", {}, false},
    };
    for (const Case& c : cases) {
        qputenv("VARNEL_RENDERERS", c.devices);
        createAndShow();
        QComboBox* list = window->playerSettingsGroup()->ComboBoxRenderer();
        QStringList listed;
        for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(list->currentIndex(), c.listed.isEmpty() ? -1 : 0) << c.name;
        EXPECT_EQ(list->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(window->playerSettingsGroup()->checkBoxOutput()->isEnabled(), c.enabled) << c.name;
        window.reset();
    }
    qunsetenv("VARNEL_RENDERERS");
}

TEST_F(MainWindowLifecycle, ThePlayerPreviewShowsColourBarsAtStart) {
    createAndShow();
    EXPECT_EQ(window->desk().player().name(), "Video Player");
    EXPECT_EQ(window->desk().player().property("loop"), "false");
    // The empty player delivers its background to its preview.
    ASSERT_TRUE(waitUntil(
        [&] { return window->desk().previewPlay().property("stat::video_frames").toInt() > 2; }, 15000));
}

TEST_F(MainWindowLifecycle, RecAndStopThroughTheWindowWriteAFileAndItsClip) {
    QTemporaryDir folder;
    const QString catalogueFile = folder.filePath("ferrow.mdb");
    catalogue::createEmptyCatalogue(catalogueFile);
    QDir(folder.path()).mkpath("Storage");
    acessaRegistro("escrever", "database", catalogueFile);
    acessaRegistro("escrever", "storage", folder.filePath("Storage"));
    createAndShow();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();

    window->recordingPanel()->BtRec()->click();
    const QString file = folder.filePath("Storage/00000001.avi");
    EXPECT_EQ(window->recordingPanel()->LblStatusRec()->text(), "REC");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(file).size() > 0; }, 10000));
    window->recordingPanel()->BtStopRec()->click();
    EXPECT_EQ(window->recordingPanel()->LblStatusRec()->text(), "STOP");
    EXPECT_EQ(window->desk().dataModule().sql_clips_pesquisa().recordCount(), 1);
    EXPECT_EQ(window->desk().dataModule().sql_clips_pesquisa().field("ARQUIVO").asString(), file);
}

TEST_F(MainWindowLifecycle, SairEndsTheProgramWithoutTheCloseHandler) {
    createAndShow();
    // "Sair" ends the event loop although the window refuses ordinary closes.
    QTimer::singleShot(0, window.get(), &app::TFrmPrincipal::Sair1Click);
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(window->desk().liveSource().state(), engine::kStateRunning);  // the close handler did not run
}

TEST_F(MainWindowLifecycle, ArquivoStartsInTheStorageFolderTheSetupDialogSaved) {
    catalogue_testing::CatalogueFile file;
    // A clip whose type has no row: the file chooser starts in the storage folder.
    file.addClip("00000001", "XX");
    QDir(file.folder()).mkpath("before");
    QDir(file.folder()).mkpath("after");
    acessaRegistro("escrever", "database", file.path());
    acessaRegistro("escrever", "storage", file.folder() + "/before");
    createAndShow();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();

    // The operator picks another storage folder in the setup dialog and saves it.
    window->setModalRunner([&](QDialog* dialog) {
        auto* setup = qobject_cast<setup::TFrmSetup*>(dialog);
        ASSERT_NE(setup, nullptr);
        setup->EdStorage()->setText(file.folder() + "/after");
        setup->BtSalvar()->click();
    });
    window->Setup1()->trigger();
    ASSERT_EQ(window->desk().pastaStorage(), file.folder() + "/after");

    dialogs.clear();
    window->catalogueTab()->btarquivo()->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().kind, "open");
    EXPECT_EQ(dialogs.asked().front().dir, file.folder() + "/after");
}

TEST_F(MainWindowLifecycle, TheClockAndTheRecordingDurationAreReadThroughTheAccessibilityInterface) {
    QTemporaryDir folder;
    const QString catalogueFile = folder.filePath("ferrow.mdb");
    catalogue::createEmptyCatalogue(catalogueFile);
    QDir(folder.path()).mkpath("Storage");
    acessaRegistro("escrever", "database", catalogueFile);
    acessaRegistro("escrever", "storage", folder.filePath("Storage"));
    createAndShow();
    capture::RecordingPanel* panel = window->recordingPanel();
    QAccessibleInterface* clock = QAccessible::queryAccessibleInterface(panel->horatual());
    QAccessibleInterface* duration = QAccessible::queryAccessibleInterface(panel->LabelTempoIngest());
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(duration, nullptr);

    // The clock: the time of day, as the 800 ms tick shows it.
    const QRegularExpression timeOfDay("^\\d\\d:\\d\\d:\\d\\d$");
    ASSERT_TRUE(waitUntil([&] { return timeOfDay.match(clock->text(QAccessible::Value)).hasMatch(); }))
        << clock->text(QAccessible::Value).toStdString();
    const QString firstTime = clock->text(QAccessible::Value);
    ASSERT_TRUE(waitUntil([&] { return clock->text(QAccessible::Value) != firstTime; }, 3000));
    EXPECT_EQ(clock->text(QAccessible::Name), "Hora");
    EXPECT_EQ(clock->textInterface()->text(0, -1), clock->text(QAccessible::Value));

    // The recording's duration: it runs while recording, under its caption.
    EXPECT_EQ(duration->text(QAccessible::Value), "00:00:00:00");
    panel->BtRec()->click();
    ASSERT_TRUE(waitUntil([&] { return duration->text(QAccessible::Value) != "00:00:00:00"; }, 10000));
    const QString running = duration->text(QAccessible::Value);
    ASSERT_TRUE(waitUntil([&] { return duration->text(QAccessible::Value) != running; }, 5000));
    EXPECT_EQ(duration->text(QAccessible::Name), "duração");
    EXPECT_EQ(duration->textInterface()->text(0, -1), panel->LabelTempoIngest()->text());
    bool captioned = false;
    for (const auto& [label, relation] : duration->relations(QAccessible::Label))
        captioned = captioned || label->object() == panel->Label9();
    EXPECT_TRUE(captioned) << "the caption is related to the value as its label";
    // The status text is read as it is shown.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->LblStatusRec())->text(QAccessible::Value), "REC");
    panel->BtStopRec()->click();
}

// A capture device unplugged while the window shows its picture: the operator is told which device
// stopped, and the live source goes on with the test pattern instead of a frozen picture.
TEST_F(MainWindowLifecycle, AnUnpluggedCaptureDeviceIsToldAndTheTestPatternTakesItsPlace) {
    testing_support::installFakeCaptureDevices({{"USB Capture", "green"}});
    createAndShow();
    engine::LiveSource& live = window->desk().liveSource();
    ASSERT_EQ(live.currentDevice(engine::kDeviceVideo).name, "USB Capture") << "the machine's device first";
    ASSERT_TRUE(waitUntil([&] { return live.property(engine::kPropStatVideoFrames).toInt() > 2; }, 10000));
    dialogs.clear();

    testing_support::unplugFakeCaptureDevice("USB Capture");
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 10000));
    const auto message = dialogs.messages().front();
    EXPECT_EQ(message.title, "VARNEL-2020");
    EXPECT_TRUE(message.text.contains("\"USB Capture\"")) << message.text.toStdString();
    EXPECT_EQ(live.state(), engine::kStateRunning);
    EXPECT_EQ(live.currentDevice(engine::kDeviceVideo).name, "Test pattern");
    const int before = live.property(engine::kPropStatVideoFrames).toInt();
    EXPECT_TRUE(waitUntil([&] { return live.property(engine::kPropStatVideoFrames).toInt() > before + 2; }, 10000))
        << "the picture goes on";
}

// A capture device saved in capture_card.xml that is not there at start: the operator is told which,
// as for one unplugged while in use, and the live source runs on what it had. The rest of the first
// show goes on.
TEST_F(MainWindowLifecycle, ASavedCaptureDeviceThatIsNotThereAtStartIsTold) {
    QTemporaryDir folder;
    {
        // Saved on a machine with a capture card this one does not have now.
        QFile saved(folder.filePath("capture_card.xml"));
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<engine-configuration version="1" object="live-source">
    <video device="Spare Capture" line=""/>
    <audio device="Test tone" line=""/>
</engine-configuration>
)");
    }
    catalogue::createEmptyCatalogue(folder.filePath("ferrow.mdb"));
    acessaRegistro("escrever", "database", folder.filePath("ferrow.mdb"));
    createAndShow(folder.path());
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages().size(), 1);
    const auto message = dialogs.messages().front();
    EXPECT_EQ(message.title, "VARNEL-2020");
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_TRUE(message.text.contains("\"Spare Capture\"")) << message.text.toStdString();
    engine::LiveSource& live = window->desk().liveSource();
    EXPECT_TRUE(message.text.contains("\"" + live.currentDevice(engine::kDeviceVideo).name + "\""))
        << "what stands in: " << message.text.toStdString();
    EXPECT_EQ(live.state(), engine::kStateRunning);
    EXPECT_TRUE(window->desk().dataModule().Sql_Clips().isActive());
    EXPECT_TRUE(window->isMainMenuAttached());
}

// The shared catalogue's server is down when the program starts: the operator hears it and gets the
// setup dialog, as for any catalogue that cannot be connected, and REC still records, keeping its
// clip. Once the server answers, the catalogue opens, the clip is in it and the type tabs show,
// without a hand on the desk.
TEST_F(MainWindowLifecycle, ASharedCatalogueWhoseServerIsDownAtStartOpensOnItsOwnWithTheClipsRecorded) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    catalogue_testing::CatalogueFile shared(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(shared);
    shared.exec("insert into tipos (TIPO) values ('CH')");
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("Storage");
    acessaRegistro("escrever", "database", shared.path());
    acessaRegistro("escrever", "storage", folder.filePath("Storage"));
    ASSERT_TRUE(server.stop());
    createAndShow(folder.path());

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, " Não foi possível conectar com o banco \r\n" + shared.path() +
                                                   "\r\n configure o caminho do banco de dados ");
    EXPECT_EQ(modals, QStringList{window->setupDialog()->objectName()});
    EXPECT_TRUE(window->isMainMenuAttached());
    catalogue::TDM& dm = window->desk().dataModule();
    EXPECT_FALSE(dm.Sql_Clips().isActive());

    capture::RecordingPanel* panel = window->recordingPanel();
    engine::Writer& writer = window->desk().recordingWriter();
    const auto records = [&] {
        return waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() > 0.2; }, 60000);
    };
    panel->BtRec()->click();
    const QString file = folder.filePath("Storage/00000001.avi");
    EXPECT_EQ(panel->LblStatusRec()->text(), "REC");
    EXPECT_EQ(window->desk().arquivoGravacao(), file);
    ASSERT_TRUE(records()) << "the desk records without its catalogue";
    panel->BtStopRec()->click();
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(panel->LblStatusRec()->text(), "STOP");
    EXPECT_EQ(dm.pendingClips().size(), 1);
    EXPECT_EQ(dialogs.messages().size(), 1) << "no box stops the operator";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return dm.Sql_Clips().isActive() && dm.pendingClips().isEmpty(); }, 90000));
    EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 1);
    EXPECT_EQ(shared.scalar("select ARQUIVO from clips where CODIGO = '00000001'").toString(), file);
    EXPECT_GE(catalogue_testing::rowOfCode(dm.sql_clips_pesquisa(), "00000001"), 0);
    QTabBar* tabs = window->catalogueTab()->TabTipos();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "CH");
    EXPECT_TRUE(window->statusText().contains("voltou")) << window->statusText().toStdString();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(QDir(folder.path()).entryList({"*kept*", "*.json"}, QDir::Files).isEmpty());

    // REC again writes its row at once, and records.
    panel->BtRec()->click();
    EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 2);
    EXPECT_EQ(window->desk().arquivoGravacao(), folder.filePath("Storage/00000002.avi"));
    EXPECT_TRUE(records());
    panel->BtStopRec()->click();
    EXPECT_GT(QFileInfo(folder.filePath("Storage/00000002.avi")).size(), 0);
    EXPECT_EQ(dialogs.messages().size(), 1);
}
