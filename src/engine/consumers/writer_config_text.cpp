/*
 * Splits a parameter text into trimmed key=value entries, handing them on one by one, and writes
 * single entries back with the value quoted only when reading would alter it. Quotes and escapes
 * stay in place while splitting. They are taken off only the value, after the first '='.
 */
#include "engine/consumers/writer_config_text.h"

#include <QStringList>
#include <algorithm>

#include "engine/core/error.h"

namespace engine {

namespace {

// Splits a parameter text into entries at line breaks and at ';' outside double quotes.
QStringList splitEntries(const QString& text) {
    // A backslash inside quotes keeps itself and the next character, so \" does not end the quote.
    // Example: a="x;y";b=1 gives a="x;y" and b=1. A CRLF gives an empty entry, which reading
    // skips.
    QStringList entries;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ';' || c == '\n' || c == '\r')) {
            entries << current;
            current.clear();
            continue;
        }
        current += c;
    }
    entries << current;
    return entries;
}

// Example: "a\"b" reads as a"b. A value without both enclosing quotes comes back as it is.
QString unquote(const QString& value) {
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) return value;
    QString plain;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

// Leading or trailing blanks also force quotes, because reading trims them away.
QString quoteIfNeeded(const QString& value) {
    static const QString special = QStringLiteral(";\n\r\"#=");
    const bool plain =
        std::none_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); }) &&
        value.trimmed() == value;
    if (plain) return value;
    QString quoted = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

void readConfigText(const QString& text,
                    const std::function<void(const QString& key, const QString& value)>& take) {
    for (const QString& raw : splitEntries(text)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty() || entry.startsWith('#')) continue;
        const qsizetype equals = entry.indexOf('=');
        // -1 means there is no '=' and 0 means an empty key; both are refused.
        if (equals <= 0)
            throw Error(
                QStringLiteral("The codec parameter \"%1\" is not of the form name=value.").arg(entry));
        take(entry.left(equals).trimmed(), unquote(entry.mid(equals + 1).trimmed()));
    }
}

QString configEntryText(const QString& key, const QString& value) { return key + '=' + quoteIfNeeded(value); }

}  // namespace engine
