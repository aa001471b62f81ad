#pragma once
// The statements the clip list is switched between: all clips by code, and the text search
// over six columns. The operator's text goes in only as bound parameters ("%" + text + "%"
// for each "?"), so a quote or any SQL in it is just text to look for.

#include <QString>
#include <QVariantList>

namespace catalogue {

inline constexpr char kAllClipsStatement[] = "select * from clips order by codigo";

struct SqlStatement {
    QString text;
    QVariantList params;
};

// select * from clips where codigo like ? or titulo like ? or arquivo like ? or tipo like ?
// or cliente like ? or detalhe like ? order by codigo; matching ignores case, accents included.
SqlStatement searchStatement(const QString& searchText);

}  // namespace catalogue
