#include "catalogue/media_types_register.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"
#include "catalogue/colour_text.h"
#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/grid_cursor.h"
#include "data/line_edit_binder.h"
#include "data/record_navigator.h"

namespace catalogue {

namespace {

constexpr char kCaption[] = "Cadastro de tipos - modalidades";
constexpr char kTipoField[] = "TIPO";
constexpr char kDiretorioField[] = "DIRETORIO";
constexpr char kFontColorField[] = "FONT_COLOR";
constexpr char kBackColorField[] = "FONT_BACK_COLOR";
constexpr int kTipoColumnWidth = 83;
constexpr int kDiretorioColumnWidth = 261;
// Stands for an empty colour on the swatches (clGray).
const QColor kEmptyColour(0x80, 0x80, 0x80);

QString utf8(const char* text) { return QString::fromUtf8(text); }
QString latin1(const char* text) { return QString::fromLatin1(text); }

// Paints the TIPO cells in their type's colours; a colour left empty keeps the grid's own.
class TipoCellDelegate : public QStyledItemDelegate {
public:
    TipoCellDelegate(data::DataSource* source, QObject* parent) : QStyledItemDelegate(parent), source_(source) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        data::Dataset* ds = source_ ? source_->dataset() : nullptr;
        const int fontField = ds ? ds->fieldIndex(latin1(kFontColorField)) : -1;
        const int backField = ds ? ds->fieldIndex(latin1(kBackColorField)) : -1;
        if (ds && ds->isActive() && fontField >= 0 && backField >= 0 && index.row() < ds->recordCount()) {
            const QColor font = colourFromText(ds->textAt(index.row(), fontField));
            const QColor back = colourFromText(ds->textAt(index.row(), backField));
            if (back.isValid()) {
                // The type's background replaces the selection's; its text keeps the selection's
                // colour unless the type has one.
                if (opt.state & QStyle::State_Selected) {
                    opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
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
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    QPointer<data::DataSource> source_;
};

// A folder as the folder editor shows it: without its trailing separator, except the root.
QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFixedSize(41, 25);
    setColour(kEmptyColour);
}

void ColourSwatch::setColour(const QColor& colour) {
    colour_ = colour;
    // A style sheet of its own, so the program's style cannot paint over the colour.
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(colour.name()));
}

TFrmTipo::TFrmTipo(TDM* dm, const QString& programFolder, const QString& storageFolder, QWidget* parent)
    : QDialog(parent), dm_(dm), programFolder_(programFolder), storageFolder_(storageFolder) {
    setObjectName(QStringLiteral("FrmTipo"));
    setWindowTitle(utf8(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    data::DataSource* source = &dm_->DMTipos();

    DBNavigator1_ = new data::RecordNavigator(this);
    DBNavigator1_->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1_->setVisibleButtons({data::RecordNavigator::Prior, data::RecordNavigator::Next, data::RecordNavigator::Insert,
                                      data::RecordNavigator::Delete, data::RecordNavigator::Post,
                                      data::RecordNavigator::Cancel});
    DBNavigator1_->setConfirmDelete(false);
    DBNavigator1_->setDataSource(source);
    DBNavigator1_->setAccessibleName(utf8("Navegador de tipos"));
    DBNavigator1_->setMinimumHeight(25);

    SpeedButton7_ = new QPushButton(utf8("Cria Tipos padrão"), this);
    SpeedButton7_->setObjectName(QStringLiteral("SpeedButton7"));

    auto* tipoLabel = new QLabel(utf8("Tipo"), this);
    tipoLabel->setObjectName(QStringLiteral("Label1"));
    DBEdit1_ = new QLineEdit(this);
    DBEdit1_->setObjectName(QStringLiteral("DBEdit1"));
    tipoLabel->setBuddy(DBEdit1_);
    new data::LineEditBinder(DBEdit1_, source, latin1(kTipoField), data::CharCase::Upper);

    Chk_Tipo_ = new QCheckBox(utf8("Tipo padrão"), this);
    Chk_Tipo_->setObjectName(QStringLiteral("Chk_Tipo"));

    SpeedButton6_ = new QPushButton(utf8("Seleciona local"), this);
    SpeedButton6_->setObjectName(QStringLiteral("SpeedButton6"));

    auto* diretorioLabel = new QLabel(utf8("Diretório"), this);
    diretorioLabel->setObjectName(QStringLiteral("Label2"));
    DBEdit2_ = new QLineEdit(this);
    DBEdit2_->setObjectName(QStringLiteral("DBEdit2"));
    diretorioLabel->setBuddy(DBEdit2_);
    // Folder names keep their letter case: on this system "/clips" and "/CLIPS" are two folders.
    new data::LineEditBinder(DBEdit2_, source, latin1(kDiretorioField), data::CharCase::Normal);

    SpeedButton1_ = new QPushButton(utf8("Cor padrão"), this);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    ButtonBackground_ = new QPushButton(utf8("Fundo Grid"), this);
    ButtonBackground_->setObjectName(QStringLiteral("ButtonBackground"));
    ShapeBackground_ = new ColourSwatch(this);
    ShapeBackground_->setObjectName(QStringLiteral("ShapeBackground"));
    ShapeBackground_->setAccessibleName(utf8("Cor de fundo do tipo"));
    ButtonColor_ = new QPushButton(utf8("Cor Fonte"), this);
    ButtonColor_->setObjectName(QStringLiteral("ButtonColor"));
    ShapeColor_ = new ColourSwatch(this);
    ShapeColor_->setObjectName(QStringLiteral("ShapeColor"));
    ShapeColor_->setAccessibleName(utf8("Cor da fonte do tipo"));

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    auto* model = new data::DatasetTableModel(source, DBGrid1_);
    model->setColumns({{latin1(kTipoField), latin1(kTipoField), kTipoColumnWidth},
                       {latin1(kDiretorioField), latin1(kDiretorioField), kDiretorioColumnWidth}});
    DBGrid1_->setModel(model);
    DBGrid1_->setItemDelegateForColumn(0, new TipoCellDelegate(source, DBGrid1_));
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1_->setFocusPolicy(Qt::NoFocus);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1_->setColumnWidth(0, kTipoColumnWidth);
    DBGrid1_->setColumnWidth(1, kDiretorioColumnWidth);
    DBGrid1_->setFixedSize(kTipoColumnWidth + kDiretorioColumnWidth + 40, 220);
    DBGrid1_->setAccessibleName(utf8("Tipos de mídia"));
    new data::GridCursor(DBGrid1_, source);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1_, 1);
    top->addWidget(SpeedButton7_);
    layout->addLayout(top);
    auto* fields = new QGridLayout;
    fields->addWidget(tipoLabel, 0, 0);
    fields->addWidget(DBEdit1_, 0, 1);
    fields->addWidget(Chk_Tipo_, 0, 2);
    fields->addWidget(diretorioLabel, 1, 0);
    fields->addWidget(DBEdit2_, 1, 1);
    fields->addWidget(SpeedButton6_, 1, 2);
    layout->addLayout(fields);
    auto* colours = new QHBoxLayout;
    colours->addWidget(SpeedButton1_);
    colours->addStretch(1);
    colours->addWidget(ButtonBackground_);
    colours->addWidget(ShapeBackground_);
    colours->addWidget(ButtonColor_);
    colours->addWidget(ShapeColor_);
    layout->addLayout(colours);
    layout->addWidget(DBGrid1_);

    // The shown type changes when the record moves or its code is assigned (typing included).
    connect(source, &data::DataSource::dataChanged, this, &TFrmTipo::DBEdit1Change);
    connect(source, &data::DataSource::fieldChanged, this, [this](int field) {
        data::Dataset* ds = tipos();
        if (ds && field == ds->fieldIndex(latin1(kTipoField))) DBEdit1Change();
    });
    // Checked by the operator or by the display rule, as a click would be.
    connect(Chk_Tipo_, &QCheckBox::toggled, this, &TFrmTipo::Chk_TipoClick);
    connect(SpeedButton7_, &QPushButton::clicked, this, &TFrmTipo::SpeedButton7Click);
    connect(SpeedButton1_, &QPushButton::clicked, this, &TFrmTipo::SpeedButton1Click);
    connect(SpeedButton6_, &QPushButton::clicked, this, &TFrmTipo::SpeedButton6Click);
    connect(ButtonBackground_, &QPushButton::clicked, this, [this] { ButtonColorClick(ButtonBackground_); });
    connect(ButtonColor_, &QPushButton::clicked, this, [this] { ButtonColorClick(ButtonColor_); });

    shell::applyAccessibleNames(this);
    DBEdit1Change();
}

data::Dataset* TFrmTipo::tipos() const { return dm_->DMTipos().dataset(); }

QString TFrmTipo::shownText(const char* field) const {
    data::Dataset* ds = tipos();
    if (!ds || !ds->isActive() || ds->fieldIndex(latin1(field)) < 0) return QString();
    return ds->field(latin1(field)).asString();
}

void TFrmTipo::editUnlessEditing() {
    data::Dataset* ds = tipos();
    if (ds->state() != data::Dataset::State::Edit && ds->state() != data::Dataset::State::Insert) ds->edit();
}

QString TFrmTipo::defaultFolder() const {
    return !storageFolder_.isEmpty() && QFileInfo(storageFolder_).isDir() ? storageFolder_ : programFolder_;
}

void TFrmTipo::DBEdit1Change() {
    data::Dataset* ds = tipos();
    if (ds && ds->state() == data::Dataset::State::Insert)
        ds->field(latin1(kDiretorioField)).setAsString(defaultFolder());
    const QString padrao =
        shell::acessaRegistro(latin1(shell::settings::kRead), latin1(shell::settings::kTipoPadrao), QString());
    Chk_Tipo_->setChecked(shownText(kTipoField) == padrao);
    const QColor font = colourFromText(shownText(kFontColorField));
    const QColor back = colourFromText(shownText(kBackColorField));
    ShapeColor_->setColour(font.isValid() ? font : kEmptyColour);
    ShapeBackground_->setColour(back.isValid() ? back : kEmptyColour);
}

void TFrmTipo::SpeedButton7Click() {
    data::Dataset* ds = tipos();
    ds->first();
    while (!ds->isEmpty()) {
        if (!ds->deleteRecord()) break;
    }
    for (const DefaultType& type : kDefaultTypes) {
        ds->append();
        // Assigning the code runs the display rule, which gives the new row its folder.
        ds->field(latin1(kTipoField)).setAsString(latin1(type.tipo));
        ds->field(latin1(kFontColorField)).setAsString(latin1(type.fontColor));
        ds->field(latin1(kBackColorField)).setAsString(latin1(type.backColor));
        ds->post();
    }
    ds->first();
}

void TFrmTipo::SpeedButton1Click() {
    data::Dataset* ds = tipos();
    editUnlessEditing();
    ds->field(latin1(kFontColorField)).setAsString(QString());
    ds->field(latin1(kBackColorField)).setAsString(QString());
    ds->post();
    ShapeColor_->setColour(kEmptyColour);
    ShapeBackground_->setColour(kEmptyColour);
}

void TFrmTipo::ButtonColorClick(QPushButton* button) {
    if (button == nullptr) return;
    QString swatchName = button->objectName();
    swatchName.replace(QLatin1String("Button"), QLatin1String("Shape"));
    auto* swatch = findChild<ColourSwatch*>(swatchName);
    if (swatch == nullptr) return;
    const QColor chosen = shell::Dialogs::instance().color(this, swatch->colour(), QString());
    if (!chosen.isValid()) return;
    swatch->setColour(chosen);
    // Both swatches as they are now; starting the edit re-reads the record into them.
    const QString font = colourToText(ShapeColor_->colour());
    const QString back = colourToText(ShapeBackground_->colour());
    data::Dataset* ds = tipos();
    editUnlessEditing();
    ds->field(latin1(kFontColorField)).setAsString(font);
    ds->field(latin1(kBackColorField)).setAsString(back);
    ds->post();
}

void TFrmTipo::SpeedButton6Click() {
    QString folder = programFolder_;
    const QString chosen = shell::Dialogs::instance().existingDirectory(this, utf8("Seleciona local"), folder);
    const bool confirmed = !chosen.isEmpty();
    if (confirmed) {
        folder = chosen;
        editUnlessEditing();
    }
    folder = withoutTrailingSeparator(folder);
    if (confirmed) {
        // The editor's text is what the record takes.
        tipos()->field(latin1(kDiretorioField)).setAsString(folder);
    }
    DBEdit2_->setText(folder);
}

void TFrmTipo::Chk_TipoClick() {
    if (!Chk_Tipo_->isChecked()) return;
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kTipoPadrao),
                        shownText(kTipoField));
}

}  // namespace catalogue
