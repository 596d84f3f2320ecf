/*
 * Reads, rewrites and describes the header packets of an Ogg Vorbis stream. Packet 0 yields the
 * audio properties, while packet 1 holds the comment, which is handed to the shared comment code
 * with the offset of its vendor length. Writing replaces packet 1 in the caller's list, and
 * removal is a write without a tag. The object has no state of its own.
 */
#include "libtagging/xiph/vorbisstreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/util/byteview.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/xiph/oggcommentpacket.h"
#include "libtagging/xiph/vorbiscommenttagio.h"

namespace {

// The comment packet begins with 0x03 "vorbis".
constexpr int commentOffset = 7;

} // namespace

VorbisStreamIo *VorbisStreamIo::instance()
{
    static VorbisStreamIo *const io = new VorbisStreamIo();
    return io;
}

QList<AudioTag *> VorbisStreamIo::readTags(IoStream *stream, const QList<QByteArray> &headerPackets,
                                           const QList<int> &tagTypes, const TaggingSettings *settings,
                                           QObject *parent)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return {};
    // Must come before headerPackets[1] is indexed, which needs two packets.
    OggCommentPacket::checkPacketCount(stream, headerPackets, 2);
    return OggCommentPacket::read(stream, headerPackets[1], commentOffset, settings, parent);
}

void VorbisStreamIo::writeTags(IoStream *stream, QList<QByteArray> &headerPackets, const AudioTag *tag,
                               const QList<int> &tagTypes, const TaggingSettings *settings)
{
    if (!OggCommentPacket::handlesVorbisComments(tagTypes))
        return;
    OggCommentPacket::checkPacketCount(stream, headerPackets, 2);
    const TaggingSettings &options = settings ? *settings : TaggingSettings::defaults();
    VorbisCommentSettings comment = options.vorbisComment;
    // Vendor and stored fields are taken from the old packet, so both steps must precede the
    // assignment that replaces it. A null tag passes false as the last argument: a removal writes
    // no tag.
    comment.vendor = OggCommentPacket::vendor(stream, headerPackets[1], commentOffset);
    VorbisCommentTagIo::takeStoredFields(comment, midBytesView(headerPackets[1], commentOffset), options, tag);
    comment.coverArtType = options.vorbis.coverArtType;
    // The first seven bytes of the old packet go in front of the new comment unchanged.
    headerPackets[1] =
        OggCommentPacket::render(stream, tag, comment, &options, headerPackets[1].left(commentOffset));
}

void VorbisStreamIo::removeTags(IoStream *stream, QList<QByteArray> &headerPackets,
                                const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, headerPackets, nullptr, tagTypes, settings);
}

AudioProperties VorbisStreamIo::readAudioProperties(const QList<QByteArray> &headerPackets, qint64 fileSize,
                                                    qint64 audioSize)
{
    // value(0) gives an empty array when there are no packets, where an index would be out of
    // range.
    IoStream head(headerPackets.value(0), QIODevice::ReadOnly);
    head.seek(7);
    const quint32 version = head.readUInt32(false);
    const int channels = head.readByte();
    const quint32 sampleRate = head.readUInt32(false);
    // The cast turns a stored 0xFFFFFFFF into -1, so the test for a positive limit below treats it
    // as not set.
    const qint32 maximum = qint32(head.readUInt32(false));
    // The nominal bitrate lies between the two limits; it is read only to step over it.
    head.readUInt32(false);
    const qint32 minimum = qint32(head.readUInt32(false));

    AudioProperties properties;
    properties.valid = true;
    properties.container = 1;
    properties.codec = 2;
    properties.codecName = QStringLiteral("Vorbis");
    properties.codecFullName = QStringLiteral("Vorbis version %1").arg(version);
    properties.channels = channels;
    // Capped so that a rate above INT_MAX does not turn negative as an int.
    properties.sampleRate = int(qMin<quint32>(sampleRate, INT_MAX));
    // Encoders write -1 (or 0) for a limit they do not set.
    const bool maximumSet = maximum > 0;
    const bool minimumSet = minimum > 0;
    // No limit gives 2, two equal limits such as 128000 and 128000 give 0, and a single or
    // differing limit gives 1.
    if (!maximumSet && !minimumSet)
        properties.bitrateType = 2;
    else
        properties.bitrateType = maximumSet && minimumSet && maximum == minimum ? 0 : 1;
    properties.compression = 0;
    properties.fileSize = fileSize;
    properties.audioSize = audioSize;
    return properties;
}

QList<int> VorbisStreamIo::supportedItemTypes() const
{
    return VorbisCommentTagIo::instance()->supportedItemTypes();
}

QByteArray VorbisStreamIo::magic() const
{
    return QByteArrayLiteral("\x01vorbis");
}

bool VorbisStreamIo::isHeaderPage(int packetsBefore, const OggPage *) const
{
    // Counts 0, 1 and 2 stand for the identification, comment and setup packets; from 3 on, audio
    // follows.
    return packetsBefore <= 2;
}
