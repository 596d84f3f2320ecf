#include "libcore/io/rollbackjournal.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostreamjournal.h"
#include "libcore/io/paths.h"
#include "libcore/io/rollbackjournalcheck.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/userfolders.h"
#include "libcore/text/texttable.h"
#include "libcore/util/checksum.h"

namespace {

const char magic[8] = {'M', 'E', 'L', 'O', 'R', 'B', 'J', '3'};
// The version before, whose header did not say where its records end; otherwise the same.
const char unendedMagic[8] = {'M', 'E', 'L', 'O', 'R', 'B', 'J', '2'};
// An earlier version's journals, which held no digests of what they wrote.
const char oldMagic[8] = {'M', 'E', 'L', 'O', 'R', 'B', 'J', '1'};
// Where the header's state stands: 1 while the write goes on, 0 once it is done.
constexpr qint64 stateOffset = sizeof magic;
// Magic, state, seed, the machine's identity and name, the header's check; then where the
// records end and its own check, which change as records are added.
constexpr qint64 machineSize = 16;
constexpr qint64 hostSize = 64;
constexpr qint64 unendedHeaderSize = sizeof magic + 4 + 8 + machineSize + hostSize + 8;
constexpr qint64 endOffset = unendedHeaderSize;
constexpr qint64 headerSize = unendedHeaderSize + 16;
constexpr qint64 oldHeaderSize = sizeof magic + 4 + 8 + 8;
const QLatin1String journalSuffix(".journal");
const QLatin1String setAsideSuffix(".set-aside");
// A record: type (4 bytes), payload length (8), payload, check (8).
constexpr qint64 recordHead = 12;
constexpr qint64 recordTail = 8;
// No journal names a path longer than this, nor holds a record longer than this (the bytes a
// cut removes included): anything longer is not a record of ours.
constexpr quint32 maxPathLength = 64 * 1024;
constexpr quint64 maxPayload = quint64(1) << 40;
// The room a journal takes when it is made: a full disk refuses it before a file is touched.
constexpr qint64 reservedRoom = 1024 * 1024;

// The header's note of where the records end, and its check.
QByteArray endNote(quint64 seed, qint64 end)
{
    QByteArray note;
    RollbackJournal::putU64(note, quint64(end));
    QByteArray checked = note;
    RollbackJournal::putU64(checked, seed);
    RollbackJournal::putU64(note, fastDigest(checked.constData(), checked.size()) ^ 0x656E64ull);
    return note;
}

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

// The machine the journals are made on: its identity (the system's machine id, else a digest of
// its name) and its name, read once.
struct Machine {
    QByteArray identity;
    QString host;
};

Machine &machineForTests()
{
    static Machine machine;
    return machine;
}

const Machine &thisMachine()
{
    static const Machine machine = [] {
        Machine found;
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) == 0)
            found.host = QString::fromLocal8Bit(name);
        for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile file(QString::fromLatin1(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray identity = QByteArray::fromHex(file.read(64).trimmed());
            if (identity.size() == machineSize) {
                found.identity = identity;
                break;
            }
        }
        if (found.identity.isEmpty()) {
            const QByteArray host = found.host.toUtf8();
            RollbackJournal::putU64(found.identity, fastDigest(host));
            RollbackJournal::putU64(found.identity, fastDigest("melotaxonic " + host));
        }
        return found;
    }();
    const Machine &forTests = machineForTests();
    return forTests.identity.isEmpty() ? machine : forTests;
}

// The part of a journal's name that tells its machine.
QByteArray machineTag(const QByteArray &identity)
{
    return identity.left(8).toHex();
}

// What a name in the folder is: a journal of this version (with its machine's tag), of the
// earlier one, or nothing of ours.
enum class NameKind { Current, Old, Foreign };

bool isDecimal(QByteArrayView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHex(QByteArrayView text, qsizetype length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

NameKind nameKind(const QByteArray &name, QByteArray *tag)
{
    if (!name.endsWith(QByteArray(journalSuffix.data(), journalSuffix.size())))
        return NameKind::Foreign;
    const QList<QByteArray> parts = name.chopped(journalSuffix.size()).split('-');
    if (parts.size() == 3 && isHex(parts.at(0), 16) && isDecimal(parts.at(1)) && isHex(parts.at(2), 16)) {
        *tag = parts.at(0);
        return NameKind::Current;
    }
    if (parts.size() == 2 && isDecimal(parts.at(0)) && isHex(parts.at(1), 16))
        return NameKind::Old;
    return NameKind::Foreign;
}

// A new journal's name: this machine's tag, the process and a random part.
QByteArray newJournalName()
{
    return machineTag(thisMachine().identity) + '-' + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0')
        + QByteArray(journalSuffix.data(), journalSuffix.size());
}

// Opens the journal folder, making its missing levels private to the user where asked. The path
// is walked from the root one level at a time: a link on the way is followed only where the
// user or the superuser made it (another user who may write a folder on the way could else lead
// the journal, and a recovery, into the user's other files); the folder itself must be the
// user's own, written by nobody else. Answers the descriptor, or sets the error.
FileDescriptor openJournalFolder(bool create, int *error)
{
    QList<QByteArray> left = QFile::encodeName(RollbackJournal::folder()).split('/');
    FileDescriptor at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (at.isValid() && !left.isEmpty()) {
        const QByteArray part = left.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        struct stat info { };
        if (::fstatat(at.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create || part == "..") {
                *error = errno;
                return FileDescriptor();
            }
            if ((::mkdirat(at.get(), part.constData(), 0700) != 0 && errno != EEXIST)
                || ::fstatat(at.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                *error = errno;
                return FileDescriptor();
            }
        }
        if (S_ISLNK(info.st_mode)) {
            if (!followsLinkOf(uint(info.st_uid)) || ++links > 40) {
                *error = links > 40 ? ELOOP : EACCES;
                return FileDescriptor();
            }
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length =
                ::readlinkat(at.get(), part.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size()) {
                *error = length < 0 ? errno : ENAMETOOLONG;
                return FileDescriptor();
            }
            target.truncate(length);
            left = target.split('/') + left;
            if (target.startsWith('/'))
                at = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            *error = ENOTDIR;
            return FileDescriptor();
        }
        at = FileDescriptor(
            ::openat(at.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!at.isValid()) {
        *error = errno;
        return at;
    }
    FileDescriptor folder(::openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info { };
    if (!folder.isValid() || ::fstat(folder.get(), &info) != 0) {
        *error = errno;
        return FileDescriptor();
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        *error = EACCES;
        return FileDescriptor();
    }
    return folder;
}

// The journals this process left on the disk for a later recovery, with the files that wait for
// them: named where the journal folder cannot be reached.
struct LeftJournal {
    QString path;
    QStringList files;
};

QMutex leftJournalsMutex;
QList<LeftJournal> leftJournals;

void noteLeftJournal(const QString &path, const QStringList &files)
{
    if (path.isEmpty() || files.isEmpty())
        return;
    const QMutexLocker locker(&leftJournalsMutex);
    leftJournals.removeIf([&path](const LeftJournal &left) { return left.path == path; });
    leftJournals.append({path, files});
}

std::function<void()> &journalledChangeHook()
{
    static std::function<void()> hook;
    return hook;
}

// What is said once per process only: a journal that waits for its file or its machine, a file
// that cannot be put back now for the same reason as before, a file in the folder that is not a
// journal. A recovery runs at every load and save.
void sayOnce(quint32 code, const QVariantList &arguments, LogLevel level = Warning)
{
    static QMutex mutex;
    static QSet<QString> said;
    QString key = QString::number(code);
    for (const QVariant &argument : arguments)
        key += QLatin1Char('\n') + argument.toString();
    {
        const QMutexLocker locker(&mutex);
        if (said.contains(key))
            return;
        said.insert(key);
    }
    if (level == Error)
        Logger::error(code, arguments);
    else
        Logger::warning(code, arguments);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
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

void RollbackJournal::setMachineForTests(const QByteArray &identity, const QString &host)
{
    machineForTests() = {identity.leftJustified(machineSize, '\0', true), host};
    if (identity.isEmpty())
        machineForTests() = {};
}

FileDescriptor openRollbackJournalFolder(bool create, int *error)
{
    return openJournalFolder(create, error);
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
    // its files are put back. Closed first: a share without hard removal keeps a file removed
    // while it is open under a hidden name until it is closed, for good where the share drops
    // meanwhile. Its folder is flushed, so that it does not come back.
    const bool remove = !m_active && m_removeWhenEnded;
    ::close(m_fd);
    m_fd = -1;
    if (remove && ::unlink(QFile::encodeName(m_path).constData()) == 0) {
        const FileDescriptor where(
            ::open(QFile::encodeName(parentPath(m_path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (where.isValid())
            ::fsync(where.get());
    }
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
    m_resumed = false;
    m_failed = false;
    m_displayName = displayName;
    m_headerWritten = false;
    m_pending.clear();
    m_targetNames.clear();
    m_targetsDone.clear();
    m_seed = QRandomGenerator::system()->generate64();
    const Machine &machine = thisMachine();
    // The header's check leaves out its state, which the end of the journal changes.
    QByteArray bytes(magic, sizeof magic);
    putU32(bytes, 0);
    putU64(bytes, m_seed);
    bytes += machine.identity;
    // The name, cut at a whole character.
    QByteArray host = machine.host.toUtf8();
    while (host.size() > hostSize) {
        host.chop(1);
        while (!host.isEmpty() && (uchar(host.back()) & 0xC0) == 0x80)
            host.chop(1);
        if (!host.isEmpty() && uchar(host.back()) >= 0xC0)
            host.chop(1);
    }
    bytes += host.leftJustified(hostSize, '\0');
    putU64(bytes, fastDigest(bytes.constData(), bytes.size()));
    qToLittleEndian<quint32>(1, bytes.data() + stateOffset);
    bytes += endNote(m_seed, headerSize);
    m_headerBytes = bytes;
    m_end = bytes.size();
    m_notesEnd = true;
}

void RollbackJournal::addTarget(int fd, const QString &path, const QString &displayName,
                                const QString &walkTop)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        info = {};
    m_displayName = displayName;
    m_targetNames.append(displayName);
    QByteArray payload;
    putU64(payload, quint64(info.st_dev));
    putU64(payload, quint64(info.st_ino));
    putU64(payload, quint64(info.st_size));
    putU64(payload, quint64(info.st_atim.tv_sec));
    putU64(payload, quint64(info.st_atim.tv_nsec));
    putU64(payload, quint64(info.st_mtim.tv_sec));
    putU64(payload, quint64(info.st_mtim.tv_nsec));
    const QString absolute = absolutePath(path);
    payload += QFile::encodeName(absolute);
    // Behind the path, which holds no zero byte, spelt as the path is (cleaned where it is).
    if (!walkTop.isEmpty()) {
        const QString top = absolutePath(walkTop);
        if (isBelowFolder(top, absolute))
            payload += '\0' + QFile::encodeName(top);
        else if (isBelowFolder(cleanedPath(top), absolute))
            payload += '\0' + QFile::encodeName(cleanedPath(top));
    }
    append(Target, payload);
}

void RollbackJournal::resume(int journalFd, const RollbackJournalContents &contents, qint64 end)
{
    m_fd = journalFd;
    m_path = contents.journalPath;
    m_removeWhenEnded = true;
    m_resumed = true;
    m_notesEnd = contents.notesEnd;
    m_active = true;
    m_headerWritten = true;
    m_displayName = contents.targets.isEmpty() ? QString() : native(contents.targets.last().filePath);
    m_seed = contents.seed;
    m_end = end;
    m_pending.clear();
    m_targetNames.clear();
    m_targetsDone.clear();
}

void RollbackJournal::append(Record type, const QByteArray &payload)
{
    if (!m_active)
        return;
    if (type == TargetDone)
        m_targetsDone.insert(int(u32At(payload, 0)));
    putU32(m_pending, type);
    putU64(m_pending, quint64(payload.size()));
    m_pending += payload;
    putU64(m_pending, recordCheck(m_seed, type, quint64(payload.size()), payload.constData()));
}

void RollbackJournal::appendWritten(int target, qint64 at, const char *data, qint64 n)
{
    if (n <= 0)
        return;
    QByteArray payload;
    putU32(payload, quint32(target));
    putU64(payload, quint64(at));
    putU64(payload, quint64(n));
    payload += RollbackJournalCheck::pieceDigests(at, data, n);
    append(Written, payload);
}

void RollbackJournal::fail(int error)
{
    // Nothing more is kept: whatever the write in place did so far is undone from memory. What
    // is on the disk stays until that undo is done (end()) or could not be (abandon()), for the
    // next start to finish. One read back stays as it is.
    m_failed = m_headerWritten && m_fd >= 0 && !m_resumed;
    m_headerWritten = false;
    m_active = false;
    m_pending.clear();
    if (m_resumed)
        throw Exception(RollbackFailedTextId, {m_displayName, qt_error_string(error), native(m_path)});
    throw Exception(RollbackJournalUnavailableTextId,
                    {m_displayName, native(folder()), qt_error_string(error)});
}

void RollbackJournal::openFile()
{
    int folderError = 0;
    const FileDescriptor folderFd = openJournalFolder(true, &folderError);
    if (!folderFd.isValid())
        fail(folderError);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = newJournalName();
        // Made under a name that no recovery reads, and locked, before it gets its own: a
        // recovery never takes a journal that is being made for one that holds nothing. The
        // lock is held while the thread lives: a recovery leaves alone what a running program
        // writes.
        int error = 0;
        FileDescriptor fd = createLockedFile(
            folderFd.get(), name,
            [](int made) {
                // Room for what a save keeps, so that a full disk says so before any file is
                // written.
                if (::fallocate(made, FALLOC_FL_KEEP_SIZE, 0, reservedRoom) != 0
                    && (errno == ENOSPC || errno == EDQUOT))
                    return errno;
                return 0;
            },
            &error);
        if (!fd.isValid()) {
            if (error == EEXIST)
                continue;
            fail(error);
        }
        m_fd = fd.release();
        m_path = withTrailingSlash(folder()) + decodedFileName(name);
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
    // Before a write counts on the records, the header says where they end: they are on the
    // disk, and the note reaches it with the next flush. A journal found shorter lost records.
    if (m_notesEnd) {
        const QByteArray note = endNote(m_seed, m_end);
        if (!writeAllAt(m_fd, note.constData(), note.size(), endOffset))
            fail(errno);
    }
}

void RollbackJournal::end(bool filesWritten)
{
    if (!m_active) {
        // A journal that failed part-way: the undo from memory is done, and what it holds on
        // the disk is not needed any more, where the disk takes that.
        if (std::exchange(m_failed, false)) {
            const char finished[4] = {};
            if (writeAllAt(m_fd, finished, sizeof finished, stateOffset))
                ::fdatasync(m_fd);
        }
        return;
    }
    m_active = false;
    m_pending.clear();
    // Flushed: a power loss after a save said it saved a file must not put the file back.
    if (m_headerWritten && m_fd >= 0) {
        const char finished[4] = {};
        if (!writeAllAt(m_fd, finished, sizeof finished, stateOffset) || ::fdatasync(m_fd) != 0) {
            const int error = errno;
            // A journal read back names its files done: the next recovery ends it.
            if (m_resumed) {
                m_headerWritten = false;
                return;
            }
            // Not finished, as far as the system takes it: the next recovery puts the files back
            // rather than taking the journal for ended while its end is not on the disk.
            const char going[4] = {1, 0, 0, 0};
            writeAllAt(m_fd, going, sizeof going, stateOffset);
            abandon();
            throw Exception(filesWritten ? RollbackJournalNotEndedWrittenTextId
                                         : RollbackJournalNotEndedTextId,
                            {m_displayName, native(folder()), qt_error_string(error)});
        }
    }
    m_headerWritten = false;
}

void RollbackJournal::abandon()
{
    // Its files wait for it: where the folder cannot be reached later, they are named.
    if (m_fd >= 0 && (m_headerWritten || m_failed) && !m_resumed) {
        QStringList waiting;
        for (qsizetype i = 0; i < m_targetNames.size(); ++i) {
            if (!m_targetsDone.contains(int(i)))
                waiting.append(m_targetNames.at(i));
        }
        noteLeftJournal(m_path, waiting);
    }
    m_failed = false;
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

namespace {

// Whether the first `size` bytes are zeros; a read that fails sets `error`.
bool allZeros(int fd, qint64 size, int *error)
{
    QByteArray chunk;
    for (qint64 at = 0; at < size;) {
        const qint64 n = qMin<qint64>(size - at, 1024 * 1024);
        chunk.resize(qsizetype(n));
        if (!readAllAt(fd, chunk.data(), n, at)) {
            *error = errno;
            return false;
        }
        if (std::any_of(chunk.cbegin(), chunk.cend(), [](char c) { return c != 0; }))
            return false;
        at += n;
    }
    return true;
}

// A whole record of the journal at `at`: its type and payload, or nothing; a read that fails
// sets `error`.
std::optional<std::pair<quint32, QByteArray>> recordAt(int fd, qint64 at, qint64 size, quint64 seed,
                                                       quint32 lastType, int *error)
{
    if (at + recordHead + recordTail > size)
        return std::nullopt;
    QByteArray head(recordHead, Qt::Uninitialized);
    if (!readAllAt(fd, head.data(), recordHead, at)) {
        *error = errno;
        return std::nullopt;
    }
    const quint32 type = RollbackJournal::u32At(head, 0);
    const quint64 length = RollbackJournal::u64At(head, 4);
    if (type < RollbackJournal::Target || type > lastType || length > maxPayload
        || qint64(length) > size - at - recordHead - recordTail)
        return std::nullopt;
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    char check[8];
    if (!readAllAt(fd, payload.data(), qint64(length), at + recordHead)
        || !readAllAt(fd, check, sizeof check, at + recordHead + qint64(length))) {
        *error = errno;
        return std::nullopt;
    }
    if (qFromLittleEndian<quint64>(check) != recordCheck(seed, type, length, payload.constData()))
        return std::nullopt;
    return std::pair{type, payload};
}

// Whether a whole record of the journal stands anywhere from `at` on: records went bad before
// it, which no stop while appending leaves. Each place that looks like a record's head is read
// as one, payload and all: bytes of a file kept in the journal (quiet audio above all) look so
// often, and past a bound of bytes read so the answer is yes, as the one that applies nothing.
// A read that fails sets `error`.
bool wholeRecordFrom(int fd, qint64 at, qint64 size, quint64 seed, quint32 lastType, int *error)
{
    constexpr qint64 window = 1024 * 1024;
    qint64 budget = 256 * 1024 * 1024;
    QByteArray chunk;
    for (qint64 from = at; from + recordHead + recordTail <= size; from += window) {
        const qint64 n = qMin(size - from, window + recordHead);
        chunk.resize(qsizetype(n));
        if (!readAllAt(fd, chunk.data(), n, from)) {
            *error = errno;
            return false;
        }
        for (qint64 i = 0; i + recordHead <= n && i < window; ++i) {
            // A type is a small number: three zero bytes behind the first.
            const char *p = chunk.constData() + i;
            if (p[1] != 0 || p[2] != 0 || p[3] != 0 || uchar(p[0]) < RollbackJournal::Target
                || uchar(p[0]) > lastType)
                continue;
            const quint64 length = qFromLittleEndian<quint64>(p + 4);
            const qint64 room = size - (from + i) - recordHead - recordTail;
            if (room < 0 || length > quint64(room))
                continue;
            budget -= qint64(length) + recordHead + recordTail;
            if (budget < 0)
                return true;
            if (recordAt(fd, from + i, size, seed, lastType, error))
                return true;
            if (*error != 0)
                return false;
        }
    }
    return false;
}

} // namespace

RollbackJournalFile RollbackJournal::read(int fd, const QString &journalPath)
{
    RollbackJournalFile file;
    RollbackJournalContents &contents = file.contents;
    contents.journalPath = journalPath;
    // What cannot be read is no damage: the journal may be whole, and waits.
    const auto unreadable = [&file](int error) -> RollbackJournalFile & {
        file.state = RollbackJournalFile::Unreadable;
        file.error = error != 0 ? error : EIO;
        return file;
    };
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return unreadable(errno);
    const qint64 size = info.st_size;
    int error = 0;
    // Made, and stopped before its first flush reached the disk.
    if (size == 0 || allZeros(fd, size, &error))
        return file;
    if (error != 0)
        return unreadable(error);
    QByteArray header(qsizetype(qMin(size, headerSize)), Qt::Uninitialized);
    if (!readAllAt(fd, header.data(), header.size(), 0))
        return unreadable(errno);
    const bool old = header.startsWith(QByteArrayView(oldMagic, sizeof oldMagic));
    const bool notesEnd = header.startsWith(QByteArrayView(magic, sizeof magic));
    const qint64 ownSize = old ? oldHeaderSize : notesEnd ? headerSize : unendedHeaderSize;
    const qint64 checkedSize = old ? oldHeaderSize : unendedHeaderSize;
    const quint32 state = u32At(header, stateOffset);
    // The earlier version's check took in the state, which its end changed.
    if (old && state != 1) {
        file.state = RollbackJournalFile::Finished;
        return file;
    }
    QByteArray checked = header.left(qsizetype(checkedSize));
    if (!old && checked.size() >= stateOffset + 4)
        qToLittleEndian<quint32>(0, checked.data() + stateOffset);
    if ((!old && !notesEnd && !header.startsWith(QByteArrayView(unendedMagic, sizeof unendedMagic)))
        || header.size() < ownSize
        || fastDigest(checked.constData(), checkedSize - 8) != u64At(header, checkedSize - 8) || state > 1) {
        file.state = RollbackJournalFile::Damaged;
        return file;
    }
    if (state != 1) {
        file.state = RollbackJournalFile::Finished;
        return file;
    }
    contents.seed = u64At(header, stateOffset + 4);
    contents.notesEnd = notesEnd;
    if (!old) {
        contents.machine = header.mid(stateOffset + 12, machineSize);
        const QByteArray host = header.mid(stateOffset + 12 + machineSize, hostSize);
        contents.host =
            QString::fromUtf8(host.left(host.indexOf('\0') < 0 ? host.size() : host.indexOf('\0')));
    }
    // Where its records end, as far as its writes counted on them.
    qint64 noted = ownSize;
    if (notesEnd) {
        noted = qint64(u64At(header, endOffset));
        if (header.mid(endOffset, 16) != endNote(contents.seed, noted) || noted < headerSize) {
            file.state = RollbackJournalFile::Damaged;
            return file;
        }
    }
    const quint32 lastType = old ? TargetDone : Undoing;
    file.state = old ? RollbackJournalFile::Old : RollbackJournalFile::Active;
    // The records, up to the end or to one that is not whole: a stop while appending leaves the
    // last ones torn. One that went bad before whole ones is damage.
    qint64 at = ownSize;
    while (at < size) {
        const std::optional<std::pair<quint32, QByteArray>> record =
            recordAt(fd, at, size, contents.seed, lastType, &error);
        if (!record) {
            if (error != 0)
                return unreadable(error);
            // Behind the end the header notes stand records not yet flushed, and those of the
            // last flush where the stop kept its note from the disk, which are whole: one that
            // is not was never flushed, and no write to the file began on it or on any behind
            // it, which a stop may have left torn too. Before it, one not whole is damage or a cut.
            if (notesEnd && at >= noted)
                break;
            if (wholeRecordFrom(fd, at + 1, size, contents.seed, lastType, &error))
                file.state = RollbackJournalFile::Damaged;
            if (error != 0)
                return unreadable(error);
            break;
        }
        const auto &[type, payload] = *record;
        const qint64 next = at + recordHead + payload.size() + recordTail;
        if (type == Target) {
            constexpr qsizetype fixed = 7 * 8;
            RollbackJournalContents::Target target;
            target.device = u64At(payload, 0);
            target.inode = u64At(payload, 8);
            target.startSize = qint64(u64At(payload, 16));
            target.accessTime = {time_t(u64At(payload, 24)), long(u64At(payload, 32))};
            target.modifiedTime = {time_t(u64At(payload, 40)), long(u64At(payload, 48))};
            // The path, and behind a zero byte the top folder of the walk that found the file.
            const QByteArray names = payload.mid(fixed);
            const qsizetype zero = names.indexOf('\0');
            const QByteArray path = zero < 0 ? names : names.left(zero);
            const QByteArray top = zero < 0 ? QByteArray() : names.mid(zero + 1);
            target.filePath = decodedFileName(path);
            target.walkTop = decodedFileName(top);
            if (path.isEmpty() || path.size() > qsizetype(maxPathLength)
                || top.size() > qsizetype(maxPathLength)
                || (zero >= 0 && !isBelowFolder(target.walkTop, target.filePath)) || target.startSize < 0) {
                file.state = RollbackJournalFile::Damaged;
                break;
            }
            contents.targets.append(target);
            at = next;
            continue;
        }
        // The records after a target are its own; those of an undo, an end, a write or a flush
        // name theirs.
        qsizetype index = contents.targets.size() - 1;
        if (type == UndoRound || type == UndoDone || type == TargetDone || type == Written || type == Flushed
            || type == SetAside || type == Undoing)
            index = qsizetype(u32At(payload, 0));
        if (index < 0 || index >= contents.targets.size()) {
            file.state = RollbackJournalFile::Damaged;
            break;
        }
        if (type == TargetDone || type == SetAside)
            contents.targets[index].done = true;
        else
            contents.targets[index].entries.append({type, payload});
        at = next;
    }
    file.end = at;
    // Records gone that the header says were on the disk, whose writes may have begun.
    if (file.state == RollbackJournalFile::Active && at < noted)
        file.state = RollbackJournalFile::Cut;
    return file;
}

namespace {

// Renames an entry of the journal folder, never over another: 0, or the system's error
// (EEXIST where the new name is taken).
int renameWithin(int folderFd, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Without the flag, a name that is there is looked for first: the folder is private.
    struct stat there { };
    if (::fstatat(folderFd, to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folderFd, from.constData(), folderFd, to.constData()) == 0 ? 0 : errno;
}

// Keeps the journal under a name of its own that no recovery reads: renamed where nothing else
// waits in it, else copied. Answers the name it is kept under, or nothing with the error.
std::optional<QByteArray> setAsideJournal(int folderFd, const QByteArray &name, int journalFd, bool copy,
                                          int *error)
{
    const QByteArray base = name.chopped(journalSuffix.size());
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QByteArray kept = base + (attempt > 1 ? '-' + QByteArray::number(attempt) : QByteArray())
            + QByteArray(setAsideSuffix.data(), setAsideSuffix.size());
        if (!copy) {
            if (const int renamed = renameWithin(folderFd, name, kept); renamed == EEXIST) {
                continue;
            } else if (renamed != 0) {
                *error = renamed;
                return std::nullopt;
            }
        } else {
            const int out = ::openat(folderFd, kept.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (out < 0) {
                if (errno == EEXIST)
                    continue;
                *error = errno;
                return std::nullopt;
            }
            struct stat info { };
            bool copied = ::fstat(journalFd, &info) == 0;
            QByteArray chunk;
            for (qint64 at = 0; copied && at < info.st_size;) {
                const qint64 n = qMin<qint64>(info.st_size - at, 1024 * 1024);
                chunk.resize(qsizetype(n));
                copied =
                    readAllAt(journalFd, chunk.data(), n, at) && writeAllAt(out, chunk.constData(), n, at);
                at += n;
            }
            if (!copied || ::fdatasync(out) != 0) {
                *error = errno;
                ::close(out);
                ::unlinkat(folderFd, kept.constData(), 0);
                return std::nullopt;
            }
            ::close(out);
        }
        ::fsync(folderFd);
        return kept;
    }
    *error = EEXIST;
    return std::nullopt;
}

// A journal of another machine is only read, never locked, written or removed: that machine's
// program may be writing it now (a share may keep locks apart per machine). One that holds a
// write that stopped is named.
void noteOtherMachine(int fd, const QString &path)
{
    const RollbackJournalFile read = RollbackJournal::read(fd, path);
    if (read.state != RollbackJournalFile::Active || read.contents.targets.isEmpty())
        return;
    QStringList files;
    for (const RollbackJournalContents::Target &target : read.contents.targets) {
        if (!target.done)
            files.append(native(target.filePath));
    }
    if (files.isEmpty())
        return;
    sayOnce(RollbackOtherMachineTextId, {native(path), files.join(QStringLiteral(", ")), read.contents.host});
}

// Errors by which a folder or file on a share that dropped, or a disk that fails, is not reached.
bool isUnreachable(int error)
{
    switch (error) {
    case EIO:
    case ENOTCONN:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOMEDIUM:
    case ENODEV:
        return true;
    default:
        return false;
    }
}

// The journal folder cannot be reached: it is named, with each file this process left waiting
// for a journal there.
void sayUnreachable(const QString &where, int error)
{
    sayOnce(RollbackFolderUnreachableTextId, {native(where), qt_error_string(error)});
    QList<LeftJournal> left;
    {
        const QMutexLocker locker(&leftJournalsMutex);
        left = leftJournals;
    }
    for (const LeftJournal &journal : std::as_const(left)) {
        for (const QString &file : journal.files)
            sayOnce(RollbackFileWaitsTextId, {file, native(journal.path), qt_error_string(error)});
    }
}

// A journal that cannot be read now: the files it names so far wait for it.
void sayWaiting(const RollbackJournalContents &contents, const QString &path, int error)
{
    bool named = false;
    for (const RollbackJournalContents::Target &target : contents.targets) {
        if (target.done)
            continue;
        sayOnce(RollbackFileWaitsTextId, {native(target.filePath), native(path), qt_error_string(error)});
        named = true;
    }
    if (!named)
        sayOnce(RollbackFailedTextId, {native(path), qt_error_string(error), native(path)});
}

void sayKeptAs(const RollbackJournalContents &contents, const QList<std::pair<int, quint32>> &targets,
               const QString &keptAs)
{
    for (const auto &[index, reason] : targets)
        Logger::warning(RollbackSetAsideTextId,
                        {native(contents.targets.at(index).filePath), textForId(reason), native(keptAs)});
}

// Whether the two open files are one: one file, or copies byte for byte (a share may number two
// names of one file apart).
bool sameFileOrCopy(int fd, const struct stat &info, int otherFd, const struct stat &other)
{
    if (info.st_dev == other.st_dev && info.st_ino == other.st_ino)
        return true;
    if (info.st_size != other.st_size)
        return false;
    QByteArray chunk;
    QByteArray otherChunk;
    for (qint64 at = 0; at < info.st_size;) {
        const qint64 n = qMin<qint64>(info.st_size - at, 1024 * 1024);
        chunk.resize(qsizetype(n));
        otherChunk.resize(qsizetype(n));
        if (!readAllAt(fd, chunk.data(), n, at) || !readAllAt(otherFd, otherChunk.data(), n, at)
            || chunk != otherChunk)
            return false;
        at += n;
    }
    return true;
}

// The regular file of the user's at the name in the folder, opened without following a link,
// and its status.
FileDescriptor openOwnFile(int folderFd, const QByteArray &name, int flags, struct stat *info)
{
    FileDescriptor fd(::openat(folderFd, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid() || ::fstat(fd.get(), info) != 0 || !S_ISREG(info->st_mode) || info->st_uid != ::geteuid())
        return FileDescriptor();
    return fd;
}

// Removes the name from the folder while it still names the file of that status.
void removeIfStill(int folderFd, const QByteArray &name, const struct stat &info)
{
    struct stat there { };
    if (::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == info.st_dev
        && there.st_ino == info.st_ino && ::unlinkat(folderFd, name.constData(), 0) == 0)
        ::fsync(folderFd);
}

// How many of the share's hidden names in the folder name the open journal too: names a share
// without hard removal gave it while a program held it open.
nlink_t hiddenNamesOf(int folderFd, int fd, const struct stat &info)
{
    nlink_t count = 0;
    for (const QByteArray &name : namesBeginningWith(folderFd, ShareHiddenPrefix)) {
        struct stat other { };
        const FileDescriptor otherFd = openOwnFile(folderFd, name, O_RDONLY, &other);
        if (otherFd.isValid() && other.st_dev == info.st_dev && other.st_ino == info.st_ino)
            ++count;
    }
    return count;
}

// What a share without hard removal (sshfs and other FUSE shares) left of journals under its
// hidden names, other than second names and copies of journals of the folder: a journal of this
// machine holding a write that stopped gets a journal's name, for the recovery to put its files
// back; one that holds nothing goes. Such a file that a running program holds is left to it, and
// anything else is left as it is, without a word: the share's own.
// Answers whether it gave one a journal's name.
bool takeHiddenJournals(int folderFd, const QString &where, const QList<QByteArray> &hidden)
{
    bool named = false;
    for (const QByteArray &name : hidden) {
        struct stat info { };
        const FileDescriptor fd = openOwnFile(folderFd, name, O_RDWR, &info);
        if (!fd.isValid() || tryLockWholeFile(fd.get(), true) != WholeFileLock::Taken)
            continue;
        const RollbackJournalFile read =
            RollbackJournal::read(fd.get(), withTrailingSlash(where) + decodedFileName(name));
        const bool stopped = read.state == RollbackJournalFile::Active || read.state == RollbackJournalFile::Cut
            || read.state == RollbackJournalFile::Old;
        if (stopped && (read.state == RollbackJournalFile::Old || read.contents.machine == thisMachine().identity)) {
            int renamed = EEXIST;
            for (int attempt = 0; attempt < 16 && renamed == EEXIST; ++attempt)
                renamed = renameWithin(folderFd, name, newJournalName());
            if (renamed == 0) {
                ::fsync(folderFd);
                named = true;
            }
        } else if (read.state == RollbackJournalFile::Empty || read.state == RollbackJournalFile::Finished) {
            removeIfStill(folderFd, name, info);
        }
    }
    return named;
}

} // namespace

QList<QByteArray> removeHiddenSecondNames(int folderFd, const QList<QByteArray> &names,
                                         std::optional<QList<QByteArray>> hidden)
{
    if (!hidden)
        hidden = namesBeginningWith(folderFd, ShareHiddenPrefix);
    QList<QByteArray> left;
    if (hidden->isEmpty())
        return left;
    struct Opened {
        FileDescriptor fd;
        struct stat info;
    };
    std::vector<Opened> files;
    for (const QByteArray &name : names) {
        struct stat info { };
        if (FileDescriptor fd = openOwnFile(folderFd, name, O_RDONLY, &info); fd.isValid())
            files.push_back({std::move(fd), info});
    }
    for (const QByteArray &name : std::as_const(*hidden)) {
        struct stat info { };
        const FileDescriptor fd = openOwnFile(folderFd, name, O_RDWR, &info);
        if (fd.isValid() && tryLockWholeFile(fd.get(), true) == WholeFileLock::Taken
            && std::any_of(files.cbegin(), files.cend(), [&](const Opened &file) {
                   return sameFileOrCopy(fd.get(), info, file.fd.get(), file.info);
               }))
            removeIfStill(folderFd, name, info);
        else
            left.append(name);
    }
    return left;
}

int recoverRollbackJournals()
{
    const QString where = RollbackJournal::folder();
    // A folder that is not the user's own is never read: its journals could name any file.
    int folderError = 0;
    const FileDescriptor folder = openJournalFolder(false, &folderError);
    if (!folder.isValid()) {
        // None made yet. Otherwise journals may wait there (a share that dropped): the folder is
        // named, and the files this process knows to wait for it.
        if (folderError != ENOENT && folderError != ENOTDIR)
            sayUnreachable(where, folderError);
        return 0;
    }
    const int folderFd = folder.get();
    // Journals being made, and those set aside, are not read; what a share keeps under its hidden
    // names is looked at first. One listing of the folder for both.
    const QByteArrayView suffix(journalSuffix.data(), journalSuffix.size());
    QList<QByteArray> names;
    QList<QByteArray> hidden;
    for (const QByteArray &name : namesBeginningWith(folderFd, {})) {
        if (name.startsWith(ShareHiddenPrefix))
            hidden.append(name);
        else if (name.endsWith(suffix) && !name.startsWith('.'))
            names.append(name);
    }
    if (!hidden.isEmpty()
        && takeHiddenJournals(folderFd, where, removeHiddenSecondNames(folderFd, names, hidden)))
        names = visibleNamesEndingWith(folderFd, suffix);
    const QByteArray ownTag = machineTag(thisMachine().identity);
    int recovered = 0;
    for (const QByteArray &name : std::as_const(names)) {
        const QString path = withTrailingSlash(where) + decodedFileName(name);
        QByteArray tag;
        const NameKind kind = nameKind(name, &tag);
        if (kind == NameKind::Foreign) {
            sayOnce(RollbackNotJournalTextId, {native(path)});
            continue;
        }
        const bool ownMachine = kind == NameKind::Old || tag == ownTag;
        FileDescriptor fd(::openat(folderFd, name.constData(),
                                   (ownMachine ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info { };
        const bool ownFile = fd.isValid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid();
        const int error = errno;
        if (!ownFile || info.st_nlink != 1) {
            // Its other names are the share's hidden ones, of a program that holds it open (a
            // lock through this name may not meet that program's): left until the share lets
            // them go, without a word.
            if (ownFile && info.st_nlink == 1 + hiddenNamesOf(folderFd, fd.get(), info))
                continue;
            // A link, a folder, another user's file, or one with another name too; one that went
            // meanwhile is not there to name, and one on a share that dropped is not reached.
            if (!fd.isValid() && isUnreachable(error))
                sayUnreachable(where, error);
            else if (fd.isValid() || error != ENOENT)
                sayOnce(RollbackNotJournalTextId, {native(path)});
            continue;
        }
        if (!ownMachine) {
            noteOtherMachine(fd.get(), path);
            continue;
        }
        // A journal of a program still running is left alone.
        if (tryLockWholeFile(fd.get(), true) != WholeFileLock::Taken)
            continue;
        RollbackJournalFile read = RollbackJournal::read(fd.get(), path);
        RollbackJournalContents &contents = read.contents;
        if ((read.state == RollbackJournalFile::Active || read.state == RollbackJournalFile::Cut)
            && contents.machine != thisMachine().identity) {
            noteOtherMachine(fd.get(), path);
            continue;
        }
        if (read.state == RollbackJournalFile::Unreadable) {
            // It may be whole: it stays for a recovery that reads it.
            sayWaiting(contents, path, read.error);
            continue;
        }
        if (read.state == RollbackJournalFile::Empty || read.state == RollbackJournalFile::Finished) {
            // It holds no write that stopped part-way. One of the earlier version may belong to
            // another machine: it is left.
            if (kind == NameKind::Current && ::unlinkat(folderFd, name.constData(), 0) == 0)
                ::fsync(folderFd);
            continue;
        }
        if (read.state != RollbackJournalFile::Active) {
            // Never written from: kept for whoever looks into it.
            const quint32 reason = read.state == RollbackJournalFile::Old ? RollbackOldJournalTextId
                : read.state == RollbackJournalFile::Cut                  ? RollbackJournalCutTextId
                                                                          : RollbackJournalDamagedTextId;
            int error = 0;
            const std::optional<QByteArray> kept = setAsideJournal(folderFd, name, fd.get(), false, &error);
            const QString keptAs = kept ? withTrailingSlash(where) + decodedFileName(*kept) : QString();
            QList<std::pair<int, quint32>> targets;
            for (int i = 0; i < contents.targets.size(); ++i) {
                if (!contents.targets.at(i).done)
                    targets.append({i, reason});
            }
            if (!kept) {
                for (const auto &[index, ignored] : std::as_const(targets))
                    Logger::error(
                        RollbackFailedTextId,
                        {native(contents.targets.at(index).filePath), qt_error_string(error), native(path)});
                if (targets.isEmpty())
                    Logger::error(RollbackFailedTextId, {native(path), qt_error_string(error), native(path)});
            } else if (targets.isEmpty()) {
                Logger::warning(RollbackJournalUnreadableTextId,
                                {native(path), textForId(reason), native(keptAs)});
            } else {
                sayKeptAs(contents, targets, keptAs);
            }
            continue;
        }
        // The journal's descriptor goes with it; it is removed once it holds nothing more. The
        // files are put back last written first; each one done is noted, so that a journal kept
        // for one that failed puts back no other a second time.
        const int journalFd = fd.release();
        RollbackJournal journal;
        journal.resume(journalFd, contents, read.end);
        bool waiting = false;
        QList<std::pair<int, quint32>> setAside;
        for (qsizetype i = contents.targets.size() - 1; i >= 0; --i) {
            if (contents.targets.at(i).done)
                continue;
            quint32 reason = 0;
            RefusedLink link;
            QString keptReason;
            switch (IoStreamJournal::recover(journal, contents, int(i), &reason, &link, &keptReason)) {
            case IoStreamJournal::Recovery::Kept:
                waiting = true;
                sayOnce(RollbackFailedTextId,
                        {native(contents.targets.at(i).filePath), keptReason, native(path)}, Error);
                continue;
            case IoStreamJournal::Recovery::Away:
                waiting = true;
                sayOnce(RollbackFileAwayTextId, {native(contents.targets.at(i).filePath), native(path)});
                continue;
            case IoStreamJournal::Recovery::ThroughLink:
                waiting = true;
                sayOnce(RollbackLinkOnTheWayTextId,
                        {native(contents.targets.at(i).filePath), native(link.path), userName(link.owner),
                         native(path)});
                continue;
            case IoStreamJournal::Recovery::SetAside:
                setAside.append({int(i), reason});
                continue;
            case IoStreamJournal::Recovery::PutBack:
                ++recovered;
                break;
            case IoStreamJournal::Recovery::NotWritten:
                break;
            }
            QByteArray payload;
            RollbackJournal::putU32(payload, quint32(i));
            journal.append(RollbackJournal::TargetDone, payload);
            try {
                journal.sync();
            } catch (const Exception &) {
                // Logged; the journal stays, and a later recovery finds the file as it is now.
            }
        }
        if (!setAside.isEmpty()) {
            // What the files changed since hold stays; the bytes the journal would have put back
            // are kept apart. Where other files still wait for the journal, a copy keeps them.
            int error = 0;
            const std::optional<QByteArray> kept =
                setAsideJournal(folderFd, name, journalFd, waiting, &error);
            if (!kept) {
                for (const auto &[index, reason] : std::as_const(setAside))
                    Logger::error(
                        RollbackFailedTextId,
                        {native(contents.targets.at(index).filePath), qt_error_string(error), native(path)});
                journal.abandon();
                continue;
            }
            sayKeptAs(contents, setAside, withTrailingSlash(where) + decodedFileName(*kept));
            if (!waiting) {
                // Under its new name it holds what was set aside: it goes nowhere.
                journal.abandon();
                continue;
            }
            for (const auto &[index, reason] : std::as_const(setAside)) {
                QByteArray payload;
                RollbackJournal::putU32(payload, quint32(index));
                journal.append(RollbackJournal::SetAside, payload);
            }
            try {
                journal.sync();
            } catch (const Exception &) {
                // Logged; the next recovery keeps them apart again.
            }
        }
        if (waiting)
            journal.abandon();
        else
            journal.end();
    }
    // What this process left and a recovery has taken since is no longer waited for.
    {
        const QMutexLocker locker(&leftJournalsMutex);
        leftJournals.removeIf([folderFd](const LeftJournal &left) {
            struct stat info { };
            return ::fstatat(folderFd, QFile::encodeName(fileName(left.path)).constData(), &info,
                             AT_SYMLINK_NOFOLLOW)
                != 0
                && errno == ENOENT;
        });
    }
    return recovered;
}
