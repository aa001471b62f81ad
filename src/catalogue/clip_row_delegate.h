#pragma once
// Painting of the clip list's rows: a stripe by position, the quick search's highlighted row,
// the list's current row, and clips whose media file is missing. The delegate belongs to the
// grid it paints and keeps the highlighted row (a position in the list, 0 for none).

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

namespace data {
class DataSource;
}  // namespace data
namespace catalogue {


// What the painting of one row depends on.
struct ClipRowFacts {
    int recNo = 0;             // 1-based position of the row in the list
    int highlightedRow = 0;    // position set by the quick search; 0 for none
    bool current = false;      // the list's current row, whether or not the grid has the focus
    bool fileMissing = false;  // the row's media file does not exist
    QString codigo;
    QString tipo;
};

struct ClipRowColours {
    QColor font;
    QColor background;
};

// Each rule overrides the ones before it: stripe (odd white, even silver), highlight (white on
// blue), current row (white on navy), missing file (red on maroon; never for an empty code
// nor for type "ST", whose clips have no file of their own).
ClipRowColours clipRowColours(const ClipRowFacts& facts);

// Whether a clip's media file is there to be played. Only a full path names a file: a
// relative one would be looked for in whatever folder the program was started from.
bool clipFileExists(const QString& arquivo);

class ClipRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `list` is the data source of the rows the grid shows.
    explicit ClipRowDelegate(data::DataSource* list, QObject* parent = nullptr);

    int highlightedRow() const { return highlightedRow_; }
    void setHighlightedRow(int recNo) { highlightedRow_ = recNo; }

    // The facts of the list's row `row` (0-based).
    ClipRowFacts factsOf(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QPointer<data::DataSource> list_;
    int highlightedRow_ = 0;
};

}  // namespace catalogue
