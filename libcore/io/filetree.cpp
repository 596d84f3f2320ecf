#include "libcore/io/filetree.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/progressobject.h"
#include "libcore/text/texttable.h"

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isSymLink(const QString &path)
{
    return QFileInfo(withoutTrailingSlash(path)).isSymLink();
}

// A link is there even when what it points to is not.
bool entryExists(const QString &path)
{
    return pathExists(path) || isSymLink(path);
}

// A path that cannot be looked at is missing only where the system says so (error from
// entryError or pathError); a share that does not answer, or a folder that may not be searched,
// is named by its own error.
void throwUnlessReached(int error, const QString &source, const QString &destination, quint32 missingId,
                        quint32 failedId)
{
    if (error == 0)
        return;
    if (isMissingError(error))
        throw Exception(missingId, {nativePath(source), nativePath(destination)}, true);
    throw Exception(failedId,
                    {nativePath(source), nativePath(destination), QString::fromLocal8Bit(std::strerror(error))}, true);
}

void checkSourceReached(const QString &source, const QString &destination, quint32 missingId, quint32 failedId)
{
    throwUnlessReached(entryError(source), source, destination, missingId, failedId);
}

// The folder the destination goes into, through a link as the copy or move goes.
void checkDestinationFolderReached(const QString &source, const QString &destination, quint32 missingId,
                                   quint32 failedId)
{
    if (!isRootPath(destination))
        throwUnlessReached(pathError(parentPath(destination)), source, destination, missingId, failedId);
}

// A folder to descend into; a link to a folder is a leaf.
bool isRealFolder(const QString &path)
{
    return isDirectory(path) && !isSymLink(path);
}

// A file of its own: neither a folder nor a link.
bool isPlainFile(const QString &path)
{
    const QFileInfo info(withoutTrailingSlash(path));
    return info.isFile() && !info.isSymLink();
}

// Whether path lies below folder, compared on the cleaned absolute forms so that "a" and
// "./a/b" are caught as well.
bool isInside(const QString &path, const QString &folder)
{
    const QString p = cleanedPath(absolutePath(path));
    const QString f = cleanedPath(absolutePath(folder));
    return isPathInside(p, f);
}

// The name a copy or move into an existing folder gets: the source's name as stored on disk.
// A link keeps its own name rather than taking that of its target.
QString nameOnDisk(const QString &source)
{
    if (isSymLink(source))
        return fileName(source);
    return fileName(exactCasePath(source));
}

// Never over an existing entry, and never by copying: a link is renamed as a link. Answers 0
// or the system's error number.
int renameEntry(const QString &from, const QString &to)
{
    return renameWithoutReplacing(withoutTrailingSlash(from), withoutTrailingSlash(to));
}

// Recreates a link with the same target text, so relative links stay relative.
bool copyLink(const QString &source, const QString &destination, QString *errorText)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(fsPath(source), error);
    if (!error) {
        if (entryExists(destination))
            error = std::make_error_code(std::errc::file_exists);
        else
            std::filesystem::create_symlink(target, fsPath(destination), error);
    }
    if (error)
        *errorText = QString::fromLocal8Bit(error.message());
    return !error;
}

// For tests: see setTreeRemovalHook.
std::function<void(const QString &)> &removalHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The names in the open folder, as they are on disk, without "." and "..".
QList<QByteArray> entryNamesAt(int folderFd, int *error)
{
    QList<QByteArray> names;
    // The listing takes a descriptor of its own, from the start of the folder.
    const int listed = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *handle = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!handle) {
        *error = errno;
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    rewinddir(handle);
    errno = 0;
    while (const dirent *entry = readdir(handle)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QByteArray(name));
    }
    *error = errno;
    closedir(handle);
    return names;
}

// Removes the entry `name` of the open folder, and everything in it when it is a folder, each
// level opened from the one above and never through a link: a folder put in the place of what
// was looked at, or a link among them, is removed as what it is. `path` names it in reports.
void removeEntryAt(int parentFd, const QByteArray &name, const QString &path, ProgressObject *progress)
{
    struct stat status { };
    const bool known = ::fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (known && S_ISDIR(status.st_mode)) {
        if (progress && progress->isCanceled())
            return;
        if (const auto &hook = removalHook())
            hook(path);
        FileDescriptor folder(
            ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.isValid()) {
            int error = 0;
            const QList<QByteArray> names = entryNamesAt(folder.get(), &error);
            if (error != 0)
                throw Exception(TreeRemoveFolderFailedTextId, {nativePath(path)}, true);
            for (const QByteArray &entry : names)
                removeEntryAt(folder.get(), entry, withTrailingSlash(path) + decodedFileName(entry),
                              progress);
            if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0)
                throw Exception(TreeRemoveFolderFailedTextId, {nativePath(path)}, true);
            return;
        }
        // No longer a folder (a link or a file put in its place): removed as what it is now.
        if (errno != ELOOP && errno != ENOTDIR)
            throw Exception(TreeRemoveFolderFailedTextId, {nativePath(path)}, true);
    }
    if (progress) {
        if (progress->isCanceled())
            return;
        progress->setStatusArguments({nativePath(path)});
    }
    if (::unlinkat(parentFd, name.constData(), 0) != 0)
        throw Exception(TreeRemoveFailedTextId, {nativePath(path), qt_error_string(errno)}, true);
}

void removeTree(const QString &path, ProgressObject *progress)
{
    const QString p = withoutTrailingSlash(path);
    // The folder holding it is the user's, named by its path; below it nothing is.
    FileDescriptor parent(::open(QFile::encodeName(parentPath(absolutePath(p))).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        throw Exception(TreeRemoveFailedTextId, {nativePath(p), qt_error_string(errno)}, true);
    removeEntryAt(parent.get(), QFile::encodeName(fileName(p)), p, progress);
}

struct CopyRecord {
    QStringList files;
    QStringList folders;
};

void copyTree(const QString &source, const QString &destination, ProgressObject *progress, CopyRecord &record)
{
    const QString src = withoutTrailingSlash(source);
    const QString dst = withoutTrailingSlash(destination);
    const QFileInfo info(src);
    if (info.isSymLink()) {
        if (progress) {
            if (progress->isCanceled())
                return;
            progress->setStatusArguments({nativePath(src)});
        }
        QString errorText;
        if (!copyLink(src, dst, &errorText))
            throw Exception(TreeCopyFailedTextId, {nativePath(src), nativePath(dst), errorText}, true);
        record.files.append(dst);
        return;
    }
    if (!info.isReadable())
        throw Exception(TreeCopySourceUnreadableTextId, {nativePath(src), nativePath(dst)}, true);
    if (info.isDir()) {
        if (progress && progress->isCanceled())
            return;
        if (!pathExists(dst)) {
            makePath(dst);
            record.folders.append(dst);
        }
        // Every entry, links of any owner included (a link is copied as a link): a move removes
        // the source's entries after the copy, so one left out here would be lost.
        int error = 0;
        // Found to be no link above: a link put in its place since is not followed.
        FileDescriptor folder(
            ::open(QFile::encodeName(src).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const QList<QByteArray> names =
            folder.isValid() ? entryNamesAt(folder.get(), &error) : QList<QByteArray>();
        if (!folder.isValid() || error != 0 || (!names.isEmpty() && !info.isExecutable()))
            throw Exception(TreeCopyFolderUnreadableTextId, {nativePath(src), nativePath(dst)}, true);
        for (const QByteArray &encoded : names) {
            const QString name = decodedFileName(encoded);
            // A name that is not valid UTF-8 has no text that finds it again.
            if (!isFaithfulName(encoded))
                throw Exception(
                    TreeCopyFailedTextId,
                    {nativePath(undecodablePathText(QFile::encodeName(withTrailingSlash(src)) + encoded)),
                     nativePath(dst), textForId(NameNotUtf8TextId)},
                    true);
            copyTree(withTrailingSlash(src) + name, withTrailingSlash(dst) + name, progress, record);
        }
        return;
    }
    if (progress) {
        if (progress->isCanceled())
            return;
        progress->setStatusArguments({nativePath(src)});
    }
    copyFileWhole(src, dst);
    record.files.append(dst);
}

void rollBack(const CopyRecord &record)
{
    try {
        for (auto it = record.files.crbegin(); it != record.files.crend(); ++it)
            removePath(*it);
        for (auto it = record.folders.crbegin(); it != record.folders.crend(); ++it)
            removePath(*it);
    } catch (const Exception &) {
        Logger::error(TreeCopyUndoIncompleteTextId, {});
    }
}

} // namespace

void makePath(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    // The missing levels are made one by one, so that a failure names the system's reason: a
    // level that is a file, a folder that may not be written, a name the file system refuses.
    QStringList missing;
    for (QString level = p; !level.isEmpty();) {
        // A level that cannot be reached (a share that does not answer) is named by its error,
        // never made anew or called a file in the way.
        const int error = entryError(level);
        if (error == 0)
            break;
        if (error != ENOENT)
            throw Exception(TreeMakeFolderFailedTextId, {nativePath(p), qt_error_string(error)}, true);
        missing.prepend(level);
        const QString parent = parentPath(level);
        if (parent == level)
            break;
        level = parent;
    }
    if (missing.isEmpty() && !isDirectory(p))
        missing.append(p);
    for (const QString &level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0) {
            const int error = errno;
            if (error == EEXIST && isDirectory(level))
                continue; // made meanwhile by someone else
            // Something there that cannot be looked at is told by why it cannot.
            const int reached = error == EEXIST ? entryError(level) : 0;
            throw Exception(TreeMakeFolderFailedTextId,
                            {nativePath(p), qt_error_string(reached != 0 && reached != ENOENT ? reached : error)}, true);
        }
    }
}

namespace {
std::atomic<PathMovedListener> movedListener{nullptr};
std::atomic<PathRemovingListener> removingListener{nullptr};
} // namespace

void setPathListeners(PathMovedListener moved, PathRemovingListener removing)
{
    movedListener = moved;
    removingListener = removing;
}

void notePathMoved(const QString &from, const QString &to)
{
    if (PathMovedListener listener = movedListener.load())
        listener(from, to);
}

void removePath(const QString &path, ProgressObject *progress)
{
    const QString p = withoutTrailingSlash(path);
    if (const int error = entryError(p)) {
        if (isMissingError(error))
            throw Exception(TreeRemoveMissingTextId, {nativePath(p)}, true);
        throw Exception(TreeRemoveFailedTextId, {nativePath(p), QString::fromLocal8Bit(std::strerror(error))}, true);
    }
    if (isRootPath(p))
        throw Exception(TreeRemoveRootTextId, {nativePath(p)}, true);
    if (!isRemovable(p))
        throw Exception(TreeRemoveRefusedTextId, {nativePath(p)}, true);
    if (PathRemovingListener listener = removingListener.load())
        listener(p);
    removeTree(p, progress);
    if (progress)
        progress->finish();
}

void copyPath(const QString &source, const QString &destination, ProgressObject *progress)
{
    QString dst = destination;
    checkSourceReached(source, dst, TreeCopySourceMissingTextId, TreeCopyFailedTextId);
    checkDestinationFolderReached(source, dst, TreeCopyDestinationFolderMissingTextId, TreeCopyFailedTextId);
    if (entryExists(dst)) {
        if (!isDirectory(dst))
            throw Exception(TreeCopyDestinationExistsTextId, {nativePath(source), nativePath(dst)}, true);
        dst = withTrailingSlash(dst) + nameOnDisk(source);
    }
    if (isRealFolder(source) && isInside(dst, source))
        throw Exception(TreeCopyIntoItselfTextId, {nativePath(source), nativePath(dst)}, true);

    CopyRecord record;
    try {
        copyTree(source, dst, progress, record);
    } catch (const Exception &) {
        rollBack(record);
        throw;
    }
    if (progress)
        progress->finish();
}

void movePath(const QString &source, const QString &destination, ProgressObject *progress)
{
    QString dst = destination;
    checkSourceReached(source, dst, TreeMoveSourceMissingTextId, TreeMoveFailedTextId);
    if (isRootPath(source))
        throw Exception(TreeMoveRootTextId, {nativePath(source), nativePath(dst)}, true);
    checkDestinationFolderReached(source, dst, TreeMoveDestinationFolderMissingTextId, TreeMoveFailedTextId);

    if (isSameEntry(withoutTrailingSlash(absolutePath(source)), withoutTrailingSlash(absolutePath(dst)))) {
        // The disk calls both one entry: a new case of its name. It goes through a free
        // temporary name, and takes the new one only where nothing else answers to it (another
        // link of the file where the folder keeps case, a file made meanwhile); the rename
        // that never replaces also looks past a FUSE driver's cached lookup of the old entry.
        const QString from = withoutTrailingSlash(source);
        const QString to = withoutTrailingSlash(dst);
        QString temporary = to + QLatin1Char('_');
        while (entryExists(temporary))
            temporary += QLatin1Char('_');
        if (const int error = renameEntry(from, temporary))
            throw Exception(TreeRenameFailedWithReasonTextId,
                            {nativePath(source), nativePath(dst), QString::fromLocal8Bit(std::strerror(error))}, true);
        if (const int error = renameEntry(temporary, to)) {
            // Put it back under its old name before reporting, so nothing is left behind
            // under a name the user never chose.
            if (renameEntry(temporary, from) != 0)
                Logger::error(TreeNameNotRestoredTextId, {nativePath(from), nativePath(temporary)});
            if (error == EEXIST)
                throw Exception(TreeMoveDestinationExistsTextId, {nativePath(source), nativePath(dst)}, true);
            throw Exception(TreeRenameFailedWithReasonTextId,
                            {nativePath(source), nativePath(dst), QString::fromLocal8Bit(std::strerror(error))}, true);
        }
        notePathMoved(from, to);
    } else {
        if (entryExists(dst)) {
            if (!isDirectory(dst))
                throw Exception(TreeMoveDestinationExistsTextId, {nativePath(source), nativePath(dst)}, true);
            dst = withTrailingSlash(dst) + nameOnDisk(source);
        }
        if (isRealFolder(source) && isInside(dst, source))
            throw Exception(TreeMoveIntoItselfTextId, {nativePath(source), nativePath(dst)}, true);
        if (isPlainFile(source)) {
            // Refused as the copy after a failed rename refuses it.
            if (entryExists(dst))
                throw Exception(TreeCopyDestinationExistsTextId, {nativePath(source), nativePath(dst)}, true);
            if (progress)
                progress->setStatusArguments({nativePath(source)});
            moveFileWhole(source, dst);
        } else if (const int error = renameEntry(source, dst)) {
            // Only another disk, or an entry in the way (which the copy then meets), calls
            // for a copy; any other refusal is told as it is.
            if (error != EXDEV && error != EEXIST)
                throw Exception(TreeMoveFailedTextId,
                                {nativePath(source), nativePath(dst), QString::fromLocal8Bit(std::strerror(error))},
                                true);
            if (!isRemovable(source))
                throw Exception(TreeMoveSourceRefusedTextId, {nativePath(source), nativePath(dst)}, true);
            copyPath(source, dst, progress);
            // What follows the files is at the copy before the source goes.
            notePathMoved(source, dst);
            removePath(source);
        } else {
            notePathMoved(source, dst);
        }
    }
    if (progress)
        progress->finish();
}

void renamePath(const QString &path, const QString &newName)
{
    const QString from = withoutTrailingSlash(path);
    const QString to = withTrailingSlash(parentPath(from)) + newName;
    if (const int error = renameEntry(from, to))
        throw Exception(TreeRenameFailedWithReasonTextId,
                        {nativePath(from), nativePath(to), QString::fromLocal8Bit(std::strerror(error))}, true);
    notePathMoved(from, to);
}

void createLink(const QString &linkPath, const QString &target)
{
    const QString link = withoutTrailingSlash(linkPath);
    QFile file(withoutTrailingSlash(target));
    if (!file.link(link))
        throw Exception(TreeLinkFailedTextId, {nativePath(link), nativePath(target), file.errorString()},
                        true);
}

void truncateFile(const QString &path, qint64 size)
{
    const QString p = withoutTrailingSlash(path);
    if (const int error = pathError(p)) {
        if (isMissingError(error))
            throw Exception(TreeResizeMissingTextId, {nativePath(p)}, true);
        throw Exception(TreeResizeFailedTextId,
                        {nativePath(p), QVariant::fromValue<qint64>(size), QString::fromLocal8Bit(std::strerror(error))},
                        true);
    }
    if (!QFileInfo(p).isFile())
        throw Exception(TreeResizeNotAFileTextId, {nativePath(p)}, true);
    QFile file(p);
    if (!file.resize(size))
        throw Exception(TreeResizeFailedTextId,
                        {nativePath(p), QVariant::fromValue<qint64>(size), file.errorString()}, true);
}

void setTreeRemovalHook(std::function<void(const QString &)> hook)
{
    removalHook() = std::move(hook);
}
