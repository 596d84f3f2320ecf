#pragma once

#include "libtagging/id3/id3v2frameflags.h"
#include "libtagging/id3/id3v2frameidtable.h"
#include "libtagging/id3/id3v2settings.h"
#include "libtagging/model/involvedperson.h"
#include "libtagging/model/itagio.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class AudioTag;
class Id3v2FrameCursor;
class IoStream;
class TagItem;
class TextCodec;
struct Id3v2ReadState;

// A user-defined text's or link's description and value.
struct StringPair {
    QString first;
    QString second;
    friend bool operator==(const StringPair &, const StringPair &) = default;
};

// The ID3v2 tag format, versions 2.2, 2.3 and 2.4: at the start of plain streams, inside
// RIFF and AIFF chunks and MP4 boxes.
class Id3v2TagIo : public ITagIo
{
public:
    // Message and error codes of the format.
    enum Id3v2TagIoTextId : quint32 {
        SizeTooLarge = 4184014989u,        // "ID3v2 size %1 is too large (at most 268435455 bytes)"
        InvalidVersion = 3513492021u,      // "ID3v2 version 2.%1 cannot be written (only 2.2, 2.3 and 2.4)"
        NoEncodingByte = 3839997311u,      // "ID3v2 has no text encoding for codec MIB %2: %1"
        InvalidTextEncoding = 4075177595u, // "ID3v2 text encoding option %1 is unknown (0 to 6)"
        NotAnId3v2Tag = 849757733u,        // "no ID3v2 tag information to read: %1"
        UnreadableVersion = 3034977464u,   // "ID3v2 version 2.%2 cannot be read: %1"
        ExtendedHeaderTooSmall = 2363753646u, // "ID3v2 extended header size %2 is too small: %1"
        CompressedWithoutLength =
            3644758661u,               // "compressed ID3v2 frame without its data length kept unread: %1"
        InflationFailed = 1068946662u, // "compressed ID3v2 frame could not be inflated, kept unread: %1"
        UnknownFrameTooLarge =
            1958925622u, // "ID3v2 frame %2 of %3 bytes is too large to be written; nothing was saved: %1"
        // [display name, frame id, size, bytes left]
        FramePastEnd =
            2863094671u, // "ID3v2 frame %2 of %3 bytes runs past the end of the tag (%4 bytes left): %1"
        ExtendedHeaderPastEnd =
            3316187260u, // "ID3v2 extended header of %2 bytes runs past the end of the tag: %1"
        TagPastEnd =
            2049734166u, // "ID3v2 tag at offset %2 claims more bytes than the file or chunk holds: %1"
    };

    // TagInfo keys of the format, after the common ones.
    enum Key : int {
        VersionKey = 7,
        RevisionKey = 8,
        HasHeaderKey = 9,
        HasExtendedHeaderKey = 10,
        HasFooterKey = 11,
        UnsynchronisedKey = 12,
        CompressedKey = 13,
        ExperimentalKey = 14,
        // The descriptions of its user texts and links that a save writes under names of its
        // own, as the tag spelt them (QStringList; absent when there are none): a save of the
        // file writes them so again (Id3v2Settings::storedDescriptions).
        StoredDescriptionsKey = 15,
        // A tag rendered in parts (QByteArrayList, tagPartsReplacing): written part by part.
        PartsKey = 16,
    };

    static constexpr int HeaderSize = 10;
    // Compressed frames are never inflated beyond this, whatever size they claim.
    static constexpr qint64 MaxInflatedSize = 64 * 1024 * 1024;

    static Id3v2TagIo *instance();

    // Whether the detected tag's header flags an extended header (versions 2.3 and 2.4).
    static bool hasExtendedHeader(const TagInfo *info);
    // A single artist is stored both as the artist and in the "Artists" text, several
    // artists as a joint text and each name: an artist that comes back twice is one artist.
    static void removeRepeatedArtists(AudioTag *tag);

    int tagType() const override;
    bool isPrepended() const override;
    TagInfo *detect(IoStream *stream, bool atStart, QObject *parent) override;
    // detect without reading the tag's bytes: the record has no RawDataKey (a read of the tag
    // reads them then). For scans that only place tags.
    static TagInfo *detectHeader(IoStream *stream, bool atStart, QObject *parent);
    AudioTag *read(IoStream *stream, TagInfo *info, const TaggingSettings *settings,
                   QObject *parent) override;
    // Refuses settings of an unknown version or text encoding before writing anything.
    void render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings) override;
    // read and render with the format's own options.
    static AudioTag *readTag(IoStream *stream, TagInfo *info, const Id3v2Settings &settings, QObject *parent);
    static void renderTag(IoStream *out, const AudioTag *tag, const Id3v2Settings &settings,
                          bool multiArtistsInExtraField = true);
    // The bytes renderTag writes, in one array sized for them; `named` only names the output
    // (in errors, and for pictures linked beside the audio file).
    // storedTexts: the text frames of the tag the bytes replace (storedTexts), then those of the
    // tags the file held before it, newest first (textVersions), whose texts a frame written
    // with the same values keeps.
    // ownTexts, when given, gets the texts the frames were made of before stored forms took
    // their place (Id3v2FrameWriter::ownTexts).
    static QByteArray tagBytes(IoStream *named, const AudioTag *tag, const Id3v2Settings &settings,
                               bool multiArtistsInExtraField = true,
                               const QList<QHash<QString, QStringList>> &storedTexts = {},
                               QHash<QString, QStringList> *ownTexts = nullptr);
    // The texts of the text frames of the tag at offset, by frame id in its version 2.3
    // spelling, the first frame of an id, and of its replay gain and artists user texts, by
    // "TXXX:" and the alphanumericKey of the description; only those frames' bytes are read,
    // but of a tag unsynchronised as a whole or with an extended header, which is read whole.
    // Empty for a tag of no version known and a compressed 2.2 one, and of a damaged one from
    // the damage on. Leaves the stream's position where it was.
    static QHash<QString, QStringList> storedTexts(IoStream *stream, qint64 offset);
    // The versions tagBytes keeps the texts of: those of the tag a write of the file replaces
    // (storedTexts), then the texts of the ID3v2 tags the file held before, newest first.
    // The earlier ones hold the descriptions of their tag's user texts as it spelt them
    // (Id3v2Settings::storedDescriptions) under DescriptionsText.
    static QList<QHash<QString, QStringList>> textVersions(const QHash<QString, QStringList> &replaced,
                                                           const TaggingSettings *settings);
    // The bytes of a save's tag that replaces the one whose texts are `replaced` (storedTexts):
    // tagBytes over textVersions, and the replaced texts a later write can use handed on to the
    // save (TaggingSettings::reportReplacedTexts): those of frames whose texts have other forms,
    // unless the frame was written with the very texts the writer makes of its values now
    // (tagBytes' ownTexts), and the descriptions of its user texts.
    static QByteArray tagBytesReplacing(IoStream *named, const AudioTag *tag, const Id3v2Settings &settings,
                                        bool multiArtistsInExtraField,
                                        const QHash<QString, QStringList> &replaced,
                                        const TaggingSettings *save);
    // The same bytes in parts, to be written in turn: the images of large pictures each a part
    // of its own, as the pictures hold them (a picture written back where it lies is neither
    // copied nor compared), the rest in arrays between them. One part where the tag is
    // unsynchronised.
    static QList<QByteArray> tagPartsReplacing(IoStream *named, const AudioTag *tag,
                                               const Id3v2Settings &settings, bool multiArtistsInExtraField,
                                               const QHash<QString, QStringList> &replaced,
                                               const TaggingSettings *save);
    // The record detect() makes of the parts joined, without their bytes, which go under
    // PartsKey.
    static TagInfo *detectParts(const QList<QByteArray> &parts, QObject *parent);
    static inline const QString DescriptionsText = QStringLiteral("descriptions");
    QList<int> supportedItemTypes() const override;

    // Settings. Stored values out of range, or not numbers at all, give the defaults.
    static Id3v2Settings loadSettings(const QString &group);
    static void saveSettings(const Id3v2Settings &settings, const QString &group);

    // Sizes
    static int decodeSynchsafe(quint32 value);
    // Throws SizeTooLarge above 0x0FFFFFFF.
    static quint32 encodeSynchsafe(int value);
    // A synchsafe field, or a plain number when a byte has bit 7 set (some writers ignore
    // the rule). A plain number of 2^31 or more comes back negative.
    static int decodeSizeField(quint32 value);

    // Unsynchronisation
    static void removeUnsynchronisation(QByteArray &data);
    // True when bytes were inserted.
    static bool applyUnsynchronisation(QByteArray &data);

    // Whether the frames of a 2.4 tag, from the stream's position, chain up with synchsafe
    // sizes; some writers store plain ones. Leaves the position where it was.
    static bool hasSynchsafeFrameSizes(IoStream *frames);

    // Frame ids
    static const QList<Id3v2FrameIdRow> &frameIdTable() { return Id3v2FrameIdTable::rows(); }
    static QString convertFrameId(const QString &id, int version)
    {
        return Id3v2FrameIdTable::convert(id, version);
    }
    static bool isValidFrameId(const QString &id, int version)
    {
        return Id3v2FrameIdTable::isValidFrameId(id, version);
    }

    // The frame header (with the extra bytes its flags call for) and the body, in the layout
    // of settings->version; empty when the version cannot name the frame or a version 2.2
    // body does not fit its 24-bit size. Throws InvalidVersion and SizeTooLarge.
    static QByteArray frameBytes(const QString &frameId, const QByteArray &data,
                                 const Id3v2Settings *settings, const Id3v2FrameFlags *flags = nullptr);
    // frameBytes of the body head + tail appended to frames, which grow at most once for it;
    // false, with nothing appended, when frameBytes would be empty. Throws as frameBytes does,
    // before appending anything. Without withTail, the tail's bytes are left for the caller to
    // put behind (its size counts in the header): only for a frame that is not unsynchronised.
    static bool appendFrame(QByteArray &frames, const QString &frameId, QByteArrayView head,
                            QByteArrayView tail, const Id3v2Settings *settings,
                            const Id3v2FrameFlags *flags = nullptr, bool withTail = true);
    static void renderFrame(IoStream *out, const QString &frameId, const QByteArray &data,
                            const Id3v2Settings *settings, const Id3v2FrameFlags *flags = nullptr);
    static void addUnknownFrame(AudioTag *tag, const QString &frameId, const Id3v2FrameFlags &flags,
                                const QByteArray &data);
    // Inflates a compressed frame with at most limit bytes of output; empty when the data
    // is broken or would grow beyond the limit.
    static QByteArray inflate(const QByteArray &data, qint64 limit = MaxInflatedSize);

    // Text encodings
    static TextCodec *codecForEncodingByte(quint8 byte);
    // Throws NoEncodingByte for a codec the format has no byte for.
    static quint8 encodingByteForCodec(IoStream *out, TextCodec *codec);
    // The codec of one frame's texts; *withBom tells whether each text gets a byte order
    // mark. Throws InvalidTextEncoding for a textEncoding outside 0 to 6.
    static TextCodec *codecForTexts(const QStringList &texts, bool *withBom, const Id3v2Settings *settings);
    static TextCodec *codecForText(const QString &text, bool *withBom, const Id3v2Settings *settings);
    // ISO 8859-1 when every text fits it, else UTF-8.
    static TextCodec *latin1OrUtf8Codec(const QStringList &texts);
    // The codec of addresses without an encoding byte, which read as ISO 8859-1 unless they
    // have bytes above 0x7F that make UTF-8: ISO 8859-1 when every text fits it and does not
    // make UTF-8 so, else UTF-8.
    static TextCodec *linkCodec(const QStringList &texts);

    // The genres of a TCON text: "(17)" and the like become ID3v1 names, (RX) and (CR)
    // "Remix" and "Cover".
    static QStringList parseGenres(const QString &text);
    // Display texts of the TFLT and TMED codes, and the codes written for them.
    static QString fileTypeFromCode(const QString &code);
    static QString mediaTypeFromCode(const QString &code);
    static QString fileTypeCode(const QString &text);
    static QString mediaTypeCode(const QString &text);

    // One frame's data (after its header and extra bytes) into the read state's tag.
    static void readFrameContent(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor &frame);

private:
    Id3v2TagIo() = default;
    static TagInfo *detectTag(IoStream *stream, bool atStart, bool withBytes, QObject *parent,
                              qint64 streamSize = -1);
    static QList<QByteArray> renderParts(IoStream *named, const AudioTag *tag, const Id3v2Settings &s,
                                         bool multiArtistsInExtraField,
                                         const QList<QHash<QString, QStringList>> &storedTexts,
                                         QHash<QString, QStringList> *ownTexts, bool picturesApart);
};
