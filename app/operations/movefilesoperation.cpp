#include "app/operations/movefilesoperation.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/fileinfo.h"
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
        QList<bool> moving;
        QList<bool> unchanged;
        QList<std::optional<FileState>> arrived;
    };
    auto companions = std::make_shared<Companions>();
    companions->moving.resize(n);
    companions->unchanged.fill(false, n);
    companions->arrived.resize(n);
    const QList<FileSystemAction> &before = m_fileSystem->actions();
    // The files moved from: the store keeps them while the operation refers to them, and while
    // a walk left running may still look at them.
    QList<AudioFile *> sources(n, nullptr);
    QList<AudioFile *> held;
    for (qsizetype i = 0; i < n; ++i) {
        const Move &move = m_moves.at(i);
        const bool moving = before.value(move.action).kind == FileSystemAction::MoveAction;
        companions->moving[i] = moving;
        companions->to.append(moving ? (backwards ? move.oldFile : move.newFile)->filePath() : QString());
        if (moving) {
            sources[i] = backwards ? move.newFile : move.oldFile;
            held.append(sources.at(i));
        }
    }
    IAppMainWindow *window = IAppMainWindow::instance();
    const QPointer<AudioFileModelData> store = window && window->model() ? window->model()->modelData() : nullptr;
    const auto holding = std::make_shared<bool>(false);
    m_fileSystem->setWalkCompanions(
        [companions, sources, n] {
            for (qsizetype i = 0; i < n; ++i) {
                companions->unchanged[i] =
                    companions->moving.at(i) && sources.at(i)->diskState() && !sources.at(i)->changedOnDisk();
            }
        },
        [companions, n] {
            for (qsizetype i = 0; i < n; ++i) {
                if (companions->unchanged.at(i))
                    companions->arrived[i] = fileState(companions->to.at(i));
            }
        },
        [store, held, holding] {
            if (store && *holding)
                store->releaseHeldAudioFiles(held);
        });
    bool failed = false;
    runStep([&] { (m_fileSystem->*step)(); }, failed);
    m_fileSystem->setWalkCompanions({}, {});
    const bool found = !m_fileSystem->wasLeftRunning();
    if (!found && store) {
        store->holdAudioFiles(held);
        *holding = true;
    }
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
