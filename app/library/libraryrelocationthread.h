#pragma once

#include <QString>

#include <atomic>

#include "app/library/libraryrelocationrecord.h"
#include "libcore/progress/progressthread.h"

enum LibraryRelocationTextId : quint32 {
    RelocatingLibraryTextId = 0xec0d2585u,
    RelocationCollisionTextId = 0x61e0cfc0u,
    RelocationUndoneTextId = 0x5b0e7d13u, // [files moved back, native old root]
    RelocationUndoneOneTextId =
        0xC5B2070Du, // the same for one: "moving the library was stopped: %1 file was moved back to %2, the library keeps its root folder"
    RelocationNotUndoneTextId = 0x9c41e2a6u, // [files left, native new root]
    RelocationNotUndoneOneTextId =
        0xF639AB1Du, // the same for one: "moving the library was stopped: %1 file could not be moved back and is still below %2"
    RelocationFileMovedTextId = 2690527308u, // [native source, native target]
    RelocationDoneTextId = 0x3d8f27a1u,      // [file count, native old root, native new root]
    RelocationDoneOneTextId = 0x6a51c4e9u,   // the same for one
    // Going on with a move that was stopped: [file count, native old root, native new root]
    RelocationResumedTextId = 3265642263u,
    RelocationResumedOneTextId = 1088186120u, // the same for one
    // Taking back what a stopped move had moved: [file count, native new root, native old root]
    RelocationMovedBackTextId = 486439593u,
    RelocationMovedBackOneTextId = 4205102024u, // the same for one
    // [native file left behind, native file of the same bytes where it was going]
    RelocationCopyThereTextId = 3251830269u,
    // [native file, native other file of that name where it was going]
    RelocationBothKeptTextId = 2049206717u,
};

// Moves the whole content of a library's root folder into a new root folder in a worker
// thread. Before the first file moves, a record of the move is on the disk; a run cancelled
// or failed part-way moves back what it had moved, so that the files stay together below the
// old root, which the library keeps. Finished means that every file is below the new root;
// the record is then left for the caller, who takes it away once the library's settings name
// the new root. A run that could not move everything back leaves it for the next start.
class LibraryRelocationThread : public ProgressThread
{
    Q_OBJECT
public:
    LibraryRelocationThread(const QString &sourceRoot, const QString &targetRoot, QObject *parent = nullptr);
    // Goes on with the move that left the record: `forward` moves on what is still below the
    // old root, else what reached the new root goes back. Nothing is moved back when cancelled.
    LibraryRelocationThread(const LibraryRelocationRecord &stopped, bool forward, QObject *parent = nullptr);
    ~LibraryRelocationThread() override;

    QString sourceRoot;
    QString targetRoot;
    // The library whose files move, named in the record.
    int libraryId = -1;
    QString libraryName;
    // Set once every file is where the run takes it (below the new root, or for a move back
    // below the old one); read after the run, also after a cancel that came too late to stop
    // it.
    std::atomic<bool> relocated = false;
    // The record of the move; read after the run.
    LibraryRelocationRecord record;

protected:
    void run() override;

private:
    void moveInside();
    void moveEntries();
    void resume();
    // Notes that the files are below the new root and says how many moved.
    void finishRelocation(qsizetype fileCount);

    bool m_resume = false;
    bool m_forward = true;
};
