#pragma once
// The statements the clip list is switched between: all clips by code, and the text search
// over six columns. The operator's text goes in only as bound parameters ("%" + text + "%"
// for each "?"), so a quote or any SQL in it is just text to look for; "%" and "_" typed in
// it are escaped, so they are looked for as they stand rather than matching anything.

#include <QString>
#include <QVariantList>

#include "data/connection.h"

namespace catalogue {

inline constexpr char kAllClipsStatement[] = "select * from clips order by codigo";

struct SqlStatement {
    QString text;
    QVariantList params;
};

// The escape character of the search's LIKE patterns.
inline constexpr char kLikeEscape = '\\';

// `text` with "%", "_" and the escape character escaped, to be matched literally by LIKE.
QString literalLikeText(const QString& text);

// select * from clips where codigo like ? escape '\' or titulo like ? escape '\' or ... (six
// columns) order by codigo; matching ignores case, accents included. On a server catalogue each
// condition compares folded text (folded_search.h), so both kinds find the same clips.
SqlStatement searchStatement(const QString& searchText, data::Backend backend = data::Backend::Sqlite);

}  // namespace catalogue
