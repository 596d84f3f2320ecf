/*
 * Runs a list of child operations in order as one and turns their failures into a single
 * exception. Apply, undo and redo share one loop and differ only in direction, step and failure
 * code. After a walk that stopped partway, takeUnreached splits the steps still to be made off
 * into a second compound, so each child must have run before it is asked.
 */
#include "app/operations/compoundoperation.h"

#include <algorithm>

#include "app/operations/filesystemoperation.h"
#include "libcore/log/exception.h"

namespace {

// Runs the step on every child in the given order, then throws once when any failed.
template<typename Children>
void runAll(const Children &children, void (Operation::*step)(), quint32 failureCode)
{
    bool failed = false;
    for (Operation *child : children) {
        try {
            (child->*step)();
        } catch (const Exception &) {
            // Only the fact of a failure is kept, not its code. An exception of another type is
            // not caught here and ends the loop at once.
            failed = true;
        }
    }
    if (failed)
        throw Exception(failureCode);
}

} // namespace

CompoundOperation::CompoundOperation(QObject *parent)
    : Operation(parent)
{
}

void CompoundOperation::addOperation(Operation *operation)
{
    // Reparenting makes the child die with this object, also when it is a part just split off
    // another child.
    operation->setParent(this);
    m_children.append(operation);
}

void CompoundOperation::apply()
{
    runAll(m_children, &Operation::apply, CompoundApplyFailedTextId);
}

void CompoundOperation::undo()
{
    // Later children may build on earlier ones: A, B, C are undone as C, B, A.
    QList<Operation *> reversed(m_children.crbegin(), m_children.crend());
    runAll(reversed, &Operation::undo, CompoundUndoFailedTextId);
}

void CompoundOperation::redo()
{
    runAll(m_children, &Operation::redo, CompoundRedoFailedTextId);
}

bool CompoundOperation::confirmUndo()
{
    for (Operation *child : std::as_const(m_children)) {
        if (!child->confirmUndo())
            return false;
    }
    return true;
}

bool CompoundOperation::confirmRedo()
{
    for (Operation *child : std::as_const(m_children)) {
        if (!child->confirmRedo())
            return false;
    }
    return true;
}

QSet<AudioFile *> CompoundOperation::referencedAudioFiles() const
{
    QSet<AudioFile *> files;
    for (const Operation *child : m_children)
        files.unite(child->referencedAudioFiles());
    return files;
}

bool CompoundOperation::isEmpty() const
{
    return std::all_of(m_children.cbegin(), m_children.cend(),
                       [](const Operation *child) { return child->isEmpty(); });
}

namespace {

// The files that the file-system children carry, the number a counted description gives.
qsizetype carriedFiles(const QList<Operation *> &children)
{
    qsizetype count = 0;
    for (Operation *child : children) {
        if (auto *fileSystem = qobject_cast<FileSystemOperation *>(child))
            count += fileSystem->fileCount();
    }
    return count;
}

} // namespace

Operation *CompoundOperation::takeUnreached()
{
    CompoundOperation *part = nullptr;
    for (Operation *child : std::as_const(m_children)) {
        // The child gives these steps up, so the counts below don't overlap: of 5 files with 2
        // unreached, the part carries 2 and this operation 3.
        if (Operation *unreached = child->takeUnreached()) {
            if (!part)
                part = new CompoundOperation;
            part->addOperation(unreached);
        }
    }
    if (part)
        describeParts(part, carriedFiles(part->m_children), carriedFiles(m_children));
    return part;
}
