#include "libcore/progress/progressthread.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/stringutils.h"

namespace {
// How long a canceled worker gets to notice before we say that we are still waiting for it.
const int CancelGracePeriodMsecs = 2000;
// How often a wait that may give up looks at the worker, and how long the worker's processor
// time stands still before the wait gives up.
constexpr int WaitPollMsecs = 20;
constexpr qint64 StuckMsecs = 1000;

// The workers of the process, for returnFreedMemory(): each object, whose thread may be started
// and run, and the kernel's id of each thread that started, kept until the system has let the
// thread go: a thread still frees and allocates as it ends, after its owner learnt that run()
// returned.
std::mutex workersMutex;
QSet<const ProgressThread *> &workerObjects()
{
    static auto *objects = new QSet<const ProgressThread *>; // never destroyed: threads may outlive statics
    return *objects;
}
std::vector<pid_t> &startedThreads()
{
    static auto *ids = new std::vector<pid_t>;
    return *ids;
}

bool workersMayRun()
{
    std::lock_guard lock(workersMutex);
    for (const ProgressThread *thread : std::as_const(workerObjects())) {
        if (thread->isRunning())
            return true;
    }
    std::vector<pid_t> &ids = startedThreads();
    const pid_t process = ::getpid();
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [process](pid_t id) {
                                 return ::syscall(SYS_tgkill, process, id, 0) != 0 && errno == ESRCH;
                             }),
              ids.end());
    return !ids.empty();
}
} // namespace

ProgressThread::ProgressThread(QObject *parent)
    : QThread(parent)
{
    connect(&m_progress, &ProgressObject::progressUpdated, this, &ProgressThread::progressUpdated);
    connect(this, &QThread::finished, this, &ProgressThread::onFinished);
    connect(
        this, &QThread::started, this, [this] { m_outcomeEmitted = false; }, Qt::DirectConnection);
    connect(
        this, &QThread::started, this,
        [this] {
            m_threadId = ::gettid();
            std::lock_guard lock(workersMutex);
            startedThreads().push_back(::gettid());
        },
        Qt::DirectConnection);
    {
        std::lock_guard lock(workersMutex);
        workerObjects().insert(this);
    }
    setWorkerThreadsCheck(&workersMayRun);
    // In the thread, after run() has freed what it made for itself.
    connect(this, &QThread::finished, this, [] { markThreadHeapForReturn(); }, Qt::DirectConnection);
    // Connected last: the thread's last reads of this object (posting the queued calls above)
    // come before the flag that tells the owner it may delete it.
    connect(
        this, &QThread::finished, this, [this] { m_runEnded.store(true, std::memory_order_release); },
        Qt::DirectConnection);
}

ProgressThread::~ProgressThread()
{
    cancelAndWait();
    std::lock_guard lock(workersMutex);
    workerObjects().remove(this);
}

bool ProgressThread::startWhenPossible(int kept)
{
    // A worker that ends gives its own back within moments; longer than this, the work is left
    // undone with a word instead of keeping the caller waiting.
    constexpr int WaitMsecs = 5000;
    constexpr int PollMsecs = 20;
    // Where no worker of ours runs, none will give any back: a limit so low that the process
    // cannot keep `kept` then still lets the thread start with a few to spare.
    constexpr int LeastKept = 2;
    const QDeadlineTimer deadline(WaitMsecs);
    int error = 0;
    for (;;) {
        const int spare = spareDescriptors();
        if (spare >= OwnDescriptors + kept || (spare >= OwnDescriptors + LeastKept && !workersMayRun())) {
            start(QThread::InheritPriority);
            // Qt says why only in a warning: the system gives no thread then (EAGAIN).
            if (isRunning() || isFinished())
                return true;
            error = EAGAIN;
        } else {
            error = EMFILE;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(PollMsecs);
    }
    m_failedToStart = !notStarted(qt_error_string(error));
    m_outcomeEmitted = true;
    m_progress.finish();
    // From the event loop, as the outcome of a run that ended: the caller is still starting it.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT failed(); }, Qt::QueuedConnection);
    return false;
}

bool ProgressThread::notStarted(const QString &reason)
{
    Logger::error(ProgressThreadNotStartedTextId, {reason});
    return false;
}

void ProgressThread::cancelAndWait()
{
    if (isRunning()) {
        Logger::warning(ProgressThreadDestroyedWhileRunningTextId, {pointerToString(this)});
        m_progress.cancel();
        if (!wait(QDeadlineTimer(CancelGracePeriodMsecs))) {
            Logger::warning(ProgressThreadStillRunningAfterCancelTextId, {pointerToString(this)});
            wait();
        }
    }
    // QThread orders the end of run() before isRunning() turns false, under its own lock,
    // which the thread sanitizer does not see; this pairs with the store at the thread's end
    // so that it sees the order before the caller frees what run() used.
    (void)m_runEnded.load(std::memory_order_acquire);
}

void ProgressThread::waitForRun()
{
    wait();
    (void)m_runEnded.load(std::memory_order_acquire); // see cancelAndWait()
}

bool ProgressThread::waitUnlessStuck(const std::function<void()> &meanwhile, bool mayLeave)
{
    std::optional<qint64> used = processorTime();
    QElapsedTimer still;
    still.start();
    while (!wait(QDeadlineTimer(WaitPollMsecs))) {
        if (meanwhile)
            meanwhile();
        if (const std::optional<qint64> now = processorTime(); now != used) {
            used = now;
            still.restart();
        } else if (mayLeave && still.hasExpired(StuckMsecs)) {
            return false;
        }
    }
    waitForRun();
    return true;
}

void ProgressThread::cancelAndDeleteLater()
{
    m_progress.cancel();
    m_deleteWhenFinished = true;
    // After onFinished() the worker is only winding down; the destructor's wait is short.
    if (!isRunning() || m_outcomeEmitted)
        deleteLater();
}

std::optional<qint64> ProgressThread::processorTime() const
{
    const pid_t id = m_threadId;
    if (id == 0 || !isRunning())
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold anything; the fields after it are numbers: the state,
    // ten more, then the time in user and in system mode.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    bool userOk = false;
    bool systemOk = false;
    const qint64 user = fields.at(11).toLongLong(&userOk);
    const qint64 system = fields.at(12).toLongLong(&systemOk);
    if (!userOk || !systemOk)
        return std::nullopt;
    return user + system;
}

void ProgressThread::onFinished()
{
    // The outcome's handlers read what run() left; see cancelAndWait(). The thread sets the
    // flag right after posting this call, so the wait is a moment at most.
    while (!m_runEnded.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    m_outcomeEmitted = true;
    if (m_progress.isFinished())
        Q_EMIT completed();
    else if (m_progress.isCanceled())
        Q_EMIT canceled();
    else
        Q_EMIT failed();
    if (m_deleteWhenFinished)
        deleteLater();
}
