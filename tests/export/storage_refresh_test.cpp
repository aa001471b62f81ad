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
#include "export/storage_fixture.h"
#include "export/storage_rig.h"
#include "shell/level_bar.h"
#include "support/scripted_dialogs.h"
#include "support/test_desk.h"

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
    testing_support::TestDesk live;
    app::Desk& desk = live.desk;
    desk.setPastaStorage(rig.storage);
    // The page on the recording's desk, as the main window builds it.
    exporting::StorageTab tab;
    exporting::StorageBrowser browser(desk, &tab);
    tab.resize(1578, 232);
    tab.show();
    browser.showStartState();
    const auto listed = [&tab] {
        QStringList names;
        const QAbstractItemModel* model = tab.FileListBoxIngest()->model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
        return names;
    };
    catalogue_testing::CatalogueFile file;
    desk.dataModule().conecta(file.path(), TDM::OpenOrder::MainWindow);
    capture::RecordingPanel panel;
    capture::RecSettingsGroup recSettings;
    shell::LevelBar VUIngest;
    VUIngest.setMaximum(255);
    QTimer TimerRec;
    TimerRec.setInterval(33);
    capture::RecordingController recording(desk, &panel, {&recSettings, &VUIngest, &TimerRec});
    ASSERT_TRUE(listed().isEmpty());

    // Files that reach the folder unannounced show only when the list is read again.
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("before-rec.txt"), "x"));
    panel.EdCodigo()->setText("21");
    recording.BtRecClick();
    EXPECT_TRUE(listed().contains("before-rec.txt"));

    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("before-stop.txt"), "x"));
    recording.BtStopRecClick();
    EXPECT_TRUE(listed().contains("before-stop.txt"));
    EXPECT_TRUE(listed().contains("00000021.avi")) << "the closed recording is listed";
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
    dm.setStorageFolder(rig.desk.pastaStorage());  // the desk tells its own data module the same
    QObject::connect(&dm, &TDM::storageChanged, &rig.desk, &app::Desk::requestStorageListRefresh);
    dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
    ASSERT_TRUE(dm.Sql_Clips().locate("CODIGO", "00000004"));
    ASSERT_TRUE(dm.Sql_Clips().deleteRecord());

    EXPECT_FALSE(QFile::exists(media));
    EXPECT_EQ(rig.listed(), QStringList{"00000005.avi"});
}
