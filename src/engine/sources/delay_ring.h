#pragma once
// The store of the time-delay buffer: compressed pictures and sound as records in one ring file, in
// the order written, with an index by timestamp per kind; the newest records also stay in memory up to
// a byte limit. The oldest records go first: when the ring is longer than its time bound, when a new
// record needs their place in the file, or when a record held only in memory leaves the memory.
//
// The file grows until the disk keeps a reserve free (or refuses a write: full, too large, failing);
// from then on its length stays and the writing goes round. A write that fails where the file already
// has room leaves the file aside: the ring goes on in memory only.
//
// Not thread-safe: its owner serialises every call. Engine-internal.

#include <gst/gst.h>

#include <QString>
#include <cstdint>
#include <deque>
#include <utility>

#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"

namespace engine {

class DelayRing {
public:
    DelayRing() = default;
    ~DelayRing();
    DelayRing(const DelayRing&) = delete;
    DelayRing& operator=(const DelayRing&) = delete;

    // Starts a new file at `path` (its folder made when missing); an empty path or a file that cannot
    // be made leaves the ring in memory only, with the reason in fileError(). The file is locked while
    // the ring holds it: a file another ring (another copy of the program) holds is left alone and
    // this ring stays in memory. Drops every record held.
    void open(const QString& path);
    // Drops every record and removes the file.
    void close();
    // Drops every record; the file stays for the next ones.
    void clear();

    void setMemoryLimit(qint64 bytes);
    // Memory copies let go since the last call add up to enough (or all were dropped) that the freed
    // pages should go back to the system: see releaseFreedPages(). Taken once.
    bool takeReleaseDue() { return std::exchange(releaseDue_, false); }
    void setMaxLength(GstClockTime length) { maxLength_ = length; }

    // Keeps `buffer` (its bytes) as the record of `kind` at `pts`.
    void add(MediaKind kind, GstClockTime pts, GstClockTime duration, GstBuffer* buffer);

    // The time from the oldest picture held to the end of the newest; 0 when none.
    GstClockTime span() const;
    // The sequence number of the picture (or sound) whose time is nearest `time`, within the ones
    // held; -1 when none is held. With `within` set, only one closer than that counts.
    std::int64_t nearest(MediaKind kind, GstClockTime time, GstClockTime within = GST_CLOCK_TIME_NONE) const;
    // The bytes of a record (shared with the memory, or read from the file); nullptr when gone.
    BufferPtr data(std::int64_t sequence) const;

    // Readings for tests and the benchmark.
    qint64 memoryBytes() const { return cachedBytes_; }
    // What the index of every record held costs; counted against the memory limit with the copies.
    qint64 indexBytes() const {
        return static_cast<qint64>(records_.size() * (sizeof(Record) + sizeof(std::uint64_t)));
    }
    qint64 fileBytes() const { return fileEnd_; }
    bool onDisk() const { return fd_ >= 0; }
    // Why the file holds less than asked since the last open(): the system's error number (errno) of
    // the folder, the file or a write that failed, ENOSPC when the disk keeps too little free for the
    // file to grow, EBUSY when another ring holds the file; 0 while the file takes everything.
    int fileError() const { return fileError_; }

private:
    struct Record {
        MediaKind kind;
        GstClockTime pts;
        GstClockTime duration;
        qint64 offset;  // in the file; -1 when held only in memory
        qint64 size;
        BufferPtr memory;  // while in memory
        bool mapped;       // the memory is pages of its own
        // What the memory copy costs.
        qint64 held() const;
    };

    void popFront();
    // A record's memory copy is let go (the caller drops it just after).
    void released(const Record& record);
    void dropOverlapping(qint64 position, qint64 size);
    // Drops the oldest records on disk while they lie at `position` or beyond (and all older ones).
    void dropFrom(qint64 position);
    qint64 write(const guint8* bytes, qint64 size);
    void trimMemory();
    void giveUpFile();
    const std::deque<std::uint64_t>& index(MediaKind kind) const {
        return kind == MediaKind::Video ? video_ : audio_;
    }
    const Record& at(std::uint64_t sequence) const { return records_[sequence - base_]; }

    QString path_;
    int fd_ = -1;
    int fileError_ = 0;
    qint64 writePos_ = 0;
    qint64 fileEnd_ = 0;
    qint64 capacity_ = 0;  // the file's bound
    qint64 reserve_ = 0;   // what the disk keeps free
    qint64 nextSpaceCheck_ = 0;
    qint64 memoryLimit_ = 100LL * 1024 * 1024;
    GstClockTime maxLength_ = 3600 * GST_SECOND;

    std::deque<Record> records_;  // in the order written
    std::uint64_t base_ = 0;      // sequence number of records_.front()
    std::deque<std::uint64_t> video_;
    std::deque<std::uint64_t> audio_;
    std::uint64_t cacheFrom_ = 0;  // the oldest record that may still be in memory
    qint64 cachedBytes_ = 0;
    qint64 releasedSinceTrim_ = 0;
    bool releaseDue_ = false;
};

// Removes the ring file at `path` that a ring of a program no longer running left behind (killed, or
// its machine switched off); a file a running ring holds stays. True when one was removed.
bool removeLeftRingFile(const QString& path);

// Gives the pages the allocator holds free back to the system. It walks the whole heap, so it is called
// with no lock held that a streaming thread waits on.
void releaseFreedPages();

}  // namespace engine
