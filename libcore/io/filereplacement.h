#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <ctime>
#include <utility>
#include <vector>

#include "libcore/io/fileinfo.h"
#include "libcore/log/exception.h"

class EditOverlay;
class QFileDevice;

// Error ids, with their texts ("%1" ... are the arguments in order).
enum FileReplacementTextId : quint32 {
    FileReplacementCreateFailedTextId = 2658029751u, // "cannot create the temporary file %1 to save %2: %3"
    FileReplacementWriteFailedTextId = 3158024706u,  // "cannot write the temporary file %1 to save %2: %3"
    FileReplacementRenameFailedTextId = 2931382115u, // "cannot put the temporary file %1 in the place of %2: %3"
};

// A save whose edits move bytes of a file writes the new file beside the old one and renames it
// over the old one, so that whatever stops the program, the path holds either file whole.

// Whether the name is one a save gives the new file while it is being written. Such files
// are left behind only by a save that was stopped; they are no files of the user's.
bool isSaveTemporaryName(const QString &name);

// What the checks before a replacement learnt of the open file, for the new file to keep.
struct ReplaceableFile {
    qint64 size = 0;
    uint mode = 0;
    uint owner = 0;
    uint group = 0;
    timespec accessTime{};
};

// Whether the open file may be replaced by a new one: a regular file of ours (or we may give
// the new one its owner) whose group and extended attributes we may give a new file (see
// canGiveFileAttributes), the only link to its data, directly at its path, in a folder we may
// write. Otherwise it is edited in place, so that its links, owner and attributes stay. When
// it may, what the checks learnt of it goes to `facts` (if given). While a ReplacementBatch
// lives in this thread, the folder is looked at once per batch: a folder that changes
// meanwhile makes the rename fail, which keeps the old file.
bool canReplaceFile(QFileDevice *file, ReplaceableFile *facts = nullptr);

// Writes the overlay's content beside its source file under a temporary name, with the old
// file's owner, group, permissions, extended attributes and access time (all but the
// attributes those of `old` when given, as canReplaceFile found them), flushes it to disk and
// renames it over the old file; the source device is then open on the new file. Answers true
// then. While a ReplacementBatch lives in this thread, the new file is handed to it instead
// and false is answered: the source stays open on the old file, which stays at the path until
// the batch is committed. On failure the temporary file is removed, the old file is
// untouched, and a coded error is thrown.
bool replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName,
                     const ReplaceableFile *old = nullptr);

// The new files of many replacements flushed to disk together: waiting for the disk once per
// file is most of what a replacement costs, and the system writes many files in the time of
// one wait. Each new file starts on its way to the disk when it is written; commit() waits
// until every one is there and only then renames each over its old file, so that whatever stops
// the program, each path holds its old file or its new one whole. While the batch lives, it
// takes the replacements of its thread; the temporary files of those not committed are removed
// when it goes.
class ReplacementBatch
{
public:
    ReplacementBatch();
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch &) = delete;
    ReplacementBatch &operator=(const ReplacementBatch &) = delete;

    // The path under which a file of that name is replaced and reported by commit().
    static QString pathOf(const QString &fileName);
    // The batch of this thread, or null.
    static ReplacementBatch *current();
    // The replacements waiting for commit().
    qsizetype size() const { return qsizetype(m_pending.size()); }
    // Flushes the new files to disk and renames each over its old file. Answers the paths of
    // those that failed (as pathOf gives them), each with its error (logged); their old files
    // stay, and their new ones are removed. Each file put in place goes to `placed` (if given)
    // under its path, with its state as written.
    QList<std::pair<QString, Exception>> commit(QHash<QString, FileState> *placed = nullptr);

private:
    friend bool replaceFileWith(EditOverlay &, qint64, const QString &, const ReplaceableFile *);
    friend bool canReplaceFile(QFileDevice *, ReplaceableFile *);
    struct Pending {
        int fd = -1;
        QString path;
        QString temporary;
        QString displayName;
        FileState state;
    };
    // A folder's part of the checks before a replacement.
    struct FolderCheck {
        bool writable = false;
        uint mode = 0;
        uint owner = 0;
    };
    std::vector<Pending> m_pending;
    QHash<QByteArray, FolderCheck> m_folders;
    ReplacementBatch *m_outer = nullptr;
};
