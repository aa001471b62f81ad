#include "catalogue/clip_files.h"

#include <QFile>
#include <QFileInfo>

namespace catalogue {

QString companionPicturePath(const QString& mediaFile) {
    const qsizetype slash = mediaFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = mediaFile.left(slash + 1);
    const QString name = mediaFile.mid(slash + 1);
    return folder + QStringLiteral("JPG/") + name.left(qMax<qsizetype>(0, name.size() - 4)) +
           QStringLiteral(".JPG");
}

void removeFileQuietly(const QString& path) {
    const QFileInfo info(path);
    // Only files: a folder named by a clip is never touched.
    if (info.isFile() || info.isSymLink()) QFile::remove(path);
}

}  // namespace catalogue
