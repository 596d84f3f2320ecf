#include "libcore/io/folderwalk.h"
#include "libcore/io/filereplacement.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <functional>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/fileattributes.h"
#include "libcore/io/fileversion.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/texttable.h"

namespace {

// The temporary file is ".<name>" + this + six random letters or digits, in the same folder.
const QLatin1String temporaryMark(".melotaxonic-save-");
constexpr int randomLength = 6;
// Bytes of a file name the system allows.
constexpr qsizetype nameMax = 255;

QString temporaryNameFor(QString name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < randomLength; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    const qsizetype room = nameMax - 1 - temporaryMark.size() - randomLength;
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return u'.' + name + temporaryMark + random;
}

// The mark a save's new file carries from its creation until it is in place (it goes just after
// the rename, so that no moment leaves a copy unmarked under a temporary name): what makes a
// file of a temporary name one that a save of this program made. Where the file system keeps
// no extended attributes a new file has none, and what a stopped save left there stays.
const char saveMarkName[] = "user.melotaxonic.save";
const QByteArray saveMarkValue("melotaxonic save");

// The temporary names this process has created and not yet locked: between the two, a
// clean-up would take a running save's new file for one that a stopped save left.
struct NamesBeingCreated {
    QMutex mutex;
    QSet<QByteArray> names;
};

NamesBeingCreated &namesBeingCreated()
{
    static NamesBeingCreated names;
    return names;
}

bool isBeingCreated(const QByteArray &name)
{
    NamesBeingCreated &being = namesBeingCreated();
    const QMutexLocker locker(&being.mutex);
    return being.names.contains(name);
}

bool hasSaveMark(int fd)
{
    char value[32];
    const ssize_t size = fgetxattr(fd, saveMarkName, value, sizeof value);
    return size == saveMarkValue.size() && std::memcmp(value, saveMarkValue.constData(), size_t(size)) == 0;
}

// A lock on the whole file that lasts while this opening of it stays open, and that no other
// opening shares, in this process or another: a save holds a write lock on each of its new
// files, and the clean-up of leftovers takes a read lock before it removes one. Answers 1
// when taken, 0 when another opening holds a lock, -1 when the file system keeps none.
int lockWholeFile(int fd, short type)
{
    switch (tryLockWholeFile(fd, type == F_WRLCK)) {
    case WholeFileLock::Taken:
        return 1;
    case WholeFileLock::Held:
        return 0;
    case WholeFileLock::Unsupported:
        break;
    }
    return -1;
}

std::shared_ptr<SaveFolder> openSaveFolder(const QString &path, struct stat *info)
{
    auto folder = std::make_shared<SaveFolder>();
    folder->fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder->fd < 0 || ::fstat(folder->fd, info) != 0)
        return nullptr;
    folder->identity = FileIdentity{quint64(info->st_dev), quint64(info->st_ino)};
    folder->path = path;
    return folder;
}

// The folder's path as the system knows it, for messages and the clean-up; `fallback` where
// it does not tell.
QString shownFolderPath(int fd, const QString &fallback)
{
    char shown[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(self.constData(), shown, sizeof shown);
    if (length > 0 && size_t(length) < sizeof shown && shown[0] == '/')
        return decodedFileName(QByteArray(shown, length));
    return fallback;
}

// The folder of a file that a walk found, reached as the walk went (see
// openFolderOfEntryBelow), and the file's name there; `atEntry` gets the entry's status (a
// link not followed).
std::shared_ptr<SaveFolder> openSaveFolderBelow(const QString &top, const QString &path, QByteArray *name,
                                                struct stat *info, struct stat *atEntry)
{
    auto folder = std::make_shared<SaveFolder>();
    int error = 0;
    folder->fd = openFolderOfEntryBelow(top, path, name, &error);
    if (folder->fd < 0 || ::fstat(folder->fd, info) != 0
        || ::fstatat(folder->fd, name->constData(), atEntry, AT_SYMLINK_NOFOLLOW) != 0)
        return nullptr;
    folder->identity = FileIdentity{quint64(info->st_dev), quint64(info->st_ino)};
    folder->path = shownFolderPath(folder->fd, parentPath(path));
    return folder;
}

// Links a chain may hold, as the system follows them.
constexpr int maxLinkHops = 40;

// Steps from the link `name` in `folder` to what it names, in that entry's own folder: the
// folder and the name become those of the target, `atTarget` its status (a link not followed).
// False when the link cannot be read or names no entry of a folder.
bool followLinkAt(std::shared_ptr<SaveFolder> &folder, QByteArray &name, struct stat *folderInfo,
                  struct stat *atTarget)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(folder->fd, name.constData(), text, sizeof text);
    if (length <= 0 || size_t(length) >= sizeof text)
        return false;
    const QByteArray target(text, length);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray last = target.mid(slash + 1);
    if (last.isEmpty() || last == "." || last == "..")
        return false;
    const QByteArray where = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    auto next = std::make_shared<SaveFolder>();
    // A relative target is read from the link's folder; an absolute one ignores it.
    next->fd = ::openat(folder->fd, where.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next->fd < 0 || ::fstat(next->fd, folderInfo) != 0
        || ::fstatat(next->fd, last.constData(), atTarget, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    next->identity = FileIdentity{quint64(folderInfo->st_dev), quint64(folderInfo->st_ino)};
    next->path = shownFolderPath(next->fd, where.startsWith('/') ? decodedFileName(where)
                                                                 : withTrailingSlash(folder->path)
                                                                       + decodedFileName(where));
    folder = std::move(next);
    name = last;
    return true;
}

// The test's stand-in for another program that works on the file while it is saved.
std::function<void(const QString &)> &beforePlaceCheck()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The test's stand-in for a stop right after a new file went in place.
std::function<void(const QString &)> &afterRename()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Once the new file is in place, through its open descriptor: the file the user gets carries
// nothing of the save's.
void dropSaveMarkInPlace(const QString &path, int fd)
{
    if (const auto &hook = afterRename())
        hook(path);
    dropSaveMark(fd);
}

enum class Place { Holds, Changed, Linked, OutOfReach };

// Why a file cannot be reached, or 0 where it can: the system's error where looking at it failed
// otherwise than by its name being gone (`error`; a disk or share that went away), ENOENT where
// its folder (if known) was removed. A name gone from a folder that is still there is another
// program's change, and so is a file written since.
int outOfReach(const SaveFolder *folder, int error)
{
    if (error != 0 && error != ENOENT && error != ENOTDIR)
        return error;
    if (!folder || folder->fd < 0)
        return 0;
    struct stat status { };
    if (::fstat(folder->fd, &status) != 0)
        return errno != 0 ? errno : EIO;
    return status.st_nlink == 0 ? ENOENT : 0;
}

// Whether the place still holds the file as it was opened (`expected`): a new file goes there
// only then. A file that got another name meanwhile is told apart: both names are to stay one
// file. So is a place that cannot be reached, with its error in `unreachable` (if given). A file
// written in place is looked at through a link at its path.
Place placeHolds(const SaveFolder &folder, const QByteArray &name, const FileState &expected, bool followLink,
                 const QString &path, int *unreachable = nullptr)
{
    if (const auto &hook = beforePlaceCheck())
        hook(path);
    const std::optional<FileState> now = fileStateAt(folder.fd, name, followLink);
    const int error = now ? 0 : errno;
    if (now && *now == expected)
        return Place::Holds;
    // A file written in place (the one place that follows its link) was saved: a share that
    // does not answer now, or numbers its files anew, tells of no change since.
    const bool writtenInPlace = followLink;
    if (writtenInPlace
        && (now ? compareVersions(*now, expected) != FileVersion::Changed : error != ENOENT && error != ENOTDIR))
        return Place::Holds;
    if (now && now->identity == expected.identity && now->size == expected.size
        && now->modifiedNs == expected.modifiedNs && now->links > expected.links)
        return Place::Linked;
    if (const int why = outOfReach(&folder, error)) {
        if (unreachable)
            *unreachable = why;
        return Place::OutOfReach;
    }
    return Place::Changed;
}

// The files (and folders) of the device mounted at a path of their own: a mount of a part of a
// file system has a root other than its file system's, and its mount point is the file
// mounted. Mounts of other devices are not looked at (a network mount may not answer).
QSet<FileIdentity> readMountedFiles(quint64 device)
{
    QSet<FileIdentity> mounted;
    FILE *info = std::fopen("/proc/self/mountinfo", "re");
    if (!info)
        return mounted;
    // The fields escape a blank, a tab, a line break and a backslash as three octal digits.
    const auto unescaped = [](const char *field) {
        QByteArray bytes;
        for (const char *c = field; *c; ++c) {
            if (c[0] == '\\' && c[1] >= '0' && c[1] <= '3' && c[2] >= '0' && c[2] <= '7' && c[3] >= '0'
                && c[3] <= '7') {
                bytes += char((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
                c += 3;
            } else {
                bytes += *c;
            }
        }
        return bytes;
    };
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, info) > 0) {
        // id, parent id, major:minor, root, mount point, ...
        char *fields[5] = {};
        char *rest = line;
        int count = 0;
        while (count < 5) {
            char *field = strsep(&rest, " ");
            if (!field)
                break;
            fields[count++] = field;
        }
        unsigned major = 0;
        unsigned minor = 0;
        if (count < 5 || std::strcmp(fields[3], "/") == 0
            || std::sscanf(fields[2], "%u:%u", &major, &minor) != 2
            || quint64(makedev(major, minor)) != device)
            continue;
        struct stat at {};
        if (::stat(unescaped(fields[4]).constData(), &at) == 0)
            mounted.insert(FileIdentity{quint64(at.st_dev), quint64(at.st_ino)});
    }
    std::free(line);
    std::fclose(info);
    return mounted;
}

// Descriptors the batches of the process keep open, and the batches alive (one per thread).
std::atomic<int> heldDescriptors{0};
std::atomic<int> liveBatches{0};

// What the batches may keep open, as a batch begins: what the process can spare now, with what
// the batches hold (those are open already), less what the rest of the process keeps; INT_MAX
// without a limit.
int descriptorRoom()
{
    const int spare = spareDescriptors();
    if (spare == INT_MAX)
        return INT_MAX;
    return int(qMax<qint64>(0, qint64(spare) + heldDescriptors.load() - KeptSpareDescriptors));
}

// How many descriptors the batches together may keep open: the room measured as the batch
// began (see ReplacementBatch::m_descriptorRoom), less what each thread holds for the file in its
// hands.
int descriptorBudget(int room)
{
    if (room == INT_MAX)
        return INT_MAX;
    return int(qMax<qint64>(0, room - qint64(ReplacementBatch::DescriptorsInHand) * liveBatches.load()));
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

// The program never changes its user.
uid_t effectiveUser()
{
    static const uid_t me = geteuid();
    return me;
}

// The zeros of a new file's zero pieces are written from here.
const char zeroBlock[64 * 1024] = {};

// Gathers pieces of a new file held in memory and writes them in one call per IOV_MAX pieces.
class VectorWriter
{
public:
    explicit VectorWriter(int fd)
        : m_fd(fd)
    {
    }
    // The bytes must stay until the next flush().
    bool add(const char *data, qint64 n)
    {
        if (n <= 0)
            return true;
        m_pieces.push_back({const_cast<char *>(data), size_t(n)});
        return m_pieces.size() < size_t(IOV_MAX) || flush();
    }
    bool flush()
    {
        size_t first = 0;
        while (first < m_pieces.size()) {
            const int count = int(qMin<size_t>(m_pieces.size() - first, size_t(IOV_MAX)));
            ssize_t written = ::writev(m_fd, m_pieces.data() + first, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                if (written == 0)
                    errno = EIO;
                return false;
            }
            m_written += written;
            // Whole pieces written are passed; a piece written in part goes on from there.
            while (written > 0) {
                iovec &piece = m_pieces[first];
                const size_t taken = qMin(size_t(written), piece.iov_len);
                piece.iov_base = static_cast<char *>(piece.iov_base) + taken;
                piece.iov_len -= taken;
                written -= ssize_t(taken);
                if (piece.iov_len == 0)
                    ++first;
            }
        }
        m_pieces.clear();
        return true;
    }
    qint64 written() const { return m_written; }

private:
    int m_fd;
    std::vector<iovec> m_pieces;
    qint64 m_written = 0;
};

// Bytes that others may have waiting to be written, at most, for a batch to flush its file
// system as a whole: that also writes everything else waiting there (a large copy beside the
// save), which must stay short next to the batch's own flushes.
constexpr qint64 foreignDirtyLimit = 4 * 1024 * 1024;

// Bytes the system holds to be written or being written, from /proc/meminfo; -1 unknown.
qint64 bytesWaitingForDisk()
{
    FILE *info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return -1;
    qint64 kib = 0;
    int found = 0;
    char line[128];
    while (found < 2 && std::fgets(line, sizeof line, info)) {
        long long value = 0;
        if (std::sscanf(line, "Dirty: %lld kB", &value) == 1 || std::sscanf(line, "Writeback: %lld kB", &value) == 1) {
            if (value < 0 || value > (1LL << 40))
                break;
            kib += value;
            ++found;
        }
    }
    std::fclose(info);
    return found == 2 ? kib * 1024 : -1;
}

// Whether syncfs() reports a failed write-back of the files flushed with it: before Linux
// 5.8 it returned success regardless, and a batch would rename files that never reached the
// disk.
bool syncfsReportsErrors()
{
    static const bool reports = [] {
        struct utsname name {};
        int major = 0;
        int minor = 0;
        if (uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2)
            return false;
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return reports;
}

// Whether syncfs() on the file's file system leaves its data and size on the disk as
// fdatasync() would: local file systems only (a FUSE or network one may flush less).
bool syncsWholeFileSystem(int fd)
{
    if (!syncfsReportsErrors())
        return false;
    struct statfs info {};
    if (fstatfs(fd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53ul:     // ext2, ext3, ext4
    case 0x58465342ul: // XFS
    case 0x9123683Eul: // Btrfs
    case 0xF2F52010ul: // F2FS
        return true;
    default:
        return false;
    }
}

// A group's name, or its number where it has none.
QString groupName(uint group)
{
    struct group entry {};
    struct group *found = nullptr;
    char buffer[4096];
    if (getgrgid_r(gid_t(group), &entry, buffer, sizeof buffer, &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

// Once the new file is in its place: what it could not be given of the old one's.
void reportNotGiven(const QString &displayName, const QList<QByteArray> &names, std::optional<uint> group,
                    uint oldGroup)
{
    if (group)
        Logger::warning(FileGroupNotKeptTextId, {displayName, groupName(*group), groupName(oldGroup)});
    if (!names.isEmpty()) {
        QStringList shown;
        for (const QByteArray &name : names)
            shown.append(QString::fromLatin1(name));
        Logger::warning(FileAttributesNotKeptTextId, {displayName, shown.join(QStringLiteral(", "))});
    }
}

} // namespace

bool isSaveTemporaryName(const QString &name)
{
    const qsizetype tail = temporaryMark.size() + randomLength;
    if (name.size() < tail + 2 || !name.startsWith(u'.'))
        return false;
    if (QStringView(name).sliced(name.size() - tail, temporaryMark.size()) != temporaryMark)
        return false;
    for (qsizetype i = name.size() - randomLength; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

SaveFolder::~SaveFolder()
{
    if (fd >= 0)
        ::close(fd);
}

int removeSaveLeftovers(const QString &folder, int folderFd)
{
    int own = -1;
    if (folderFd < 0) {
        own = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (own < 0)
            return 0;
        folderFd = own;
    }
    const auto closeOwn = qScopeGuard([own] {
        if (own >= 0)
            ::close(own);
    });
    QList<QByteArray> names;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    while (const dirent *entry = ::readdir(dir)) {
        // Cheap tests first: a folder of thousands of files has few hidden ones.
        if (entry->d_name[0] != '.' || std::strstr(entry->d_name, temporaryMark.data()) == nullptr)
            continue;
        const QByteArray name(entry->d_name);
        if (isSaveTemporaryName(decodedFileName(name)))
            names.append(name);
    }
    ::closedir(dir);
    QStringList removed;
    QStringList kept;
    QStringList held;
    int heldError = 0;
    for (const QByteArray &name : std::as_const(names)) {
        // A save of this process between creating the file and locking it: left alone before
        // a lock of the clean-up's own would make it give the name up.
        if (isBeingCreated(name))
            continue;
        const int fd =
            ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Held by no process: a running save, here or in another process, holds its lock until
        // the file is in place; another program's lock of either kind keeps it too. Where the
        // whole-file lock of another kind cannot be taken on a file open for reading (NFS), only
        // the save's kind tells.
        const int saveLock = lockWholeFile(fd, F_RDLCK);
        int otherLock = 1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            otherLock = errno == EWOULDBLOCK ? 0 : -1;
        if (saveLock == 0 || otherLock == 0)
            continue;
        // The name must still be this file's: a save that let go of its file has just renamed
        // it into place or removed it. (One that was being created when looked for above has
        // been locked since, and holds its lock until then.)
        const std::optional<FileState> there = fileStateAt(folderFd, name);
        if (!there || there->identity != fileStateFrom(info).identity)
            continue;
        // Made by a save of ours: only that is removed, and it is told as ours where the folder
        // keeps it for now.
        if (saveLock == 1 && hasSaveMark(fd)) {
            if (::unlinkat(folderFd, name.constData(), 0) == 0) {
                removed.append(decodedFileName(name));
            } else {
                heldError = heldError != 0 ? heldError : errno;
                held.append(decodedFileName(name));
            }
            continue;
        }
        // Perhaps a stopped save's, which cannot be told from a file of the user's: where the
        // file system keeps no mark or no lock, and what an unmarked save left.
        kept.append(decodedFileName(name));
    }
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!removed.isEmpty())
        Logger::info(SaveLeftoversRemovedTextId,
                     {joinedWithin(removed, LogMessage::MaxArgumentLength), shownFolder});
    if (!held.isEmpty())
        Logger::warning(SaveLeftoversNotRemovedTextId,
                        {joinedWithin(held, LogMessage::MaxArgumentLength), shownFolder, qt_error_string(heldError)});
    if (!kept.isEmpty())
        Logger::warning(SaveLeftoversKeptTextId,
                        {joinedWithin(kept, LogMessage::MaxArgumentLength), shownFolder});
    return int(removed.size());
}

void removeSaveLeftoversBeside(const QString &filePath)
{
    if (const QString folder = parentPath(absolutePath(filePath)); FolderListingCache::firstVisit(folder))
        removeSaveLeftovers(folder);
}

bool markAsSaveTemporary(int fd)
{
    return fsetxattr(fd, saveMarkName, saveMarkValue.constData(), size_t(saveMarkValue.size()), 0) == 0;
}

// Marked after the lock: the clean-up takes only marked files, and tries their lock after it has
// seen the mark. A name whose lock another program takes first is given up, and removed while it
// is still the file made. Until it is locked, the name is noted as being created, so that a
// clean-up on another thread leaves the file alone.
int createSaveTemporary(int folderFd, const QString &name, QByteArray *temporaryName, int *error)
{
    NamesBeingCreated &being = namesBeingCreated();
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temporaryName = QFile::encodeName(temporaryNameFor(name));
        {
            const QMutexLocker locker(&being.mutex);
            if (being.names.contains(*temporaryName))
                continue;
            being.names.insert(*temporaryName);
        }
        const auto created = qScopeGuard([&being, temporaryName] {
            const QMutexLocker locker(&being.mutex);
            being.names.remove(*temporaryName);
        });
        const int fd = ::openat(folderFd, temporaryName->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return -1;
        }
        const int locked = lockWholeFile(fd, F_WRLCK);
        const std::optional<FileState> mine = fileStateOf(fd);
        const std::optional<FileState> there = fileStateAt(folderFd, *temporaryName);
        const bool atName = mine && there && mine->identity == there->identity;
        if (locked != 0 && atName) {
            markAsSaveTemporary(fd);
            return fd;
        }
        if (atName)
            ::unlinkat(folderFd, temporaryName->constData(), 0);
        ::close(fd);
    }
    *error = EEXIST;
    return -1;
}

void dropSaveMark(int fd)
{
    fremovexattr(fd, saveMarkName);
}

quint32 inPlaceReasonTextId(InPlaceReason reason)
{
    switch (reason) {
    case InPlaceReason::SecondName:
        return InPlaceSecondNameTextId;
    case InPlaceReason::Mounted:
        return InPlaceMountedTextId;
    case InPlaceReason::Link:
        return InPlaceLinkTextId;
    case InPlaceReason::OtherOwner:
        return InPlaceOtherOwnerTextId;
    case InPlaceReason::Folder:
        return InPlaceFolderTextId;
    case InPlaceReason::None:
    case InPlaceReason::NotRegular:
        break;
    }
    return 0;
}

bool checkFileUnchanged(QFileDevice *file, const std::optional<FileState> &loaded, const QString &displayName,
                        struct stat *status)
{
    if (!loaded || !file || file->handle() < 0)
        return false;
    struct stat now {};
    // One the system cannot tell of (a share gone away) is named by its error, not as changed.
    if (::fstat(file->handle(), &now) != 0)
        throw Exception(FileStatusFailedTextId, {displayName, systemReason(errno)});
    if (compareVersions(fileStateFrom(now), *loaded) != FileVersion::Same)
        throw Exception(FileReplacementChangedTextId, {displayName}, false);
    if (status)
        *status = now;
    return true;
}

void checkStillAsOpened(int fd, const FileState &opened, const SaveFolder *folder, const QString &displayName)
{
    const std::optional<FileState> now = fileStateOf(fd);
    const int error = now ? 0 : errno;
    if (now && *now == opened)
        return;
    if (const int why = outOfReach(folder, now ? 0 : (error != 0 ? error : EIO)))
        throw Exception(FileStatusFailedTextId, {displayName, systemReason(why)});
    throw Exception(FileReplacementChangedTextId, {displayName}, false);
}

bool canReplaceFile(QFileDevice *file, ReplaceableFile *facts, const struct stat *status, InPlaceReason *why)
{
    const auto refuse = [why](InPlaceReason given) {
        if (why)
            *why = given;
        return false;
    };
    if (!file || file->handle() < 0 || file->fileName().isEmpty())
        return refuse(InPlaceReason::NotRegular);
    struct stat opened {};
    if (status)
        opened = *status;
    else if (fstat(file->handle(), &opened) != 0)
        return refuse(InPlaceReason::NotRegular);
    if (!S_ISREG(opened.st_mode))
        return refuse(InPlaceReason::NotRegular);
    // A second link would keep the old data.
    if (opened.st_nlink != 1)
        return refuse(InPlaceReason::SecondName);
    const uid_t me = effectiveUser();
    if (me != 0 && opened.st_uid != me)
        return refuse(InPlaceReason::OtherOwner);
    // The folder as the path names it, never as its text would be cleaned: "link/.." is the
    // folder above the link's target.
    const QString path = absolutePath(file->fileName());
    struct stat folderInfo {};
    struct stat atPath {};
    QByteArray name;
    std::shared_ptr<SaveFolder> folder;
    // A file that a walk found, or that took its top when it was named: its folder as the way
    // from there reaches it, its links followed there.
    const auto *regular = qobject_cast<const RegularFile *>(file);
    if (const QString top = regular ? regular->walkTop() : QString(); isBelowFolder(top, path)) {
        folder = openSaveFolderBelow(top, path, &name, &folderInfo, &atPath);
        if (!folder || S_ISLNK(atPath.st_mode))
            return refuse(InPlaceReason::Link);
    } else {
        folder = openSaveFolder(parentPath(path), &folderInfo);
        if (!folder)
            return refuse(InPlaceReason::Folder);
        name = QFile::encodeName(fileName(path));
        if (fstatat(folder->fd, name.constData(), &atPath, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse(InPlaceReason::NotRegular);
    }
    // A link at the path stays a link: the file at the end of its chain is replaced in its own
    // folder, under the checks below.
    for (int hops = 0; S_ISLNK(atPath.st_mode); ++hops) {
        if (hops == maxLinkHops || !followLinkAt(folder, name, &folderInfo, &atPath))
            return refuse(InPlaceReason::Link);
    }
    // The file must be the one opened.
    if (!S_ISREG(atPath.st_mode) || opened.st_ino != atPath.st_ino || opened.st_dev != atPath.st_dev)
        return refuse(InPlaceReason::NotRegular);
    // A file mounted over its path (another file system's, or a file of this one mounted there)
    // cannot be renamed over, and one mounted at another path is a second name of it.
    ReplacementBatch *batch = ReplacementBatch::current();
    const FileIdentity identity{quint64(opened.st_dev), quint64(opened.st_ino)};
    if (opened.st_dev != folderInfo.st_dev
        || (batch ? batch->mountedFiles(quint64(opened.st_dev)) : readMountedFiles(quint64(opened.st_dev)))
               .contains(identity))
        return refuse(InPlaceReason::Mounted);
    ReplacementBatch::FolderCheck check;
    const auto known = batch ? batch->m_folders.constFind(folder->identity)
                             : QHash<FileIdentity, ReplacementBatch::FolderCheck>::const_iterator();
    if (batch && known != batch->m_folders.cend()) {
        check = *known;
    } else {
        check.writable = faccessat(folder->fd, ".", W_OK | X_OK, 0) == 0;
        check.mode = folderInfo.st_mode;
        check.owner = folderInfo.st_uid;
        if (batch) {
            batch->m_folders.insert(folder->identity, check);
            // What a stopped save left here goes when the folder is saved again, once for the
            // writers of one save.
            if (check.writable && FolderListingCache::firstVisit(folder->path))
                removeSaveLeftovers(folder->path, folder->fd);
        }
    }
    if (!check.writable)
        return refuse(InPlaceReason::Folder);
    // In a sticky folder only the owner of the file or the folder may rename over the file.
    if ((check.mode & S_ISVTX) && me != 0 && opened.st_uid != me && check.owner != me)
        return refuse(InPlaceReason::Folder);
    if (why)
        *why = InPlaceReason::None;
    if (facts) {
        *facts = {qint64(opened.st_size), uint(opened.st_mode & 07777), uint(opened.st_uid),
                  uint(opened.st_gid), opened.st_atim, fileStateFrom(opened),
                  batch ? batch->shared(std::move(folder)) : std::move(folder), name};
    }
    return true;
}

void noteWrittenInPlace(QFileDevice *file, const ReplaceableFile *place, const QString &displayName)
{
    ReplacementBatch *batch = ReplacementBatch::current();
    if (!batch || !file || file->handle() < 0 || file->fileName().isEmpty())
        return;
    const std::optional<FileState> written = fileStateOf(file->handle());
    if (!written)
        return;
    std::shared_ptr<const SaveFolder> folder = place ? place->folder : nullptr;
    QByteArray name = place ? place->name : QByteArray();
    const QString path = absolutePath(file->fileName());
    if (!folder) {
        struct stat info {};
        folder = openSaveFolder(parentPath(path), &info);
        name = QFile::encodeName(fileName(path));
        if (!folder)
            return;
    }
    batch->makeRoomForFile();
    batch->add({-1, ReplacementBatch::pathOf(file->fileName()), batch->shared(std::move(folder)), name, {},
                displayName, *written, *written, {}, std::nullopt, 0, {}, -1});
}

namespace {
thread_local ReplacementProgress *currentReplacementProgress = nullptr;
} // namespace

ReplacementProgress::ReplacementProgress(Report report)
    : m_report(std::move(report)),
      m_outer(std::exchange(currentReplacementProgress, this))
{
}

ReplacementProgress::~ReplacementProgress()
{
    currentReplacementProgress = m_outer;
}

void ReplacementProgress::report(qint64 written, qint64 size, const QString &displayName)
{
    if (currentReplacementProgress && !currentReplacementProgress->m_report(written, size))
        throw Exception(FileReplacementCanceledTextId, {displayName}, false);
}

bool replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName, const ReplaceableFile &old)
{
    QFileDevice *file = overlay.source();
    const QString path = ReplacementBatch::pathOf(file->fileName());
    file->flush();
    if (!old.folder)
        throw Exception(FileReplacementCreateFailedTextId, {QString(), displayName, systemReason(EBADF)});
    const int folderFd = old.folder->fd;
    ReplacementBatch *batch = ReplacementBatch::current();
    if (batch)
        batch->makeRoomForFile();

    QByteArray temporaryName;
    int error = 0;
    int fd = createSaveTemporary(folderFd, decodedFileName(old.name), &temporaryName, &error);
    const QString temporary = withTrailingSlash(old.folder->path) + decodedFileName(temporaryName);
    if (fd < 0) {
        throw Exception(FileReplacementCreateFailedTextId,
                        {QDir::toNativeSeparators(temporary), displayName, systemReason(error)});
    }
    auto removeTemporary = qScopeGuard([&] {
        ::unlinkat(folderFd, temporaryName.constData(), 0);
        if (fd >= 0)
            ::close(fd);
    });
    const auto fail = [&](int error) {
        return Exception(FileReplacementWriteFailedTextId,
                         {QDir::toNativeSeparators(temporary), displayName, systemReason(error)});
    };
    // The whole room first: a full disk fails before a byte is written. It sets the size too.
    // Where the file system cannot reserve room the file grows as it is written: the C library's
    // stand-in for the reservation writes a byte into each block past the end, which some
    // drivers refuse.
    const qint64 size = overlay.size();
    if (size > 0 && ::fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS
        && errno != EINVAL)
        throw fail(errno);
    // What memory holds (new bytes, zeros, a small old file read whole) goes out in as few
    // writes as the system takes; the rest of the old file in blocks read one at a time.
    VectorWriter out(fd);
    QByteArray block;
    for (const EditOverlay::Piece &piece : overlay.pieces()) {
        ReplacementProgress::report(out.written(), size, displayName);
        if (piece.source == EditOverlay::NewBytes) {
            if (!out.add(piece.data(), piece.length))
                throw fail(errno);
            continue;
        }
        if (piece.source == EditOverlay::Zeros) {
            for (qint64 done = 0; done < piece.length;) {
                const qint64 length = qMin<qint64>(sizeof zeroBlock, piece.length - done);
                if (!out.add(zeroBlock, length))
                    throw fail(errno);
                done += length;
            }
            continue;
        }
        if (const char *held = overlay.heldSource(piece.source, piece.length)) {
            if (!out.add(held, piece.length))
                throw fail(errno);
            continue;
        }
        for (qint64 done = 0; done < piece.length;) {
            const qint64 length = qMin(blockSize, piece.length - done);
            if (!out.flush())
                throw fail(errno);
            block.resize(length);
            if (!overlay.readSource(piece.source + done, block.data(), length))
                throw Exception(FileReplacementWriteFailedTextId,
                                {QDir::toNativeSeparators(temporary), displayName, overlay.errorString()});
            if (!out.add(block.constData(), length) || !out.flush())
                throw fail(errno);
            done += length;
            ReplacementProgress::report(out.written(), size, displayName);
        }
    }
    if (!out.flush())
        throw fail(errno);
    if (out.written() != size)
        throw fail(EIO);

    // The old file's owner, group, permissions and extended attributes, as far as the system
    // lets this process give them (what it does not is reported once the file is in place);
    // the old access time, a new modification time as a write in place gives.
    AttributesNotGiven notGiven;
    if (const int error =
            giveFileAttributes(file->handle(), fd, old.owner, old.group, old.mode, &notGiven, saveMarkName))
        throw fail(error);
    const timespec times[2] = {old.accessTime, {0, UTIME_NOW}};
    futimens(fd, times);
    if (batch) {
        // On its way to the disk while the batch goes on; the batch waits for it.
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        const std::optional<FileState> written = fileStateOf(fd);
        if (!written)
            throw fail(errno);
        // The stream closes the old file before the batch puts the new one in its place: the
        // save's lock on it stays with the batch until then.
        const int oldFd = ::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0);
        if (oldFd < 0)
            throw fail(errno);
        batch->add({fd, path, old.folder, old.name, temporaryName, displayName, old.opened, *written,
                    notGiven.names, notGiven.group, old.group, {}, -1, oldFd});
        fd = -1;
        removeTemporary.dismiss();
        return false;
    }
    if (fdatasync(fd) != 0)
        throw fail(errno);
    int unreachable = 0;
    switch (placeHolds(*old.folder, old.name, old.opened, false, path, &unreachable)) {
    case Place::Holds:
        break;
    case Place::Changed:
        throw Exception(FileReplacementChangedTextId, {displayName}, false);
    case Place::Linked:
        throw Exception(FileReplacementLinkedTextId, {displayName}, false);
    case Place::OutOfReach:
        throw Exception(FileStatusFailedTextId, {displayName, systemReason(unreachable)});
    }
    // The new file stays open, and so locked, until it is in place; it loses the mark only
    // there, so that no stop leaves an unmarked copy under a temporary name.
    if (::renameat(folderFd, temporaryName.constData(), folderFd, old.name.constData()) != 0) {
        throw Exception(FileReplacementRenameFailedTextId,
                        {QDir::toNativeSeparators(temporary), displayName, systemReason(errno)});
    }
    removeTemporary.dismiss();
    dropSaveMarkInPlace(path, fd);
    // The device goes on with the new file, the one just put in place, whatever its path names
    // by now; the old one is gone with its last handle.
    const QIODevice::OpenMode mode = file->openMode();
    file->close();
    if (auto *regular = qobject_cast<RegularFile *>(file))
        regular->openSameFile(fd, mode);
    else
        file->open(mode);
    ::close(std::exchange(fd, -1));
    reportNotGiven(displayName, notGiven.names, notGiven.group, old.group);
    return true;
}

namespace {
thread_local ReplacementBatch *currentBatch = nullptr;
}

ReplacementBatch::ReplacementBatch()
    : m_outer(currentBatch),
      m_descriptorRoom(descriptorRoom())
{
    currentBatch = this;
    ++liveBatches;
}

ReplacementBatch::~ReplacementBatch()
{
    currentBatch = m_outer;
    --liveBatches;
    for (const Pending &pending : m_pending) {
        heldDescriptors -= pending.held;
        if (pending.oldFd >= 0)
            ::close(pending.oldFd);
        if (pending.fd < 0)
            continue;
        // A write in place never begun leaves the file as it was.
        if (pending.newSize < 0)
            ::unlinkat(pending.folder->fd, pending.temporaryName.constData(), 0);
        ::close(pending.fd);
    }
}

void ReplacementBatch::setBeforePlaceCheck(std::function<void(const QString &)> hook)
{
    beforePlaceCheck() = std::move(hook);
}

void ReplacementBatch::setAfterRename(std::function<void(const QString &)> hook)
{
    afterRename() = std::move(hook);
}

QString ReplacementBatch::pathOf(const QString &fileName)
{
    return cleanedPath(absolutePath(fileName));
}

ReplacementBatch *ReplacementBatch::current()
{
    return currentBatch;
}

std::shared_ptr<const SaveFolder> ReplacementBatch::shared(std::shared_ptr<const SaveFolder> folder)
{
    for (const Pending &pending : m_pending) {
        if (pending.folder && pending.folder->identity == folder->identity)
            return pending.folder;
    }
    return folder;
}

const QSet<FileIdentity> &ReplacementBatch::mountedFiles(quint64 device)
{
    auto known = m_mountedFiles.find(device);
    if (known == m_mountedFiles.end())
        known = m_mountedFiles.insert(device, readMountedFiles(device));
    return *known;
}

void ReplacementBatch::add(Pending pending)
{
    // Its own descriptor, the old file's that holds the lock, and its folder's, counted for each
    // file even where files share a folder.
    pending.held = (pending.fd >= 0 ? 1 : 0) + (pending.oldFd >= 0 ? 1 : 0) + (pending.folder ? 1 : 0);
    heldDescriptors += pending.held;
    m_pending.push_back(std::move(pending));
}

void ReplacementBatch::addInPlaceWrites(int fd, const QString &fileName, const FileState &opened,
                                        QList<InPlaceWrite> writes, qint64 size, const QString &displayName,
                                        const ReplaceableFile *place, const QString &walkTop)
{
    makeRoomForFile();
    Pending pending;
    if (place && place->folder) {
        pending.folder = shared(place->folder);
        pending.name = place->name;
    }
    pending.fd = fd;
    pending.path = pathOf(fileName);
    pending.displayName = displayName;
    pending.opened = opened;
    pending.state = opened;
    pending.writes = std::move(writes);
    pending.newSize = size;
    pending.walkTop = walkTop;
    add(std::move(pending));
}

void ReplacementBatch::makeRoomForFile()
{
    if (!m_pending.empty()
        && heldDescriptors.load() + DescriptorsPerWaitingFile > descriptorBudget(m_descriptorRoom))
        commitPending();
}

qsizetype ReplacementBatch::newFilesWaiting() const
{
    return std::count_if(m_pending.cbegin(), m_pending.cend(),
                         [](const Pending &pending) { return pending.fd >= 0 && pending.newSize < 0; });
}

bool ReplacementBatch::writtenInPlace(const QString &path) const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [&path](const Pending &pending) { return pending.fd < 0 && pending.path == path; });
}

QList<std::pair<QString, Exception>> ReplacementBatch::commit(QHash<QString, FileState> *placed)
{
    commitPending();
    // The next batch looks at its folders and mounts anew.
    m_folders.clear();
    m_mountedFiles.clear();
    if (placed)
        placed->insert(m_placed);
    m_placed.clear();
    return std::exchange(m_failures, {});
}

namespace {
// Puts the open files on the disk: a flush of each file makes the disk empty its cache once per
// file; when little else waits to be written, one flush of the whole file system does for all
// the files on it. A failure there is looked for file by file. Answers the error of each file
// (0 when it is on the disk).
std::vector<int> flushTogether(const std::vector<std::pair<int, FileState>> &files)
{
    std::vector<bool> flushed(files.size(), false);
    std::map<quint64, std::vector<size_t>> byFileSystem;
    for (size_t i = 0; i < files.size(); ++i)
        byFileSystem[files[i].second.identity.device].push_back(i);
    std::optional<qint64> waiting;
    for (const auto &group : byFileSystem) {
        const std::vector<size_t> &members = group.second;
        if (members.size() < 2 || !syncsWholeFileSystem(files[members.front()].first))
            continue;
        if (!waiting)
            waiting = bytesWaitingForDisk();
        qint64 ours = 0;
        for (size_t i : members)
            ours += files[i].second.size;
        if (*waiting < 0 || *waiting > ours + foreignDirtyLimit)
            continue;
        if (syncfs(files[members.front()].first) == 0) {
            for (size_t i : members)
                flushed[i] = true;
        }
    }
    std::vector<int> errors(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!flushed[i] && fdatasync(files[i].first) != 0)
            errors[i] = errno != 0 ? errno : EIO;
    }
    return errors;
}
} // namespace

void ReplacementBatch::writeInPlace(std::vector<Pending> &entries)
{
    // What each write destroys, as the journal keeps it.
    struct Going {
        Pending *entry;
        QList<InPlaceWrite> old;
        int error = 0;
        // Neither written nor put back: the journal keeps it.
        bool kept = false;
    };
    std::vector<Going> going;
    const auto release = qScopeGuard([&] {
        for (Pending &entry : entries) {
            ::close(entry.fd);
            heldDescriptors -= entry.held;
        }
    });
    const auto fail = [&](Going &file, int error) {
        file.error = error;
        m_failures.append(
            {file.entry->path,
             Exception(FileInPlaceWriteFailedTextId, {file.entry->displayName, systemReason(error)})});
    };
    for (Pending &entry : entries) {
        // Nothing is written over a file that another program wrote since it was opened, nor
        // over one that cannot be looked at.
        try {
            checkStillAsOpened(entry.fd, entry.opened, entry.folder.get(), entry.displayName);
        } catch (const Exception &e) {
            m_failures.append({entry.path, e});
            continue;
        }
        going.push_back({&entry, {}});
    }
    if (going.empty())
        return;
    RollbackJournal &journal = RollbackJournal::ofThisThread();
    journal.begin(going.front().entry->displayName);
    for (Going &file : going) {
        Pending &entry = *file.entry;
        const qint64 oldSize = entry.opened.size;
        // The room is taken before the journal notes the file as it stands: it changes the
        // file's time, by which a recovery tells another program's write.
        if (entry.newSize > oldSize
            && ::fallocate(entry.fd, FALLOC_FL_KEEP_SIZE, oldSize, entry.newSize - oldSize) != 0
            && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
            fail(file, errno);
        journal.addTarget(entry.fd, entry.path, entry.displayName, entry.walkTop);
        if (file.error != 0)
            continue;
        QList<InPlaceWrite> kept = entry.writes;
        // The old end that a shorter file loses is written over too, as far as the journal sees it.
        if (entry.newSize < oldSize)
            kept.append({entry.newSize, QByteArray(oldSize - entry.newSize, '\0')});
        for (const InPlaceWrite &write : std::as_const(kept)) {
            const qint64 n = qMin<qint64>(write.bytes.size(), oldSize - write.at);
            if (n <= 0)
                continue;
            QByteArray old(n, Qt::Uninitialized);
            if (!readAllAt(entry.fd, old.data(), n, write.at)) {
                fail(file, errno);
                break;
            }
            QByteArray payload;
            RollbackJournal::putU64(payload, quint64(write.at));
            journal.append(RollbackJournal::Bytes, payload + old);
            file.old.append({write.at, std::move(old)});
        }
        // What each write puts there, for a recovery to tell the file from one changed since.
        for (const InPlaceWrite &write : std::as_const(entry.writes))
            journal.appendWritten(int(&file - going.data()), write.at, write.bytes.constData(),
                                  write.bytes.size());
        if (entry.newSize != oldSize) {
            QByteArray payload;
            RollbackJournal::putU64(payload, quint64(entry.newSize));
            journal.append(RollbackJournal::Size, payload);
        }
    }
    try {
        journal.sync();
    } catch (const Exception &e) {
        // Nothing is written without its journal; each file is named with the reason.
        journal.end();
        for (Going &file : going) {
            if (file.error != 0)
                continue;
            m_failures.append(
                {file.entry->path,
                 &file == &going.front()
                     ? e
                     : Exception(e.code,
                                 {file.entry->displayName, e.arguments.value(1), e.arguments.value(2)})});
            file.error = EIO;
        }
        return;
    }
    // Written, behind the old end first; a file whose write fails is put back at once. One that
    // cannot be put back whole keeps the journal, for the next start to finish it.
    const auto putBack = [&](Going &file, int error) {
        // Noted with the journal's next flush, where one that keeps the file names it done or not.
        QByteArray undoing;
        RollbackJournal::putU32(undoing, quint32(&file - going.data()));
        journal.append(RollbackJournal::Undoing, undoing);
        bool back = true;
        for (const InPlaceWrite &old : std::as_const(file.old))
            back = back && writeAllAt(file.entry->fd, old.bytes.constData(), old.bytes.size(), old.at);
        back = back && ::ftruncate(file.entry->fd, file.entry->opened.size) == 0
            && ::fdatasync(file.entry->fd) == 0;
        if (back) {
            fail(file, error);
            return;
        }
        file.error = error;
        file.kept = true;
        m_failures.append({file.entry->path, Exception(RollbackPutBackFailedTextId,
                                                        {file.entry->displayName, systemReason(error),
                                                         QDir::toNativeSeparators(journal.path())})});
    };
    std::vector<std::pair<int, FileState>> written;
    std::vector<Going *> writtenFiles;
    for (Going &file : going) {
        if (file.error != 0)
            continue;
        Pending &entry = *file.entry;
        const qint64 oldSize = entry.opened.size;
        bool ok = true;
        RollbackJournal::beforeJournalledChange();
        for (const bool behindOldEnd : {true, false}) {
            for (const InPlaceWrite &write : std::as_const(entry.writes)) {
                if (ok && (write.at >= oldSize) == behindOldEnd)
                    ok = writeAllAt(entry.fd, write.bytes.constData(), write.bytes.size(), write.at);
            }
        }
        if (ok && entry.newSize < oldSize)
            ok = ::ftruncate(entry.fd, entry.newSize) == 0;
        if (!ok) {
            putBack(file, errno);
            continue;
        }
        written.push_back({entry.fd, fileStateOf(entry.fd).value_or(entry.opened)});
        writtenFiles.push_back(&file);
    }
    const std::vector<int> errors = flushTogether(written);
    for (size_t i = 0; i < writtenFiles.size(); ++i) {
        Going &file = *writtenFiles[i];
        if (errors[i] != 0) {
            putBack(file, errors[i]);
            continue;
        }
        file.entry->state = written[i].second;
        m_placed.insert(file.entry->path, written[i].second);
    }
    // The journal ends on the disk before a file counts as saved: a file it would put back is
    // not saved. Where one waits to be put back, the journal stays for it alone.
    const bool keep = std::any_of(going.cbegin(), going.cend(), [](const Going &file) { return file.kept; });
    try {
        if (keep) {
            for (size_t i = 0; i < going.size(); ++i) {
                if (going[i].kept)
                    continue;
                QByteArray payload;
                RollbackJournal::putU32(payload, quint32(i));
                journal.append(RollbackJournal::TargetDone, payload);
            }
            journal.sync();
            journal.abandon();
        } else {
            journal.end(true);
        }
    } catch (const Exception &e) {
        // Said for the file the journal names; each other one is named with the same reason.
        journal.abandon();
        bool named = false;
        for (Going &file : going) {
            if (file.error != 0)
                continue;
            file.error = EIO;
            m_placed.remove(file.entry->path);
            const bool same = !named && e.arguments.value(0).toString() == file.entry->displayName;
            named = named || same;
            const QVariantList arguments{file.entry->displayName, e.arguments.value(1), e.arguments.value(2)};
            m_failures.append(
                {file.entry->path, same ? e : Exception(RollbackJournalNotEndedWrittenTextId, arguments)});
        }
    }
    // Saved for good only now: a stop before the journal's end puts every file back.
    if (m_placedNow) {
        for (const Going *file : writtenFiles) {
            if (file->error == 0)
                m_placedNow(file->entry->path);
        }
    }
}

void ReplacementBatch::commitPending()
{
    std::vector<Pending> pending;
    pending.swap(m_pending);
    // The writes in place that waited go first, under their journal.
    std::vector<Pending> inPlace;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->newSize >= 0) {
            inPlace.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    writeInPlace(inPlace);
    // Saved; another program that changed the file since is told of, as for any file written in
    // place.
    for (const Pending &entry : inPlace) {
        const auto placed = m_placed.constFind(entry.path);
        if (entry.folder && placed != m_placed.cend() && *placed == entry.state
            && placeHolds(*entry.folder, entry.name, entry.state, true, entry.path) != Place::Holds)
            m_failures.append({entry.path, Exception(FileChangedAfterWriteTextId, {entry.displayName}, false)});
    }
    // Every new file on the disk before any rename.
    std::vector<std::pair<int, FileState>> newFiles;
    std::vector<size_t> newFileEntries;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].fd >= 0) {
            newFiles.push_back({pending[i].fd, pending[i].state});
            newFileEntries.push_back(i);
        }
    }
    const std::vector<int> errors = flushTogether(newFiles);
    std::vector<bool> flushed(pending.size(), false);
    const auto temporaryOf = [](const Pending &entry) {
        return QDir::toNativeSeparators(withTrailingSlash(entry.folder->path) + decodedFileName(entry.temporaryName));
    };
    for (size_t k = 0; k < newFileEntries.size(); ++k) {
        const Pending &entry = pending[newFileEntries[k]];
        flushed[newFileEntries[k]] = errors[k] == 0;
        if (errors[k] != 0) {
            m_failures.append({entry.path,
                               Exception(FileReplacementWriteFailedTextId,
                                         {temporaryOf(entry), entry.displayName, systemReason(errors[k])})});
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        Pending &entry = pending[i];
        const bool inPlace = entry.fd < 0;
        const int folderFd = entry.folder->fd;
        // The new file stays open, and so locked, until it is in place or gone; so does the
        // old one.
        const auto release = qScopeGuard([&] {
            if (!inPlace)
                ::close(entry.fd);
            if (entry.oldFd >= 0)
                ::close(entry.oldFd);
            heldDescriptors -= entry.held;
        });
        if (!inPlace && !flushed[i]) {
            ::unlinkat(folderFd, entry.temporaryName.constData(), 0);
            continue;
        }
        // Another program's version of the file, written since it was opened, stays; the file is
        // reported as changed. One written in place was saved, and then changed. A file that got
        // another name keeps it. One that cannot be reached is named with the system's reason.
        int unreachable = 0;
        const Place place = placeHolds(*entry.folder, entry.name, inPlace ? entry.state : entry.opened,
                                       inPlace, entry.path, &unreachable);
        if (inPlace) {
            if (place != Place::Holds)
                m_failures.append(
                    {entry.path, Exception(FileChangedAfterWriteTextId, {entry.displayName}, false)});
            m_placed.insert(entry.path, entry.state);
            continue;
        }
        if (place == Place::OutOfReach) {
            m_failures.append(
                {entry.path,
                 Exception(FileStatusFailedTextId, {entry.displayName, systemReason(unreachable)})});
            ::unlinkat(folderFd, entry.temporaryName.constData(), 0);
            continue;
        }
        if (place != Place::Holds) {
            m_failures.append({entry.path,
                               Exception(place == Place::Linked ? FileReplacementLinkedTextId
                                                                : FileReplacementChangedTextId,
                                         {entry.displayName}, false)});
            ::unlinkat(folderFd, entry.temporaryName.constData(), 0);
            continue;
        }
        if (::renameat(folderFd, entry.temporaryName.constData(), folderFd, entry.name.constData()) == 0) {
            dropSaveMarkInPlace(entry.path, entry.fd);
            // The rename and the mark's removal changed the file's change time: its state is
            // the one it has in place.
            m_placed.insert(entry.path, fileStateOf(entry.fd).value_or(entry.state));
            if (m_placedNow)
                m_placedNow(entry.path);
            reportNotGiven(entry.displayName, entry.attributesNotKept, entry.groupNotKept, entry.oldGroup);
            continue;
        }
        const int error = errno;
        m_failures.append({entry.path, Exception(FileReplacementRenameFailedTextId,
                                                 {temporaryOf(entry), entry.displayName, systemReason(error)})});
        ::unlinkat(folderFd, entry.temporaryName.constData(), 0);
    }
}
