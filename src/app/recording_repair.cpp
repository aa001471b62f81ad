#include "app/recording_repair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/main_thread.h"
#include "engine/media/media_length.h"
#include "engine/media/media_repair.h"

namespace app {

namespace {

constexpr char kRepairedStatus[] = "Gravações interrompidas recuperadas (índice e duração refeitos): %1";
constexpr char kNotRepairedStatus[] = "Não foi possível recuperar %1: %2";
// The new file may end a packet earlier than the cut one reads: its last packet may be partial.
constexpr double kLengthTolerance = 1.0;

bool repairable(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("avi") || suffix == QLatin1String("mkv");
}

}  // namespace

RecordingRepair::RecordingRepair(QObject* parent) : QObject(parent) {}

RecordingRepair::~RecordingRepair() {
    stopping_ = true;
    wait();
}

void RecordingRepair::wait() {
    if (worker_.joinable()) worker_.join();
}

QString RecordingRepair::workName(const QString& file) {
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".repair");
}

QString RecordingRepair::repair(const QString& file, bool* repaired) {
    if (repaired != nullptr) *repaired = false;
    const std::string path = QFile::encodeName(file).toStdString();
    if (!repairable(file) || !engine::lacksIndexOrLength(path)) return {};
    const std::optional<double> before = engine::scannedLength(path, std::chrono::minutes(5));
    const QString work = workName(file);
    const std::string workPath = QFile::encodeName(work).toStdString();
    const std::string failed = engine::rewriteComplete(path, workPath);
    if (!failed.empty()) return QString::fromStdString(failed);
    // The new file must say its length, and hold what the cut one held.
    const std::optional<double> length = engine::readMediaLength(workPath);
    if (engine::lacksIndexOrLength(workPath) || !length ||
        (before && std::abs(*length - *before) > kLengthTolerance)) {
        QFile::remove(work);
        return QStringLiteral("the rewritten file does not hold the whole recording");
    }
    std::error_code error;
    std::filesystem::rename(workPath, path, error);  // replaces the original in one step
    if (error) {
        QFile::remove(work);
        return QString::fromStdString(error.message());
    }
    if (repaired != nullptr) *repaired = true;
    return {};
}

void RecordingRepair::start(const QStringList& files) {
    if (worker_.joinable()) return;
    // Even the look at which files exist is the worker's: a catalogue of a hundred thousand clips
    // costs as many file system calls, which the window must not wait for at start.
    worker_ = std::thread([this, files, self = QPointer<RecordingRepair>(this)] {
        QStringList done;
        QStringList problems;
        QSet<QString> seen;
        for (const QString& file : files) {
            if (stopping_) break;
            if (!repairable(file) || seen.contains(file)) continue;
            seen.insert(file);
            if (!QFileInfo(file).isFile()) continue;
            bool repaired = false;
            const QString why = repair(file, &repaired);
            if (repaired) done << QDir::toNativeSeparators(file);
            if (!why.isEmpty())
                problems << QString::fromUtf8(kNotRepairedStatus).arg(QDir::toNativeSeparators(file), why);
        }
        QString text;
        if (!done.isEmpty()) text = QString::fromUtf8(kRepairedStatus).arg(done.join(QStringLiteral(", ")));
        if (!problems.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + problems.join(QStringLiteral("; "));
        engine::postToUiThread([self, text] {
            if (self) emit self->finished(text);
        });
    });
}

}  // namespace app
