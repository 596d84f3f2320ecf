#pragma once

#include "libtagging/aiff/aiffchunk.h"
#include "libtagging/aiff/aiffsettings.h"
#include "libtagging/model/iaudiostreamio.h"

#include <QString>
#include <QStringList>

class AudioTag;

// AIFF files with their text chunks and ID3v2 chunk.
// A stateless singleton, shared by every thread.
class AiffStreamIo : public IAudioStreamIo
{
public:
    enum AiffStreamIoTextId : quint32 {
        StreamTooShort = 1851682748u, // "file is too short for an AIFF header: %1"
        NotForm = 1587694293u,        // "not an AIFF file (no FORM chunk): %1"
        WrongFormType = 4039954444u,  // "AIFF form type is neither AIFF nor AIFC: %1"
        NoChunksToRead = 3499884855u, // "AIFF file has no chunks to read tags from: %1"
        NoChunksToWrite = 756991065u, // "AIFF file has no chunks to write tags into: %1"
        InvalidPaddingSize =
            1495428846u, // "AIFF padding chunk of %2 bytes cannot be made (an even size of at least 8 bytes): %1"
        NoChunksForProperties = 269831892u, // "AIFF file has no chunks to read audio properties from: %1"
        NoCommonChunk = 66206734u,          // "AIFF file has no common chunk: %1"
        CommonChunkTooShort = 295050080u,   // "AIFF common chunk holds only %2 bytes: %1"
    };

    static AiffStreamIo *instance();

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *codecIo) override;
    QList<int> supportedItemTypes() const override;
    // The fields of the ID3v2 chunk, or of the text chunks of the file's own tag.
    QList<int> fieldItemTypes(int tagType) const override;
    // The end of the outer chunk as its size field declares it, pad byte included.
    qint64 containerEnd(IoStream *stream) override;
    // The format description and the samples.
    QList<std::pair<qint64, qint64>> audioRanges(IoStream *stream, qint64 end) override;

    // Settings
    static AiffSettings loadSettings(const QString &group);
    static void saveSettings(const AiffSettings &settings, const QString &group);

    // Chunk tree
    // Returns for an AIFF or AIFC file starting at the stream's position, else throws.
    // Leaves the stream after the form type.
    static void checkHeader(IoStream *stream);
    static QList<AiffChunk *> parseChunks(IoStream *stream, qint64 length, QObject *parent);

    // Chunk factories of the writer
    // Appends the text chunk of the first item of the type unless its text is blank.
    static void addTextChunk(AiffChunk *form, const QString &id, const AudioTag *tag, int itemType);
    static AiffChunk *makeTextChunk(const QString &id, const QString &text, QObject *parent);
    // A "COMT" chunk: the comments of the old data that belong to a marker, then the
    // comments of the tag (none when tag is null).
    static AiffChunk *makeCommentChunk(const QByteArray &oldData, const AudioTag *tag, QObject *parent);
    // The same with the comments' texts; one whose text the old data holds keeps its time stamp
    // and its bytes, else one the data of an earlier comment chunk of the file holds (newest first).
    static AiffChunk *makeCommentChunk(const QByteArray &oldData, const QStringList &texts, QObject *parent,
                                       const QList<QByteArray> &earlier = {});
    // save: the options of the whole save that the ID3v2 tag keeps (Id3Chunk::render); replaced:
    // the data of the "ID3 " chunk the new one replaces.
    static AiffChunk *makeId3Chunk(IoStream *stream, const AudioTag *tag, const AiffSettings &settings,
                                   QObject *parent, const TaggingSettings *save = nullptr,
                                   const QByteArray &replaced = QByteArray());
    static AiffChunk *makePaddingChunk(IoStream *stream, qint64 size, QObject *parent);

    // Seconds from 1904-01-01 00:00 to the time, counted in UTC, modulo 2^32: the time
    // stamp of a new comment.
    static quint32 timeStamp(const QDateTime &time);

private:
    AiffStreamIo() = default;
    ~AiffStreamIo() override = default;
};
