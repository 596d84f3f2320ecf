#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class AudioFile;
class SaveObserver;

// The road by which files enter the file list and changed tags go back to disk. Each
// procedure runs in the GUI thread, works through worker threads under a progress dialog,
// collects what they log in its own logger and shows it when something failed. Everything
// of the main window is reached through IAppMainWindow.

enum AudioFileLoadingTextId : quint32 {
    ManyFilesQuestionTextId = 0x1F83D30Du,       // [number of new files]
    ReadingFilesTextId = 0x36F65A2Fu,            // [number of new files]
    ReadingFilesOneTextId = 0x48D3A8BAu,         // the same for one: "reading %1 file"
    ShowingFilesTextId = 0x5A3C91E7u,            // [files read]
    ShowingFilesOneTextId = 0x2D8B64F1u,         // the same for one: "showing %1 file"
    AddFilesFromFolderTextId = 0x301F55EEu,      // [files read, native folder]
    AddFilesFromFolderOneTextId = 0xA9F002F9u,   // the same for one: "add %1 file from %2"
    AddFilesTextId = 0xE1D99461u,                // [files read]
    AddFilesOneTextId = 0xCED06137u,             // the same for one: "add %1 file"
    FilesAddedFromFolderTextId = 0x54DB796Du,    // [files read, native folder]
    FilesAddedFromFolderOneTextId = 0x0A65DBBCu, // the same for one: "%1 file added from %2"
    FilesAddedTextId = 0x163D0D79u,              // [files read]
    FilesAddedOneTextId = 0x61C415A9u,           // the same for one: "%1 file added"
    FilesNotReadTextId = 0xABA815F2u,            // [failed, tried, added]
    FilesNotReadOneTextId = 0xC6E6F229u,         // the same for one tried: "%3 of %2 file added, ..."
    AudioNotReadTextId = 1380721170u,            // [files, native paths]
    AudioNotReadOneTextId = 1371234813u,         // the same for one
    FoldersNotListedTextId = 3741100881u,        // [folders, files added]
    FoldersNotListedOneTextId = 11420817u,       // the same for one
    NotReadWholeTextId = 3022717291u,            // [files, native paths]
    NotReadWholeOneTextId = 2390557064u,         // the same for one
    AutoTaggerHintTextId = 0xB4BCAEEAu,
    NoFilesFoundTextId = 0x9CCCF21Cu,
    TryWithSubfoldersTextId = 0x7404BAC8u, // [add-subfolder command]
    SavingFilesTextId = 0xE90F932Au,
    SaveCanceledTextId = 0xBFC04BFFu, // [files saved, files left unsaved]
    SaveCanceledOneTextId =
        0x35E0A5C7u, // the same for one: "saving was canceled: %1 file saved, %2 left unsaved"
    FilesNotSavedTextId = 0x1D681F1Fu,    // [failed, total]
    FilesNotSavedOneTextId = 0xA34706CCu, // the same for one: "%1 of %2 file could not be saved"
    SavedWithErrorsTextId = 0x26968E5Eu,  // [total]
    SavedWithErrorsOneTextId =
        0xE2D544D3u, // the same for one: "%1 file was saved, but errors were logged meanwhile"
    SavedWithWarningsTextId = 0xE553F834u, // [total, the first warning]
    SavedWithWarningsOneTextId =
        0xC7035CE5u, // the same for one: "%1 file was saved, but warnings were logged meanwhile: %2"
    FilesSavedTextId = 0xD136E266u,    // [files saved]
    FilesSavedOneTextId = 0xEEC0CE37u, // the same for one: "%1 file saved"
    // A save that wrote files some of which held no unsaved changes: [files that held changes,
    // files written]; none held any: [files written] ("one": for one file).
    SomeFilesSavedTextId = 1522631355u,
    NoChangesSavedTextId = 3490548119u,
    NoChangesSavedOneTextId = 2596485323u,
    // A save that left files as they were, as they held every byte it would write: [files
    // written, files saved, files written that held changes, files left as they were]; none
    // written: [files saved] ("one": for one file).
    SomeWrittenTextId = 2434241455u,
    NoneWrittenTextId = 1823047383u,
    NoneWrittenOneTextId = 1691015007u,
    // The names of the commands the messages point to; the model sits below the commands
    // and keeps its own copy of their texts.
    AutoTagActionTextId = 0x5E1A7C21u,
    AddSubfolderActionTextId = 0x6B3D09F4u,
    SameFileTwiceTextId = 0x4C7E2A93u,   // [native path, native path saved]
    ValuesNotStoredTextId = 0x5B2E97C4u, // [item type name, native paths, the values lost, quoted]
    // [files without changes not written]
    UnchangedNotWrittenTextId = 967946532u,
    UnchangedNotWrittenOneTextId = 200045890u, // the same for one
    OtherNameOfFileTextId = 1624935342u,       // [native path left out, native path shown]
    PictureFileChangedTextId = 2409716353u,    // [native path]
    ValuesChangedBySaveTextId = 0x3D8A61F5u,   // [item type name, native paths]
    // A save stopped by a signal: [signal name, files saved, files to save]; then each file.
    SaveStoppedTextId = 1728906349u,
    SavedBeforeStopTextId = 1115583920u,    // [native path]
    NotSavedBeforeStopTextId = 3012945582u, // [native path]
    // A cancelled save whose writer waits for a call: [native path of the file it is on].
    SaveLeftRunningTextId = 2177430594u,
    SavedLateTextId = 1289057713u,    // [files saved, native paths]: such a writer ended after all
    SavedLateOneTextId = 3315287406u, // the same for one
    // Such a writer ended with errors: [files saved, native paths]; none saved: no arguments.
    LateSaveFailedTextId = 2466920437u,
    LateSaveFailedOneTextId = 3829104651u,
    LateSaveFailedNoneSavedTextId = 1047316829u,
    StillBeingSavedTextId = 906617355u, // [native path]: a file such a writer is still on
    // A file such a writer did not save because the program moved it meanwhile (a rename, or its
    // undo or redo): [native path then, native path now].
    LateSaveMovedTextId = 3258800690u,
    // [native path]: a file that other work left running (a move, a copy) may still change.
    StillBeingChangedTextId = 3995139666u,
    // Files such a writer wrote after the user changed their rows again: [count, native paths].
    SavedLateEditsKeptTextId = 2815507403u,
    SavedLateEditsKeptOneTextId = 1457321968u, // the same for one
};

// More new files than this are read only after a question.
constexpr int ManyFilesQuestionThreshold = 5000;
// More new files than this clear the undo queue before they are read.
constexpr int ClearUndoQueueThreshold = 250;
// Files per additional reader or writer thread.
constexpr int FilesPerThread = 20;

// Values a save's report names, as the table shows them: each quoted, a long one by its start,
// joined by commas.
QString quotedValueTexts(const QStringList &values);

// The number of reader or writer threads for n files: one per 20 files, at most one per core,
// and no more than the descriptors the process can spare now hold, each worker holding up to
// `descriptorsPerWorker` at once (at least one worker).
int workerThreadCount(qsizetype files, int descriptorsPerWorker);

// Files and folders dropped together; folders are searched, then everything is added. Dropped
// paths that are not valid UTF-8 come as their bytes: they are reported, never read by a text.
void openPaths(const QStringList &paths, bool includeSubfolders,
               const QList<QByteArray> &undecodablePaths = {});
void addFolders(const QStringList &folders, bool includeSubfolders);
// Reads the files not loaded yet and adds them as one undoable insert. `folder` is where
// the paths come from, or empty; it only names the step and the log message.
void addAudioFiles(const QStringList &paths, const QString &folder);
// Writes the combined tags back. True when every file was saved and nothing logged an error
// meanwhile. A file listed twice, or reached twice through another path, is written once.
// The log is shown after a failure, a cancel or a warning (what a save that went through could
// not do as it should), so callers never show the save's outcome themselves; with
// showLogOnSuccess (the save commands) also after a save that went well. The observer, if
// given, learns of each file as its save ends. A signal that asks the program to end (see
// StopSignals) stops the save once the files in hand are whole; the files saved and not are
// named (to the observer, if given) and the process ends as the signal asks.
bool saveAudioFiles(const QList<AudioFile *> &files, bool showLogOnSuccess, SaveObserver *observer = nullptr);
// The files that work a Cancel left running (see LeftWork) may still change: a save that writes
// them or has not yet handed over what it wrote, a move or a copy of them or of a folder above
// them. A save refuses such a file; a rename or a move of it waits until that work has ended.
QList<AudioFile *> filesChangedByLeftWork(const QList<AudioFile *> &files);
// Whether a saveAudioFiles call is under way, its report included.
bool isSaving();

// Whether the first file's path sorts before the second's, locale-aware.
bool audioFilePathLessThan(const AudioFile *first, const AudioFile *second);
