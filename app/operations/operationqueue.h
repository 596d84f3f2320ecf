#pragma once

#include <QObject>
#include <QSet>
#include <QVector>

class AudioFile;
class BufferedLogger;
class Operation;

// The undo history: every undoable change goes through apply, and undo and redo move the
// operations between the two stacks; an undo or redo cancelled or failing part-way splits its
// operation and moves only the part it made, and one that made nothing moves nothing. An apply
// whose work could not be started at all changes neither stack. The queue owns every operation
// handed to it. What an operation logs while it runs is collected and shown when it holds a
// warning or an error. GUI thread only.
class OperationQueue : public QObject
{
    Q_OBJECT
public:
    // How many operations can be undone.
    static constexpr int DefaultLimit = 10;

    explicit OperationQueue(QObject *parent = nullptr);
    ~OperationQueue() override;

    int limit() const { return m_limit; }
    // Next to undo (redo), null when there is none.
    Operation *undoOperation() const;
    Operation *redoOperation() const;
    // Oldest first; the last is the next to undo (redo).
    const QVector<Operation *> &undoStack() const { return m_undoStack; }
    const QVector<Operation *> &redoStack() const { return m_redoStack; }
    // The files that some operation of either stack refers to.
    QSet<AudioFile *> referencedAudioFiles() const;
    // Whether an apply, undo or redo is under way: its progress runs the event loop meanwhile,
    // and the rows it moves are where they were until it ends (workEnded, after changed).
    bool isWorking() const { return m_working > 0; }
    // As apply, but the warnings and errors are left to the caller, whose own logger
    // collected them and who reports them with its own summary in one box.
    void applyReportedByCaller(Operation *operation);

public Q_SLOTS:
    // Takes the operation over and performs it; an operation already queued is ignored.
    void apply(Operation *operation);
    void undo();
    void redo();
    // Deletes every operation and emits changed with null.
    void clear();

Q_SIGNALS:
    void changed(Operation *operation);
    void operationApplied(Operation *operation);
    void operationUndone(Operation *operation);
    void operationRedone(Operation *operation);
    void workEnded();

private:
    // Undo or redo: from one stack through the step to the other.
    void step(QVector<Operation *> &from, QVector<Operation *> &to, bool (Operation::*confirm)(),
              void (Operation::*perform)(), void (OperationQueue::*done)(Operation *));
    void showCollectedMessages(BufferedLogger *logger);
    void applyAndReport(Operation *operation, bool report);

    class Work;

    const int m_limit = DefaultLimit;
    int m_working = 0; // the work under way (see Work); ending the last says workEnded
    QVector<Operation *> m_undoStack;
    QVector<Operation *> m_redoStack;
};
