/*
 * Paints each clip list row in colours taken from facts about that row, in place of the style's
 * own selection look. factsOf gathers the facts from the bound list: position, whether the row is
 * current, and the CODIGO, TIPO and ARQUIVO texts. clipRowColours applies the rules in order, and
 * paint draws the item through the widget's style. Every painted row checks its media file on
 * disk.
 */
#include "catalogue/clip_row_delegate.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "data/data_source.h"

namespace catalogue {

namespace {

// The desk's classic palette, as RGB.
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);

// Clips of this type are studio material without a file of their own.
constexpr char kStudioType[] = "ST";

}  // namespace

ClipRowColours clipRowColours(const ClipRowFacts& facts) {
    // recNo is 1-based, so row 0 (recNo 1) is white and row 1 is silver.
    ClipRowColours colours{kBlack, facts.recNo % 2 == 1 ? kWhite : kSilver};
    // A highlightedRow of 0 never matches, because recNo starts at 1.
    if (facts.recNo == facts.highlightedRow) colours = {kWhite, kBlue};
    if (facts.current) colours = {kWhite, kNavy};
    // This rule comes last, so a missing file shows red on maroon even on the current row.
    if (facts.fileMissing && !facts.codigo.isEmpty() && facts.tipo != QLatin1String(kStudioType))
        colours = {kRed, kMaroon};
    return colours;
}

bool clipFileExists(const QString& arquivo) {
    // An empty or relative path gives false. For example, "clip.avi" counts as missing.
    return !arquivo.isEmpty() && QDir::isAbsolutePath(arquivo) && QFileInfo(arquivo).isFile();
}

ClipRowDelegate::ClipRowDelegate(data::DataSource* list, QObject* parent)
    : QStyledItemDelegate(parent), list_(list) {}

ClipRowFacts ClipRowDelegate::factsOf(int row) const {
    ClipRowFacts facts;
    facts.recNo = row + 1;
    facts.highlightedRow = highlightedRow_;
    data::Dataset* ds = list_ ? list_->dataset() : nullptr;
    // With no dataset, or a closed one, only the stripe and the highlight apply, since current and
    // fileMissing stay false.
    if (!ds || !ds->isActive()) return facts;
    // recNo() is 1-based, hence the comparison with row + 1.
    facts.current = !ds->isEmpty() && ds->recNo() == row + 1;
    const auto textOf = [&](const char* name) {
        const int f = ds->fieldIndex(QLatin1String(name));
        // A field the list lacks reads as empty, so a list without ARQUIVO marks every clip with a
        // code as missing.
        return f >= 0 ? ds->textAt(row, f) : QString();
    };
    facts.codigo = textOf("CODIGO");
    facts.tipo = textOf("TIPO");
    facts.fileMissing = !clipFileExists(textOf("ARQUIVO"));
    return facts;
}

void ClipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const ClipRowColours colours = clipRowColours(factsOf(index.row()));
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The rules above decide the colours of the selected row too, so the style's own selection
    // and focus marks stay out.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.backgroundBrush = colours.background;
    opt.palette.setColor(QPalette::Text, colours.font);
    opt.palette.setColor(QPalette::HighlightedText, colours.font);
    // The whole cell is filled first, so the chosen background covers any part the style leaves
    // unpainted.
    painter->fillRect(opt.rect, colours.background);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    } else {
        // Used only when the option names no widget to take a style from.
        QStyledItemDelegate::paint(painter, opt, index);
    }
}

}  // namespace catalogue
