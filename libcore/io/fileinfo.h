#pragma once

#include <QDateTime>
#include <QFileDevice>
#include <QHashFunctions>
#include <QString>

#include <optional>

// Error ids, with their texts ("%1" ... are the arguments in order).
enum FileInfoTextId : quint32 {
    FileCreationTimeMissingTextId = 2173581283u, // "cannot read the creation time of %1: it does not exist"
    FileModificationTimeMissingTextId =
        2122067698u, // "cannot read the modification time of %1: it does not exist"
    FileLastReadTimeMissingTextId = 2037828073u, // "cannot read the last read time of %1: it does not exist"
    FileNotALinkTextId = 1923915484u,            // "%1 is not a link"
    FilePermissionsMissingTextId = 2679490006u,  // "cannot read the permissions of %1: it does not exist"
    FilePermissionCheckMissingTextId = 1135805151u, // "cannot check the permissions of %1: it does not exist"
    FilePermissionsRefusedTextId = 850001280u,      // "cannot change the permissions of %1: %2"
    FileSizeMissingTextId = 1526348572u,            // "cannot read the size of %1: it does not exist"
    FileSizeNotAFileTextId = 2290373266u,           // "cannot read the size of %1: it is not a file"
    FileFlushNotAFileTextId = 2235441740u,     // "cannot write %1 to disk: it is neither a file nor a folder"
    FileExactCaseMissingTextId = 4256450942u,  // "cannot find %1: it does not exist"
    FileExactCaseNotFoundTextId = 1212497078u, // "cannot find %1 in %2"
    FileExactCaseUnknownTextId =
        4148201753u, // "cannot tell how the case of %1 is stored; the name is used as it is"
    FileNotRegularTextId = 434877073u,   // "%1 is not a regular file"
    FileUnreachableTextId = 2683719879u, // "cannot reach %1: %2" [native path, the system's reason]
};

// Questions to the file system about one existing path. A path that does not exist (a
// broken link included) makes them throw a coded Exception naming the path.
QDateTime creationTime(const QString &path);
QDateTime modificationTime(const QString &path);
QDateTime lastReadTime(const QString &path);
QString readLink(const QString &path);
QFileDevice::Permissions permissions(const QString &path);
bool hasPermission(const QString &path, QFileDevice::Permissions flags);
void setPermissions(const QString &path, QFileDevice::Permissions flags);
// Lets the owner write the write-protected open file, keeping every other permission as it is;
// `shownName` names it in the failure. Returns whether the permissions had to change.
bool makeWritable(int fd, const QString &shownName);
qint64 fileSize(const QString &path);
// Writes the path's data and then its folder's entry through to the disk.
void flushToDisk(const QString &path);

// Probed once per process on the root folder. Names inside a given folder follow that
// folder's own rule (FolderCaseRules): each mounted file system has its own.
Qt::CaseSensitivity isFileSystemCaseSensitive();
// A "//host/share" path, or a path on a network file system mount.
bool isNetworkPath(const QString &path);
// The canonical path with every component in the case stored on disk.
QString exactCasePath(const QString &path);
// Whether two spellings that differ at most in case name one existing entry, as the disk says
// (FolderCaseRules::sameEntry). A file never clashes with itself.
bool isSameEntry(const QString &a, const QString &b);

// What stands in the way of placing entries in a folder that is made first where missing:
// a level of it that exists but is no folder, or the nearest existing folder, which the
// program may not write (read-only, no permission); the path is that level or folder, and the
// reason the system's own text. Nothing when the way is free.
struct FolderObstacle {
    enum Kind { None, LevelNotAFolder, NotWritable };
    Kind kind = None;
    QString path;
    QString reason;
};
FolderObstacle folderObstacle(const QString &folder);

// What makes a file the same file however its path is spelt (a link to a folder, a bind
// mount, a hard link): its device and inode, links followed.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};
inline size_t qHash(const FileIdentity &identity, size_t seed = 0) noexcept
{
    return qHashMulti(seed, identity.device, identity.inode);
}
// Nothing when the path does not exist or cannot be reached.
std::optional<FileIdentity> fileIdentity(const QString &path);

struct stat;

// What tells one version of a file from the next: which file it is, how long it is, when it was
// last written and when its data or status last changed (to the nanosecond where the file
// system keeps that), and how many names it has. The change time is the system's own: a
// program that puts the modification time back after an edit cannot put it back too.
struct FileState {
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 links = 1;
    bool operator==(const FileState &other) const = default;
    // The same version but for what a change of its permissions changes.
    bool sameContent(const FileState &other) const
    {
        return identity == other.identity && size == other.size && modifiedNs == other.modifiedNs
            && links == other.links;
    }
};
// Nothing when the path does not exist or cannot be reached.
std::optional<FileState> fileState(const QString &path);
// The same of an open file, and of the entry `name` of an open folder (a link there followed
// only when asked).
std::optional<FileState> fileStateOf(int fd);
FileState fileStateFrom(const struct stat &status);
std::optional<FileState> fileStateAt(int folderFd, const QByteArray &name, bool followLink = false);

// The process's file mode creation mask, read without changing it (changing it to read it
// would race with every thread that creates a file meanwhile).
uint fileCreationMask();
// The permission bits a new file gets that is made from, or shows what is in, a file of the
// permissions `sourceMode` and the group `sourceGroup`, when the new file has the group
// `newGroup`: at most `mode` and the source's own bits, less the group's where the new file's
// group is another (a folder with the set-group-id bit gives its own). With a `mode` less the
// creation mask for what is new (a copy, a picture taken from a file), nothing the program
// makes is readable by more users than what it was made from.
uint narrowedMode(uint mode, uint sourceMode, uint sourceGroup, uint newGroup);
// Gives the open new file those permissions, by its descriptor; 0 or the system's error number.
int narrowModeOf(int fd, uint mode, uint sourceMode, uint sourceGroup);

// Another user who owns the entry at the path, or, for a link, the file it leads to: such a
// user may change or remove what is there, so it never stands in for a file of the program's
// user. Nothing where both are the program's user's (or root's, when the program runs as root),
// and where nothing can be reached there.
std::optional<uint> otherOwnerOf(const QString &path);
