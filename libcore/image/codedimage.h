#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "libcore/util/byteview.h"

class FilePicture;

// An image kept in encoded form (the bytes of a JPEG, PNG ... exactly as stored), with the
// pixel size, format name and quality read from those bytes. Decoded only on demand. The bytes
// are held here, or stay in the file they were read from (a FilePicture), which keeps what the
// table shows and reads them again when they are needed. Identical byte arrays held here are
// shared process-wide through a pool, so the same picture in many files occupies memory once.
// Copies share the bytes; equality compares the bytes only (by their size and digest).
class CodedImage
{
public:
    // The bytes at the start of a picture that its head digest covers, and that tell the
    // properties of a JPEG or PNG.
    static constexpr qsizetype HeadSize = 4096;
    // What the properties of a picture are, told from its first bytes alone (at most HeadSize
    // of size bytes): a JPEG's or PNG's header tells what the whole picture would; nothing
    // for any other picture, whose bytes the image reader must see.
    struct HeadProperties {
        int width = -1;
        int height = -1;
        QString format;
        quint64 headDigest = 0;
    };
    static std::optional<HeadProperties> propertiesOfHead(QByteArrayView head, qint64 size);

    CodedImage() = default;
    // Reads the whole file; a file that cannot be read gives an empty image.
    explicit CodedImage(const QString &path);
    explicit CodedImage(const QByteArray &bytes);
    CodedImage(const QImage &image, const QString &format, int quality = -1);
    // A picture whose bytes stay in a file, with the properties it was read with.
    explicit CodedImage(std::shared_ptr<FilePicture> picture);

    bool isEmpty() const { return size() == 0; }
    qsizetype size() const;
    // The bytes' fastDigest. That of a picture in a file is made when its bytes are first
    // read, which this then does: it throws as bytes() does.
    quint64 digest() const;
    // The fastDigest of the first HeadSize bytes (all of a shorter picture), known without
    // reading a picture in a file: equal pictures have equal heads.
    quint64 headDigest() const { return m_headDigest; }
    // The encoded bytes; empty for no image. Those of a picture in a file are read again
    // (through a cache): throws FilePictureChangedTextId when the file no longer holds them,
    // FilePictureUnreadableTextId when it cannot be read. Change them through setData.
    QByteArray bytes() const;
    // The picture in a file whose bytes these are, or null for bytes held here.
    const std::shared_ptr<FilePicture> &filePicture() const { return m_file; }

    // Format and quality may keep their old values when the reader cannot tell.
    void setData(const QByteArray &bytes);
    void setImage(const QImage &image, const QString &format, int quality = -1);
    // The three re-encode the decoded pixels; they throw as bytes() does, never encoding a
    // picture that could not be read as an empty one.
    void setFormat(const QString &format);
    void setQuality(int quality);
    void convert(const QString &format, int quality);
    // Encodes with the stored format ("JPEG" when none) and quality; a null image or a failed
    // save leaves an empty image.
    void encode(const QImage &image);

    // The decoded image; null when the bytes cannot be decoded, or cannot be read (which is
    // logged where it is found).
    QImage image() const;
    // The decoded image, throwing as bytes() does when the bytes cannot be read.
    QImage decoded() const;
    // What the decoded image has: QImage::bitPlaneCount and colorCount. A JPEG's come from its
    // frame header, sparing the decoding of a picture that a tag writer records them for.
    struct Depth {
        int bitPlanes = 0;
        int colours = 0;
    };
    Depth depth() const;
    QString suffix() const;
    QString mimeType() const;
    QString formatCode() const;

    // Equal bytes. Pictures in files of equal size and head are told apart by their digests,
    // which may read them; one that cannot be read equals no other picture.
    bool operator==(const CodedImage &other) const;
    bool operator!=(const CodedImage &other) const { return !(*this == other); }

    // Makes the array share an identical one of the pool, or adds it to the pool.
    static void shareData(QByteArray &data);
    // Drops every pooled array that nothing but the pool holds any more, and the cached bytes
    // of pictures in files that no picture needs any more.
    static void releaseUnusedData();
    static qsizetype pooledDataCount();

    // Read from the bytes; -1 when the reader cannot tell.
    int width = -1;
    int height = -1;
    // Upper case as the image reader names it ("JPEG", "PNG" ...), or the name given for
    // encoding; null when there is none.
    QString format;
    // 0 to 100 where the format has one; -1 for none known, which asks the writer's default.
    int quality = -1;

private:
    void dataChanged();
    void readProperties();

    // The bytes held here; empty for a picture in a file.
    QByteArray m_data;
    std::shared_ptr<FilePicture> m_file;
    // Of the bytes held here.
    quint64 m_digest = 0;
    quint64 m_headDigest = 0;
};

// By the size and the head digest, which reads no picture.
size_t qHash(const CodedImage &image, size_t seed = 0);

Q_DECLARE_METATYPE(CodedImage)

// What the platform's image reader and writer support, in the platform's order.
const QStringList &supportedImageReaderFormats();
const QStringList &supportedImageWriterFormats();
// "JPEG", "PNG", "TIFF", "GIF", "BMP", those of them that the writer supports.
const QStringList &preferredImageWriterFormats();
