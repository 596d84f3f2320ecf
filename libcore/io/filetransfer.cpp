#include "libcore/io/filetransfer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/filetree.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/halfdonerenames.h"
#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr qint64 ChunkSize = 1 << 20;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::function<void(TransferStep, const QString &)> &stepHook()
{
    static std::function<void(TransferStep, const QString &)> hook;
    return hook;
}

void reach(TransferStep step, const QString &target)
{
    if (const auto &hook = stepHook())
        hook(step, target);
}

thread_local TransferProgress *currentTransferProgress = nullptr;

void reachNameReserved(int folder, const char *name)
{
    if (!stepHook())
        return;
    const QString path = decodedFileName(name);
    reach(TransferStep::NameReserved,
          folder == AT_FDCWD || path.startsWith(QLatin1Char('/'))
              ? path
              : QStringLiteral("/proc/self/fd/%1/%2").arg(folder).arg(path));
}

} // namespace

int renameWithoutReplacingAt(int fromFolder, const char *from, int toFolder, const char *to, bool *bothNames)
{
    if (bothNames)
        *bothNames = false;
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
#endif
    // A file system without the flag: a hard link never replaces anything either.
    if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
        if (::unlinkat(fromFolder, from, 0) == 0)
            return 0;
        const int unlinkError = errno;
        // The new name goes again; where it cannot either (a share gone away between the
        // calls), the file is left under both names.
        if (::unlinkat(toFolder, to, 0) != 0 && bothNames)
            *bothNames = !isMissingError(errno);
        return unlinkError;
    }
    const int linkError = errno;
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP)
        return linkError;
    // Neither (exFAT and FAT through FUSE, some shares): the name is taken first by an empty
    // placeholder made exclusively, so that nothing can appear there meanwhile, and the rename
    // replaces only that placeholder, as long as it is still the one made.
    struct stat source {};
    if (::fstatat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const bool folder = S_ISDIR(source.st_mode);
    struct stat made {};
    if (folder) {
        if (::mkdirat(toFolder, to, 0700) != 0 || ::fstatat(toFolder, to, &made, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
    } else {
        const int fd = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        const int statResult = ::fstat(fd, &made);
        ::close(fd);
        if (statResult != 0)
            return errno;
    }
    const auto isPlaceholder = [&] {
        struct stat now {};
        return ::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev
            && now.st_ino == made.st_ino && (folder ? S_ISDIR(now.st_mode) : S_ISREG(now.st_mode) && now.st_size == 0);
    };
    reachNameReserved(toFolder, to);
    // Written to or replaced by someone else since: theirs now, and it stays.
    if (!isPlaceholder())
        return EEXIST;
    if (::renameat(fromFolder, from, toFolder, to) == 0)
        return 0;
    const int renameError = errno;
    if (isPlaceholder())
        ::unlinkat(toFolder, to, folder ? AT_REMOVEDIR : 0);
    return renameError;
}

namespace {

// What a stopped move or copy left in a folder goes when files are next moved or copied into
// it, once for a run of files into the same few folders: a folder without extended attributes
// would otherwise name what it holds again for every file.
void removeLeftoversOnce(const QString &folder, int folderFd)
{
    thread_local QStringList recent;
    if (recent.contains(folder))
        return;
    if (recent.size() >= 16)
        recent.removeFirst();
    recent.append(folder);
    removeSaveLeftovers(folder, folderFd);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Whether the two open files hold the same bytes, read from their starts; `read` is told of
// the bytes compared so far after each block.
bool equalContents(QFile &a, QFile &b, const std::function<void(qint64)> &read = {});

// The copy itself; the caller has checked nothing. A move's copy is the file itself in a new
// place, which keeps its permissions as far as its new group allows; a copy is new.
FileState copyInto(const QString &source, const QString &target, bool moving)
{
    const auto fail = [&](int error) {
        return Exception(TreeCopyFailedTextId, {nativePath(source), nativePath(target), errorText(error)}, true);
    };
    // A pipe at the path cannot hold the thread, and only a regular file is copied.
    int openError = 0;
    const FileDescriptor input(openRegularFile(source, O_RDONLY, &openError));
    if (!input.isValid())
        throw Exception(TreeCopyFailedTextId,
                        {nativePath(source), nativePath(target), openFailureText(openError)}, true);
    struct stat status { };
    if (::fstat(input.get(), &status) != 0)
        throw fail(errno);

    const QString folder = parentPath(target);
    const QByteArray name = QFile::encodeName(fileName(target));
    // Opened for reading, to flush it; a folder that may be written but not read is named only.
    int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 && errno == EACCES)
        folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        throw fail(errno);
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    removeLeftoversOnce(folder, folderFd);
    struct stat there {};
    if (::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        throw fail(EEXIST);

    QByteArray temporary;
    int error = 0;
    int output = createSaveTemporary(folderFd, fileName(target), &temporary, &error);
    if (output < 0)
        throw fail(error);
    auto removeTemporary = qScopeGuard([&] {
        ::unlinkat(folderFd, temporary.constData(), 0);
        ::close(output);
    });
    reach(TransferStep::Started, target);
    QByteArray block(int(std::min<qint64>(ChunkSize, std::max<qint64>(status.st_size, 1))), Qt::Uninitialized);
    // Copied, then read back: twice the file's bytes in all. A cancel stops either, and the
    // guard above removes what was copied.
    const qint64 work = 2 * qint64(status.st_size);
    qint64 copied = 0;
    for (bool first = true;; first = false) {
        const ssize_t n = ::read(input.get(), block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(errno);
        if (n == 0)
            break;
        if (!writeAll(output, block.constData(), n))
            throw fail(errno ? errno : EIO);
        if (first)
            reach(TransferStep::Writing, target);
        copied += n;
        TransferProgress::report(copied, work, source, target);
    }
    // A temporary file starts private; the copy gets the source's permissions as far as they
    // let no more users read it than the source (see narrowedMode).
    const uint allowed = moving ? 0777 : 0777 & ~fileCreationMask();
    if (const int error = narrowModeOf(output, allowed, uint(status.st_mode), uint(status.st_gid)))
        throw fail(error);
    if (::fsync(output) != 0)
        throw fail(errno);
    // Read back through the files open here, not their names: what was checked is what was copied.
    const QString temporaryPath = withTrailingSlash(folder) + decodedFileName(temporary);
    RegularFile readSource(source);
    RegularFile readCopy(temporaryPath);
    if (!readSource.openSameFile(input.get(), QIODevice::ReadOnly)
        || !readCopy.openSameFile(output, QIODevice::ReadOnly)
        || !equalContents(readSource, readCopy,
                          [&](qint64 read) { TransferProgress::report(copied + read, work, source, target); }))
        throw Exception(TransferCopyDiffersTextId, {nativePath(source), nativePath(target)}, true);
    reach(TransferStep::Written, target);
    if (const int renameError = renameWithoutReplacingAt(folderFd, temporary.constData(), folderFd, name.constData()))
        throw fail(renameError);
    removeTemporary.dismiss();
    // The file stays locked and marked until it has its name: no stop leaves an unmarked copy
    // under a temporary name.
    dropSaveMark(output);
    ::close(output);
    // The new name on disk before anything counts on it (a move removes its source next).
    ::fsync(folderFd);
    reach(TransferStep::Placed, target);
    return fileStateFrom(status);
}

} // namespace

int renameWithoutReplacing(const QString &from, const QString &to, bool *bothNames)
{
    return renameWithoutReplacingAt(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                    QFile::encodeName(to).constData(), bothNames);
}

void copyFileWhole(const QString &source, const QString &target)
{
    copyInto(withoutTrailingSlash(source), withoutTrailingSlash(target), false);
}

void moveFileWhole(const QString &source, const QString &target)
{
    const QString src = withoutTrailingSlash(source);
    const QString dst = withoutTrailingSlash(target);
    bool bothNames = false;
    const int error = renameWithoutReplacing(src, dst, &bothNames);
    if (error == 0) {
        notePathMoved(src, dst);
        return;
    }
    if (bothNames) {
        // The next save, rename or start takes the new name away again, once the disk says that both
        // names are one file.
        HalfDoneRenames::note(src, dst);
        throw Exception(TransferBothNamesTextId, {nativePath(src), nativePath(dst), errorText(error)}, true);
    }
    if (error == EEXIST)
        throw Exception(TreeMoveDestinationExistsTextId, {nativePath(src), nativePath(dst)}, true);
    // Only another file system calls for a copy: any other refusal (a sticky folder, missing
    // permission, a busy file) would refuse the removal of the source after it as well.
    if (error != EXDEV)
        throw Exception(TreeMoveFailedTextId, {nativePath(src), nativePath(dst), errorText(error)}, true);
    // A source that could not be removed would leave the file twice: find that out before copying.
    if (!isRemovable(src))
        throw Exception(TreeMoveSourceRefusedTextId, {nativePath(src), nativePath(dst)}, true);
    // A copy would take the file the link leads to, and the link would go.
    struct stat status {};
    if (::lstat(QFile::encodeName(src).constData(), &status) == 0 && S_ISLNK(status.st_mode))
        throw Exception(TreeCopyFailedTextId, {nativePath(src), nativePath(dst), errorText(error)}, true);
    const FileState copied = copyInto(src, dst, true);
    // What follows the files is at the copy before the source goes.
    notePathMoved(src, dst);
    // The copy is of the file as it was read: a file saved or changed meanwhile (a copy left
    // running after a Cancel wakes up late) is not the one to remove.
    const std::optional<FileState> now = fileStateAt(AT_FDCWD, QFile::encodeName(src));
    if (!now || *now != copied)
        undoCopyOfKeptSource(src, dst, textForId(TransferSourceChangedTextId));
    if (::unlink(QFile::encodeName(src).constData()) != 0)
        undoCopyOfKeptSource(src, dst, errno);
}

void undoCopyOfKeptSource(const QString &source, const QString &copy, int unlinkError)
{
    undoCopyOfKeptSource(source, copy, errorText(unlinkError));
}

void undoCopyOfKeptSource(const QString &source, const QString &copy, const QString &reason)
{
    // Keep exactly one file: the source stays, the checked copy goes again.
    const bool copyRemoved = ::unlink(QFile::encodeName(copy).constData()) == 0;
    const int copyError = errno;
    notePathMoved(copy, source);
    if (!copyRemoved)
        throw Exception(TransferBothKeptTextId,
                        {nativePath(source), nativePath(copy), reason, errorText(copyError)}, true);
    throw Exception(TransferSourceKeptTextId, {nativePath(source), nativePath(copy), reason}, true);
}

namespace {

bool equalBytes(QFile &x, const ByteRanges &xRanges, QFile &y, const ByteRanges &yRanges,
                const std::function<void(qint64)> &read = {})
{
    if (xRanges.size() != yRanges.size())
        return false;
    for (qsizetype i = 0; i < xRanges.size(); ++i) {
        const qint64 length = xRanges.at(i).second - xRanges.at(i).first;
        if (length < 0 || length != yRanges.at(i).second - yRanges.at(i).first)
            return false;
    }
    QByteArray xBlock(ChunkSize, Qt::Uninitialized);
    QByteArray yBlock(ChunkSize, Qt::Uninitialized);
    qint64 compared = 0;
    for (qsizetype i = 0; i < xRanges.size(); ++i) {
        if (!x.seek(xRanges.at(i).first) || !y.seek(yRanges.at(i).first))
            return false;
        for (qint64 left = xRanges.at(i).second - xRanges.at(i).first; left > 0;) {
            const qint64 n = std::min(ChunkSize, left);
            // A file that ends before its ranges do was cut short since they were found.
            if (x.read(xBlock.data(), n) != n || y.read(yBlock.data(), n) != n
                || std::memcmp(xBlock.constData(), yBlock.constData(), size_t(n)) != 0)
                return false;
            left -= n;
            compared += n;
            if (read)
                read(compared);
        }
    }
    return true;
}

bool equalContents(QFile &a, QFile &b, const std::function<void(qint64)> &read)
{
    if (a.size() != b.size())
        return false;
    const qint64 size = a.size();
    return equalBytes(a, {{0, size}}, b, {{0, size}}, read) && a.atEnd() && b.atEnd();
}

} // namespace

bool haveEqualContents(const QString &a, const QString &b)
{
    RegularFile fa(a);
    RegularFile fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && equalContents(fa, fb);
}

bool haveEqualBytes(const QString &a, const ByteRanges &aRanges, const QString &b, const ByteRanges &bRanges)
{
    RegularFile fa(a);
    RegularFile fb(b);
    return !aRanges.isEmpty() && fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly)
        && equalBytes(fa, aRanges, fb, bRanges);
}

TransferProgress::TransferProgress(Report report)
    : m_report(std::move(report)),
      m_outer(std::exchange(currentTransferProgress, this))
{
}

TransferProgress::~TransferProgress()
{
    currentTransferProgress = m_outer;
}

void TransferProgress::report(qint64 done, qint64 size, const QString &source, const QString &target)
{
    if (currentTransferProgress && currentTransferProgress->m_report && !currentTransferProgress->m_report(done, size))
        throw Exception(TransferCanceledTextId, {nativePath(source), nativePath(target)}, false);
}

void setTransferStepHook(std::function<void(TransferStep, const QString &)> hook)
{
    stepHook() = std::move(hook);
}
