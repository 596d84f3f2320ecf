#include "libcore/progress/combinedprogressobject.h"

#include <QThread>

#include "libcore/util/threads.h"

CombinedProgressObject::CombinedProgressObject(QObject *parent)
    : ProgressObject(parent)
{
}

CombinedProgressObject::~CombinedProgressObject()
{
    QList<Entry> entries;
    {
        QMutexLocker lock(&m_mutex);
        entries.swap(m_children);
    }
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.owned)
            delete entry.child;
    }
}

// The children are asked without this object's lock, as in onChildProgressUpdated.
double CombinedProgressObject::progress() const
{
    switch (state()) {
    case Running:
        break;
    case Finished:
        return 1.0;
    default:
        return 0.0;
    }
    const QList<Entry> entries = children();
    if (entries.isEmpty())
        return 0.0;
    if (entries.size() == 1)
        return entries.first().child->progress();
    double weights = 0.0;
    for (const Entry &entry : entries)
        weights += entry.weight;
    if (weights == 0.0)
        return 0.0;
    double sum = 0.0;
    for (const Entry &entry : entries)
        sum += entry.child->progress() * entry.weight;
    return qBound(0.0, sum / weights, 1.0);
}

void CombinedProgressObject::addChild(ProgressObject *child, double weight, bool adopt)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!child || state() != Idle)
            return;
        bool owned = false;
        QThread *const current = QThread::currentThread();
        if (adopt && child->thread() == current && thread() != current) {
            // A worker adopting its stage into an object of the owning thread: that thread may
            // walk or change this object's QObject children at any time, so the worker leaves
            // them alone. The child joins this object's thread (its timers and queued calls
            // run there, as a QObject child's would) and the list owns it.
            child->setParent(nullptr);
            child->moveToThread(thread());
            owned = true;
        } else if (adopt) {
            setParentAcrossThreads(child, this);
        }
        m_children.append({child, qMax(weight, 0.0), owned});
        connect(child, &ProgressObject::progressUpdated, this,
                &CombinedProgressObject::onChildProgressUpdated);
    }
    Q_EMIT progressUpdated();
}

int CombinedProgressObject::childCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_children.size());
}

ProgressObject *CombinedProgressObject::child(int index) const
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index).child;
}

// The children are finished or cancelled without this object's lock held: a worker that
// finishes the root (every progress thread does at its end) must not wait for a child's lock
// while holding the root's, as another thread may pass a child's update up to the root.
void CombinedProgressObject::onFinish()
{
    for (const Entry &entry : children())
        entry.child->finish();
}

void CombinedProgressObject::onCancel()
{
    for (const Entry &entry : children())
        entry.child->cancel();
}

QList<CombinedProgressObject::Entry> CombinedProgressObject::children() const
{
    QMutexLocker lock(&m_mutex);
    return m_children;
}

// Asks the children without this object's lock: holding it while taking each child's lock
// in turn would order the locks parent first here and child first where a child asks its own
// children.
void CombinedProgressObject::onChildProgressUpdated()
{
    const QList<Entry> entries = children();
    bool allFinished = !entries.isEmpty();
    bool anyCanceled = false;
    bool anyRunning = false;
    for (const Entry &entry : entries) {
        const bool finished = entry.child->isFinished();
        allFinished = allFinished && finished;
        anyCanceled = anyCanceled || entry.child->isCanceled();
        anyRunning = anyRunning || entry.child->isRunning();
    }
    if (allFinished) {
        finish();
    } else if (anyCanceled) {
        cancel();
    } else {
        if (anyRunning) {
            QMutexLocker lock(&m_mutex);
            if (state() == Idle)
                setState(Running);
        }
        Q_EMIT progressUpdated();
    }
}
