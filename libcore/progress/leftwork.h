#pragma once

#include <QStringList>

#include <memory>

class BufferedLogger;
class QThread;

// Work that a Cancel left running behind the window, because it waited for a call that may never
// return (a share that does not answer). From the moment it is left until its thread ends, what
// it logs is late (see Logger): it goes to the run's own logs and to the work's own log, never to
// the report of another operation. The work that may still change files names them: a close says
// what is still running, and can wait for it.
namespace LeftWork {
// Leaves the thread's work running; `paths` are the files it may still change (none: it only
// reads). Work that changes files counts as running until its thread object is deleted, which
// its owner does once it has taken what the work made. Answers the work's own log: what its
// thread logs from now on, and what a LateScope of it collects (the owner's handling of what the
// work made once it ended), for the owner to tell once the work has ended. GUI thread.
std::shared_ptr<BufferedLogger> leave(QThread *thread, const QStringList &paths);
// The files that work left running may still change, in the order it was left, each once.
QStringList paths();
// Whether any work left running is still running.
bool running();
} // namespace LeftWork
