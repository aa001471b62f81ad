#include "export/storage_browser.h"

#include <dirent.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/desk.h"
#include "catalogue/media_inspection.h"
#include "export/storage_tab.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"

namespace exporting {

namespace {

// How long closing waits for a cancelled copy to remove what it wrote: one block at the
// slowest disk or share the desk is expected to meet.
constexpr int kCancelWaitMs = 10000;

// The storage list when its folder cannot be read for a while.
constexpr char kListUnreadableStatus[] =
    "A lista da pasta %1 não pôde ser lida agora (%2); ela mostra o que havia antes.";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QString readSetting(const char* name) {
    return shell::acessaRegistro(QString::fromLatin1(shell::settings::kRead), QString::fromLatin1(name),
                                 QString());
}

void writeSetting(const char* name, const QString& value) {
    shell::acessaRegistro(QString::fromLatin1(shell::settings::kWrite), QString::fromLatin1(name), value);
}

// The desktop's folder on disk; the home folder where the desktop has none.
QString desktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

// Two names of one file: the same file on disk when both exist, the same absolute path otherwise.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

}  // namespace

StorageBrowser::StorageBrowser(app::Desk& desk, StorageTab* tab, catalogue::MediaInspector* inspector,
                               QObject* parent)
    : QObject(parent),
      desk_(desk),
      tab_(tab),
      inspector_(inspector),
      folderModel_(new QFileSystemModel(this)),
      fileModel_(new QStandardItemModel(this)),
      destinationModel_(new QFileSystemModel(this)) {
    // Drives: the mounted file systems an operator works with, read again before the list opens.
    refreshDrives();
    connect(tab_->DriveComboBox1(), &QComboBox::activated, this, &StorageBrowser::DriveComboBox1Change);
    tab_->DriveComboBox1()->installEventFilter(this);

    // Folder tree: folders only, names only.
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderModel_->setReadOnly(true);
    QTreeView* tree = tab_->DirectoryListBox1();
    tree->setModel(folderModel_);
    for (int column = 1; column < folderModel_->columnCount(); ++column) tree->hideColumn(column);
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!following_ && index.isValid()) setFolder(folderModel_->filePath(index));
            });

    // File list: read when asked, not watched, as the operator's list of recordings. A file reached
    // with the keyboard is picked as a click picks it; delete acts only on the file picked last.
    tab_->FileListBoxIngest()->setModel(fileModel_);
    connect(tab_->FileListBoxIngest(), &QListView::clicked, this, &StorageBrowser::FileListBoxIngestClick);
    tab_->FileListBoxIngest()->installEventFilter(this);
    connect(tab_->FileListBoxIngest()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                if (listing_) return;
                // Any other change (a mouse press, before its click picks) leaves no file armed for delete
                // that the operator has not picked.
                if (keyOnList_)
                    FileListBoxIngestClick();
                else
                    desk_.setSelecaoIngest(false);
            });

    // Destination view: the files of one folder, sorted, renamed in place, following the disk.
    destinationModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    destinationModel_->setReadOnly(false);
    QTreeView* destination = tab_->ShellListViewIngest();
    destination->setModel(destinationModel_);
    destination->sortByColumn(0, Qt::AscendingOrder);
    destination->installEventFilter(this);
    connect(destination->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &StorageBrowser::ShellListViewIngestChanging);
    connect(destination->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StorageBrowser::ShellListViewIngestChanging);
    // The model sorts what it reads at once, but appends files that arrive later: sort again,
    // once per burst of arrivals.
    connect(destinationModel_, &QAbstractItemModel::rowsInserted, this, &StorageBrowser::sortDestinationSoon);
    connect(destinationModel_, &QFileSystemModel::fileRenamed, this, &StorageBrowser::sortDestinationSoon);

    connect(tab_->BtLocalDefault(), &QPushButton::clicked, this, &StorageBrowser::BtLocalDefaultClick);
    connect(tab_->BtDeletarIngest(), &QPushButton::clicked, this, &StorageBrowser::BtDeletarIngestClick);
    connect(tab_->BtCopiar(), &QPushButton::clicked, this, &StorageBrowser::SpeedButton1Click);
    connect(tab_->BtSelecionardestino(), &QPushButton::clicked, this,
            &StorageBrowser::BtSelecionardestinoClick);

    connect(&job_, &FileCopyJob::beforeOpen, this, &StorageBrowser::VrCopyFileBeforeOpen);
    connect(&job_, &FileCopyJob::progress, this, &StorageBrowser::VrCopyFileProgress);
    connect(&job_, &FileCopyJob::afterCopy, this, &StorageBrowser::VrCopyFileAfterCopy);

    connect(&desk_, &app::Desk::storageListRefreshRequested, this, &StorageBrowser::refreshFileList);
    connect(&desk_, &app::Desk::storageFolderChanged, tab_->LabelStorage(), &QLabel::setText);
}

StorageBrowser::~StorageBrowser() { cancelCopy(); }

void StorageBrowser::showStartState() {
    setFolder(desk_.pastaStorage());
    const QString root = readSetting(shell::settings::kStorageDestRoot);
    const QString rootText = !root.isEmpty() && QFileInfo(root).isDir() ? root : text(kDesktopRoot);
    setDestinationRoot(rootText == root ? root : desktopFolder());
    tab_->LabelDestino()->setText(rootText);
}

void StorageBrowser::refreshFileList() {
    refreshDrives();
    // A folder that cannot be read just now (the program has no descriptor left) keeps the list it
    // showed: an empty list would tell the operator the recordings are gone.
    DIR* dir = ::opendir(QFile::encodeName(folder_).constData());
    const int error = dir != nullptr ? 0 : errno;
    if (dir != nullptr) ::closedir(dir);
    if (error == EMFILE || error == ENFILE || error == ENOMEM) {
        desk_.showStatus(
            text(kListUnreadableStatus)
                .arg(QDir::toNativeSeparators(folder_), QString::fromLocal8Bit(strerror(error))));
        return;
    }
    QListView* list = tab_->FileListBoxIngest();
    const QModelIndexList picked = list->selectionModel()->selectedIndexes();
    const QString keep = picked.isEmpty() ? QString() : picked.first().data().toString();
    const QScopedValueRollback listing(listing_, true);
    fileModel_->clear();
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& name : names) {
        auto* item = new QStandardItem(icon, name);
        item->setEditable(false);
        fileModel_->appendRow(item);
        if (name == keep) list->setCurrentIndex(item->index());
    }
}

void StorageBrowser::refreshDrives() {
    // The mount table is read at every refresh; the drives themselves (a look at each file system)
    // only when it changed, so that a busy network share does not slow every refresh down.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    const QByteArray mounts = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    if (!mounts.isEmpty() && mounts == mountTable_) return;
    mountTable_ = mounts;
    const QList<Drive> drives = mountedDrives();
    if (drives.size() == drives_.size() &&
        std::equal(drives.cbegin(), drives.cend(), drives_.cbegin(),
                   [](const Drive& a, const Drive& b) { return a.name == b.name && a.path == b.path; }))
        return;
    drives_ = drives;
    QComboBox* combo = tab_->DriveComboBox1();
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const Drive& drive : drives_) combo->addItem(drive.name, drive.path);
    // The list shows the drive of the folder shown, as before.
    combo->setCurrentIndex(folder_.isEmpty() ? 0 : std::max(0, driveOf(drives_, folder_)));
}

QString StorageBrowser::selectedFile() const {
    const QModelIndexList picked = tab_->FileListBoxIngest()->selectionModel()->selectedIndexes();
    if (picked.isEmpty()) return {};
    return QDir(folder_).filePath(picked.first().data().toString());
}

bool StorageBrowser::confirmClose() {
    if (!job_.isRunning()) return true;
    if (!shell::confirm(tab_, text(kCloseQuestion).arg(job_.source()))) return false;
    cancelCopy();
    return true;
}

void StorageBrowser::cancelCopy() {
    if (!job_.isRunning()) return;
    job_.cancel();
    job_.waitForWorker(kCancelWaitMs);
}

void StorageBrowser::FileListBoxIngestClick() {
    const QString path = selectedFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) {
        desk_.setSelecaoIngest(false);
        return;
    }
    desk_.setArquivoEscolhido(true);
    desk_.setSelecaoIngest(true);
    desk_.showStatus(inspector().verificaIngest(path));
}

void StorageBrowser::DirectoryListBox1Change() {
    // Exact text: only the storage folder as the settings name it counts as the default place.
    if (folder_ != desk_.pastaStorage()) tab_->BtLocalDefault()->setText(text(kCaptionLocalRemote));
}

void StorageBrowser::DriveComboBox1Change() {
    const int index = tab_->DriveComboBox1()->currentIndex();
    if (index < 0 || index >= drives_.size()) return;
    const QString& path = drives_[index].path;
    setFolder(driveFolders_.value(path, path));
}

void StorageBrowser::BtLocalDefaultClick() {
    tab_->BtLocalDefault()->setText(text(kCaptionLocalDefault));
    setFolder(desk_.pastaStorage());
}

void StorageBrowser::BtDeletarIngestClick() {
    const QString name = desk_.selecaoIngest() ? selectedFile() : QString();
    if (!name.isEmpty() && job_.isRunning() && sameFile(name, job_.source())) {
        shell::mostraAviso(tab_, text(kBeingCopied).arg(name));
        return;
    }
    // The writer's open file is left alone: removing it would lose the recording while the writer
    // goes on into a file no one can reach. Other failures are silent.
    if (!name.isEmpty() && isBeingRecorded(name))
        shell::mostraAviso(tab_, text(kDeleteWhileRecording).arg(name));
    else if (!name.isEmpty())
        QFile::remove(name);
    tab_->FileListBoxIngest()->selectionModel()->clear();
    refreshFileList();
    desk_.setSelecaoIngest(false);
}

void StorageBrowser::SpeedButton1Click() {
    // While a copy runs this button offers to cancel it: one copy at a time.
    if (job_.isRunning()) {
        if (shell::confirm(tab_, text(kCancelQuestion).arg(job_.source()))) job_.cancel();
        return;
    }
    const QString source = selectedFile();
    if (source.isEmpty()) return;
    if (isBeingRecorded(source)) {
        shell::mostraAviso(tab_, text(kStillRecording).arg(source));
        return;
    }
    const QString destination = QDir(destinationFolder_).filePath(QFileInfo(source).fileName());
    if (job_.start(source, destination)) showCopyRunning(true);
}

void StorageBrowser::BtSelecionardestinoClick() {
    const QString start = readSetting(shell::settings::kStorageDestRoot);
    const QString chosen =
        shell::Dialogs::instance().existingDirectory(tab_, text(kDestinationDialogCaption), start);
    if (!chosen.isEmpty()) setDestinationRoot(chosen);
    // A cancel stores and shows the empty text; the view keeps its folder.
    writeSetting(shell::settings::kStorageDestRoot, chosen);
    tab_->LabelDestino()->setText(chosen);
}

void StorageBrowser::VrCopyFileBeforeOpen(qint64 size) {
    progressShift_ = 0;
    while ((size >> progressShift_) > INT_MAX) ++progressShift_;
    tab_->ProgressCopy()->setMaximum(static_cast<int>(size >> progressShift_));
}

void StorageBrowser::VrCopyFileProgress(qint64 copied) {
    QProgressBar* bar = tab_->ProgressCopy();
    bar->setValue(
        std::min(bar->maximum(), static_cast<int>(std::min<qint64>(copied >> progressShift_, INT_MAX))));
}

void StorageBrowser::VrCopyFileAfterCopy(FileCopyJob::Outcome outcome, const QString& error) {
    tab_->ProgressCopy()->setValue(0);
    showCopyRunning(false);
    if (outcome == FileCopyJob::Outcome::Failed) {
        shell::Dialogs::instance().message(tab_, QApplication::applicationDisplayName(),
                                           text(kCopyFailed) + error, QMessageBox::Critical, QMessageBox::Ok,
                                           QMessageBox::Ok);
    }
}

void StorageBrowser::ShellListViewIngestMouseEnter() { setDestinationColumnWidths(); }

void StorageBrowser::ShellListViewIngestEnter() { setDestinationColumnWidths(); }

void StorageBrowser::ShellListViewIngestChanging() { setDestinationColumnWidths(); }

bool StorageBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tab_->ShellListViewIngest()) {
        if (event->type() == QEvent::Enter) ShellListViewIngestMouseEnter();
        if (event->type() == QEvent::FocusIn) ShellListViewIngestEnter();
    } else if (watched == tab_->FileListBoxIngest()) {
        // The list changes its selection while it handles the key, after this filter: the change
        // knows it came from the keyboard by this flag.
        if (event->type() == QEvent::KeyPress) keyOnList_ = true;
        if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) keyOnList_ = false;
    } else if (watched == tab_->DriveComboBox1()) {
        // A disk mounted since the list was read shows when the operator opens it.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) refreshDrives();
    }
    return QObject::eventFilter(watched, event);
}

void StorageBrowser::setFolder(const QString& folder) {
    if (folder == folder_) return;
    folder_ = folder;
    const int drive = driveOf(drives_, folder);
    if (drive >= 0) driveFolders_[drives_[drive].path] = folder;
    tab_->FileListBoxIngest()->selectionModel()->clear();
    refreshFileList();
    showFolderInTree(folder);
    DirectoryListBox1Change();
}

void StorageBrowser::showFolderInTree(const QString& folder) {
    following_ = true;
    const int drive = driveOf(drives_, folder);
    QTreeView* tree = tab_->DirectoryListBox1();
    if (drive >= 0) {
        tab_->DriveComboBox1()->setCurrentIndex(drive);
        const QString& root = drives_[drive].path;
        if (folderModel_->rootPath() != root) {
            folderModel_->setRootPath(root);
            tree->setRootIndex(folderModel_->index(root));
        }
    }
    const QModelIndex index = folderModel_->index(folder);
    if (index.isValid()) {
        tree->setCurrentIndex(index);
        tree->expand(index);
        tree->scrollTo(index);
    }
    following_ = false;
}

void StorageBrowser::setDestinationRoot(const QString& folder) {
    destinationFolder_ = folder;
    tab_->ShellListViewIngest()->setRootIndex(destinationModel_->setRootPath(folder));
}

void StorageBrowser::sortDestinationSoon() {
    if (destinationSortPending_) return;
    destinationSortPending_ = true;
    QTimer::singleShot(0, this, [this] {
        destinationSortPending_ = false;
        const QHeaderView* header = tab_->ShellListViewIngest()->header();
        destinationModel_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    });
}

void StorageBrowser::setDestinationColumnWidths() {
    QTreeView* view = tab_->ShellListViewIngest();
    for (int column = 0; column < 4; ++column) view->setColumnWidth(column, kDestinationColumnWidths[column]);
}

void StorageBrowser::showCopyRunning(bool running) {
    tab_->BtCopiar()->setText(text(running ? kCaptionCancelCopy : kCaptionCopy));
    QProgressBar* bar = tab_->ProgressCopy();
    bar->setFormat(running ? text(kCopyingFormat).arg(QFileInfo(job_.source()).fileName())
                           : QStringLiteral("%p%"));
    bar->setTextVisible(running);
}

bool StorageBrowser::isBeingRecorded(const QString& path) const {
    return desk_.isRecording() && !desk_.arquivoGravacao().isEmpty() &&
           sameFile(path, desk_.arquivoGravacao());
}

catalogue::MediaInspector& StorageBrowser::inspector() {
    if (inspector_ != nullptr) return *inspector_;
    if (!ownInspector_) ownInspector_ = std::make_unique<catalogue::MediaInspector>();
    return *ownInspector_;
}

}  // namespace exporting
