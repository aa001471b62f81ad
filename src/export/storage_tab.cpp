/*
 * Builds the export page's widgets from its form, keeps the destination view's selection looking
 * the same with or without focus, and hands out the form's widgets through one getter each.
 */
#include "export/storage_tab.h"

#include <QPalette>

#include "shell/accessibility.h"
#include "ui_storage_tab.h"

namespace exporting {

StorageTab::StorageTab(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::StorageTab>()) {
    ui_->setupUi(this);
    // The chosen destination file stays marked while the operator works elsewhere on the page;
    // taken from the palette in force, so the style's colours are kept.
    QPalette keepSelection = ui_->ShellListViewIngest->palette();
    keepSelection.setColor(QPalette::Inactive, QPalette::Highlight,
                           keepSelection.color(QPalette::Active, QPalette::Highlight));
    keepSelection.setColor(QPalette::Inactive, QPalette::HighlightedText,
                           keepSelection.color(QPalette::Active, QPalette::HighlightedText));
    ui_->ShellListViewIngest->setPalette(keepSelection);
    // Runs after setupUi, so the widgets the form created already exist under this page when their
    // names are applied.
    shell::applyAccessibleNames(this);
}

// Defined here, not in the header, because Ui::StorageTab is a complete type only in this file,
// and the unique_ptr needs it complete to delete it.
StorageTab::~StorageTab() = default;

// Each getter returns a raw pointer into the form; the widgets are children of this page, so they
// live exactly as long as it does.
QLabel* StorageTab::Label3() const { return ui_->Label3; }
QLabel* StorageTab::LabelStorage() const { return ui_->LabelStorage; }
QComboBox* StorageTab::DriveComboBox1() const { return ui_->DriveComboBox1; }
QTreeView* StorageTab::DirectoryListBox1() const { return ui_->DirectoryListBox1; }
QListView* StorageTab::FileListBoxIngest() const { return ui_->FileListBoxIngest; }
QPushButton* StorageTab::BtLocalDefault() const { return ui_->BtLocalDefault; }
QPushButton* StorageTab::BtDeletarIngest() const { return ui_->BtDeletarIngest; }
QPushButton* StorageTab::BtCopiar() const { return ui_->BtCopiar; }
QPushButton* StorageTab::BtSelecionardestino() const { return ui_->BtSelecionardestino; }
QLabel* StorageTab::LabelDestino() const { return ui_->LabelDestino; }
QTreeView* StorageTab::ShellListViewIngest() const { return ui_->ShellListViewIngest; }
QProgressBar* StorageTab::ProgressCopy() const { return ui_->ProgressCopy; }

}  // namespace exporting
