#include "app/operations/operationqueue.h"

#include <QApplication>

#include <memory>
#include <utility>

#include "app/operations/operation.h"
#include "app/services/iappmainwindow.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {

// Searched from the newest element, where a repeated hand-over is most likely found.
bool containsFromBack(const QVector<Operation *> &stack, const Operation *operation)
{
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (*it == operation)
            return true;
    }
    return false;
}

void deleteFromBack(QVector<Operation *> &stack)
{
    while (!stack.isEmpty())
        delete stack.takeLast();
}

} // namespace

OperationQueue::OperationQueue(QObject *parent)
    : QObject(parent)
{
}

// The operations are children and go with QObject's destruction.
OperationQueue::~OperationQueue() = default;

Operation *OperationQueue::undoOperation() const
{
    return m_undoStack.isEmpty() ? nullptr : m_undoStack.last();
}

Operation *OperationQueue::redoOperation() const
{
    return m_redoStack.isEmpty() ? nullptr : m_redoStack.last();
}

QSet<AudioFile *> OperationQueue::referencedAudioFiles() const
{
    QSet<AudioFile *> files;
    for (const Operation *operation : m_undoStack)
        files.unite(operation->referencedAudioFiles());
    for (const Operation *operation : m_redoStack)
        files.unite(operation->referencedAudioFiles());
    return files;
}

// An apply, undo or redo under way, ended where the rows are as it left them (or when an
// exception leaves it).
class OperationQueue::Work
{
public:
    explicit Work(OperationQueue *queue)
        : m_queue(queue)
    {
        ++queue->m_working;
    }
    ~Work() { end(); }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
    void end()
    {
        if (OperationQueue *queue = std::exchange(m_queue, nullptr); queue && --queue->m_working == 0)
            Q_EMIT queue->workEnded();
    }

private:
    OperationQueue *m_queue;
};

void OperationQueue::clear()
{
    deleteFromBack(m_undoStack);
    deleteFromBack(m_redoStack);
    Q_EMIT changed(nullptr);
}

void OperationQueue::showCollectedMessages(BufferedLogger *logger)
{
    if (logger->lastErrorOrWarning().level == LogLevel::NoLevel)
        return;
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showLogMessages(logger);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        showLogMessageDialog(logger, nullptr);
}

void OperationQueue::apply(Operation *operation)
{
    applyAndReport(operation, true);
}

void OperationQueue::applyReportedByCaller(Operation *operation)
{
    applyAndReport(operation, false);
}

void OperationQueue::applyAndReport(Operation *operation, bool report)
{
    if (!operation || containsFromBack(m_undoStack, operation) || containsFromBack(m_redoStack, operation))
        return;
    operation->setParent(this);
    // Registered from here on, it collects whatever the operation and the listeners log.
    BufferedLogger logger;
    Work work(this);
    try {
        operation->apply();
    } catch (const Exception &) {
        // Already logged when it was made; a half-done operation stays undoable.
    }
    // What could not even be started (no thread could be had for it) was never made, and no
    // undo or redo is to make it. Where that was all of it, neither stack changes: the report
    // says why. The caller may still read the operation, which goes once the event loop runs.
    if (std::unique_ptr<Operation> unreached{operation->takeUnreached()}; unreached && operation->isEmpty()) {
        operation->deleteLater();
        work.end();
        if (report)
            showCollectedMessages(&logger);
        return;
    }
    m_undoStack.append(operation);
    while (m_undoStack.size() > m_limit)
        delete m_undoStack.takeFirst();
    deleteFromBack(m_redoStack);
    Q_EMIT operationApplied(operation);
    Q_EMIT changed(operation);
    work.end();
    if (report)
        showCollectedMessages(&logger);
}

void OperationQueue::undo()
{
    step(m_undoStack, m_redoStack, &Operation::confirmUndo, &Operation::undo,
         &OperationQueue::operationUndone);
}

void OperationQueue::redo()
{
    step(m_redoStack, m_undoStack, &Operation::confirmRedo, &Operation::redo,
         &OperationQueue::operationRedone);
}

void OperationQueue::step(QVector<Operation *> &from, QVector<Operation *> &to, bool (Operation::*confirm)(),
                          void (Operation::*perform)(), void (OperationQueue::*done)(Operation *))
{
    if (from.isEmpty())
        return;
    Operation *operation = from.takeLast();
    if (!(operation->*confirm)()) {
        from.append(operation);
        return;
    }
    BufferedLogger logger;
    Work work(this);
    try {
        (operation->*perform)();
    } catch (const Exception &) {
        // Already logged; the operation moves on as if it had succeeded.
    }
    // Cancelled or failed part-way: what was not made stays where it was, to be undone (redone)
    // as before; the stacks then match the disk.
    Operation *unreached = operation->takeUnreached();
    if (unreached) {
        unreached->setParent(this);
        from.append(unreached);
        // Nothing made: the step stays whole where it was, and what is left of the operation
        // (steps that failed when first made) changes nothing any more.
        if (operation->isEmpty()) {
            delete operation;
            Q_EMIT changed(unreached);
            work.end();
            showCollectedMessages(&logger);
            return;
        }
    }
    to.append(operation);
    // A split makes one step more: the oldest of the stack it reaches goes, then or later.
    while (to.size() > m_limit)
        delete to.takeFirst();
    Q_EMIT(this->*done)(operation);
    Q_EMIT changed(operation);
    work.end();
    showCollectedMessages(&logger);
}
