#pragma once
// The "Exportação" page of the main window's page control: drive, folder and file lists of the
// storage side, the destination folder view, the copy and delete buttons and the copy progress.
// Built by the main window; the storage browser gives the lists their models and handlers.

#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace exporting {

class StorageTab : public QWidget {
    Q_OBJECT

public:
    explicit StorageTab(QWidget* parent = nullptr);

    QLabel* Label3() const { return Label3_; }
    QLabel* LabelStorage() const { return LabelStorage_; }
    QComboBox* DriveComboBox1() const { return DriveComboBox1_; }
    QTreeView* DirectoryListBox1() const { return DirectoryListBox1_; }
    QListView* FileListBoxIngest() const { return FileListBoxIngest_; }
    QPushButton* BtLocalDefault() const { return BtLocalDefault_; }
    QPushButton* BtDeletarIngest() const { return BtDeletarIngest_; }
    QPushButton* BtCopiar() const { return BtCopiar_; }
    QPushButton* BtSelecionardestino() const { return BtSelecionardestino_; }
    QLabel* LabelDestino() const { return LabelDestino_; }
    QTreeView* ShellListViewIngest() const { return ShellListViewIngest_; }
    QProgressBar* ProgressCopy() const { return ProgressCopy_; }

private:
    QLabel* Label3_ = nullptr;
    QLabel* LabelStorage_ = nullptr;
    QComboBox* DriveComboBox1_ = nullptr;
    QTreeView* DirectoryListBox1_ = nullptr;
    QListView* FileListBoxIngest_ = nullptr;
    QPushButton* BtLocalDefault_ = nullptr;
    QPushButton* BtDeletarIngest_ = nullptr;
    QPushButton* BtCopiar_ = nullptr;
    QPushButton* BtSelecionardestino_ = nullptr;
    QLabel* LabelDestino_ = nullptr;
    QTreeView* ShellListViewIngest_ = nullptr;
    QProgressBar* ProgressCopy_ = nullptr;
};

}  // namespace exporting
