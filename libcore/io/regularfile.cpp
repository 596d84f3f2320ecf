#include "libcore/io/regularfile.h"

#include <QDir>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/texttable.h"

namespace {

// open(2)'s flags for a QFile open mode, as QFile itself makes them: Append and NewOnly write,
// writing alone truncates, and a mode that writes creates unless ExistingOnly says otherwise.
int flagsOf(QIODevice::OpenMode mode)
{
    if (mode & (QIODevice::Append | QIODevice::NewOnly))
        mode |= QIODevice::WriteOnly;
    if ((mode & QIODevice::WriteOnly)
        && !(mode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::NewOnly)))
        mode |= QIODevice::Truncate;
    int flags = O_RDONLY;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags = O_RDWR;
    else if (mode & QIODevice::WriteOnly)
        flags = O_WRONLY;
    if (!(mode & QIODevice::ExistingOnly) && (mode & (QIODevice::NewOnly | QIODevice::WriteOnly)))
        flags |= O_CREAT;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    return flags;
}

// Whether the open file is a regular one; `error` tells why not. `status` gets what the
// system said of it.
bool checkRegular(int fd, int *error, struct stat *status)
{
    if (::fstat(fd, status) != 0) {
        *error = errno;
        return false;
    }
    if (!S_ISREG(status->st_mode)) {
        *error = NotRegularFileError;
        return false;
    }
    return true;
}

} // namespace

namespace {

// Opens the entry `name` of the open folder as openRegularFileAt does, by `open` (which answers
// a descriptor or -1 with errno set) in place of openat(2).
int openRegularFileBy(const std::function<int(int flags)> &open, int folderFd, const QByteArray &name, int flags,
                      int *error, struct stat *opened)
{
    // Without waiting: a pipe opened for reading would wait for a writer, a device for whatever
    // its driver waits for. A regular file ignores the flag.
    FileDescriptor fd(open(flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid()) {
        *error = errno;
        // A socket, a pipe without a reader or a device without a driver: named for what it is.
        // Only the report looks at the path; nothing is opened after it.
        struct stat status { };
        if (*error == ENXIO && ::fstatat(folderFd, name.constData(), &status, 0) == 0
            && !S_ISREG(status.st_mode))
            *error = NotRegularFileError;
        return -1;
    }
    struct stat status { };
    if (!checkRegular(fd.get(), error, opened ? opened : &status))
        return -1;
    // Reads and writes of a regular file never wait anyway; the flag goes so that nothing that
    // takes the descriptor on meets it. F_SETFL sets only the flags it can change (O_APPEND,
    // O_DIRECT, O_NOATIME, O_ASYNC, O_NONBLOCK): those of `flags` are the ones the file keeps.
    if (!(flags & O_NONBLOCK) && ::fcntl(fd.get(), F_SETFL, flags) == -1) {
        *error = errno;
        return -1;
    }
    *error = 0;
    return fd.release();
}

} // namespace

int openRegularFileAt(int folderFd, const QByteArray &name, int flags, int *error, mode_t mode,
                      struct stat *opened)
{
    return openRegularFileBy([&](int all) { return ::openat(folderFd, name.constData(), all, mode); }, folderFd,
                             name, flags, error, opened);
}

int openRegularFile(const QString &path, int flags, int *error, mode_t mode, struct stat *opened)
{
    return openRegularFileAt(AT_FDCWD, QFile::encodeName(path), flags, error, mode, opened);
}

int openRegularFileBelow(const QString &top, const QString &path, int flags, int *error, mode_t mode,
                         struct stat *opened, RefusedLink *refused)
{
    if (!isBelowFolder(top, path)) {
        *error = EINVAL;
        return -1;
    }
    // Most ways hold no link at all, the top's own included: the system goes them in one call
    // that follows none, from the top's path itself where no link lies above it either, and only
    // a way with a link is gone again step by step.
    const auto openWithin = [&](int at, const QByteArray &within) {
        return openRegularFileBy(
            [&](int all) {
                open_how how{};
                how.flags = quint64(all);
                how.mode = (all & O_CREAT) ? quint64(mode) : 0;
                how.resolve = RESOLVE_NO_SYMLINKS;
                return int(::syscall(SYS_openat2, at, within.constData(), &how, sizeof how));
            },
            at, within, flags, error, opened);
    };
    const auto goneStepByStep = [&] {
        return *error == ELOOP || *error == ENOSYS || *error == EPERM || *error == EINVAL;
    };
    if (const int fd = openWithin(AT_FDCWD, QFile::encodeName(path)); fd >= 0 || !goneStepByStep())
        return fd;
    if (*error == ELOOP) {
        const FileDescriptor folder(
            ::open(QFile::encodeName(top).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.isValid()) {
            *error = errno;
            return -1;
        }
        const int fd = openWithin(folder.get(), QFile::encodeName(path.mid(withTrailingSlash(top).size())));
        if (fd >= 0 || !goneStepByStep())
            return fd;
    }
    // An entry that became a link since the way to it was looked at is looked at again.
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QByteArray name;
        const FileDescriptor folder(openFolderOfEntryBelow(top, path, &name, error, refused));
        if (!folder.isValid())
            return -1;
        const int fd = openRegularFileAt(folder.get(), name, flags | O_NOFOLLOW, error, mode, opened);
        if (fd >= 0 || *error != ELOOP)
            return fd;
    }
    return -1;
}

std::optional<FileState> fileStateAsReached(const QString &top, const QString &path, int *error)
{
    struct stat status { };
    if (!isBelowFolder(top, path)) {
        if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
            *error = errno;
            return std::nullopt;
        }
        return fileStateFrom(status);
    }
    QByteArray name;
    const FileDescriptor folder(openFolderOfEntryBelow(top, path, &name, error));
    if (!folder.isValid())
        return std::nullopt;
    if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = errno;
        return std::nullopt;
    }
    return fileStateFrom(status);
}

QString openFailureText(int error)
{
    if (error == NotRegularFileError)
        return textForId(NotRegularFileReasonTextId);
    return qt_error_string(error);
}

RegularFile::RegularFile(const QString &path, QObject *parent)
    : QFile(path, parent)
{
}

bool RegularFile::open(OpenMode mode)
{
    // Open already: QFile warns and refuses. A file of the resource packages is no file on disk.
    if (isOpen() || QFile::fileName().startsWith(QLatin1Char(':')))
        return QFile::open(mode);
    m_path = QFile::fileName();
    m_openError = 0;
    struct stat status { };
    RefusedLink refused;
    const QString path = absolutePath(m_path);
    const auto openFrom = [&](const QString &top) {
        return top.isEmpty()
            ? openRegularFile(path, flagsOf(mode), &m_openError, 0666, &status)
            : openRegularFileBelow(top, path, flagsOf(mode), &m_openError, 0666, &status, &refused);
    };
    int fd = -1;
    if (isBelowFolder(m_walkTop, path)) {
        fd = openFrom(m_walkTop);
    } else {
        // A file no walk found takes its top at its first open (see topOfNamedPath): the root
        // where the way follows no other user's link, so that a later open, the save's and its
        // journal's recovery included, follows none that came since either.
        QString top = QStringLiteral("/");
        fd = openFrom(top);
        if (fd < 0 && m_openError == LinkNotFollowedError) {
            top = topOfNamedPath(path);
            fd = openFrom(top);
        }
        // Kept once, by the first open: a later one only reads it.
        if (fd >= 0 && !top.isEmpty())
            m_walkTop = top;
    }
    if (fd < 0) {
        setErrorString(m_openError == LinkNotFollowedError
                           ? formatMessageText(LinkNotFollowedTextId, {QDir::toNativeSeparators(refused.path),
                                                                       userName(refused.owner)})
                           : openFailureText(m_openError));
        return false;
    }
    // Just opened: checked, and at the start of the file.
    return takeDescriptor(fd, mode, status);
}

bool RegularFile::openDescriptor(int fd, OpenMode mode)
{
    FileDescriptor owned(fd);
    m_openError = 0;
    struct stat status { };
    if (isOpen() || !checkRegular(fd, &m_openError, &status)) {
        if (m_openError != 0)
            setErrorString(openFailureText(m_openError));
        return false;
    }
    // The descriptor's own position is where the file starts to be read; Append goes to the end.
    if (!(mode & QIODevice::Append) && ::lseek(fd, 0, SEEK_SET) < 0) {
        m_openError = errno;
        setErrorString(openFailureText(m_openError));
        return false;
    }
    return takeDescriptor(owned.release(), mode, status);
}

bool RegularFile::takeDescriptor(int fd, OpenMode mode, const struct stat &status)
{
    FileDescriptor owned(fd);
    // Opened by its descriptor, QFile forgets the name: the file keeps it.
    m_path = QFile::fileName();
    m_regular = true;
    // Every caller hands over a descriptor at the file's start (or one opened to append): QFile
    // would ask the system where a random-access descriptor stands, so the file says it is
    // sequential for as long as QFile takes it on.
    m_takingOver = true;
    const bool opened = QFile::open(owned.get(), mode, QFileDevice::AutoCloseHandle);
    m_takingOver = false;
    if (!opened) {
        m_regular = false;
        m_openError = EBADF;
        return false;
    }
    owned.release();
    m_opened = fileStateFrom(status);
    return true;
}

bool RegularFile::openSameFile(int fd, OpenMode mode)
{
    // The descriptor's entry under /proc is the open file itself, not a path to look up again.
    const int access = flagsOf(mode & (QIODevice::ReadWrite | QIODevice::Append)) & (O_ACCMODE | O_APPEND);
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const int reopened = openRegularFileAt(AT_FDCWD, self, access, &m_openError);
    if (reopened < 0) {
        setErrorString(openFailureText(m_openError));
        return false;
    }
    return openDescriptor(reopened, mode & ~(QIODevice::Truncate | QIODevice::NewOnly));
}

void RegularFile::close()
{
    if (isOpen() && m_closing)
        m_closing();
    QFile::close();
    m_opened.reset();
    m_regular = false;
    // The name back after a descriptor: what is asked of the closed file (whether it exists,
    // its permissions) is asked of the path, as of any QFile.
    if (QFile::fileName().isEmpty())
        QFile::setFileName(m_path);
}

bool RegularFile::isSequential() const
{
    if (m_takingOver)
        return true;
    return m_regular ? false : QFile::isSequential();
}

QString RegularFile::fileName() const
{
    return isOpen() ? m_path : QFile::fileName();
}

qint64 writeWhole(QIODevice *device, const char *data, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 written = device->write(data + done, n - done);
        if (written <= 0)
            return done > 0 ? done : written;
        done += written;
    }
    return done;
}

bool flushWhole(QFileDevice *file)
{
    // Each flush that fails part-way has written some of the buffer; one that wrote nothing
    // holds the system's error.
    for (qint64 left = file->bytesToWrite();;) {
        if (file->flush())
            return true;
        const qint64 now = file->bytesToWrite();
        if (now == 0 || now >= left)
            return false;
        left = now;
    }
}
