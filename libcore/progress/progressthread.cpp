#include "libcore/progress/progressthread.h"

#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/stringutils.h"

namespace {
// How long a canceled worker gets to notice before we say that we are still waiting for it.
const int CancelGracePeriodMsecs = 2000;
} // namespace

ProgressThread::ProgressThread(QObject *parent)
    : QThread(parent)
{
    connect(&m_progress, &ProgressObject::progressUpdated, this, &ProgressThread::progressUpdated);
    connect(this, &QThread::finished, this, &ProgressThread::onFinished);
    connect(
        this, &QThread::started, this, [this] { m_outcomeEmitted = false; }, Qt::DirectConnection);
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

void ProgressThread::cancelAndDeleteLater()
{
    m_progress.cancel();
    m_deleteWhenFinished = true;
    // After onFinished() the worker is only winding down; the destructor's wait is short.
    if (!isRunning() || m_outcomeEmitted)
        deleteLater();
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
