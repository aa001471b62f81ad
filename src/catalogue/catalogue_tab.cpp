#include "catalogue/catalogue_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include "shell/accessibility.h"
#include "shell/char_case_validator.h"

namespace catalogue {

const std::array<CatalogueTab::GridColumn, 6> CatalogueTab::kGridColumns{{
    {"CODIGO", "Cód. midia", 65},
    {"TIPO", "Tipo", 32},
    {"ARQUIVO", "Arquivo", 200},
    {"FORMATO", "Padrão", 44},
    {"TITULO", "Título", 194},
    {"DURACAO", "Duração", 61},
}};

const std::array<const char*, 10> CatalogueTab::kNavigatorHints{
    "Primeiro Clip", "Clip anterior", "Próximo Clip", "Último clip",     "Incluir clip",
    "Deletar clip",  "Editar clip",   "Salvar clip",  "Cancelar edição", "Refresh",
};

namespace {

constexpr char kNavigatorHint[] = "Navega pelos clipes cadastrados";
constexpr char kSearchHint[] = "Duplo clique limpa o filtro";
constexpr char kGridHint[] = "Duplo clique para incluir no playlist";
constexpr char kAllTypesTab[] = "TODOS";
constexpr int kLabelX = 10;
constexpr int kLabelWidth = 92;
constexpr int kFieldX = 106;
constexpr int kRowHeight = 24;

enum NavigatorButton { kFirst, kPrior, kNext, kLast, kInsert, kDelete, kEdit, kPost, kCancel, kRefresh };

QString utf8(const char* text) { return QString::fromUtf8(text); }

QLabel* fieldLabel(const char* caption, int x, int y, int width, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(utf8(caption), parent);
    label->setGeometry(x, y + 3, width, 18);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton* pushButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

CatalogueTab::CatalogueTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IngestPage"));
    buildEditPanel();
    buildListPanel();
    shell::applyAccessibleNames(this);
}

void CatalogueTab::buildEditPanel() {
    editGroup_ = new QGroupBox(this);
    editGroup_->setObjectName(QStringLiteral("ClipEditGroup"));
    editGroup_->setGeometry(4, 0, 660, 236);
    // Data controls stand out from the dark window in silver.
    editGroup_->setStyleSheet(QStringLiteral(
        "QLineEdit, QComboBox, QPlainTextEdit { background-color: #c0c0c0; color: #000000; }"));
    QWidget* box = editGroup_;

    DBEdit1_ = lineEdit(QStringLiteral("DBEdit1"), box);
    DBEdit1_->setValidator(new shell::CharCaseValidator(shell::CharCaseValidator::Case::Upper, DBEdit1_));
    DBEdit1_->setGeometry(kFieldX, 12, 150, kRowHeight);
    fieldLabel("Cód. midia", kLabelX, 12, kLabelWidth, DBEdit1_, box);

    DBLookupTIPO_ = new QComboBox(box);
    DBLookupTIPO_->setObjectName(QStringLiteral("DBLookupTIPO"));
    DBLookupTIPO_->setGeometry(322, 12, 130, kRowHeight);
    fieldLabel("Tipo", 274, 12, 44, DBLookupTIPO_, box);

    DBEdit6_ = lineEdit(QStringLiteral("DBEdit6"), box);
    DBEdit6_->setValidator(new shell::CharCaseValidator(shell::CharCaseValidator::Case::Upper, DBEdit6_));
    DBEdit6_->setGeometry(kFieldX, 42, 542, kRowHeight);
    fieldLabel("Título", kLabelX, 42, kLabelWidth, DBEdit6_, box);

    DBLookupCliente_ = new QComboBox(box);
    DBLookupCliente_->setObjectName(QStringLiteral("DBLookupCliente"));
    DBLookupCliente_->setGeometry(kFieldX, 72, 440, kRowHeight);
    fieldLabel("Cliente", kLabelX, 72, kLabelWidth, DBLookupCliente_, box);
    btcliente_ = pushButton(QStringLiteral("btcliente"), QStringLiteral("Cliente"), box);
    btcliente_->setGeometry(554, 72, 94, kRowHeight);

    DBEditArquivo_ = lineEdit(QStringLiteral("DBEditArquivo"), box);
    // No forced letter case here: file names are case-sensitive on this system, and a lower-cased
    // path would name another file (or none).
    DBEditArquivo_->setGeometry(kFieldX, 102, 440, kRowHeight);
    fieldLabel("Arquivo", kLabelX, 102, kLabelWidth, DBEditArquivo_, box);
    btarquivo_ = pushButton(QStringLiteral("btarquivo"), QStringLiteral("arquivo"), box);
    btarquivo_->setGeometry(554, 102, 94, kRowHeight);

    DBMemo1_ = new QPlainTextEdit(box);
    DBMemo1_->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1_->setTabChangesFocus(true);  // Tab moves on, as in every other field of the panel
    DBMemo1_->setGeometry(kFieldX, 132, 542, 58);
    fieldLabel("Informações", kLabelX, 132, kLabelWidth, DBMemo1_, box);

    // The record navigator: the four buttons the desk uses, each with its hint.
    DBNavigator4_ = new QWidget(box);
    DBNavigator4_->setObjectName(QStringLiteral("DBNavigator4"));
    DBNavigator4_->setToolTip(utf8(kNavigatorHint));
    DBNavigator4_->setAccessibleName(utf8(kNavigatorHint));
    DBNavigator4_->setGeometry(kFieldX, 200, 128, 28);
    const struct {
        QToolButton** button;
        const char* name;
        const char* glyph;
        NavigatorButton kind;
    } navigator[] = {
        {&navigatorPrior_, "DBNavigator4Prior", "◀", kPrior},
        {&navigatorNext_, "DBNavigator4Next", "▶", kNext},
        {&navigatorDelete_, "DBNavigator4Delete", "−", kDelete},
        {&navigatorCancel_, "DBNavigator4Cancel", "✕", kCancel},
    };
    int x = 0;
    for (const auto& entry : navigator) {
        auto* button = new QToolButton(DBNavigator4_);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setText(utf8(entry.glyph));
        const QString hint = utf8(kNavigatorHints.at(entry.kind));
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setGeometry(x, 0, 32, 28);
        x += 32;
        *entry.button = button;
    }

    btsalvar_ = pushButton(QStringLiteral("btsalvar"), QStringLiteral("Salvar"), box);
    btsalvar_->setGeometry(242, 200, 90, 28);
    btsalvar_->setEnabled(false);

    BtDeletarAusentes_ =
        pushButton(QStringLiteral("BtDeletarAusentes"), QStringLiteral("Excluir registros sem video"), box);
    BtDeletarAusentes_->setGeometry(340, 200, 212, 28);

    ChKInterrogar_ = new QCheckBox(QStringLiteral("Interrogar"), box);
    ChKInterrogar_->setObjectName(QStringLiteral("ChKInterrogar"));
    ChKInterrogar_->setGeometry(562, 203, 92, 22);
}

void CatalogueTab::buildListPanel() {
    searchGroup_ = new QGroupBox(this);
    searchGroup_->setObjectName(QStringLiteral("ClipSearchGroup"));
    searchGroup_->setGeometry(670, 0, 904, 236);
    QWidget* box = searchGroup_;

    TabTipos_ = new QTabBar(box);
    TabTipos_->setObjectName(QStringLiteral("TabTipos"));
    TabTipos_->setExpanding(false);
    TabTipos_->setDrawBase(false);
    TabTipos_->setUsesScrollButtons(true);
    TabTipos_->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: #c0c0c0; color: #000000; padding: 3px 10px; border: 1px solid #4a525e; }"
        " QTabBar::tab:selected { background: #ffff00; }"));
    // The type tabs are built from the catalogue once it is connected; "TODOS" always leads.
    TabTipos_->addTab(QString::fromLatin1(kAllTypesTab));
    TabTipos_->setAccessibleName(QStringLiteral("Tipos"));
    TabTipos_->setGeometry(10, 10, 540, 26);

    Edpesquisa_ = lineEdit(QStringLiteral("Edpesquisa"), box);
    Edpesquisa_->setValidator(new shell::CharCaseValidator(shell::CharCaseValidator::Case::Upper, Edpesquisa_));
    Edpesquisa_->setToolTip(utf8(kSearchHint));
    Edpesquisa_->setGeometry(630, 11, 130, kRowHeight);
    fieldLabel("Pesquisa", 562, 11, 66, Edpesquisa_, box);

    searchButton_ = pushButton(QStringLiteral("SearchButton"), QStringLiteral("OK"), box);
    searchButton_->setGeometry(766, 11, 52, kRowHeight);
    showAllButton_ = pushButton(QStringLiteral("ShowAllButton"), QStringLiteral("Todos"), box);
    showAllButton_->setGeometry(824, 11, 70, kRowHeight);

    DBGrid1_ = new QTableView(box);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setToolTip(utf8(kGridHint));
    DBGrid1_->setAccessibleName(QStringLiteral("Clipes"));
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1_->setShowGrid(true);
    DBGrid1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1_->horizontalHeader()->setHighlightSections(false);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1_->verticalHeader()->setFixedWidth(14);
    DBGrid1_->setGeometry(10, 42, 884, 186);

    // Until the list is bound, the grid shows its column titles over no rows.
    auto* columns = new QStandardItemModel(0, static_cast<int>(kGridColumns.size()), DBGrid1_);
    for (int i = 0; i < static_cast<int>(kGridColumns.size()); ++i) {
        columns->setHeaderData(i, Qt::Horizontal, utf8(kGridColumns.at(i).title));
    }
    DBGrid1_->setModel(columns);
    applyGridColumnWidths();
}

void CatalogueTab::applyGridColumnWidths() {
    for (int i = 0; i < static_cast<int>(kGridColumns.size()); ++i) {
        DBGrid1_->setColumnWidth(i, kGridColumns.at(i).width);
    }
}

}  // namespace catalogue
