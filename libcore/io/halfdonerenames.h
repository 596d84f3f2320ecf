#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "libcore/io/fileinfo.h"

// Error ids, with their texts ("%1" ... are the arguments in order).
enum HalfDoneRenameTextId : quint32 {
    // [native old name, native new name]
    HalfDoneRenameEndedTextId = 3522064653u, // "%1 had the name %2 too ...: that name was taken away again"
    // [native old name, native new name, the system's reason]
    HalfDoneRenameWaitsTextId =
        1311169614u, // "%1 still has the name %2 too ...: cannot be taken away now (%3) ..."
    // [native old name, native new name]
    HalfDoneRenameOtherFileTextId = 2248600455u, // "%2 was left alone: ... the name holds another file now"
    // [native old name, native new name, native folder of the records, the system's reason]
    HalfDoneRenameNotRecordedTextId =
        295690052u, // "the record of %1 having the name %2 too could not be kept ..."
    // [native record]
    HalfDoneRenameRecordUnreadableTextId = 2681606849u, // "%1 ... is not a record of a rename ... left alone"
};

// Renames of the program's own that stopped half-done, the file left under both its old and
// its new name: where a file system cannot rename without replacing, a rename makes the new
// name as a hard link and then removes the old one, and a share that drops between the two
// calls keeps both names when the new one cannot go again either. Each is noted in memory and
// in a record beside the roll-back journals, locked while this run lives, and ended at the next
// save, rename or move (endAll) or at the next start (endAll with the records of stopped runs): the
// name the rename added goes again, only where the disk shows that both names are one file
// (the same device and inode), so that nothing but a second name of it is ever removed.
namespace HalfDoneRenames {
// Notes that `from` also has the name `to` now, both whole paths.
void note(const QString &from, const QString &to);

// One that an end took the added name away from: the file under its old name as it is now.
struct Ended {
    QString from;
    QString to;
    std::optional<FileState> state;
};
// Ends every half-done rename noted in this run, and with `stoppedRuns` those that the records
// of runs stopped before name (a run that still lives holds its own). One whose names cannot
// be reached now (a share away) stays for the next time, said once in a run; one whose names
// are no longer one file, or where one name alone is left, or neither in a folder that is
// there, is over without anything removed. Says what it does. Runs beside the window where a
// folder may be slow.
QList<Ended> endAll(bool stoppedRuns = false);

// The state a file noted as `noted` under its old name holds after the end: the ended one,
// where the two differ in nothing but the change time, which the program's link and removal of
// the second name moved on. Nothing where the file changed otherwise (or is not the one noted).
std::optional<FileState> stateAfterEnd(const Ended &end, const FileState &noted);
} // namespace HalfDoneRenames
