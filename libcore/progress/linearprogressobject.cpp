/*
 * Counts steps towards a maximum and moves the object's state along with them. setValue() and
 * advance() both let applyValue() change the value under the lock, then pass its answer to
 * announce() once the lock is released. The maximum has to be set before the first step, as
 * setMaximum() is ignored once the object has left Idle.
 */
#include "libcore/progress/linearprogressobject.h"

#include <algorithm>
#include <climits>

LinearProgressObject::LinearProgressObject(QObject *parent)
    : ProgressObject(parent)
{
}

double LinearProgressObject::progress() const
{
    QMutexLocker lock(&m_mutex);
    switch (state()) {
    case Running:
        if (m_maximum <= 0)
            return 0.0;
        return qBound(0.0, double(m_value) / double(m_maximum), 1.0);
    case Finished:
        return 1.0;
    default:
        return 0.0;
    }
}

int LinearProgressObject::maximum() const
{
    QMutexLocker lock(&m_mutex);
    return m_maximum;
}

void LinearProgressObject::setMaximum(int maximum)
{
    {
        QMutexLocker lock(&m_mutex);
        if (state() != Idle || m_maximum == maximum)
            return;
        m_maximum = maximum;
    }
    Q_EMIT progressUpdated();
}

int LinearProgressObject::value() const
{
    QMutexLocker lock(&m_mutex);
    return m_value;
}

void LinearProgressObject::setValue(int value)
{
    Change change;
    {
        QMutexLocker lock(&m_mutex);
        change = applyValue(value);
    }
    announce(change);
}

void LinearProgressObject::advance(int delta)
{
    Change change;
    {
        QMutexLocker lock(&m_mutex);
        // Saturate instead of overflowing on a huge step.
        change = applyValue(int(std::clamp<qint64>(qint64(m_value) + delta, INT_MIN, INT_MAX)));
    }
    announce(change);
}

LinearProgressObject::Change LinearProgressObject::applyValue(int value)
{
    // With maximum 10 and value 8, a value of 15 is stored as 10 and finishes the object. While
    // the maximum is still 0, a positive value is capped to 0 and changes nothing, so the object
    // stays Idle.
    const int capped = qMin(value, m_maximum);
    if (m_value >= capped)
        return Change::None;
    const ProgressState before = state();
    if (before == Idle)
        setState(Running);
    m_value = capped;
    // A final object keeps its state, but its value still changed.
    if (m_maximum != 0 && value >= m_maximum && before != Finished && before != Canceled)
        return Change::Finished;
    return Change::Value;
}

// Without the lock, as every update of a progress object.
void LinearProgressObject::announce(Change change)
{
    // finish() emits progressUpdated itself, so a finishing step does not emit it here as well.
    if (change == Change::Finished)
        finish();
    else if (change == Change::Value)
        Q_EMIT progressUpdated();
}
