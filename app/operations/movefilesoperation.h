#pragma once

#include <QList>

#include <utility>

#include "app/operations/audiofileselection.h"
#include "app/operations/compoundoperation.h"

class AudioFile;
class AudioFileSelection;
class FileSystemOperation;
class ModelInsertOperation;
class ModelRemoveOperation;

// Renaming or moving loaded files as one undo step: the table loses each old file and gains
// its new one, and the file on disk moves from the old path to the new. The table follows
// the disk file by file: a file whose move failed (or whose move back failed) keeps its
// row at the path where it really is, so the table never shows a file that is not there.
// The children are, in order, the removal of the old files, the file-system operation and
// the insertion of the new files; the disk changes first in every walk so that the table
// steps know which moves took place.
class MoveFilesOperation : public CompoundOperation
{
    Q_OBJECT
public:
    explicit MoveFilesOperation(const AudioFileSelection &selection, QObject *parent = nullptr);

    // The file-system part, for actions that must come before the moves (folders to create).
    FileSystemOperation *fileSystemOperation() const { return m_fileSystem; }
    // Moves the old file's file to the new file's path. A new file without a parent is owned
    // by the operation until the store takes it (a file whose move failed never reaches it).
    void addMove(AudioFile *oldFile, AudioFile *newFile);

    void apply() override;
    void undo() override;
    void redo() override;
    // The moves a cancelled or failing undo or redo did not make (and the folder steps it did
    // not make), with their rows, as a move operation of their own.
    Operation *takeUnreached() override;
    // The files of the moves that the last undo or redo made, each from the row it left to
    // the row it brought back, which took the file over as the other held it: the other's
    // saved state is its own now.
    const QList<std::pair<AudioFile *, AudioFile *>> &carriedFiles() const { return m_carried; }
    // The files of the moves that the last walk made or took back, the first one's included:
    // each from the row it left to the row that shows it now.
    const QList<std::pair<AudioFile *, AudioFile *>> &movedFiles() const { return m_moved; }

private:
    struct Move {
        AudioFile *oldFile;
        AudioFile *newFile;
        qsizetype action; // index of the move in the file-system operation
    };

    // Whether the last walk made the move, or took it back: it was not left out by a failure
    // or a cancel.
    bool walked(const Move &move) const;
    // Gives the table steps the files of the moves that the last walk made or took back.
    void followDisk();
    // The disk first, then the table steps for the moves that took place (the insertion
    // first when going backwards); one error at the end when anything failed.
    void walk(void (Operation::*step)(), bool backwards, quint32 failureCode);

    AudioFileSelection m_selection;
    ModelRemoveOperation *m_remove;
    FileSystemOperation *m_fileSystem;
    ModelInsertOperation *m_insert;
    QList<Move> m_moves;
    QList<std::pair<AudioFile *, AudioFile *>> m_carried;
    QList<std::pair<AudioFile *, AudioFile *>> m_moved;
};
