#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "libcore/io/fileinfo.h"
#include "libcore/io/halfdonerenames.h"
#include "libcore/log/logmessage.h"

#include "app/operations/operation.h"

class BufferedLogger;
class LinearProgressObject;
class ProgressObject;
enum class WorkOutcome;

enum FileSystemOperationTextId : quint32 {
    FsApplyFailedTextId = 0x4D466F7Au,
    FsUndoFailedTextId = 0x5DCE044Eu,
    // What an apply or redo, or an undo, did: [changes made, changes asked for].
    FsDoneTextId = 0xA5EE8C4Cu,                 // "made %1 of %2 changes of files and folders"
    FsDoneOneTextId = 0xDBB58492u,              // the same for one change asked for
    FsUndoneTextId = 0xAB7087BDu,               // "took back %1 of %2 changes of files and folders"
    FsUndoneOneTextId = 0xAEB749C1u,            // the same for one change asked for
    FsUndoMoveSourceExistsTextId = 0xCBA9B683u, // [source, moved item]
    // Applying, by action kind.
    FsWriteNoPathTextId = 0xCE53F4D8u,
    FsWriteExistsTextId = 0x50462F81u,  // [path]
    FsWrittenTextId = 0xF2925182u,      // [path]
    FsWriteNoBytesTextId = 0x809CE989u, // [path]
    FsRemoveFileNoPathTextId = 0xA3E4C330u,
    FsRemoveFileMissingTextId = 0x7B23A5EFu,  // [path]
    FsFileRemovedTextId = 0x390DC5D8u,        // [path]
    FsRemoveFileIsFolderTextId = 0xD7C1E48Fu, // [path]
    FsCopyNoPathTextId = 0xA24359ECu,
    FsCopiedTextId = 0xAC3333DFu, // [source, target]
    FsMoveNoPathTextId = 0xA69C091Fu,
    FsMovedTextId = 0x648721CEu, // [source, target]
    FsCreateFolderNoPathTextId = 0xCF99D42Du,
    FsCreateFolderRootTextId = 0x5305688Du,     // [path]
    FsCreateFolderExistsTextId = 0xCD85D3E9u,   // [path]
    FsCreateFolderNoParentTextId = 0xEC6696C7u, // [path]
    FsFolderCreatedTextId = 0x9D143D9Du,        // [path]
    FsRemoveFolderNoPathTextId = 0x6899FB68u,
    FsRemoveFolderRootTextId = 0x3BFCA9F0u,     // [path]
    FsRemoveFolderMissingTextId = 0x0DDC76C8u,  // [path]
    FsRemoveFolderNotEmptyTextId = 0xF0B77C41u, // [path]
    FsFolderRemovedTextId = 0x56C52B47u,        // [path]
    // Undoing, by action kind.
    FsUndoWriteNoPathTextId = 0x1EBA2E83u,
    FsUndoWriteMissingTextId = 0x5E4797C2u, // [path]
    FsUndoWriteChangedTextId = 2548537934u, // [path]
    FsWriteUndoneTextId = 0x88F2D6F4u,      // [path]
    FsUndoRemoveFileNoPathTextId = 0xBEDFA096u,
    FsUndoRemoveFileNoBytesTextId = 0x9A40A33Bu, // [path]
    FsUndoRemoveFileExistsTextId = 0x2B30FAEEu,  // [path]
    FsFileRestoredTextId = 0xA47B6272u,          // [path]
    FsUndoCopyNoPathTextId = 0xFE07CC51u,
    FsUndoCopySourceMissingTextId = 0x66C080BFu,   // [source, copy]
    FsUndoCopySourceUnreachedTextId = 1680903282u, // [source, copy, the system's reason]
    FsUndoCopyChangedTextId = 760419296u,          // [source, copy]
    FsCopyUndoneTextId = 0x0D44F43Au,              // [source, copy]
    FsUndoMoveNoPathTextId = 0xA56F2610u,
    FsMoveUndoneTextId = 0x29DB21F6u, // [source, moved item]
    FsUndoCreateFolderNoPathTextId = 0xAC684EC5u,
    FsUndoCreateFolderMissingTextId = 0xCF8F5419u,  // [path]
    FsUndoCreateFolderNotEmptyTextId = 0x699FE92Cu, // [path]
    FsCreateFolderUndoneTextId = 0xB75BA740u,       // [path]
    FsUndoRemoveFolderNoPathTextId = 0x30387438u,
    FsUndoRemoveFolderExistsTextId = 0x20DF6371u,   // [path]
    FsUndoRemoveFolderNoParentTextId = 0xB547BF2Fu, // [path]
    FsFolderRestoredTextId = 0x63905BADu,           // [path]
    // Confirmations: the fallback description and the question ([description]).
    FsUndoDescriptionTextId = 0xF30A387Cu,
    FsUndoQuestionTextId = 0xBF717970u,
    FsRedoDescriptionTextId = 0xB83B34E4u,
    FsRedoQuestionTextId = 0xD2FFF5EAu,
    FsStepSkippedTextId = 0x6B1E93D4u,  // [path]
    FsWorkingTextId = 2586713378u,      // the progress dialog's status: [native path of the step's file]
    FsCanceledTextId = 681640661u,      // a walk cancelled between two steps
    FsLeftRunningTextId = 3166012845u,  // [path]: a step cancelled while it waits for the disk
    FsLeftMadeTextId = 3379150826u,     // [path]: such a step made after all and not taken back
    FsUndoCanceledTextId = 1883903236u, // an undo cancelled between two steps
    FsRedoCanceledTextId = 671517942u,  // a redo cancelled between two steps
    // An undo or redo that failed part-way, its files not reached left for a later one: [files
    // taken back or made again, files asked for, files still where they were, native folders].
    FsUndoPartTextId = 780389745u,
    FsUndoPartOneTextId = 2417038462u, // the same for one file asked for
    FsRedoPartTextId = 1277776120u,
    FsRedoPartOneTextId = 1322380179u,
};

// One step of a file-system operation. `first` is the path worked on (the source of a copy
// or move), `second` the target of a copy or move or the bytes of a written or removed file.
struct FileSystemAction {
    enum Kind : int {
        NoAction = 0, // an action that failed; never run again (its paths stay for the message)
        WriteFileAction = 1,
        InertAction = 2,
        RemoveFileAction = 3,
        CopyAction = 4,
        MoveAction = 5,
        CreateFolderAction = 6,
        RemoveFolderAction = 7,
    };

    int kind = NoAction;
    QVariant first;
    QVariant second;
    // Where the last apply put the copied or moved item, so that undo takes back exactly that
    // item even when the source was a folder that became the target itself.
    QString placed;
    // The file a copy or a write made, as it was made: undo deletes it only while it is so.
    std::optional<FileState> made;
    // A moved item where the last step left it: at its target after an apply or redo, back at
    // its source after an undo (the program's own change, which the rows of its files take).
    std::optional<FileState> moved;
};

// What became of the step that a walk left running (waiting for the disk), once its worker ended:
// `made` when the call went through after all, `takenBack` when it was then taken back (the
// action as the taking back left it).
struct LeftStep {
    qsizetype index = -1;
    bool made = false;
    bool takenBack = false;
    FileSystemAction action;
};

// The rows of the files whose half-done renames of the program's own were ended (the second
// name taken away) take each file as that change left it, where nothing but its status changed
// since they noted it: a save does not take the program's own link and removal for another
// program's change. Empties the list. GUI thread.
void followEndedRenames(QList<HalfDoneRenames::Ended> &ended);

// An undoable change of files and folders on disk: actions applied in order and undone in
// reverse order. A failing action is reported and the others still run; one summary error
// follows. An action that fails when first made is neutralised for good; one that fails in an
// undo or redo is left as it was, not reached, to be made again, unless it never can be. Undo
// and redo ask the user first, because they change the disk. Nothing is ever overwritten: a
// step that would replace an existing entry fails.
class FileSystemOperation : public Operation
{
    Q_OBJECT
public:
    explicit FileSystemOperation(QObject *parent = nullptr);

    void addWriteFile(const QString &path, const QByteArray &bytes);
    void addInertAction(const QString &path);
    void addRemoveFile(const QString &path);
    void addCopyFile(const QString &source, const QString &target);
    void addMoveFile(const QString &source, const QString &target);
    void addCreateFolder(const QString &path);
    void addRemoveFolder(const QString &path);

    // Whether removed files are read first so that undo can write them back, and written
    // bytes are kept so that redo can write them again.
    bool keepsContents() const { return m_keepsContents; }
    void setKeepsContents(bool keepsContents) { m_keepsContents = keepsContents; }

    const QList<FileSystemAction> &actions() const { return m_actions; }
    // Whether the user cancelled the last apply, undo or redo. The steps a cancelled apply
    // had not made became inert: the disk keeps what was made, and nothing runs them later.
    bool wasCanceled() const { return m_canceled; }
    // Whether the last walk was cancelled while a step waited for the disk (a call that may never
    // return, or one slow call after another): the step was left to end by itself, and counts as
    // not made (made all the same once the call returns, it is taken back). The walk companions
    // may not have ended either.
    bool wasLeftRunning() const { return m_left; }
    // The path the step left running works on (the source of a copy or move); empty when the
    // last walk left none.
    const QString &leftRunningPath() const { return m_leftPath; }
    // The actions (by index, in list order) that the last undo or redo did not make, cancelled
    // before them or failing in them, and those of a walk (an apply too) for which no thread
    // could be had: they are as before the walk, to be taken out into an operation of their own.
    const QList<qsizetype> &unreached() const { return m_unreached; }
    // Takes the actions at the indices (ascending) out of the list, in order. After an undo or
    // redo that failed part-way, the last word of its report follows: how many of its files it
    // took back or made again, and where the files of the steps left are still.
    QList<FileSystemAction> takeActions(const QList<qsizetype> &indices);
    void addAction(const FileSystemAction &action) { m_actions.append(action); }
    // Work on the disk that goes with each walk, run where its steps run (beside the window,
    // with one): `before` ahead of the first step, `after` behind the last, a cancelled walk
    // included. Empty functions run nothing. They own what they use: a walk left running
    // (wasLeftRunning()) may run them still; `leftEnded` is called here from the event loop
    // once such a walk has ended, with what became of its step (what it logs is late).
    void setWalkCompanions(const std::function<void()> &before, const std::function<void()> &after,
                           const std::function<void(const LeftStep &)> &leftEnded = {})
    {
        m_beforeWalk = before;
        m_afterWalk = after;
        m_leftWalkEnded = leftEnded;
    }
    // The copies and moves still in effect: the files the operation carries.
    qsizetype fileCount() const;

    void apply() override;
    void undo() override;
    void redo() override;
    bool confirmUndo() override;
    bool confirmRedo() override;
    Operation *takeUnreached() override;
    bool isEmpty() const override;

private:
    void add(int kind, const QVariant &first, const QVariant &second = QVariant());
    // Runs the step on every action, in order or backwards; says how many of them were done (the
    // headline of the report, whatever the last step logged), and one error follows when any failed.
    // A cancel makes the actions not reached inert for good, or with `keepUnreached` (an undo
    // or redo) leaves them as they are and notes them.
    using Step = void (*)(FileSystemAction &action, bool keepsContents);
    struct WalkState;
    void walk(bool backwards, Step step, quint32 failureCode, quint32 doneTextId, quint32 doneOneTextId,
              bool keepUnreached, quint32 canceledTextId);
    // Run beside the window: they touch nothing of the operation.
    static void applyAction(FileSystemAction &action, bool keepsContents);
    static void undoAction(FileSystemAction &action, bool keepsContents);
    bool confirm(quint32 fallbackTextId, quint32 questionTextId) const;
    // After an undo (backwards) or redo that failed part-way: the files it made of those asked
    // for, and where the files of the steps it left are; nothing when none of them is a file's.
    std::optional<LogMessage> partReport(bool backwards, qsizetype filesDone, qsizetype filesAsked) const;
    // Runs the count steps of a walk: with a window, on a worker under a progress dialog, the
    // steps given the progress for the status and a counter whose cancel they heed; otherwise
    // here, given neither. Says whether the worker was left running (still waiting for the disk
    // a moment after a cancel) or could not be had at all.
    WorkOutcome runSteps(const std::function<void(ProgressObject *, LinearProgressObject *)> &steps,
                         int count,
                         const std::function<void(const std::shared_ptr<BufferedLogger> &late)> &leftEnded,
                         const std::function<QStringList()> &leftPaths);

    std::function<void()> m_beforeWalk;
    std::function<void()> m_afterWalk;
    std::function<void(const LeftStep &)> m_leftWalkEnded;
    bool m_keepsContents = false;
    bool m_canceled = false;
    bool m_left = false;
    QString m_leftPath;
    QList<FileSystemAction> m_actions;
    QList<qsizetype> m_unreached;
    // Said once the steps not made are taken out (see takeActions).
    std::optional<LogMessage> m_partReport;
};
