#pragma once
// The drives the storage browser offers: the mounted file systems an operator copies between on
// a Linux desk — the root, the home folder, removable media and network shares.

#include <QList>
#include <QString>

namespace exporting {

struct Drive {
    QString name;  // shown in the drive list
    QString path;  // the folder the drive opens at
};

// Root first, then the home folder, then removable and network mounts in mount order; each path
// once.
QList<Drive> mountedDrives();

// The drive of `drives` holding `folder`: the one whose path is the longest leading part of it;
// -1 when none does.
int driveOf(const QList<Drive>& drives, const QString& folder);

}  // namespace exporting
