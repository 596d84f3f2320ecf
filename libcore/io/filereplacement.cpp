#include "libcore/io/filereplacement.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/fileattributes.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"

namespace {

// The temporary file is ".<name>" + this + six random letters or digits, in the same folder.
const QLatin1String temporaryMark(".melotaxonic-save-");
constexpr int randomLength = 6;
// Bytes of a file name the system allows.
constexpr qsizetype nameMax = 255;

QString temporaryPathFor(const QString &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < randomLength; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    QString name = fileName(path);
    const qsizetype room = nameMax - 1 - temporaryMark.size() - randomLength;
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return withTrailingSlash(parentPath(path)) + u'.' + name + temporaryMark + random;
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

bool canReplaceFile(QFileDevice *file, ReplaceableFile *facts)
{
    if (!file || file->handle() < 0 || file->fileName().isEmpty())
        return false;
    struct stat opened {};
    struct stat atPath {};
    const QString path = absolutePath(file->fileName());
    if (fstat(file->handle(), &opened) != 0 || lstat(QFile::encodeName(path).constData(), &atPath) != 0)
        return false;
    // A link at the path would become a file; a second link would keep the old data.
    if (!S_ISREG(opened.st_mode) || !S_ISREG(atPath.st_mode) || opened.st_ino != atPath.st_ino
        || opened.st_dev != atPath.st_dev || opened.st_nlink != 1)
        return false;
    const uid_t me = effectiveUser();
    if ((me != 0 && opened.st_uid != me) || !canGiveFileAttributes(file->handle(), uint(opened.st_gid)))
        return false;
    const QByteArray folder = QFile::encodeName(parentPath(path));
    ReplacementBatch *batch = ReplacementBatch::current();
    ReplacementBatch::FolderCheck check;
    const auto known = batch ? batch->m_folders.constFind(folder)
                             : QHash<QByteArray, ReplacementBatch::FolderCheck>::const_iterator();
    if (batch && known != batch->m_folders.cend()) {
        check = *known;
    } else {
        struct stat folderInfo {};
        check.writable =
            access(folder.constData(), W_OK | X_OK) == 0 && stat(folder.constData(), &folderInfo) == 0;
        check.mode = folderInfo.st_mode;
        check.owner = folderInfo.st_uid;
        if (batch)
            batch->m_folders.insert(folder, check);
    }
    if (!check.writable)
        return false;
    // In a sticky folder only the owner of the file or the folder may rename over the file.
    if ((check.mode & S_ISVTX) && me != 0 && opened.st_uid != me && check.owner != me)
        return false;
    if (facts) {
        *facts = {qint64(opened.st_size), uint(opened.st_mode & 07777), uint(opened.st_uid),
                  uint(opened.st_gid), opened.st_atim};
    }
    return true;
}

bool replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName,
                     const ReplaceableFile *known)
{
    QFileDevice *file = overlay.source();
    const QString path = ReplacementBatch::pathOf(file->fileName());
    const QByteArray encodedPath = QFile::encodeName(path);
    file->flush();
    ReplaceableFile old;
    if (known) {
        old = *known;
    } else {
        struct stat info {};
        if (fstat(file->handle(), &info) != 0)
            throw Exception(FileReplacementCreateFailedTextId, {QString(), displayName, systemReason(errno)});
        old = {qint64(info.st_size), uint(info.st_mode & 07777), uint(info.st_uid), uint(info.st_gid),
               info.st_atim};
    }

    QString temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryPathFor(path);
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        throw Exception(FileReplacementCreateFailedTextId,
                        {QDir::toNativeSeparators(temporary), displayName, systemReason(errno)});
    }
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    auto removeTemporary = qScopeGuard([&] {
        if (fd >= 0)
            ::close(fd);
        ::unlink(encodedTemporary.constData());
    });
    const auto fail = [&](int error) {
        return Exception(FileReplacementWriteFailedTextId,
                         {QDir::toNativeSeparators(temporary), displayName, systemReason(error)});
    };

    // The whole room first: a full disk fails before a byte is written. It sets the size too.
    const qint64 size = overlay.size();
    if (size > 0) {
        const int rc = posix_fallocate(fd, 0, size);
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
            throw fail(rc);
    }
    // What memory holds (new bytes, zeros, a small old file read whole) goes out in as few
    // writes as the system takes; the rest of the old file in blocks read one at a time.
    VectorWriter out(fd);
    QByteArray block;
    for (const EditOverlay::Piece &piece : overlay.pieces()) {
        if (piece.source == EditOverlay::NewBytes) {
            if (!out.add(piece.bytes.constData(), piece.length))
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
        }
    }
    if (!out.flush())
        throw fail(errno);
    if (out.written() != size)
        throw fail(EIO);

    // The old file's owner, group, permissions and extended attributes, which the checks
    // found we may give; the old access time, a new modification time as a write in place gives.
    if (const int error = giveFileAttributes(file->handle(), fd, old.owner, old.group, old.mode))
        throw fail(error);
    const timespec times[2] = {old.accessTime, {0, UTIME_NOW}};
    futimens(fd, times);
    if (ReplacementBatch *batch = ReplacementBatch::current()) {
        // On its way to the disk while the batch goes on; the batch waits for it. What the file
        // is now is what the path holds once the batch has renamed it.
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        struct stat written {};
        if (fstat(fd, &written) != 0)
            throw fail(errno);
        batch->m_pending.push_back(
            {fd, path, temporary, displayName,
             FileState{FileIdentity{quint64(written.st_dev), quint64(written.st_ino)},
                       qint64(written.st_size),
                       qint64(written.st_mtim.tv_sec) * 1000000000 + written.st_mtim.tv_nsec}});
        fd = -1;
        removeTemporary.dismiss();
        return false;
    }
    if (fdatasync(fd) != 0)
        throw fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        throw fail(errno);
    if (::rename(encodedTemporary.constData(), encodedPath.constData()) != 0) {
        throw Exception(FileReplacementRenameFailedTextId,
                        {QDir::toNativeSeparators(temporary), displayName, systemReason(errno)});
    }
    removeTemporary.dismiss();

    // The device goes on with the new file; the old one is gone with its last handle.
    const QIODevice::OpenMode mode = file->openMode();
    file->close();
    file->open(mode);
    return true;
}

namespace {
thread_local ReplacementBatch *currentBatch = nullptr;
}

ReplacementBatch::ReplacementBatch()
    : m_outer(currentBatch)
{
    currentBatch = this;
}

ReplacementBatch::~ReplacementBatch()
{
    currentBatch = m_outer;
    for (const Pending &pending : m_pending) {
        ::close(pending.fd);
        ::unlink(QFile::encodeName(pending.temporary).constData());
    }
}

QString ReplacementBatch::pathOf(const QString &fileName)
{
    return QDir::cleanPath(absolutePath(fileName));
}

ReplacementBatch *ReplacementBatch::current()
{
    return currentBatch;
}

QList<std::pair<QString, Exception>> ReplacementBatch::commit(QHash<QString, FileState> *placed)
{
    QList<std::pair<QString, Exception>> failures;
    std::vector<Pending> pending;
    pending.swap(m_pending);
    // The next batch looks at its folders anew.
    m_folders.clear();
    // Every new file on the disk before any rename. A flush of each file makes the disk empty
    // its cache once per file; when little else waits to be written, one flush of the whole
    // file system does for all the files on it. A failure there is looked for file by file.
    std::vector<bool> flushed(pending.size(), false);
    std::map<quint64, std::vector<size_t>> byFileSystem;
    for (size_t i = 0; i < pending.size(); ++i)
        byFileSystem[pending[i].state.identity.device].push_back(i);
    std::optional<qint64> waiting;
    for (const auto &group : byFileSystem) {
        const std::vector<size_t> &members = group.second;
        if (members.size() < 2 || !syncsWholeFileSystem(pending[members.front()].fd))
            continue;
        if (!waiting)
            waiting = bytesWaitingForDisk();
        qint64 ours = 0;
        for (size_t i : members)
            ours += pending[i].state.size;
        if (*waiting < 0 || *waiting > ours + foreignDirtyLimit)
            continue;
        if (syncfs(pending[members.front()].fd) == 0) {
            for (size_t i : members)
                flushed[i] = true;
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        Pending &entry = pending[i];
        const bool synced = flushed[i] || fdatasync(entry.fd) == 0;
        const int error = errno;
        const bool closed = ::close(entry.fd) == 0;
        const int closeError = errno;
        entry.fd = -1;
        flushed[i] = synced && closed;
        if (!flushed[i]) {
            failures.append({entry.path, Exception(FileReplacementWriteFailedTextId,
                                                   {QDir::toNativeSeparators(entry.temporary), entry.displayName,
                                                    systemReason(synced ? closeError : error)})});
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending &entry = pending[i];
        const QByteArray temporary = QFile::encodeName(entry.temporary);
        if (flushed[i] && ::rename(temporary.constData(), QFile::encodeName(entry.path).constData()) == 0) {
            if (placed)
                placed->insert(entry.path, entry.state);
            continue;
        }
        if (flushed[i]) {
            const int error = errno;
            failures.append({entry.path, Exception(FileReplacementRenameFailedTextId,
                                                   {QDir::toNativeSeparators(entry.temporary), entry.displayName,
                                                    systemReason(error)})});
        }
        ::unlink(temporary.constData());
    }
    return failures;
}
