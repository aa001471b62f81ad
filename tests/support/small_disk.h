#pragma once
// A small disk of its own for a test: a tmpfs mounted on a folder, so the test can fill it and see
// what the program does when its disk runs out. Mounting needs root; a test that cannot mount one
// skips with the reason. Unmounted when the object goes.

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace testing_support {

class SmallDisk {
public:
    // Mounts a tmpfs of `megabytes` on `folder` (made when missing).
    SmallDisk(const QString& folder, int megabytes) : folder_(folder) {
        QDir().mkpath(folder);
        QProcess mount;
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start("mount", {"-t", "tmpfs", "-o", QString("size=%1m").arg(megabytes), "tmpfs", folder});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0) {
            why_ = "cannot mount a tmpfs here (" + QString::fromLocal8Bit(mount.readAll()).trimmed() +
                   "); this test needs root or CAP_SYS_ADMIN";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) QProcess::execute("umount", {"-l", folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }

    qint64 freeBytes() const {
        struct statvfs disk = {};
        if (::statvfs(QFile::encodeName(folder_).constData(), &disk) != 0) return -1;
        return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
    }

    // Grows or shrinks a filler file (not shown to the program: a hidden name) so that about `bytes`
    // stay free, as another program filling the disk would.
    bool leaveFree(qint64 bytes) {
        const QString filler = folder_ + "/.filler";
        const qint64 size = QFile(filler).size();
        const qint64 wanted = std::max<qint64>(0, size + freeBytes() - bytes);
        const int fd = ::open(QFile::encodeName(filler).constData(), O_RDWR | O_CREAT, 0644);
        if (fd < 0) return false;
        bool ok = ::ftruncate(fd, wanted) == 0;
        if (ok && wanted > size) ok = ::posix_fallocate(fd, size, wanted - size) == 0;
        ::close(fd);
        return ok;
    }

    // Remounts the disk read-only (or back to read-write), as a disk that turns read-only under a
    // running program.
    bool setReadOnly(bool readOnly) {
        return QProcess::execute("mount", {"-o", readOnly ? "remount,ro" : "remount,rw", folder_}) == 0;
    }

private:
    QString folder_;
    QString why_;
    bool mounted_ = false;
};

}  // namespace testing_support
