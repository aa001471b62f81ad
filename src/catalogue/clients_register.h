#pragma once
// TFrmClientes, the clients register: keeps the clients (sql_clientes), marks the default
// client for new clips and, opened from the clip edit panel, picks the current clip's client.
// Made at each opening and discarded when it closes (it deletes itself; holders keep a
// QPointer). Shown modally over the main window.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class RecordNavigator;
}  // namespace data
namespace catalogue {

class TDM;

// The default client this register assumes while "cliente_padrao" was never written (new
// clips read the same value with an empty default).
inline constexpr char kClientePadraoDefault[] = "PELMORA";

class TFrmClientes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClientes(TDM* dm, QWidget* parent = nullptr);

    // 1 when opened by the edit panel's "Cliente" button: "Selecionar" then sets the current
    // clip's client. Back to 0 after a selection.
    int selectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode) { selectionMode_ = mode; }

    data::RecordNavigator* DBNavigator1() const { return DBNavigator1_; }
    QLineEdit* DBEdit1() const { return DBEdit1_; }
    QCheckBox* Chk_Cliente() const { return Chk_Cliente_; }
    QTableView* DBGrid1() const { return DBGrid1_; }
    QPushButton* BitBtn1() const { return BitBtn1_; }
    QPushButton* BitBtn2() const { return BitBtn2_; }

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

    data::RecordNavigator* DBNavigator1_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLineEdit* DBEdit1_ = nullptr;
    QCheckBox* Chk_Cliente_ = nullptr;
    QTableView* DBGrid1_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
};

}  // namespace catalogue
