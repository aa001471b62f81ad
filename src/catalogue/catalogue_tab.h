#pragma once
// The "Ingest" page of the main window's page control: on the left the edit panel of the current
// clip, on the right the clip list with its type tabs, search box and search buttons. Built by
// the main window; the catalogue browser binds the controls to the datasets.

#include <QWidget>
#include <array>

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

    // Hints of the record navigator's buttons, in the navigator's order (first, prior, next, last,
    // insert, delete, edit, post, cancel, refresh); only prior, next, delete and cancel are shown.
    static const std::array<const char*, 10> kNavigatorHints;

    explicit CatalogueTab(QWidget* parent = nullptr);

    // Gives the list's columns their design widths by position; a model set later keeps its own
    // columns, so the binder calls this again once the list is bound.
    void applyGridColumnWidths();

    QGroupBox* editGroup() const { return editGroup_; }
    QGroupBox* searchGroup() const { return searchGroup_; }

    QLineEdit* DBEdit1() const { return DBEdit1_; }
    QComboBox* DBLookupTIPO() const { return DBLookupTIPO_; }
    QLineEdit* DBEdit6() const { return DBEdit6_; }
    QComboBox* DBLookupCliente() const { return DBLookupCliente_; }
    QPushButton* btcliente() const { return btcliente_; }
    QLineEdit* DBEditArquivo() const { return DBEditArquivo_; }
    QPushButton* btarquivo() const { return btarquivo_; }
    QPlainTextEdit* DBMemo1() const { return DBMemo1_; }
    QPushButton* BtDeletarAusentes() const { return BtDeletarAusentes_; }
    QCheckBox* ChKInterrogar() const { return ChKInterrogar_; }
    QWidget* DBNavigator4() const { return DBNavigator4_; }
    QToolButton* navigatorPrior() const { return navigatorPrior_; }
    QToolButton* navigatorNext() const { return navigatorNext_; }
    QToolButton* navigatorDelete() const { return navigatorDelete_; }
    QToolButton* navigatorCancel() const { return navigatorCancel_; }
    QPushButton* btsalvar() const { return btsalvar_; }

    QTabBar* TabTipos() const { return TabTipos_; }
    QLineEdit* Edpesquisa() const { return Edpesquisa_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* showAllButton() const { return showAllButton_; }
    QTableView* DBGrid1() const { return DBGrid1_; }

private:
    void buildEditPanel();
    void buildListPanel();

    QGroupBox* editGroup_ = nullptr;
    QGroupBox* searchGroup_ = nullptr;
    QLineEdit* DBEdit1_ = nullptr;
    QComboBox* DBLookupTIPO_ = nullptr;
    QLineEdit* DBEdit6_ = nullptr;
    QComboBox* DBLookupCliente_ = nullptr;
    QPushButton* btcliente_ = nullptr;
    QLineEdit* DBEditArquivo_ = nullptr;
    QPushButton* btarquivo_ = nullptr;
    QPlainTextEdit* DBMemo1_ = nullptr;
    QPushButton* BtDeletarAusentes_ = nullptr;
    QCheckBox* ChKInterrogar_ = nullptr;
    QWidget* DBNavigator4_ = nullptr;
    QToolButton* navigatorPrior_ = nullptr;
    QToolButton* navigatorNext_ = nullptr;
    QToolButton* navigatorDelete_ = nullptr;
    QToolButton* navigatorCancel_ = nullptr;
    QPushButton* btsalvar_ = nullptr;
    QTabBar* TabTipos_ = nullptr;
    QLineEdit* Edpesquisa_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* showAllButton_ = nullptr;
    QTableView* DBGrid1_ = nullptr;
};

}  // namespace catalogue
