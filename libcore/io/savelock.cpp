#include "libcore/io/savelock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

#include <cerrno>

#include <fcntl.h>

#include "libcore/log/exception.h"

namespace {
std::atomic<int> waitLimit{SaveLock::defaultWaitMs};
} // namespace

WholeFileLock tryLockWholeFile(int fd, bool write)
{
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

bool SaveLock::wait(int fd)
{
    // Polled rather than waited for in the system: a wait there cannot be bounded without a
    // signal, and a save that holds a file holds it for milliseconds.
    const QDeadlineTimer deadline(waitMs());
    unsigned long pause = 1;
    for (;;) {
        if (tryLockWholeFile(fd, true) != WholeFileLock::Held)
            return true;
        if (deadline.hasExpired())
            return false;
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
