#include "app/operations/movefilesoperation.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/operations/filesystemoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/fileversion.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"

namespace {

// Runs one step, noting an Exception (already logged by whoever threw it).
template<typename Step>
void runStep(Step step, bool &failed)
{
    try {
        step();
    } catch (const Exception &) {
        failed = true;
    }
}

} // namespace

MoveFilesOperation::MoveFilesOperation(const AudioFileSelection &selection, QObject *parent)
    : CompoundOperation(parent),
      m_selection(selection),
      m_remove(new ModelRemoveOperation(selection)),
      m_fileSystem(new FileSystemOperation),
      m_insert(new ModelInsertOperation(selection))
{
    addOperation(m_remove);
    addOperation(m_fileSystem);
    addOperation(m_insert);
}

void MoveFilesOperation::addMove(AudioFile *oldFile, AudioFile *newFile)
{
    if (!oldFile || !newFile)
        return;
    if (!newFile->parent())
        newFile->setParent(this);
    m_moves.append({oldFile, newFile, m_fileSystem->actions().size()});
    m_fileSystem->addMoveFile(oldFile->filePath(), newFile->filePath());
}

bool MoveFilesOperation::walked(const Move &move) const
{
    // A failed action has become NoAction, for good.
    return m_fileSystem->actions().value(move.action).kind == FileSystemAction::MoveAction
        && !std::binary_search(m_fileSystem->unreached().cbegin(), m_fileSystem->unreached().cend(),
                               move.action);
}

void MoveFilesOperation::followDisk()
{
    m_remove->files.clear();
    m_insert->files.clear();
    for (const Move &move : std::as_const(m_moves)) {
        if (!walked(move))
            continue;
        m_remove->files.append(move.oldFile);
        m_insert->files.append(move.newFile);
    }
}

void MoveFilesOperation::walk(void (Operation::*step)(), bool backwards, quint32 failureCode)
{
    // A file the program moves is still the one its tags were read from: the file at the
    // other end takes over that state as it is there. One changed by someone else before
    // stays changed. A move that failed once is never made again, and the store may have
    // released its files since: they are not looked at. The disk is asked beside the moves,
    // away from the window.
    const qsizetype n = m_moves.size();
    // What the companions use and find is theirs: a walk cancelled while they wait for the disk
    // leaves them running, and what they found is not looked at then.
    struct Companions {
        QList<QString> to;
        // Where each file moved from is, and what it was as its tags were read: the files
        // themselves may be gone (the undo history cleared) while a companion left running waits.
        QList<QString> from;
        QList<std::optional<FileState>> read;
        QList<bool> moving;
        QList<bool> unchanged;
        QList<std::optional<FileState>> arrived;
    };
    auto companions = std::make_shared<Companions>();
    companions->moving.resize(n);
    companions->from.resize(n);
    companions->read.resize(n);
    companions->unchanged.fill(false, n);
    companions->arrived.resize(n);
    const QList<FileSystemAction> &before = m_fileSystem->actions();
    for (qsizetype i = 0; i < n; ++i) {
        const Move &move = m_moves.at(i);
        const bool moving = before.value(move.action).kind == FileSystemAction::MoveAction;
        companions->moving[i] = moving;
        companions->to.append(moving ? (backwards ? move.oldFile : move.newFile)->filePath() : QString());
        if (moving) {
            const AudioFile *source = backwards ? move.newFile : move.oldFile;
            companions->from[i] = source->filePath();
            companions->read[i] = source->diskState();
        }
    }
    m_fileSystem->setWalkCompanions(
        [companions, n] {
            for (qsizetype i = 0; i < n; ++i) {
                const std::optional<FileState> &read = companions->read.at(i);
                if (!companions->moving.at(i) || !read)
                    continue;
                // As AudioFile::changedOnDisk judges it: a file not there now is not changed.
                const std::optional<FileState> now = fileState(companions->from.at(i));
                companions->unchanged[i] = !now || compareVersions(*now, *read) != FileVersion::Changed;
            }
        },
        [companions, n] {
            for (qsizetype i = 0; i < n; ++i) {
                if (companions->unchanged.at(i))
                    companions->arrived[i] = fileState(companions->to.at(i));
            }
        });
    bool failed = false;
    runStep([&] { (m_fileSystem->*step)(); }, failed);
    m_fileSystem->setWalkCompanions({}, {});
    const bool found = !m_fileSystem->wasLeftRunning();
    for (qsizetype i = 0; i < n; ++i) {
        const Move &move = m_moves.at(i);
        if (!walked(move))
            continue;
        AudioFile *from = backwards ? move.newFile : move.oldFile;
        AudioFile *to = backwards ? move.oldFile : move.newFile;
        to->setDiskState(found && companions->unchanged.at(i) ? companions->arrived.at(i) : from->diskState());
    }
    followDisk();
    if (!m_remove->files.isEmpty()) {
        Operation *first = backwards ? static_cast<Operation *>(m_insert) : m_remove;
        Operation *second = backwards ? static_cast<Operation *>(m_remove) : m_insert;
        runStep([&] { (first->*step)(); }, failed);
        runStep([&] { (second->*step)(); }, failed);
    }
    if (failed)
        throw Exception(failureCode);
}

Operation *MoveFilesOperation::takeUnreached()
{
    const QList<qsizetype> unreached = m_fileSystem->unreached();
    if (unreached.isEmpty())
        return nullptr;
    // The actions keep their order in both parts: folders are made before the moves into
    // them and taken back after.
    auto *part = new MoveFilesOperation(m_selection);
    QHash<qsizetype, Move> movesByAction;
    for (const Move &move : std::as_const(m_moves))
        movesByAction.insert(move.action, move);
    const QList<FileSystemAction> taken = m_fileSystem->takeActions(unreached);
    for (qsizetype k = 0; k < taken.size(); ++k) {
        const auto found = movesByAction.constFind(unreached.at(k));
        if (found != movesByAction.cend()) {
            if (found->newFile->parent() == this)
                found->newFile->setParent(part);
            part->m_moves.append({found->oldFile, found->newFile, part->m_fileSystem->actions().size()});
        }
        part->m_fileSystem->addAction(taken.at(k));
    }
    // What stays here: its moves renumbered after the actions taken out.
    QList<Move> kept;
    kept.reserve(m_moves.size() - part->m_moves.size());
    for (const Move &move : std::as_const(m_moves)) {
        const auto position = std::lower_bound(unreached.cbegin(), unreached.cend(), move.action);
        if (position != unreached.cend() && *position == move.action)
            continue;
        kept.append({move.oldFile, move.newFile, move.action - (position - unreached.cbegin())});
    }
    m_moves = kept;
    followDisk();
    part->followDisk();
    describeParts(part, part->m_moves.size(), m_moves.size());
    return part;
}

void MoveFilesOperation::apply()
{
    walk(&Operation::apply, false, CompoundApplyFailedTextId);
}

void MoveFilesOperation::undo()
{
    walk(&Operation::undo, true, CompoundUndoFailedTextId);
}

void MoveFilesOperation::redo()
{
    walk(&Operation::redo, false, CompoundRedoFailedTextId);
}
