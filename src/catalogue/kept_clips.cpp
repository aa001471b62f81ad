#include "catalogue/kept_clips.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace catalogue {

namespace {

constexpr char kDamaged[] =
    "O arquivo %1, com os clipes gravados enquanto o servidor do catálogo não respondia, não pôde ser "
    "lido (%2). Ele foi guardado como %3; os clipes nele não entraram no catálogo.";
constexpr char kNotSaved[] =
    "Os clipes gravados enquanto o servidor não responde não puderam ser guardados em %1 (%2): se o "
    "programa for fechado antes de o servidor voltar, os clipes de %3 terão de entrar no catálogo à mão.";

// The clip's fields as the file names them.
const char* const kFields[] = {"arquivo", "codigo", "titulo", "formato"};

QString* fieldOf(KeptClip& clip, int i) {
    QString* fields[] = {&clip.arquivo, &clip.codigo, &clip.titulo, &clip.formato};
    return fields[i];
}

}  // namespace

KeptClipsFile::KeptClipsFile(const QString& folder, const QString& catalogue) : catalogue_(catalogue) {
    // The address makes the name (it holds no password: an address with one is refused), hashed so
    // that any address gives a plain file name inside the folder.
    const QByteArray hash = QCryptographicHash::hash(catalogue.toUtf8(), QCryptographicHash::Sha256);
    path_ = QDir(folder).filePath(QStringLiteral("kept-clips-%1.json")
                                      .arg(QString::fromLatin1(hash.toHex().left(16))));
}

QList<KeptClip> KeptClipsFile::load(QString* problem) const {
    QFile file(path_);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = setAside(file.errorString());
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    file.close();
    if (parse.error != QJsonParseError::NoError) {
        *problem = setAside(parse.errorString());
        return {};
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("catalogue")).toString() != catalogue_) {
        *problem = setAside(QStringLiteral("it is not this catalogue's"));
        return {};
    }
    if (!root.value(QStringLiteral("clips")).isArray()) {
        *problem = setAside(QStringLiteral("it holds no list of clips"));
        return {};
    }
    QList<KeptClip> clips;
    for (const QJsonValue& value : root.value(QStringLiteral("clips")).toArray()) {
        const QJsonObject entry = value.toObject();
        KeptClip clip;
        for (int i = 0; i < 4; ++i) {
            const QJsonValue field = entry.value(QLatin1String(kFields[i]));
            if (!field.isString()) {
                *problem = setAside(QStringLiteral("a clip without its %1").arg(QLatin1String(kFields[i])));
                return {};
            }
            *fieldOf(clip, i) = field.toString();
        }
        if (clip.arquivo.isEmpty() || clip.codigo.isEmpty()) {
            *problem = setAside(QStringLiteral("a clip without its file or code"));
            return {};
        }
        clips << clip;
    }
    return clips;
}

QString KeptClipsFile::setAside(const QString& why) const {
    const QString base = path_ + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFile::exists(aside); ++n) aside = base + QLatin1Char('-') + QString::number(n);
    // Left where it is when it cannot be moved: read again (and reported again) at the next start.
    if (!QFile::rename(path_, aside)) aside = path_;
    return QString::fromUtf8(kDamaged).arg(QDir::toNativeSeparators(path_), why,
                                           QDir::toNativeSeparators(aside));
}

bool KeptClipsFile::save(const QList<KeptClip>& clips, QString* error) const {
    if (clips.isEmpty()) {
        // A file that stays by mistake does no harm: a clip whose row is there is not written again.
        QFile::remove(path_);
        return true;
    }
    QJsonArray list;
    for (KeptClip clip : clips) {
        QJsonObject entry;
        for (int i = 0; i < 4; ++i) entry.insert(QLatin1String(kFields[i]), *fieldOf(clip, i));
        list.append(entry);
    }
    const QJsonObject root{{QStringLiteral("catalogue"), catalogue_}, {QStringLiteral("clips"), list}};
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) >= 0 && file.commit())
        return true;
    QStringList files;
    for (const KeptClip& clip : clips) files << QDir::toNativeSeparators(clip.arquivo);
    *error = QString::fromUtf8(kNotSaved).arg(QDir::toNativeSeparators(path_), file.errorString(),
                                              files.join(QStringLiteral(", ")));
    return false;
}

}  // namespace catalogue
