/*
 * Answers questions about a path or an open descriptor from the file system's metadata, and sets
 * permissions or flushes to disk where asked. Queries built on QFileInfo mostly pass through
 * existingInfo, which turns a missing or unreachable path into an exception, while the stat-based
 * ones hand back an empty optional or an errno and leave the reaction to the caller. fileStateFrom
 * makes the snapshots that compareVersions later weighs against each other. Case questions about a
 * given path go through FolderCaseRules, folder by folder; the general case sensitivity and the
 * creation mask are found once and kept for the life of the process.
 */
#include "libcore/io/fileinfo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "libcore/io/fileversion.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The file information of an existing path; a missing one throws the caller's code, one that
// cannot be looked at says why.
QFileInfo existingInfo(const QString &path, quint32 missingCode)
{
    const QString p = withoutTrailingSlash(path);
    // Asked before QFileInfo is built, because QFileInfo reports a missing path and an unreachable
    // one alike as not existing.
    if (const int error = pathError(p)) {
        if (isMissingError(error))
            throw Exception(missingCode, {nativePath(p)}, true);
        throw Exception(FileUnreachableTextId, {nativePath(p), qt_error_string(error)}, true);
    }
    return QFileInfo(p);
}

// Takes the names in the root folder as evidence for the rule. When they prove nothing, or the
// listing throws, the answer is case sensitive.
Qt::CaseSensitivity probeCaseSensitivity()
{
    static const QString probeFolder = withTrailingSlash(QDir::rootPath());
    try {
        const QStringList names = listDirectory(probeFolder, AllEntriesFilter, QDir::NoSort, false, false);
        if (const std::optional<Qt::CaseSensitivity> rule = FolderCaseRules::ruleFromNames(probeFolder, names))
            return *rule;
    } catch (const Exception &) {
        // Already logged; the platform's default answers.
    }
    return Qt::CaseSensitive;
}

} // namespace

QDateTime creationTime(const QString &path)
{
    const QFileInfo info = existingInfo(path, FileCreationTimeMissingTextId);
    // Not every file system keeps a birth time; the status change time is the closest we have.
    QDateTime time = info.birthTime();
    // The status change time also moves on a chmod or a rename, so on such a file system the
    // answer can grow later during the file's life.
    if (!time.isValid())
        time = info.metadataChangeTime();
    return time.toLocalTime();
}

QDateTime modificationTime(const QString &path)
{
    return existingInfo(path, FileModificationTimeMissingTextId).lastModified();
}

QDateTime lastReadTime(const QString &path)
{
    return existingInfo(path, FileLastReadTimeMissingTextId).lastRead();
}

// A link whose target is gone still gives its target. A path that is missing and one that is no
// link both give an empty target, and so the same exception.
QString readLink(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    const QString target = QFileInfo(p).symLinkTarget();
    if (target.isEmpty())
        throw Exception(FileNotALinkTextId, {nativePath(p)}, true);
    return target;
}

QFileDevice::Permissions permissions(const QString &path)
{
    return existingInfo(path, FilePermissionsMissingTextId).permissions();
}

// With several flags combined, true only when all of them are set.
bool hasPermission(const QString &path, QFileDevice::Permissions flags)
{
    return existingInfo(path, FilePermissionCheckMissingTextId).permission(flags);
}

void setPermissions(const QString &path, QFileDevice::Permissions flags)
{
    QFile file(withoutTrailingSlash(path));
    if (!file.setPermissions(flags))
        throw Exception(FilePermissionsRefusedTextId, {nativePath(file.fileName()), file.errorString()},
                        true);
}

// Looks only at the owner's write bit: 0444 becomes 0644 and gives true, while 0644 is left alone
// and gives false. True therefore means that the mode was changed, which a caller needs to know to
// put it back.
bool makeWritable(int fd, const QString &shownName)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        throw Exception(FilePermissionsRefusedTextId, {shownName, qt_error_string(errno)}, true);
    if (status.st_mode & S_IWUSR)
        return false;
    // Through the descriptor: the file checked is the file changed.
    if (::fchmod(fd, (status.st_mode & 07777) | S_IWUSR) != 0)
        throw Exception(FilePermissionsRefusedTextId, {shownName, qt_error_string(errno)}, true);
    return true;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info = existingInfo(path, FileSizeMissingTextId);
    // A link to a regular file passes and gives the size of its target; a folder is refused.
    if (!info.isFile())
        throw Exception(FileSizeNotAFileTextId, {nativePath(info.filePath())}, true);
    return info.size();
}

void flushToDisk(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    const QFileInfo info(p);
    if (info.isFile())
        flushFile(p);
    else if (info.isDir())
        flushDirectory(p);
    else
        throw Exception(FileFlushNotAFileTextId, {nativePath(p)}, true);
    // A file's name lives in its folder, so flushing the file alone could still lose a new or
    // renamed entry in a crash. The parent goes last, once what it points to is on disk.
    const QString parent = parentPath(p);
    if (isDirectory(parent) && !isRootPath(parent))
        flushDirectory(parent);
}

Qt::CaseSensitivity isFileSystemCaseSensitive()
{
    static const Qt::CaseSensitivity sensitivity = probeCaseSensitivity();
    return sensitivity;
}

bool isNetworkPath(const QString &path)
{
    if (path.startsWith(QLatin1String("//"))) {
        // These prefixes name this machine despite the two slashes, so they go on to the drive
        // check below. "//server/share" is remote at once, without touching the file system.
        const bool local = path.startsWith(QLatin1String("//?/"))
            || path.startsWith(QLatin1String("//localhost/"), isFileSystemCaseSensitive())
            || path.startsWith(QLatin1String("//127.0.0.1/"))
            || path.startsWith(QLatin1String("//--1.ipv6-literal.net/"));
        if (!local)
            return true;
    }
    // Mounts can sit anywhere in the tree, so the file system of the path itself decides,
    // not that of its root.
    return driveType(path) == DriveRemote;
}

QString exactCasePath(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    // Resolves links, "." and "..", and is empty for a path that does not exist.
    const QString canonical = QFileInfo(p).canonicalFilePath();
    if (canonical.isEmpty())
        throw Exception(FileExactCaseMissingTextId, {nativePath(p)}, true);

    // Climbs from the last name to the root, putting the stored spelling of a name before the
    // tail. With "/data/readme.txt" stored as "/Data/ReadMe.txt" in folders that ignore case, the
    // tail grows from "ReadMe.txt/" to "Data/ReadMe.txt/", and the root is put before it at the
    // end.
    return FolderCaseRules::ask([&canonical](FolderCaseRules &rules) {
        QString current = canonical;
        QString name;
        try {
            QString tail;
            while (!isRootPath(current)) {
                name = fileName(current);
                const QString parent = parentPath(current);
                // Where the folder keeps case, the name as given is the stored one.
                if (rules.sensitivity(parent) == Qt::CaseSensitive) {
                    tail = withTrailingSlash(name) + tail;
                    current = parent;
                    continue;
                }
                // The name is used as a pattern, so a name holding wildcard characters may not be found.
                const QStringList found = listFiles(parent, {name}, QDir::NoFilter, QDir::NoSort, false, false);
                // This exception does not reach the caller: the handler below logs the name that
                // failed and falls back to the canonical path, whose case may then not be the
                // stored one.
                if (found.size() != 1)
                    throw Exception(FileExactCaseNotFoundTextId, {name, nativePath(parent)}, true);
                tail = withTrailingSlash(found.first()) + tail;
                current = parent;
            }
            return withoutTrailingSlash(current + tail);
        } catch (const Exception &) {
            Logger::warning(FileExactCaseUnknownTextId, {name});
            return canonical;
        }
    });
}

bool isSameEntry(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Paths that differ in more than case are told apart by text alone, so two hard links to one
    // file, or a link and its target, count as different entries. Only a pair such as "/a/File"
    // and "/a/file" needs the folders' rules.
    if (a.compare(b, Qt::CaseInsensitive) != 0)
        return false;
    return FolderCaseRules::ask([&](FolderCaseRules &rules) { return rules.sameEntry(a, b); });
}

// Climbs to the nearest level that exists and judges whether entries can be made there. For
// "/a/b/c" with only "/a" present, c and b are passed over and "/a" is tested. A default result
// means that no obstacle was found.
FolderObstacle folderObstacle(const QString &folder)
{
    for (QString level = withoutTrailingSlash(folder); !level.isEmpty();) {
        struct stat status { };
        const QByteArray name = QFile::encodeName(level);
        if (::stat(name.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return {FolderObstacle::LevelNotAFolder, level, qt_error_string(ENOTDIR)};
            // Making an entry in a folder takes both the write and the search permission.
            if (::access(name.constData(), W_OK | X_OK) != 0)
                return {FolderObstacle::NotWritable, level, qt_error_string(errno)};
            return {};
        }
        // Missing, or below a file: the level above tells.
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return {FolderObstacle::NotWritable, level, qt_error_string(error)};
        const QString parent = parentPath(level);
        // The top is its own parent; without this stop the loop would not end.
        if (parent == level)
            break;
        level = parent;
    }
    return {};
}

// Device and inode together identify a file; an inode number alone repeats across file systems.
// Links are followed, and a failed look of whatever kind gives an empty result.
std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

FileState fileStateFrom(const struct stat &status)
{
    // Seconds are widened to 64 bits before the multiplication, so it cannot overflow a narrower
    // time type. 5 s and 7 ns become 5000000007.
    return FileState{FileIdentity{quint64(status.st_dev), quint64(status.st_ino)}, qint64(status.st_size),
                     qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                     qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
                     quint64(status.st_nlink)};
}

// A difference in size, times or link count decides first, even for the same inode. With those
// equal but another identity, the noted times decide: a part below the second makes a chance match
// unlikely and gives Same, while two whole-second times, such as 5000000000, give Unsure.
FileVersion compareVersions(const FileState &now, const FileState &noted)
{
    if (now.size != noted.size || now.modifiedNs != noted.modifiedNs || now.changedNs != noted.changedNs
        || now.links != noted.links)
        return FileVersion::Changed;
    if (now.identity == noted.identity)
        return FileVersion::Same;
    constexpr qint64 second = 1000000000;
    const bool fineTimes = noted.modifiedNs % second != 0 || noted.changedNs % second != 0;
    return fineTimes ? FileVersion::Same : FileVersion::Unsure;
}

// The exact opposite of fineTimes in compareVersions, so it tells beforehand whether Unsure can
// come out. The two conditions must change together.
bool versionMayBeUnsure(const FileState &noted)
{
    constexpr qint64 second = 1000000000;
    return noted.modifiedNs % second == 0 && noted.changedNs % second == 0;
}

std::optional<FileState> fileState(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return fileStateFrom(status);
}

// Stays with the open file even when its path has since been renamed or given to another file.
std::optional<FileState> fileStateOf(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return fileStateFrom(status);
}

std::optional<FileState> fileStateAt(int folderFd, const QByteArray &name, bool followLink)
{
    struct stat status { };
    // The name is looked up in the open folder, so renaming that folder does not mislead it.
    // Without followLink a link is described itself, not its target.
    if (::fstatat(folderFd, name.constData(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return fileStateFrom(status);
}

uint fileCreationMask()
{
    // The kernel tells it since Linux 4.7; elsewhere the mask is set and put back once, before
    // the program's threads make files.
    static const uint mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    // The value is octal: "Umask: 0022" gives 022, which is 18 in decimal.
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return value & 0777;
                }
            }
        }
        // umask can be read only by setting it, hence the second call, which restores the old
        // value.
        const mode_t value = ::umask(022);
        ::umask(value);
        return uint(value) & 0777;
    }();
    return mask;
}

uint narrowedMode(uint mode, uint sourceMode, uint sourceGroup, uint newGroup)
{
    // Keeps only bits that both modes grant and drops the set-user, set-group and sticky bits.
    // Mode 0664 with source 0640 gives 0640, or 0600 when the groups differ, since the group bits
    // would then admit other people than the source did.
    uint result = mode & sourceMode & 0777;
    if (newGroup != sourceGroup)
        result &= ~uint(S_IRWXG);
    return result;
}

int narrowModeOf(int fd, uint mode, uint sourceMode, uint sourceGroup)
{
    struct stat made { };
    // The group is read from the file as made, because a set-group folder can give it another one
    // than the process has.
    if (::fstat(fd, &made) != 0)
        return errno;
    return ::fchmod(fd, narrowedMode(mode, sourceMode, sourceGroup, uint(made.st_gid))) == 0 ? 0 : errno;
}

// Gives the first owner that is not the effective user, checking a link itself before its target.
// An empty result means either that no other owner was found or that a look failed, as with the
// target of a dangling link.
std::optional<uint> otherOwnerOf(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(withoutTrailingSlash(path));
    const uint me = uint(::geteuid());
    for (const bool follow : {false, true}) {
        struct stat status { };
        const int result =
            follow ? ::stat(encoded.constData(), &status) : ::lstat(encoded.constData(), &status);
        if (result != 0)
            return std::nullopt;
        if (uint(status.st_uid) != me)
            return uint(status.st_uid);
        // For anything but a link, stat would repeat what lstat has just told.
        if (!S_ISLNK(status.st_mode))
            break;
    }
    return std::nullopt;
}
