/*
 * Copies one file on a worker thread. start launches a thread running a Copier, whose progress and
 * outcome come back to this object's thread as queued calls that emit progress and, through
 * finish, afterCopy. The copy is written into an unnamed O_TMPFILE file when asked and supported,
 * otherwise into a hidden, randomly named file beside the target. It takes the final name by
 * rename only after its data, times and fsync succeed, so an existing destination is either left
 * as it was or replaced whole. cancel sets an atomic flag the Copier polls between blocks; the
 * destructor cancels and joins.
 */
#include "export/file_copy_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace exporting {

namespace {

// Large blocks keep the copy at disk speed; between two of them the worker looks for a cancel,
// so a cancel takes effect within one block.
constexpr std::int64_t kBlockBytes = std::int64_t{16} << 20;
// At most about thirty reports a second; run() reports the final size itself, whatever the
// interval.
constexpr auto kProgressInterval = std::chrono::milliseconds(33);

// An open file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The descriptor held before is closed before the new one is taken; with no argument, reset
    // just closes.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A name in the destination folder that is removed again unless released.
class TempName {
public:
    explicit TempName(int dirFd) : dirFd_(dirFd) {}
    // In run() this object is declared after the folder's Fd and before the output Fd. So on every
    // early return the output is closed first, then this name is unlinked while the folder
    // descriptor is still open.
    ~TempName() {
        if (!name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
    }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    void set(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    void release() { name_.clear(); }

private:
    int dirFd_;
    std::string name_;
};

// A hidden name beside the final one, unique enough to be taken with O_EXCL or a link.
std::string temporaryName(const std::string& finalName) {
    // Room for the additions within the 255 bytes a name may have.
    const std::string base = finalName.substr(0, 200);
    char suffix[16];
    // "." plus 8 hex digits plus ".part" is 14 characters and the terminator, which fits the 16
    // bytes. With the 200-byte base and the leading dot, a name is at most 215 bytes.
    std::snprintf(suffix, sizeof suffix, ".%08x.part", QRandomGenerator::system()->generate());
    return "." + base + suffix;
}

QString reason(int error) { return QString::fromStdString(std::system_category().message(error)); }

// Chooses which message failureText builds; Copy is the generic one.
enum class Step { OpenSource, Read, CreateCopy, Write, Copy, SourceShrank };

struct Failure {
    Step step = Step::Copy;
    int error = 0;
};

// When copy_file_range fails with these, the destination is at fault, so the failure is reported
// as a write.
bool isWriteSideError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// The copy proper, run on the worker thread. Reports progress through `report` and returns how
// it ended; on failure, `failure` says where and why.
class Copier {
public:
    Copier(std::string source, std::string destination, const std::atomic<bool>& cancel, bool unnamed,
           std::function<void(std::int64_t)> report)
        : source_(std::move(source)),
          destination_(std::move(destination)),
          cancel_(cancel),
          unnamed_(unnamed),
          report_(std::move(report)) {}

    FileCopyJob::Outcome run() {
        Fd in(::open(source_.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.valid()) return fail(Step::OpenSource, errno);
        struct stat st {};
        if (::fstat(in.get(), &st) != 0) return fail(Step::OpenSource, errno);
        // Directories and devices are refused, all reported as EISDIR.
        if (!S_ISREG(st.st_mode)) return fail(Step::OpenSource, EISDIR);
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        const auto slash = destination_.rfind('/');
        // "/a.avi" gives slash 0 and folder "/" through the max with 1; "clips/a.avi" gives
        // "clips"; a bare name gives ".".
        const std::string folder =
            slash == std::string::npos ? "." : destination_.substr(0, std::max<size_t>(slash, 1));
        const std::string finalName =
            slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid()) return fail(Step::CreateCopy, errno);

        // The source's read and write bits, with its execute bits dropped.
        const mode_t mode = st.st_mode & 0666;  // the umask applies on top, as for any new file
        TempName temp(dir.get());
        Fd out;
        bool named = false;
        if (unnamed_) {
            out.reset(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            // These errors mean the kernel or file system has no O_TMPFILE, so the named temporary
            // is used instead; any other error fails the copy.
            if (!out.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return fail(Step::CreateCopy, errno);
        }
        if (!out.valid()) {
            // A taken name (EEXIST) leads to a fresh random one, up to 16 tries.
            for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
                const std::string name = temporaryName(finalName);
                out.reset(::openat(dir.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
                if (out.valid())
                    temp.set(name);
                else if (errno != EEXIST)
                    return fail(Step::CreateCopy, errno);
            }
            if (!out.valid()) return fail(Step::CreateCopy, EEXIST);
            named = true;
        }

        const std::int64_t size = st.st_size;
        if (const auto outcome = copyData(in.get(), out.get(), size); outcome != FileCopyJob::Outcome::Copied)
            return outcome;
        // copyData may stop before a trailing hole, so the length is set here; otherwise it
        // already equals size.
        if (::ftruncate(out.get(), size) != 0) return fail(Step::Write, errno);
        report_(size);
        // The times are copied after all the writes, since writing would change the modification
        // time again.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0) return fail(Step::Write, errno);
        if (::fsync(out.get()) != 0) return fail(Step::Write, errno);
        // A cancel that arrives during the fsync still stops the copy before it takes the final
        // name, and TempName removes the temporary.
        if (cancel_) return FileCopyJob::Outcome::Cancelled;

        if (!named) {
            // Give the finished unnamed file a temporary name, then move it over the final one.
            bool linked = false;
            // Linking through /proc with AT_SYMLINK_FOLLOW gives the unnamed file a name without
            // the privilege that AT_EMPTY_PATH needs.
            const std::string self = "/proc/self/fd/" + std::to_string(out.get());
            for (int attempt = 0; attempt < 16 && !linked; ++attempt) {
                const std::string name = temporaryName(finalName);
                int rc = ::linkat(AT_FDCWD, self.c_str(), dir.get(), name.c_str(), AT_SYMLINK_FOLLOW);
                if (rc != 0 && errno == ENOENT)  // no /proc: the privileged form
                    rc = ::linkat(out.get(), "", dir.get(), name.c_str(), AT_EMPTY_PATH);
                if (rc == 0) {
                    temp.set(name);
                    linked = true;
                } else if (errno != EEXIST) {
                    return fail(Step::Write, errno);
                }
            }
            if (!linked) return fail(Step::Write, EEXIST);
        }
        // rename replaces any file already under the final name in one step.
        if (::renameat(dir.get(), temp.name().c_str(), dir.get(), finalName.c_str()) != 0)
            return fail(Step::Write, errno);
        temp.release();
        ::fsync(dir.get());  // the new name itself reaches the disk; the data already has
        return FileCopyJob::Outcome::Copied;
    }

    const Failure& failure() const { return failure_; }

private:
    FileCopyJob::Outcome fail(Step step, int error) {
        failure_ = {step, error};
        return FileCopyJob::Outcome::Failed;
    }

    // Copies the data regions of the source and steps over its holes, so a sparse file stays
    // sparse and its holes cost nothing.
    FileCopyJob::Outcome copyData(int in, int out, std::int64_t size) {
        // When SEEK_DATA fails for any reason other than ENXIO, holesKnown turns false and the
        // rest is copied as one range up to size.
        bool holesKnown = true;
        std::int64_t pos = 0;
        while (pos < size) {
            if (cancel_) return FileCopyJob::Outcome::Cancelled;
            std::int64_t dataStart = pos;
            std::int64_t dataEnd = size;
            if (holesKnown) {
                const off_t data = ::lseek(in, pos, SEEK_DATA);
                // ENXIO: no data lies at or after pos.
                if (data < 0 && errno == ENXIO) {
                    break;  // only a hole is left; the final length makes it
                } else if (data < 0) {
                    holesKnown = false;
                } else {
                    // Offsets are clamped to the size from fstat, so data the source gains
                    // afterwards is not copied.
                    dataStart = std::min<std::int64_t>(data, size);
                    const off_t hole = ::lseek(in, data, SEEK_HOLE);
                    dataEnd = hole < 0 ? size : std::min<std::int64_t>(hole, size);
                }
            }
            // A skipped hole still advances the progress shown.
            if (dataStart > pos) progress(dataStart);
            const auto outcome = copyRange(in, out, dataStart, dataEnd);
            if (outcome != FileCopyJob::Outcome::Copied) return outcome;
            pos = dataEnd;
        }
        return FileCopyJob::Outcome::Copied;
    }

    // The kernel's copy first; where it cannot serve this pair of files, reads and writes.
    FileCopyJob::Outcome copyRange(int in, int out, std::int64_t from, std::int64_t to) {
        while (from < to) {
            if (cancel_) return FileCopyJob::Outcome::Cancelled;
            // At most one block per step; a 40 MiB range goes as 16, 16 and 8 MiB.
            const auto want = static_cast<size_t>(std::min(kBlockBytes, to - from));
            ssize_t done = 0;
            if (kernelCopy_) {
                loff_t inOffset = from;
                loff_t outOffset = from;
                done = ::copy_file_range(in, &inOffset, out, &outOffset, want, 0);
                // These errors mean the kernel copy cannot serve this pair of files. The fallback
                // to pread and pwrite is kept for the rest of the job, and continue retries the
                // same block, because `from` has not moved.
                if (done < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                 errno == EOPNOTSUPP || errno == ETXTBSY || errno == EBADF)) {
                    kernelCopy_ = false;
                    continue;
                }
                // An interrupted call is simply repeated.
                if (done < 0 && errno == EINTR) continue;
                if (done < 0) return fail(isWriteSideError(errno) ? Step::Write : Step::Copy, errno);
            } else {
                // The 16 MiB buffer is allocated once, and only if the fallback is needed.
                if (!buffer_) buffer_ = std::make_unique<char[]>(kBlockBytes);
                done = ::pread(in, buffer_.get(), want, from);
                if (done < 0 && errno == EINTR) continue;
                if (done < 0) return fail(Step::Read, errno);
                // pwrite may write only part of the block, so the loop goes on until the whole
                // block read is written.
                for (ssize_t written = 0; written < done;) {
                    const ssize_t n = ::pwrite(out, buffer_.get() + written, done - written, from + written);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) return fail(Step::Write, errno);
                    written += n;
                }
            }
            // Zero bytes before `to` means the source ended before the length fstat gave.
            if (done == 0) return fail(Step::SourceShrank, 0);
            from += done;
            progress(from);
        }
        return FileCopyJob::Outcome::Copied;
    }

    void progress(std::int64_t copied) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport_ < kProgressInterval) return;
        lastReport_ = now;
        report_(copied);
    }

    std::string source_;
    std::string destination_;
    const std::atomic<bool>& cancel_;
    bool unnamed_;
    std::function<void(std::int64_t)> report_;
    bool kernelCopy_ = true;
    std::unique_ptr<char[]> buffer_;
    // The clock's epoch, so the first progress call always reports.
    std::chrono::steady_clock::time_point lastReport_{};
    Failure failure_;
};

QString failureText(const Failure& failure, const QString& source, const QString& destination) {
    const QString why = reason(failure.error);
    switch (failure.step) {
        case Step::OpenSource:
            return QStringLiteral("Não foi possível abrir o arquivo de origem %1: %2.").arg(source, why);
        case Step::Read:
            return QStringLiteral("Não foi possível ler o arquivo de origem %1: %2.").arg(source, why);
        case Step::CreateCopy:
            return QStringLiteral("Não foi possível criar a cópia na pasta %1: %2.")
                .arg(QFileInfo(destination).absolutePath(), why);
        case Step::Write:
            return QStringLiteral("Não foi possível gravar a cópia %1: %2.").arg(destination, why);
        case Step::SourceShrank:
            return QStringLiteral("O arquivo de origem %1 ficou menor durante a cópia.").arg(source);
        case Step::Copy:
            break;
    }
    return QStringLiteral("Não foi possível copiar %1 para %2: %3.").arg(source, destination, why);
}

}  // namespace

FileCopyJob::FileCopyJob(QObject* parent) : QObject(parent) {}

FileCopyJob::~FileCopyJob() {
    // The thread calls back into this object, so it must be stopped and joined before the object
    // goes.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

bool FileCopyJob::start(const QString& source, const QString& destination) {
    // One copy at a time: a second start returns false and leaves the running copy alone.
    if (running_) return false;
    // Assigning over a joinable std::thread ends the program, so any finished worker is joined
    // first.
    if (worker_.joinable()) worker_.join();
    running_ = true;
    cancel_ = false;
    source_ = source;
    destination_ = destination;
    const QFileInfo info(source);
    // The size is read on the caller's thread before the worker starts; for a missing source
    // nothing is emitted here, and the worker then fails at OpenSource.
    if (info.exists()) emit beforeOpen(info.size());
    {
        std::lock_guard lock(doneMutex_);
        // Reset under the mutex so that waitForWorker waits for this worker rather than the last
        // one.
        workerDone_ = false;
    }
    // The paths and the useUnnamedFile_ setting are captured by value, so later changes do not
    // affect this copy.
    worker_ = std::thread([this, source, destination, unnamed = useUnnamedFile_] {
        Outcome outcome;
        QString error;
        {
            Copier copier(QFile::encodeName(source).toStdString(),
                          QFile::encodeName(destination).toStdString(), cancel_, unnamed,
                          [this](std::int64_t copied) {
                              // Queued, so progress is emitted on this object's thread rather than
                              // on the worker.
                              QMetaObject::invokeMethod(
                                  this, [this, copied] { emit progress(copied); }, Qt::QueuedConnection);
                          });
            outcome = copier.run();
            if (outcome == Outcome::Failed) error = failureText(copier.failure(), source, destination);
        }  // the files are closed and a temporary name is gone before anyone hears of the end
        // finish is queued before workerDone_ is set, so when waitForWorker returns true the end
        // is already on its way, though it still needs the event loop.
        QMetaObject::invokeMethod(
            this, [this, outcome, error] { finish(outcome, error); }, Qt::QueuedConnection);
        std::lock_guard lock(doneMutex_);
        workerDone_ = true;
        doneChanged_.notify_all();
    });
    return true;
}

// Only sets the flag and returns at once; the outcome still arrives through afterCopy.
void FileCopyJob::cancel() { cancel_ = true; }

// Blocks without running the event loop for up to timeoutMs; true once the worker has reached its
// end.
bool FileCopyJob::waitForWorker(int timeoutMs) {
    std::unique_lock lock(doneMutex_);
    return doneChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return workerDone_; });
}

void FileCopyJob::finish(Outcome outcome, const QString& error) {
    // The join waits for the worker's last steps after it queued this call, so running_ is cleared
    // only once no thread is left to replace.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    emit afterCopy(outcome, error);
}

}  // namespace exporting
