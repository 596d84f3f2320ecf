/*
 * Handles the Vorbis comment and the header of Speex audio in two layouts: bare, where the comment
 * follows a header of fixed size, and in Ogg, where the two are separate packets. The bare methods
 * expect the stream position on the magic, find the comment by its offset and edit the stream
 * itself. The Ogg methods replace the second entry of the packet list instead. Both share the
 * comment options and the header parser, and a removal is a write without a tag.
 */
#include "libtagging/xiph/speexstreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/xiph/oggcommentpacket.h"
#include "libtagging/xiph/vorbiscommenttagio.h"

namespace {

// Checks the magic at the position and returns where the header began.
qint64 checkMagic(IoStream *stream)
{
    const qint64 start = stream->pos();
    // The size is tested first, so a stream too short for the magic gives NoSignature and not a
    // failed read. The position ends 8 bytes past start, hence the seeks in the callers.
    if (stream->size() - start < 8 || stream->readBytes(8) != QByteArrayLiteral("Speex   "))
        throw Exception(SpeexStreamIo::NoSignature, {stream->displayName()});
    return start;
}

// Starts from the Vorbis comment options but lets the Speex picture choice win: with 2 there and 1
// here, coverArtType is 1. Null settings stand for the defaults.
VorbisCommentSettings commentSettings(const TaggingSettings *settings, const QString &vendor)
{
    const TaggingSettings &options = settings ? *settings : TaggingSettings::defaults();
    VorbisCommentSettings comment = options.vorbisComment;
    comment.vendor = vendor;
    comment.coverArtType = options.speex.coverArtType;
    return comment;
}

} // namespace

SpeexStreamIo *SpeexStreamIo::instance()
{
    static SpeexStreamIo *const io = new SpeexStreamIo();
    return io;
}

// Bare Speex files

QList<AudioTag *> SpeexStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                          const TaggingSettings *settings, QObject *parent)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return {};
    const qint64 start = checkMagic(stream);
    if (stream->size() - start < HeaderSize)
        return {};
    stream->seek(start + HeaderSize);
    QObject scratch;
    // detect() goes back to the comment's start, where read() has to begin. Until read() takes the
    // record it belongs to scratch, which frees it if read() throws.
    TagInfo *info = VorbisCommentTagIo::instance()->detect(stream, true, &scratch);
    if (!info)
        return {};
    return {VorbisCommentTagIo::instance()->read(stream, info, settings, parent)};
}

void SpeexStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                              const TaggingSettings *settings)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return;
    const qint64 start = checkMagic(stream);
    const qint64 commentStart = start + HeaderSize;
    stream->seek(commentStart);
    const VorbisCommentSettings oldComment =
        (settings ? *settings : TaggingSettings::defaults()).vorbisComment;
    // Counts the framing byte when framingBit is on; the new comment is rendered from the same
    // option, so the byte is neither doubled nor lost. A length past the end throws here, before
    // anything is changed.
    const int oldLength = VorbisCommentTagIo::instance()->skipCommentPacket(stream, oldComment);
    QString vendor;
    // A vendor string that cannot be read becomes an empty one and does not stop the save.
    try {
        stream->seek(commentStart);
        vendor = VorbisCommentTagIo::instance()->readVendorString(stream);
    } catch (Exception &) {
    }
    VorbisCommentSettings comment = commentSettings(settings, vendor);
    // The old bytes have to be fetched before replace() overwrites them.
    VorbisCommentTagIo::takeStoredFields(comment, stream->readBytesAt(commentStart, oldLength),
                                         settings ? *settings : TaggingSettings::defaults(), tag);
    const QByteArray bytes = OggCommentPacket::render(stream, tag, comment, settings);
    // Rendering is done by now, so a failure there leaves the stream unchanged. With 60 old and 90
    // new bytes the audio behind moves 30 bytes on.
    stream->seek(commentStart);
    stream->replace(oldLength, bytes);
}

void SpeexStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}

AudioProperties SpeexStreamIo::readAudioProperties(IoStream *stream, ICodecIo *)
{
    const qint64 start = checkMagic(stream);
    stream->seek(start + HeaderSize);
    // Default settings have the framing bit on, so the byte after the last field counts as comment
    // and the audio begins behind it.
    VorbisCommentTagIo::instance()->skipCommentPacket(stream, VorbisCommentSettings());
    const qint64 audioSize = stream->size() - stream->pos();
    stream->seek(start);
    return readHeader(stream, stream->size(), audioSize);
}

QList<int> SpeexStreamIo::supportedItemTypes() const
{
    return VorbisCommentTagIo::instance()->supportedItemTypes();
}

// Speex in Ogg

QList<AudioTag *> SpeexStreamIo::readTags(IoStream *stream, const QList<QByteArray> &headerPackets,
                                          const QList<int> &tagTypes, const TaggingSettings *settings,
                                          QObject *parent)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return {};
    OggCommentPacket::checkPacketCount(stream, headerPackets, 2);
    return OggCommentPacket::read(stream, headerPackets[1], 0, settings, parent);
}

void SpeexStreamIo::writeTags(IoStream *stream, QList<QByteArray> &headerPackets, const AudioTag *tag,
                              const QList<int> &tagTypes, const TaggingSettings *settings)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return;
    OggCommentPacket::checkPacketCount(stream, headerPackets, 2);
    const QString vendor = OggCommentPacket::vendor(stream, headerPackets[1], 0);
    VorbisCommentSettings comment = commentSettings(settings, vendor);
    VorbisCommentTagIo::takeStoredFields(comment, headerPackets[1], settings ? *settings : TaggingSettings::defaults(),
                                         tag);
    headerPackets[1] = OggCommentPacket::render(stream, tag, comment, settings);
}

void SpeexStreamIo::removeTags(IoStream *stream, QList<QByteArray> &headerPackets, const QList<int> &tagTypes,
                               const TaggingSettings *settings)
{
    writeTags(stream, headerPackets, nullptr, tagTypes, settings);
}

AudioProperties SpeexStreamIo::readAudioProperties(const QList<QByteArray> &headerPackets, qint64 fileSize,
                                                   qint64 audioSize)
{
    IoStream head(headerPackets.value(0), QIODevice::ReadOnly);
    AudioProperties properties = readHeader(&head, fileSize, audioSize);
    // Has to follow readHeader(), which sets the container to 0.
    properties.container = 1;
    return properties;
}

QByteArray SpeexStreamIo::magic() const
{
    return QByteArrayLiteral("Speex   ");
}

bool SpeexStreamIo::isHeaderPage(int packetsBefore, const OggPage *) const
{
    return packetsBefore <= 1;
}

AudioProperties SpeexStreamIo::readHeader(IoStream *stream, qint64 fileSize, qint64 audioSize)
{
    // The offsets below count from here, so one parser serves a packet, where start is 0, and a
    // bare stream, where it need not be.
    const qint64 start = stream->pos();
    AudioProperties properties;
    properties.valid = true;
    properties.codecName = QStringLiteral("Speex");
    properties.codecFullName = QStringLiteral("Speex");
    properties.codec = 4;
    properties.compression = 0;
    properties.container = 0;
    properties.fileSize = fileSize;
    properties.audioSize = audioSize;
    stream->seek(start + 36);
    properties.sampleRate = int(qMin<quint32>(stream->readUInt32(false), INT_MAX));
    stream->seek(start + 48);
    // Reading the channels at 48 moves on to 52, where the bitrate stands, so these two reads must
    // stay together in this order.
    properties.channels = qint32(stream->readUInt32(false));
    // The header stores -1 when the bitrate is not known; leave it for the container to fill.
    properties.bitrate = qMax<qint32>(0, qint32(stream->readUInt32(false)));
    stream->seek(start + 60);
    // Any value but 0 in this field, the variable bitrate flag, gives 1.
    properties.bitrateType = qint32(stream->readUInt32(false)) != 0 ? 1 : 0;
    return properties;
}
