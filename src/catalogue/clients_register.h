#pragma once
// TFrmClientes, the clients register: keeps the clients (sql_clientes), marks the default
// client for new clips and, opened from the clip edit panel, picks the current clip's client.
// Made at each opening and discarded when it closes (it deletes itself; holders keep a
// QPointer). Shown modally over the main window. The controls are in clients_register.ui.

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class RecordNavigator;
}  // namespace data
namespace catalogue {

class TDM;

namespace Ui {
class TFrmClientes;
}

// The default client this register assumes while "cliente_padrao" was never written (new
// clips read the same value with an empty default).
inline constexpr char kClientePadraoDefault[] = "PELMORA";

class TFrmClientes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClientes(TDM* dm, QWidget* parent = nullptr);
    ~TFrmClientes() override;

    // 1 when opened by the edit panel's "Cliente" button: "Selecionar" then sets the current
    // clip's client. Back to 0 after a selection.
    int selectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode) { selectionMode_ = mode; }

    data::RecordNavigator* DBNavigator1() const;
    QLineEdit* DBEdit1() const;
    QCheckBox* Chk_Cliente() const;
    QTableView* DBGrid1() const;
    QPushButton* BitBtn1() const;
    QPushButton* BitBtn2() const;

    // --- Handlers (each runs as the operator's action does) ----------------------------------
    // The client shown changed: outside an edit the box tells whether it is the default client.
    void DBEdit1Change();
    // "Cliente padrão" checked: the shown client becomes the default. Unchecking writes nothing.
    void Chk_ClienteClick();
    // "Selecionar": in selection mode the current clip takes the shown client; then closes (OK).
    void BitBtn1Click();
    // "Cancelar": closes; no clip changes.
    void BitBtn2Click();
    // Any navigator button: the name editor takes the focus.
    void DBNavigator1Click();

private:
    QString shownClient() const;

    TDM* dm_;
    int selectionMode_ = 0;
    std::unique_ptr<Ui::TFrmClientes> ui_;
};

}  // namespace catalogue
