/*
 * Measures progress as the time passed since start() against a timeout. A repeating tick calls
 * onProgressUpdated(), which sends an update or, if finishing on timeout is set, finishes the
 * object once the time is over. Finishing and cancelling both stop the clock and the tick through
 * the hooks. The fraction comes from the clock and not from counted ticks, so a late tick does not
 * distort it.
 */
#include "libcore/progress/timeoutprogressobject.h"

#include <QThread>

#include "libcore/util/threads.h"

TimeoutProgressObject::TimeoutProgressObject(QObject *parent)
    : ProgressObject(parent)
{
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, &TimeoutProgressObject::onProgressUpdated);
}

double TimeoutProgressObject::progress() const
{
    QMutexLocker lock(&m_mutex);
    switch (state()) {
    case Running:
        if (m_timeout <= 0 || !m_clock.isValid())
            return 0.0;
        // 500 ms into a timeout of 2000 gives 0.25; past the timeout an object that does not
        // finish by itself stays at 1.0.
        return qBound(0.0, double(m_clock.elapsed()) / double(m_timeout), 1.0);
    case Finished:
        return 1.0;
    default:
        return 0.0;
    }
}

void TimeoutProgressObject::start(int timeout)
{
    {
        QMutexLocker lock(&m_mutex);
        if (state() != Idle)
            return;
        // Set before the tick is requested, since a start queued to the timer's thread is dropped
        // unless it finds the object Running.
        setState(Running);
        m_timeout = timeout;
        m_clock.start();
        setTimerRunning(true);
    }
    Q_EMIT progressUpdated();
}

int TimeoutProgressObject::timeout() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeout;
}

int TimeoutProgressObject::elapsed() const
{
    QMutexLocker lock(&m_mutex);
    if (state() != Running || !m_clock.isValid())
        return 0;
    return int(qMin<qint64>(m_clock.elapsed(), INT_MAX));
}

bool TimeoutProgressObject::finishOnTimeout() const
{
    QMutexLocker lock(&m_mutex);
    return m_finishOnTimeout;
}

void TimeoutProgressObject::setFinishOnTimeout(bool finish)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_finishOnTimeout == finish)
            return;
        m_finishOnTimeout = finish;
    }
    // Checked at once, so setting the flag after the timeout has passed finishes the object here
    // without waiting for the next tick.
    onProgressUpdated();
}

void TimeoutProgressObject::onFinish()
{
    stopTimers();
}

void TimeoutProgressObject::onCancel()
{
    stopTimers();
}

// Decides under the lock, announces without it.
void TimeoutProgressObject::onProgressUpdated()
{
    bool timedOut;
    {
        QMutexLocker lock(&m_mutex);
        // The time must exceed the timeout, and it is looked at on ticks: a timeout of 250 ends at
        // about 300 ms. A negative timeout never finishes the object.
        timedOut = state() == Running && m_finishOnTimeout && m_clock.isValid() && m_timeout >= 0
            && m_clock.elapsed() > m_timeout;
    }
    if (timedOut)
        finish();
    else
        Q_EMIT progressUpdated();
}

void TimeoutProgressObject::stopTimers()
{
    QMutexLocker lock(&m_mutex);
    m_clock.invalidate();
    setTimerRunning(false);
}

// A timer may only be started and stopped in its own thread; calls from elsewhere (a worker
// starting the object, the GUI cancelling it) are queued to that thread.
void TimeoutProgressObject::setTimerRunning(bool running)
{
    if (m_tick.thread() == QThread::currentThread()) {
        if (running)
            m_tick.start();
        else
            m_tick.stop();
        return;
    }
    queueInThreadOf(&m_tick, [this, running] {
        QMutexLocker lock(&m_mutex);
        // The state may have changed before the queued call arrived.
        if (running && state() == Running)
            m_tick.start();
        else if (!running)
            m_tick.stop();
    });
}
