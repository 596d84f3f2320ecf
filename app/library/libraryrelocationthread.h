#pragma once

#include <QString>

#include <atomic>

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
};

// Moves the whole content of a library's root folder into a new root folder in a worker
// thread. Cancelled or failed part-way, it moves back what it had moved, so that the files
// stay together below the old root, which the library keeps; finished means that every file
// is below the new root.
class LibraryRelocationThread : public ProgressThread
{
    Q_OBJECT
public:
    LibraryRelocationThread(const QString &sourceRoot, const QString &targetRoot, QObject *parent = nullptr);
    ~LibraryRelocationThread() override;

    QString sourceRoot;
    QString targetRoot;
    // Set once every file is below the new root; read after the run, also after a cancel
    // that came too late to stop it.
    std::atomic<bool> relocated = false;

protected:
    void run() override;

private:
    void moveInside();
    void moveEntries();
    // Notes that the files are below the new root and says how many moved.
    void finishRelocation(qsizetype fileCount);
};
