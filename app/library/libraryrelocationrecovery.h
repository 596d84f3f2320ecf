#pragma once

#include <QString>

class LibraryRelocationRecord;
class MusicLibrary;

enum LibraryRelocationRecoveryTextId : quint32 {
    // [library name, native old root, native new root, files below the new root, files still
    // below the old root]
    RelocationStoppedQuestionTextId = 1766363162u,
    RelocationStillSplitTextId = 731781847u, // the same arguments
    // [native old root, native new root, files below the new root, files still below the old root]
    RelocationOrphanedTextId = 2603524685u,
    RelocationRootStoredTextId = 4056514397u,   // [library name, native root]
    RelocationRootNotSavedTextId = 2329984845u, // [native root, native settings file]
    // A root folder that is not there (a missing folder, a disk not mounted): [native folder,
    // library name, native old root, native new root, native record]
    RelocationRootNotThereTextId = 3094415839u,
    // A root folder on another disk than when the move began: the same arguments
    RelocationRootOnOtherDiskTextId = 1487296315u,
    // An addition stopped: [library name, native root, files planned, in the library, still
    // where they were, in both places, in neither]
    AdditionStoppedTextId = 2757918437u,
    AdditionFileInBothTextId = 3147340808u, // [native source, native target]
    // The same for an addition that copies, whose files stay where they were too.
    AdditionFileCopiedTextId = 274019309u,
    AdditionFileInNeitherTextId = 4040443963u, // [native source, native target]
    // [library name, native root, native record]
    AdditionRootNotThereTextId = 3277585169u,
};

// Run at start, once the main window is shown: every move of a library's files that the
// program was stopped in (a kill, a power cut) is finished or taken back. A move that had not
// begun only loses its record; one that had moved every file, or had set the old root aside
// whole, is finished; any other is offered to be finished, naming both folders and how many
// files each holds, and No moves the files back below the old root. Either way the library's
// root in the settings file is then where its files are. A move that cannot be completed now
// keeps its record and is asked about at the next start. A root folder that is not there on
// the disk it was on (a disk not mounted, or another one in its place, or a missing folder
// where files are still to be found) is named, and nothing is moved or stored until a start
// finds both: what is away is never taken as not begun or finished. A record of an earlier
// version, which names no disks, is always asked about.
// Every addition of files to a library that the program was stopped in is named too: how many
// of its files are in the library, still where they were, in both places or in neither, each
// of the last two by name; its record then goes. A library folder on a disk that is away
// keeps the record for a start that finds it.
void resumeStoppedRelocations();

// How many of the files the record names are below its new root, and how many are still below
// its old root; a file in both places counts in both.
void countRelocatedFiles(const LibraryRelocationRecord &record, qsizetype *belowTarget,
                         qsizetype *belowSource);

// Gives the library the root where its files are and writes it into the settings file at
// once, before anything else can stop the program. False, logged, when the file cannot be
// saved.
bool storeLibraryRoot(MusicLibrary *library, const QString &root);
