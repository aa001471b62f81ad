/*
 * Dialog for editing the media types table. The form's line edits, navigator and grid are all
 * bound to the TDM's DMTipos data source, and TipoCellDelegate paints each TIPO cell in its row's
 * colours. DBEdit1Change runs whenever the record moves or TIPO changes. It gives an inserted row
 * its default folder, ticks Chk_Tipo when the type matches the default stored in settings, and
 * refreshes the two ColourSwatch frames. The buttons edit the current record (colours, folder,
 * default type) or rebuild the six default types. Each of them starts an edit first when one is
 * not already open.
 */
#include "catalogue/media_types_register.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include "catalogue/colour_text.h"
#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/grid_cursor.h"
#include "data/line_edit_binder.h"
#include "data/record_navigator.h"
#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"
#include "ui_media_types_register.h"
#include "shell/funcoes.h"

namespace catalogue {

namespace {

constexpr char kTipoField[] = "TIPO";
constexpr char kDiretorioField[] = "DIRETORIO";
constexpr char kFontColorField[] = "FONT_COLOR";
constexpr char kBackColorField[] = "FONT_BACK_COLOR";
constexpr int kTipoColumnWidth = 83;
constexpr int kDiretorioColumnWidth = 261;
// Stands for an empty colour on the swatches (clGray).
const QColor kEmptyColour(0x80, 0x80, 0x80);

using shell::utf8;
QString latin1(const char* text) { return QString::fromLatin1(text); }

// Paints the TIPO cells in their type's colours; a colour left empty keeps the grid's own.
class TipoCellDelegate : public QStyledItemDelegate {
public:
    // The source is held in a QPointer, so a data source destroyed before the grid leaves cells
    // painted with the grid's plain style.
    TipoCellDelegate(data::DataSource* source, QObject* parent)
        : QStyledItemDelegate(parent), source_(source) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        data::Dataset* ds = source_ ? source_->dataset() : nullptr;
        // Field indices are looked up on each paint, so a reopened dataset with other columns
        // still resolves them; a missing field skips the colouring.
        const int fontField = ds ? ds->fieldIndex(latin1(kFontColorField)) : -1;
        const int backField = ds ? ds->fieldIndex(latin1(kBackColorField)) : -1;
        // The row bound guards against the view asking for a row the dataset no longer holds
        // between a delete and the model's reset.
        if (ds && ds->isActive() && fontField >= 0 && backField >= 0 && index.row() < ds->recordCount()) {
            const QColor font = colourFromText(ds->textAt(index.row(), fontField));
            const QColor back = colourFromText(ds->textAt(index.row(), backField));
            if (back.isValid()) {
                // The type's background replaces the selection's; its text keeps the selection's
                // colour unless the type has one.
                if (opt.state & QStyle::State_Selected) {
                    opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
                    // Clearing the selected state stops the style from drawing the highlight over
                    // backgroundBrush.
                    opt.state &= ~QStyle::State_Selected;
                }
                opt.backgroundBrush = back;
            }
            if (font.isValid()) {
                opt.palette.setColor(QPalette::Text, font);
                opt.palette.setColor(QPalette::HighlightedText, font);
            }
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // Without a widget there is no style to draw with, and the cell is left unpainted.
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    QPointer<data::DataSource> source_;
};

// A folder as the folder editor shows it: without its trailing separator, except the root.
QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    // Example: "/clips//" becomes "/clips" and "/" stays "/"; Windows-style backslashes are not
    // trimmed.
    return folder;
}

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFixedSize(41, 25);
    // A new swatch shows the empty colour until a record's colours are loaded into it.
    setColour(kEmptyColour);
}

void ColourSwatch::setColour(const QColor& colour) {
    colour_ = colour;
    // A style sheet of its own, so the program's style cannot paint over the colour.
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(colour.name()));
}

TFrmTipo::TFrmTipo(TDM* dm, const QString& programFolder, const QString& storageFolder, QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      programFolder_(programFolder),
      storageFolder_(storageFolder),
      ui_(std::make_unique<Ui::TFrmTipo>()) {
    ui_->setupUi(this);
    // The dialog deletes itself on close, so its pointer must not be used after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);

    data::DataSource* source = &dm_->DMTipos();

    ui_->DBNavigator1->setVisibleButtons({data::RecordNavigator::Prior, data::RecordNavigator::Next,
                                          data::RecordNavigator::Insert, data::RecordNavigator::Delete,
                                          data::RecordNavigator::Post, data::RecordNavigator::Cancel});
    // Delete acts at once, with no question to the operator.
    ui_->DBNavigator1->setConfirmDelete(false);
    ui_->DBNavigator1->setDataSource(source);

    // TIPO is forced to upper case as it is typed, so "ch" is stored and matched against the
    // default as "CH".
    new data::LineEditBinder(ui_->DBEdit1, source, latin1(kTipoField), data::CharCase::Upper);
    // Folder names keep their letter case: on this system "/clips" and "/CLIPS" are two folders.
    new data::LineEditBinder(ui_->DBEdit2, source, latin1(kDiretorioField), data::CharCase::Normal);

    QTableView* grid = ui_->DBGrid1;
    auto* model = new data::DatasetTableModel(source, grid);
    model->setColumns({{latin1(kTipoField), latin1(kTipoField), kTipoColumnWidth},
                       {latin1(kDiretorioField), latin1(kDiretorioField), kDiretorioColumnWidth}});
    // The model is set before the column widths, so the header has the two columns to size.
    grid->setModel(model);
    // Only column 0 (TIPO) is coloured; DIRETORIO keeps the grid's default painting.
    grid->setItemDelegateForColumn(0, new TipoCellDelegate(source, grid));
    grid->setColumnWidth(0, kTipoColumnWidth);
    grid->setColumnWidth(1, kDiretorioColumnWidth);
    new data::GridCursor(grid, source);

    // The shown type changes when the record moves or its code is assigned (typing included).
    connect(source, &data::DataSource::dataChanged, this, &TFrmTipo::DBEdit1Change);
    connect(source, &data::DataSource::fieldChanged, this, [this](int field) {
        data::Dataset* ds = tipos();
        // Only TIPO changes refresh the display; edits to DIRETORIO or the colours leave the
        // checkbox and swatches alone.
        if (ds && field == ds->fieldIndex(latin1(kTipoField))) DBEdit1Change();
    });
    // Checked by the operator or by the display rule, as a click would be.
    connect(ui_->Chk_Tipo, &QCheckBox::toggled, this, &TFrmTipo::Chk_TipoClick);
    connect(ui_->SpeedButton7, &QPushButton::clicked, this, &TFrmTipo::SpeedButton7Click);
    connect(ui_->SpeedButton1, &QPushButton::clicked, this, &TFrmTipo::SpeedButton1Click);
    connect(ui_->SpeedButton6, &QPushButton::clicked, this, &TFrmTipo::SpeedButton6Click);
    connect(ui_->ButtonBackground, &QPushButton::clicked, this,
            [this] { ButtonColorClick(ui_->ButtonBackground); });
    connect(ui_->ButtonColor, &QPushButton::clicked, this, [this] { ButtonColorClick(ui_->ButtonColor); });

    shell::applyAccessibleNames(this);
    // Run once at opening so the checkbox and swatches show the current record before any move.
    DBEdit1Change();
}

data::Dataset* TFrmTipo::tipos() const { return dm_->DMTipos().dataset(); }

QString TFrmTipo::shownText(const char* field) const {
    data::Dataset* ds = tipos();
    // An inactive dataset or a missing column gives an empty text rather than a failed field
    // lookup.
    if (!ds || !ds->isActive() || ds->fieldIndex(latin1(field)) < 0) return QString();
    return ds->field(latin1(field)).asString();
}

// Requires an open dataset: tipos() is dereferenced without a check. An edit or insert already
// open is kept, so its unposted changes are not lost.
void TFrmTipo::editUnlessEditing() {
    data::Dataset* ds = tipos();
    if (ds->state() != data::Dataset::State::Edit && ds->state() != data::Dataset::State::Insert) ds->edit();
}

QString TFrmTipo::defaultFolder() const {
    // An empty storage folder, or one that is not an existing directory, falls back to the program
    // folder, which keeps its trailing slash.
    return !storageFolder_.isEmpty() && QFileInfo(storageFolder_).isDir() ? storageFolder_ : programFolder_;
}

void TFrmTipo::DBEdit1Change() {
    data::Dataset* ds = tipos();
    if (ds && ds->state() == data::Dataset::State::Insert)
        ds->field(latin1(kDiretorioField)).setAsString(defaultFolder());
    const QString padrao = shell::acessaRegistro(latin1(shell::settings::kRead),
                                                 latin1(shell::settings::kTipoPadrao), QString());
    ui_->Chk_Tipo->setChecked(shownText(kTipoField) == padrao);
    const QColor font = colourFromText(shownText(kFontColorField));
    const QColor back = colourFromText(shownText(kBackColorField));
    // An invalid colour (empty or unknown text) shows as the empty grey rather than black.
    ui_->ShapeColor->setColour(font.isValid() ? font : kEmptyColour);
    ui_->ShapeBackground->setColour(back.isValid() ? back : kEmptyColour);
}

void TFrmTipo::SpeedButton7Click() {
    data::Dataset* ds = tipos();
    ds->first();
    while (!ds->isEmpty()) {
        // Stops if a delete fails, so a row that cannot be deleted does not loop forever and the
        // defaults are appended beside it.
        if (!ds->deleteRecord()) break;
    }
    for (const DefaultType& type : kDefaultTypes) {
        ds->append();
        // Assigning the code runs the display rule, which gives the new row its folder.
        ds->field(latin1(kTipoField)).setAsString(latin1(type.tipo));
        ds->field(latin1(kFontColorField)).setAsString(latin1(type.fontColor));
        ds->field(latin1(kBackColorField)).setAsString(latin1(type.backColor));
        // Each default is posted before the next append, so the six rows are written one by one in
        // kDefaultTypes order.
        ds->post();
    }
    ds->first();
}

void TFrmTipo::SpeedButton1Click() {
    data::Dataset* ds = tipos();
    editUnlessEditing();
    ds->field(latin1(kFontColorField)).setAsString(QString());
    ds->field(latin1(kBackColorField)).setAsString(QString());
    // The two colours are cleared and posted together, so a row never keeps one colour without the
    // other.
    ds->post();
    ui_->ShapeColor->setColour(kEmptyColour);
    ui_->ShapeBackground->setColour(kEmptyColour);
}

void TFrmTipo::ButtonColorClick(QPushButton* button) {
    if (button == nullptr) return;
    QString swatchName = button->objectName();
    // The swatch is found by name: ButtonColor maps to ShapeColor and ButtonBackground to
    // ShapeBackground, so a renamed button or swatch makes the click do nothing.
    swatchName.replace(QLatin1String("Button"), QLatin1String("Shape"));
    auto* swatch = findChild<ColourSwatch*>(swatchName);
    if (swatch == nullptr) return;
    const QColor chosen = shell::Dialogs::instance().color(this, swatch->colour(), QString());
    // A cancelled colour dialog gives an invalid colour and leaves the record untouched.
    if (!chosen.isValid()) return;
    swatch->setColour(chosen);
    // Both swatches as they are now; starting the edit re-reads the record into them.
    const QString font = colourToText(ui_->ShapeColor->colour());
    const QString back = colourToText(ui_->ShapeBackground->colour());
    data::Dataset* ds = tipos();
    // The edit emits dataChanged, and DBEdit1Change then reloads the swatches from the unposted
    // record; the two texts read above keep the chosen colour.
    editUnlessEditing();
    ds->field(latin1(kFontColorField)).setAsString(font);
    ds->field(latin1(kBackColorField)).setAsString(back);
    ds->post();
}

void TFrmTipo::SpeedButton6Click() {
    QString folder = programFolder_;
    // The dialog starts in the program folder, not the type's current folder.
    const QString chosen =
        shell::Dialogs::instance().existingDirectory(this, utf8("Seleciona local"), folder);
    const bool confirmed = !chosen.isEmpty();
    if (confirmed) {
        folder = chosen;
        // The edit starts before the text is built, so DBEdit1Change cannot overwrite the editor
        // afterwards.
        editUnlessEditing();
    }
    folder = withoutTrailingSeparator(folder);
    if (confirmed) {
        // The editor's text is what the record takes.
        tipos()->field(latin1(kDiretorioField)).setAsString(folder);
    }
    // When the dialog is cancelled the record is not changed, and the editor shows the program
    // folder without its trailing separator.
    ui_->DBEdit2->setText(folder);
}

TFrmTipo::~TFrmTipo() = default;

// Accessors expose the form's controls to callers that drive the dialog.
data::RecordNavigator* TFrmTipo::DBNavigator1() const { return ui_->DBNavigator1; }
QPushButton* TFrmTipo::SpeedButton7() const { return ui_->SpeedButton7; }
QLineEdit* TFrmTipo::DBEdit1() const { return ui_->DBEdit1; }
QCheckBox* TFrmTipo::Chk_Tipo() const { return ui_->Chk_Tipo; }
QPushButton* TFrmTipo::SpeedButton6() const { return ui_->SpeedButton6; }
QLineEdit* TFrmTipo::DBEdit2() const { return ui_->DBEdit2; }
QPushButton* TFrmTipo::SpeedButton1() const { return ui_->SpeedButton1; }
QPushButton* TFrmTipo::ButtonBackground() const { return ui_->ButtonBackground; }
QPushButton* TFrmTipo::ButtonColor() const { return ui_->ButtonColor; }
ColourSwatch* TFrmTipo::ShapeBackground() const { return ui_->ShapeBackground; }
ColourSwatch* TFrmTipo::ShapeColor() const { return ui_->ShapeColor; }
QTableView* TFrmTipo::DBGrid1() const { return ui_->DBGrid1; }

void TFrmTipo::Chk_TipoClick() {
    // Unticking leaves the stored default as it was, so some type always stays default once one
    // has been set.
    if (!ui_->Chk_Tipo->isChecked()) return;
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kTipoPadrao),
                          shownText(kTipoField));
}

}  // namespace catalogue
