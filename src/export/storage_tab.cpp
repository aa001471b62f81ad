#include "export/storage_tab.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include "shell/accessibility.h"

namespace exporting {

namespace {

constexpr char kIngestCaption[] = "Ingest:";
constexpr char kStorageCaption[] = "Arquivos";
constexpr char kDestinationCaption[] = "Destino Cópia";
constexpr int kListsTop = 28;
constexpr int kListsHeight = 176;

QPushButton* pushButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* boldLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

StorageTab::StorageTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExportPage"));

    // Storage side: drive -> folder -> files, each list driving the next.
    Label3_ = new QLabel(QString::fromLatin1(kIngestCaption), this);
    Label3_->setObjectName(QStringLiteral("Label3"));
    Label3_->setGeometry(8, 6, 52, 18);
    LabelStorage_ = boldLabel(QStringLiteral("LabelStorage"), QString::fromLatin1(kStorageCaption), this);
    LabelStorage_->setGeometry(62, 6, 610, 18);

    DriveComboBox1_ = new QComboBox(this);
    DriveComboBox1_->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1_->setAccessibleName(QStringLiteral("Drive"));
    DriveComboBox1_->setGeometry(8, kListsTop, 250, 24);

    DirectoryListBox1_ = new QTreeView(this);
    DirectoryListBox1_->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1_->setAccessibleName(QStringLiteral("Pastas"));
    DirectoryListBox1_->setHeaderHidden(true);
    DirectoryListBox1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DirectoryListBox1_->setGeometry(8, kListsTop + 30, 250, kListsHeight - 30);

    FileListBoxIngest_ = new QListView(this);
    FileListBoxIngest_->setObjectName(QStringLiteral("FileListBoxIngest"));
    FileListBoxIngest_->setAccessibleName(QStringLiteral("Arquivos de ingest"));
    FileListBoxIngest_->setViewMode(QListView::ListMode);
    FileListBoxIngest_->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBoxIngest_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileListBoxIngest_->setGeometry(266, kListsTop, 406, kListsHeight);
    Label3_->setBuddy(FileListBoxIngest_);

    // The actions between the two sides.
    BtLocalDefault_ =
        pushButton(QStringLiteral("BtLocalDefault"), QStringLiteral("Local Ingest default"), this);
    BtLocalDefault_->setGeometry(682, kListsTop, 190, 30);
    BtDeletarIngest_ = pushButton(QStringLiteral("BtDeletarIngest"), QStringLiteral("Deletar arquivo"), this);
    BtDeletarIngest_->setGeometry(682, kListsTop + 38, 190, 30);
    BtCopiar_ = pushButton(QStringLiteral("BtCopiar"), QStringLiteral("Copiar >>"), this);
    QFont copyFont = BtCopiar_->font();
    copyFont.setBold(true);
    BtCopiar_->setFont(copyFont);
    BtCopiar_->setGeometry(682, kListsTop + 96, 190, 36);
    BtSelecionardestino_ =
        pushButton(QStringLiteral("BtSelecionardestino"), QStringLiteral("Selecionar destino"), this);
    BtSelecionardestino_->setGeometry(682, kListsTop + 146, 190, 30);

    // Destination side.
    LabelDestino_ = boldLabel(QStringLiteral("LabelDestino"), QString::fromUtf8(kDestinationCaption), this);
    LabelDestino_->setGeometry(884, 6, 686, 18);

    ShellListViewIngest_ = new QTreeView(this);
    ShellListViewIngest_->setObjectName(QStringLiteral("ShellListViewIngest"));
    ShellListViewIngest_->setRootIsDecorated(false);  // report style: one row per file, no tree
    ShellListViewIngest_->setItemsExpandable(false);
    ShellListViewIngest_->setSortingEnabled(true);
    ShellListViewIngest_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellListViewIngest_->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellListViewIngest_->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::SelectedClicked);
    ShellListViewIngest_->setMouseTracking(true);  // hot tracking of the row under the mouse
    ShellListViewIngest_->setStyleSheet(
        QStringLiteral("QTreeView::item:hover { background-color: #3a4656; }"));
    // The chosen file stays marked while the operator works elsewhere on the page.
    QPalette keepSelection = ShellListViewIngest_->palette();
    keepSelection.setColor(QPalette::Inactive, QPalette::Highlight,
                           keepSelection.color(QPalette::Active, QPalette::Highlight));
    keepSelection.setColor(QPalette::Inactive, QPalette::HighlightedText,
                           keepSelection.color(QPalette::Active, QPalette::HighlightedText));
    ShellListViewIngest_->setPalette(keepSelection);
    ShellListViewIngest_->setGeometry(884, kListsTop, 686, kListsHeight);
    LabelDestino_->setBuddy(ShellListViewIngest_);

    ProgressCopy_ = new QProgressBar(this);
    ProgressCopy_->setObjectName(QStringLiteral("ProgressCopy"));
    ProgressCopy_->setRange(0, 100);
    ProgressCopy_->setValue(0);
    ProgressCopy_->setTextVisible(false);
    ProgressCopy_->setGeometry(8, 212, 1562, 16);

    shell::applyAccessibleNames(this);
}

}  // namespace exporting
