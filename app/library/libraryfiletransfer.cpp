#include "app/library/libraryfiletransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "libcore/io/fileinfo.h"
#include "libcore/io/filetree.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr qint64 ChunkSize = 1 << 20;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// rename(2) that fails instead of replacing an existing target. Returns 0 or an errno.
int renameNoReplace(const QString &from, const QString &to)
{
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                  RENAME_NOREPLACE)
        == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
#endif
    // A file system without the flag: a hard link never replaces anything either.
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0) {
        ::unlink(encoded(from).constData());
        return 0;
    }
    const int linkError = errno;
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP)
        return linkError;
    if (LibraryFileTransfer::entryExists(to))
        return EEXIST;
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

// Writes the copy under a hidden temporary name in the target's folder, flushed to disk;
// returns that name. Throws with nothing left behind.
QString writeTemporaryCopy(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), input.errorString()},
                        true);
    const QString temporary = LibraryFileTransfer::temporaryPathBeside(target);
    const int descriptor =
        ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(errno)},
                        true);
    QFile output;
    bool ok = output.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    QString reason = ok ? QString() : output.errorString();
    while (ok && !input.atEnd()) {
        const QByteArray chunk = input.read(ChunkSize);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            ok = false;
            reason = input.errorString();
        } else if (output.write(chunk) != chunk.size() || !output.flush()) {
            ok = false;
            reason = output.errorString();
        }
    }
    if (ok && ::fsync(descriptor) != 0) {
        ok = false;
        reason = errorText(errno);
    }
    output.close();
    if (!ok) {
        ::unlink(encoded(temporary).constData());
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), reason}, true);
    }
    // The copy gets the source's permissions (a temporary file starts private).
    QFile::setPermissions(temporary, QFileInfo(source).permissions());
    return temporary;
}

// Gives the temporary the target's name, never over an entry of that name; on failure the
// temporary goes.
void renameIntoPlace(const QString &temporary, const QString &source, const QString &target)
{
    const int error = renameNoReplace(temporary, target);
    if (error != 0) {
        ::unlink(encoded(temporary).constData());
        if (error == EEXIST)
            throw Exception(TransferTargetExistsTextId, {nativePath(source), nativePath(target)}, true);
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(error)},
                        true);
    }
}

// Copies, checks the copy against the source and gives it the target's name.
void copyChecked(const QString &source, const QString &target)
{
    const QString temporary = writeTemporaryCopy(source, target);
    if (!LibraryFileTransfer::haveEqualContents(source, temporary)) {
        ::unlink(encoded(temporary).constData());
        throw Exception(TransferCopyDiffersTextId, {nativePath(source), nativePath(target)}, true);
    }
    renameIntoPlace(temporary, source, target);
}

void checkTarget(const QString &source, const QString &target)
{
    if (LibraryFileTransfer::entryExists(target))
        throw Exception(TransferTargetExistsTextId, {nativePath(source), nativePath(target)}, true);
    if (!QFileInfo(source).isFile())
        throw Exception(TransferFailedTextId,
                        {nativePath(source), nativePath(target), QFile::tr("No such file")}, true);
}

} // namespace

bool LibraryFileTransfer::entryExists(const QString &path)
{
    struct stat status;
    return ::lstat(encoded(withoutTrailingSlash(path)).constData(), &status) == 0;
}

namespace {

// The text of the link at the path as the system stores it; empty when it is none.
QByteArray linkText(const QString &path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded(path).constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return QByteArray();
    text.truncate(length);
    return text;
}

// Moves a symbolic link so that it leads where it led: a link of the same text beside the
// target when the text is absolute, else one whose text leads from the target's folder (as
// the system reads it, linked folders followed) to the file the link named. The new link
// takes the target's name only when it leads to the very file; then the old one goes.
void moveLink(const QString &source, const QString &target)
{
    const std::optional<FileIdentity> before = fileIdentity(source);
    const QByteArray text = linkText(source);
    if (text.isEmpty() || !before)
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(EINVAL)},
                        true);
    QByteArray newText = text;
    if (!text.startsWith('/')) {
        const QString from = QFileInfo(parentPath(source)).canonicalFilePath();
        const QString to = QFileInfo(parentPath(target)).canonicalFilePath();
        if (from.isEmpty() || to.isEmpty())
            throw Exception(TransferLinkUnresolvedTextId, {nativePath(source), nativePath(target)}, true);
        const QString named = withTrailingSlash(from) + QFile::decodeName(text);
        newText = QFile::encodeName(QDir(to).relativeFilePath(QDir::cleanPath(named)));
    }
    const QString temporary = LibraryFileTransfer::temporaryPathBeside(target);
    if (temporary.isEmpty() || ::symlink(newText.constData(), encoded(temporary).constData()) != 0)
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(errno)},
                        true);
    if (fileIdentity(temporary) != before) {
        ::unlink(encoded(temporary).constData());
        throw Exception(TransferLinkUnresolvedTextId, {nativePath(source), nativePath(target)}, true);
    }
    renameIntoPlace(temporary, source, target);
    if (::unlink(encoded(source).constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(encoded(target).constData());
        throw Exception(TransferSourceKeptTextId,
                        {nativePath(source), nativePath(target), errorText(unlinkError)}, true);
    }
}

} // namespace

bool LibraryFileTransfer::isSameFile(const QString &a, const QString &b)
{
    const std::optional<FileIdentity> x = fileIdentity(a);
    return x && x == fileIdentity(b);
}

void LibraryFileTransfer::moveFile(const QString &source, const QString &target)
{
    checkTarget(source, target);
    if (QFileInfo(source).isSymLink()) {
        moveLink(source, target);
        notePathMoved(source, target);
        return;
    }
    const int error = renameNoReplace(source, target);
    if (error == 0) {
        notePathMoved(source, target);
        return;
    }
    if (error == EEXIST)
        throw Exception(TransferTargetExistsTextId, {nativePath(source), nativePath(target)}, true);
    if (error != EXDEV)
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(error)},
                        true);
    // Another file system: copy, check the copy, then delete the source. A source that could
    // not be deleted would leave the file twice: find that out before copying.
    if (!isRemovable(source))
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(EACCES)},
                        true);
    copyChecked(source, target);
    if (::unlink(encoded(source).constData()) != 0) {
        const int unlinkError = errno;
        // Keep exactly one file: the source stays, the checked copy goes again.
        ::unlink(encoded(target).constData());
        throw Exception(TransferSourceKeptTextId,
                        {nativePath(source), nativePath(target), errorText(unlinkError)}, true);
    }
    notePathMoved(source, target);
}

void LibraryFileTransfer::copyFile(const QString &source, const QString &target)
{
    checkTarget(source, target);
    copyChecked(source, target);
}

namespace {

bool equalBytes(QFile &x, const LibraryFileTransfer::Ranges &xRanges, QFile &y,
                const LibraryFileTransfer::Ranges &yRanges)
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
        }
    }
    return true;
}

} // namespace

bool LibraryFileTransfer::haveEqualContents(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    const qint64 size = fa.size();
    return equalBytes(fa, {{0, size}}, fb, {{0, size}}) && fa.atEnd() && fb.atEnd();
}

bool LibraryFileTransfer::haveEqualBytes(const QString &a, const Ranges &aRanges, const QString &b,
                                         const Ranges &bRanges)
{
    QFile fa(a);
    QFile fb(b);
    return !aRanges.isEmpty() && fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly)
        && equalBytes(fa, aRanges, fb, bRanges);
}

QString LibraryFileTransfer::temporaryPathBeside(const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = withTrailingSlash(parentPath(target)) + QStringLiteral(".")
            + fileName(target)
            + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!entryExists(candidate))
            return candidate;
    }
    return QString();
}

QString LibraryFileTransfer::freePath(const QString &path)
{
    if (!entryExists(path))
        return path;
    const QString base = removeSuffix(path);
    const QString suffix = path.mid(base.size() + 1);
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = suffix.isEmpty() || base.size() == path.size()
            ? QStringLiteral("%1 (%2)").arg(path, QString::number(counter))
            : QStringLiteral("%1 (%2).%3").arg(base, QString::number(counter), suffix);
        if (!entryExists(candidate))
            return candidate;
    }
}
