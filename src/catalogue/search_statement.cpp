#include "catalogue/search_statement.h"

#include <QStringList>

namespace catalogue {

QString literalLikeText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(kLikeEscape) || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char(kLikeEscape);
        escaped += c;
    }
    return escaped;
}

SqlStatement searchStatement(const QString& searchText) {
    static const char* const kColumns[] = {"codigo", "titulo", "arquivo", "tipo", "cliente", "detalhe"};
    QStringList conditions;
    SqlStatement statement;
    const QString pattern = QLatin1Char('%') + literalLikeText(searchText) + QLatin1Char('%');
    const QString condition = QStringLiteral(" like ? escape '%1'").arg(QLatin1Char(kLikeEscape));
    for (const char* column : kColumns) {
        conditions << QString::fromLatin1(column) + condition;
        statement.params << pattern;
    }
    statement.text = QStringLiteral("select * from clips where ") + conditions.join(QStringLiteral(" or ")) +
                     QStringLiteral(" order by codigo");
    return statement;
}

}  // namespace catalogue
