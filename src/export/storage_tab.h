#pragma once
// The "Exportação" page of the main window's page control: drive, folder and file lists of the
// storage side, the destination folder view, the copy and delete buttons and the copy progress.
// Laid out by its form (storage_tab.ui); built by the main window, which owns it; the storage
// browser gives the lists their models and handlers.

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace exporting {

namespace Ui {
class StorageTab;
}

class StorageTab : public QWidget {
    Q_OBJECT

public:
    explicit StorageTab(QWidget* parent = nullptr);
    ~StorageTab() override;

    QLabel* Label3() const;
    QLabel* LabelStorage() const;
    QComboBox* DriveComboBox1() const;
    QTreeView* DirectoryListBox1() const;
    QListView* FileListBoxIngest() const;
    QPushButton* BtLocalDefault() const;
    QPushButton* BtDeletarIngest() const;
    QPushButton* BtCopiar() const;
    QPushButton* BtSelecionardestino() const;
    QLabel* LabelDestino() const;
    QTreeView* ShellListViewIngest() const;
    QProgressBar* ProgressCopy() const;

private:
    std::unique_ptr<Ui::StorageTab> ui_;
};

}  // namespace exporting
