/*
 * Moves and copies single files without replacing anything at the target, and finds names for
 * files on their way or in conflict. moveFile() and copyFile() first pass through checkTarget(); a
 * symbolic link is then moved by moveLink(), other files by the shared transfer functions. The
 * functions keep no state, so a name found free is not reserved: the step that creates the entry
 * must itself refuse an existing one.
 */
#include "app/library/libraryfiletransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/fileinfo.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"

namespace {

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

// An early check for a clear message. The target is tested first, so an occupied target is
// reported even when the source is missing too. isFile() follows links, so a folder or a broken
// link is refused as a source.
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
    // lstat() looks at the link itself, so a broken link counts as an entry. The trailing slash
    // has to go, since with it the system would follow a link to a folder. Any error, a denied
    // access included, gives false.
    return ::lstat(encoded(withoutTrailingSlash(path)).constData(), &status) == 0;
}

namespace {

// The text of the link at the path as the system stores it; empty when it is none.
QByteArray linkText(const QString &path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded(path).constData(), text.data(), size_t(text.size()));
    // readlink() reports a text that was cut off only by filling the buffer, so a length of 4096
    // is refused and 4095 is the longest accepted.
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
        // The system resolves ".." from the real folder, so both folders are taken with their
        // links resolved. Example: a link in /m/a with the text ../b/y.flac names /m/b/y.flac;
        // moved to /m/c/d it becomes ../../b/y.flac.
        const QString from = QFileInfo(parentPath(source)).canonicalFilePath();
        const QString to = QFileInfo(parentPath(target)).canonicalFilePath();
        if (from.isEmpty() || to.isEmpty())
            throw Exception(TransferLinkUnresolvedTextId, {nativePath(source), nativePath(target)}, true);
        const QString named = withTrailingSlash(from) + decodedFileName(text);
        newText = QFile::encodeName(QDir(to).relativeFilePath(QDir::cleanPath(named)));
    }
    // Lying in the target's own folder, the temporary link can be renamed into place within one
    // file system.
    const QString temporary = LibraryFileTransfer::temporaryPathBeside(target);
    if (temporary.isEmpty() || ::symlink(newText.constData(), encoded(temporary).constData()) != 0)
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(errno)},
                        true);
    // cleanPath() removes ".." by text alone, which can lead elsewhere when the link's text passes
    // through linked folders. The comparison catches that, and also a new link that leads nowhere.
    if (fileIdentity(temporary) != before) {
        ::unlink(encoded(temporary).constData());
        throw Exception(TransferLinkUnresolvedTextId, {nativePath(source), nativePath(target)}, true);
    }
    // Something may have appeared at the target since checkTarget(), so the rename must refuse to
    // replace it; the temporary link is then removed and the source is still in place.
    if (const int error = renameWithoutReplacing(temporary, target)) {
        ::unlink(encoded(temporary).constData());
        if (error == EEXIST)
            throw Exception(TransferTargetExistsTextId, {nativePath(source), nativePath(target)}, true);
        throw Exception(TransferFailedTextId, {nativePath(source), nativePath(target), errorText(error)},
                        true);
    }
    if (::unlink(encoded(source).constData()) != 0)
        undoCopyOfKeptSource(source, target, errno);
}

} // namespace

bool LibraryFileTransfer::isSameFile(const QString &a, const QString &b)
{
    const std::optional<FileIdentity> x = fileIdentity(a);
    // Without the first test two unreachable paths would compare equal, as two empty optionals do.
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
    moveFileWhole(source, target);
}

void LibraryFileTransfer::copyFile(const QString &source, const QString &target)
{
    checkTarget(source, target);
    copyFileWhole(source, target);
}

bool LibraryFileTransfer::haveEqualContents(const QString &a, const QString &b)
{
    // The leading :: selects the free function; without it the method would call itself without
    // end. The same holds for haveEqualBytes() below.
    return ::haveEqualContents(a, b);
}

bool LibraryFileTransfer::haveEqualBytes(const QString &a, const Ranges &aRanges, const QString &b,
                                         const Ranges &bRanges)
{
    return ::haveEqualBytes(a, aRanges, b, bRanges);
}

namespace {

// A file on its way to "name" is ".name" + this + eight hex digits.
const QLatin1String arrivalMark(".part-");

} // namespace

QString LibraryFileTransfer::temporaryPathBeside(const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For song.flac and the random number 0x1a2b the name is .song.flac.part-00001a2b. arg()
        // applies to the number's own literal only, so a "%1" in the file name stays untouched.
        const QString candidate = withTrailingSlash(parentPath(target)) + QStringLiteral(".")
            + fileName(target) + arrivalMark
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!entryExists(candidate))
            return candidate;
    }
    return QString();
}

QList<std::pair<QString, QString>> LibraryFileTransfer::arrivalsIn(const QString &folder)
{
    // Must match the names temporaryPathBeside() builds, so a change of the mark or the digits has
    // to be made here as well. The greedy group ends at the last mark, so a target whose own name
    // contains such a mark is recovered whole.
    static const QRegularExpression name(QStringLiteral("^\\.(.+)\\.part-[0-9a-f]{8}$"));
    QList<std::pair<QString, QString>> found;
    const QDir dir(folder);
    // The wildcard only narrows the listing. NoSymLinks leaves out the temporary links of
    // moveLink(), which hold no recording.
    const QStringList names = dir.entryList({QStringLiteral(".*") + arrivalMark + u'*'},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : names) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch())
            found.append({dir.filePath(entry), dir.filePath(match.captured(1))});
    }
    return found;
}

QString LibraryFileTransfer::freePath(const QString &path)
{
    if (!entryExists(path))
        return path;
    const QString base = removeSuffix(path);
    const QString suffix = path.mid(base.size() + 1);
    for (qint64 counter = 2;; ++counter) {
        // song.flac becomes "song (2).flac", and a name without a suffix gets the counter at its
        // end. Equal lengths mean that no suffix was removed. All parts go into one arg() call, so
        // a "%2" in the file name is not replaced.
        const QString candidate = suffix.isEmpty() || base.size() == path.size()
            ? QStringLiteral("%1 (%2)").arg(path, QString::number(counter))
            : QStringLiteral("%1 (%2).%3").arg(base, QString::number(counter), suffix);
        if (!entryExists(candidate))
            return candidate;
    }
}
