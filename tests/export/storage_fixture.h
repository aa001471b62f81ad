#pragma once
// Files for the storage browser's tests, made at run time: random data, large sparse files with
// data on both sides of the 4 GiB mark, a checksum that reads only a file's data, folder listings
// that show hidden names, and a small RAM file system that runs out of room.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace storage_testing {

// `bytes` random bytes.
inline QByteArray randomBytes(qint64 bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    for (qint64 i = bytes / 4 * 4; i < bytes; ++i)
        data[i] = static_cast<char>(QRandomGenerator::global()->generate());
    return data;
}

inline bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

struct Region {
    qint64 offset;
    qint64 bytes;
};

// A sparse file of `size` bytes holding random data at `regions` and holes everywhere else.
inline bool writeSparseFile(const QString& path, qint64 size, const std::vector<Region>& regions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size)) return false;
    for (const Region& region : regions) {
        if (!file.seek(region.offset)) return false;
        if (file.write(randomBytes(region.bytes)) != region.bytes) return false;
    }
    return file.size() == size;
}

// A checksum of a file's bytes in which a zero byte adds nothing, so holes need not be read:
// each non-zero byte adds a strong mix of its offset and value. Equal sums and sizes mean equal
// bytes, as for any 64-bit checksum.
inline std::uint64_t contentChecksum(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const auto mix = [](std::uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    std::uint64_t sum = static_cast<std::uint64_t>(st.st_size);
    std::vector<unsigned char> buffer(1 << 20);
    off_t pos = 0;
    while (pos < st.st_size) {
        off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;
        if (data < 0) data = pos;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) hole = st.st_size;
        for (off_t at = data; at < hole;) {
            const ssize_t n = ::pread(fd, buffer.data(), std::min<off_t>(buffer.size(), hole - at), at);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != 0) sum += mix((static_cast<std::uint64_t>(at + i) << 8) | buffer[i]);
            at += n;
        }
        pos = hole;
    }
    ::close(fd);
    return sum;
}

inline qint64 modificationNs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets a file's modification time `secondsAgo` in the past, with a fraction of a second, so a copy
// that keeps it is told from one that does not.
inline bool ageFile(const QString& path, qint64 secondsAgo) {
    const timespec now{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - secondsAgo), 123456789};
    const timespec times[2] = {now, now};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Every name in `folder`, hidden ones included.
inline QStringList allEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A RAM file system of `size` (mount's notation, "2m") on `folder` while in scope; mounting needs
// root, so `mounted()` says whether it took.
class SmallRamDisk {
public:
    SmallRamDisk(const QString& folder, const char* size) : folder_(QFile::encodeName(folder)) {
        const QByteArray options = QByteArray("size=") + size;
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted_) error_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallRamDisk() {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallRamDisk(const SmallRamDisk&) = delete;
    SmallRamDisk& operator=(const SmallRamDisk&) = delete;
    bool mounted() const { return mounted_; }
    const QString& error() const { return error_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString error_;
};

}  // namespace storage_testing
