#include "libcore/platform/platformservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <dirent.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/stringutils.h"

namespace {

QString environmentText(const char *name)
{
    // Decoded as a C string: the value ends at its first zero byte.
    return QString::fromLocal8Bit(qgetenv(name).constData());
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// statfs() magic numbers of the file systems we tell apart.
constexpr quint32 NfsMagic = 0x6969;
constexpr quint32 SmbMagic = 0x517B;
constexpr quint32 CifsMagic = 0xFF534D42;
constexpr quint32 Smb2Magic = 0xFE534D42;
constexpr quint32 V9fsMagic = 0x01021997;
constexpr quint32 AfsMagic = 0x5346414F;
constexpr quint32 CephMagic = 0x00C36400;
constexpr quint32 CodaMagic = 0x73757245;
constexpr quint32 FuseMagic = 0x65735546;
constexpr quint32 TmpfsMagic = 0x01021994;
constexpr quint32 RamfsMagic = 0x858458F6;
constexpr quint32 IsoMagic = 0x9660;
constexpr quint32 UdfMagic = 0x15013346;

uint driveTypeOfFileSystem(quint32 magic, const QString &existingPath)
{
    switch (magic) {
    case NfsMagic:
    case SmbMagic:
    case CifsMagic:
    case Smb2Magic:
    case V9fsMagic:
    case AfsMagic:
    case CephMagic:
    case CodaMagic:
        return DriveRemote;
    case TmpfsMagic:
    case RamfsMagic:
        return DriveRamDisk;
    case IsoMagic:
    case UdfMagic:
        return DriveCdRom;
    case FuseMagic: {
        // statfs() says only "FUSE"; the mount table names the driver behind it.
        static const QList<QByteArray> remoteDrivers = {"fuse.sshfs", "fuse.rclone", "fuse.s3fs",
                                                        "fuse.curlftpfs", "fuse.glusterfs"};
        const QByteArray type = QStorageInfo(existingPath).fileSystemType();
        return remoteDrivers.contains(type) ? DriveRemote : DriveFixed;
    }
    default:
        return DriveFixed;
    }
}

} // namespace

QString specialFolderPath(int scope)
{
    if (scope == 0) {
        const QString home = environmentText("XDG_CONFIG_HOME");
        return home.isEmpty() ? withoutTrailingSlash(QDir::homePath()) + QLatin1String("/.config") : home;
    }
    if (scope == 1) {
        // Empty parts are kept, so a list that starts with ':' falls back.
        const QString first = environmentText("XDG_CONFIG_DIRS").split(QLatin1Char(':')).first();
        return first.isEmpty() ? QStringLiteral("/etc/xdg") : first;
    }
    return QString();
}

uint driveType(const QString &path)
{
    QString current = cleanedPath(absolutePath(path));
    while (!current.isEmpty()) {
        struct statfs info;
        if (::statfs(QFile::encodeName(current).constData(), &info) == 0)
            return driveTypeOfFileSystem(static_cast<quint32>(info.f_type), current);
        if ((errno != ENOENT && errno != ENOTDIR) || isRootPath(current))
            break;
        current = parentPath(current);
    }
    return DriveNoRootDir;
}

void startProcess(QProcess *process, const QString &program, const QStringList &arguments,
                  QIODevice::OpenMode mode)
{
    process->start(program, arguments, mode);
}

QString applicationBundleId(const QString &prefix)
{
    QString id;
    const QString domain = QCoreApplication::organizationDomain();
    if (!prefix.isEmpty()) {
        id = prefix.toLower();
    } else if (!domain.isEmpty()) {
        const QString lower = domain.toLower();
        QString host = QUrl(lower).host();
        // A bare domain such as "example.org" parses as a path, not a host.
        if (host.isEmpty())
            host = QUrl::fromUserInput(lower).host();
        QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        std::reverse(labels.begin(), labels.end());
        if (!labels.isEmpty() && labels.last() == QLatin1String("www"))
            labels.removeLast();
        id = labels.join(QLatin1Char('.'));
    } else {
        QString key = alphanumericKey(QCoreApplication::organizationName());
        if (key.isEmpty())
            key = alphanumericKey(QCoreApplication::applicationName());
        id = QLatin1String("com.") + key;
    }
    id += QLatin1Char('.') + QCoreApplication::applicationName();

    QString result;
    result.reserve(id.size());
    for (const QChar c : std::as_const(id)) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' || u == '.')
            result.append(c);
    }
    return result;
}

void flushFile(const QString &path)
{
    const QString file = withoutTrailingSlash(path);
    if (!QFileInfo(file).isFile())
        throw Exception(FlushFileNotAFileTextId, {nativePath(file)}, true);
    RegularFile device(file);
    if (!device.open(QIODevice::ReadOnly))
        throw Exception(FlushFileOpenFailedTextId, {nativePath(file)}, true);
    const bool flushed = ::fsync(device.handle()) == 0;
    device.close();
    if (!flushed)
        throw Exception(FlushFileFailedTextId, {nativePath(file)}, true);
}

void flushDirectory(const QString &path)
{
    const QString folder = withoutTrailingSlash(path);
    if (!QFileInfo(folder).isDir())
        throw Exception(FlushFolderNotAFolderTextId, {nativePath(folder)}, true);
    // Best effort: a folder we may not open for reading still had its entries written by the
    // system, and a failure here must not turn a completed save into an error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {
#ifdef __GLIBC__
// The trim threshold set by keepFreedMemoryForReuse(); 0 while the allocator's own applies.
std::atomic<size_t> keptTopBytes = 0;
// A block of each ended worker thread's heap, freed by returnFreedMemory().
std::mutex heapMarksMutex;
std::vector<void *> &heapMarks()
{
    // Never destroyed: a block still listed at exit stays reachable, not leaked.
    static auto *marks = new std::vector<void *>;
    return *marks;
}
// More than glibc's bound on heaps (eight per processor) is never needed; a longer list only
// means that nobody asked for the memory back yet.
const size_t MaxHeapMarks = 256;
// Freeing a block of at least 64 KiB makes glibc look at the top of that block's heap.
const size_t HeapMarkBytes = 96 * 1024;

// Hands the allocator's free pages back on a thread of its own. malloc_trim() asks the system
// to drop each free run of pages of every heap, one call per run; on a virtual machine each
// call costs up to a few hundred microseconds, a tenth of a second and more after a save of a
// few hundred files, which the user would wait for. The call is safe beside other threads:
// each heap is locked only while its own pages go.
class FreedPagesReturner
{
public:
    void request()
    {
        std::unique_lock lock(m_mutex);
        m_pending = true;
        if (!m_started) {
            try {
                std::thread([this] { run(); }).detach();
                m_started = true;
            } catch (const std::system_error &) {
                // No thread to be had: the caller waits for the pages instead.
                m_pending = false;
                lock.unlock();
                ::malloc_trim(0);
                return;
            }
        }
        m_changed.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending && !m_trimming; });
    }

private:
    [[noreturn]] void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_pending; });
            m_pending = false;
            m_trimming = true;
            lock.unlock();
            ::malloc_trim(0);
            lock.lock();
            m_trimming = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_pending = false;
    bool m_trimming = false;
};

FreedPagesReturner &freedPagesReturner()
{
    // Never destroyed: its thread waits on it until the process ends.
    static auto *returner = new FreedPagesReturner;
    return *returner;
}
#endif
} // namespace

void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    if (qEnvironmentVariable("GLIBC_TUNABLES").contains(QLatin1String("glibc.malloc.")))
        return;
    // Buffers up to 4 MiB (a large cover and its Base64 text) come from the heap; up to 16 MiB
    // freed at a heap's top stay there, for each thread's heap alike.
    const size_t top = 16 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, int(top));
    keptTopBytes = top;
#endif
}

void markThreadHeapForReturn()
{
#ifdef __GLIBC__
    void *block = std::malloc(HeapMarkBytes);
    if (!block)
        return;
    std::lock_guard lock(heapMarksMutex);
    if (heapMarks().size() >= MaxHeapMarks) {
        std::free(block);
        return;
    }
    heapMarks().push_back(block);
#endif
}

namespace {
std::atomic<bool (*)()> workerThreadsCheck{nullptr};
std::atomic<bool> returnRetryScheduled{false};
std::atomic<bool> returnLaterScheduled{false};
// How often a return held back by a running worker is tried again.
constexpr int ReturnRetryMsecs = 200;
} // namespace

void setWorkerThreadsCheck(bool (*mayRun)())
{
    workerThreadsCheck = mayRun;
}

bool returnFreedMemory()
{
    Logger::takeOverMessagesOfThread();
    if (bool (*mayRun)() = workerThreadsCheck.load(); mayRun && mayRun()) {
        // Nothing goes back beside a running worker: it would only fault the pages in again,
        // and wait for its heap while they go.
        QCoreApplication *application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()
            && !returnRetryScheduled.exchange(true)) {
            QTimer::singleShot(ReturnRetryMsecs, application, [] {
                returnRetryScheduled = false;
                returnFreedMemory();
            });
        }
        return false;
    }
#ifdef __GLIBC__
    std::vector<void *> marks;
    {
        std::lock_guard lock(heapMarksMutex);
        marks.swap(heapMarks());
    }
    // glibc gives back the free top of a worker's heap only as a block of that heap is freed,
    // and only beyond the trim threshold; malloc_trim() leaves those tops alone. Each mark is
    // freed with no threshold, after what its thread made was freed, so that the free top of
    // every worker's heap goes back too: kept, up to 16 MiB a heap stayed after every load and
    // save.
    const size_t top = keptTopBytes;
    if (top > 0)
        ::mallopt(M_TRIM_THRESHOLD, 0);
    for (void *block : marks)
        std::free(block);
    if (top > 0)
        ::mallopt(M_TRIM_THRESHOLD, int(top));
    // What each heap holds free below its top goes back beside the caller.
    freedPagesReturner().request();
#endif
    return true;
}

void waitForFreedMemoryReturned()
{
#ifdef __GLIBC__
    freedPagesReturner().wait();
#endif
}

void returnFreedMemoryLater()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        returnFreedMemory();
        return;
    }
    if (returnLaterScheduled.exchange(true))
        return;
    QTimer::singleShot(0, application, [] {
        returnLaterScheduled = false;
        returnFreedMemory();
    });
}

void raiseOpenFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

qint64 openFileLimit()
{
    struct rlimit limit { };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(qMin<rlim_t>(limit.rlim_cur, INT_MAX));
}

int openDescriptorCount()
{
    // The listing holds a descriptor of its own, left out of the count; where not even that one
    // can be had, every descriptor is taken.
    if (DIR *listing = ::opendir("/proc/self/fd")) {
        int count = 0;
        while (const dirent *entry = ::readdir(listing)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(listing);
        return qMax(0, count - 1);
    }
    if (errno == EMFILE || errno == ENFILE) {
        const qint64 limit = openFileLimit();
        return limit < 0 ? INT_MAX : int(limit);
    }
    // Without /proc: each descriptor below the limit is asked about.
    const qint64 limit = openFileLimit();
    const int highest = int(limit < 0 ? 65536 : qMin<qint64>(limit, 65536));
    int count = 0;
    for (int fd = 0; fd < highest; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            ++count;
    }
    return count;
}

int spareDescriptors()
{
    const qint64 limit = openFileLimit();
    if (limit < 0)
        return INT_MAX;
    return int(qBound(qint64(0), limit - openDescriptorCount(), qint64(INT_MAX)));
}
