#include "catalogue/catalogue_browser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/settings_store.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/field_filter.h"
#include "data/line_edit_binder.h"
#include "data/lookup_combo_binder.h"
#include "catalogue/media_inspection.h"
#include "data/memo_binder.h"
#include "catalogue/search_statement.h"

namespace catalogue {

namespace {

constexpr char kAllTypesTab[] = "TODOS";
constexpr char kOpenFileCaption[] = "Abrir";
// The screen width the grid's design column widths were made for.
constexpr int kDesignScreenWidth = 1600;
// Minimum width of every list column once the columns are fitted to another screen.
constexpr int kFittedMinimumWidth = 30;

QString name(const char* text) { return QString::fromLatin1(text); }

bool isEditing(const data::Dataset& ds) {
    return ds.state() == data::Dataset::State::Edit || ds.state() == data::Dataset::State::Insert;
}

// `n` with at least eight digits, leading zeros: 12 gives 00000012.
QString eightDigitCode(int n) {
    const QString digits = QStringLiteral("%1").arg(qAbs(static_cast<qint64>(n)), 8, 10, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

CatalogueBrowser::CatalogueBrowser(CatalogueTab* tab, TDM* dm, MediaInspector* inspector, QObject* parent)
    : QObject(parent), tab_(tab), dm_(dm), inspector_(inspector) {
    bindEditPanel();
    bindNavigator();
    bindList();
}

CatalogueBrowser::~CatalogueBrowser() = default;

QTableView* CatalogueBrowser::grid() const { return tab_->DBGrid1(); }

int CatalogueBrowser::highlightedRow() const { return delegate_ ? delegate_->highlightedRow() : 0; }

// --- Edit panel ---------------------------------------------------------------------------------

void CatalogueBrowser::bindEditPanel() {
    data::DataSource* clips = &dm_->DsClips();
    new data::LineEditBinder(tab_->DBEdit1(), clips, name("CODIGO"), data::CharCase::Upper);
    new data::LineEditBinder(tab_->DBEdit6(), clips, name("TITULO"), data::CharCase::Upper);
    // File names keep their letter case: on this system another case names another file.
    new data::LineEditBinder(tab_->DBEditArquivo(), clips, name("ARQUIVO"), data::CharCase::Normal);
    new data::MemoBinder(tab_->DBMemo1(), clips, name("DETALHE"));
    new data::LookupComboBinder(tab_->DBLookupTIPO(), clips, name("TIPO"), &dm_->DMTipos(), name("TIPO"));
    new data::LookupComboBinder(tab_->DBLookupCliente(), clips, name("CLIENTE"), &dm_->DsClientes(),
                                name("CLIENTE"));

    QPushButton* salvar = tab_->btsalvar();
    salvar->setEnabled(isEditing(dm_->Sql_Clips()));
    connect(dm_, &TDM::saveEnabledChanged, salvar, &QPushButton::setEnabled);
    connect(salvar, &QPushButton::clicked, this, &CatalogueBrowser::save);
    connect(tab_->btarquivo(), &QPushButton::clicked, this, &CatalogueBrowser::chooseMediaFile);
    connect(tab_->btcliente(), &QPushButton::clicked, this, &CatalogueBrowser::clientRegisterRequested);
    connect(tab_->BtDeletarAusentes(), &QPushButton::clicked, this,
            &CatalogueBrowser::deleteClipsWithoutMedia);
    connect(tab_->ChKInterrogar(), &QCheckBox::toggled, this, [](bool checked) {
        shell::acessaRegistro(name(shell::settings::kWrite), name(shell::settings::kInterrogar),
                              checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// The navigator of the edit panel: prior, next, delete (never confirmed; the data module's
// file rule asks its own question when "interrogar" is on) and cancel, on Sql_Clips.
void CatalogueBrowser::bindNavigator() {
    data::Dataset* clips = &dm_->Sql_Clips();
    const auto wire = [this, clips](QToolButton* button, void (*action)(data::Dataset&)) {
        connect(button, &QToolButton::clicked, this, [this, clips, action] {
            if (!clips->isActive()) return;
            action(*clips);
            // Reaching an end moves no record, so nothing else would re-enable the buttons.
            updateNavigator();
        });
    };
    wire(tab_->navigatorPrior(), [](data::Dataset& ds) { ds.prior(); });
    wire(tab_->navigatorNext(), [](data::Dataset& ds) { ds.next(); });
    wire(tab_->navigatorDelete(), [](data::Dataset& ds) { ds.deleteRecord(); });
    wire(tab_->navigatorCancel(), [](data::Dataset& ds) { ds.cancel(); });
    data::DataSource* source = &dm_->DsClips();
    connect(source, &data::DataSource::stateChanged, this, &CatalogueBrowser::updateNavigator);
    connect(source, &data::DataSource::dataChanged, this, &CatalogueBrowser::updateNavigator);
    connect(source, &data::DataSource::fieldChanged, this, &CatalogueBrowser::updateNavigator);
    updateNavigator();
}

void CatalogueBrowser::updateNavigator() {
    const data::Dataset& clips = dm_->Sql_Clips();
    if (clips.controlsDisabled()) return;  // detached; enabling the controls comes back here
    const bool active = clips.isActive();
    const bool canModify = active && !clips.isReadOnly();
    const bool bof = !active || clips.bof();
    const bool eof = !active || clips.eof();
    tab_->navigatorPrior()->setEnabled(active && !bof);
    tab_->navigatorNext()->setEnabled(active && !eof);
    tab_->navigatorDelete()->setEnabled(canModify && !(bof && eof));
    tab_->navigatorCancel()->setEnabled(canModify && isEditing(clips));
}

void CatalogueBrowser::save() {
    data::Dataset& clips = dm_->Sql_Clips();
    QPushButton* salvar = tab_->btsalvar();
    salvar->setEnabled(false);
    try {
        clips.post();
    } catch (...) {
        // The clip stays in edit after a refused post; the operator must be able to save again
        // once the value is mended.
        salvar->setEnabled(isEditing(clips));
        throw;
    }
    clips.refresh();
}

void CatalogueBrowser::chooseMediaFile() {
    data::Dataset& clips = dm_->Sql_Clips();
    data::Dataset& tipos = dm_->sql_tipos();
    QString folder = storageFolder_;
    if (clips.isActive() && tipos.isActive() &&
        tipos.locate(name("TIPO"), clips.field(name("TIPO")).asString())) {
        folder = tipos.field(name("DIRETORIO")).asString();
    }
    const QString chosen =
        shell::Dialogs::instance().openFileName(tab_, name(kOpenFileCaption), folder, QString());
    if (!chosen.isEmpty()) {
        clips.edit();
        clips.field(name("ARQUIVO")).setAsString(chosen);
    }
    // Confirmed or not, the clip's file is inspected again and the record stays in edit.
    clips.edit();
    const QString summary = inspector_->verificaIngest(clips.field(name("ARQUIVO")).asString());
    storeInspection(clips, summary, inspector_->padraoVideo());
}

void CatalogueBrowser::deleteClipsWithoutMedia() {
    data::Dataset& clips = dm_->Sql_Clips();
    clips.refresh();
    clips.first();
    while (!clips.isEmpty() && !clips.eof()) {
        if (clipFileExists(clips.field(name("ARQUIVO")).asString())) {
            clips.next();
        } else if (!clips.deleteRecord()) {
            clips.next();  // a deletion abandoned by its rule must not stop the run forever
        }
    }
    clips.refresh();
}

// --- List -------------------------------------------------------------------------------------------

void CatalogueBrowser::bindList() {
    QTableView* g = grid();
    QList<data::DatasetTableModel::Column> columns;
    for (const CatalogueTab::GridColumn& c : CatalogueTab::kGridColumns)
        columns << data::DatasetTableModel::Column{name(c.field), QString::fromUtf8(c.title), c.width};
    QAbstractItemModel* placeholder = g->model();
    model_ = new data::DatasetTableModel(&dm_->DsClipsPesquisa(), g);
    model_->setColumns(columns);
    g->setModel(model_);
    if (placeholder && placeholder->parent() == g) placeholder->deleteLater();
    delegate_ = new ClipRowDelegate(&dm_->DsClipsPesquisa(), g);
    g->setItemDelegate(delegate_);
    // One row at a time: the corner's "select all" has nothing to do.
    g->setCornerButtonEnabled(false);
    tab_->applyGridColumnWidths();

    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncing_ && current.isValid()) listRowChosen(current.row());
            });
    connect(g, &QTableView::clicked, this, [this](const QModelIndex& index) { cellClicked(index.row()); });
    connect(g, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { cellDoubleClicked(index.row()); });
    // Connected after the model, so the grid's rows are current when the selection follows.
    data::Dataset* list = &dm_->sql_clips_pesquisa();
    connect(list, &data::Dataset::resultReset, this, &CatalogueBrowser::syncGridToList);
    connect(list, &data::Dataset::recordChanged, this, &CatalogueBrowser::syncGridToList);

    QTabBar* tabs = tab_->TabTipos();
    connect(tabs, &QTabBar::currentChanged, this, &CatalogueBrowser::typeTabChosen);
    // A click on the tab already selected runs it again (dropping a text search); a click on
    // another tab runs through currentChanged.
    connect(tabs, &QTabBar::tabBarClicked, this, [this, tabs](int index) {
        if (index >= 0 && index == tabs->currentIndex()) typeTabChosen(index);
    });

    QLineEdit* search = tab_->Edpesquisa();
    connect(search, &QLineEdit::textChanged, this, &CatalogueBrowser::quickSearch);
    search->installEventFilter(this);
    connect(tab_->searchButton(), &QPushButton::clicked, this, &CatalogueBrowser::runSearch);
    connect(tab_->showAllButton(), &QPushButton::clicked, this, &CatalogueBrowser::showAll);
    syncGridToList();
}

bool CatalogueBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tab_->Edpesquisa() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            tab_->Edpesquisa()->rect().contains(mouse->position().toPoint()))
            searchBoxClicked();
    }
    return QObject::eventFilter(watched, event);
}

// The grid's selected row is the list's current record, whichever of the two moved.
void CatalogueBrowser::syncGridToList() {
    if (syncing_ || !model_) return;
    QTableView* g = grid();
    const data::Dataset& list = dm_->sql_clips_pesquisa();
    const int row = list.isActive() && !list.isEmpty() ? list.recNo() - 1 : -1;
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const QModelIndex index = model_->index(row, 0);
        g->selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        g->scrollTo(index);
    } else {
        g->selectionModel()->clear();
    }
    syncing_ = false;
    g->viewport()->update();
}

void CatalogueBrowser::listRowChosen(int row) {
    data::Dataset& list = dm_->sql_clips_pesquisa();
    if (!list.isActive() || row < 0 || row >= list.recordCount() || row + 1 == list.recNo()) return;
    list.setRecNo(row + 1);
}

void CatalogueBrowser::montaFiltro() {
    data::Dataset& tipos = dm_->sql_tipos();
    QTabBar* tabs = tab_->TabTipos();
    // Building the tabs is not a choice of the operator: the list stays as it was opened.
    const QSignalBlocker blocker(tabs);
    if (tipos.isActive()) tipos.first();
    while (tabs->count() > 0) tabs->removeTab(0);
    tabs->addTab(name(kAllTypesTab));
    if (tipos.isActive()) {
        const int f = tipos.fieldIndex(name("TIPO"));
        for (int row = 0; f >= 0 && row < tipos.recordCount(); ++row) {
            const QString code = tipos.textAt(row, f);
            // "&" in a caption would mark a shortcut letter instead of showing.
            const int index = tabs->addTab(QString(code).replace(QLatin1Char('&'), QStringLiteral("&&")));
            tabs->setTabData(index, code);
        }
    }
    tabs->setCurrentIndex(0);
}

void CatalogueBrowser::typeTabChosen(int index) {
    data::Dataset& list = dm_->sql_clips_pesquisa();
    list.replaceSql(name(kAllClipsStatement));
    // The type code goes into the filter as a value, never as statement text.
    list.setFilter(index > 0 ? data::FieldFilter(name("tipo"), tab_->TabTipos()->tabData(index).toString())
                             : data::FieldFilter());
    list.setFiltered(true);
}

void CatalogueBrowser::runSearch() {
    const SqlStatement statement = searchStatement(tab_->Edpesquisa()->text(), dm_->conexao().backend());
    dm_->sql_clips_pesquisa().replaceSql(statement.text, statement.params);
}

void CatalogueBrowser::showAll() { dm_->sql_clips_pesquisa().replaceSql(name(kAllClipsStatement)); }

void CatalogueBrowser::quickSearch(const QString& text) {
    data::Dataset& list = dm_->sql_clips_pesquisa();
    if (!list.isActive() || !delegate_) return;
    bool ok = false;
    int number = text.toInt(&ok);
    if (!ok) number = 0;
    const data::Dataset::LocateOptions options = data::Dataset::CaseInsensitive | data::Dataset::PartialKey;
    const QString codigo = name("codigo");
    // Codes made by recordings are numbers of eight digits; a code typed some other way is
    // found as it was typed.
    const bool found = list.locate(codigo, eightDigitCode(number), options) ||
                       (!text.isEmpty() && list.locate(codigo, text, options));
    delegate_->setHighlightedRow(found ? list.recNo() : 0);
    grid()->viewport()->update();
}

void CatalogueBrowser::searchBoxClicked() {
    tab_->Edpesquisa()->clear();
    if (delegate_) delegate_->setHighlightedRow(0);
    grid()->viewport()->update();
}

void CatalogueBrowser::cellClicked(int row) {
    data::Dataset& list = dm_->sql_clips_pesquisa();
    if (!list.isActive() || row < 0 || row >= list.recordCount()) return;
    listRowChosen(row);
    // Read before the edit panel moves: moving may post a pending edit, which re-opens the list.
    const QVariant id = list.valueAt(row, list.fieldIndex(name("ID")));
    const QString info = list.textAt(row, list.fieldIndex(name("INFO")));
    const QString arquivo = list.textAt(row, list.fieldIndex(name("ARQUIVO")));
    data::Dataset& clips = dm_->Sql_Clips();
    if (clips.isActive()) clips.locate(name("ID"), id);
    // A pending edit posted by that move re-opens the list at its first row; the clicked clip
    // stays the list's current one.
    if (list.isActive() && list.field(name("ID")).value() != id) list.locate(name("ID"), id);
    emit statusTextRequested(info);
    setWorkingClip(arquivo, 0.0, 0.0);
}

void CatalogueBrowser::cellDoubleClicked(int row) {
    const data::Dataset& list = dm_->sql_clips_pesquisa();
    if (!list.isActive() || row < 0 || row >= list.recordCount()) return;
    const QString arquivo = list.textAt(row, list.fieldIndex(name("ARQUIVO")));
    if (!clipFileExists(arquivo)) return;
    setWorkingClip(arquivo, list.valueAt(row, list.fieldIndex(name("CUE_IN"))).toDouble(),
                   list.valueAt(row, list.fieldIndex(name("CUE_OUT"))).toDouble());
    emit playRequested(arquivoAtual_, cueIn_, cueOut_);
}

void CatalogueBrowser::setWorkingClip(const QString& arquivo, double cueIn, double cueOut) {
    arquivoAtual_ = arquivo;
    cueIn_ = cueIn;
    cueOut_ = cueOut;
    emit workingClipChanged(arquivoAtual_, cueIn_, cueOut_);
}

void CatalogueBrowser::fitColumnsToScreen(int screenWidth) {
    if (screenWidth == kDesignScreenWidth) return;
    data::Dataset& list = dm_->sql_clips_pesquisa();
    const QList<data::FieldDef> fields = list.fields();  // a copy: setting a tag changes the list
    for (const data::FieldDef& def : fields) list.setFieldTag(def.name, kFittedMinimumWidth);
    shell::ajustaColunas(grid());
}

}  // namespace catalogue
