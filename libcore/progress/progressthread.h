#pragma once

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

#include <sys/types.h>

#include "libcore/progress/combinedprogressobject.h"

enum ProgressThreadTextId : quint32 {
    ProgressThreadDestroyedWhileRunningTextId =
        494847600u, // "worker thread %1 is destroyed while it still runs; canceling it and waiting for it to end"
    ProgressThreadStillRunningAfterCancelTextId =
        3702513846u, // "worker thread %1 does not stop after cancellation; still waiting for it to end"
    // [the system's reason]
    ProgressThreadNotStartedTextId =
        2614730921u, // "the work could not be started: no thread could be had for it (%1)"
};

// Base of the worker threads. run() adds one adopted child per stage to the root progress
// object, tests isCanceled() after every item or stage, and finishes the root at its end.
// When run() has returned, exactly one of completed(), canceled() or failed() is emitted in
// the thread that owns this object, after the progress updates run() caused.
class ProgressThread : public QThread
{
    Q_OBJECT
public:
    explicit ProgressThread(QObject *parent = nullptr);
    // Never terminates a running worker (it could hold a process-wide lock or be halfway
    // through rewriting a file): cancels it and waits for run() to return.
    ~ProgressThread() override;

    // The descriptors a thread holds of its own: the wake-up of its event dispatcher.
    static constexpr int OwnDescriptors = 1;

    // Starts the thread once the process can spare the descriptors the thread holds of its own
    // with `kept` more for the rest of the process: GLib ends the whole process where a new
    // thread's event dispatcher finds none. Waits a while for them (a worker ending gives back
    // its own), then gives up, as when the system gives no thread: run() never runs then,
    // notStarted() has said so, the progress is finished, so that whoever waits for it goes on,
    // and failed() comes from the event loop. Answers whether the thread started.
    bool startWhenPossible(int kept);
    // Whether startWhenPossible() gave up and the work failed as a whole: nothing of it ran, and
    // notStarted() did not name its items as failed one by one. Never done, never cancelled.
    bool failedToStart() const { return m_failedToStart; }

    CombinedProgressObject *progressObject() { return &m_progress; }
    const CombinedProgressObject *progressObject() const { return &m_progress; }

    // Cancels the work and waits for run() to return, logging when it was still running.
    // Subclasses whose run() uses their own members call it from their destructor.
    void cancelAndWait();
    // Waits for run() to return without canceling it; what run() wrote may then be read.
    void waitForRun();
    // Cancels the work and deletes this object once run() has returned, without blocking.
    void cancelAndDeleteLater();
    // Waits for run() to return, calling `meanwhile` every few milliseconds (to run what the
    // worker may wait for). With mayLeave, gives up once the thread's processor time has stood
    // still for a second: it waits for a call that may never return, on a share that does not
    // answer. False then.
    bool waitUnlessStuck(const std::function<void()> &meanwhile, bool mayLeave);
    // The processor time the thread has used, in the system's clock ticks: a worker whose time
    // stands still while it runs waits for a call (a share that does not answer). Nothing
    // before it started or once it ended.
    std::optional<qint64> processorTime() const;

protected:
    // The thread could not be started, for the system's reason: says what is left undone, and
    // answers whether it named each item as failed. By default one error for the whole work,
    // which failed as a whole (false); a worker of files names each, and its work counts as
    // done with those files failed, beside what other threads do (true).
    virtual bool notStarted(const QString &reason);

Q_SIGNALS:
    void progressUpdated();
    void completed();
    void canceled();
    void failed();

private Q_SLOTS:
    void onFinished();

private:
    CombinedProgressObject m_progress;
    // Both are touched only in the owning thread, except the reset when a run starts.
    std::atomic<bool> m_outcomeEmitted = false;
    bool m_deleteWhenFinished = false;
    bool m_failedToStart = false;
    // Set by the thread as it finishes; see cancelAndWait().
    std::atomic<bool> m_runEnded = false;
    // The kernel's id of the thread, once it started.
    std::atomic<pid_t> m_threadId = 0;
};
