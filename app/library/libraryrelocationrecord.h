#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FileDescriptor;

enum LibraryRelocationRecordTextId : quint32 {
    // [native folder of the records, the system's reason]
    RelocationRecordUnavailableTextId = 1210816178u,
    // [native record]
    RelocationRecordUnreadableTextId = 108690136u,
};

// The record on disk of one move of a library's files to a new root folder, kept beside the
// roll-back journals of saves: written and flushed before the first file moves, and taken
// away once the library's settings name the root where its files are. A move that a kill or
// a power cut stopped part-way leaves it, and the next start finishes the move or takes the
// files back from it (resumeStoppedRelocations), so that a library is never split between two
// folders without a word.
//
// An addition of files to a library leaves one of the same kind (`addition`): written before
// its first file moves, taken away when it ends, so that one stopped by a kill is named at the
// next start with what it left half done (reportStoppedAdditions).
//
// A copy shares the open record, which stays locked while any copy of it lives: a record of a
// program that is still running is never read as a stopped one.
class LibraryRelocationRecord
{
public:
    LibraryRelocationRecord();
    ~LibraryRelocationRecord();
    LibraryRelocationRecord(const LibraryRelocationRecord &);
    LibraryRelocationRecord &operator=(const LibraryRelocationRecord &);

    // The record of an addition: `sources` names each file planned into the library, whole
    // paths, and `files` where it goes below `targetRoot`, in the same order; `sourceRoot` is
    // not used.
    bool addition = false;
    QStringList sources;
    // An addition that copies: the sources stay.
    bool copies = false;

    // The library whose files move, -1 for none registered.
    int libraryId = -1;
    QString libraryName;
    // '/' paths without a trailing slash.
    QString sourceRoot;
    QString targetRoot;
    // Where the old root lies under a temporary name while it is moved as a whole into a new
    // root inside it; empty for a move file by file.
    QString temporary;
    // Below the old root when the move began: every folder, then every file.
    QStringList folders;
    QStringList files;

    // The disk a folder is on: its device, and its file system's own identity where the system
    // gives one (0 where not), which stays when the disk comes back under another device number.
    struct Disk {
        quint64 device = 0;
        quint64 fileSystem = 0;
    };
    // The disk of each root when the move began (of the nearest folder above it where the root
    // was not made yet): a start tells a root whose disk is away, or another in its place, from
    // one the move had not made yet or had emptied. write() notes what is not given. Unset in a
    // record of an earlier version, which named no disks.
    std::optional<Disk> sourceDisk;
    std::optional<Disk> targetDisk;
    // The disk of the folder at the path, or of the nearest folder above it where there is none;
    // isFolder says which. Unset where the path cannot be reached (a share that does not answer).
    static std::optional<Disk> diskOf(const QString &path, bool *isFolder = nullptr);
    // Whether a folder now on `now` is on the disk `then`: the same device, or the same file
    // system come back under another number.
    static bool isSameDisk(const Disk &then, const Disk &now);

    // Where the records are: the roll-back journals' folder.
    static QString folder();
    // Writes the record into a new file of the folder, flushed to disk and locked before it
    // takes a name that a start reads. Throws RelocationRecordUnavailableTextId (logged) when it
    // cannot: nothing may move then.
    void write();
    bool isWritten() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // The files and the settings agree again: the record goes from the disk.
    void remove();

    // The records that moves stopped part-way left, each locked for the caller. One that is
    // not a record of ours, or names paths that no move of ours names, is logged and left
    // where it is.
    static QList<LibraryRelocationRecord> stoppedRecords(bool additions = false);

private:
    QByteArray encoded() const;
    bool decode(const QByteArray &bytes);

    QString m_path;
    std::shared_ptr<FileDescriptor> m_file;
};
