/*
 * Builds the statement for the clip text search. The operator's text is escaped for LIKE and
 * wrapped in "%" signs. The same pattern is bound once for each searched column, each column gets
 * its own folded LIKE condition, and the conditions are joined by "or".
 */
#include "catalogue/search_statement.h"

#include <QStringList>

#include "data/folded_search.h"

namespace catalogue {

QString literalLikeText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Example: 50%_off becomes 50\%\_off, so the pattern %50\%\_off% finds that text as typed
        // instead of treating % and _ as wildcards.
        if (c == QLatin1Char(kLikeEscape) || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char(kLikeEscape);
        escaped += c;
    }
    return escaped;
}

SqlStatement searchStatement(const QString& searchText, data::Backend backend) {
    static const char* const kColumns[] = {"codigo", "titulo", "arquivo", "tipo", "cliente", "detalhe"};
    QStringList conditions;
    SqlStatement statement;
    const QString pattern = QLatin1Char('%') + literalLikeText(searchText) + QLatin1Char('%');
    for (const char* column : kColumns) {
        conditions << data::foldedLikeCondition(QString::fromLatin1(column), backend, kLikeEscape);
        statement.params << pattern;
    }
    statement.text = QStringLiteral("select * from clips where ") + conditions.join(QStringLiteral(" or ")) +
                     QStringLiteral(" order by codigo");
    return statement;
}

}  // namespace catalogue
