/*
 * Names, cleans up and vets export targets. temporaryExportName and removeLeftoverExports share
 * one name form, which the regular expression reads back, so only temporaries from this machine's
 * dead processes are removed. canonicalTarget gives one text per file. clipCodeOfFile uses it to
 * compare a chosen path with each ARQUIVO of the clips table, after narrowing the rows with an
 * escaped LIKE on the file name.
 */
#include "export/export_target.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>
#include <cerrno>
#include <climits>

#include "data/connection.h"
#include "data/database_error.h"

namespace exporting {

namespace {

// ".<file name>.export-<machine>-<process id>.part"
constexpr char kTemporaryForm[] = ".%1.export-%2-%3.part";
const QRegularExpression& temporaryPattern() {
    // Capture 1 is the machine name and capture 2 the process id; the greedy `.+` takes a machine
    // name containing '-' up to the last '-' before the digits.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.export-(.+)-(\\d+)\\.part$"));
    return pattern;
}

// The machine's name as it can stand in a file name.
QString machineName() {
    QString name = QSysInfo::machineHostName();
    // '/' cannot stand in a file name; an empty host name still leaves a machine part in the form.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

bool processRunning(qint64 pid) {
    // Signal 0 only tests whether the process exists. EPERM means it exists but belongs to another
    // user, so it still counts as running; ids that do not fit a positive pid_t count as not
    // running.
    if (pid <= 0 || pid > INT_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A LIKE pattern matching texts that end in `name`, with '!' escaping the pattern's own characters.
QString endsWithPattern(const QString& name) {
    QString escaped;
    for (const QChar c : name) {
        // For example, "a_b%.avi" becomes "%a!_b!%.avi", which matches only texts ending in that
        // exact name.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped;
}

}  // namespace

QString canonicalTarget(const QString& path) {
    const QFileInfo file(path);
    // canonicalFilePath is empty for a missing file, so for one not yet written only its folder is
    // resolved and the name is appended.
    if (file.exists()) return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return QDir::cleanPath(file.absoluteFilePath());
    return QDir(folder).filePath(file.fileName());
}

QString temporaryExportName(const QString& finalFile) {
    const QFileInfo file(finalFile);
    return file.absoluteDir().filePath(QString::fromLatin1(kTemporaryForm)
                                           .arg(file.fileName(), machineName())
                                           .arg(QCoreApplication::applicationPid()));
}

int removeLeftoverExports(const QString& folder) {
    if (folder.isEmpty()) return 0;
    const QString machine = machineName();
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    // The wildcard only narrows the listing to hidden .part files; the regular expression then
    // checks the whole form.
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryPattern().match(name);
        if (!match.hasMatch() || match.captured(1) != machine) continue;
        const qint64 pid = match.captured(2).toLongLong();
        // This process's own temporary may be the export now running, and a live id may be another
        // instance of the program.
        if (pid == self || processRunning(pid)) continue;
        if (QFile::remove(QDir(folder).filePath(name))) ++removed;
    }
    return removed;
}

QString clipCodeOfFile(data::Connection& connection, const QString& path) {
    if (!connection.isConnected()) throw data::DatabaseError("The catalogue is not open.");
    const QString target = canonicalTarget(path);
    // Only rows whose ARQUIVO ends in the file's name (as given, or as its link resolves) can name
    // it; the comparison itself is made on the disk's own form of both paths.
    QSet<QString> names{QFileInfo(path).fileName(), QFileInfo(target).fileName()};
    for (const QString& name : names) {
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select CODIGO, ARQUIVO from clips where ARQUIVO like ? escape '!'"));
        query.addBindValue(endsWithPattern(name));
        if (!query.exec()) throw data::DatabaseError(query.lastError().text().toStdString());
        while (query.next()) {
            const QString arquivo = query.value(1).toString();
            // Empty and relative ARQUIVO values are skipped, since a relative one would resolve
            // against the current folder.
            if (!arquivo.isEmpty() && QDir::isAbsolutePath(arquivo) && canonicalTarget(arquivo) == target)
                return query.value(0).toString();
        }
    }
    return QString();
}

}  // namespace exporting
