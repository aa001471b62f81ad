/*
 * Builds the Ingest page from its generated form. The code, title and search editors are held to
 * capitals, and the type tab bar starts with its leading all-types tab. The clip grid gets a
 * placeholder header model whose titles and widths come from kGridColumns. The accessors hand the
 * form's controls to whoever binds them to data. Widths are set by column position against the
 * grid's current model, so applyGridColumnWidths has to run again after any later setModel.
 */
#include "catalogue/catalogue_tab.h"

#include <QStandardItemModel>

#include "shell/accessibility.h"
#include "shell/char_case_validator.h"
#include "ui_catalogue_tab.h"

namespace catalogue {

// The index of each entry is the grid column it titles and sizes. Reordering entries therefore
// moves both the placeholder headers and the widths applied later.
const std::array<CatalogueTab::GridColumn, 6> CatalogueTab::kGridColumns{{
    {"CODIGO", "Cód. midia", 65},
    {"TIPO", "Tipo", 32},
    {"ARQUIVO", "Arquivo", 200},
    {"FORMATO", "Padrão", 44},
    {"TITULO", "Título", 194},
    {"DURACAO", "Duração", 61},
}};

namespace {

constexpr char kAllTypesTab[] = "TODOS";
constexpr int kGridRowHeaderWidth = 14;

// The validator is parented to the editor, so it is deleted along with it.
void upperCase(QLineEdit* edit) {
    edit->setValidator(new shell::CharCaseValidator(shell::CharCaseValidator::Case::Upper, edit));
}

}  // namespace

CatalogueTab::CatalogueTab(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::CatalogueTab>()) {
    ui_->setupUi(this);

    // Codes, titles and the search text are kept in capitals. No forced letter case for the
    // file: file names are case-sensitive on this system, and a lower-cased path would name
    // another file (or none).
    upperCase(ui_->DBEdit1);
    upperCase(ui_->DBEdit6);
    upperCase(ui_->Edpesquisa);

    // The type tabs are built from the catalogue once it is connected; "TODOS" always leads.
    ui_->TabTipos->addTab(QString::fromLatin1(kAllTypesTab));

    // A fixed width keeps the row header at 14 pixels however many rows the list has, so the
    // columns keep their designed room.
    ui_->DBGrid1->verticalHeader()->setFixedWidth(kGridRowHeaderWidth);
    // Until the list is bound, the grid shows its column titles over no rows.
    auto* columns = new QStandardItemModel(0, static_cast<int>(kGridColumns.size()), ui_->DBGrid1);
    // Titles are read as UTF-8 because some carry accented letters, as "Cód. midia" does.
    for (int i = 0; i < static_cast<int>(kGridColumns.size()); ++i) {
        columns->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(kGridColumns.at(i).title));
    }
    // The model is parented to the grid, so it is freed with the grid even after a bound model
    // replaces it.
    ui_->DBGrid1->setModel(columns);
    // This has to follow setModel: widths are held per column of the current model, so before it
    // there would be no columns to size.
    applyGridColumnWidths();

    // Runs last so that every control made by setupUi already exists to be named.
    shell::applyAccessibleNames(this);
}

// Defaulted here, where Ui::CatalogueTab is a complete type, so the unique_ptr can delete it; the
// header only declares it.
CatalogueTab::~CatalogueTab() = default;

// Column i gets kGridColumns[i].width; for example, column 2 (ARQUIVO) gets 200 pixels.
void CatalogueTab::applyGridColumnWidths() {
    for (int i = 0; i < static_cast<int>(kGridColumns.size()); ++i) {
        ui_->DBGrid1->setColumnWidth(i, kGridColumns.at(i).width);
    }
}

// Each accessor returns a widget owned by the form, valid for as long as this tab lives.
QGroupBox* CatalogueTab::editGroup() const { return ui_->ClipEditGroup; }
QGroupBox* CatalogueTab::searchGroup() const { return ui_->ClipSearchGroup; }
QLineEdit* CatalogueTab::DBEdit1() const { return ui_->DBEdit1; }
QComboBox* CatalogueTab::DBLookupTIPO() const { return ui_->DBLookupTIPO; }
QLineEdit* CatalogueTab::DBEdit6() const { return ui_->DBEdit6; }
QComboBox* CatalogueTab::DBLookupCliente() const { return ui_->DBLookupCliente; }
QPushButton* CatalogueTab::btcliente() const { return ui_->btcliente; }
QLineEdit* CatalogueTab::DBEditArquivo() const { return ui_->DBEditArquivo; }
QPushButton* CatalogueTab::btarquivo() const { return ui_->btarquivo; }
QPlainTextEdit* CatalogueTab::DBMemo1() const { return ui_->DBMemo1; }
QPushButton* CatalogueTab::BtDeletarAusentes() const { return ui_->BtDeletarAusentes; }
QCheckBox* CatalogueTab::ChKInterrogar() const { return ui_->ChKInterrogar; }
QWidget* CatalogueTab::DBNavigator4() const { return ui_->DBNavigator4; }
QToolButton* CatalogueTab::navigatorPrior() const { return ui_->DBNavigator4Prior; }
QToolButton* CatalogueTab::navigatorNext() const { return ui_->DBNavigator4Next; }
QToolButton* CatalogueTab::navigatorDelete() const { return ui_->DBNavigator4Delete; }
QToolButton* CatalogueTab::navigatorCancel() const { return ui_->DBNavigator4Cancel; }
QPushButton* CatalogueTab::btsalvar() const { return ui_->btsalvar; }
QTabBar* CatalogueTab::TabTipos() const { return ui_->TabTipos; }
QLineEdit* CatalogueTab::Edpesquisa() const { return ui_->Edpesquisa; }
QPushButton* CatalogueTab::searchButton() const { return ui_->SearchButton; }
QPushButton* CatalogueTab::showAllButton() const { return ui_->ShowAllButton; }
QTableView* CatalogueTab::DBGrid1() const { return ui_->DBGrid1; }

}  // namespace catalogue
