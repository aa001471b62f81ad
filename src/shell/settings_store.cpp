#include "shell/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <optional>

namespace shell {

namespace {

constexpr char kOrganisation[] = "Pelmora";
constexpr char kApplication[] = "Varnel-2019";

// The store is made on first use, even by a read, as the registry key would be. A folder
// that cannot be made is not an error here: reads then fall back to their defaults and
// writes report the failure.
void ensureStoreExists(const QSettings& store) {
    const QString path = store.fileName();
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.close();
}

}  // namespace

QString acessaRegistro(const QString& modo, const QString& nome, const QString& valor) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    ensureStoreExists(store);
    if (modo == QLatin1String(settings::kRead)) {
        if (!store.contains(nome)) return valor;
        const QVariant value = store.value(nome);
        switch (value.typeId()) {
            case QMetaType::QString:
                return value.toString();
            case QMetaType::QStringList:
                // An unquoted text with commas, typed into the file by hand, is still text.
                return value.toStringList().join(',');
            default:
                throw SettingsError(QStringLiteral("The setting \"%1\" does not hold text (it holds %2).")
                                        .arg(nome, QString::fromLatin1(value.typeName()))
                                        .toStdString());
        }
    }
    store.setValue(nome, valor);
    store.sync();
    if (store.status() != QSettings::NoError) {
        throw SettingsError(QStringLiteral("The setting \"%1\" could not be written to %2.")
                                .arg(nome, store.fileName())
                                .toStdString());
    }
    return QStringLiteral("OK");
}

QString settingsFolder() {
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    return QFileInfo(store.fileName()).absolutePath();
}

int settingIndex(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

namespace {

// Parses a boolean text; nullopt when the text is not one.
std::optional<bool> parseBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok) return number != 0.0;
    return std::nullopt;
}

}  // namespace

bool settingFlag(const QString& text) {
    if (const auto value = parseBoolean(text)) return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid boolean value").arg(text).toStdString());
}

bool settingSplitChannels(const QString& text) { return parseBoolean(text).value_or(true); }

}  // namespace shell
