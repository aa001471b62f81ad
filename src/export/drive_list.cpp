/*
 * Builds the drive list from the root, the home folder and the mounted volumes that sit under a
 * removable-media mount folder or use a network file system type. Repeats are dropped by cleaned
 * path, and the first name given to a path is the one kept. driveOf maps a folder back to the
 * entry whose path is its longest leading part.
 */
#include "export/drive_list.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

namespace exporting {

namespace {

// Where desktops and administrators mount media that comes and goes.
bool isRemovableMountPoint(const QString& path) {
    return path.startsWith(QLatin1String("/media/")) || path.startsWith(QLatin1String("/run/media/")) ||
           path.startsWith(QLatin1String("/mnt/"));
}

bool isNetworkFileSystem(const QByteArray& type) {
    // Built once, on the first call; a type counts only on an exact match with what QStorageInfo
    // reports, such as "fuse.sshfs".
    static const QSet<QByteArray> kTypes{"nfs",        "nfs4",        "cifs", "smb3",      "smbfs",
                                         "fuse.sshfs", "sshfs",       "ceph", "glusterfs", "fuse.glusterfs",
                                         "davfs",      "fuse.davfs2", "afs",  "9p"};
    return kTypes.contains(type);
}

}  // namespace

QList<Drive> mountedDrives() {
    QList<Drive> drives;
    QSet<QString> seen;
    const auto add = [&](const QString& name, const QString& path) {
        const QString clean = QDir::cleanPath(path);
        // The shared `seen` set means that when home is "/" or a volume is mounted at home, the
        // entry added earlier keeps its name.
        if (clean.isEmpty() || seen.contains(clean)) return;
        seen.insert(clean);
        drives.append({name, clean});
    };
    add(QStringLiteral("/"), QDir::rootPath());
    add(QStringLiteral("Pasta pessoal (%1)").arg(QDir::homePath()), QDir::homePath());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that cannot be queried or are not ready are left out of the list.
        if (!volume.isValid() || !volume.isReady()) continue;
        const QString path = volume.rootPath();
        if (!isRemovableMountPoint(path) && !isNetworkFileSystem(volume.fileSystemType())) continue;
        const QString label = volume.name().isEmpty() ? volume.displayName() : volume.name();
        // A label equal to the path is shown once, so the name is "/mnt/x" rather than "/mnt/x
        // (/mnt/x)".
        add(label == path ? path : QStringLiteral("%1 (%2)").arg(label, path), path);
    }
    return drives;
}

int driveOf(const QList<Drive>& drives, const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    int best = -1;
    for (int i = 0; i < drives.size(); ++i) {
        const QString& path = drives[i].path;
        // Root needs its own case, because "/" plus '/' gives "//", which no folder starts with.
        // The trailing '/' keeps "/mnt/a" from holding "/mnt/ab". For "/media/usb/clips" with
        // drives "/", "/home/op" and "/media/usb", both "/" and "/media/usb" hold it, and the
        // longer one, 10 characters, wins.
        const bool holds =
            clean == path || path == QLatin1String("/") || clean.startsWith(path + QLatin1Char('/'));
        if (holds && (best < 0 || path.size() > drives[best].path.size())) best = i;
    }
    return best;
}

}  // namespace exporting
