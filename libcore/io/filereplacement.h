#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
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
    FileReplacementRenameFailedTextId =
        2931382115u, // "cannot put the temporary file %1 in the place of %2: %3"
    // Not logged where it is raised: whoever catches it reports the file as changed.
    FileReplacementChangedTextId =
        1137076456u, // "%1 changed on disk after it was loaded and was not saved: ..."
    // Not logged where it is raised: the file holds what was written, and whoever catches it
    // reports it as saved, then changed.
    FileChangedAfterWriteTextId = 3770260169u, // "%1 was saved, then changed by another program ..."
    // Not logged where it is raised: a second name made while the file was saved, which keeps
    // the new file from its place. [display name]
    FileReplacementLinkedTextId = 199431963u, // "%1 got another name (a hard link or a mount) ..."
    // Not logged where it is raised: the save of the file was stopped while its new file was
    // written; the old file stays as it was. [display name]
    FileReplacementCanceledTextId = 1338431302u, // "the save of %1 was stopped; the file stays as it was"
    SaveLeftoversRemovedTextId = 3797310433u, // "removed what a stopped save, move or copy left in %2: %1"
    // Files of the temporary names that the clean-up could not tell from a user's: [names, folder]
    SaveLeftoversKeptTextId = 2664898139u, // "%2 holds files named as a save names its new files ..."
    // Files a save of ours left that the folder does not let go of now: [names, folder, the
    // system's reason for the first]
    SaveLeftoversNotRemovedTextId = 1340801224u, // "%2 holds what a stopped save, move or copy left ..."
    // Warnings of a save that went through: [display name, what].
    FileAttributesNotKeptTextId = 511098495u, // "%1 was saved as a new file whose extended attributes %2 ..."
    // [display name, the new file's group, the old file's group]
    FileGroupNotKeptTextId = 1053152677u, // "%1 was saved as a new file of group %2: ..."
    // [display name, one of the reasons below]
    FileMovedInPlaceTextId = 2267262340u, // "%1 was written in place while its audio moved, because %2: ..."
    // The same, where a roll-back journal kept the file safe meanwhile.
    FileMovedInPlaceJournalledTextId = 2597035821u,
    InPlaceSecondNameTextId = 2484020621u, // "it has another name (a hard link)"
    InPlaceMountedTextId = 3838875538u,    // "it is mounted at another path"
    InPlaceLinkTextId = 3583774521u,       // "its symbolic link could not be followed"
    InPlaceOtherOwnerTextId = 3033475904u, // "it belongs to another user"
    InPlaceFolderTextId = 1144856262u,     // "its folder may not be written"
    // A write in place that waited for its batch failed, and the file was put back: [display
    // name, the system's reason]
    FileInPlaceWriteFailedTextId = 946318544u, // "cannot write %1 in place: %2"
    // The file could not be looked at before it was written, or its folder went meanwhile (a
    // disk or share that went away): nothing was written. [display name, the system's reason]
    FileStatusFailedTextId = 3747600367u, // "%1 could not be reached and was not written: %2"
};

// Why a file whose bytes move is written in place instead of replaced by a new file; None
// where it may be replaced, or where nothing of that kind was asked.
enum class InPlaceReason { None, NotRegular, SecondName, Mounted, Link, OtherOwner, Folder };
// The text id of the reason (0 for None and NotRegular, which are not reported).
quint32 inPlaceReasonTextId(InPlaceReason reason);

// A save whose edits move bytes of a file writes the new file beside the old one and renames it
// over the old one, so that whatever stops the program, the path holds either file whole. A copy
// between file systems (see filetransfer.h) writes its new file the same way.

// While one lives on a thread, the new files that this thread's saves write in the place of old
// ones (the long work of a save that moves audio) report how far they are, and stop where the
// report answers false: the save then throws FileReplacementCanceledTextId and the old file stays
// as it was.
class ReplacementProgress
{
public:
    // Bytes of the new file written so far and in all; false stops the save.
    using Report = std::function<bool(qint64 written, qint64 size)>;
    explicit ReplacementProgress(Report report);
    ~ReplacementProgress();
    ReplacementProgress(const ReplacementProgress &) = delete;
    ReplacementProgress &operator=(const ReplacementProgress &) = delete;

    // Called by the writer of a new file; throws as said when the save is to stop.
    static void report(qint64 written, qint64 size, const QString &displayName);

private:
    Report m_report;
    ReplacementProgress *m_outer;
};

// Whether the name is one a save gives the new file while it is being written.
bool isSaveTemporaryName(const QString &name);

// Removes from the folder the files of such names that a save of this program made (a new
// file carries a mark from its creation until it is put in place, where the file system keeps
// extended attributes) and that no process holds (a save holds a lock on each of its new
// files until it is in place), relative to the open folder when one is given. Anything else
// of such a name stays. Answers how many went; logs their names once, with the folder's name,
// and warns once of those that stay though no process holds them (where the file system keeps
// no mark, they may be what a stopped save left).
// Those the folder does not let go of now (read-only, a share that does not answer) are named
// with the system's reason, and go at a later call once it does.
int removeSaveLeftovers(const QString &folder, int folderFd = -1);
// The same for the folder of the file, the first time that folder is met within the current
// FolderListingCache scope: what a load or a read of many files of a folder does once.
void removeSaveLeftoversBeside(const QString &filePath);
// For tests: marks the open file as a new file of a save, as a save marks its own.
bool markAsSaveTemporary(int fd);
// Creates a new file, empty and private, beside `name` in the open folder under a temporary
// name, locked for as long as it stays open and marked, as a save makes its new files: whatever
// stops the program before the file is in place, removeSaveLeftovers recognises what is left.
// Answers the descriptor, or -1 with the system's error number in `error`.
int createSaveTemporary(int folderFd, const QString &name, QByteArray *temporaryName, int *error);
// Once the new file has its final name: it keeps nothing of the save's.
void dropSaveMark(int fd);

// A file's folder, open while a save of the file lasts: the checks, the new file, the rename
// and the removal all name the file relative to it, so that each meets the file the system
// opened however its path is spelt and wherever the folder moves meanwhile.
struct SaveFolder {
    int fd = -1;
    FileIdentity identity;
    QString path; // for messages and the clean-up's report
    ~SaveFolder();
};

// What the checks before a replacement learnt of the open file, for the new file to keep.
struct ReplaceableFile {
    qint64 size = 0;
    uint mode = 0;
    uint owner = 0;
    uint group = 0;
    timespec accessTime{};
    // The file as it was opened, and where it is: its name in its open folder. Nothing is put in
    // its place unless the place still holds it so.
    FileState opened;
    std::shared_ptr<const SaveFolder> folder;
    QByteArray name;
};

// Throws FileReplacementChangedTextId (not logged) when the open file is not the one `loaded`
// describes (another file in its place, or written since), FileStatusFailedTextId when it cannot
// be looked at; nothing happens without `loaded`. True when the file's status was asked, which
// then is in `status` (if given).
bool checkFileUnchanged(QFileDevice *file, const std::optional<FileState> &loaded, const QString &displayName,
                        struct stat *status = nullptr);

// Before a write in place: the open file must still be as it was opened (`opened`). Throws
// FileReplacementChangedTextId (not logged) where another program changed it, and
// FileStatusFailedTextId with the system's reason where it cannot be looked at or its folder
// (`folder`, if known) was removed: a disk or share gone away is no change of the file.
void checkStillAsOpened(int fd, const FileState &opened, const SaveFolder *folder,
                        const QString &displayName);

// After a write in place: the file as written, to be compared while a ReplacementBatch lives
// with what its place holds when the batch ends (see ReplacementBatch::commit). `place` is
// what the checks before the write learnt, if any.
void noteWrittenInPlace(QFileDevice *file, const ReplaceableFile *place, const QString &displayName);

// Whether the open file may be replaced by a new one: a regular file of ours (or we may give
// the new one its owner), the only name of its data (no hard link, no mount of the file at
// another path or over this one), in a folder we may write. A file reached through symbolic
// links is looked at, and replaced, in the folder of the file at the end of the chain: the
// links stay. Otherwise it is edited in place, so that its names and owner stay, and `why`
// (if given) says why. A group
// or an extended attribute that a new file cannot be given does not keep a file from being
// replaced: the new file gets what the system lets it have, and the save says what it lacks
// (see replaceFileWith). When it may, what the checks learnt of it goes to `facts` (if given),
// its open folder included. While a ReplacementBatch lives in this thread, the folder's
// permissions and the mounts are looked at once per batch: a folder that changes meanwhile
// makes the rename fail, which keeps the old file. `opened`, when given, is the open file's
// status just asked (by checkFileUnchanged).
bool canReplaceFile(QFileDevice *file, ReplaceableFile *facts = nullptr, const struct stat *opened = nullptr,
                    InPlaceReason *why = nullptr);

// Writes the overlay's content beside its source file under a temporary name in the folder
// canReplaceFile opened, with the old file's owner, group, permissions, extended attributes and
// access time (as canReplaceFile found them), flushes it to disk and renames it
// over the old file, unless the place no longer holds the file as it was opened (then
// FileReplacementChangedTextId, not logged), it got another name (FileReplacementLinkedTextId)
// or it cannot be reached (FileStatusFailedTextId).
// A group or an attribute the system gives the new file as the old one had it is kept so; one
// the system does not let it have is named in a warning once the new file is in place
// (FileGroupNotKeptTextId, FileAttributesNotKeptTextId). The source device is then open on the
// new file.
// Answers true then. While a ReplacementBatch lives in this thread, the new file is handed to
// it instead and false is answered: the source stays open on the old file, which stays at the
// path until the batch is committed. On failure the temporary file is removed, the old file is
// untouched, and a coded error is thrown.
bool replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName,
                     const ReplaceableFile &old);

// New bytes of a file at a position, for a write in place that waits for its batch.
struct InPlaceWrite {
    qint64 at = 0;
    QByteArray bytes;
};

// The new files of many replacements flushed to disk together: waiting for the disk once per
// file is most of what a replacement costs, and the system writes many files in the time of
// one wait. Each new file starts on its way to the disk when it is written; commit() waits
// until every one is there and only then renames each over its old file, so that whatever stops
// the program, each path holds its old file or its new one whole. A place that no longer holds
// the old file as it was opened (another program wrote, replaced or removed it) keeps what it
// holds. While the batch lives, it takes the replacements of its thread, and notes the files
// written in place; the temporary files of those not committed are removed when it goes. The
// batches of the process keep no more files open than the process can spare as they begin,
// less what their threads hold for the files in hand: a batch that would keep more commits
// early, and its next commit() answers for those too.
class ReplacementBatch
{
public:
    // The descriptors that the thread of a batch holds for the file in its hands, beside those
    // the batch keeps: the file, the way to its folder and the folder, its new file, the journal,
    // its reading back and a listing of its folder.
    static constexpr int DescriptorsInHand = 8;
    // What a file waiting for commit() keeps open at most: its new file, the opening of the old
    // one that holds its lock, and its folder.
    static constexpr int DescriptorsPerWaitingFile = 3;

    ReplacementBatch();
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch &) = delete;
    ReplacementBatch &operator=(const ReplacementBatch &) = delete;

    // The path under which a file of that name is replaced and reported by commit().
    static QString pathOf(const QString &fileName);
    // The batch of this thread, or null.
    static ReplacementBatch *current();
    // For tests: runs with the file's path (as pathOf gives it) just before a save looks at
    // the file's place for the last time, to stand for another program that works on the file
    // meanwhile. An empty function takes it away.
    static void setBeforePlaceCheck(std::function<void(const QString &)> hook);
    // For tests: runs with the file's path just after its new file took the old one's place,
    // before the new file loses the mark of a save, to stand for a stop there.
    static void setAfterRename(std::function<void(const QString &)> hook);
    // The files waiting for commit().
    qsizetype size() const { return qsizetype(m_pending.size()); }
    // Those of them whose new file waits to take the old one's place.
    qsizetype newFilesWaiting() const;
    // Runs with a file's path (as pathOf gives it) as soon as the file holds its new content for
    // good, whatever stops the program after: its new file renamed over the old one, or its
    // writes in place done and their journal ended. So whoever reports each saved file learns
    // of it then, not once the whole batch is done.
    void setPlaced(std::function<void(const QString &)> placed) { m_placedNow = std::move(placed); }
    // Whether the file of that path (as pathOf gives it) was written in place by its own
    // journalled write and waits only to be looked at again: it holds its new content for good.
    bool writtenInPlace(const QString &path) const;
    // Takes over the writes in place of a file that moves no byte, and its new size; the
    // batch's own descriptor of the file comes with them. The file stays as it is until
    // commit(), which keeps what the writes of all such files destroy in one roll-back journal,
    // flushed once, then writes and flushes them. `opened`: the file as it was opened, which
    // its place must still hold then. `place`: where a file that may be replaced stands (see
    // canReplaceFile), looked at again once it is written, as any file written in place.
    // `walkTop`: the top folder of the walk that found the file, if any, for its journal.
    void addInPlaceWrites(int fd, const QString &fileName, const FileState &opened,
                          QList<InPlaceWrite> writes, qint64 size, const QString &displayName,
                          const ReplaceableFile *place = nullptr, const QString &walkTop = {});
    // Flushes the new files to disk and renames each over its old file. Answers the paths of
    // those that failed (as pathOf gives them), each with its error; their old files stay, and
    // their new ones are removed. A file whose place changed fails with
    // FileReplacementChangedTextId (not logged), the others are logged (one whose place cannot
    // be reached with FileStatusFailedTextId). A file written in place
    // whose place changed since fails with FileChangedAfterWriteTextId (not logged): it was
    // saved. Each file put in place or written in place goes to `placed` (if given) under its
    // path, with its state as written (as it is in its place).
    QList<std::pair<QString, Exception>> commit(QHash<QString, FileState> *placed = nullptr);

private:
    friend bool replaceFileWith(EditOverlay &, qint64, const QString &, const ReplaceableFile &);
    friend bool canReplaceFile(QFileDevice *, ReplaceableFile *, const struct stat *, InPlaceReason *);
    friend void noteWrittenInPlace(QFileDevice *, const ReplaceableFile *, const QString &);
    struct Pending {
        int fd = -1; // -1 for a file written in place
        QString path;
        std::shared_ptr<const SaveFolder> folder;
        QByteArray name;
        QByteArray temporaryName;
        QString displayName;
        FileState opened; // what the place must hold for the rename
        FileState state;  // the file as written
        QList<QByteArray> attributesNotKept;
        std::optional<uint> groupNotKept; // the group the new file has instead
        uint oldGroup = 0;
        // A write in place that waits for the commit (fd is the file's then): its bytes and the
        // file's new size.
        QList<InPlaceWrite> writes;
        qint64 newSize = -1;
        // For a new file: the old file's opening, which holds the save's lock on it (see
        // SaveLock) until its place is settled.
        int oldFd = -1;
        // A write in place: the top folder of the walk that found the file, if any.
        QString walkTop{};
        // The descriptors it counts among those the batches keep (see add()).
        int held = 0;
    };
    // A folder's part of the checks before a replacement.
    struct FolderCheck {
        bool writable = false;
        uint mode = 0;
        uint owner = 0;
    };
    void add(Pending pending);
    // Before a new file is opened: commits now when the batches would keep too many open.
    void makeRoomForFile();
    void commitPending();
    // Journals, writes and flushes the writes in place that wait; those that fail go out of the
    // list with their failure.
    void writeInPlace(std::vector<Pending> &pending);
    // The files of the device mounted at a path of their own, read once per batch.
    const QSet<FileIdentity> &mountedFiles(quint64 device);
    // The folder already open for this batch when `folder` is the same one.
    std::shared_ptr<const SaveFolder> shared(std::shared_ptr<const SaveFolder> folder);
    std::vector<Pending> m_pending;
    QHash<FileIdentity, FolderCheck> m_folders;
    QHash<quint64, QSet<FileIdentity>> m_mountedFiles;
    QList<std::pair<QString, Exception>> m_failures;
    QHash<QString, FileState> m_placed;
    std::function<void(const QString &)> m_placedNow;
    ReplacementBatch *m_outer = nullptr;
    // What the batches of the process may keep open as this one began (INT_MAX: no limit);
    // asked once, not per file.
    int m_descriptorRoom = 0;
};
