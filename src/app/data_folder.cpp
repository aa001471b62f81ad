/*
 * Chooses the folder where the program keeps its own files. It uses the executable's folder unless
 * that folder looks installed. Otherwise it uses a Varnel folder under the user's generic data
 * location, made when missing. dataFolder applies this choice to the running executable.
 */
#include "app/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

namespace {

constexpr char kDataSubfolder[] = "Varnel";
// The installed program's folder below the installation prefix, as the install rules place it.
constexpr char kInstalledProgramDir[] = VARNEL_INSTALLED_PROGRAM_DIR;

QString withSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

bool isInstalledProgramFolder(const QString& programFolder) {
    const QString folder = QDir::cleanPath(programFolder);
    // A cleaned path that ends in the installed program directory counts as installed, whatever
    // the user's rights; any other path counts as installed only when it cannot be written.
    if (folder.endsWith(u'/' + QString::fromLatin1(kInstalledProgramDir))) return true;
    return !QFileInfo(folder).isWritable();
}

QString dataFolderFor(const QString& programFolder) {
    if (!isInstalledProgramFolder(programFolder)) return withSlash(programFolder);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QString::fromLatin1(kDataSubfolder));
    // Made on each call; a folder that already exists is left as it is.
    QDir().mkpath(folder);
    return withSlash(folder);
}

QString dataFolder() { return dataFolderFor(QCoreApplication::applicationDirPath()); }

}  // namespace app
