/*
 * Holds the state, status text and cancelable flag that the concrete progress objects build on.
 * The public setters compare and store under the mutex, then emit progressUpdated only if
 * something changed. finish() and cancel() store the final state first, then run the hook, then
 * emit, so whatever the hook or a signal handler calls already sees that state.
 */
#include "libcore/progress/progressobject.h"

namespace {

// Whether arg() would still find a placeholder ("%1", "%L1" ...) in the text.
bool hasPlaceholder(const QString &text)
{
    // In "50% of %1" the first percent sign has no digit after it, so the search goes on and finds
    // the second.
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
        qsizetype next = i + 1;
        if (next < text.size() && text.at(next) == u'L')
            ++next;
        if (next < text.size() && text.at(next).isDigit())
            return true;
    }
    return false;
}

} // namespace

ProgressObject::ProgressObject(QObject *parent)
    : QObject(parent)
{
}

// The state changes under the lock; the hook and the signals run after this call releases
// it, as every update does (see the class comment).
void ProgressObject::finish()
{
    {
        QMutexLocker lock(&m_mutex);
        // Besides keeping final states final, this ends the loop when a combined object finishes
        // its children and their updates lead back to its own finish().
        if (m_state != Idle && m_state != Running)
            return;
        m_state = Finished;
    }
    onFinish();
    Q_EMIT progressUpdated();
    Q_EMIT progressFinished();
}

void ProgressObject::cancel()
{
    {
        QMutexLocker lock(&m_mutex);
        // An object that is not cancelable ignores the call entirely: no state change, no hook, no
        // signal.
        if ((m_state != Idle && m_state != Running) || !m_cancelable)
            return;
        m_state = Canceled;
    }
    onCancel();
    Q_EMIT progressUpdated();
    Q_EMIT progressCanceled();
}

void ProgressObject::onFinish()
{
}

void ProgressObject::onCancel()
{
}

ProgressState ProgressObject::state() const
{
    // Callers may already hold the mutex, which works because it is recursive.
    QMutexLocker lock(&m_mutex);
    return m_state;
}

// Neither checks the old state nor emits; a caller tests the state under the same lock and
// announces the change after releasing it.
void ProgressObject::setState(ProgressState state)
{
    QMutexLocker lock(&m_mutex);
    m_state = state;
}

bool ProgressObject::isRunning() const
{
    return state() == Running;
}

bool ProgressObject::isFinished() const
{
    return state() == Finished;
}

bool ProgressObject::isCanceled() const
{
    return state() == Canceled;
}

bool ProgressObject::isCancelable() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelable;
}

void ProgressObject::setCancelable(bool cancelable)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_cancelable == cancelable)
            return;
        m_cancelable = cancelable;
    }
    Q_EMIT progressUpdated();
}

QString ProgressObject::statusText() const
{
    QMutexLocker lock(&m_mutex);
    // arg() fills the lowest-numbered remaining placeholder; an argument without one is
    // dropped here instead of making arg() complain.
    QString text = m_statusText;
    // "%1 of %2" with the arguments 3, 10 and 7 becomes "3 of %2", then "3 of 10", and the 7 is
    // left out.
    for (const QVariant &argument : m_statusArguments) {
        if (!hasPlaceholder(text))
            break;
        text = text.arg(argument.toString());
    }
    return text;
}

void ProgressObject::setStatusText(const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_statusText == text)
            return;
        m_statusText = text;
    }
    Q_EMIT progressUpdated();
}

QVariantList ProgressObject::statusArguments() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusArguments;
}

void ProgressObject::setStatusArguments(const QVariantList &arguments)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_statusArguments == arguments)
            return;
        m_statusArguments = arguments;
    }
    Q_EMIT progressUpdated();
}
