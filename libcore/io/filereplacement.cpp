#include "libcore/io/filereplacement.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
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

bool writeAll(int fd, const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, data, size_t(n));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        n -= written;
    }
    return true;
}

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

bool canReplaceFile(QFileDevice *file)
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
    const uid_t me = geteuid();
    if (me != 0 && opened.st_uid != me)
        return false;
    const QByteArray folder = QFile::encodeName(parentPath(path));
    struct stat folderInfo {};
    if (access(folder.constData(), W_OK | X_OK) != 0 || stat(folder.constData(), &folderInfo) != 0)
        return false;
    // In a sticky folder only the owner of the file or the folder may rename over the file.
    return !(folderInfo.st_mode & S_ISVTX) || me == 0 || opened.st_uid == me || folderInfo.st_uid == me;
}

bool replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName)
{
    QFileDevice *file = overlay.source();
    const QString path = ReplacementBatch::pathOf(file->fileName());
    const QByteArray encodedPath = QFile::encodeName(path);
    struct stat old {};
    file->flush();
    if (fstat(file->handle(), &old) != 0)
        throw Exception(FileReplacementCreateFailedTextId, {QString(), displayName, systemReason(errno)});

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

    // The whole room first: a full disk fails before a byte is written.
    const qint64 size = overlay.size();
    if (size > 0) {
        const int rc = posix_fallocate(fd, 0, size);
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
            throw fail(rc);
    }
    QByteArray block;
    QByteArray zeros;
    for (const EditOverlay::Piece &piece : overlay.pieces()) {
        if (piece.source == EditOverlay::NewBytes) {
            if (!writeAll(fd, piece.bytes.constData(), piece.length))
                throw fail(errno);
            continue;
        }
        for (qint64 done = 0; done < piece.length;) {
            const qint64 length = qMin(blockSize, piece.length - done);
            const char *data = nullptr;
            if (piece.source == EditOverlay::Zeros) {
                if (zeros.size() < length)
                    zeros = QByteArray(length, '\0');
                data = zeros.constData();
            } else {
                block.resize(length);
                if (!overlay.readSource(piece.source + done, block.data(), length))
                    throw Exception(FileReplacementWriteFailedTextId, {QDir::toNativeSeparators(temporary),
                                                                      displayName, overlay.errorString()});
                data = block.constData();
            }
            if (!writeAll(fd, data, length))
                throw fail(errno);
            done += length;
        }
    }
    if (ftruncate(fd, size) != 0)
        throw fail(errno);

    // The old file's owner where we may give it (its group where we belong to it), then its
    // permissions, which a change of owner may have cut; the old access time, a new
    // modification time as a write in place gives.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // The new file keeps our group.
    }
    if (fchmod(fd, old.st_mode & 07777) != 0)
        throw fail(errno);
    const timespec times[2] = {old.st_atim, {0, UTIME_NOW}};
    futimens(fd, times);
    if (ReplacementBatch *batch = ReplacementBatch::current()) {
        // On its way to the disk while the batch goes on; the batch waits for it.
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        batch->m_pending.push_back({fd, path, temporary, displayName});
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

QList<std::pair<QString, Exception>> ReplacementBatch::commit()
{
    QList<std::pair<QString, Exception>> failures;
    std::vector<Pending> pending;
    pending.swap(m_pending);
    // Every new file on the disk before any rename. A flush of each file makes the disk empty
    // its cache once per file; when little else waits to be written, one flush of the whole
    // file system does for all the files on it. A failure there is looked for file by file.
    std::vector<bool> flushed(pending.size(), false);
    std::map<dev_t, std::vector<size_t>> byFileSystem;
    for (size_t i = 0; i < pending.size(); ++i) {
        struct stat info {};
        byFileSystem[fstat(pending[i].fd, &info) == 0 ? info.st_dev : dev_t(-1)].push_back(i);
    }
    std::optional<qint64> waiting;
    for (const auto &[device, members] : byFileSystem) {
        if (members.size() < 2 || device == dev_t(-1) || !syncsWholeFileSystem(pending[members.front()].fd))
            continue;
        if (!waiting)
            waiting = bytesWaitingForDisk();
        qint64 ours = 0;
        for (size_t i : members) {
            struct stat info {};
            if (fstat(pending[i].fd, &info) == 0)
                ours += qint64(info.st_size);
        }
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
        if (flushed[i] && ::rename(temporary.constData(), QFile::encodeName(entry.path).constData()) == 0)
            continue;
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
