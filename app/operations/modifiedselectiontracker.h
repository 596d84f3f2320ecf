#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>
#include <utility>

#include "app/operations/audiofileselection.h"
#include "libcore/io/fileinfo.h"

class AudioFile;
class AudioTag;
class IAudioFileModel;
class Operation;
class OperationQueue;

// Knows which cells hold unsaved changes: it keeps each file's combined tag as it was
// loaded or last saved, and after every change of the undo queue compares the cells that
// change touched against it. Only tag item cells are ever modified. GUI thread only.
// Until a file's tag is first replaced, its saved state is its current tag: the tracker
// keeps a copy of the tag the store replaces then, instead of a copy of every tag from the
// start.
class ModifiedSelectionTracker : public QObject
{
    Q_OBJECT
public:
    ModifiedSelectionTracker(IAudioFileModel *model, OperationQueue *queue, QObject *parent = nullptr);

    AudioFileSelection modifiedSelection() const { return m_modifiedSelection; }
    // The file's combined tag at loading or its last save; null when it had none or the
    // tracker does not know the file. Owned by the tracker, or the file's own tag while it
    // is unchanged.
    AudioTag *savedTag(AudioFile *file) const;
    // Whether the tracker knows the file (it was loaded into the table).
    bool knows(AudioFile *file) const { return m_files.contains(file); }
    // The files were written: their state now is the saved one.
    void markSaved(const QList<AudioFile *> &files);
    // The saved files' copies of the states they were saved in before go, ahead of markSaved:
    // freed before the files take their tags as written, their memory is what the files keep
    // then, instead of holes among it. Until markSaved the cells stay as they are.
    void dropSavedCopies(const QList<AudioFile *> &files);
    // The file was changed on disk by someone else after it was read; it holds the tag now
    // (null: none), read from the file in the state given. That tag becomes the saved state,
    // which a revert brings back, and every cell of the file is compared with it anew. Once
    // no cell differs from it, the file counts as read in that state, so that a save writes
    // it again. A step undone (or redone) back over the one that brought the file there gives
    // back tags read before, which may hold what the other program replaced: the file counts
    // as read in its earlier state again, so that a save is refused as before.
    void takeTagOnDisk(AudioFile *file, const AudioTag *tag, const std::optional<FileState> &state);

Q_SIGNALS:
    void modifiedSelectionChanged();

public Q_SLOTS:
    void onAudioFileLoaded(AudioFile *audioFile);
    void onAudioFileAboutToBeDeleted(AudioFile *audioFile);
    void onCombinedTagReplaced(AudioFile *audioFile, AudioTag *previous);
    void onOperationQueueChanged(Operation *operation);

private:
    // The file's current tag is its saved state from now on.
    void markUnchanged(AudioFile *file);
    // The step is the queue's operation (a compound's part of it) applied, undone when
    // `undone`, else applied or redone.
    void updateForOperation(Operation *operation, Operation *step, bool undone);
    // Each file `to` took over the file its `from` held, moved back or again by an undo or
    // redo: its saved state is the other's (what the disk holds), and every cell that differs
    // from it is modified.
    void takeSavedStatesOf(const QList<std::pair<AudioFile *, AudioFile *>> &carried);
    // The file takes the state on disk that its saved tag was read in, once no cell differs;
    // the step (null for none) that brought it there is kept with the state it had.
    void takeDiskStateWhenUnmodified(AudioFile *file, Operation *step = nullptr, bool undone = false);
    // The files that the step, taken back the other way, had brought to their state on disk
    // count as read in the states they had before.
    void restoreDiskStatesBefore(Operation *step, bool undone);

    AudioFileSelection m_modifiedSelection;
    // Every file known; the saved tags of those changed since (null: it had none).
    QSet<AudioFile *> m_files;
    QHash<AudioFile *, AudioTag *> m_savedTags;
    // The state on disk of the files whose saved tag was read anew after a change on disk.
    QHash<AudioFile *, std::optional<FileState>> m_diskStates;
    // A file's taking of its state on disk through a step of the queue, oldest first.
    struct TakenState {
        QPointer<Operation> step;
        bool undone = false;
        std::optional<FileState> before;
    };
    QHash<AudioFile *, QList<TakenState>> m_takenStates;
    OperationQueue *m_queue = nullptr;
};
