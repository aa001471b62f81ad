#pragma once
// The handlers of the "Exportação" page: the drive, folder and file lists of the storage side,
// the flags of a picked file, delete, the destination folder and its view, and the copy with its
// progress bar. Made by the main window with the desk and the page, for the whole run; lives on
// the user-interface thread. The copy itself runs on a worker (FileCopyJob), so the window never
// waits for the disk; while it runs, the copy button cancels it.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

#include "export/drive_list.h"
#include "export/file_copy_job.h"

class QFileSystemModel;
class QStandardItemModel;

namespace app {
class Desk;
}
namespace catalogue {
class MediaInspector;
}

namespace exporting {

class StorageTab;

// Captions, root texts and messages of the page.
inline constexpr char kCaptionLocalDefault[] = "Local Ingest Default";
inline constexpr char kCaptionLocalRemote[] = "Local Ingest remoto";
inline constexpr char kCaptionCopy[] = "Copiar >>";
inline constexpr char kCaptionCancelCopy[] = "Cancelar cópia";
inline constexpr char kDesktopRoot[] = "rfDesktop";
inline constexpr char kDestinationDialogCaption[] = "Selecionar destino";
inline constexpr char kCopyingFormat[] = "Copiando %1 — %p%";  // %1: the file's name
inline constexpr char kCopyFailed[] = "A cópia falhou.\n";
inline constexpr char kStillRecording[] =
    "O arquivo %1 ainda está sendo gravado. Pare a gravação antes de copiá-lo.";
inline constexpr char kDeleteWhileRecording[] =
    "O arquivo %1 está sendo gravado agora e não pode ser deletado. Pare a gravação antes de deletá-lo.";
inline constexpr char kBeingCopied[] =
    "O arquivo %1 está sendo copiado. Cancele a cópia ou aguarde o fim dela para deletá-lo.";
inline constexpr char kCancelQuestion[] = "Cancelar a cópia de %1?";
inline constexpr char kCloseQuestion[] = "Uma cópia está em andamento (%1).\nCancelar a cópia e sair?";

// Widths of the destination view's first four columns (name, size, type, date), in pixels.
inline constexpr int kDestinationColumnWidths[] = {300, 100, 150, 150};

class StorageBrowser : public QObject {
    Q_OBJECT
public:
    // `inspector` gives a picked file's summary for the status bar; pass the main window's, so
    // that every caller shares the class of the last inspection. Without one the browser makes its
    // own.
    StorageBrowser(app::Desk& desk, StorageTab* tab, catalogue::MediaInspector* inspector = nullptr,
                   QObject* parent = nullptr);
    // A copy still running is cancelled and waited for.
    ~StorageBrowser() override;

    // The state at the main window's first show: the file list on the storage folder, the
    // destination view on the stored destination root when that folder exists, otherwise on the
    // desktop ("rfDesktop"), and LabelDestino showing that root text.
    void showStartState();
    // Re-reads the file list's folder, keeping the folder and, when it is still there, the pick; and
    // the drive list, so that a disk mounted since shows.
    void refreshFileList();
    // Reads the mounted drives again, keeping the one chosen when it is still there.
    void refreshDrives();

    const QString& fileListFolder() const { return folder_; }
    // Full path of the file list's selected file; empty when none is selected.
    QString selectedFile() const;
    // The folder on disk the destination view shows (the desktop's folder for "rfDesktop").
    const QString& destinationFolder() const { return destinationFolder_; }
    bool isCopying() const { return job_.isRunning(); }
    FileCopyJob& copyJob() { return job_; }

    // Asked before the program ends: true when it may end. A running copy is first put to the
    // operator; on yes it is cancelled and its worker waited for, on no the program stays.
    bool confirmClose();
    // Cancels a running copy without asking and waits for its worker (a close from outside).
    void cancelCopy();

    // Handlers, by the event they answer.
    void FileListBoxIngestClick();
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void BtLocalDefaultClick();
    void BtDeletarIngestClick();
    void SpeedButton1Click();
    void BtSelecionardestinoClick();
    void VrCopyFileBeforeOpen(qint64 size);
    void VrCopyFileProgress(qint64 copied);
    void VrCopyFileAfterCopy(exporting::FileCopyJob::Outcome outcome, const QString& error);
    void ShellListViewIngestMouseEnter();
    void ShellListViewIngestEnter();
    void ShellListViewIngestChanging();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Points the file list at `folder`, with the folder tree and the drive list following.
    void setFolder(const QString& folder);
    void showFolderInTree(const QString& folder);
    void setDestinationRoot(const QString& folder);
    void setDestinationColumnWidths();
    void sortDestinationSoon();
    void showCopyRunning(bool running);
    bool isBeingRecorded(const QString& path) const;
    catalogue::MediaInspector& inspector();

    app::Desk& desk_;
    StorageTab* tab_;
    catalogue::MediaInspector* inspector_;
    std::unique_ptr<catalogue::MediaInspector> ownInspector_;
    QList<Drive> drives_;
    QByteArray mountTable_;                 // the system's mount table when the drives were last read
    QHash<QString, QString> driveFolders_;  // the last folder shown on each drive, by drive path
    QFileSystemModel* folderModel_;
    QStandardItemModel* fileModel_;
    QFileSystemModel* destinationModel_;
    FileCopyJob job_;
    QString folder_;
    QString destinationFolder_;
    int progressShift_ = 0;   // the bar holds 32-bit values: bytes are shifted down to fit
    bool following_ = false;  // the tree or drive list is being moved by the program
    bool listing_ = false;    // the file list is being filled by the program
    bool keyOnList_ = false;  // a key is being handled by the file list: its moves are picks
    bool destinationSortPending_ = false;
};

}  // namespace exporting
