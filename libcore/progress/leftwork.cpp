#include "libcore/progress/leftwork.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QThread>

#include "libcore/log/bufferedlogger.h"

namespace {

struct Entry {
    QPointer<QThread> thread;
    QThread *marked; // the thread as the logger knows it, which outlives the object
    QStringList paths;
    // Kept while the thread may be marked with it.
    std::shared_ptr<BufferedLogger> log;
};

// Touched in the GUI thread only.
QList<Entry> &entries()
{
    static QList<Entry> list;
    return list;
}

// Work whose object is gone is over; work that only reads is over once its thread has ended.
// Work that changes files is over only once its owner took what it made, and then deleted it.
void prune()
{
    entries().removeIf([](const Entry &entry) {
        if (entry.thread && (!entry.paths.isEmpty() || !entry.thread->isFinished()))
            return false;
        // Its end may have come before it could be told.
        Logger::setLateThread(entry.marked, false);
        return true;
    });
}

} // namespace

namespace LeftWork {

std::shared_ptr<BufferedLogger> leave(QThread *thread, const QStringList &paths)
{
    // Only what is routed to it: the work's own lines, not those of whatever runs meanwhile.
    auto log = std::make_shared<BufferedLogger>(nullptr, false);
    if (!thread)
        return log;
    prune();
    Logger::setLateThread(thread, true, log.get());
    // Unmarked in the thread as it ends: a thread made later at the same address is not late.
    QObject::connect(
        thread, &QThread::finished, thread, [thread] { Logger::setLateThread(thread, false); },
        Qt::DirectConnection);
    if (thread->isFinished()) {
        Logger::setLateThread(thread, false);
        if (paths.isEmpty())
            return log;
    }
    entries().append({thread, thread, paths, log});
    return log;
}

QStringList paths()
{
    prune();
    QStringList all;
    QSet<QString> seen;
    for (const Entry &entry : std::as_const(entries())) {
        for (const QString &path : entry.paths) {
            if (!seen.contains(path)) {
                seen.insert(path);
                all.append(path);
            }
        }
    }
    return all;
}

bool running()
{
    prune();
    return !entries().isEmpty();
}

} // namespace LeftWork
