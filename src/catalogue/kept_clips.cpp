#include "catalogue/kept_clips.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace catalogue {

namespace {

constexpr char kDamaged[] =
    "O arquivo %1, com os clipes gravados enquanto o servidor do catálogo não respondia, não pôde ser "
    "lido (%2). Ele foi guardado como %3; os clipes nele não entraram no catálogo.";
constexpr char kNotSaved[] =
    "Os clipes gravados enquanto o servidor não responde não puderam ser guardados em %1 (%2): se o "
    "programa for fechado antes de o servidor voltar, os clipes de %3 terão de entrar no catálogo à mão.";
constexpr char kNotUpdated[] =
    "A lista de clipes gravados enquanto o servidor não respondia, em %1, não pôde ser atualizada (%2); "
    "os clipes que já entraram no catálogo não entrarão de novo.";
constexpr char kLockHeld[] = "outra cópia do programa está com o arquivo %1";
constexpr char kLockNotMade[] = "o arquivo %1 não pôde ser criado";

// A change takes a few milliseconds; a copy that holds the lock much longer is stuck, and the
// window waits no more than this for it.
constexpr int kLockWaitMs = 2000;
// A lock this old is taken over even when its holder cannot be seen to be gone (another machine's,
// on a shared folder). One whose process has ended is taken over at once.
constexpr int kStaleLockMs = 10000;

// The clip's fields as the file names them.
const char* const kFields[] = {"arquivo", "codigo", "titulo", "formato"};

QString* fieldOf(KeptClip& clip, int i) {
    QString* fields[] = {&clip.arquivo, &clip.codigo, &clip.titulo, &clip.formato};
    return fields[i];
}

// The lock of `path`, taken, or the reason it could not be.
struct Lock {
    explicit Lock(const QString& path) : file(path) {
        file.setStaleLockTime(kStaleLockMs);
        held = file.tryLock(kLockWaitMs);
    }
    QString whyNot() const {
        const QString shown = QDir::toNativeSeparators(file.fileName());
        return file.error() == QLockFile::LockFailedError ? QString::fromUtf8(kLockHeld).arg(shown)
                                                          : QString::fromUtf8(kLockNotMade).arg(shown);
    }
    QLockFile file;
    bool held = false;
};

QString notSaved(const QString& path, const QString& why, const QList<KeptClip>& clips) {
    QStringList files;
    for (const KeptClip& clip : clips) files << QDir::toNativeSeparators(clip.arquivo);
    return QString::fromUtf8(kNotSaved).arg(QDir::toNativeSeparators(path), why,
                                            files.join(QStringLiteral(", ")));
}

}  // namespace

KeptClipsFile::KeptClipsFile(const QString& folder, const QString& catalogue) : catalogue_(catalogue) {
    // The address makes the name (it holds no password: an address with one is refused), hashed so
    // that any address gives a plain file name inside the folder.
    const QByteArray hash = QCryptographicHash::hash(catalogue.toUtf8(), QCryptographicHash::Sha256);
    path_ = QDir(folder).filePath(
        QStringLiteral("kept-clips-%1.json").arg(QString::fromLatin1(hash.toHex().left(16))));
}

QList<KeptClip> KeptClipsFile::load(QString* problem) const {
    // Read even without the lock (a folder that takes no new file, a stuck copy): the file is only
    // ever replaced whole.
    const Lock lock(lockPath());
    return read(problem, lock.held);
}

bool KeptClipsFile::update(const QList<KeptClip>& kept, const QList<KeptClip>& written, QString* error,
                           QString* problem) const {
    const Lock lock(lockPath());
    QString why;
    if (lock.held) {
        QList<KeptClip> clips = read(problem, true);
        clips.removeIf([&](const KeptClip& clip) { return written.contains(clip); });
        for (const KeptClip& clip : kept)
            if (!clips.contains(clip)) clips << clip;
        if (write(clips, &why)) return true;
    } else {
        why = lock.whyNot();
    }
    *error = kept.isEmpty() ? QString::fromUtf8(kNotUpdated).arg(QDir::toNativeSeparators(path_), why)
                            : notSaved(path_, why, kept);
    return false;
}

bool KeptClipsFile::save(const QList<KeptClip>& clips, QString* error) const {
    const Lock lock(lockPath());
    QString why = lock.held ? QString() : lock.whyNot();
    if (lock.held && write(clips, &why)) return true;
    *error = notSaved(path_, why, clips);
    return false;
}

QList<KeptClip> KeptClipsFile::read(QString* problem, bool locked) const {
    QFile file(path_);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = setAside(file.errorString(), locked);
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    file.close();
    if (parse.error != QJsonParseError::NoError) {
        *problem = setAside(parse.errorString(), locked);
        return {};
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("catalogue")).toString() != catalogue_) {
        *problem = setAside(QStringLiteral("it is not this catalogue's"), locked);
        return {};
    }
    if (!root.value(QStringLiteral("clips")).isArray()) {
        *problem = setAside(QStringLiteral("it holds no list of clips"), locked);
        return {};
    }
    QList<KeptClip> clips;
    for (const QJsonValue& value : root.value(QStringLiteral("clips")).toArray()) {
        const QJsonObject entry = value.toObject();
        KeptClip clip;
        for (int i = 0; i < 4; ++i) {
            const QJsonValue field = entry.value(QLatin1String(kFields[i]));
            if (!field.isString()) {
                *problem =
                    setAside(QStringLiteral("a clip without its %1").arg(QLatin1String(kFields[i])), locked);
                return {};
            }
            *fieldOf(clip, i) = field.toString();
        }
        if (clip.arquivo.isEmpty() || clip.codigo.isEmpty()) {
            *problem = setAside(QStringLiteral("a clip without its file or code"), locked);
            return {};
        }
        clips << clip;
    }
    return clips;
}

QString KeptClipsFile::setAside(const QString& why, bool locked) const {
    const QString base = path_ + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFile::exists(aside); ++n) aside = base + QLatin1Char('-') + QString::number(n);
    // Left where it is when it cannot be moved, or when another copy may be replacing it right now:
    // read again (and reported again) at the next start.
    if (!locked || !QFile::rename(path_, aside)) aside = path_;
    return QString::fromUtf8(kDamaged).arg(QDir::toNativeSeparators(path_), why,
                                           QDir::toNativeSeparators(aside));
}

bool KeptClipsFile::write(const QList<KeptClip>& clips, QString* why) const {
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
    *why = file.errorString();
    return false;
}

}  // namespace catalogue
