/*
 * Takes whole-file locks through fcntl and builds two things on them: new files that appear under
 * their visible name already locked and filled, and a bounded wait for a file that another save
 * holds. Each path goes through tryLockWholeFile, which never blocks. Creating and finding files
 * demand Taken, while SaveLock::wait turns away only Held, so a save goes on where no lock can be
 * had. The lock lives as long as the descriptor's opening, so callers keep the descriptor for as
 * long as they need the lock.
 */
#include "libcore/io/savelock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filetransfer.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/log/exception.h"

namespace {
std::atomic<int> waitLimit{SaveLock::defaultWaitMs};
} // namespace

WholeFileLock tryLockWholeFile(int fd, bool write)
{
    // Zeroed start and length cover the file to its end however far it grows, and Linux wants
    // l_pid to be 0 for this kind of lock. A write lock needs a descriptor open for writing.
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return WholeFileLock::Taken;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? WholeFileLock::Held : WholeFileLock::Unsupported;
    }
}

FileDescriptor createLockedFile(int folderFd, const QByteArray &name,
                                const std::function<int(int fd)> &prepare, int *error)
{
    const QByteArray hidden = '.' + name;
    FileDescriptor fd(
        ::openat(folderFd, hidden.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isValid()) {
        *error = errno;
        return fd;
    }
    bool named = false;
    const auto fail = [&](int reason) {
        *error = reason;
        // The reason was passed by value, so close and unlinkat may change errno without losing
        // it.
        fd.close();
        ::unlinkat(folderFd, named ? name.constData() : hidden.constData(), 0);
        return FileDescriptor();
    };
    if (tryLockWholeFile(fd.get(), true) != WholeFileLock::Taken)
        return fail(errno);
    if (const int reason = prepare(fd.get()))
        return fail(reason);
    if (const int reason = renameWithoutReplacingAt(folderFd, hidden.constData(), folderFd, name.constData()))
        return fail(reason);
    // From here a failure has to remove the visible name, as the hidden one is gone.
    named = true;
    // The new name reaches the disk before anything counts on it.
    if (::fsync(folderFd) != 0)
        return fail(errno);
    return fd;
}

QList<LockedFileFound> lockFilesFound(int folderFd, QByteArrayView suffix, qint64 maxSize)
{
    QList<LockedFileFound> found;
    const QList<QByteArray> names = visibleNamesEndingWith(folderFd, suffix);
    // What a share without hard removal kept of one of them under a second, hidden name would
    // make it look held by another name.
    removeHiddenSecondNames(folderFd, names);
    for (const QByteArray &name : names) {
        auto file = std::make_shared<FileDescriptor>(
            ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info { };
        if (!file->isValid() || ::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid() || info.st_nlink != 1
            || tryLockWholeFile(file->get(), true) != WholeFileLock::Taken)
            continue;
        LockedFileFound entry{name, std::move(file), qint64(info.st_size), {}, false};
        // An empty or oversized file is still returned, locked, with `read` false.
        if (entry.size > 0 && entry.size <= maxSize) {
            entry.bytes.resize(qsizetype(entry.size));
            entry.read = readAllAt(entry.file->get(), entry.bytes.data(), entry.bytes.size(), 0);
        }
        if (!entry.read)
            entry.bytes.clear();
        found.append(entry);
    }
    return found;
}

bool SaveLock::wait(int fd)
{
    // Polled rather than waited for in the system: a wait there cannot be bounded without a
    // signal, and a save that holds a file holds it for milliseconds.
    const QDeadlineTimer deadline(waitMs());
    unsigned long pause = 1;
    for (;;) {
        // Tried before the deadline is looked at, so a wait of 0 still makes one attempt.
        if (tryLockWholeFile(fd, true) != WholeFileLock::Held)
            return true;
        if (deadline.hasExpired())
            return false;
        // Sleeps 1, 2, 4, 8, 16, 32, then 50 ms at a time, cut to the time left but at least 1 ms.
        QThread::msleep(qMin<unsigned long>(pause, qMax<qint64>(1, deadline.remainingTime())));
        pause = qMin<unsigned long>(pause * 2, 50);
    }
}

void SaveLock::lock(int fd, const QString &displayName)
{
    if (!wait(fd))
        throw Exception(FileBeingSavedTextId, {displayName});
}

int SaveLock::waitMs()
{
    return waitLimit.load();
}

void SaveLock::setWaitMs(int ms)
{
    waitLimit.store(ms < 0 ? defaultWaitMs : ms);
}
