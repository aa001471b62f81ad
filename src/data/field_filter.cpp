/*
 * Parses and prints the filter's text form. text() writes the same form back, doubling quotes, but
 * drops blanks: " kind = 'O''Neil' " parses to kind and O'Neil and prints as kind='O''Neil'.
 */
#include "data/field_filter.h"

#include <QRegularExpression>

#include "data/database_error.h"

namespace data {

FieldFilter FieldFilter::fromText(const QString& text) {
    if (text.trimmed().isEmpty()) return FieldFilter();
    static const QRegularExpression form(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        throw DatabaseError(
            QStringLiteral("Filter \"%1\" is not of the form field='value'.").arg(text).toStdString());
    QString value = match.captured(2);
    // Undoubles the quotes, so a''b becomes a'b.
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    return FieldFilter(match.captured(1), value);
}

QString FieldFilter::text() const {
    if (isEmpty()) return QString();
    QString quoted = value_;
    quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
    return field_ + QStringLiteral("='") + quoted + QLatin1Char('\'');
}

}  // namespace data
