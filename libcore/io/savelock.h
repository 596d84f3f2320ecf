#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include <QList>

#include "libcore/io/filedescriptor.h"

// Error ids, with their texts ("%1" ... are the arguments in order).
enum SaveLockTextId : quint32 {
    // Logged where it is raised: [display name]
    FileBeingSavedTextId = 3349852637u, // "%1 is being saved by another program and was not saved: ..."
    // The reason for a file left alone: no arguments
    FileBeingSavedReasonTextId = 3200011437u, // "it is being saved by another program"
};

// A lock on a whole open file that belongs to its opening (the open file description), not to
// the process: two openings of one file conflict whether they are in one process or in two, or
// reached by two names of the file, and the lock goes with the last descriptor of its opening.
// The roll-back journal and a save's new files hold locks of this kind on themselves.
enum class WholeFileLock { Taken, Held, Unsupported };
// Tries once; Held when another opening holds a lock of a conflicting kind, Unsupported where
// the file system keeps no such locks.
WholeFileLock tryLockWholeFile(int fd, bool write);

// Makes the file `name` in the open folder so that nobody who lists the folder's visible names
// (visibleNamesEndingWith) or takes the file's lock finds it before it is ready: it is made
// under the hidden name "." + name, write-locked (tryLockWholeFile), given what `prepare` puts
// into it (0, or the system's error number), and only then named `name`, never over another
// entry, and the folder flushed. Answers the open file, still locked; an invalid one where a
// step fails, with the error number in `error` (EEXIST where either name is taken) and nothing
// of it left in the folder.
FileDescriptor createLockedFile(int folderFd, const QByteArray &name,
                                const std::function<int(int fd)> &prepare, int *error);

// A file that createLockedFile made, found again by a later run: its name in the folder, its
// open file, locked now for the finder, and its size and bytes (none where it is empty, larger
// than the finder takes, or could not be read: `read` false).
struct LockedFileFound {
    QByteArray name;
    std::shared_ptr<FileDescriptor> file;
    qint64 size = 0;
    QByteArray bytes;
    bool read = false;
};
// The files of the open folder whose visible names end with `suffix` that are the user's own
// plain files of one name, each locked for the caller: one that another opening holds (a
// program still running) is left out. A second name a share without hard removal kept of one
// (removeHiddenSecondNames) goes first.
QList<LockedFileFound> lockFilesFound(int folderFd, QByteArrayView suffix, qint64 maxSize);

// A save holds a write lock on the file it saves from its check that the file is the one
// loaded until its last write is on the disk: two copies of the program, or two threads,
// never write one file at once, and the second finds the file as the first left it.
class SaveLock
{
public:
    // Locks the open file, waiting at most waitMs() for another save that holds it. Throws
    // FileBeingSavedTextId (logged) when that save still holds it then. Where the file system
    // keeps no locks, nothing is locked and nothing is refused.
    static void lock(int fd, const QString &displayName);
    // The same without the error: false when the other save still holds the file.
    static bool wait(int fd);
    // How long a save waits for another that holds its file.
    static int waitMs();
    // For tests: another wait; a negative one puts the default back.
    static void setWaitMs(int ms);

    static constexpr int defaultWaitMs = 1500;
};
