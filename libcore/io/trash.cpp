#include "libcore/io/folderwalk.h"
#include "libcore/io/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/progress/progressobject.h"
#include "libcore/text/texttable.h"

namespace {

constexpr mode_t PrivateFolder = 0700;
// A file name's limit in bytes on the file systems a trash lives on.
constexpr qsizetype NameMax = 255;
const QByteArray InfoSuffix = QByteArrayLiteral(".trashinfo");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Which mounted file system an entry is on: a rename works only within one, and two mounts of
// one device (a bind mount) are two.
struct Mount {
    quint64 device = 0;
    quint64 id = 0;
    bool operator==(const Mount &other) const = default;
};

std::optional<Mount> mountOf(const QString &path)
{
    struct statx status;
    if (::statx(AT_FDCWD, encoded(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    Mount mount;
    mount.device = (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor;
    // A kernel without mount ids: the device alone.
    if (status.stx_mask & STATX_MNT_ID)
        mount.id = status.stx_mnt_id;
    return mount;
}

// The top folder of the mount that holds the folder: the highest folder above it on the same
// mount.
QString topFolderOf(const QString &folder, const Mount &mount)
{
    QString current = folder;
    while (!isRootPath(current)) {
        const QString parent = parentPath(current);
        if (parent.isEmpty() || mountOf(parent) != mount)
            break;
        current = parent;
    }
    return current;
}

// The folder itself when it exists, else the nearest existing folder above it.
QString nearestExisting(const QString &path)
{
    QString current = path;
    struct stat status;
    while (!current.isEmpty() && ::stat(encoded(current).constData(), &status) != 0)
        current = parentPath(current);
    return current;
}

QString homeDataFolder()
{
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (isAbsolutePath(data))
        return cleanedPath(data);
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (isAbsolutePath(home))
        return withTrailingSlash(cleanedPath(home)) + QStringLiteral(".local/share");
    return QString();
}

// Where a file of the folder (canonical) goes: the trash's top folder, the folder its entries'
// relative paths start from (empty for the home trash, whose entries hold absolute paths), and
// the parts of the path from the first one the trash may have to make on.
struct Location {
    QString trash;
    QString base;
    // The existing folder the steps start from, and the names of the folders below it down
    // to the trash itself, each made when missing (but a shared ".Trash").
    QString start;
    QStringList made;
};

// Opens a folder below an open one, without following a link, making it (private) when asked
// and missing. Returns the descriptor or sets the error.
FileDescriptor openFolderAt(int parent, const QByteArray &name, bool make, int *error)
{
    if (make && ::mkdirat(parent, name.constData(), PrivateFolder) != 0 && errno != EEXIST) {
        *error = errno;
        return FileDescriptor();
    }
    FileDescriptor fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid())
        *error = errno;
    return fd;
}

enum class Check { Usable, Missing, Refused };

// Looks at a trash folder without changing it: a real folder (not a link) that the process
// may write; Missing when nothing is there.
Check lookAt(const QString &folder, QString *reason)
{
    struct stat status;
    if (::lstat(encoded(folder).constData(), &status) != 0) {
        if (errno == ENOENT)
            return Check::Missing;
        *reason = textForId(TrashFolderFailedTextId).arg(native(folder), errorText(errno));
        return Check::Refused;
    }
    if (S_ISLNK(status.st_mode)) {
        *reason = textForId(TrashFolderLinkTextId).arg(native(folder));
        return Check::Refused;
    }
    if (!S_ISDIR(status.st_mode)) {
        *reason = textForId(TrashFolderFailedTextId).arg(native(folder), errorText(ENOTDIR));
        return Check::Refused;
    }
    if (::faccessat(AT_FDCWD, encoded(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        *reason = textForId(TrashFolderFailedTextId).arg(native(folder), errorText(errno));
        return Check::Refused;
    }
    return Check::Usable;
}

// Whether the trash at the folder (with its "files" and "info") exists and can be written, or
// can be made where it is missing.
bool trashUsable(const QString &trash, QString *reason, bool ownFolder)
{
    struct stat status;
    if (ownFolder && ::lstat(encoded(trash).constData(), &status) == 0 && status.st_uid != ::getuid()) {
        *reason = textForId(TrashFolderNotOwnTextId).arg(native(trash));
        return false;
    }
    for (const QString &folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        switch (lookAt(folder, reason)) {
        case Check::Usable:
            continue;
        case Check::Refused:
            return false;
        case Check::Missing: {
            // Made when used: its folder must take it.
            const QString above = nearestExisting(parentPath(folder));
            if (::faccessat(AT_FDCWD, encoded(above).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
                *reason = textForId(TrashFolderFailedTextId).arg(native(above), errorText(errno));
                return false;
            }
            return true;
        }
        }
    }
    return true;
}

// The trash for a file in the folder, checked as far as can be without making anything.
std::optional<Location> locate(const QString &folder, QString *reason)
{
    const std::optional<Mount> mount = mountOf(folder);
    if (!mount) {
        *reason = textForId(TrashFolderFailedTextId).arg(native(folder), errorText(errno));
        return std::nullopt;
    }
    Location location;
    const QString data = homeDataFolder();
    if (!data.isEmpty()) {
        const QString existing = nearestExisting(data);
        const QString canonical = existing.isEmpty() ? QString() : QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty() && mountOf(canonical) == mount) {
            // The home trash, and nothing else, takes the files of its own disk.
            location.start = canonical;
            location.made = relativePath(existing, withTrailingSlash(data) + QStringLiteral("Trash"))
                                .split(QLatin1Char('/'), Qt::SkipEmptyParts);
            location.trash = withTrailingSlash(canonical) + location.made.join(QLatin1Char('/'));
            if (!trashUsable(location.trash, reason, false))
                return std::nullopt;
            return location;
        }
    }
    const QString top = topFolderOf(folder, *mount);
    const QString uid = QString::number(::getuid());
    location.base = top;
    location.start = top;
    // The shared trash only where it is a real folder with the sticky bit: there nobody can
    // take another user's folder away.
    const QString shared = withTrailingSlash(top) + QStringLiteral(".Trash");
    struct stat status;
    QString sharedReason;
    if (::lstat(encoded(shared).constData(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            sharedReason = textForId(TrashFolderLinkTextId).arg(native(shared));
        } else if (!S_ISDIR(status.st_mode) || !(status.st_mode & S_ISVTX)) {
            sharedReason = textForId(TrashSharedNotStickyTextId).arg(native(shared));
        } else {
            location.trash = withTrailingSlash(shared) + uid;
            location.made = {QStringLiteral(".Trash"), uid};
            if (trashUsable(location.trash, &sharedReason, true))
                return location;
        }
    }
    location.trash = withTrailingSlash(top) + QStringLiteral(".Trash-") + uid;
    location.made = {QStringLiteral(".Trash-") + uid};
    if (!trashUsable(location.trash, reason, true)) {
        if (!sharedReason.isEmpty())
            *reason = textForId(TrashSharedUnusedTextId).arg(sharedReason, *reason);
        return std::nullopt;
    }
    return location;
}

// Opens (making what is missing) the trash's "files" and "info" folders.
bool openTrash(const Location &location, FileDescriptor *files, FileDescriptor *info, QString *reason)
{
    FileDescriptor current(::open(encoded(location.start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString path = location.start;
    int error = current.isValid() ? 0 : errno;
    const bool shared = !location.base.isEmpty() && location.made.size() == 2;
    for (qsizetype i = 0; error == 0 && i < location.made.size(); ++i) {
        path = withTrailingSlash(path) + location.made.at(i);
        // The top folder's shared ".Trash" is the administrator's: never made here, and used
        // only while it keeps its sticky bit.
        current = openFolderAt(current.get(), encoded(location.made.at(i)), !(shared && i == 0), &error);
        struct stat status;
        if (shared && i == 0 && current.isValid()
            && (::fstat(current.get(), &status) != 0 || !(status.st_mode & S_ISVTX))) {
            *reason = textForId(TrashSharedNotStickyTextId).arg(native(path));
            return false;
        }
    }
    if (error == 0) {
        struct stat status;
        // A trash of a shared disk must be the user's own.
        if (!location.base.isEmpty()
            && (::fstat(current.get(), &status) != 0 || status.st_uid != ::getuid())) {
            *reason = textForId(TrashFolderNotOwnTextId).arg(native(path));
            return false;
        }
        *files = openFolderAt(current.get(), QByteArrayLiteral("files"), true, &error);
        path = location.trash + QStringLiteral("/files");
    }
    if (error == 0) {
        *info = openFolderAt(current.get(), QByteArrayLiteral("info"), true, &error);
        path = location.trash + QStringLiteral("/info");
    }
    if (error != 0) {
        struct stat status;
        const bool link = ::lstat(encoded(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
        *reason = link ? textForId(TrashFolderLinkTextId).arg(native(path))
                       : textForId(TrashFolderFailedTextId).arg(native(path), errorText(error));
        return false;
    }
    return true;
}

// The name of the attempt: the file's own, then numbered, then with a random number; cut so
// that the entry's name with its suffix fits a file name.
QByteArray nameFor(const QString &name, int attempt)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString number;
    if (attempt > 0)
        number = attempt < 10
            ? QStringLiteral(" (%1)").arg(attempt + 1)
            : QStringLiteral(" (%1)").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    auto build = [&] { return encoded(stem + number + suffix); };
    QByteArray result = build();
    while (result.size() + InfoSuffix.size() > NameMax && !stem.isEmpty()) {
        stem.chop(stem.size() > 1 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        result = build();
    }
    return result;
}

// Writes everything; returns 0 or the errno.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

// rename(2) into the folder that fails instead of replacing an entry. Returns 0 or an errno.
int renameInto(const QString &from, int folder, const QByteArray &name)
{
    return renameWithoutReplacingAt(AT_FDCWD, encoded(from).constData(), folder, name.constData());
}

bool isCancelled(const ProgressObject *progress)
{
    return progress && progress->isCanceled();
}

} // namespace

QByteArray Trash::escapedPath(const QString &path)
{
    // RFC 2396: only the unreserved characters and the separator stay as they are.
    return encoded(path).toPercentEncoding(QByteArrayLiteral("/"));
}

QString Trash::trashFor(const QString &path, QString *reason)
{
    QString why;
    const QString folder = QFileInfo(parentPath(absolutePath(path))).canonicalFilePath();
    std::optional<Location> location;
    if (folder.isEmpty())
        why = textForId(TrashFolderFailedTextId).arg(native(parentPath(path)), errorText(ENOENT));
    else
        location = locate(folder, &why);
    if (reason)
        *reason = why;
    return location ? location->trash : QString();
}

Trash::Result Trash::moveToTrash(const QString &path, const ProgressObject *progress)
{
    Result result;
    const QString name = fileName(path);
    const QString folder = QFileInfo(parentPath(absolutePath(path))).canonicalFilePath();
    struct stat status;
    if (folder.isEmpty() || name.isEmpty() || ::lstat(encoded(path).constData(), &status) != 0) {
        result.reason = textForId(TrashFolderFailedTextId).arg(native(parentPath(path)), errorText(ENOENT));
        return result;
    }
    const std::optional<Location> location = locate(folder, &result.reason);
    if (!location)
        return result;
    FileDescriptor files;
    FileDescriptor info;
    if (!openTrash(*location, &files, &info, &result.reason))
        return result;
    // What a file manager needs to put the file back: where it was (relative to the disk's top
    // folder in a trash of that disk) and when it went, in local time.
    const QString original = withTrailingSlash(folder) + name;
    const QString stored = location->base.isEmpty() ? original : relativePath(location->base, original);
    const QByteArray contents = QByteArrayLiteral("[Trash Info]\nPath=") + escapedPath(stored)
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1()
        + QByteArrayLiteral("\n");
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        if (isCancelled(progress)) {
            result.cancelled = true;
            result.reason = textForId(TrashCancelledTextId);
            return result;
        }
        const QByteArray entry = nameFor(name, attempt);
        const QByteArray infoName = entry + InfoSuffix;
        const QString infoPath = location->trash + QStringLiteral("/info/") + decodedFileName(infoName);
        // Created only where no entry of that name is: the name is this file's alone.
        FileDescriptor infoFile(::openat(info.get(), infoName.constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.isValid()) {
            if (errno == EEXIST)
                continue;
            result.reason = textForId(TrashInfoFailedTextId).arg(native(infoPath), errorText(errno));
            return result;
        }
        int error = writeAll(infoFile.get(), contents);
        if (error == 0 && ::fsync(infoFile.get()) != 0)
            error = errno;
        if (const int closeError = infoFile.close(); error == 0)
            error = closeError;
        // The entry's name in its folder reaches the disk before the file moves.
        if (error == 0 && ::fsync(info.get()) != 0 && errno != EINVAL)
            error = errno;
        if (error != 0) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            result.reason = textForId(TrashInfoFailedTextId).arg(native(infoPath), errorText(error));
            return result;
        }
        error = renameInto(path, files.get(), entry);
        if (error != 0) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            // A file left in "files" without its entry holds the name: try the next one.
            if (error == EEXIST)
                continue;
            result.reason = textForId(TrashMoveFailedTextId).arg(native(location->trash), errorText(error));
            return result;
        }
        ::fsync(files.get());
        result.trashed = true;
        result.trash = location->trash;
        result.trashedPath = location->trash + QStringLiteral("/files/") + decodedFileName(entry);
        notePathMoved(path, result.trashedPath);
        return result;
    }
    result.reason =
        textForId(TrashNoFreeNameTextId).arg(native(location->trash), QString::number(NameAttempts));
    return result;
}
