#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <optional>
#include <utility>

#include "libcore/io/filedescriptor.h"

// Error ids, with their texts ("%1" ... are the arguments in order).
enum RollbackJournalTextId : quint32 {
    // [display name, journal folder, the system's reason]
    RollbackJournalUnavailableTextId = 3915571220u, // "%1 was not saved: ... none could be kept in %2: %3"
    // [display name, journal folder, the system's reason]
    RollbackJournalNotEndedTextId =
        1130626034u, // "%1 was not saved: its roll-back journal in %2 could not ..."
    // The same where the file was written: [display name, journal folder, the system's reason]
    RollbackJournalNotEndedWrittenTextId =
        1733026830u,                   // "%1 was not saved: ... holds what the save wrote ..."
    RolledBackTextId = 2730154862u,    // "%1 was put back as it was before a save that stopped ..."
    RolledForwardTextId = 4101726639u, // "%1 holds what a save that stopped had written in full ..."
    // [display name, reason, journal]
    RollbackFailedTextId =
        599412863u, // "%1 could not be put back ...: %2. Its roll-back journal %3 is kept ..."
    // [display name, the system's reason, journal]
    RollbackPutBackFailedTextId = 912192764u, // "%1 was not saved, and could not be put back ... may hold part ..."
    // [display name, one of the reasons below, the journal as it is kept now]
    RollbackSetAsideTextId = 194323225u,
    RollbackOtherFileTextId = 1838427013u,    // "another file has its name now"
    RollbackFileChangedTextId = 3690182273u,  // "the file was changed since"
    RollbackJournalDamagedTextId = 25931312u, // "its journal is damaged"
    RollbackOldJournalTextId = 3368191856u,   // "its journal was written by an earlier version ..."
    RollbackJournalCutTextId = 3018992751u,   // "the journal lacks records it held ..."
    // [journal, one of the reasons above, the journal as it is kept now]
    RollbackJournalUnreadableTextId = 3531761388u, // "the roll-back journal %1 names no file to put back ..."
    // [display name, journal]
    RollbackFileAwayTextId = 2405615595u, // "%1 is not there now: the roll-back journal %2 ... is kept ..."
    // [journal, display names, the other machine's name]
    RollbackOtherMachineTextId =
        1290340832u, // "the roll-back journal %1 of a save of %2 ... another machine"
    // [path]
    RollbackNotJournalTextId = 493936914u, // "%1 in the roll-back journal folder is not a journal ..."
    // [journal folder, the system's reason]
    RollbackFolderUnreachableTextId = 2731729374u, // "the roll-back journal folder %1 cannot be reached ..."
    // [display name, journal, the system's reason]
    RollbackFileWaitsTextId =
        3415889583u, // "%1 waits to be put back ... its roll-back journal %2 cannot ..."
    // [display name, link, its owner's name, journal]
    RollbackLinkOnTheWayTextId = 4167252246u, // "%1 was not put back: the way to it now leads through ..."
    // [display name, the system's reason]
    FileNotFlushedTextId = 307705244u, // "cannot flush %1 to disk: %2"
};

// A journal as read back: the files it names, each with its records in order.
struct RollbackJournalContents {
    struct Target {
        QString filePath;
        // The top folder of the folder walk that found the file, or the one it took when it was
        // named by its path (see topOfNamedPath): the save went from there, never through
        // another user's link, and so does a recovery.
        QString walkTop;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 startSize = 0;
        timespec accessTime{};
        timespec modifiedTime{};
        // Record types and payloads, undo records of the target included.
        QList<std::pair<quint32, QByteArray>> entries;
        // Put back by an earlier recovery that could not finish the journal, or set aside.
        bool done = false;
    };
    QString journalPath;
    quint64 seed = 0;
    // Whether its header says where its records end (a journal of this version).
    bool notesEnd = false;
    // The machine the journal was made on: its identity and its name.
    QByteArray machine;
    QString host;
    QList<Target> targets;
};

// A journal file as read back.
struct RollbackJournalFile {
    enum State {
        // Nothing in it was ever flushed (empty, or zeros only): it holds no write.
        Empty,
        // Its writes ended.
        Finished,
        // Writes that stopped part-way: what `contents` holds.
        Active,
        // Records that went bad before whole ones (a flipped bit, a cut), or a header that is no
        // journal's: `contents` holds what came before the damage.
        Damaged,
        // Written by an earlier version of this program, which kept too little to check a file.
        Old,
        // Shorter than its header says its records are: records whose writes may have begun
        // are gone (a disk that lost the journal's end). `contents` holds what is left.
        Cut,
        // It could not be read (`error`): it may be whole, and stays for a later recovery.
        Unreadable,
    };
    State state = Empty;
    RollbackJournalContents contents;
    // Where its last whole record ends.
    qint64 end = 0;
    int error = 0;
};

// The record on disk of writes in place, kept like a database's roll-back journal: before the
// first byte of a file is written over or moved, what the write destroys is in a journal in the
// user's own state folder, flushed to disk. A stop at any moment (a kill, a power loss) leaves
// the files and the journal, and the next start, load or save puts the files back from it
// (recoverRollbackJournals). IoStreamJournal decides what goes in; this class keeps it.
//
// A journal is a header and records, each checked by a sum seeded with the header's own number,
// so that records a longer journal left behind never count for the next. Once records are on
// the disk, and before any write counts on them, the header notes where they end: a journal
// found shorter lost records, and only records behind that end may be torn (those being
// appended when a stop came). The header names the machine it was made on: a state folder
// shared between machines holds journals that only their own machine may take. A Target record names a file (its path, device and inode, size and times
// when the write began); the records after it are that file's. Besides what each write destroys,
// the journal holds digests of what it writes and where the file stood at each flush of it, so
// that a recovery writes only over a file in a state that the stopped write may have left.
// Each thread writes its journals into one file of its own, made at its first write in place
// and locked while the thread lives; once the writes are done and flushed, its header is marked
// finished, and that mark is flushed too.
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
        // The target is put back: target.
        TargetDone = 10,
        // What a write that follows puts at [at, at + n): target, at, n, and a digest of each
        // part of it between multiples of writtenPiece.
        Written = 11,
        // Every write of the target before this record is on the disk, which made the file this
        // long: target, size, whether an undo wrote, modification time (seconds, nanoseconds).
        Flushed = 12,
        // The target was changed since; its records are kept in a copy of the journal and
        // never used again: target.
        SetAside = 13,
        // An undo of the target's writes begins, before it writes: target.
        Undoing = 14,
    };
    // The parts whose digests a Written record holds: a write that a stop cuts short leaves
    // whole pages written or not.
    static constexpr qint64 writtenPiece = 4096;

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
    // Names the open file whose records follow (its state as it is now), and the top folder of
    // the walk that found it (or the one it took when named), below which a recovery reaches it as
    // the save did.
    void addTarget(int fd, const QString &path, const QString &displayName, const QString &walkTop = {});
    // Goes on with a journal read back (for a roll-back after a stop), appending behind it, and
    // removes it once it ends.
    void resume(int journalFd, const RollbackJournalContents &contents, qint64 end);
    bool active() const { return m_active; }
    // The journal's file, once it is made.
    QString path() const { return m_path; }
    // Appends a record, written with the next sync().
    void append(Record type, const QByteArray &payload);
    // Appends a Written record of the n bytes that the target gets at `at`.
    void appendWritten(int target, qint64 at, const char *data, qint64 n);
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Puts the header and the records appended so far on the disk, or throws
    // RollbackJournalUnavailableTextId with the display name: nothing the journal does not hold
    // may change the files yet, and the journal holds no more (end() once the writes so far are
    // undone, abandon() where they cannot be).
    void sync();
    // The writes are done and the files flushed: the journal holds nothing any more, and says so
    // on the disk. Where that cannot be flushed, the journal is left for the next start as with
    // abandon() (its files then go back as they were) and RollbackJournalNotEndedTextId thrown,
    // or RollbackJournalNotEndedWrittenTextId where the files hold what was written.
    void end(bool filesWritten = false);
    // Closes the journal's file, which goes when it holds nothing (as when the thread ends): for
    // a process that ends without running its threads' destructors.
    void release();
    // Whether this thread's journal can be kept: its file is made now where there is none yet,
    // with room taken for what a save keeps. A file that may be replaced is written anew instead
    // where it cannot.
    bool canKeep();
    // The writes could not be undone: the journal is left as it is on disk, for the next start
    // to put the files back, and the next write of this thread goes to a new one.
    void abandon();

    // Called before each change of a file that a journal on disk holds, once the journal holds
    // what the change destroys. For tests: the hook given runs there, to stand for a stop; an
    // empty function takes it away.
    static void beforeJournalledChange();
    static void setBeforeJournalledChange(std::function<void()> hook);
    // For tests: the journals of this process are made as if on another machine of this
    // identity and name (an empty identity: this machine again).
    static void setMachineForTests(const QByteArray &identity, const QString &host);

    static void putU32(QByteArray &out, quint32 value);
    static void putU64(QByteArray &out, quint64 value);
    static quint32 u32At(const QByteArray &in, qsizetype at);
    static quint64 u64At(const QByteArray &in, qsizetype at);

    // Reads the journal open at fd.
    static RollbackJournalFile read(int fd, const QString &journalPath);

private:
    [[noreturn]] void fail(int error);
    void openFile();

    bool m_active = false;
    int m_fd = -1;
    QString m_path;
    // Whether the file goes when the journal ends (a thread's own, or one read back).
    bool m_removeWhenEnded = false;
    bool m_resumed = false;
    // Whether the header notes where the records end.
    bool m_notesEnd = true;
    // A sync failed after the header was on the disk: end() marks it finished.
    bool m_failed = false;
    QString m_displayName;
    // The display names of its files, and those noted done.
    QStringList m_targetNames;
    QSet<int> m_targetsDone;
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
// no running program holds, and says so (RolledBackTextId, RolledForwardTextId; the failures,
// the journals set aside and those left for later are logged too). A file changed since the
// stop, a journal that is damaged or of an earlier version is never written from: it is set
// aside under a name of its own, never deleted. A journal whose file is not there, or reached
// through another user's link where the save went through none, or of another machine, is left,
// and said once per process; so is a journal folder that cannot be reached. A journal that shows
// no write of its file began goes without a word. What a share without hard removal keeps of a
// journal under a hidden name of its own (".fuse_hidden…") is the journal's: a second name or a
// copy goes, and a journal under that name alone is taken as any other. Answers how many files
// were put back or finished.
int recoverRollbackJournals();

// In the open journal folder: the hidden names a share without hard removal kept there (see
// ShareHiddenPrefix; those `hidden` gives, else all) that name one of the files of `names` too, or
// hold a byte-for-byte copy of one, go, unless a running program holds them. A file of the
// program's beside the journals (a record made under a hidden name and named by a link where the
// share takes no rename that keeps the target) keeps such a second name where the share dropped
// while the file was open. Answers the hidden names left.
QList<QByteArray> removeHiddenSecondNames(int folderFd, const QList<QByteArray> &names,
                                         std::optional<QList<QByteArray>> hidden = std::nullopt);

// Opens the journal folder (RollbackJournal::folder()), making its missing levels private to the
// user where asked. The path is walked from the root one level at a time: a link on the way is
// followed only where the user or the superuser made it (another user who may write a folder on
// the way could else lead the journal, and a recovery, into the user's other files); the folder
// itself must be the user's own, written by nobody else. Answers the descriptor, or sets the
// error. The program's other records of work a stop may cut short are kept there too.
FileDescriptor openRollbackJournalFolder(bool create, int *error);
