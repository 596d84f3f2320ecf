#include "app/operations/movefilesoperation.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    // A move that failed when first made, or can never be made again, is no move any more; one
    // that a cancelled or failing undo or redo did not make is unreached.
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
    // stays changed. A move that failed when first made, or that can never be made again, is
    // no move any more, and the store may have released its files since: they are not looked
    // at. The disk is asked beside the moves,
    // away from the window. The same holds for a move left running behind the window that
    // went through late and was taken back: the file that kept its row takes the state it is
    // back in, once the walk has ended.
    const qsizetype n = m_moves.size();
    // What the companion uses and finds is its own: a walk cancelled while it waits for the
    // disk leaves it running, and what it found is looked at only once it is done.
    struct Companion {
        std::mutex mutex;
        bool judged = false;
        QList<bool> unchanged;
        // Where each file moved from is, and what it was as its tags were read: the files
        // themselves may be gone (the undo history cleared) while a companion left running waits.
        QList<QString> from;
        QList<std::optional<FileState>> read;
        QList<bool> moving;
        // The tags as read of the files whose times cannot tell them from another file put in
        // their place: found Unsure, such a file is read again and compared.
        std::vector<std::unique_ptr<AudioFile>> asRead;
    };
    auto companion = std::make_shared<Companion>();
    companion->moving.resize(n);
    companion->from.resize(n);
    companion->read.resize(n);
    companion->asRead.resize(size_t(n));
    QList<QPointer<AudioFile>> stays(n);
    QHash<qsizetype, qsizetype> moveOfAction;
    const QList<FileSystemAction> &before = m_fileSystem->actions();
    for (qsizetype i = 0; i < n; ++i) {
        const Move &move = m_moves.at(i);
        const bool moving = before.value(move.action).kind == FileSystemAction::MoveAction;
        companion->moving[i] = moving;
        if (!moving)
            continue;
        AudioFile *source = backwards ? move.newFile : move.oldFile;
        companion->from[i] = source->filePath();
        companion->read[i] = source->diskState();
        if (companion->read[i] && versionMayBeUnsure(*companion->read[i])) {
            std::unique_ptr<AudioFile> copy(source->storedTagsCopy());
            // Of no thread: the companion may free it wherever it ends.
            copy->moveToThread(nullptr);
            companion->asRead[size_t(i)] = std::move(copy);
        }
        stays[i] = source;
        moveOfAction.insert(move.action, i);
    }
    m_fileSystem->setWalkCompanions(
        [companion, n] {
            QList<bool> unchanged(n, false);
            for (qsizetype i = 0; i < n; ++i) {
                const std::optional<FileState> &read = companion->read.at(i);
                if (!companion->moving.at(i) || !read)
                    continue;
                // As AudioFile::changedOnDisk judges it: a file not there now is not changed.
                const std::optional<FileState> now = fileState(companion->from.at(i));
                if (!now) {
                    unchanged[i] = true;
                    continue;
                }
                switch (compareVersions(*now, *read)) {
                case FileVersion::Same:
                    unchanged[i] = true;
                    break;
                case FileVersion::Changed:
                    break;
                case FileVersion::Unsure: {
                    const AudioFile *asRead = companion->asRead.at(size_t(i)).get();
                    unchanged[i] = asRead && asRead->readAgainAsRead().has_value();
                    break;
                }
                }
            }
            std::lock_guard lock(companion->mutex);
            companion->unchanged = unchanged;
            companion->judged = true;
        },
        {},
        [companion, stays, moveOfAction](const LeftStep &late) {
            const qsizetype i = moveOfAction.value(late.index, -1);
            if (i < 0 || !late.made || !late.takenBack || !late.action.moved)
                return;
            AudioFile *file = stays.at(i).data();
            {
                std::lock_guard lock(companion->mutex);
                if (!companion->judged || !companion->unchanged.value(i))
                    return;
            }
            // Only while its record is still the one the walk began with: what came since is newer.
            if (file && file->diskState() == companion->read.at(i))
                file->setDiskState(late.action.moved);
        });
    bool failed = false;
    runStep([&] { (m_fileSystem->*step)(); }, failed);
    m_fileSystem->setWalkCompanions({}, {});
    QList<bool> unchanged;
    {
        std::lock_guard lock(companion->mutex);
        if (companion->judged)
            unchanged = companion->unchanged;
    }
    const QList<FileSystemAction> &after = m_fileSystem->actions();
    m_carried.clear();
    m_moved.clear();
    for (qsizetype i = 0; i < n; ++i) {
        const Move &move = m_moves.at(i);
        if (!walked(move))
            continue;
        AudioFile *from = backwards ? move.newFile : move.oldFile;
        AudioFile *to = backwards ? move.oldFile : move.newFile;
        m_moved.append(std::make_pair(from, to));
        // Brought back by an undo or redo, the row at the other end holds the file as it is now:
        // saved since, edited and undone since (a new one is a copy made just before).
        if (step != &Operation::apply) {
            to->takeOverFile(from);
            m_carried.append(std::make_pair(from, to));
        }
        const std::optional<FileState> &moved = after.value(move.action).moved;
        to->setDiskState(unchanged.value(i) && moved ? moved : from->diskState());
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
