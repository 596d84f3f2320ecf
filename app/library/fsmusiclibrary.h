#pragma once

#include <QSet>

#include "app/library/musiclibrary.h"

class AudioTag;

enum FsMusicLibraryTextId : quint32 {
    NewFileLostTextId = 0xf6e95883u,            // [native file]
    LibraryFileLostTextId = 0x8fdd2f00u,        // [native library file]
    LibraryFileDeletedTextId = 0x60ba5e93u,     // [native library file]
    NewFileDeletedTextId = 0xed504a8cu,         // [native file]
    TargetFolderCreatedTextId = 0xf485a30fu,    // [native folder]
    TargetExistsTextId = 0xbeb0e8c6u,           // [native source, native target]
    FileCopiedTextId = 0x669b9269u,             // [native source, native target]
    FileMovedTextId = 0x80057a66u,              // [native source, native target]
    DuplicateFolderCreatedTextId = 0x9aed47bcu, // [native folder]
    DuplicateMovedTextId = 0x331e565fu,         // [native source, native destination]
    DuplicateCopiedTextId = 0xeac2a25au,        // [native source, native destination]
    FileFailedTextId = 0x916fcebfu,             // [native file, native target]
    RelatedFileMovedTextId = 0x0c6e658cu,       // [native source, native target]
    RelatedFileCopiedTextId = 0x6bc527b3u,      // [native source, native target]
    RelatedFileFailedTextId = 0x503e54b4u,      // [native source, native target]
    SourceFolderRemovedTextId = 0xde884aa9u,    // [native folder]
    RelatedFileSameTextId = 0x63a8fcc5u,        // [native source, native target]
    RelatedFileKeptBothTextId = 0x60f242a1u,    // [native source, native existing target, native new path]
    FileLeftAtSourceTextId = 0xca85fa1au,       // [native file]
    DuplicateKeptTextId = 0x5b1d7e29u,          // [native file]
    DuplicateNotProvenTextId = 0x7c2e91d4u,     // [native file, native kept file]
    DuplicateStaysTextId = 0x2f6b0c85u,         // [native file]
    SameFileStaysTextId = 0x3d0e7a61u,          // [native file, native other entry of it]
    AlreadySetAsideTextId = 0x9c41f2b7u,        // [native file, native copy in the duplicate folder]
    AlreadySetAsideRemovedTextId = 0x5e8a13d2u, // [native file, native copy in the duplicate folder]
    MovedNotRetaggedTextId = 0x4f010d6du,       // [native source, native path it is at now]
    CopiedNotRetaggedTextId = 0x2662b6c1u,      // [native source, native copy]
    NotPutBackTextId = 0xa26fa3f5u,             // [native source, native path it is at now]
    NotTrashedTextId = 0x4f1b6ad3u,             // [native file, why no trash took it]
    TrashedTextId = 0x6dde3a6eu,                // [native file, native trash, native path in the trash]
    AlreadyInDuplicateFolderTextId = 0x17e3c9a8u, // [native file, native entry in the duplicate folder]
    ArrivalLeftTextId = 0x3b7d52e1u,              // [native leftover, native path it was on its way to]
    // [native source, native file of the same bytes, the name of the user who owns that file]
    RelatedFileNotOwnTextId = 1508829978u,
    SetAsideCopyNotOwnTextId = 3344077627u,
    KeptFileNotOwnTextId = 3557642555u,
    // [files done, file count], the status of a running addition
    FilesDoneTextId = 1194804649u,
};

// A library that is a folder tree of the local file system: it carries out a plan by moving
// or copying the files, retagging them when it should, setting aside or deleting losing
// duplicates and taking related files along. Nothing here goes through the undo queue.
class FsMusicLibrary : public MusicLibrary
{
    Q_OBJECT
public:
    explicit FsMusicLibrary(QObject *parent = nullptr);
    ~FsMusicLibrary() override;

    QString type() const override;
    // Checks cancellation between files: a cancelled addition leaves each file either where it
    // was or complete at its target, and logs the files it did not reach.
    QList<AudioFile *> addFiles(MusicLibraryProcessingData *data, const LibraryAddOptions &options,
                                ProgressObject *progress) override;
    QList<AudioFile *> addFilesWithDefaultOptions(MusicLibraryProcessingData *data,
                                                  ProgressObject *progress) override;
    QList<AudioFile *> removeFiles(const QList<AudioFile *> &files, RemoveOptions options,
                                   ProgressObject *progress) override;
    MusicLibrary *clone(QObject *parent) const override;

    void placeFile(AudioFile *file, const QString &targetPath, const LibraryAddOptions &options,
                   MusicLibraryProcessingData *data);
    void handleDuplicate(AudioFile *file, const QString &targetPath, const LibraryAddOptions &options);
    // What became of a file sent to the duplicate folder.
    enum class SetAside {
        Put,          // moved or copied there
        CopyThere,    // copying: a byte copy is there already, the file stays at its source
        Trashed,      // moving: a byte copy is there already, the file went to the trash
        AlreadyThere, // the file is there itself (reached through a link)
    };
    // Puts the file into the duplicate folder under the relative name, numbered when that is
    // taken, and returns the path used. The file found there itself (through a link to the
    // library or to that folder) stays. A byte copy set aside there before (under the name or
    // a numbered form of it) stands for the file: a moved file then goes to the trash (where
    // no trash takes it, it is set aside numbered), a copied one is left alone, and that
    // copy's path is returned. The outcome is counted in the report.
    QString transferToDuplicateFolder(const QString &path, const QString &relativeName, bool move,
                                      SetAside *outcome = nullptr);
    void retagFile(const QString &path, AudioTag *tag);
    // Retags a file that arrived at the path; a failure is reported, and leaves the file
    // there, where the report says it is.
    void retagArrived(AudioFile *file, const QString &path, bool moved);

private:
    // The entry in the duplicate folder at first or a numbered form of it that is the file at
    // path itself (itself set), else one with the same bytes; empty when there is none.
    QString setAsideCopyOf(const QString &path, const QString &first, bool *itself) const;
    // Sets aside or deletes a library file that lost against a new file, by the action; the
    // new file is at keptPath. One file with it stays.
    void handleLosingLibraryFile(AudioFile *file, const QString &keptPath);
    // Deleting a losing file: only one proven to hold its kept file's audio, and not that file
    // itself, goes, into the trash; any other, and one no trash takes, is moved into the
    // duplicate folder under the path it has (or would have) below the root.
    void deleteOrSetAside(AudioFile *file, const QString &pathBelowRoot, const QString &keptPath);
    // Where the file kept in the losing file's set is now; empty when there is none.
    QString keptPathOf(AudioFile *loser) const;
    // Moves a proven second copy to the trash of its disk, counted in the report with that
    // trash; a file no trash takes is logged with the reason, and stays where it is.
    enum class Trashing { Trashed, Refused, Cancelled };
    Trashing moveToTrash(const QString &path);
    // Counts what became of a file sent to the duplicate folder in the report.
    void countSetAside(SetAside outcome, const QString &path);
    void transferRelatedFile(const QString &source, const QString &target, bool move);

    // While an addition runs: its plan, and the losing files proven to hold their kept file's
    // audio before anything moved.
    MusicLibraryProcessingData *m_data = nullptr;
    QSet<AudioFile *> m_proven;
    // The target folders looked at for what a stopped addition left, once each per addition.
    QSet<QString> m_foldersLookedAt;
    // Cancelled by the user: a trash's steps stop.
    const ProgressObject *m_progress = nullptr;
};
