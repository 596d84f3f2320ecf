#pragma once

#include "libtagging/model/iaudiostreamio.h"
#include "libtagging/model/ioggaudiostreamio.h"
#include "libtagging/xiph/flacmetadatablock.h"
#include "libtagging/xiph/flacsettings.h"

class ArtworkTagItem;
class FilePictureCapture;

// Native FLAC files, and FLAC inside Ogg: both carry the same metadata blocks, whose
// comment and picture blocks make the tag. Writes rebuild the comment, picture and padding
// blocks and let a padding block absorb size changes, so the audio rarely moves.
// A stateless singleton, shared by every thread.
class FlacStreamIo : public IAudioStreamIo, public IOggAudioStreamIo
{
public:
    enum FlacStreamIoTextId : quint32 {
        NoSignature = 1784702906u,       // "no FLAC signature: %1"
        NoStreamInfo = 2257312878u,      // "FLAC metadata does not begin with stream information: %1"
        OggHeaderTooShort = 1277525149u, // "Ogg FLAC header is too short: %1"
        OggNoPacketType = 274701477u,    // "Ogg FLAC header packet type is missing: %1"
        OggNoSignature = 2117811525u,    // "Ogg FLAC header signature is missing: %1"
        OggUnknownVersion = 2603095344u, // "Ogg FLAC mapping version is not 1: %1"
        RebuiltWithoutStreamInfo =
            2696172464u,               // "rebuilt FLAC metadata would lack its stream information: %1"
        PaddingTooSmall = 4010903009u, // "FLAC padding of %2 bytes is too small (at least 4): %1"
        BlockTooLong = 3315748349u,    // "FLAC metadata block of %2 bytes is too long (at most 16777215): %1"
        PictureWithoutData = 3723755632u,  // "picture without image data skipped: %1"
        PictureWithoutImage = 2628589606u, // "picture without image data cannot be written: %1"
        MetadataCutShort =
            2989771792u, // "FLAC file is damaged or cut short: its metadata block at offset %2 runs past the end; a save leaves it as it is: %1"
        BlockCutShort =
            1660277421u, // "FLAC metadata block at offset %2 is damaged: a length in it runs past its end: %1"
    };

    // More blocks than this are no metadata: what follows is taken for audio.
    static constexpr int MaxBlockCount = 10000;

    static FlacStreamIo *instance();

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *codecIo) override;
    QList<int> supportedItemTypes() const override;
    // The stream information and the frames behind the metadata.
    QList<std::pair<qint64, qint64>> audioRanges(IoStream *stream, qint64 end) override;

    QList<AudioTag *> readTags(IoStream *stream, const QList<QByteArray> &headerPackets,
                               const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    void writeTags(IoStream *stream, QList<QByteArray> &headerPackets, const AudioTag *tag,
                   const QList<int> &tagTypes, const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, QList<QByteArray> &headerPackets, const QList<int> &tagTypes,
                    const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(const QList<QByteArray> &headerPackets, qint64 fileSize,
                                        qint64 audioSize) override;
    QByteArray magic() const override;
    bool isHeaderPage(int packetsBefore, const OggPage *page) const override;

    // The body of a PICTURE block, as FLAC stores it and Vorbis comments carry it in Base64.
    // Reading a picture without data logs a warning and throws silently.
    // `unread`: the block's image, left in the file by readBlocks.
    static ArtworkTagItem *readPictureBlock(IoStream *stream, QObject *parent,
                                            const CodedImage &unread = CodedImage());
    static void writePictureBlock(IoStream *stream, const ArtworkTagItem *item);
    // The block up to the image's bytes, which it answers (none for a linked picture), so
    // that a caller can put them where they go without a copy of the whole block.
    static QByteArray writePictureBlockHead(IoStream *stream, const ArtworkTagItem *item);

    static FlacSettings loadSettings(const QString &group);
    static void saveSettings(const FlacSettings &settings, const QString &group);

    // The steps of reading and writing, open for the tests.
    static void checkSignature(IoStream *stream);
    // Whose data readBlocks reads; the others' is skipped. A save reads every body but those
    // of the pictures and the padding, which it writes anew.
    enum class BlockData { All, StreamInfo, Tags, Kept };
    // The picture block's body of that length at the stream's position, its image left in the
    // file where the capture takes it (block.image), or without a capture read on its own into
    // block.image; read whole where neither can be.
    static void readPictureLeavingImage(IoStream *stream, FilePictureCapture *capture,
                                        FlacMetadataBlock &block, qint64 length);
    // The blocks after "fLaC"; the stream is left where the audio begins. A block that runs
    // past the end of the data, or data that ends inside a block's header, throws
    // MetadataCutShort; with cutAt the blocks are read as far as the data goes and *cutAt is
    // the offset of the cut block (-1 for whole metadata).
    static QList<FlacMetadataBlock> readBlocks(IoStream *stream, BlockData read = BlockData::All,
                                               qint64 *cutAt = nullptr);
    static AudioProperties streamInfoProperties(const QList<FlacMetadataBlock> &blocks, qint64 fileSize,
                                                qint64 audioSize);
    // Replaces the comment, picture and padding blocks by those of the tag. Without a tag
    // no comment block is written unless keepComment asks for an empty one.
    static void rewriteBlocks(IoStream *stream, QList<FlacMetadataBlock> &blocks, const AudioTag *tag,
                              const TaggingSettings &settings, bool keepComment = false);
    static QList<QByteArray> serializeBlocks(IoStream *stream, const QList<FlacMetadataBlock> &blocks);
    // A block's header and body, appended to out; throws BlockTooLong.
    static void appendBlock(IoStream *stream, QByteArray &out, const FlacMetadataBlock &block, bool last);
    // The block's header and its body without the tail.
    static void appendBlockHead(IoStream *stream, QByteArray &out, const FlacMetadataBlock &block, bool last);
    static IoStream *blockStreamFromPackets(const QList<QByteArray> &headerPackets, const QString &name,
                                            QObject *parent);

private:
    FlacStreamIo() = default;
    ~FlacStreamIo() override = default;
};
