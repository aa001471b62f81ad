#pragma once
// The "Ingest" page of the main window's page control: on the left the edit panel of the current
// clip, on the right the clip list with its type tabs, search box and search buttons. Built by
// the main window; the catalogue browser binds the controls to the datasets. The controls and
// their design state are in catalogue_tab.ui.

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableView;
class QToolButton;
class QGroupBox;

namespace catalogue {

namespace Ui {
class CatalogueTab;
}

class CatalogueTab : public QWidget {
    Q_OBJECT

public:
    // A column of the clip list: the field it shows, its title and its design width in pixels.
    struct GridColumn {
        const char* field;
        const char* title;
        int width;
    };
    static const std::array<GridColumn, 6> kGridColumns;

    explicit CatalogueTab(QWidget* parent = nullptr);
    ~CatalogueTab() override;

    // Gives the list's columns their design widths by position; a model set later keeps its own
    // columns, so the binder calls this again once the list is bound.
    void applyGridColumnWidths();

    QGroupBox* editGroup() const;
    QGroupBox* searchGroup() const;

    QLineEdit* DBEdit1() const;
    QComboBox* DBLookupTIPO() const;
    QLineEdit* DBEdit6() const;
    QComboBox* DBLookupCliente() const;
    QPushButton* btcliente() const;
    QLineEdit* DBEditArquivo() const;
    QPushButton* btarquivo() const;
    QPlainTextEdit* DBMemo1() const;
    QPushButton* BtDeletarAusentes() const;
    QCheckBox* ChKInterrogar() const;
    // The record navigator: the four buttons the desk uses (prior, next, delete, cancel).
    QWidget* DBNavigator4() const;
    QToolButton* navigatorPrior() const;
    QToolButton* navigatorNext() const;
    QToolButton* navigatorDelete() const;
    QToolButton* navigatorCancel() const;
    QPushButton* btsalvar() const;

    QTabBar* TabTipos() const;
    QLineEdit* Edpesquisa() const;
    QPushButton* searchButton() const;
    QPushButton* showAllButton() const;
    QTableView* DBGrid1() const;

private:
    std::unique_ptr<Ui::CatalogueTab> ui_;
};

}  // namespace catalogue
