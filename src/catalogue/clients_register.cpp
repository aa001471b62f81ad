/*
 * Runs the clients register dialog. It binds the name editor, the grid and the navigator to the
 * data module's client source. It keeps the default-client box in step with the shown record.
 * Record moves and assignments to CLIENTE call DBEdit1Change, which compares the shown client with
 * the stored default. Checking the box writes that default back through acessaRegistro. In
 * selection mode, "Selecionar" posts the shown client into the current clip before the dialog
 * closes.
 */
#include "catalogue/clients_register.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/grid_cursor.h"
#include "data/line_edit_binder.h"
#include "data/record_navigator.h"
#include "shell/accessibility.h"
#include "shell/settings_store.h"
#include "ui_clients_register.h"
#include "shell/funcoes.h"

namespace catalogue {

namespace {

constexpr char kClienteLabel[] = "Cliente";
constexpr char kClienteField[] = "CLIENTE";
constexpr int kGridColumnWidth = 258;

using shell::utf8;

}  // namespace

TFrmClientes::TFrmClientes(TDM* dm, QWidget* parent)
    : QDialog(parent), dm_(dm), ui_(std::make_unique<Ui::TFrmClientes>()) {
    ui_->setupUi(this);
    // Closing deletes the dialog, together with the model, binder and cursor created under it.
    setAttribute(Qt::WA_DeleteOnClose);

    data::DataSource* source = &dm_->DsClientes();

    // Only these six buttons are shown; the loop near the end still connects every button, whether
    // shown or not.
    ui_->DBNavigator1->setVisibleButtons({data::RecordNavigator::Prior, data::RecordNavigator::Next,
                                          data::RecordNavigator::Insert, data::RecordNavigator::Delete,
                                          data::RecordNavigator::Post, data::RecordNavigator::Cancel});
    // Delete asks the operator before a client is removed.
    ui_->DBNavigator1->setConfirmDelete(true);
    ui_->DBNavigator1->setDataSource(source);

    // Keeps DBEdit1 and the CLIENTE field in step, with typed text forced to capitals.
    new data::LineEditBinder(ui_->DBEdit1, source, QString::fromLatin1(kClienteField), data::CharCase::Upper);

    auto* model = new data::DatasetTableModel(source, ui_->DBGrid1);
    // There is a single column, CLIENTE, 258 pixels wide. The view is given the width again below
    // because it keeps its own column widths.
    model->setColumns({{QString::fromLatin1(kClienteField), utf8(kClienteLabel), kGridColumnWidth}});
    ui_->DBGrid1->setModel(model);
    ui_->DBGrid1->setColumnWidth(0, kGridColumnWidth);
    new data::GridCursor(ui_->DBGrid1, source);

    // Enter and Esc both leave through "Cancelar" (the form makes it the default button), so a
    // stray Enter never changes a clip.
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui_->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // The shown client changes when the record moves or its name is assigned (typing included).
    connect(source, &data::DataSource::dataChanged, this, &TFrmClientes::DBEdit1Change);
    // Only assignments to CLIENTE count. The index is looked up at each signal, and a missing
    // dataset is skipped.
    connect(source, &data::DataSource::fieldChanged, this, [this](int field) {
        data::Dataset* ds = dm_->DsClientes().dataset();
        if (ds && field == ds->fieldIndex(QString::fromLatin1(kClienteField))) DBEdit1Change();
    });
    // Checked by the operator or by the rule above, as a click would be.
    connect(ui_->Chk_Cliente, &QCheckBox::toggled, this, &TFrmClientes::Chk_ClienteClick);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &TFrmClientes::BitBtn1Click);
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &TFrmClientes::BitBtn2Click);
    // The cast relies on the Button values running from 0 to kButtonCount − 1.
    for (int i = 0; i < data::RecordNavigator::kButtonCount; ++i) {
        connect(ui_->DBNavigator1->button(static_cast<data::RecordNavigator::Button>(i)),
                &QToolButton::clicked, this, &TFrmClientes::DBNavigator1Click);
    }

    shell::applyAccessibleNames(this);
    // No signal has fired yet, so this call sets the box for the record shown when the dialog
    // opens.
    DBEdit1Change();
}

// Returns an empty string when there is no dataset, when it is closed, or when it has no CLIENTE
// field.
QString TFrmClientes::shownClient() const {
    data::Dataset* ds = dm_->DsClientes().dataset();
    if (!ds || !ds->isActive() || ds->fieldIndex(QString::fromLatin1(kClienteField)) < 0) return QString();
    return ds->field(QString::fromLatin1(kClienteField)).asString();
}

void TFrmClientes::DBEdit1Change() {
    data::Dataset* ds = dm_->DsClientes().dataset();
    const data::Dataset::State state = ds ? ds->state() : data::Dataset::State::Inactive;
    // While a name is being typed or a client inserted, the box is left alone; the next call
    // outside an edit sets it again.
    if (state == data::Dataset::State::Edit || state == data::Dataset::State::Insert) return;
    // When "cliente_padrao" was never written, the value compared is "PELMORA". So a shown client
    // "PELMORA" with nothing stored leaves the box checked.
    const QString padrao = shell::acessaRegistro(QString::fromLatin1(shell::settings::kRead),
                                                 QString::fromLatin1(shell::settings::kClientePadrao),
                                                 QString::fromLatin1(kClientePadraoDefault));
    // setChecked emits toggled only when the state changes, which runs Chk_ClienteClick. A change
    // to checked only rewrites the default that was just matched.
    ui_->Chk_Cliente->setChecked(shownClient() == padrao);
}

void TFrmClientes::Chk_ClienteClick() {
    if (!ui_->Chk_Cliente->isChecked()) return;
    // Stores the shown name as the default; an empty name is stored when no client is shown.
    shell::acessaRegistro(QString::fromLatin1(shell::settings::kWrite),
                          QString::fromLatin1(shell::settings::kClientePadrao), shownClient());
}

void TFrmClientes::BitBtn1Click() {
    if (selectionMode_ == 1) {
        data::Dataset& clips = dm_->Sql_Clips();
        const bool editing =
            clips.state() == data::Dataset::State::Edit || clips.state() == data::Dataset::State::Insert;
        // Without a current clip there is nothing to give a client to; editing an empty list
        // would make a clip of nothing but a client name.
        if (editing || (clips.isActive() && !clips.isEmpty())) {
            // The clip row is posted here, so the new client is written before the dialog closes,
            // together with any edit of that clip that was already open.
            clips.edit();
            clips.field(QString::fromLatin1(kClienteField)).setAsString(shownClient());
            clips.post();
        }
        selectionMode_ = 0;
    }
    // The dialog closes as accepted even when no clip changed, as it does outside selection mode.
    done(QDialog::Accepted);
}

void TFrmClientes::BitBtn2Click() { reject(); }

// Focus returns to the name editor after any navigator button, so Insert leads straight into
// typing the new name.
void TFrmClientes::DBNavigator1Click() { ui_->DBEdit1->setFocus(); }

// Defaulted here, where Ui::TFrmClientes is complete, so the unique_ptr can delete it.
TFrmClientes::~TFrmClientes() = default;

data::RecordNavigator* TFrmClientes::DBNavigator1() const { return ui_->DBNavigator1; }
QLineEdit* TFrmClientes::DBEdit1() const { return ui_->DBEdit1; }
QCheckBox* TFrmClientes::Chk_Cliente() const { return ui_->Chk_Cliente; }
QTableView* TFrmClientes::DBGrid1() const { return ui_->DBGrid1; }
QPushButton* TFrmClientes::BitBtn1() const { return ui_->BitBtn1; }
QPushButton* TFrmClientes::BitBtn2() const { return ui_->BitBtn2; }

}  // namespace catalogue
