#include "engine/sources/delay_ring.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

namespace engine {

namespace {

constexpr qint64 kMaxReserve = 512LL * 1024 * 1024;
// How much the file grows between two looks at the disk's free space.
constexpr qint64 kSpaceCheckStep = 4LL * 1024 * 1024;
// What a memory copy costs besides its bytes: the buffer and memory headers, the allocator's own
// headers and alignment. (The records and their index are counted on their own.)
constexpr qint64 kRecordOverhead = 512;
// Pictures come and go in sizes that vary from one to the next: from the heap, the gaps between the
// copies still held grow over minutes, and the allocator keeps freed blocks of up to twice its largest
// recent block (the compressor's raw-sized output) per thread. A copy this large gets pages of its own,
// mapped for it and given back to the system the moment its last reference goes.
constexpr qint64 kOwnPagesFrom = 64 * 1024;
// The sound's small copies stay on the heap; after this much of them has been let go, the free pages
// go back to the system.
constexpr qint64 kReleaseStep = 16LL * 1024 * 1024;

qint64 pageSize() {
    static const qint64 size = std::max<qint64>(4096, ::sysconf(_SC_PAGESIZE));
    return size;
}

bool ownPages(qint64 size) { return size >= kOwnPagesFrom; }

qint64 pagesFor(qint64 size) {
    const qint64 page = pageSize();
    return (size + page - 1) / page * page;
}

// Every mapping is one more entry in the process's map table, whose size the system bounds (65530 by
// default): past this many at once, copies come from the heap again.
constexpr int kMaxMappings = 8192;
std::atomic<int> liveMappings{0};

struct Mapping {
    void* address;
    std::size_t length;
};

void unmap(gpointer data) {
    auto* mapping = static_cast<Mapping*>(data);
    ::munmap(mapping->address, mapping->length);
    delete mapping;
    liveMappings.fetch_sub(1);
}

// A copy of `size` bytes in pages of its own (large; `mapped` set) or from the heap (small); nullptr
// when neither can be had.
BufferPtr copyOf(const guint8* bytes, qint64 size, bool& mapped) {
    mapped = false;
    if (ownPages(size) && liveMappings.fetch_add(1) < kMaxMappings) {
        const auto length = static_cast<std::size_t>(pagesFor(size));
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address != MAP_FAILED) {
            std::memcpy(address, bytes, static_cast<std::size_t>(size));
            mapped = true;
            return BufferPtr(gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), address, length, 0,
                                                         static_cast<gsize>(size),
                                                         new Mapping{address, length}, &unmap));
        }
        liveMappings.fetch_sub(1);
    } else if (ownPages(size)) {
        liveMappings.fetch_sub(1);
    }
    BufferPtr kept(gst_buffer_new_allocate(nullptr, static_cast<gsize>(size), nullptr));
    if (kept) gst_buffer_fill(kept.get(), 0, bytes, static_cast<gsize>(size));
    return kept;
}

struct DiskSpace {
    qint64 free = 0;
    qint64 total = 0;
};

std::optional<DiskSpace> diskSpace(int fd) {
    struct statvfs stats {};
    if (::fstatvfs(fd, &stats) != 0) return std::nullopt;
    return DiskSpace{static_cast<qint64>(stats.f_bavail) * static_cast<qint64>(stats.f_frsize),
                     static_cast<qint64>(stats.f_blocks) * static_cast<qint64>(stats.f_frsize)};
}

// Makes `folder` and the folders above it that are missing; the system's error number when one cannot
// be made (ENOTDIR when a file stands in the way), else 0.
int makeFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString built;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(built);
        struct stat entry {};
        if (::stat(name.constData(), &entry) == 0) {
            if (!S_ISDIR(entry.st_mode)) return ENOTDIR;
            continue;
        }
        if (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// Takes the lock that tells other rings the file is in use; EBUSY when one holds it. A file system
// without locks (some network shares) cannot tell: the file is taken.
int lockRingFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? EBUSY : 0;
}

}  // namespace

bool removeLeftRingFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat entry {};
    // Only a plain file can be a ring; and none that a running ring has locked.
    const bool left = ::fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode) && lockRingFile(fd) == 0;
    const bool removed = left && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

DelayRing::~DelayRing() { close(); }

void DelayRing::open(const QString& path) {
    close();
    path_ = path;
    fileError_ = 0;
    if (path.isEmpty()) return;
    if (const int error = makeFolder(QFileInfo(path).absolutePath())) {
        fileError_ = error;
        return;
    }
    // Not truncated before the lock says the file is no other ring's.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fileError_ = errno;
        return;
    }
    if (const int busy = lockRingFile(fd_)) {
        fileError_ = busy;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::ftruncate(fd_, 0) != 0) {
        fileError_ = errno;
        ::close(fd_);
        fd_ = -1;
        QFile::remove(path_);
        return;
    }
    capacity_ = std::numeric_limits<qint64>::max();
    // Recordings share the disk: the ring leaves an eighth of it (at most 512 MB) free.
    reserve_ = 0;
    if (const std::optional<DiskSpace> space = diskSpace(fd_))
        reserve_ = std::min(kMaxReserve, space->total / 8);
    nextSpaceCheck_ = 0;
}

void DelayRing::close() {
    clear();
    if (fd_ >= 0) {
        // Removed while still locked: no other ring can have taken the file meanwhile.
        QFile::remove(path_);
        ::close(fd_);
        fd_ = -1;
    }
    fileEnd_ = 0;
}

void DelayRing::clear() {
    const bool held = cachedBytes_ > 0;
    records_.clear();
    video_.clear();
    audio_.clear();
    base_ = cacheFrom_ = 0;
    cachedBytes_ = 0;
    writePos_ = 0;
    releasedSinceTrim_ = 0;
    if (held) releaseDue_ = true;  // the whole memory part at once: give it back now
}

void releaseFreedPages() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void DelayRing::setMemoryLimit(qint64 bytes) {
    memoryLimit_ = std::max<qint64>(0, bytes);
    trimMemory();
}

qint64 DelayRing::Record::held() const { return (mapped ? pagesFor(size) : size) + kRecordOverhead; }

void DelayRing::released(const Record& record) {
    cachedBytes_ -= record.held();
    if (record.mapped) return;  // its pages went back with it
    releasedSinceTrim_ += record.held();
    if (releasedSinceTrim_ < kReleaseStep) return;
    releasedSinceTrim_ = 0;
    releaseDue_ = true;
}

void DelayRing::popFront() {
    Record& front = records_.front();
    if (front.memory) released(front);
    std::deque<std::uint64_t>& kindIndex = front.kind == MediaKind::Video ? video_ : audio_;
    if (!kindIndex.empty() && kindIndex.front() == base_) kindIndex.pop_front();
    records_.pop_front();
    ++base_;
    cacheFrom_ = std::max(cacheFrom_, base_);
}

void DelayRing::dropOverlapping(qint64 position, qint64 size) {
    // The records in the way are the oldest ones on disk; everything older goes with them, so that what
    // is held is always one unbroken stretch of time.
    for (;;) {
        std::size_t i = 0;
        while (i < records_.size() && records_[i].offset < 0) ++i;
        if (i == records_.size()) return;
        const Record& r = records_[i];
        if (r.offset >= position + size || position >= r.offset + r.size) return;
        for (std::size_t n = 0; n <= i; ++n) popFront();
    }
}

void DelayRing::dropFrom(qint64 position) {
    for (;;) {
        std::size_t i = 0;
        while (i < records_.size() && records_[i].offset < 0) ++i;
        if (i == records_.size() || records_[i].offset < position) return;
        for (std::size_t n = 0; n <= i; ++n) popFront();
    }
}

qint64 DelayRing::write(const guint8* bytes, qint64 size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        qint64 position = writePos_;
        if (position + size > capacity_) {
            position = 0;  // round
        } else if (position >= fileEnd_ && !records_.empty()) {
            // Growing, but the time bound has freed the file's start: use it again instead.
            const auto first =
                std::find_if(records_.begin(), records_.end(), [](const Record& r) { return r.offset >= 0; });
            if (first != records_.end() && first->offset >= size && first->offset < position) position = 0;
        }
        if (position + size > fileEnd_ && position + size > nextSpaceCheck_) {
            const std::optional<DiskSpace> space = diskSpace(fd_);
            if (space && space->free - (position + size - fileEnd_) < reserve_) {
                capacity_ = std::max<qint64>(fileEnd_, 0);
                fileError_ = ENOSPC;
                if (position == 0 && size > capacity_) return -1;
                continue;  // round instead of growing
            }
            nextSpaceCheck_ = position + size + kSpaceCheckStep;
        }
        if (size > capacity_) return -1;
        // Going round: what the last round left past the write position is older than everything
        // written since, and would otherwise outlive the newer records overwritten from the start.
        if (position < writePos_) dropFrom(writePos_);
        dropOverlapping(position, size);
        const ssize_t written = ::pwrite(fd_, bytes, static_cast<size_t>(size), position);
        if (written == size) {
            writePos_ = position + size;
            fileEnd_ = std::max(fileEnd_, writePos_);
            return position;
        }
        const int error = written < 0 ? errno : ENOSPC;  // a short write: the disk took what it had
        if (position + size > fileEnd_) {
            // Full disk or file size limit: the file keeps the length it has and the ring goes round.
            capacity_ = fileEnd_;
            fileError_ = error;
            if (::ftruncate(fd_, fileEnd_) != 0) {
                // A partly written tail is harmless: nothing in the index points at it.
            }
            continue;
        }
        fileError_ = error;
        giveUpFile();
        return -1;
    }
    return -1;
}

void DelayRing::giveUpFile() {
    // The file fails where it already had room: what it held cannot be trusted, the memory goes on.
    while (!records_.empty() &&
           std::any_of(records_.begin(), records_.end(), [](const Record& r) { return r.offset >= 0; }))
        popFront();
    QFile::remove(path_);
    ::close(fd_);
    fd_ = -1;
    fileEnd_ = 0;
}

void DelayRing::trimMemory() {
    // The index of a long ring is megabytes of its own (tens of records a second for up to an hour): it
    // is held in memory too, so the copies get what it leaves.
    while (cachedBytes_ + indexBytes() > memoryLimit_ && cacheFrom_ < base_ + records_.size()) {
        Record& r = records_[cacheFrom_ - base_];
        if (r.memory) {
            released(r);
            r.memory.reset();
        }
        const std::uint64_t leaving = cacheFrom_++;
        if (r.offset < 0)
            while (!records_.empty() && base_ <= leaving) popFront();
    }
}

void DelayRing::add(MediaKind kind, GstClockTime pts, GstClockTime duration, GstBuffer* buffer) {
    if (buffer == nullptr || !GST_CLOCK_TIME_IS_VALID(pts)) return;
    std::deque<std::uint64_t>& kindIndex = kind == MediaKind::Video ? video_ : audio_;
    // A time that goes back means a new timeline: what is held no longer lines up with it.
    if (!kindIndex.empty() && pts < at(kindIndex.back()).pts) clear();
    while (!records_.empty() && pts > records_.front().pts + maxLength_) popFront();

    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    const qint64 size = static_cast<qint64>(map.size);
    const qint64 offset = fd_ >= 0 ? write(map.data, size) : -1;
    // The memory keeps a copy of just the bytes: the compressor hands its pictures over in a block as
    // large as a raw frame, trimmed, and holding that block would hold several times what is counted.
    bool mapped = false;
    BufferPtr kept = copyOf(map.data, size, mapped);
    gst_buffer_unmap(buffer, &map);
    if (!kept && offset < 0) return;

    if (!GST_CLOCK_TIME_IS_VALID(duration)) duration = 0;
    records_.push_back(Record{kind, pts, duration, offset, size, std::move(kept), mapped});
    kindIndex.push_back(base_ + records_.size() - 1);
    if (records_.back().memory) cachedBytes_ += records_.back().held();
    trimMemory();
}

GstClockTime DelayRing::span() const {
    const std::deque<std::uint64_t>& kindIndex = video_.empty() ? audio_ : video_;
    if (kindIndex.empty()) return 0;
    const Record& oldest = at(kindIndex.front());
    const Record& newest = at(kindIndex.back());
    return newest.pts + newest.duration - oldest.pts;
}

std::int64_t DelayRing::nearest(MediaKind kind, GstClockTime time, GstClockTime within) const {
    const std::deque<std::uint64_t>& kindIndex = index(kind);
    if (kindIndex.empty()) return -1;
    const auto later = std::partition_point(kindIndex.begin(), kindIndex.end(),
                                            [&](std::uint64_t s) { return at(s).pts < time; });
    auto best = later;
    if (later == kindIndex.end()) {
        best = later - 1;
    } else if (later != kindIndex.begin()) {
        const auto earlier = later - 1;
        if (time - at(*earlier).pts <= at(*later).pts - time) best = earlier;
    }
    if (GST_CLOCK_TIME_IS_VALID(within)) {
        const GstClockTime pts = at(*best).pts;
        const GstClockTime distance = pts > time ? pts - time : time - pts;
        if (distance >= within) return -1;
    }
    return static_cast<std::int64_t>(*best);
}

BufferPtr DelayRing::data(std::int64_t sequence) const {
    if (sequence < 0 || static_cast<std::uint64_t>(sequence) < base_ ||
        static_cast<std::uint64_t>(sequence) >= base_ + records_.size())
        return nullptr;
    const Record& r = at(static_cast<std::uint64_t>(sequence));
    if (r.memory) return BufferPtr(gst_buffer_ref(r.memory.get()));
    if (r.offset < 0 || fd_ < 0) return nullptr;
    BufferPtr buffer(gst_buffer_new_allocate(nullptr, static_cast<gsize>(r.size), nullptr));
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE)) return nullptr;
    const ssize_t got = ::pread(fd_, map.data, static_cast<size_t>(r.size), r.offset);
    gst_buffer_unmap(buffer.get(), &map);
    return got == r.size ? std::move(buffer) : nullptr;
}

}  // namespace engine
