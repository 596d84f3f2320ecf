/*
 * Lets VorbisCommentTagIo work on a comment that begins partway into a packet held in memory. The
 * reading calls wrap the packet in a stream of their own, move to the comment's offset and hand
 * over from there; rendering goes the other way and puts the prefix in front. No state is kept
 * between calls.
 */
#include "libtagging/xiph/oggcommentpacket.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/xiph/vorbiscommenttagio.h"

QList<AudioTag *> OggCommentPacket::read(IoStream *file, const QByteArray &packet, int commentOffset,
                                         const TaggingSettings *settings, QObject *parent)
{
    // Handed to detect as the parent for its result, so it has to live until the last use of info
    // below.
    QObject scratch;
    IoStream stream(packet, QIODevice::ReadOnly);
    stream.setName(file->name());
    TagInfo *info = nullptr;
    // A packet of 5 bytes with the comment at 7 skips detection and leaves info null, which counts
    // as damage just like a failed detection.
    if (packet.size() >= commentOffset) {
        stream.seek(commentOffset);
        info = VorbisCommentTagIo::instance()->detect(&stream, true, &scratch);
    }
    // The packet is there to hold the comment: too short for it, it is damaged.
    if (!info) {
        ReadDamage::note(VorbisCommentTagIo::LengthPastEnd, {file->displayName(), 4, commentOffset});
        return {};
    }
    AudioTag *tag = VorbisCommentTagIo::instance()->read(&stream, info, settings, parent);
    // These positions count from the start of the packet, not of the file, so they go once the
    // read is done.
    info->values.remove(TagInfo::OffsetKey);
    info->values.remove(TagInfo::DataOffsetKey);
    return {tag};
}

QString OggCommentPacket::vendor(IoStream *file, const QByteArray &packet, int commentOffset)
{
    // Checked before seeking, so the offset is never past the packet's end.
    if (packet.size() < commentOffset)
        return QString();
    IoStream stream(packet, QIODevice::ReadOnly);
    stream.setName(file->name());
    try {
        stream.seek(commentOffset);
        return VorbisCommentTagIo::instance()->readVendorString(&stream);
    } catch (Exception &) {
        return QString();
    }
}

QByteArray OggCommentPacket::render(IoStream *file, const AudioTag *tag,
                                    const VorbisCommentSettings &settings,
                                    const TaggingSettings *taggingSettings, const QByteArray &prefix)
{
    // Only the choice about multiple artists is taken from these; the rest of the rendering
    // follows settings.
    const TaggingSettings &options = taggingSettings ? *taggingSettings : TaggingSettings::defaults();
    return VorbisCommentTagIo::instance()->renderComment(file->name(), prefix, tag, settings,
                                                         options.multiArtistsInExtraField);
}

void OggCommentPacket::checkPacketCount(IoStream *file, const QList<QByteArray> &packets, int count)
{
    if (packets.size() < count)
        throw Exception(MissingHeaderPackets, {file->displayName(), int(packets.size()), count});
}

bool OggCommentPacket::handlesVorbisComments(const QList<int> &tagTypes)
{
    // An empty list stands for all tag types.
    return tagTypes.isEmpty() || tagTypes.contains(TagType::VorbisComment);
}
