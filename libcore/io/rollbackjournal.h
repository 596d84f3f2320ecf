#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <ctime>
#include <functional>
#include <optional>
#include <utility>

// Error ids, with their texts ("%1" ... are the arguments in order).
enum RollbackJournalTextId : quint32 {
    // [display name, journal folder, the system's reason]
    RollbackJournalUnavailableTextId = 3915571220u, // "%1 was not saved: ... none could be kept in %2: %3"
    RolledBackTextId = 2730154862u,    // "%1 was put back as it was before a save that stopped ..."
    RolledForwardTextId = 4101726639u, // "%1 holds what a save that stopped had written in full ..."
    // [display name, reason, journal]
    RollbackFailedTextId =
        599412863u, // "%1 could not be put back ...: %2. Its roll-back journal %3 is kept ..."
    // [display name, journal, one of the reasons below]
    RollbackDroppedTextId = 3350128447u,
    RollbackFileGoneTextId = 2218846115u,    // "the file is no longer there"
    RollbackOtherFileTextId = 1838427013u,   // "another file has its name now"
    RollbackFileChangedTextId = 3690182273u, // "the file was changed since"
};

// A journal as read back: the files it names, each with its records in order.
struct RollbackJournalContents {
    struct Target {
        QString filePath;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 startSize = 0;
        timespec accessTime{};
        timespec modifiedTime{};
        // Record types and payloads, undo records of the target included.
        QList<std::pair<quint32, QByteArray>> entries;
        // Put back or dropped by an earlier recovery that could not finish the journal.
        bool done = false;
    };
    QString journalPath;
    quint64 seed = 0;
    QList<Target> targets;
};

// The record on disk of writes in place, kept like a database's roll-back journal: before the
// first byte of a file is written over or moved, what the write destroys is in a journal in the
// user's own state folder, flushed to disk. A stop at any moment (a kill, a power loss) leaves
// the files and the journal, and the next start, load or save puts the files back from it
// (recoverRollbackJournals). IoStreamJournal decides what goes in; this class keeps it.
//
// A journal is a header and records, each checked by a sum seeded with the header's own number,
// so that records a longer journal left behind never count for the next. A Target record names
// a file (its path, device and inode, size and times when the write began); the records after
// it are that file's. Each thread writes its journals into one file of its own, made at its
// first write in place and locked while the thread lives; once the writes are done and flushed,
// its header is marked finished.
class RollbackJournal
{
public:
    enum Record : quint32 {
        // The file the records after it are of: device, inode, start size, access and
        // modification times (seconds, nanoseconds), path.
        Target = 1,
        // The file's bytes [at, at + n) before they were written over: at, bytes.
        Bytes = 2,
        // The write makes the file this long, longer or shorter: size.
        Size = 3,
        // The content [at, oldSize) moves up by n: at, n, oldSize.
        Gap = 4,
        // n bytes at `at` go and the content behind them moves down: at, n, oldSize, removed bytes.
        Cut = 5,
        // A move's progress, before the next part of it: how far it got (moved), and the bytes
        // that the next part writes over of its own source (at, bytes).
        Round = 6,
        // The content is whole and flushed; the file is cut to its size next: size.
        Commit = 7,
        // The same as Round for the undoing of a step: target, step, moved, at, bytes.
        UndoRound = 8,
        // Every step from this one on is undone: target, step.
        UndoDone = 9,
        // The target is put back (or its journal dropped): target.
        TargetDone = 10,
    };

    // The folder of the journals: "melotaxonic/journal" in $XDG_STATE_HOME (else ~/.local/state).
    static QString folder();
    // The journal of this thread; its file is made at the first sync().
    static RollbackJournal &ofThisThread();

    RollbackJournal() = default;
    ~RollbackJournal();
    RollbackJournal(const RollbackJournal &) = delete;
    RollbackJournal &operator=(const RollbackJournal &) = delete;

    // Starts a journal; nothing is written before sync(). The display name is the file's that a
    // failure names.
    void begin(const QString &displayName);
    // Names the open file whose records follow (its state as it is now).
    void addTarget(int fd, const QString &path, const QString &displayName);
    // Goes on with a journal read back (for a roll-back after a stop), appending behind it, and
    // removes it once it ends.
    void resume(int journalFd, const RollbackJournalContents &contents, qint64 end);
    bool active() const { return m_active; }
    // Appends a record, written with the next sync().
    void append(Record type, const QByteArray &payload);
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Puts the header and the records appended so far on the disk, or throws
    // RollbackJournalUnavailableTextId with the display name: nothing the journal does not hold
    // may change the files yet.
    void sync();
    // The writes are done and the files flushed: the journal holds nothing any more.
    void end();
    // Closes the journal's file, which goes when it holds nothing (as when the thread ends): for
    // a process that ends without running its threads' destructors.
    void release();
    // Whether this thread's journal can be kept: its file is made now where there is none yet.
    // A file that may be replaced is written anew instead where it cannot.
    bool canKeep();
    // The writes could not be undone: the journal is left as it is on disk, for the next start
    // to put the files back, and the next write of this thread goes to a new one.
    void abandon();

    // Called before each change of a file that a journal on disk holds, once the journal holds
    // what the change destroys. For tests: the hook given runs there, to stand for a stop; an
    // empty function takes it away.
    static void beforeJournalledChange();
    static void setBeforeJournalledChange(std::function<void()> hook);

    static void putU32(QByteArray &out, quint32 value);
    static void putU64(QByteArray &out, quint64 value);
    static quint32 u32At(const QByteArray &in, qsizetype at);
    static quint64 u64At(const QByteArray &in, qsizetype at);

    // Reads the journal open at fd; nothing when it holds no write in place (finished, or
    // stopped before its header reached the disk). `end`: where its last whole record ends.
    static std::optional<RollbackJournalContents> read(int fd, const QString &journalPath, qint64 *end);

private:
    [[noreturn]] void fail(int error);
    void openFile();

    bool m_active = false;
    int m_fd = -1;
    QString m_path;
    // Whether the file goes when the journal ends (a thread's own, or one read back).
    bool m_removeWhenEnded = false;
    bool m_resumed = false;
    QString m_displayName;
    QByteArray m_headerBytes;
    quint64 m_seed = 0;
    // Where the next record goes, and whether the header is on the disk.
    qint64 m_end = 0;
    bool m_headerWritten = false;
    QByteArray m_pending;
};

// The whole of n bytes written or read at `at`, going on after an interrupted call; false with
// errno set (EIO for a file that ends first).
bool writeAllAt(int fd, const char *data, qint64 n, qint64 at);
bool readAllAt(int fd, char *data, qint64 n, qint64 at);

// Puts back every file that a write in place left part-way, from the journals in the folder that
// no running program holds, and says so (RolledBackTextId, RolledForwardTextId; the failures and
// the journals dropped are logged too). Answers how many files were put back or finished.
int recoverRollbackJournals();
