#include "catalogue/clients_register.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/accessibility.h"
#include "shell/settings_store.h"
#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/grid_cursor.h"
#include "data/line_edit_binder.h"
#include "data/record_navigator.h"

namespace catalogue {

namespace {

constexpr char kCaption[] = "Cadastro de clientes";
constexpr char kClienteLabel[] = "Cliente";
constexpr char kChkCaption[] = "Cliente padrão";
constexpr char kSelecionar[] = "Selecionar";
constexpr char kCancelar[] = "Cancelar";
constexpr char kClienteField[] = "CLIENTE";
constexpr int kGridColumnWidth = 258;

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TFrmClientes::TFrmClientes(TDM* dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("FrmClientes"));
    setWindowTitle(utf8(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    data::DataSource* source = &dm_->DsClientes();

    DBNavigator1_ = new data::RecordNavigator(this);
    DBNavigator1_->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1_->setVisibleButtons({data::RecordNavigator::Prior, data::RecordNavigator::Next, data::RecordNavigator::Insert,
                                      data::RecordNavigator::Delete, data::RecordNavigator::Post,
                                      data::RecordNavigator::Cancel});
    DBNavigator1_->setConfirmDelete(true);
    DBNavigator1_->setDataSource(source);
    DBNavigator1_->setAccessibleName(QStringLiteral("Navegador de clientes"));
    DBNavigator1_->setMinimumHeight(25);

    Label1_ = new QLabel(utf8(kClienteLabel), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    DBEdit1_ = new QLineEdit(this);
    DBEdit1_->setObjectName(QStringLiteral("DBEdit1"));
    Label1_->setBuddy(DBEdit1_);
    new data::LineEditBinder(DBEdit1_, source, QString::fromLatin1(kClienteField), data::CharCase::Upper);

    Chk_Cliente_ = new QCheckBox(utf8(kChkCaption), this);
    Chk_Cliente_->setObjectName(QStringLiteral("Chk_Cliente"));

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    auto* model = new data::DatasetTableModel(source, DBGrid1_);
    model->setColumns({{QString::fromLatin1(kClienteField), utf8(kClienteLabel), kGridColumnWidth}});
    DBGrid1_->setModel(model);
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1_->setFocusPolicy(Qt::NoFocus);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1_->setColumnWidth(0, kGridColumnWidth);
    DBGrid1_->setAccessibleName(QStringLiteral("Clientes"));
    new data::GridCursor(DBGrid1_, source);

    BitBtn1_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), utf8(kSelecionar), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setAutoDefault(false);
    BitBtn2_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), utf8(kCancelar), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    // Enter and Esc both leave through "Cancelar", so a stray Enter never changes a clip.
    BitBtn2_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(DBNavigator1_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label1_);
    nameRow->addWidget(DBEdit1_, 1);
    layout->addLayout(nameRow);
    layout->addWidget(Chk_Cliente_);
    DBGrid1_->setFixedSize(kGridColumnWidth + 40, 220);
    layout->addWidget(DBGrid1_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);
    layout->addLayout(buttons);

    // The shown client changes when the record moves or its name is assigned (typing included).
    connect(source, &data::DataSource::dataChanged, this, &TFrmClientes::DBEdit1Change);
    connect(source, &data::DataSource::fieldChanged, this, [this](int field) {
        data::Dataset* ds = dm_->DsClientes().dataset();
        if (ds && field == ds->fieldIndex(QString::fromLatin1(kClienteField))) DBEdit1Change();
    });
    // Checked by the operator or by the rule above, as a click would be.
    connect(Chk_Cliente_, &QCheckBox::toggled, this, &TFrmClientes::Chk_ClienteClick);
    connect(BitBtn1_, &QPushButton::clicked, this, &TFrmClientes::BitBtn1Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &TFrmClientes::BitBtn2Click);
    for (int i = 0; i < data::RecordNavigator::kButtonCount; ++i) {
        connect(DBNavigator1_->button(static_cast<data::RecordNavigator::Button>(i)), &QToolButton::clicked, this,
                &TFrmClientes::DBNavigator1Click);
    }

    shell::applyAccessibleNames(this);
    DBEdit1Change();
}

QString TFrmClientes::shownClient() const {
    data::Dataset* ds = dm_->DsClientes().dataset();
    if (!ds || !ds->isActive() || ds->fieldIndex(QString::fromLatin1(kClienteField)) < 0) return QString();
    return ds->field(QString::fromLatin1(kClienteField)).asString();
}

void TFrmClientes::DBEdit1Change() {
    data::Dataset* ds = dm_->DsClientes().dataset();
    const data::Dataset::State state = ds ? ds->state() : data::Dataset::State::Inactive;
    if (state == data::Dataset::State::Edit || state == data::Dataset::State::Insert) return;
    const QString padrao = shell::acessaRegistro(QString::fromLatin1(shell::settings::kRead),
                                               QString::fromLatin1(shell::settings::kClientePadrao),
                                               QString::fromLatin1(kClientePadraoDefault));
    Chk_Cliente_->setChecked(shownClient() == padrao);
}

void TFrmClientes::Chk_ClienteClick() {
    if (!Chk_Cliente_->isChecked()) return;
    shell::acessaRegistro(QString::fromLatin1(shell::settings::kWrite),
                        QString::fromLatin1(shell::settings::kClientePadrao), shownClient());
}

void TFrmClientes::BitBtn1Click() {
    if (selectionMode_ == 1) {
        data::Dataset& clips = dm_->Sql_Clips();
        const bool editing = clips.state() == data::Dataset::State::Edit || clips.state() == data::Dataset::State::Insert;
        // Without a current clip there is nothing to give a client to; editing an empty list
        // would make a clip of nothing but a client name.
        if (editing || (clips.isActive() && !clips.isEmpty())) {
            clips.edit();
            clips.field(QString::fromLatin1(kClienteField)).setAsString(shownClient());
            clips.post();
        }
        selectionMode_ = 0;
    }
    done(QDialog::Accepted);
}

void TFrmClientes::BitBtn2Click() { reject(); }

void TFrmClientes::DBNavigator1Click() { DBEdit1_->setFocus(); }

}  // namespace catalogue
