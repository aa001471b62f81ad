// The storage list is read again, through the desk, where the rest of the desk asks for it: REC
// and STOP of the recording control, and the deletion of a clip whose file goes with it. The
// panels are wired to the desk as the main window wires them.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <memory>

#include "capture/rec_settings_group.h"
#include "capture/recording_controller.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_fixture.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "engine/consumers/writer.h"
#include "engine/test_sources.h"
#include "export/storage_fixture.h"
#include "export/storage_rig.h"
#include "shell/level_bar.h"
#include "support/scripted_dialogs.h"

using catalogue::TDM;
using storage_testing::StorageRig;

namespace {

class StorageRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage_testing::setSetting(shell::settings::kExtensao, "avi");
        storage_testing::setSetting(shell::settings::kInterrogar, "0");
        storage_testing::setSetting(shell::settings::kClientePadrao, "");
        storage_testing::setSetting(shell::settings::kTipoPadrao, "");
    }
    testing_support::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(StorageRefreshTest, RecAndStopReadTheStorageListAgain) {
    StorageRig rig;
    rig.browser->showStartState();
    catalogue_testing::CatalogueFile file;
    TDM dm;
    dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
    catalogue::MediaInspector inspector;
    capture::RecordingPanel panel;
    capture::RecSettingsGroup recSettings;
    shell::LevelBar VUIngest;
    VUIngest.setMaximum(255);
    QTimer TimerRec;
    TimerRec.setInterval(33);
    auto source = engine_testing::makeTestSource();
    source->start();
    engine::Writer writer;
    app::Desk& desk = rig.desk;
    capture::RecordingController recording(
        &panel, &recSettings, &VUIngest, &TimerRec, &writer, source.get(), &dm, &inspector,
        [&desk] { return desk.pastaStorage(); }, [] { return QString(); },
        [&desk] { desk.requestStorageListRefresh(); });
    ASSERT_TRUE(rig.listed().isEmpty());

    // Files that reach the folder unannounced show only when the list is read again.
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("before-rec.txt"), "x"));
    panel.EdCodigo()->setText("21");
    recording.BtRecClick();
    EXPECT_TRUE(rig.listed().contains("before-rec.txt"));

    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("before-stop.txt"), "x"));
    recording.BtStopRecClick();
    EXPECT_TRUE(rig.listed().contains("before-stop.txt"));
    EXPECT_TRUE(rig.listed().contains("00000021.avi")) << "the closed recording is listed";
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(StorageRefreshTest, DeletingAClipWithItsFileReadsTheStorageListAgain) {
    StorageRig rig;
    rig.browser->showStartState();
    const QString media = rig.storagePath("00000004.avi");
    ASSERT_TRUE(storage_testing::writeFile(media, "x"));
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("00000005.avi"), "x"));
    rig.browser->refreshFileList();
    ASSERT_EQ(rig.listed(), (QStringList{"00000004.avi", "00000005.avi"}));

    catalogue_testing::CatalogueFile file;
    file.addClip("00000004", "CH", media);
    TDM dm;
    QObject::connect(&dm, &TDM::storageChanged, &rig.desk, &app::Desk::requestStorageListRefresh);
    dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
    ASSERT_TRUE(dm.Sql_Clips().locate("CODIGO", "00000004"));
    ASSERT_TRUE(dm.Sql_Clips().deleteRecord());

    EXPECT_FALSE(QFile::exists(media));
    EXPECT_EQ(rig.listed(), QStringList{"00000005.avi"});
}
