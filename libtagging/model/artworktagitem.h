#pragma once

#include "libcore/image/codedimage.h"
#include "libtagging/model/tagitem.h"

#include <QImage>
#include <QStringList>

enum ArtworkTagItemTextId : quint32 {
    ArtworkLinkOutsideFolderTextId =
        3073573137u, // "linked picture %1 was not loaded: it is not a file inside the folder %2"
    ArtworkLinkedFileTooLargeTextId =
        1336812454u, // "linked picture %1 was not loaded: it is larger than %2 bytes"
    ArtworkSaveOutsideFolderTextId =
        1638513283u, // "picture %1 was not saved: it would lie outside the folder %2"
    ArtworkForeignFileTextId =
        4114988276u, // "picture not saved: the image file %1 exists already and was not written by this program for this picture"
    ArtworkLinkNotWrittenTextId =
        1428667630u, // "the tags of %1 were not written: they link the picture file %2, which could not be written"
};

// A picture with its picture type (the ID3v2 picture types 0 to 20) and description,
// held in a tag or linked to an image file beside the audio files.
class ArtworkTagItem : public TagItem
{
public:
    static constexpr int Type = 16;
    static constexpr int FrontCover = 3;
    // Linked image files larger than this are not loaded.
    static constexpr qint64 MaxLinkedFileSize = 64 * 1024 * 1024;

    explicit ArtworkTagItem(QObject *parent = nullptr);
    explicit ArtworkTagItem(const QImage &image, QObject *parent = nullptr);
    explicit ArtworkTagItem(const CodedImage &image, QObject *parent = nullptr);
    ArtworkTagItem(const CodedImage &image, int pictureType, const QString &description,
                   QObject *parent = nullptr);
    // A picture linked to an image file, loaded from it. Only a regular file inside the
    // folder (or the folder of the file that folder names) is read; links that lead
    // elsewhere, such as paths taken from a damaged or hostile audio file, give an empty
    // picture.
    ArtworkTagItem(const QString &folder, const QString &linkedFile, int pictureType,
                   const QString &description, QObject *parent = nullptr);

    TagItem *clone(QObject *parent = nullptr) const override;
    // Bytes, picture type, description and linked file; not the folder, the flag or the
    // image's properties.
    bool equals(const TagItem *other) const override;
    bool isEmpty() const override;
    bool isPlainValue() const override;
    QVariant toVariant() const override;
    bool fromVariant(const QVariant &value) override;
    int type() const override;
    int dataType() const override;

    const CodedImage &image() const { return m_image; }
    // The same picture held elsewhere (its bytes in a file, or in memory again): the item does
    // not change, no flag is set.
    void setStoredImage(const CodedImage &image) { m_image = image; }
    // Marks the item modified when the bytes change; the MIME type read goes with the old
    // bytes.
    void setImage(const CodedImage &image);
    // The image's MIME type; for bytes of no format known here, the one the tag gave them
    // when it was read, so that a save writes back what it found.
    QString mimeType() const;
    const QString &linkedFile() const { return m_linkedFile; }
    // Marks the item modified when the path changes.
    void setLinkedFile(const QString &path);
    bool isModified() const { return m_modified; }
    // Writes the picture to its linked file resolved against the folder, unless the file
    // there is this unchanged picture already. Throws when the write fails (the item stays
    // modified and the old file whole), and refuses (throws) a linked file that would lie
    // outside the folder, or an existing file that is neither this picture's own (the one
    // it was read from or last wrote) nor holds its bytes already.
    void saveLinkedFile(const QString &folder);
    // saveLinkedFile for a tag writer about to write the link: a picture the user changed
    // that does not reach its file fails the save with ArtworkLinkNotWrittenTextId (after
    // the message that says why), as the tag would link a file without it; writers that
    // drop a failing item type alone pass that one on. An unchanged picture keeps the link
    // the tag held already.
    void saveLinkedFileForTag(const QString &folder);

    static const QStringList &imageFileFilters();
    // Front cover first, the file icons and "other" last.
    static QList<int> pictureTypeOrder();
    static QList<ArtworkTagItem *> sortByPictureType(const QList<ArtworkTagItem *> &items);
    static QString pictureTypeName(int pictureType);

    // The absolute path of a linked file: an absolute file as it is, a relative one joined
    // to the folder (or to the folder of the file that folder names).
    static QString resolvePath(const QString &folder, const QString &file);
    // The pictures of the image files in a folder, the picture type guessed from each
    // file's name, in the order of pictureTypeOrder. Throws when the folder cannot be listed.
    static QList<ArtworkTagItem *> folderArtwork(const QString &folder, QObject *parent = nullptr);
    // The same from the folder's entry names, listed by the caller with listFiles.
    static QList<ArtworkTagItem *> folderArtwork(const QString &folder, const QStringList &names,
                                                 QObject *parent = nullptr);
    // resolvePath for a file that may be read or written: empty unless file is relative and
    // stays inside that folder.
    static QString confinedPath(const QString &folder, const QString &file);
    // Whether saveLinkedFile writes a picture linked as `file` for an audio file in that
    // folder: a relative path that stays inside the folder, also through links on disk.
    static bool isSavableLink(const QString &folder, const QString &file);

    int pictureType = FrontCover;
    QString description;
    // The MIME type the tag gave the picture when it was read; empty when none.
    QString readMimeType;
    // The pixel size and colour depth the tag gave the picture when it was read (a FLAC
    // picture block's four numbers, `read` then true). Like the MIME type read, they go with
    // the old bytes: a writer writes them again as they were, sparing the decoding of the
    // picture that a new one's colour depth may need.
    struct ReadSize {
        quint32 width = 0;
        quint32 height = 0;
        quint32 depth = 0;
        quint32 colours = 0;
        bool read = false;
    };
    ReadSize readSize;
    // The code the tag gave the picture's format when it was read (an MP4 cover's type
    // indicator); -1 where it gave none. It goes with the old bytes, as the MIME type read does.
    int readFormatCode = -1;
    QString folder;
    // A picture of the folder beside the file, shown with the file's own pictures: a save
    // writes it into no file until the user changes it there (which clears the flag).
    bool fromFolder = false;

private:
    void loadLinkedFile();

    CodedImage m_image;
    QString m_linkedFile;
    bool m_modified = false;
    // The image file this picture was read from, and the one it (or the one it was cloned
    // from) last wrote: its own to write again while it keeps that name.
    QString m_readPath;
    QString m_savedPath;
};
