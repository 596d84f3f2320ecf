#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "libcore/io/fileinfo.h"
#include "libcore/io/iostream.h"

class CodedImage;

enum FilePictureTextId : quint32 {
    FilePictureChangedTextId =
        3985442051u, // [path] "the picture of %1 could not be read: the file no longer holds it as it was loaded"
    FilePictureUnreadableTextId = 3936790414u, // [path, reason] "the picture of %1 could not be read: %2"
};

// A picture whose bytes stay in the file they were read from: where they lie there, and what
// is known of them without reading them (size, head digest, the image's properties). Copies
// of a CodedImage share one. The bytes are read when asked for, through a cache of bounded
// size, and always checked: against their digest once it is known, and before that, for a
// picture whose bytes its reader left in the file, against the file as it was read (its size
// and modification time) and the bytes around the picture then. A file changed since gives an
// error, never other bytes, and is reported (FilePictures::setChangeListener). A file moved by
// the program takes its pictures along (FilePictures::moved); a save that writes over a file
// holds them while it writes (FilePictureRewrite). Every operation may come from any thread.
class FilePicture : public std::enable_shared_from_this<FilePicture>
{
public:
    // How the bytes are found again: as a range of the file, or by reading the file's tags
    // again, for pictures stored in another form than their bytes (Base64, unsynchronised,
    // compressed, spread over pages) or small enough to have been copied out of the tag.
    enum class Kind : quint8 {
        Range,
        Reread,
    };
    // What the table and the docks show of the picture; the digest only where the bytes were
    // read (see create()).
    struct Properties {
        qint64 size = 0;
        quint64 digest = 0;
        quint64 headDigest = 0;
        int width = -1;
        int height = -1;
        QString format;
        int quality = -1;
    };
    // What the file was when a picture's reader left its bytes there: its size, its
    // modification and change times, and the digest of the bytes just before the picture and
    // just after it. The change time is the system's: a program that puts the modification
    // time back after an edit cannot put it back too.
    struct Witness {
        qint64 fileSize = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        qint32 before = 0;
        qint32 after = 0;
        quint64 aroundDigest = 0;
    };

    FilePicture(const QString &path, Kind kind, qint64 offset, const Properties &properties);
    FilePicture(const QString &path, qint64 offset, const Properties &properties, const Witness &witness);
    ~FilePicture();
    FilePicture(const FilePicture &) = delete;
    FilePicture &operator=(const FilePicture &) = delete;

    // A picture held in a file's tags, registered under the file's path; with `held` bytes,
    // holding them once (see hold()).
    static std::shared_ptr<FilePicture> create(const QString &path, Kind kind, qint64 offset,
                                               const Properties &properties, const QByteArray &held = {});
    // A picture whose bytes were never read: its digest is made at their first read, which
    // the witness checks first.
    static std::shared_ptr<FilePicture> createUnread(const QString &path, qint64 offset,
                                                     const Properties &properties, const Witness &witness);

    // What the image shows of itself.
    static Properties propertiesOf(const CodedImage &image);
    const Properties &properties() const { return m_properties; }
    qint64 size() const { return m_properties.size; }
    // The bytes' digest; reads them when it is not known yet, throwing as bytes() does.
    quint64 digest() const;
    std::optional<quint64> knownDigest() const;
    // digest(), or nothing when the bytes cannot be read (the reason is logged the first time).
    std::optional<quint64> digestIfReadable() const;
    // The file the bytes are in now; the last one they were in once they are held for good.
    QString path() const;

    // Held bytes, cached ones, or those read from the file. Throws FilePictureChangedTextId
    // when the file no longer holds them, FilePictureUnreadableTextId when it cannot be read.
    QByteArray bytes() const;
    // Whether the bytes are in memory for the picture (held for a save, or kept because the
    // file they were in no longer holds them).
    bool isHeld() const;
    // Keeps the bytes in memory until as many release() calls; reads them first, throwing as
    // bytes() does.
    void hold() const;
    void release() const;

private:
    friend class FilePictureRewrite;
    friend class FilePictureCapture;
    friend struct FilePictureRegistry;
    // A file as a save opened it, before it wrote anything (see FilePictureRewrite).
    struct Opened {
        IoStream *stream = nullptr;
        QString path;
        std::optional<FileState> state;
    };
    // hold(), a picture of the opened file taken from its stream.
    void holdFrom(const Opened *opened) const;
    QByteArray read(const QString &path, Kind kind, qint64 offset, const std::optional<quint64> &digest,
                    const Witness &witness) const;
    QByteArray readUnread(int fd, const QString &path, qint64 offset, const Witness &witness) const;
    QByteArray readOpened(const Opened &opened, qint64 offset, const std::optional<quint64> &digest,
                          const Witness &witness) const;
    // Whether a file in that state may still hold the picture its reader left unread, and
    // whether the bytes read with those around them are the ones left.
    bool stateMatches(const FileState &state, qint64 offset, const Witness &witness) const;
    bool readAsLeft(const char *around, QByteArrayView bytes, const Witness &witness) const;
    // Bytes read: their digest is known from now on; `made` where it was made already.
    void noteDigest(const QByteArray &bytes, const std::optional<quint64> &made = std::nullopt) const;
    // The digest of bytes read, where the picture's is not known yet.
    static std::optional<quint64> digestBeforeNoting(const QByteArray &bytes, const std::optional<quint64> &known);
    // The file no longer holds the picture its reader left there: told once.
    void lost(const QString &path) const;

    const Properties m_properties;
    // Its change time follows the program's own renames (under the registry's lock).
    Witness m_witness;
    // The rest changes under the registry's lock.
    QString m_path;
    qint64 m_offset = 0;
    Kind m_kind = Kind::Range;
    // In no file any more: the bytes are held for as long as the picture lives.
    bool m_kept = false;
    // For the whole of an image file: the file as it was read.
    std::optional<FileState> m_wholeFile;
    mutable int m_holds = 0;
    mutable QByteArray m_held;
    mutable std::optional<quint64> m_digest;
    // The file no longer holds the picture: it is not looked for again.
    mutable bool m_lost = false;
};

// The process's pictures in files and the cache of the bytes read from them.
namespace FilePictures {
// Whatever moves or renames a file or a folder of files calls this once it is done: the
// pictures in them are found at the new place.
void moved(const QString &from, const QString &to);
// Before a file or folder is removed: the bytes of the pictures in it are kept in memory, so
// that what still shows them (undo, the clipboard) keeps them.
void keepBytes(const QString &path);
// The program changed the status of a file or of the files in a folder, not their content (a
// rename, their permissions): the pictures left unread in a file that still has their size
// and modification time take its change time.
void statusChanged(const QString &path);

// The picture as one whose bytes are the whole of an image file, just read from it as the
// state says the file is.
CodedImage wholeFile(const QString &path, const CodedImage &image, const std::optional<FileState> &state);
// The picture of an image file read before, while the file is still in that state (the
// pictures beside the files of an album, read for each of them); an empty image when none is.
CodedImage knownWholeFile(const QString &path, const FileState &state);

// The cache of bytes read again, shared by equal pictures; 64 MiB at start. The least recently
// used go first.
qint64 cacheLimit();
void setCacheLimit(qint64 bytes);
qint64 cachedBytes();
// Drops what no picture in a file needs any more (all of it with `everything`).
void trimCache(bool everything = false);
// The pictures that live now, for tests and benchmarks.
qsizetype count();

// Told of each file found changed when a picture of it was read (from the thread that read):
// the program reads such a file again. Set by the program.
using ChangeListener = void (*)(const QString &path);
void setChangeListener(ChangeListener listener);

// Finds a picture that Kind::Reread names: reads the file's tags and answers the bytes of
// the picture of that size and digest, throwing as FilePicture::bytes() does. Set by the tag
// library.
using Rereader = QByteArray (*)(const QString &path, qint64 size, quint64 digest);
void setRereader(Rereader reader);
} // namespace FilePictures

// writeFile (libcore/io/wholefile.h) of an image file: the pictures of the file it replaces
// keep their bytes, or follow the new file where it holds them. With `modeSource`, the file
// the picture comes from, the image file is readable by no more users than that one.
void writePictureFile(const QString &path, const QByteArray &bytes, const QString &modeSource = QString());

// A save about to write over a file: every picture of the file is read first and held, so that
// pictures the new content no longer holds (undo holds the old ones) keep their bytes. The
// pictures read back from the new content (addNew, through a capture) are held as well, until
// the new content is in place: finish() then lets the old pictures that it holds follow them,
// keeps the bytes of the others, and lets go. Without finish() (the save failed), every picture
// stays where it was.
// With `opened`, the save's stream over the file before anything is written, the pictures that
// lie in ranges of the file are taken from it (the bytes the save writes over and compares
// with, which it may hold already) instead of being read from the file again, checked as a
// read from the file is: against their digest, or the open file's size and times and the bytes
// around the picture.
class FilePictureRewrite
{
public:
    explicit FilePictureRewrite(const QString &path, IoStream *opened = nullptr);
    ~FilePictureRewrite();
    FilePictureRewrite(const FilePictureRewrite &) = delete;
    FilePictureRewrite &operator=(const FilePictureRewrite &) = delete;

    const QString &path() const { return m_path; }
    void addNew(const std::shared_ptr<FilePicture> &picture);
    // The picture of the new content with that size and digest, or null.
    std::shared_ptr<FilePicture> newPicture(qint64 size, quint64 digest) const;
    // The new content of a whole image file (one picture of these bytes), written.
    void addWholeFile(const QByteArray &bytes);
    // The digest and head digest of a picture the rewrite holds with these bytes (in that very
    // array, or in another with equal bytes), or nothing.
    std::optional<std::pair<quint64, quint64>> heldDigests(const QByteArray &bytes) const;
    // The old picture of that size and digest read at that offset, where the caller knows that
    // the file holds those bytes there whatever becomes of the save: it is a picture of the new
    // content as well, and lets go of its bytes now, not once the save is settled. Null when
    // there is none.
    std::shared_ptr<FilePicture> staying(qint64 offset, qint64 size, quint64 digest);
    void finish();

private:
    QString m_path;
    std::vector<std::shared_ptr<FilePicture>> m_old;
    std::vector<std::shared_ptr<FilePicture>> m_new;
    // Old pictures that stay where they are, let go of already.
    std::vector<std::shared_ptr<FilePicture>> m_staying;
    bool m_finished = false;
};

// While one lives, the pictures read from its stream's file on this thread can become
// pictures in that file: reference() finds where the bytes of a picture read lie (the large
// reads of the stream are noted on the way), or else names the picture for a read of the
// tags again. With a rewrite, the pictures are held until it finishes (the new content of a
// file being saved). Nothing is captured while a Suspension lives.
class FilePictureCapture : public IoStreamReadObserver
{
public:
    FilePictureCapture(IoStream *stream, FilePictureRewrite *rewrite = nullptr);
    ~FilePictureCapture() override;

    // The innermost capture of this thread; null while a suspension lives.
    static FilePictureCapture *active();
    // The capture of this thread that takes a picture of that size (by default: any worth it)
    // in the stream's file from its reader, which leaves its bytes unread; or null: only the
    // capture of a load does, and only for pictures large enough for a read to be worth sparing.
    static FilePictureCapture *unreadFrom(const IoStream *stream,
                                          qint64 size = IoStreamReadObserver::MinimumSize);
    // Whether the capture of this thread reads back what a save wrote to the stream's file: its
    // large pictures are best read each on its own, which shares the bytes the save holds.
    static bool readsBack(const IoStream *stream);
    // The digest and head digest of bytes that the save reading back holds already, as the
    // picture it took from the file before writing (that very array, or equal bytes); nothing
    // otherwise.
    static std::optional<std::pair<quint64, quint64>> heldDigests(const QByteArray &bytes);
    // The picture of size bytes at the offset of the stream's file, of which its reader read
    // the head (the first CodedImage::HeadSize bytes, or all) and, as `before`, the bytes just
    // before it. Its other bytes stay unread where the head tells its properties; otherwise
    // they are read here, for the image reader to see. Empty when the file cannot be looked at.
    CodedImage pictureAt(qint64 offset, qint64 size, QByteArrayView head, QByteArrayView before);
    // The file as it was looked at just before it was opened: asked for nothing again.
    void noteFileState(const FileState &state);
    void noteRead(const IoStream *stream, const QByteArray &bytes, qint64 at) override;
    // The same picture with its bytes in the file; an image without bytes, or in a file already,
    // as it is.
    CodedImage reference(const CodedImage &image);

    // Pictures read on this thread meanwhile keep their bytes: for whoever needs them (a read of
    // the tags to find a picture again).
    class Suspension
    {
    public:
        Suspension();
        ~Suspension();
        Suspension(const Suspension &) = delete;
        Suspension &operator=(const Suspension &) = delete;

    private:
        bool m_outer;
    };
    static bool suspended();

private:
    struct Read {
        const void *buffer; // the array's shared data, which slices of it keep
        const char *begin;
        qsizetype size;
        qint64 at;
    };
    IoStream *m_stream;
    FilePictureRewrite *m_rewrite;
    QString m_path;
    // The file as its pictures left unread were read, looked at once.
    std::optional<FileState> m_state;
    bool m_stateNoted = false;
    FilePictureCapture *m_outerCapture;
    std::vector<Read> m_reads;
    // Pictures that share bytes (a tag's picture and the merged tag's) share one reference.
    QHash<const char *, std::shared_ptr<FilePicture>> m_made;
};
