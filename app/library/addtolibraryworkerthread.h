#pragma once

#include <QHash>
#include <QList>

#include <optional>

#include "app/library/musiclibrary.h"
#include "libcore/io/fileinfo.h"
#include "libcore/progress/progressthread.h"

class AudioFile;
class MusicLibraryProcessingData;

enum AddToLibraryTextId : quint32 {
    AllFilesAddedTextId = 0x87d9dfb0u,       // [file count]
    AllFilesAddedOneTextId = 0x8e96ba87u,    // the same for one: [file count]
    NoFileAddedTextId = 0xd15d2f87u,         // [file count]
    NoFileAddedOneTextId = 0x3e843b2cu,      // the same for one: [file count]
    SomeFilesAddedTextId = 0x192afb28u,      // [added count, file count]
    AdditionCancelledTextId = 0xd51d3801u,   // [placed count, file count]
    // [placed count, file count, the other outcomes]
    AdditionCancelledOutcomesTextId = 1517906409u,
    AdditionSummaryTextId = 0xdf162413u,     // [placed count, file count, the other outcomes]
    SetAsideSummaryTextId = 0xd75489b9u,     // [count, native duplicates folder]
    SetAsideSummaryOneTextId = 0xfd90dafcu,  // the same for one: [count, native duplicates folder]
    DeletedSummaryTextId = 0x0f3e87e7u,      // [count, native paths, native trash]
    DeletedSummaryOneTextId = 0xa3447cbau,   // the same for one: [count, native path, native trash]
    MoreDeletedTextId = 0x6b2d90e4u,         // [the paths named, the count of those not named]
    CountDeletedTextId = 0x58363e18u,        // [count, native trash], where no path fits the summary
    CountDeletedOneTextId = 0x1654b80au,     // the same for one: [count, native trash]
    KeptSummaryTextId = 0xe70d3c5fu,         // [count]
    KeptSummaryOneTextId = 0x3c4b7d89u,      // the same for one: [count]
    FailedSummaryTextId = 0x3524d883u,       // [count]
    FailedSummaryOneTextId = 1755712948u,    // the same for one: [count]
    NumberedSummaryTextId = 0xe6819946u,     // [count]
    NumberedSummaryOneTextId = 0xa2c05c64u,  // the same for one: [count]
    NotProvenSummaryTextId = 0x4e8a1c3bu,    // [count], after the set-aside count
    NotProvenSummaryOneTextId = 0x93d05f6au, // the same for one: [count]
    UntaggedSummaryTextId = 0x28f6c756u,     // [count, native paths]
    UntaggedSummaryOneTextId = 0xf8788478u,  // the same for one: [count, native path]
    CountUntaggedTextId = 0x613f9536u,       // [count], where no path fits the summary
    CountUntaggedOneTextId = 0x11d425a8u,    // the same for one: [count]
    NotTrashedSummaryTextId = 0x6a2fd0e5u,   // [count], after the set-aside count
    NotTrashedSummaryOneTextId = 0x0b97e4c6u, // the same for one: [count]
    // Both reasons for setting aside under "delete it", in one sentence.
    SetAsideReasonsTextId = 0xe8d40815u,    // [the not-proven part, the not-trashed part]
    NotProvenPartTextId = 0x22e3de11u,      // [count]
    NotProvenPartOneTextId = 0xb80035b5u,   // the same for one: [count]
    NotTrashedPartTextId = 0x4b8f0875u,     // [count]
    NotTrashedPartOneTextId = 0x2f689166u,  // the same for one: [count]
};

// Carries out a prepared plan in a worker thread and logs the outcome. The library and the
// options are copied and the selection's file count taken when it is constructed, in the GUI
// thread; the plan is only read, while the GUI waits.
class AddToLibraryWorkerThread : public ProgressThread
{
    Q_OBJECT
public:
    // The selection's file count is read from the main window now.
    AddToLibraryWorkerThread(const MusicLibrary *library, MusicLibraryProcessingData *data,
                             const LibraryAddOptions &options, QObject *parent = nullptr);
    AddToLibraryWorkerThread(const MusicLibrary *library, MusicLibraryProcessingData *data,
                             const LibraryAddOptions &options, int selectedFileCount,
                             QObject *parent = nullptr);
    ~AddToLibraryWorkerThread() override;

    // Read them only once the thread has stopped.
    QList<AudioFile *> addedFiles;
    // Files the run moved but could not finish, each with the path it is at now: they stay in
    // the file list, at that path.
    QList<QPair<AudioFile *, QString>> movedFiles;
    // The state of each of them at the path it is at, as the run ended; none where it could
    // not be looked at.
    QHash<QString, std::optional<FileState>> movedStates;
    // What the run did, the selected files it did not plan counted as kept; and how many
    // files were selected.
    LibraryAddReport report;
    int selectedFileCount() const { return m_selectedFileCount; }

protected:
    void run() override;

private:
    MusicLibrary *m_library = nullptr;
    MusicLibraryProcessingData *m_data = nullptr;
    LibraryAddOptions m_options;
    int m_selectedFileCount = 0;
};
