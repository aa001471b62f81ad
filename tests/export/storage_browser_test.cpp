// The "Exportação" page's handlers on real folders, offscreen, with the scripted dialogs: the
// caption of the storage button, the start state of both sides ("rfDesktop"), the destination
// choice, the pick of a file and its summary, delete, the destination view, and the copy with its
// progress bar, refusals, errors and cancel.

#include "export/storage_browser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <system_error>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "export/storage_fixture.h"
#include "export/storage_rig.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/temp_env.h"

using storage_testing::allEntries;
using storage_testing::StorageRig;
using testing_support::waitUntil;

namespace {

// Same helper as in the copy job test: the system's message for an errno value.
QString reasonOf(int error) { return QString::fromStdString(std::system_category().message(error)); }

// The writable desktop location when it exists as a directory, else the home folder. This is the
// folder the destination side is expected to show when no stored root is usable.
QString expectedDesktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

class StorageBrowserTest : public ::testing::Test {
protected:
    // Each case calls dialogs.clear() before its action, so asked() and messages() hold only the
    // dialogs that action raised.
    testing_support::ScriptedDialogs dialogs;
};

// The page with a destination folder of its own, started.
struct StartedRig : StorageRig {
    // The stored destination root is set before showStartState, so the destination side starts at
    // the rig's own folder rather than the desktop.
    StartedRig() {
        storage_testing::setSetting(shell::settings::kStorageDestRoot, destination);
        browser->showStartState();
    }
};

}  // namespace

TEST_F(StorageBrowserTest, TheStorageButtonCaptionFollowsTheFolderRules) {
    struct Case {
        const char* name;
        std::function<void(StorageRig&)> act;
        const char* caption;
        bool atStorage;
    };
    // The start caption ends in lower-case "default". Browsing anywhere switches it to "remoto",
    // and browsing back does not restore it. Only the storage button gives "Default" with a
    // capital letter, whether or not the list had left the storage folder.
    const Case cases[] = {
        {"start at the storage folder keeps the design caption", [](StorageRig&) {}, "Local Ingest default",
         true},
        {"browsing to another folder", [](StorageRig& r) { r.browseTo(r.root.path()); },
         "Local Ingest remoto", false},
        {"browsing back to the storage folder does not restore it",
         [](StorageRig& r) {
             r.browseTo(r.root.path());
             r.browseTo(r.storage);
         },
         "Local Ingest remoto", true},
        {"a folder differing only in letter case is another folder",
         [](StorageRig& r) {
             QDir().mkpath(r.root.filePath("storage"));
             r.browseTo(r.root.filePath("storage"));
         },
         "Local Ingest remoto", false},
        {"storage button after browsing away",
         [](StorageRig& r) {
             r.browseTo(r.root.path());
             r.browser->BtLocalDefaultClick();
         },
         "Local Ingest Default", true},
        {"storage button at the storage folder", [](StorageRig& r) { r.browser->BtLocalDefaultClick(); },
         "Local Ingest Default", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        // Each case gets a fresh rig with one file in the storage folder, so being at the storage
        // folder can be confirmed by the listing.
        ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("00000001.avi"), "x"));
        rig.browser->refreshFileList();
        c.act(rig);
        EXPECT_EQ(rig.tab.BtLocalDefault()->text(), c.caption);
        EXPECT_EQ(rig.browser->fileListFolder() == rig.storage, c.atStorage)
            << rig.browser->fileListFolder().toStdString();
        if (c.atStorage) {
            EXPECT_EQ(rig.listed(), QStringList{"00000001.avi"});
        }
    }
}

TEST_F(StorageBrowserTest, TheListsFollowEachOther) {
    StartedRig rig;
    QDir().mkpath(rig.root.filePath("Other"));
    ASSERT_TRUE(storage_testing::writeFile(rig.root.filePath("Other/take.mov"), "x"));
    // The folder tree and the drive list show where the file list is.
    auto* tree = rig.tab.DirectoryListBox1();
    // The tree's model is taken to be a QFileSystemModel so its current index can be turned back
    // into a path.
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    EXPECT_EQ(model->filePath(tree->currentIndex()), rig.storage);
    // The drive combo's index must match the storage folder's position in mountedDrives.
    const int drive = exporting::driveOf(exporting::mountedDrives(), rig.storage);
    EXPECT_EQ(rig.tab.DriveComboBox1()->currentIndex(), drive);

    rig.browseTo(rig.root.filePath("Other"));
    EXPECT_EQ(rig.listed(), QStringList{"take.mov"});
    // Another drive and back: a drive opens at the folder it showed last, at first its top.
    const int other = drive == 0 ? 1 : 0;
    rig.tab.DriveComboBox1()->setCurrentIndex(other);
    rig.browser->DriveComboBox1Change();
    EXPECT_EQ(rig.browser->fileListFolder(), exporting::mountedDrives()[other].path);
    EXPECT_EQ(rig.tab.BtLocalDefault()->text(), "Local Ingest remoto");
    rig.tab.DriveComboBox1()->setCurrentIndex(drive);
    rig.browser->DriveComboBox1Change();
    // Back on the first drive, the list returns to Other, the folder last shown there, not to the
    // drive's top.
    EXPECT_EQ(rig.browser->fileListFolder(), rig.root.filePath("Other"));

    // The storage button while the list shows the storage folder leaves the list, and its pick, alone.
    rig.browser->BtLocalDefaultClick();
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("a.avi"), "x"));
    rig.browser->refreshFileList();
    ASSERT_TRUE(rig.select("a.avi"));
    // The second click, made while the storage folder is already listed, must keep the pick from
    // the line above.
    rig.browser->BtLocalDefaultClick();
    EXPECT_EQ(rig.browser->selectedFile(), rig.storagePath("a.avi"));
}

TEST_F(StorageBrowserTest, TheDrivesAreTheRootTheHomeAndTheMountsAWorkerUses) {
    const QList<exporting::Drive> drives = exporting::mountedDrives();
    ASSERT_GE(drives.size(), 2);
    EXPECT_EQ(drives[0].path, "/");
    EXPECT_EQ(drives[1].path, QDir::homePath());
    // The cases show that a folder belongs to a drive only on whole path components:
    // /media/op/USB2 and /home/operator match neither USB nor /home/op. A path matching no longer
    // entry falls to entry 0, and a drive's own path maps to itself.
    const QList<exporting::Drive> table = {{"/", "/"}, {"home", "/home/op"}, {"usb", "/media/op/USB"}};
    struct Case {
        const char* folder;
        int drive;
    };
    const Case cases[] = {{"/srv/Storage", 0},        {"/home/op/Storage", 1}, {"/home/op", 1},
                          {"/media/op/USB/clips", 2}, {"/media/op/USB2", 0},   {"/home/operator", 0}};
    for (const Case& c : cases) EXPECT_EQ(exporting::driveOf(table, c.folder), c.drive) << c.folder;
}

TEST_F(StorageBrowserTest, TheDestinationStartsAtTheStoredRootOrTheDesktop) {
    struct Case {
        const char* name;
        std::function<QString(StorageRig&)> stored;  // the setting's text; nullptr leaves it absent
        bool desktop;
    };
    // No setting, an empty one and a vanished folder all fall back to the desktop and the label
    // "rfDesktop". Only an existing folder is shown as its own path.
    const Case cases[] = {
        {"no setting", nullptr, true},
        {"empty setting", [](StorageRig&) { return QString(); }, true},
        {"a folder that is gone", [](StorageRig& r) { return r.root.filePath("gone"); }, true},
        {"an existing folder", [](StorageRig& r) { return r.destination; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file is removed before the rig is built, so each case starts with no stored
        // root at all.
        QFile::remove(testing_support::settingsFilePath());
        StorageRig rig;
        if (c.stored) storage_testing::setSetting(shell::settings::kStorageDestRoot, c.stored(rig));
        rig.browser->showStartState();
        EXPECT_EQ(rig.tab.LabelDestino()->text(), c.desktop ? QString("rfDesktop") : rig.destination);
        EXPECT_EQ(rig.browser->destinationFolder(), c.desktop ? expectedDesktopFolder() : rig.destination);
        // Whatever the destination, the file list always starts at the storage folder.
        EXPECT_EQ(rig.browser->fileListFolder(), rig.storage);
    }
}

TEST_F(StorageBrowserTest, TheDestinationChoiceIsStoredAndShownAndACancelClearsBoth) {
    struct Case {
        const char* name;
        bool confirm;
    };
    for (const Case& c : {Case{"confirmed", true}, Case{"cancelled", false}}) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        const QString chosen = rig.root.filePath("Chosen");
        QDir().mkpath(chosen);
        dialogs.clear();
        if (c.confirm) dialogs.answerPath(chosen);
        // The folder dialog is asked once, starting at the stored root. A confirm stores and shows
        // the chosen folder.
        rig.browser->BtSelecionardestinoClick();

        ASSERT_EQ(dialogs.asked().size(), 1);
        EXPECT_EQ(dialogs.asked()[0].kind, "folder");
        EXPECT_EQ(dialogs.asked()[0].dir, rig.destination) << "starts at the stored root";
        // A cancel stores and shows an empty text, yet the destination view stays on the folder it
        // had.
        const QString expected = c.confirm ? chosen : QString();
        EXPECT_EQ(storage_testing::readSetting(shell::settings::kStorageDestRoot), expected);
        EXPECT_EQ(rig.tab.LabelDestino()->text(), expected);
        EXPECT_EQ(rig.browser->destinationFolder(), c.confirm ? chosen : rig.destination)
            << "a cancel leaves the view where it was";
    }
}

TEST_F(StorageBrowserTest, APickSetsTheFlagsAndShowsTheSummaryAndAVanishedFileDisarmsDelete) {
    StartedRig rig;
    const QString clip = rig.storagePath("00000007.mp4");
    // A real H.264 clip is needed so the inspector can produce a non-empty summary.
    ASSERT_TRUE(testing_support::makeTestClip(clip, "720x486", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("vanishing.avi"), "x"));
    rig.browser->refreshFileList();
    QStringList statuses;
    QObject::connect(&rig.desk, &app::Desk::statusTextRequested, &rig.desk,
                     [&](const QString& text) { statuses << text; });
    EXPECT_FALSE(rig.desk.arquivoEscolhido());
    EXPECT_FALSE(rig.desk.selecaoIngest());

    // A real click on the clip's row.
    QListView* list = rig.tab.FileListBoxIngest();
    ASSERT_TRUE(rig.select("00000007.mp4"));
    // select() only moves the current row; it is this click at the row's centre that makes the
    // pick, as the delete cases show.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->currentIndex()).center());
    EXPECT_TRUE(rig.desk.arquivoEscolhido());
    EXPECT_TRUE(rig.desk.selecaoIngest());
    // A separate inspector computes the expected summary from the same file, so the status must
    // match it exactly.
    catalogue::MediaInspector reference;
    const QString summary = reference.verificaIngest(clip);
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_EQ(statuses, QStringList{summary});

    // Removed by another program after the list was read: no status, delete disarmed, the
    // first pick still counts.
    QFile::remove(rig.storagePath("vanishing.avi"));
    // The file vanished after the list was read. pick still succeeds, but the ingest selection is
    // cleared, arquivoEscolhido keeps the earlier pick and no new status is sent.
    ASSERT_TRUE(rig.pick("vanishing.avi"));
    EXPECT_FALSE(rig.desk.selecaoIngest());
    EXPECT_TRUE(rig.desk.arquivoEscolhido());
    EXPECT_EQ(statuses.size(), 1);
    rig.browser->BtDeletarIngestClick();
    // With the selection cleared, delete removes nothing, not even the clip picked earlier.
    EXPECT_TRUE(QFile::exists(clip));
}

TEST_F(StorageBrowserTest, DeleteRemovesOnlyAPickedFileSilently) {
    struct Case {
        const char* name;
        std::function<void(StorageRig&)> prepare;
        bool removed;
        // Only the case recording into the picked file expects a message box.
        bool refusedAsRecording = false;
    };
    const QString name = "00000003.avi";
    // Only a real pick arms delete, and a later mouse press that made no click disarms it. A file
    // being recorded into is refused with a message, but one recorded earlier and no longer
    // recording is deleted.
    const Case cases[] = {
        {"nothing picked since the start", [](StorageRig&) {}, false},
        {"selected but never picked", [&](StorageRig& r) { r.select(name); }, false},
        {"picked", [&](StorageRig& r) { r.pick(name); }, true},
        {"picked, but the writer is recording into it",
         [&](StorageRig& r) {
             r.desk.setArquivoGravacao(r.storagePath(name));
             r.desk.setRecording(true);
             r.pick(name);
         },
         false, true},
        {"picked, then another file reached by a mouse press that made no click",
         [&](StorageRig& r) {
             r.pick(name);
             r.select("other.avi");
         },
         false},
        {"picked, recorded earlier and closed",
         [&](StorageRig& r) {
             r.desk.setArquivoGravacao(r.storagePath(name));
             r.pick(name);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        ASSERT_TRUE(storage_testing::writeFile(rig.storagePath(name), "x"));
        ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("other.avi"), "x"));
        rig.browser->refreshFileList();
        c.prepare(rig);
        dialogs.clear();
        rig.browser->BtDeletarIngestClick();

        // After every case: the other file stays, the list is reread, the selection is emptied and
        // the ingest flag is cleared.
        EXPECT_EQ(!QFile::exists(rig.storagePath(name)), c.removed);
        EXPECT_TRUE(QFile::exists(rig.storagePath("other.avi")));
        EXPECT_EQ(rig.listed().contains(name), !c.removed) << "the list is read again";
        EXPECT_TRUE(rig.browser->selectedFile().isEmpty());
        EXPECT_FALSE(rig.desk.selecaoIngest());
        if (c.refusedAsRecording) {
            // The one failure the operator hears of: the recording would be lost.
            ASSERT_EQ(dialogs.messages().size(), 1);
            // The refusal names the full path and says the file is being recorded.
            EXPECT_TRUE(dialogs.messages().front().text.contains(rig.storagePath(name)));
            EXPECT_TRUE(dialogs.messages().front().text.contains(QString::fromUtf8("está sendo gravado")));
        } else {
            EXPECT_TRUE(dialogs.asked().isEmpty()) << "delete never asks, and is silent on failure";
        }
    }
}

// A file reached with the keyboard is picked as a click picks it: the flags, the summary, and delete
// acting on it.
TEST_F(StorageBrowserTest, AFileReachedWithTheKeyboardIsPickedAsAClickPicksIt) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* picked;
    } cases[] = {
        {"end", {Qt::Key_End}, "c.avi"},
        {"end, then up", {Qt::Key_End, Qt::Key_Up}, "b.mp4"},
        {"end, then home", {Qt::Key_End, Qt::Key_Home}, "a.mp4"},
        {"the first letter of a name", {Qt::Key_B}, "b.mp4"},
    };
    QTemporaryDir made;
    const QString clip = made.filePath("clip.mp4");
    ASSERT_TRUE(testing_support::makeTestClip(clip, "160x120", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        // a.mp4 and b.mp4 are copies of a real clip, while c.avi holds one byte. The expected
        // summary for each is computed by the same inspector, whatever it says.
        for (const char* file : {"a.mp4", "b.mp4"}) ASSERT_TRUE(QFile::copy(clip, rig.storagePath(file)));
        ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("c.avi"), "x"));
        rig.browser->refreshFileList();
        QStringList statuses;
        QObject::connect(&rig.desk, &app::Desk::statusTextRequested, &rig.desk,
                         [&](const QString& text) { statuses << text; });
        QListView* list = rig.tab.FileListBoxIngest();
        // As on the operator's screen, the list has laid its names out (a posted job) before the first key.
        QCoreApplication::processEvents();
        list->setFocus();
        // Keys are kept as int in the vector and cast back for QTest.
        for (const int key : c.keys) QTest::keyClick(list, static_cast<Qt::Key>(key));
        const QString picked = rig.storagePath(c.picked);
        ASSERT_EQ(rig.browser->selectedFile(), picked);
        EXPECT_TRUE(rig.desk.arquivoEscolhido());
        EXPECT_TRUE(rig.desk.selecaoIngest());
        ASSERT_FALSE(statuses.isEmpty());
        catalogue::MediaInspector reference;
        EXPECT_EQ(statuses.last(), reference.verificaIngest(picked));

        rig.browser->BtDeletarIngestClick();
        EXPECT_FALSE(QFile::exists(picked));
        // Three files minus the one deleted leaves two listed.
        EXPECT_EQ(rig.listed().size(), 2);
    }
}

// A disk mounted after the page was made shows in the drive list once the list is read again (a
// refresh, or the operator opening the list), and goes when it is unmounted.
TEST_F(StorageBrowserTest, ADiskMountedLaterShowsInTheDriveList) {
    StartedRig rig;
    QComboBox* drives = rig.tab.DriveComboBox1();
    // Looks for the mount point among the combo's item data rather than its visible text.
    const auto listed = [&](const QString& path) {
        for (int i = 0; i < drives->count(); ++i)
            if (drives->itemData(i).toString() == path) return true;
        return false;
    };
    // The mount point is made under /mnt. The test fails, rather than skips, where that folder
    // cannot be created.
    QTemporaryDir mountPoint("/mnt/varnel-drive-XXXXXX");
    ASSERT_TRUE(mountPoint.isValid());
    const QString path = mountPoint.path();
    struct Case {
        const char* name;
        std::function<void()> readAgain;
    } cases[] = {
        {"a refresh of the file list", [&] { rig.browser->refreshFileList(); }},
        {"the operator opening the list",
         [&] { QTest::mousePress(drives, Qt::LeftButton, {}, drives->rect().center()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes any popup the mouse-press case opened, so each check starts from a closed list.
        drives->hidePopup();
        ASSERT_FALSE(listed(path));
        const QString before = drives->currentData().toString();
        {
            storage_testing::SmallRamDisk disk(path, "1m");
            ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
            c.readAgain();
            EXPECT_TRUE(listed(path));
            // Reading the drives again must not change which drive is current.
            EXPECT_EQ(drives->currentData().toString(), before) << "the drive shown stays";
            drives->hidePopup();
        }
        c.readAgain();
        EXPECT_FALSE(listed(path));
        EXPECT_EQ(drives->currentData().toString(), before);
    }
    drives->hidePopup();
}

TEST_F(StorageBrowserTest, DeletingAClipsFileLeavesTheClipPaintedAsMissing) {
    // The catalogue holds one clip whose file is the media file about to be deleted.
    catalogue_testing::CatalogueFile file;
    StartedRig rig;
    const QString media = rig.storagePath("00000005.avi");
    ASSERT_TRUE(storage_testing::writeFile(media, "x"));
    file.addClip("00000005", "CH", media);
    catalogue::TDM dm;
    dm.conecta(file.path(), catalogue::TDM::OpenOrder::MainWindow);
    // The painter reads the clips search dataset, which starts with the file present.
    catalogue::ClipRowDelegate painter(&dm.DsClipsPesquisa());
    ASSERT_FALSE(painter.factsOf(0).fileMissing);

    rig.browser->refreshFileList();
    ASSERT_TRUE(rig.pick("00000005.avi"));
    rig.browser->BtDeletarIngestClick();
    ASSERT_FALSE(QFile::exists(media));

    // Deleting the file keeps the clip's row. After the query is reopened, the row still points at
    // the same path and the painter marks it missing.
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 1);
    dm.sql_clips_pesquisa().close();
    dm.sql_clips_pesquisa().open();
    EXPECT_EQ(dm.sql_clips_pesquisa().field("ARQUIVO").asString(), media);
    EXPECT_TRUE(painter.factsOf(0).fileMissing);
}

TEST_F(StorageBrowserTest, TheDestinationColumnsTakeTheirWidthsOnEnterFocusAndChange) {
    StartedRig rig;
    ASSERT_TRUE(storage_testing::writeFile(rig.destinationPath("a.mxf"), "x"));
    ASSERT_EQ(rig.destinationShows({"a.mxf"}), QStringList{"a.mxf"});
    QTreeView* view = rig.tab.ShellListViewIngest();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"the mouse enters",
         [&] {
             // The enter event is sent straight to the view, with no real mouse movement.
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
             QCoreApplication::sendEvent(view, &enter);
         }},
        {"the view takes the focus",
         [&] {
             QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
             QCoreApplication::sendEvent(view, &focus);
         }},
        {"the selected item changes",
         [&] { view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selection and current item are cleared and every column is narrowed to 20. Each trigger
        // must then restore the widths 300, 100, 150 and 150 by itself.
        view->clearSelection();
        view->setCurrentIndex(QModelIndex());
        for (int column = 0; column < 4; ++column) view->setColumnWidth(column, 20);
        c.act();
        EXPECT_EQ(view->columnWidth(0), 300);
        EXPECT_EQ(view->columnWidth(1), 100);
        EXPECT_EQ(view->columnWidth(2), 150);
        EXPECT_EQ(view->columnWidth(3), 150);
    }
}

TEST_F(StorageBrowserTest, TheDestinationViewListsFilesSortedFollowsTheDiskAndRenamesInPlace) {
    StartedRig rig;
    ASSERT_TRUE(storage_testing::writeFile(rig.destinationPath("b.mxf"), "x"));
    ASSERT_TRUE(storage_testing::writeFile(rig.destinationPath("a.mxf"), "x"));
    // A subfolder is created so the listing can show that folders are left out.
    QDir().mkpath(rig.destinationPath("a folder"));
    EXPECT_EQ(rig.destinationShows({"a.mxf", "b.mxf"}), (QStringList{"a.mxf", "b.mxf"}))
        << "files only, sorted";
    // The destination model shows four columns per file.
    EXPECT_EQ(rig.tab.ShellListViewIngest()->model()->columnCount(rig.tab.ShellListViewIngest()->rootIndex()),
              4);

    // Another program adds a file: the view shows it without being asked.
    ASSERT_TRUE(storage_testing::writeFile(rig.destinationPath("0.mxf"), "x"));
    EXPECT_EQ(rig.destinationShows({"0.mxf", "a.mxf", "b.mxf"}), (QStringList{"0.mxf", "a.mxf", "b.mxf"}));

    // The name edited in place renames the file.
    QTreeView* view = rig.tab.ShellListViewIngest();
    EXPECT_TRUE(view->editTriggers() & QAbstractItemView::EditKeyPressed);
    // Row 2 is b.mxf in the sorted order 0.mxf, a.mxf, b.mxf.
    const QModelIndex b = view->model()->index(2, 0, view->rootIndex());
    ASSERT_TRUE(view->model()->flags(b) & Qt::ItemIsEditable);
    // setData on the model renames the file on disk, not just the shown text.
    ASSERT_TRUE(view->model()->setData(b, "c.mxf"));
    EXPECT_TRUE(QFile::exists(rig.destinationPath("c.mxf")));
    EXPECT_FALSE(QFile::exists(rig.destinationPath("b.mxf")));
}

TEST_F(StorageBrowserTest, ACopyOverFourGibibytesArrivesWholeWithItsTimeAndTheBarScaled) {
    StartedRig rig;
    const QString source = rig.storagePath("00000099.mxf");
    constexpr qint64 kGiB = qint64(1) << 30;
    // 4 × 1,073,741,824 + 536,870,912 + 4,321 = 4,831,842,529 bytes. This is beyond 32 bits, and
    // size >> 2 = 1,207,960,632 is what fits the bar.
    const qint64 size = 4 * kGiB + kGiB / 2 + 4321;
    // Data at the start, across the 2 GiB and 4 GiB marks, and near the end before a final hole.
    ASSERT_TRUE(storage_testing::writeSparseFile(source, size,
                                                 {{0, 1 << 20},
                                                  {2 * kGiB - (256 << 10), 512 << 10},
                                                  {4 * kGiB - (512 << 10), 1 << 20},
                                                  {size - (3 << 20), 1 << 20}}));
    ASSERT_TRUE(storage_testing::ageFile(source, 7200));
    // An older file of the same name must be replaced, leaving a single entry.
    ASSERT_TRUE(storage_testing::writeFile(rig.destinationPath("00000099.mxf"), "an older copy"));
    rig.browser->refreshFileList();
    ASSERT_TRUE(rig.pick("00000099.mxf"));

    QProgressBar* bar = rig.tab.ProgressCopy();
    int highest = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&](int value) { highest = std::max(highest, value); });
    dialogs.clear();
    rig.tab.BtCopiar()->click();
    EXPECT_TRUE(rig.browser->isCopying());
    EXPECT_EQ(rig.tab.BtCopiar()->text(), "Cancelar cópia") << "the button says a copy runs";
    EXPECT_EQ(bar->maximum(), int(size >> 2)) << "bytes scaled to the bar's 32 bits";
    ASSERT_TRUE(waitUntil([&] { return !rig.browser->isCopying(); }, 90000));

    EXPECT_TRUE(dialogs.asked().isEmpty());
    // highest tracks every value the bar took, since it is reset to 0 once the copy ends.
    EXPECT_EQ(highest, bar->maximum()) << "the bar reached the end";
    EXPECT_EQ(bar->value(), 0) << "and went back to 0";
    EXPECT_EQ(rig.tab.BtCopiar()->text(), "Copiar >>");
    const QString copy = rig.destinationPath("00000099.mxf");
    EXPECT_EQ(QFileInfo(copy).size(), size);
    // The checksum compares the whole content, holes included, so data lost across the 2 GiB or 4
    // GiB marks would show.
    EXPECT_EQ(storage_testing::contentChecksum(copy), storage_testing::contentChecksum(source));
    EXPECT_EQ(storage_testing::modificationNs(copy), storage_testing::modificationNs(source));
    EXPECT_EQ(allEntries(rig.destination), QStringList{"00000099.mxf"});
}

TEST_F(StorageBrowserTest, AFailedCopyIsReportedWithTheReasonAndLeavesNothing) {
    struct Case {
        const char* name;
        bool smallDisk;  // else the source vanishes after the list was read
        int error;
    };
    const Case cases[] = {{"the destination runs out of room", true, ENOSPC},
                          {"the source is gone", false, ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        // The disk is made only for the room case and lives until the end of that iteration.
        std::unique_ptr<storage_testing::SmallRamDisk> disk;
        if (c.smallDisk) {
            disk = std::make_unique<storage_testing::SmallRamDisk>(rig.destination, "2m");
            if (!disk->mounted()) {
                // A row that cannot mount is reported and skipped with continue, because
                // GTEST_SKIP would also drop the other row.
                std::cout << "[ SKIPPED ROW ] " << c.name
                          << ": cannot mount a small RAM disk here: " << disk->error().toStdString()
                          << std::endl;
                continue;
            }
        }
        ASSERT_TRUE(
            storage_testing::writeFile(rig.storagePath("big.mov"), storage_testing::randomBytes(8 << 20)));
        rig.browser->refreshFileList();
        ASSERT_TRUE(rig.pick("big.mov"));
        // The source is removed after the pick, so the copy fails with ENOENT rather than being
        // refused before it starts.
        if (!c.smallDisk) QFile::remove(rig.storagePath("big.mov"));
        dialogs.clear();
        rig.tab.BtCopiar()->click();
        ASSERT_TRUE(waitUntil([&] { return !rig.browser->isCopying(); }, 60000));

        ASSERT_EQ(dialogs.messages().size(), 1);
        const auto box = dialogs.messages()[0];  // a copy: messages() returns the list by value
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.startsWith("A cópia falhou.")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(reasonOf(c.error))) << box.text.toStdString();
        EXPECT_EQ(rig.tab.ProgressCopy()->value(), 0);
        EXPECT_EQ(rig.tab.BtCopiar()->text(), "Copiar >>");
        // Both failures must leave the destination folder completely empty.
        EXPECT_TRUE(allEntries(rig.destination).isEmpty()) << "neither the final name nor a temporary one";
    }
}

TEST_F(StorageBrowserTest, WhileACopyRunsTheOperatorIsAnsweredClearly) {
    struct Case {
        const char* name;
        std::function<void(StorageRig&, testing_support::ScriptedDialogs&)> act;
        const char* message;  // the start of the box shown, or nullptr
        bool copyGoesOn;
        bool sourceKept;
    };
    // Delete of the file being copied is answered with a box and leaves copy and source alone. The
    // copy button asks whether to cancel: No keeps copying, Yes ends it. No case removes the
    // source.
    const Case cases[] = {
        {"delete of the file being copied", [](StorageRig& r, auto&) { r.browser->BtDeletarIngestClick(); },
         "O arquivo", true, true},
        {"the copy button, declined",
         [](StorageRig& r, auto& d) {
             d.answerButton(QMessageBox::No);
             r.tab.BtCopiar()->click();
         },
         "Cancelar a cópia de", true, true},
        {"the copy button, confirmed",
         [](StorageRig& r, auto& d) {
             d.answerButton(QMessageBox::Yes);
             r.tab.BtCopiar()->click();
         },
         "Cancelar a cópia de", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        // 96 MiB so the copy is still running when the action comes.
        const QByteArray data = storage_testing::randomBytes(96 << 20);
        ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("take.mxf"), data));
        rig.browser->refreshFileList();
        ASSERT_TRUE(rig.pick("take.mxf"));
        rig.tab.BtCopiar()->click();
        // Cleared after the click, so only the action's own box is counted.
        dialogs.clear();
        // In the same turn of the event loop: the copy counts as running whatever the worker did.
        ASSERT_TRUE(rig.browser->isCopying());
        c.act(rig, dialogs);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QString::fromUtf8(c.message)))
            << dialogs.messages()[0].text.toStdString();
        EXPECT_EQ(QFile::exists(rig.storagePath("take.mxf")), c.sourceKept);
        ASSERT_TRUE(waitUntil([&] { return !rig.browser->isCopying(); }, 60000));

        // Cleanly either way: the whole file or nothing, and never a temporary name.
        const QStringList left = allEntries(rig.destination);
        if (c.copyGoesOn) {
            EXPECT_EQ(left, QStringList{"take.mxf"});
        }
        // After a confirmed cancel the copy may already have finished. Either the whole file or
        // nothing is accepted.
        EXPECT_TRUE(left.isEmpty() || left == QStringList{"take.mxf"}) << left.join(',').toStdString();
        if (!left.isEmpty()) {
            EXPECT_EQ(storage_testing::contentChecksum(rig.destinationPath("take.mxf")),
                      storage_testing::contentChecksum(rig.storagePath("take.mxf")));
        }
        // Still the single box from the action: ending the copy adds no error box.
        EXPECT_EQ(dialogs.messages().size(), 1) << "a cancel is not an error";
        EXPECT_EQ(rig.tab.ProgressCopy()->value(), 0);
    }
}

TEST_F(StorageBrowserTest, AFileStillBeingRecordedIsNotCopied) {
    StartedRig rig;
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("00000010.avi"), "growing"));
    rig.desk.setArquivoGravacao(rig.storagePath("00000010.avi"));
    rig.desk.setRecording(true);
    rig.browser->refreshFileList();
    ASSERT_TRUE(rig.pick("00000010.avi"));
    dialogs.clear();
    rig.tab.BtCopiar()->click();
    // A file still being recorded is refused before any copy starts, with a message.
    EXPECT_FALSE(rig.browser->isCopying());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("ainda está sendo gravado"));
    EXPECT_TRUE(allEntries(rig.destination).isEmpty());

    // Once the writer has closed it, it copies.
    rig.desk.setRecording(false);
    // Same pick, clicked again after recording stops, now copies.
    rig.tab.BtCopiar()->click();
    ASSERT_TRUE(waitUntil([&] { return !rig.browser->isCopying(); }, 30000));
    EXPECT_EQ(allEntries(rig.destination), QStringList{"00000010.avi"});
}

TEST_F(StorageBrowserTest, CopyWithNothingSelectedDoesNothing) {
    StartedRig rig;
    ASSERT_TRUE(storage_testing::writeFile(rig.storagePath("a.avi"), "x"));
    rig.browser->refreshFileList();
    // With nothing picked the button starts no copy and raises no dialog.
    rig.tab.BtCopiar()->click();
    EXPECT_FALSE(rig.browser->isCopying());
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_TRUE(allEntries(rig.destination).isEmpty());
}

TEST_F(StorageBrowserTest, ClosingAsksWhileACopyRunsThenCancelsCleanly) {
    struct Case {
        const char* name;
        bool copying;
        QMessageBox::StandardButton answer;
        bool mayClose;
        bool asked;
    };
    // Without a copy, closing asks nothing. With one, the answer decides: No keeps the copy and
    // refuses the close, Yes ends it and allows it.
    const Case cases[] = {{"no copy: closes without a question", false, QMessageBox::NoButton, true, false},
                          {"a copy, and the operator keeps it", true, QMessageBox::No, false, true},
                          {"a copy, and the operator ends it", true, QMessageBox::Yes, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedRig rig;
        ASSERT_TRUE(
            storage_testing::writeFile(rig.storagePath("take.mxf"), storage_testing::randomBytes(96 << 20)));
        rig.browser->refreshFileList();
        ASSERT_TRUE(rig.pick("take.mxf"));
        if (c.copying) rig.tab.BtCopiar()->click();
        dialogs.clear();
        if (c.answer != QMessageBox::NoButton) dialogs.answerButton(c.answer);
        // confirmClose returns whether the window may close.
        EXPECT_EQ(rig.browser->confirmClose(), c.mayClose);
        EXPECT_EQ(dialogs.messages().size(), c.asked ? 1 : 0);
        if (c.mayClose) {
            // What the program leaves when it ends right now: the whole file or nothing.
            const QStringList left = allEntries(rig.destination);
            EXPECT_TRUE(left.isEmpty() || left == QStringList{"take.mxf"}) << left.join(',').toStdString();
            if (!left.isEmpty()) {
                // 96 << 20 is 100,663,296 bytes. A file left behind must be whole.
                EXPECT_EQ(QFileInfo(rig.destinationPath("take.mxf")).size(), 96 << 20);
            }
        } else {
            EXPECT_TRUE(rig.browser->isCopying());
        }
        // Lets any remaining copy end before the rig is destroyed. The result is ignored, since
        // the case has already been judged.
        waitUntil([&] { return !rig.browser->isCopying(); }, 60000);
    }
}
