#include "libcore/io/folderwalk.h"
#include "libcore/io/rollbackjournal.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/iostreamjournal.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/platform/userfolders.h"
#include "libcore/util/checksum.h"

namespace {

const char magic[8] = {'M', 'E', 'L', 'O', 'R', 'B', 'J', '1'};
// Where the header's state stands: 1 while the write goes on, 0 once it is done.
constexpr qint64 stateOffset = sizeof magic;
const QLatin1String journalSuffix(".journal");
// A record: type (4 bytes), payload length (8), payload, check (8).
constexpr qint64 recordHead = 12;
constexpr qint64 recordTail = 8;
// No journal names a path longer than this, nor holds a record longer than this (the bytes a
// cut removes included): anything longer is not a record of ours.
constexpr quint32 maxPathLength = 64 * 1024;
constexpr quint64 maxPayload = quint64(1) << 40;

quint64 recordCheck(quint64 seed, quint32 type, quint64 length, const char *payload)
{
    QByteArray head;
    RollbackJournal::putU64(head, seed);
    RollbackJournal::putU32(head, type);
    RollbackJournal::putU64(head, length);
    const quint64 a = fastDigest(head.constData(), head.size());
    const quint64 b = fastDigest(payload, qsizetype(length));
    return a ^ (b * 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
}

// Makes the missing levels of the folder, private to the user, and checks that the folder is the
// user's own: a journal names files to write into, and nobody else may put one there.
int ensurePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        const QString parent = parentPath(path);
        if (!parent.isEmpty() && parent != path && !isRootPath(path)) {
            if (const int error = ensurePrivateFolder(parent); error != 0 && error != EEXIST)
                return error;
        }
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (::lstat(name.constData(), &info) != 0)
            return errno;
    }
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return 0;
}

// Opens the folder, never through a link, and checks the folder opened: the user's own, written
// by nobody else. Answers the descriptor, or sets the error.
FileDescriptor openOwnFolder(const QString &path, int *error)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid()) {
        *error = errno;
        return fd;
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) {
        *error = errno;
        return FileDescriptor();
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        *error = EACCES;
        return FileDescriptor();
    }
    return fd;
}

std::function<void()> &journalledChangeHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

bool writeAllAt(int fd, const char *data, qint64 n, qint64 at)
{
    for (qint64 done = 0; done < n;) {
        const ssize_t written = ::pwrite(fd, data + done, size_t(n - done), off_t(at + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

bool readAllAt(int fd, char *data, qint64 n, qint64 at)
{
    for (qint64 done = 0; done < n;) {
        const ssize_t got = ::pread(fd, data + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += got;
    }
    return true;
}

void RollbackJournal::beforeJournalledChange()
{
    if (const auto &hook = journalledChangeHook())
        hook();
}

void RollbackJournal::setBeforeJournalledChange(std::function<void()> hook)
{
    journalledChangeHook() = std::move(hook);
}

void RollbackJournal::putU32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

void RollbackJournal::putU64(QByteArray &out, quint64 value)
{
    const quint64 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

quint32 RollbackJournal::u32At(const QByteArray &in, qsizetype at)
{
    if (at < 0 || at + 4 > in.size())
        return 0;
    return qFromLittleEndian<quint32>(in.constData() + at);
}

quint64 RollbackJournal::u64At(const QByteArray &in, qsizetype at)
{
    if (at < 0 || at + 8 > in.size())
        return 0;
    return qFromLittleEndian<quint64>(in.constData() + at);
}

QString RollbackJournal::folder()
{
    return withTrailingSlash(stateBaseDirectory()) + QStringLiteral("melotaxonic/journal");
}

RollbackJournal &RollbackJournal::ofThisThread()
{
    thread_local RollbackJournal journal;
    return journal;
}

RollbackJournal::~RollbackJournal()
{
    release();
}

void RollbackJournal::release()
{
    if (m_fd < 0)
        return;
    // A journal that holds nothing goes: a thread's own with the thread, one read back once
    // its files are put back.
    if (!m_active && m_removeWhenEnded)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool RollbackJournal::canKeep()
{
    if (m_fd >= 0)
        return true;
    if (m_active)
        return false;
    try {
        openFile();
    } catch (const Exception &) {
        return false;
    }
    return true;
}

void RollbackJournal::begin(const QString &displayName)
{
    m_active = true;
    m_displayName = displayName;
    m_headerWritten = false;
    m_pending.clear();
    m_seed = QRandomGenerator::system()->generate64();
    QByteArray bytes(magic, sizeof magic);
    putU32(bytes, 1);
    putU64(bytes, m_seed);
    putU64(bytes, fastDigest(bytes.constData(), bytes.size()));
    m_headerBytes = bytes;
    m_end = bytes.size();
}

void RollbackJournal::addTarget(int fd, const QString &path, const QString &displayName)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        info = {};
    m_displayName = displayName;
    QByteArray payload;
    putU64(payload, quint64(info.st_dev));
    putU64(payload, quint64(info.st_ino));
    putU64(payload, quint64(info.st_size));
    putU64(payload, quint64(info.st_atim.tv_sec));
    putU64(payload, quint64(info.st_atim.tv_nsec));
    putU64(payload, quint64(info.st_mtim.tv_sec));
    putU64(payload, quint64(info.st_mtim.tv_nsec));
    payload += QFile::encodeName(absolutePath(path));
    append(Target, payload);
}

void RollbackJournal::resume(int journalFd, const RollbackJournalContents &contents, qint64 end)
{
    m_fd = journalFd;
    m_path = contents.journalPath;
    m_removeWhenEnded = true;
    m_resumed = true;
    m_active = true;
    m_headerWritten = true;
    m_displayName =
        contents.targets.isEmpty() ? QString() : QDir::toNativeSeparators(contents.targets.last().filePath);
    m_seed = contents.seed;
    m_end = end;
    m_pending.clear();
}

void RollbackJournal::append(Record type, const QByteArray &payload)
{
    if (!m_active)
        return;
    putU32(m_pending, type);
    putU64(m_pending, quint64(payload.size()));
    m_pending += payload;
    putU64(m_pending, recordCheck(m_seed, type, quint64(payload.size()), payload.constData()));
}

void RollbackJournal::fail(int error)
{
    // Nothing more is kept: whatever the write in place did so far is undone from memory, and
    // a journal that stops here must not undo it a second time. One read back stays as it is.
    if (m_headerWritten && m_fd >= 0 && !m_resumed) {
        const char finished[4] = {};
        writeAllAt(m_fd, finished, sizeof finished, stateOffset);
    }
    m_headerWritten = false;
    m_active = false;
    m_pending.clear();
    throw Exception(RollbackJournalUnavailableTextId,
                    {m_displayName, QDir::toNativeSeparators(folder()), qt_error_string(error)});
}

void RollbackJournal::openFile()
{
    const QString where = folder();
    if (const int error = ensurePrivateFolder(where))
        fail(error);
    int folderError = 0;
    const FileDescriptor folderFd = openOwnFolder(where, &folderError);
    if (!folderFd.isValid())
        fail(folderError);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = QStringLiteral("%1-%2")
                                    .arg(::getpid())
                                    .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                    .toLatin1()
            + QByteArray(journalSuffix.data(), journalSuffix.size());
        const QString path = withTrailingSlash(where) + decodedFileName(name);
        const int fd = ::openat(folderFd.get(), name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
        }
        // Held while the thread lives: a recovery leaves alone what a running program writes.
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folderFd.get(), name.constData(), 0);
            fail(error);
        }
        // The new name reaches the disk before anything counts on it.
        if (::fsync(folderFd.get()) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folderFd.get(), name.constData(), 0);
            fail(error);
        }
        m_fd = fd;
        m_path = path;
        m_removeWhenEnded = true;
        return;
    }
    fail(EEXIST);
}

void RollbackJournal::sync()
{
    if (!m_active || (m_headerWritten && m_pending.isEmpty()))
        return;
    if (m_fd < 0)
        openFile();
    if (!m_headerWritten && !writeAllAt(m_fd, m_headerBytes.constData(), m_headerBytes.size(), 0))
        fail(errno);
    if (!writeAllAt(m_fd, m_pending.constData(), m_pending.size(), m_end))
        fail(errno);
    if (::fdatasync(m_fd) != 0)
        fail(errno);
    m_end += m_pending.size();
    m_pending.clear();
    m_headerWritten = true;
}

void RollbackJournal::end()
{
    if (!m_active)
        return;
    m_active = false;
    m_pending.clear();
    // Not flushed: the next write of this thread's journal, or its removal, follows soon, and a
    // header that a power loss brings back only puts the file back as it was before the save.
    if (m_headerWritten && m_fd >= 0) {
        const char finished[4] = {};
        writeAllAt(m_fd, finished, sizeof finished, stateOffset);
    }
    m_headerWritten = false;
}

void RollbackJournal::abandon()
{
    if (m_fd >= 0) {
        // Unlocked, it is what a stopped program leaves: the next recovery takes it.
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }
    m_active = false;
    m_headerWritten = false;
    m_pending.clear();
}

std::optional<RollbackJournalContents> RollbackJournal::read(int fd, const QString &journalPath, qint64 *end)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    const qint64 size = info.st_size;
    // Magic, state, seed and the header's check.
    constexpr qint64 headerSize = sizeof magic + 4 + 8 + 8;
    QByteArray header(headerSize, Qt::Uninitialized);
    if (size < headerSize || !readAllAt(fd, header.data(), headerSize, 0)
        || std::memcmp(header.constData(), magic, sizeof magic) != 0 || u32At(header, stateOffset) != 1
        || fastDigest(header.constData(), headerSize - 8) != u64At(header, headerSize - 8))
        return std::nullopt;
    RollbackJournalContents contents;
    contents.journalPath = journalPath;
    contents.seed = u64At(header, stateOffset + 4);
    // The records up to the first that is not whole or not of this journal.
    qint64 at = headerSize;
    while (at + recordHead + recordTail <= size) {
        QByteArray recordHeader(recordHead, Qt::Uninitialized);
        if (!readAllAt(fd, recordHeader.data(), recordHead, at))
            break;
        const quint32 type = u32At(recordHeader, 0);
        const quint64 length = u64At(recordHeader, 4);
        if (type < Target || type > TargetDone || length > maxPayload
            || qint64(length) > size - at - recordHead - recordTail)
            break;
        QByteArray payload(qsizetype(length), Qt::Uninitialized);
        char check[8];
        if (!readAllAt(fd, payload.data(), qint64(length), at + recordHead)
            || !readAllAt(fd, check, sizeof check, at + recordHead + qint64(length)))
            break;
        if (qFromLittleEndian<quint64>(check)
            != recordCheck(contents.seed, type, length, payload.constData()))
            break;
        at += recordHead + qint64(length) + recordTail;
        if (type == Target) {
            constexpr qsizetype fixed = 7 * 8;
            if (payload.size() <= fixed || payload.size() - fixed > qsizetype(maxPathLength))
                break;
            RollbackJournalContents::Target target;
            target.device = u64At(payload, 0);
            target.inode = u64At(payload, 8);
            target.startSize = qint64(u64At(payload, 16));
            target.accessTime = {time_t(u64At(payload, 24)), long(u64At(payload, 32))};
            target.modifiedTime = {time_t(u64At(payload, 40)), long(u64At(payload, 48))};
            target.filePath = decodedFileName(payload.mid(fixed));
            if (target.startSize < 0)
                break;
            contents.targets.append(target);
            continue;
        }
        // The undo records and the end of a target name it; the others belong to the last one.
        qsizetype index = contents.targets.size() - 1;
        if (type == UndoRound || type == UndoDone || type == TargetDone)
            index = qsizetype(u32At(payload, 0));
        if (index < 0 || index >= contents.targets.size())
            break;
        if (type == TargetDone)
            contents.targets[index].done = true;
        else
            contents.targets[index].entries.append({type, payload});
    }
    if (end)
        *end = at;
    return contents;
}

int recoverRollbackJournals()
{
    const QString where = RollbackJournal::folder();
    // A folder that is not the user's own is never read: its journals could name any file.
    int folderError = 0;
    const FileDescriptor folder = openOwnFolder(where, &folderError);
    if (!folder.isValid())
        return 0;
    const int folderFd = folder.get();
    QList<QByteArray> names;
    {
        const int listFd = ::dup(folderFd);
        DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return 0;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.endsWith(journalSuffix.data()) && !name.startsWith('.'))
                names.append(name);
        }
        ::closedir(dir);
    }
    int recovered = 0;
    for (const QByteArray &name : std::as_const(names)) {
        const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info { };
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // A journal of a program still running, or not one of ours, is left alone.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || info.st_nlink != 1 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            ::close(fd);
            continue;
        }
        const QString path = withTrailingSlash(where) + decodedFileName(name);
        qint64 end = 0;
        const std::optional<RollbackJournalContents> contents = RollbackJournal::read(fd, path, &end);
        if (!contents) {
            // It holds no write that stopped part-way.
            ::unlinkat(folderFd, name.constData(), 0);
            ::close(fd);
            continue;
        }
        // The journal's descriptor goes with it; it is removed once it holds nothing more. The
        // files are put back last written first; each one done is noted, so that a journal kept
        // for one that failed puts back no other a second time.
        RollbackJournal journal;
        journal.resume(fd, *contents, end);
        bool kept = false;
        for (qsizetype i = contents->targets.size() - 1; i >= 0; --i) {
            if (contents->targets.at(i).done)
                continue;
            const IoStreamJournal::Recovery outcome = IoStreamJournal::recover(journal, *contents, int(i));
            if (outcome == IoStreamJournal::Recovery::Kept) {
                kept = true;
                continue;
            }
            if (outcome == IoStreamJournal::Recovery::PutBack)
                ++recovered;
            QByteArray payload;
            RollbackJournal::putU32(payload, quint32(i));
            journal.append(RollbackJournal::TargetDone, payload);
            try {
                journal.sync();
            } catch (const Exception &) {
                // Logged; the journal stays, and a later recovery finds the file as it is now.
            }
        }
        if (kept)
            journal.abandon();
        else
            journal.end();
    }
    return recovered;
}
