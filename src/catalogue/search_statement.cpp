#include "catalogue/search_statement.h"

#include <QStringList>

namespace catalogue {

SqlStatement searchStatement(const QString& searchText) {
    static const char* const kColumns[] = {"codigo", "titulo", "arquivo", "tipo", "cliente", "detalhe"};
    QStringList conditions;
    SqlStatement statement;
    const QString pattern = QLatin1Char('%') + searchText + QLatin1Char('%');
    for (const char* column : kColumns) {
        conditions << QString::fromLatin1(column) + QStringLiteral(" like ?");
        statement.params << pattern;
    }
    statement.text = QStringLiteral("select * from clips where ") + conditions.join(QStringLiteral(" or ")) +
                     QStringLiteral(" order by codigo");
    return statement;
}

}  // namespace catalogue
