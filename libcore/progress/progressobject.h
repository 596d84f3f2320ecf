#pragma once

#include <QObject>
#include <QMutex>
#include <QString>
#include <QVariantList>

#include <mutex>

enum ProgressState : int {
    Idle = 0,
    Running = 1,
    Finished = 2,
    Canceled = 3,
};

// The thread-safe progress of one task: a state, a status text with arguments, a cancelable
// flag and a fraction done. Every operation changes the object under its recursive mutex, so
// a worker may step the object while another thread reads or cancels it; the hooks and the
// signals run after the lock is released. An update goes up into a combined parent, which asks
// every sibling in turn: sent under the child's lock, two siblings updating at once would take
// each other's locks in opposite orders. Finished and Canceled are final.
class ProgressObject : public QObject
{
    Q_OBJECT
public:
    explicit ProgressObject(QObject *parent = nullptr);

    virtual double progress() const = 0;

    bool isRunning() const;
    bool isFinished() const;
    bool isCanceled() const;

    bool isCancelable() const;
    void setCancelable(bool cancelable);

    QString statusText() const;
    void setStatusText(const QString &text);
    QVariantList statusArguments() const;
    void setStatusArguments(const QVariantList &arguments);

public Q_SLOTS:
    void finish();
    void cancel();

Q_SIGNALS:
    void progressUpdated();
    void progressFinished();
    void progressCanceled();

protected:
    virtual void onFinish();
    virtual void onCancel();

    ProgressState state() const;
    void setState(ProgressState state);

    // The standard library's mutex rather than QRecursiveMutex, here and across the core
    // library: the thread sanitizer sees its locking, which happens inside Qt for Qt's.
    mutable std::recursive_mutex m_mutex;

private:
    QString m_statusText;
    QVariantList m_statusArguments;
    ProgressState m_state = Idle;
    bool m_cancelable = true;
};
