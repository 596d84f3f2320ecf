#include "app/operations/filesystemoperation.h"

#include <QDir>
#include <QFileInfo>

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "app/model/iaudiofilemodel.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/fileversion.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/progress/progressthread.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/texttable.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Anything at the path, a dangling link included: none of it may be replaced.
bool exists(const QString &path)
{
    const QFileInfo info(withoutTrailingSlash(path));
    return !info.filePath().isEmpty() && (info.exists() || info.isSymLink());
}

[[noreturn]] void fail(quint32 code, const QVariantList &arguments = {})
{
    throw Exception(code, arguments, true);
}

// Where a copy or move of source to target puts the item: inside the target when that is
// an existing folder, as movePath and copyPath do.
QString placedPath(const QString &source, const QString &target)
{
    const QString t = withoutTrailingSlash(target);
    if (exists(t) && isDirectory(t))
        return withTrailingSlash(t) + fileName(withoutTrailingSlash(source));
    return t;
}

// Whether the file an action made is no longer as it was made: written, replaced or touched
// since (its size and times are compared; a share mounted again may number it anew, but where
// its times cannot tell it from another file, it counts as changed and is kept).
bool changedSinceMade(const FileSystemAction &action, const QString &path)
{
    if (!action.made)
        return false;
    const std::optional<FileState> now = fileState(withoutTrailingSlash(path));
    return !now || compareVersions(*now, *action.made) != FileVersion::Same;
}

// The messages of one way of making or removing a folder; a zero root code skips that check.
struct FolderTexts {
    quint32 noPath;
    quint32 root;
    quint32 existence; // exists already (making), does not exist (removing)
    quint32 condition; // parent missing (making), not empty (removing)
    quint32 done;
};

// Makes one folder level: nothing may be at the path and its parent must exist.
void makeFolder(const QString &path, const FolderTexts &texts)
{
    if (path.isEmpty())
        fail(texts.noPath);
    if (texts.root && isRootPath(path))
        fail(texts.root, {native(path)});
    if (exists(path))
        fail(texts.existence, {native(path)});
    // A parent that cannot be looked at is left to makePath, which names the system's error.
    if (isMissingError(pathError(parentPath(withoutTrailingSlash(path)))))
        fail(texts.condition, {native(path)});
    makePath(path);
    Logger::info(texts.done, {native(path)});
}

// Removes a folder, only while it is empty.
void removeFolder(const QString &path, const FolderTexts &texts)
{
    if (path.isEmpty())
        fail(texts.noPath);
    if (texts.root && isRootPath(path))
        fail(texts.root, {native(path)});
    // A folder that cannot be looked at is left to removePath, which names the system's error.
    const int error = entryError(path);
    if (isMissingError(error))
        fail(texts.existence, {native(path)});
    if (error == 0 && !isEmptyDirectory(path))
        fail(texts.condition, {native(path)});
    removePath(path);
    Logger::info(texts.done, {native(path)});
}

} // namespace

FileSystemOperation::FileSystemOperation(QObject *parent)
    : Operation(parent)
{
}

void followEndedRenames(QList<HalfDoneRenames::Ended> &ended)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    if (ended.isEmpty() || !model) {
        ended.clear();
        return;
    }
    QHash<QString, std::optional<FileState>> states;
    for (const HalfDoneRenames::Ended &end : std::as_const(ended))
        states.insert(end.from, end.state);
    ended.clear();
    for (AudioFile *file : model->audioFiles()) {
        const auto state = states.constFind(file->filePath());
        if (state == states.cend() || !*state || !file->diskState())
            continue;
        // As the row noted it but for the change time, which the program's link and removal
        // of the second name moved on.
        FileState asNoted = **state;
        asNoted.changedNs = file->diskState()->changedNs;
        if (compareVersions(asNoted, *file->diskState()) == FileVersion::Same)
            file->setDiskState(*state);
    }
}

void FileSystemOperation::add(int kind, const QVariant &first, const QVariant &second)
{
    FileSystemAction action;
    action.kind = kind;
    action.first = first;
    action.second = second;
    m_actions.append(action);
}

void FileSystemOperation::addWriteFile(const QString &path, const QByteArray &bytes)
{
    add(FileSystemAction::WriteFileAction, path, bytes);
}

void FileSystemOperation::addInertAction(const QString &path)
{
    add(FileSystemAction::InertAction, path);
}

void FileSystemOperation::addRemoveFile(const QString &path)
{
    add(FileSystemAction::RemoveFileAction, path);
}

void FileSystemOperation::addCopyFile(const QString &source, const QString &target)
{
    add(FileSystemAction::CopyAction, source, target);
}

void FileSystemOperation::addMoveFile(const QString &source, const QString &target)
{
    add(FileSystemAction::MoveAction, source, target);
}

void FileSystemOperation::addCreateFolder(const QString &path)
{
    add(FileSystemAction::CreateFolderAction, path);
}

void FileSystemOperation::addRemoveFolder(const QString &path)
{
    add(FileSystemAction::RemoveFolderAction, path);
}

void FileSystemOperation::apply()
{
    walk(false, &FileSystemOperation::applyAction, FsApplyFailedTextId, FsDoneTextId, FsDoneOneTextId, false,
         FsCanceledTextId);
}

void FileSystemOperation::redo()
{
    walk(false, &FileSystemOperation::applyAction, FsApplyFailedTextId, FsDoneTextId, FsDoneOneTextId, true,
         FsRedoCanceledTextId);
}

void FileSystemOperation::undo()
{
    walk(true, &FileSystemOperation::undoAction, FsUndoFailedTextId, FsUndoneTextId, FsUndoneOneTextId, true,
         FsUndoCanceledTextId);
}

namespace {

// A step left out of a walk: an undo or redo notes it, still to be made; an apply leaves it
// as the disk has it, no step any more for this walk or a later one, so that the steps made
// stay made and the rows follow the disk.
void leaveOut(FileSystemAction &action, qsizetype index, bool keepUnreached, QList<qsizetype> &unreached)
{
    if (keepUnreached) {
        unreached.append(index);
    } else {
        action = FileSystemAction();
        action.kind = FileSystemAction::InertAction;
    }
}

// Whether the step copies or moves a file (or a folder): what the user counts.
bool carriesFile(const FileSystemAction &action)
{
    return action.kind == FileSystemAction::CopyAction || action.kind == FileSystemAction::MoveAction;
}

// Whether the step copies or moves an item into the folder.
bool liesInside(const FileSystemAction &action, const QString &folder)
{
    if (!carriesFile(action))
        return false;
    const QString outer = withoutTrailingSlash(folder);
    const QString target =
        withoutTrailingSlash(action.placed.isEmpty() ? action.second.toString() : action.placed);
    return target == outer || target.startsWith(withTrailingSlash(outer));
}

// Whether a step that failed in an undo or redo is still to be made: it then stays as it was,
// for the next try, once the user has seen why it failed (a full disk, something in the way).
// It is not when it can never be made: what it would act on is gone or was never the program's
// to change (a copy changed or left alone since, a folder holding what others put in it), or
// what it was to bring about holds already. `notMade` tells whether a step not made yet lies
// in a folder.
bool stillToMake(const FileSystemAction &action, quint32 code, bool backwards,
                 const std::function<bool(const QString &)> &notMade)
{
    switch (code) {
    // Never to be made: nothing to act on, nothing of ours to change, or done already.
    case FsWriteNoPathTextId:
    case FsWriteNoBytesTextId:
    case FsRemoveFileNoPathTextId:
    case FsRemoveFileMissingTextId:
    case FsCopyNoPathTextId:
    case FsMoveNoPathTextId:
    case FsCreateFolderNoPathTextId:
    case FsCreateFolderRootTextId:
    case FsCreateFolderExistsTextId:
    case FsRemoveFolderNoPathTextId:
    case FsRemoveFolderRootTextId:
    case FsRemoveFolderMissingTextId:
    case FsUndoWriteNoPathTextId:
    case FsUndoWriteMissingTextId:
    case FsUndoWriteChangedTextId:
    case FsUndoRemoveFileNoPathTextId:
    case FsUndoRemoveFileNoBytesTextId:
    case FsUndoCopyNoPathTextId:
    case FsUndoCopySourceMissingTextId:
    case FsUndoCopyChangedTextId:
    case FsUndoMoveNoPathTextId:
    case FsUndoCreateFolderNoPathTextId:
    case FsUndoCreateFolderMissingTextId:
    case FsUndoRemoveFolderNoPathTextId:
    case FsUndoRemoveFolderExistsTextId:
        return false;
    case FsUndoCreateFolderNotEmptyTextId:
    case FsRemoveFolderNotEmptyTextId:
        // Left in place while it holds only what others put there; taken back once the steps
        // into it that failed are.
        return notMade(action.first.toString());
    default:
        break;
    }
    if (action.kind == FileSystemAction::CopyAction || action.kind == FileSystemAction::MoveAction) {
        const QString source = action.first.toString();
        const QString placed =
            action.placed.isEmpty() ? placedPath(source, action.second.toString()) : action.placed;
        return exists(backwards ? placed : source);
    }
    return true;
}

} // namespace

// A walk's actions as its worker makes them: its own copy, each action taken out and put back
// under the lock, so that the window can stop waiting for a worker that waits for the disk (a
// share that does not answer, or answers each call late) and keep what it made up to there.
struct FileSystemOperation::WalkState {
    std::mutex mutex;
    QList<FileSystemAction> actions;
    qsizetype asked = 0;
    qsizetype done = 0;
    // The same for the copies and moves, the files the user sees.
    qsizetype filesAsked = 0;
    qsizetype filesDone = 0;
    bool failed = false;
    bool canceled = false;
    QList<qsizetype> unreached;
    // Where the walk is: the position of the first step not made yet, and the index of the
    // action under way (-1 between two steps).
    qsizetype resume = 0;
    qsizetype inHand = -1;
    // The window no longer waits for the worker: it touches nothing here any more but what
    // became of the step it was left on, once it has ended.
    bool left = false;
    LeftStep late;
    // The program's own half-done renames that the walk ended before its first step.
    QList<HalfDoneRenames::Ended> ended;
};

void FileSystemOperation::walk(bool backwards, Step step, quint32 failureCode, quint32 doneTextId,
                               quint32 doneOneTextId, bool keepUnreached, quint32 canceledTextId)
{
    m_canceled = false;
    m_leftPath.clear();
    m_unreached.clear();
    const qsizetype count = m_actions.size();
    const auto state = std::make_shared<WalkState>();
    state->actions = m_actions;
    const QString statusText = upperCaseFirst(textForId(FsWorkingTextId));
    const bool keepsContents = m_keepsContents;
    // Made after the window stopped waiting, a step is taken back: it was reported as not made.
    const Step takeBack = step == &FileSystemOperation::applyAction ? &FileSystemOperation::undoAction
                                                                     : &FileSystemOperation::applyAction;
    // The worker's copy of all it uses: it may outlive this call.
    const auto run = [state, count, backwards, step, takeBack, keepsContents, keepUnreached, statusText,
                      before = m_beforeWalk, after = m_afterWalk](ProgressObject *status,
                                                                  LinearProgressObject *counter) {
        // A second name that one of them left would stand in the way of a step, or take its place.
        {
            QList<HalfDoneRenames::Ended> ended = HalfDoneRenames::endAll();
            std::lock_guard lock(state->mutex);
            state->ended = std::move(ended);
        }
        if (before)
            before();
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype index = backwards ? count - 1 - k : k;
            FileSystemAction action;
            {
                std::lock_guard lock(state->mutex);
                if (state->left)
                    return;
                state->resume = k;
                action = state->actions.at(index);
                if (action.kind == FileSystemAction::InertAction) {
                    state->resume = k + 1;
                    continue;
                }
                if (action.kind != FileSystemAction::NoAction) {
                    ++state->asked;
                    if (carriesFile(action))
                        ++state->filesAsked;
                    if (counter && counter->isCanceled()) {
                        state->canceled = true;
                        leaveOut(state->actions[index], index, keepUnreached, state->unreached);
                        state->resume = k + 1;
                        continue;
                    }
                    state->inHand = index;
                }
            }
            // A step that failed once is not run again, and says so for its file; it is no
            // change asked for.
            if (action.kind == FileSystemAction::NoAction) {
                const QString path = action.first.toString();
                if (!path.isEmpty())
                    Logger::warning(FsStepSkippedTextId, {native(path)});
                std::lock_guard lock(state->mutex);
                state->resume = k + 1;
                continue;
            }
            if (status)
                status->setStatusText(fillPlaceholders(statusText, {visiblePath(action.first.toString())}));
            bool made = true;
            // A copy of one large file heeds a cancel too, and stops with nothing made.
            bool stopped = false;
            // Failed in an undo or redo, and to be made again: it stays where it was.
            bool kept = false;
            const FileSystemAction asBefore = action;
            try {
                const TransferProgress heed([counter](qint64, qint64) { return !counter || !counter->isCanceled(); });
                step(action, keepsContents);
            } catch (const Exception &e) {
                made = false;
                if (e.code == TransferCanceledTextId) {
                    stopped = true;
                    action = asBefore;
                } else if (!keepUnreached) {
                    // Failed when first made: neither undo nor redo touches it again.
                    action.kind = FileSystemAction::NoAction;
                    action.placed.clear();
                    action.made.reset();
                    action.moved.reset();
                } else if (stillToMake(asBefore, e.code, backwards, [&state](const QString &folder) {
                               std::lock_guard lock(state->mutex);
                               return std::any_of(
                                   state->unreached.cbegin(), state->unreached.cend(),
                                   [&](qsizetype i) { return liesInside(state->actions.at(i), folder); });
                           })) {
                    kept = true;
                    action = asBefore;
                } else {
                    // Over as far as it goes: no step any more, nor a word, for a later walk.
                    action = FileSystemAction();
                    action.kind = FileSystemAction::InertAction;
                }
            }
            bool left = false;
            {
                std::lock_guard lock(state->mutex);
                left = state->left;
                if (!left) {
                    if (stopped) {
                        state->canceled = true;
                        leaveOut(state->actions[index], index, keepUnreached, state->unreached);
                    } else {
                        state->actions[index] = action;
                        if (made)
                            ++state->done;
                        else
                            state->failed = true;
                        if (made && carriesFile(asBefore))
                            ++state->filesDone;
                        if (kept)
                            state->unreached.append(index);
                    }
                    state->inHand = -1;
                    state->resume = k + 1;
                }
            }
            if (left) {
                LeftStep late{index, made, false, action};
                if (made) {
                    try {
                        takeBack(late.action, keepsContents);
                        late.takenBack = true;
                    } catch (const Exception &) {
                        // Logged as thrown: the file is where the late step put it.
                    }
                }
                std::lock_guard lock(state->mutex);
                state->late = late;
                return;
            }
            if (counter)
                counter->advance(1);
        }
        {
            std::lock_guard lock(state->mutex);
            if (state->left)
                return;
        }
        if (after)
            after();
    };
    // Told once a walk left running has ended, from the event loop. A step made after all that
    // could not be taken back left the disk otherwise than the report said: that is told.
    const auto leftEnded = [state, told = m_leftWalkEnded](const std::shared_ptr<BufferedLogger> &log) {
        LeftStep late;
        {
            std::lock_guard lock(state->mutex);
            late = state->late;
        }
        if (told)
            told(late);
        if (late.made && !late.takenBack) {
            Logger::warning(FsLeftMadeTextId, {native(late.action.first.toString())});
            if (IAppMainWindow *window = IAppMainWindow::instance(); window && log)
                window->showLateMessages(*log);
        }
    };
    // The file the step left running may still change, and the one a copy or move may still
    // make.
    const auto leftPaths = [state] {
        std::lock_guard lock(state->mutex);
        if (state->inHand < 0 || state->inHand >= state->actions.size())
            return QStringList();
        const FileSystemAction &action = state->actions.at(state->inHand);
        QStringList paths{withoutTrailingSlash(action.first.toString())};
        if ((action.kind == FileSystemAction::CopyAction || action.kind == FileSystemAction::MoveAction)
            && !action.second.toString().isEmpty())
            paths.append(withoutTrailingSlash(action.second.toString()));
        return paths;
    };
    const WorkOutcome outcome =
        runSteps(run, int(std::min<qsizetype>(count, std::numeric_limits<int>::max())), leftEnded, leftPaths);
    m_left = outcome == WorkOutcome::LeftRunning;
    {
        std::lock_guard lock(state->mutex);
        if (outcome == WorkOutcome::NotStarted) {
            // No thread could be had for the walk (the log says why): nothing ran, and every
            // step stays as it was, still to be made, whether this walk was to apply, undo or
            // redo it; the walk failed.
            for (qsizetype index = 0; index < count; ++index) {
                const int kind = state->actions.at(index).kind;
                if (kind == FileSystemAction::InertAction || kind == FileSystemAction::NoAction)
                    continue;
                ++state->asked;
                state->unreached.append(index);
            }
            state->failed = true;
        }
        if (m_left) {
            state->left = true;
            state->canceled = true;
            // The step under way and those after it count as not made: nobody knows whether the
            // one under way will ever be.
            for (qsizetype k = state->resume; k < count; ++k) {
                const qsizetype index = backwards ? count - 1 - k : k;
                FileSystemAction &action = state->actions[index];
                if (index == state->inHand) {
                    m_leftPath = action.first.toString();
                    Logger::warning(FsLeftRunningTextId, {native(m_leftPath)});
                } else {
                    if (action.kind == FileSystemAction::InertAction || action.kind == FileSystemAction::NoAction)
                        continue;
                    ++state->asked;
                    if (carriesFile(action))
                        ++state->filesAsked;
                }
                leaveOut(action, index, keepUnreached, state->unreached);
            }
        }
        m_actions = state->actions;
        m_canceled = state->canceled;
        m_unreached = state->unreached;
        followEndedRenames(state->ended);
    }
    std::sort(m_unreached.begin(), m_unreached.end());
    m_partReport.reset();
    if (state->failed && keepUnreached)
        m_partReport = partReport(backwards, state->filesDone, state->filesAsked);
    if (state->asked > 0)
        Logger::info(countTextId(state->asked, doneOneTextId, doneTextId),
                     {qlonglong(state->done), qlonglong(state->asked)});
    if (m_canceled)
        Logger::warning(canceledTextId);
    // A cancel is no failure: the report says what was made.
    if (state->failed)
        fail(failureCode);
}

std::optional<LogMessage> FileSystemOperation::partReport(bool backwards, qsizetype filesDone,
                                                          qsizetype filesAsked) const
{
    // Where each file of a step left is: where the change put it, for an undo; where it was
    // before, for a redo. As the steps know it: the window asks the disk nothing.
    QStringList folders;
    qsizetype still = 0;
    for (qsizetype index : m_unreached) {
        const FileSystemAction &action = m_actions.at(index);
        if (!carriesFile(action))
            continue;
        ++still;
        const QString at = !backwards ? action.first.toString()
            : action.placed.isEmpty() ? action.second.toString()
                                      : action.placed;
        folders.append(native(parentPath(withoutTrailingSlash(at))));
    }
    if (still == 0)
        return std::nullopt;
    folders.removeDuplicates();
    const quint32 code = backwards ? countTextId(filesAsked, FsUndoPartOneTextId, FsUndoPartTextId)
                                   : countTextId(filesAsked, FsRedoPartOneTextId, FsRedoPartTextId);
    return LogMessage(code, Error,
                      flattenArguments({qlonglong(filesDone), qlonglong(filesAsked), qlonglong(still),
                                        joinedWithin(folders, LogMessage::MaxArgumentLength)}));
}

QList<FileSystemAction> FileSystemOperation::takeActions(const QList<qsizetype> &indices)
{
    if (const std::optional<LogMessage> report = std::exchange(m_partReport, std::nullopt))
        Logger::logToAll(*report);
    QList<FileSystemAction> taken;
    taken.reserve(indices.size());
    QList<FileSystemAction> kept;
    kept.reserve(m_actions.size() - indices.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (next < indices.size() && indices.at(next) == i) {
            taken.append(m_actions.at(i));
            ++next;
        } else {
            kept.append(m_actions.at(i));
        }
    }
    m_actions = kept;
    m_unreached.clear();
    return taken;
}

qsizetype FileSystemOperation::fileCount() const
{
    return std::count_if(m_actions.cbegin(), m_actions.cend(), carriesFile);
}

bool FileSystemOperation::isEmpty() const
{
    return std::all_of(m_actions.cbegin(), m_actions.cend(), [](const FileSystemAction &action) {
        return action.kind == FileSystemAction::NoAction || action.kind == FileSystemAction::InertAction;
    });
}

Operation *FileSystemOperation::takeUnreached()
{
    if (m_unreached.isEmpty())
        return nullptr;
    auto *part = new FileSystemOperation;
    part->setKeepsContents(m_keepsContents);
    for (const FileSystemAction &action : takeActions(m_unreached))
        part->addAction(action);
    describeParts(part, part->fileCount(), fileCount());
    return part;
}

WorkOutcome
FileSystemOperation::runSteps(const std::function<void(ProgressObject *, LinearProgressObject *)> &steps,
                              int count,
                              const std::function<void(const std::shared_ptr<BufferedLogger> &)> &leftEnded,
                              const std::function<QStringList()> &leftPaths)
{
    // Files can take long to copy or move between disks: with a window the steps run beside it,
    // under a progress dialog that can cancel between two steps, and the window keeps answering.
    IAppMainWindow *window = IAppMainWindow::instance();
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!window || !application || QThread::currentThread() != application->thread()) {
        steps(nullptr, nullptr);
        return WorkOutcome::Finished;
    }
    return runOwnedWorkWithProgress(steps, count, QString(), window->dialogParent(), leftEnded, leftPaths);
}

void FileSystemOperation::applyAction(FileSystemAction &action, bool keepsContents)
{
    const QString path = action.first.toString();
    switch (action.kind) {
    case FileSystemAction::WriteFileAction: {
        // An invalid value: the bytes were written before and not kept, so there is nothing
        // to write again (an empty array is an empty file).
        const QVariant bytes = action.second;
        if (!keepsContents)
            action.second = QVariant();
        if (path.isEmpty())
            fail(FsWriteNoPathTextId);
        if (exists(path))
            fail(FsWriteExistsTextId, {native(path)});
        if (!bytes.isValid())
            fail(FsWriteNoBytesTextId, {native(path)});
        writeNewFile(withoutTrailingSlash(path), bytes.toByteArray());
        action.made = fileState(withoutTrailingSlash(path));
        Logger::info(FsWrittenTextId, {native(path)});
        break;
    }
    case FileSystemAction::RemoveFileAction:
        if (path.isEmpty())
            fail(FsRemoveFileNoPathTextId);
        if (isMissingError(entryError(path)))
            fail(FsRemoveFileMissingTextId, {native(path)});
        // removePath would take a whole tree, which no undo of this action could bring back.
        if (QFileInfo(withoutTrailingSlash(path)).isDir()
            && !QFileInfo(withoutTrailingSlash(path)).isSymLink())
            fail(FsRemoveFileIsFolderTextId, {native(path)});
        if (keepsContents)
            action.second = readFile(withoutTrailingSlash(path));
        removePath(path);
        Logger::info(FsFileRemovedTextId, {native(path)});
        break;
    case FileSystemAction::CopyAction:
    case FileSystemAction::MoveAction: {
        const bool copy = action.kind == FileSystemAction::CopyAction;
        const QString target = action.second.toString();
        if (path.isEmpty() || target.isEmpty())
            fail(copy ? FsCopyNoPathTextId : FsMoveNoPathTextId);
        const QString placed = placedPath(path, target);
        if (copy)
            copyPath(path, target);
        else
            movePath(path, target);
        action.placed = placed;
        action.made = copy && !isDirectory(placed) ? fileState(placed) : std::nullopt;
        action.moved = copy ? std::nullopt : fileState(withoutTrailingSlash(placed));
        Logger::info(copy ? FsCopiedTextId : FsMovedTextId, {native(path), native(target)});
        break;
    }
    case FileSystemAction::CreateFolderAction:
        makeFolder(path,
                   {FsCreateFolderNoPathTextId, FsCreateFolderRootTextId, FsCreateFolderExistsTextId,
                    FsCreateFolderNoParentTextId, FsFolderCreatedTextId});
        break;
    case FileSystemAction::RemoveFolderAction:
        removeFolder(path,
                     {FsRemoveFolderNoPathTextId, FsRemoveFolderRootTextId, FsRemoveFolderMissingTextId,
                      FsRemoveFolderNotEmptyTextId, FsFolderRemovedTextId});
        break;
    default:
        break; // nothing to do for failed and inert actions
    }
}

void FileSystemOperation::undoAction(FileSystemAction &action, bool keepsContents)
{
    const QString path = action.first.toString();
    switch (action.kind) {
    case FileSystemAction::WriteFileAction:
        if (path.isEmpty())
            fail(FsUndoWriteNoPathTextId);
        if (isMissingError(entryError(path)))
            fail(FsUndoWriteMissingTextId, {native(path)});
        if (changedSinceMade(action, path))
            fail(FsUndoWriteChangedTextId, {native(path)});
        removePath(path);
        Logger::info(FsWriteUndoneTextId, {native(path)});
        break;
    case FileSystemAction::RemoveFileAction: {
        if (path.isEmpty())
            fail(FsUndoRemoveFileNoPathTextId);
        const QByteArray bytes = action.second.toByteArray();
        if (bytes.isEmpty() && !keepsContents)
            fail(FsUndoRemoveFileNoBytesTextId, {native(path)});
        if (exists(path))
            fail(FsUndoRemoveFileExistsTextId, {native(path)});
        // Created, never replaced: a file that appeared at the path meanwhile stays.
        writeNewFile(withoutTrailingSlash(path), bytes);
        Logger::info(FsFileRestoredTextId, {native(path)});
        break;
    }
    case FileSystemAction::CopyAction:
    case FileSystemAction::MoveAction: {
        const bool copy = action.kind == FileSystemAction::CopyAction;
        const QString target = action.second.toString();
        if (path.isEmpty() || target.isEmpty())
            fail(copy ? FsUndoCopyNoPathTextId : FsUndoMoveNoPathTextId);
        const QString placed = action.placed.isEmpty() ? placedPath(path, target) : action.placed;
        if (copy) {
            // Without its original the copy is the only one left: it stays.
            if (const int error = entryError(path); isMissingError(error))
                fail(FsUndoCopySourceMissingTextId, {native(path), native(placed)});
            else if (error != 0)
                fail(FsUndoCopySourceUnreachedTextId, {native(path), native(placed), qt_error_string(error)});
            // Another program's work since the copy was made is not ours to delete.
            if (changedSinceMade(action, placed))
                fail(FsUndoCopyChangedTextId, {native(path), native(placed)});
            removePath(placed);
            Logger::info(FsCopyUndoneTextId, {native(path), native(placed)});
        } else {
            // Something new at the old place is neither replaced nor made to receive the item.
            if (exists(path) && !isSameEntry(placed, withoutTrailingSlash(path)))
                fail(FsUndoMoveSourceExistsTextId, {native(path), native(placed)});
            movePath(placed, path);
            action.moved = fileState(withoutTrailingSlash(path));
            Logger::info(FsMoveUndoneTextId, {native(path), native(placed)});
        }
        break;
    }
    case FileSystemAction::CreateFolderAction:
        // A created folder is left in place once it holds something.
        removeFolder(path,
                     {FsUndoCreateFolderNoPathTextId, 0, FsUndoCreateFolderMissingTextId,
                      FsUndoCreateFolderNotEmptyTextId, FsCreateFolderUndoneTextId});
        break;
    case FileSystemAction::RemoveFolderAction:
        makeFolder(path,
                   {FsUndoRemoveFolderNoPathTextId, 0, FsUndoRemoveFolderExistsTextId,
                    FsUndoRemoveFolderNoParentTextId, FsFolderRestoredTextId});
        break;
    default:
        break;
    }
}

bool FileSystemOperation::confirm(quint32 fallbackTextId, quint32 questionTextId) const
{
    // Nobody to ask: the disk is not changed unasked.
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window)
        return false;
    const QString description =
        this->description().isEmpty() ? textForId(fallbackTextId) : this->description();
    QString question = textForId(questionTextId);
    argInPlace(question, description);
    return window->askQuestion(upperCaseFirst(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool FileSystemOperation::confirmUndo()
{
    return confirm(FsUndoDescriptionTextId, FsUndoQuestionTextId);
}

bool FileSystemOperation::confirmRedo()
{
    return confirm(FsRedoDescriptionTextId, FsRedoQuestionTextId);
}
