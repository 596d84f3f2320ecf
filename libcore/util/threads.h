#pragma once

#include <QObject>
#include <QtGlobal>

#include <utility>

class QThread;

enum ThreadsTextId : quint32 {
    ThreadCannotMoveTextId =
        2789967010u, // "cannot move an object of thread %1 to thread %2 from thread %3; the object is left without a parent"
};

// Blocking pauses of the calling thread.
void sleepMsecs(int msecs);
void sleepUsecs(int usecs);

// Qt sends an owner an event, synchronously, for every child added or removed. Owners that
// nobody listens on for them and that see many short-lived children turn them off.
void muteChildEvents(QObject *owner);

// Gives an object a new parent (or none) even when the object, the parent and the calling
// thread differ: the object is moved into the parent's thread first, and child events reach
// each parent through its own thread's event queue.
void setParentAcrossThreads(QObject *object, QObject *parent);

// Deletes an object in its own thread and returns once it is gone; that thread need only
// process events, not run exec(). Objects of the calling thread, of no thread, or of a
// thread that no longer runs are deleted at once.
void deleteObjectSafely(QObject *object);

// A call queued to another thread runs after the code that queued it; Qt's event queue
// guarantees that order, but inside Debian's Qt, which the thread sanitizer cannot see into.
// These mark the hand-over to the receiving thread and its taking up there, so that the
// sanitizer knows the order too; they do nothing in other builds.
void handOverToThread(QThread *thread);
void takeOverInThread();

// A functor queued to another thread. Each copy is complete (the captures written) before it
// marks the hand-over, so the last copy, made in Qt's slot object right before the post,
// covers everything the posting thread wrote; the call takes it up before reading a capture.
template<typename F>
class QueuedCall
{
public:
    QueuedCall(QThread *thread, F call)
        : m_call(std::move(call)),
          m_thread(thread)
    {
        handOverToThread(m_thread);
    }
    QueuedCall(const QueuedCall &other)
        : m_call(other.m_call),
          m_thread(other.m_thread)
    {
        handOverToThread(m_thread);
    }
    QueuedCall(QueuedCall &&other) noexcept
        : m_call(std::move(other.m_call)),
          m_thread(other.m_thread)
    {
        handOverToThread(m_thread);
    }
    QueuedCall &operator=(const QueuedCall &) = delete;
    QueuedCall &operator=(QueuedCall &&) = delete;

    void operator()()
    {
        takeOverInThread();
        m_call();
    }

private:
    F m_call;
    QThread *m_thread;
};

// Runs a call in the thread of context, through that thread's event queue.
template<typename F>
void queueInThreadOf(QObject *context, F call)
{
    QMetaObject::invokeMethod(context, QueuedCall<F>(context->thread(), std::move(call)),
                              Qt::QueuedConnection);
}
