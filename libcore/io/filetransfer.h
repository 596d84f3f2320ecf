#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// Error ids, with their texts ("%1" ... are the arguments in order).
enum FileTransferTextId : quint32 {
    TransferCopyDiffersTextId = 1726404301u, // "the copy of %1 at %2 differs from its source: ..."
    TransferSourceKeptTextId = 3031038633u,  // "%1 could not be removed after it was copied to %2 (%3): ..."
    // "%1 could not be removed after it was copied to %2 (%3), nor could the copy (%4): ..."
    TransferBothKeptTextId = 3533104943u,
    TransferCanceledTextId = 2946188145u, // [source, target]: a copy stopped by a cancel
    // The reason (%3) of TransferSourceKeptTextId for a source changed while it was copied.
    TransferSourceChangedTextId = 4074411851u, // "it was changed while it was copied"
    // A rename that made the new name but could take neither name away again: [native source,
    // native target, the system's reason]
    TransferBothNamesTextId = 1733963353u, // "cannot move %1 to %2: %3. The file now has both names ..."
};

// Moving and copying one file, on one file system or between two, for every caller (the file
// tree's moves and copies, the undoable file operations, the libraries). Whatever stops the
// program, a kill or a power cut, a final name holds a whole file or nothing:
// - on one file system a move is one rename, which never replaces an entry;
// - a copy, and a move between file systems, writes a new file under a temporary name in the
//   target's folder (made, locked and marked as a save makes its new files, so that what a stop
//   leaves is recognised and removed by removeSaveLeftovers), flushes it to disk, reads it back
//   against the source, and only then gives it the target's name, never over an entry of that
//   name, and flushes the folder; a move removes its source last.
// Nothing replaces an existing target. A failure leaves the source as it was and no partial
// target behind, and throws a coded Exception (the file tree's copy and move errors).

// rename(2) that fails with EEXIST instead of replacing an existing target, also where the
// file system lacks the flag for it. Answers 0 or the system's error number (EXDEV between
// file systems). Without the flag the new name is made as a hard link and the old one removed:
// where neither can then be removed (a share gone away between the calls), the file is left
// under both names, which sets `bothNames` (when given).
int renameWithoutReplacing(const QString &from, const QString &to, bool *bothNames = nullptr);
// The same with each name relative to an open folder (or AT_FDCWD).
int renameWithoutReplacingAt(int fromFolder, const char *from, int toFolder, const char *to,
                             bool *bothNames = nullptr);

// Copies the file (a regular file, links followed) to the path, where nothing may stand. The copy
// gets the source's permissions, less the creation mask and, where it gets another group than
// the source's, less the group's (narrowedMode).
void copyFileWhole(const QString &source, const QString &target);

// Moves the file (or a link, as a link, on one file system) to the path, where nothing may
// stand; tells the path listeners (notePathMoved). Only another file system (EXDEV) leads to a
// copy; any other refusal of the rename is told with the system's reason. When the source cannot
// be removed after it was copied to another file system, or was changed while it was copied
// (a save of it, another program), the copy goes again: the file stays where it was. A file
// left under both names (renameWithoutReplacing) throws TransferBothNamesTextId, the pair
// noted as the program's own half-done rename (HalfDoneRenames).
void moveFileWhole(const QString &source, const QString &target);
// After a copy whose source could not be removed (the system's error, or why it was left):
// removes the copy again and throws, saying the file stayed where it was, or that it is now in
// both places when the copy could not be removed either.
[[noreturn]] void undoCopyOfKeptSource(const QString &source, const QString &copy, int unlinkError);
[[noreturn]] void undoCopyOfKeptSource(const QString &source, const QString &copy, const QString &reason);

// While one lives on a thread, the copies this thread makes (a copy, a move to another file
// system) report how far each file is, a few times per megabyte, and stop where the report
// answers false: the copy then throws TransferCanceledTextId (not logged), its partial file
// removed and the source as it was.
class TransferProgress
{
public:
    // Bytes of the file copied (or read back) so far and in all; false stops the copy.
    using Report = std::function<bool(qint64 done, qint64 size)>;
    explicit TransferProgress(Report report);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

    // Called by the copy; throws as said when it is to stop.
    static void report(qint64 done, qint64 size, const QString &source, const QString &target);

private:
    Report m_report;
    TransferProgress *m_outer;
};

// Whether the two files hold the same bytes; false when either cannot be read.
bool haveEqualContents(const QString &a, const QString &b);
// Whether the files hold the same bytes in their ranges [first, second), range by range (as many
// ranges, of the same lengths); false when either cannot be read.
using ByteRanges = QList<std::pair<qint64, qint64>>;
bool haveEqualBytes(const QString &a, const ByteRanges &aRanges, const QString &b, const ByteRanges &bRanges);

// For tests: runs at each step of a copy with the target's path, to stand for a stop there.
enum class TransferStep {
    Started, // the temporary file exists, still empty
    Writing, // the first block is written
    Written, // the copy is whole, on disk and checked, under its temporary name
    Placed,  // the copy has the target's name; a move's source is still there
    // A rename without the system's no-replace flag or hard links holds the target's name with
    // an empty placeholder; the path may be one through /proc/self/fd.
    NameReserved,
};
void setTransferStepHook(std::function<void(TransferStep, const QString &)> hook);
