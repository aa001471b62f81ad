#pragma once
// TFrmTipo, the media types register: keeps the media types (sql_tipos) with their folder and
// colours, marks the default type for new clips and can replace every type by the six default
// types. Made at each opening and discarded when it closes (it deletes itself; holders keep a
// QPointer). Shown modally over the main window. The controls are in media_types_register.ui.

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class Dataset;
class RecordNavigator;
}  // namespace data
namespace catalogue {

class TDM;

// A default media type, as "Cria Tipos padrão" and the setup dialog write it.
struct DefaultType {
    const char* tipo;
    const char* fontColor;
    const char* backColor;
};

// The six default types, in the order they are created.
inline constexpr std::array<DefaultType, 6> kDefaultTypes = {{
    {"CH", "clblack", "clyellow"},
    {"CP", "clyellow", "clred"},
    {"PT", "clblack", "cllime"},
    {"VH", "clwhite", "clblue"},
    {"CC", "clblack", "clFuchsia"},
    {"ST", "clblack", "clgreen"},
}};

namespace Ui {
class TFrmTipo;
}

// A colour swatch beside a colour button: a framed rectangle filled with one colour. Forms
// place it as a promoted frame.
class ColourSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);

private:
    QColor colour_;
};

class TFrmTipo : public QDialog {
    Q_OBJECT
public:
    // `programFolder` is the executable's folder with its trailing slash; `storageFolder` the
    // storage folder the main window uses (new types start there when it exists).
    TFrmTipo(TDM* dm, const QString& programFolder, const QString& storageFolder, QWidget* parent = nullptr);
    ~TFrmTipo() override;

    data::RecordNavigator* DBNavigator1() const;
    QPushButton* SpeedButton7() const;
    QLineEdit* DBEdit1() const;
    QCheckBox* Chk_Tipo() const;
    QPushButton* SpeedButton6() const;
    QLineEdit* DBEdit2() const;
    QPushButton* SpeedButton1() const;
    QPushButton* ButtonBackground() const;
    QPushButton* ButtonColor() const;
    ColourSwatch* ShapeBackground() const;
    ColourSwatch* ShapeColor() const;
    QTableView* DBGrid1() const;

    // The folder a new type starts with: the storage folder when it exists, else the
    // application folder.
    QString defaultFolder() const;

    // --- Handlers (each runs as the operator's action does) ----------------------------------
    // The type shown changed (record moved, or TIPO assigned by typing or by the program).
    void DBEdit1Change();
    // "Cria Tipos padrão": every type is deleted and the six default types are created.
    void SpeedButton7Click();
    // "Cor padrão": both colours cleared.
    void SpeedButton1Click();
    // "Fundo Grid" / "Cor Fonte": `button` is the one pressed; its swatch takes the chosen
    // colour and both colours are written.
    void ButtonColorClick(QPushButton* button);
    // "Seleciona local": the type's folder.
    void SpeedButton6Click();
    // "Tipo padrão" checked: the shown type becomes the default. Unchecking writes nothing.
    void Chk_TipoClick();

private:
    data::Dataset* tipos() const;
    QString shownText(const char* field) const;
    void editUnlessEditing();

    TDM* dm_;
    QString programFolder_;
    QString storageFolder_;

    std::unique_ptr<Ui::TFrmTipo> ui_;
};

}  // namespace catalogue
