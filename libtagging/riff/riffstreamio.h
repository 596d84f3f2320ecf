#pragma once

#include "libtagging/riff/riffchunk.h"
#include "libtagging/riff/riffsettings.h"
#include "libtagging/model/iaudiostreamio.h"

#include <QString>

class AudioTag;
class TagItem;

// RIFF/WAVE files with their INFO list and ID3v2 chunk.
// A stateless singleton, shared by every thread.
class RiffStreamIo : public IAudioStreamIo
{
public:
    enum RiffStreamIoTextId : quint32 {
        NotRiff = 2717848573u,  // "not a RIFF file (it starts with "%2"): %1"
        WrongForm = 218158524u, // "RIFF form "%2" is neither WAVE nor RMID: %1"
        InvalidJunkSize =
            2751731258u, // "RIFF padding chunk of %1 bytes cannot be made (an even size of at least 8 bytes)"
        NoChunksToRead = 2489602405u,   // "RIFF file has no chunks to read tags from: %1"
        NoChunksToWrite = 3479589115u,  // "RIFF file has no chunks to write tags into: %1"
        DataChunkMissing = 2441598913u, // "RIFF audio data chunk is missing where the padding should go: %1"
        NoChunksForProperties = 3409702479u, // "RIFF file has no chunks to read audio properties from: %1"
        NoFormatChunk = 217667841u,          // "RIFF file has no format chunk: %1"
        FormatChunkTooShort = 2900534758u,   // "RIFF format chunk is shorter than 16 bytes: %1"
        InvalidDiscToc = 57850375u,          // "RIFF INFO table of contents cannot be read: %1"
    };

    static RiffStreamIo *instance();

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
    static RiffSettings loadSettings(const QString &group);
    static void saveSettings(const RiffSettings &settings, const QString &group);

    // Chunk tree
    // For the header at the stream's position: true for a little-endian ("RIFF") file, false
    // for a big-endian ("RIFX") one; throws for anything else. Leaves the stream after the
    // form type.
    static bool checkHeader(IoStream *stream);
    static QList<RiffChunk *> parseChunks(IoStream *stream, qint64 length, bool littleEndian,
                                          QObject *parent);
    // A "JUNK" chunk of exactly size bytes, header included.
    static RiffChunk *createJunkChunk(qint64 size, QObject *parent);
    // save: the options of the whole save that the ID3v2 tag keeps (Id3Chunk::render).
    static RiffChunk *createId3Chunk(IoStream *stream, const AudioTag *tag, const RiffSettings &settings,
                                     QObject *parent, const TaggingSettings *save = nullptr,
                                     const QByteArray &replaced = QByteArray());

    // INFO list
    static RiffChunk *createInfoList(QObject *parent);
    // A chunk holding the text in windows-1252 (UTF-8 when it does not fit) and a zero byte.
    static RiffChunk *createTextChunk(const QString &id, const QString &text, QObject *parent);
    // The sub-chunk of the first item, unless its text is blank.
    static void appendInfoItemChunk(RiffChunk *list, const QString &id, const QList<TagItem *> &items);
    static void appendUnknownInfoChunks(RiffChunk *list, const QList<TagItem *> &items);
    // A new INFO list holding the tag's values, also when it holds none.
    static RiffChunk *buildInfoList(const AudioTag *tag, QObject *parent);
    // The new list of the tag with the sub-chunks of the old one (null for none) whose values
    // the tag writes again: those stand as they were, in their order, before the sub-chunks of
    // the other values. An unchanged value keeps its name, the text it was read in and its place.
    // earlier: the sub-chunks (id and data) of the lists the file held before the saves since it
    // was loaded, newest first: a value they held that the old list does not takes its sub-chunk
    // from there.
    static void keepStoredInfo(RiffChunk *list, const RiffChunk *old, const AudioTag *tag, IoStream *stream,
                               const QList<QList<std::pair<QString, QByteArray>>> &earlier = {});
    // The sub-chunks of an INFO list as texts for a later write of the file
    // (TaggingSettings::reportReplacedTexts, under infoTagName), and those of such texts.
    static QString infoTagName() { return QStringLiteral("INFO"); }
    static QList<std::pair<QString, QString>> infoTexts(const RiffChunk *list);
    static QList<QList<std::pair<QString, QByteArray>>> earlierInfo(const TaggingSettings *settings);
    // Adds the values of an INFO list to tag; a sub-chunk that cannot be converted becomes
    // an unknown data item. stream names the file in messages.
    static void readInfoList(const RiffChunk *list, AudioTag *tag, IoStream *stream);
    // The item types an INFO list has sub-chunks for.
    static QList<int> infoItemTypes();

private:
    RiffStreamIo() = default;
    ~RiffStreamIo() override = default;
};
