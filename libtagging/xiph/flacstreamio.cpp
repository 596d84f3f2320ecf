/*
 * Reads, rewrites and measures the metadata blocks that stand before the audio frames of a FLAC
 * stream, either in a native file or in the header packets of an Ogg stream. Both ways meet in
 * readBlocks: the Ogg functions first join their packets into a memory stream that looks like the
 * start of a native file. Reading merges the comment and picture blocks into one tag; saving has
 * rewriteBlocks replace them and the padding in the block list, then turns the list into bytes.
 * checkSignature must run before readBlocks, which expects the stream at the first block header
 * and leaves it where the metadata ends.
 */
#include "libtagging/xiph/flacstreamio.h"

#include "libcore/image/codedimage.h"
#include "libcore/image/filepicture.h"
#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/padding.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/xiph/oggpage.h"
#include "libtagging/xiph/vorbiscommenttagio.h"

#include <QDir>
#include <QtEndian>

namespace {

// An empty list stands for all tag types, so a caller that names none has the comments handled
// too.
bool handlesVorbisComments(const QList<int> &tagTypes)
{
    return tagTypes.isEmpty() || tagTypes.contains(TagType::VorbisComment);
}

// A text with a 32-bit big-endian length that must fit the data (null codec: detected).
QString readPictureText(IoStream *stream, TextCodec *codec)
{
    const quint32 length = stream->readUInt32(true);
    const qint64 available = stream->size() - stream->pos();
    if (qint64(length) > available) {
        // The stream's own short-read failure, raised before anything is allocated.
        stream->readBytes(qint64(length));
    }
    return stream->readText(codec, TextLengthPrefix::None, int(length), int(length));
}

// The vendor of a comment block; a damaged one reads as empty rather than failing the save.
QString vendorOf(const QByteArray &body)
{
    // The block starts with a 32-bit little-endian length and the vendor in UTF-8. The length is
    // compared in 64 bits with what follows it: in a body of 10 bytes a length of 7 exceeds the 6
    // bytes left and gives an empty vendor.
    if (body.size() < 4)
        return QString();
    const quint32 length = qFromLittleEndian<quint32>(body.constData());
    if (qint64(length) > body.size() - 4)
        return QString();
    return QString::fromUtf8(body.constData() + 4, qsizetype(length));
}

// The bytes the blocks take up in the file after the signature, 4 for each header included. Bodies
// of 34 and 100 bytes give 38 + 104 = 142. Unread bodies count as well, so the space of skipped
// pictures and padding is known without loading them.
qint64 metadataSize(const QList<FlacMetadataBlock> &blocks)
{
    qint64 total = 0;
    for (const FlacMetadataBlock &block : blocks)
        total += 4 + block.size();
    return total;
}

// Everything made on the way belongs to scratch, so a block that throws halfway leaves nothing
// behind; just the finished tag is handed to parent. The result is an empty list when no block
// gave an item.
QList<AudioTag *> readTagFromBlocks(IoStream *stream, const QList<FlacMetadataBlock> &blocks,
                                    const TaggingSettings *settings, QObject *parent)
{
    QObject scratch;
    AudioTag *tag = nullptr;
    QList<const FlacMetadataBlock *> used;
    for (const FlacMetadataBlock &block : blocks) {
        if (block.type != FlacMetadataBlock::VorbisComment && block.type != FlacMetadataBlock::Picture)
            continue;
        try {
            IoStream body(block.data, QIODevice::ReadOnly);
            body.setName(stream->name());
            AudioTag *found = nullptr;
            if (block.type == FlacMetadataBlock::VorbisComment) {
                found = VorbisCommentTagIo::instance()->read(&body, nullptr, settings, &scratch);
            } else {
                found = new AudioTag(&scratch);
                found->addItem(FlacStreamIo::readPictureBlock(&body, nullptr, block.image));
            }
            // The first block that could be read supplies the tag, and later ones hand their items
            // over to it, so several comment blocks and pictures end up as one tag.
            if (!tag) {
                tag = found;
            } else {
                tag->takeAllItems(found);
                delete found;
            }
            // Reached only when the block was read without an exception, so damaged blocks do not
            // count towards the offset and size below. The pointers stay valid because the list is
            // not changed here.
            used.append(&block);
        } catch (const Exception &e) {
            // The others still make the tag. A picture that said why it is left out (one
            // without image data) gives up quietly; any other block was cut short.
            if (e.code != 0)
                ReadDamage::note(FlacStreamIo::BlockCutShort, {stream->displayName(), block.offset});
        }
    }
    if (!tag || tag->itemList().isEmpty())
        return {};
    auto *info = new TagInfo();
    qint64 offset = used.first()->offset;
    int size = 0;
    // No raw bytes: the writer rewrites the blocks from the items, and a copy of the
    // pictures' blocks would double what the tag keeps.
    for (const FlacMetadataBlock *block : std::as_const(used)) {
        // The offset is that of the earliest used block, while the size is a sum and not a span: a
        // comment of 100 bytes and a picture of 5000 give 104 + 5004 = 5108, whatever other blocks
        // lie between them.
        offset = qMin(offset, block->offset);
        size += 4 + int(block->size());
    }
    info->values.insert(TagInfo::TagTypeKey, int(TagType::VorbisComment));
    info->values.insert(TagInfo::OffsetKey, offset);
    info->values.insert(TagInfo::SizeKey, size);
    info->values.insert(TagInfo::PrependedKey, true);
    tag->setTagInfo(info);
    // This takes the tag away from scratch, which would otherwise delete it on return.
    tag->setParent(parent);
    return {tag};
}

} // namespace

FlacStreamIo *FlacStreamIo::instance()
{
    static FlacStreamIo *const io = new FlacStreamIo();
    return io;
}

// Native files

QList<AudioTag *> FlacStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                         const TaggingSettings *settings, QObject *parent)
{
    if (!handlesVorbisComments(tagTypes))
        return {};
    checkSignature(stream);
    // Padding, seek tables and the like are passed over unread. Of a damaged file the whole
    // blocks still give the tag; the damage names the file, which a save refuses.
    qint64 cut = -1;
    // Passing cut makes readBlocks report the damage instead of throwing, so the blocks before it
    // can still be used.
    const QList<FlacMetadataBlock> blocks = readBlocks(stream, BlockData::Tags, &cut);
    if (cut >= 0)
        ReadDamage::note(MetadataCutShort, {stream->displayName(), cut});
    return readTagFromBlocks(stream, blocks, settings, parent);
}

void FlacStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                             const TaggingSettings *settings)
{
    if (!handlesVorbisComments(tagTypes))
        return;
    const qint64 start = stream->pos();
    checkSignature(stream);
    // No cut position is passed, so damaged metadata throws here, before anything is written.
    // Pictures and padding stay unread, as rewriteBlocks drops those blocks anyway. Afterwards the
    // stream stands at the first audio frame, which makes end the limit of the bytes to replace.
    QList<FlacMetadataBlock> blocks = readBlocks(stream, BlockData::Kept);
    const qint64 end = stream->pos();
    rewriteBlocks(stream, blocks, tag, settings ? *settings : TaggingSettings::defaults());
    // The heads and bodies of the blocks go into buffers of their final size, each copied once;
    // a picture's image goes as it is, so that one written back where it lies costs nothing.
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Each block with a tail closes a run: the heads and bodies up to it form one part and its
    // image the next. The extra round at blocks.size() writes what follows the last image. Stream
    // information, comment, picture and padding thus give three parts: the first three blocks'
    // heads and bodies, the image, and the padding block.
    for (qsizetype i = 0; i <= blocks.size(); ++i) {
        if (i < blocks.size() && blocks[i].tail.isEmpty())
            continue;
        const qsizetype to = qMin(i + 1, blocks.size());
        qsizetype total = 0;
        for (qsizetype j = from; j < to; ++j)
            total += 4 + blocks[j].data.size();
        QByteArray bytes;
        bytes.reserve(total);
        for (qsizetype j = from; j < to; ++j)
            appendBlockHead(stream, bytes, blocks[j], j == blocks.size() - 1);
        parts.append(bytes);
        if (i < blocks.size())
            parts.append(blocks[i].tail);
        from = to;
    }
    // The signature stays in place, hence the 4 bytes. All parts are complete by now, so a block
    // that cannot be rendered has thrown before the file is touched.
    stream->seek(start + 4);
    stream->replace(end - start - 4, parts);
}

// A null tag makes rewriteBlocks drop the comment and the pictures without putting a new comment
// in their place.
void FlacStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}

AudioProperties FlacStreamIo::readAudioProperties(IoStream *stream, ICodecIo *)
{
    checkSignature(stream);
    // The pictures and comments are not read again for the stream information. Where the
    // metadata runs past the end, no one knows where the audio begins, if it is there at all.
    qint64 cut = -1;
    const QList<FlacMetadataBlock> blocks = readBlocks(stream, BlockData::StreamInfo, &cut);
    if (cut >= 0)
        throw Exception::quiet();
    // readBlocks has left the stream at the first frame, so the rest of the stream is the size of
    // the audio.
    return streamInfoProperties(blocks, stream->size(), stream->size() - stream->pos());
}

QList<std::pair<qint64, qint64>> FlacStreamIo::audioRanges(IoStream *stream, qint64 end)
{
    checkSignature(stream);
    qint64 cut = -1;
    const QList<FlacMetadataBlock> blocks = readBlocks(stream, BlockData::StreamInfo, &cut);
    const qint64 frames = stream->pos();
    // The range starts after the 4-byte block header. With the signature at 0 the first header
    // lies at 4, so a 34-byte body is the range 8 to 42. The comments, pictures and padding after
    // it are in neither range, so changing tags does not alter the bytes covered.
    const qint64 info = blocks.first().offset + 4;
    if (cut >= 0 || frames >= end || info + blocks.first().size() > frames)
        return {};
    return {{info, info + blocks.first().size()}, {frames, end}};
}

QList<int> FlacStreamIo::supportedItemTypes() const
{
    return VorbisCommentTagIo::instance()->supportedItemTypes();
}

// FLAC in Ogg

QList<AudioTag *> FlacStreamIo::readTags(IoStream *stream, const QList<QByteArray> &headerPackets,
                                         const QList<int> &tagTypes, const TaggingSettings *settings,
                                         QObject *parent)
{
    if (!handlesVorbisComments(tagTypes))
        return {};
    QObject scratch;
    IoStream *blocks = blockStreamFromPackets(headerPackets, stream->name(), &scratch);
    const QList<AudioTag *> tags = readTags(blocks, tagTypes, settings, parent);
    // The offsets were counted in the joined packets and mean nothing in the Ogg file, so they are
    // taken out of the tag again.
    for (AudioTag *tag : tags) {
        if (tag->tagInfo()) {
            tag->tagInfo()->values.remove(TagInfo::OffsetKey);
            tag->tagInfo()->values.remove(TagInfo::DataOffsetKey);
        }
    }
    return tags;
}

// Replaces headerPackets by the newly built ones. The assignment is the last step, so the caller's
// packets are unchanged when anything before it throws.
void FlacStreamIo::writeTags(IoStream *stream, QList<QByteArray> &headerPackets, const AudioTag *tag,
                             const QList<int> &tagTypes, const TaggingSettings *settings)
{
    if (!handlesVorbisComments(tagTypes))
        return;
    QObject scratch;
    IoStream *blockStream = blockStreamFromPackets(headerPackets, stream->name(), &scratch);
    checkSignature(blockStream);
    QList<FlacMetadataBlock> blocks = readBlocks(blockStream);
    // The mapping requires a comment block, so removal writes an empty one.
    rewriteBlocks(blockStream, blocks, tag, settings ? *settings : TaggingSettings::defaults(), true);
    QList<QByteArray> packets = serializeBlocks(blockStream, blocks);
    // The first 13 bytes are the 9 of the Ogg mapping header and the 4 of the native signature.
    // The mapping header counts the packets after the first in 16 bits, which sets the limit.
    if (headerPackets.first().size() < 13 || packets.size() - 1 > 0xFFFF)
        throw Exception(OggHeaderTooShort, {stream->displayName()});
    QByteArray head = headerPackets.first().left(13);
    // The count stands big-endian at bytes 7 and 8. Four blocks make four packets, so 3 is stored.
    // The patched head then goes before the stream information, which shares the first packet with
    // it.
    qToBigEndian<quint16>(quint16(packets.size() - 1), head.data() + 7);
    packets.first().prepend(head);
    headerPackets = packets;
}

void FlacStreamIo::removeTags(IoStream *stream, QList<QByteArray> &headerPackets, const QList<int> &tagTypes,
                              const TaggingSettings *settings)
{
    writeTags(stream, headerPackets, nullptr, tagTypes, settings);
}

// The packets hold no audio, so the caller has to supply both sizes. The container value set at
// the end replaces the 0 that streamInfoProperties gives a native file.
AudioProperties FlacStreamIo::readAudioProperties(const QList<QByteArray> &headerPackets, qint64 fileSize,
                                                  qint64 audioSize)
{
    QObject scratch;
    IoStream *blockStream = blockStreamFromPackets(headerPackets, QString(), &scratch);
    checkSignature(blockStream);
    qint64 cut = -1;
    const QList<FlacMetadataBlock> blocks = readBlocks(blockStream, BlockData::All, &cut);
    if (cut >= 0)
        throw Exception::quiet();
    AudioProperties properties = streamInfoProperties(blocks, fileSize, audioSize);
    properties.container = 1;
    return properties;
}

QByteArray FlacStreamIo::magic() const
{
    // The literal is in two pieces because a hex escape takes in every hex digit after it, and the
    // F of FLAC is one. The explicit length of 6 leaves out the terminating zero.
    return QByteArray("\x7F"
                      "FLAC\x01",
                      6);
}

bool FlacStreamIo::isHeaderPage(int, const OggPage *page) const
{
    // Audio packets begin with the frame sync byte 0xFF, which no header packet does: the first
    // begins with 0x7F, and a block header of 0xFF would mean the invalid type 127. A page that
    // continues a packet or holds no data cannot start the audio, so it counts as a header page.
    return page->isContinued() || page->data.isEmpty() || quint8(page->data.at(0)) != 0xFF;
}

// Pictures

ArtworkTagItem *FlacStreamIo::readPictureBlock(IoStream *stream, QObject *parent, const CodedImage &unread)
{
    const int pictureType = int(stream->readUInt32(true));
    const QString mimeType = readPictureText(stream, AsciiTextCodec::instance());
    const QString description = readPictureText(stream, Utf8TextCodec::instance());
    // Width, height, colour depth and colour count come from the image itself; they are kept
    // for a save of an image that cannot be decoded.
    ArtworkTagItem::ReadSize size;
    size.width = stream->readUInt32(true);
    size.height = stream->readUInt32(true);
    size.depth = stream->readUInt32(true);
    size.colours = stream->readUInt32(true);
    size.read = true;
    // This MIME type marks a link: the field after the numbers is then a path and not image data.
    // Backslashes are turned round because writePictureBlockHead stores the path with the
    // separators of the platform it runs on.
    if (mimeType == QLatin1String("-->")) {
        QString path = readPictureText(stream, nullptr);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The item loads the file only when it lies inside the audio file's folder.
        auto *item =
            new ArtworkTagItem(stream->name(), withoutTrailingSlash(path), pictureType, description, parent);
        item->readSize = size;
        return item;
    }
    const quint32 length = stream->readUInt32(true);
    // An image left in the file is the one this block's body holds from here on.
    if (!unread.isEmpty() && qint64(length) != unread.size())
        throw Exception::quiet();
    const CodedImage image = unread.isEmpty() ? CodedImage(stream->readBytes(qint64(length))) : unread;
    if (image.isEmpty()) {
        Logger::warning(PictureWithoutData, {stream->displayName()});
        throw Exception::quiet();
    }
    auto *item = new ArtworkTagItem(image, pictureType, description, parent);
    item->readMimeType = mimeType;
    item->readSize = size;
    return item;
}

void FlacStreamIo::writePictureBlock(IoStream *stream, const ArtworkTagItem *item)
{
    // The head is written while the argument is evaluated, so it reaches the stream before the
    // image bytes. For a linked picture the returned array is empty, as the path is part of the
    // head.
    stream->writeBytes(writePictureBlockHead(stream, item));
}

// Writes the block body up to and including the image's length and returns the image bytes, which
// the caller must place directly after it. Keeping them apart lets rewriteBlocks store them as the
// block's tail without copying them into the buffer.
QByteArray FlacStreamIo::writePictureBlockHead(IoStream *stream, const ArtworkTagItem *item)
{
    const CodedImage image = item->image();
    if (image.isEmpty())
        throw Exception(PictureWithoutImage, {stream->displayName()});
    const LineEnding oldEnding = stream->writeLineEnding();
    // Line breaks in the description must be written as they are. The caller's setting is put back
    // on both ways out, after success and before an exception is passed on.
    stream->setWriteLineEnding(LineEnding::Keep);
    QByteArray imageBytes;
    try {
        const bool linked = !item->linkedFile().isEmpty();
        stream->writeUInt32(quint32(item->pictureType), true);
        stream->writeText(linked ? QStringLiteral("-->") : item->mimeType(), AsciiTextCodec::instance(),
                          TextLengthPrefix::UInt32Be);
        stream->writeText(item->description, Utf8TextCodec::instance(), TextLengthPrefix::UInt32Be);
        // A picture as it was read keeps the numbers its block gave it; a new one's come from
        // the image (its header, or the decoded pixels where that cannot tell the depth).
        const ArtworkTagItem::ReadSize &read = item->readSize;
        if (read.read) {
            stream->writeUInt32(read.width, true);
            stream->writeUInt32(read.height, true);
            stream->writeUInt32(read.depth, true);
            stream->writeUInt32(read.colours, true);
        } else {
            // A linked picture's file is the user's: one that changed since is still linked.
            CodedImage::Depth depth;
            try {
                depth = image.depth();
            } catch (const Exception &) {
                if (!linked)
                    throw;
            }
            // Width and height are written together or both as 0, so a half-known size never gets
            // into the block.
            const bool sized = image.width > 0 && image.height > 0;
            stream->writeUInt32(sized ? quint32(image.width) : 0, true);
            stream->writeUInt32(sized ? quint32(image.height) : 0, true);
            stream->writeUInt32(quint32(depth.bitPlanes), true);
            stream->writeUInt32(quint32(depth.colours), true);
        }
        if (linked) {
            const_cast<ArtworkTagItem *>(item)->saveLinkedFileForTag(stream->name());
            stream->writeText(QDir::toNativeSeparators(item->linkedFile()), Utf8TextCodec::instance(),
                              TextLengthPrefix::UInt32Be);
        } else {
            imageBytes = image.bytes();
            stream->writeUInt32(quint32(imageBytes.size()), true);
        }
    } catch (...) {
        stream->setWriteLineEnding(oldEnding);
        throw;
    }
    stream->setWriteLineEnding(oldEnding);
    return imageBytes;
}

// Blocks

void FlacStreamIo::checkSignature(IoStream *stream)
{
    // The size is tested first, so that a stream of fewer than 4 bytes gives the same message as a
    // wrong signature instead of a read failure. On success the stream stands at the first block
    // header.
    if (stream->size() - stream->pos() < 4 || stream->readBytes(4) != QByteArrayLiteral("fLaC"))
        throw Exception(NoSignature, {stream->displayName()});
}

// Walks the chain of blocks and loads just the bodies that the mode asks for; the others are
// skipped and keep their length in unreadSize. With cutAt given, the position where the metadata
// is cut off is stored there, or -1 when it is whole; without it a cut throws. The first block is
// stream information in any list returned, and callers use blocks.first() on the strength of that.
QList<FlacMetadataBlock> FlacStreamIo::readBlocks(IoStream *stream, BlockData read, qint64 *cutAt)
{
    QList<FlacMetadataBlock> blocks;
    qint64 cut = -1;
    bool ended = false;
    // A missing last-block flag must not make the audio frames metadata: stop at the end
    // of the data, at a header no block has (a frame's sync byte reads as type 127) and
    // after a sane number of blocks.
    while (blocks.size() < MaxBlockCount && stream->size() - stream->pos() >= 4) {
        FlacMetadataBlock block;
        block.offset = stream->pos();
        // The type byte and the 24-bit length in one read.
        uchar head[4];
        stream->read(reinterpret_cast<char *>(head), 4);
        const quint8 header = head[0];
        block.type = header & 0x7F;
        if (block.type == FlacMetadataBlock::Invalid && !blocks.isEmpty()) {
            // Going back over the 4 bytes matters: callers take the position after this function
            // as the start of the audio.
            stream->seek(block.offset);
            ended = true;
            break;
        }
        // The length is big-endian: the bytes 00 01 2C give 300. The top bit of the type byte is
        // no part of the type; it marks the last block and is tested at the end of the loop.
        const qint64 declared = qint64(head[1]) << 16 | qint64(head[2]) << 8 | head[3];
        const qint64 left = stream->size() - stream->pos();
        // Read up to the end, as far as it goes; the block is noted as cut.
        if (declared > left && cut < 0)
            cut = block.offset;
        const qint64 length = qMin<qint64>(declared, left);
        // Stream information is loaded in every mode. For a save that means all but pictures and
        // padding, since the blocks that stay have to be written back with their bodies.
        const bool wanted = read == BlockData::All || block.type == FlacMetadataBlock::StreamInfo
            || (read == BlockData::Tags
                && (block.type == FlacMetadataBlock::VorbisComment
                    || block.type == FlacMetadataBlock::Picture))
            || (read == BlockData::Kept && block.type != FlacMetadataBlock::Picture
                && block.type != FlacMetadataBlock::Padding);
        const bool picture = read == BlockData::Tags && block.type == FlacMetadataBlock::Picture;
        FilePictureCapture *capture = picture ? FilePictureCapture::unreadFrom(stream, length) : nullptr;
        // A save's read-back takes a large image on its own, which shares the bytes the save holds
        // instead of copying them with the block.
        const bool apart = picture && !capture && length >= IoStreamReadObserver::MinimumSize
            && FilePictureCapture::readsBack(stream);
        if (capture || apart) {
            readPictureLeavingImage(stream, capture, block, length);
        } else if (wanted) {
            block.data = stream->readBytes(length);
        } else {
            stream->seek(stream->pos() + length);
            block.unreadSize = length;
        }
        blocks.append(std::move(block));
        if (header & 0x80) {
            ended = true;
            break;
        }
    }
    // The data ends inside the header of a block that was to follow.
    const qint64 rest = stream->size() - stream->pos();
    // One to three bytes left without a last-block flag cannot hold a header, so the file was cut
    // inside one. Data that ends exactly after a block is not counted as cut.
    if (cut < 0 && !ended && blocks.size() < MaxBlockCount && rest > 0 && rest < 4)
        cut = stream->pos();
    if (blocks.isEmpty() || blocks.first().type != FlacMetadataBlock::StreamInfo)
        throw Exception(NoStreamInfo, {stream->displayName()});
    if (cutAt)
        *cutAt = cut;
    else if (cut >= 0)
        throw Exception(MetadataCutShort, {stream->displayName(), cut});
    return blocks;
}

// Finds where the image lies by following the length fields in the first bytes of the body. On
// success block.data ends early and block.image stands for the picture; if the fields do not fit,
// the picture is a link or no image results, the whole body is read as for any other block. Either
// way the stream ends up at the next block header.
void FlacStreamIo::readPictureLeavingImage(IoStream *stream, FilePictureCapture *capture,
                                           FlacMetadataBlock &block, qint64 length)
{
    // The fields before the image, as readPictureBlock reads them: type, MIME type and
    // description with their lengths, the four numbers and the image's length.
    constexpr qint64 HeadScan = 1024;
    const qint64 bodyAt = stream->pos();
    block.data = stream->readBytes(std::min(length, HeadScan));
    // Gives -1 for a field that lies beyond the bytes read so far, which makes the lengths after
    // it -1 too and leads to the full read.
    const auto field = [&](qint64 at) -> qint64 {
        return at + 4 <= block.data.size() ? qint64(qFromBigEndian<quint32>(block.data.constData() + at))
                                           : -1;
    };
    // The picture type takes the first 4 bytes. For the MIME type image/png and no description,
    // the MIME length stands at 4, the description's at 4 + 4 + 9 = 17, the image's at 17 + 4 + 0
    // + 16 = 37, and the image starts at 41.
    qint64 at = 4;
    const qint64 mimeLength = field(at);
    const bool linked = mimeLength == 3 && block.data.mid(at + 4, 3) == "-->";
    const qint64 descriptionLength = mimeLength < 0 ? -1 : field(at += 4 + mimeLength);
    const qint64 imageLength = descriptionLength < 0 ? -1 : field(at += 4 + descriptionLength + 16);
    const qint64 imageAt = at + 4;
    if (!linked && imageLength > 0 && imageAt <= block.data.size() && imageAt + imageLength <= length) {
        if (capture) {
            // The body must hold enough of the image's first bytes for CodedImage, which the scan
            // may have missed after a long description. This has to come before the views below
            // are made, as appending can move the buffer.
            const qint64 head = imageAt + std::min<qint64>(imageLength, CodedImage::HeadSize);
            if (head > block.data.size())
                block.data += stream->readBytes(head - block.data.size());
            block.image = capture->pictureAt(
                bodyAt + imageAt, imageLength, QByteArrayView(block.data).sliced(imageAt),
                QByteArrayView(block.data).first(imageAt).last(std::min<qint64>(imageAt, 64)));
        } else {
            block.image = CodedImage(stream->readBytesAt(bodyAt + imageAt, imageLength));
        }
    }
    if (block.image.isEmpty()) {
        block.data += stream->readBytes(length - block.data.size());
        return;
    }
    // The unread rest keeps size() equal to the block's length in the file, on which the sizes in
    // the tag info rest.
    block.unreadSize = length - block.data.size();
    stream->seek(bodyAt + length);
}

AudioProperties FlacStreamIo::streamInfoProperties(const QList<FlacMetadataBlock> &blocks, qint64 fileSize,
                                                   qint64 audioSize)
{
    IoStream info(blocks.first().data, QIODevice::ReadOnly);
    // Eight bytes from offset 10 hold, bit by bit, 20 for the sample rate, 3 for the channels less
    // one, 5 for the bits per sample less one and 36 for the sample count. 0A C4 42 F0 at the
    // start gives 0xAC44 = 44100 Hz, 1 + 1 = 2 channels and 15 + 1 = 16 bits.
    info.seek(10);
    const QByteArray bytes = info.readBytes(8);
    const auto byte = [&](int i) { return quint64(quint8(bytes.at(i))); };
    AudioProperties properties;
    properties.valid = true;
    properties.codecName = QStringLiteral("FLAC");
    properties.codecFullName = QStringLiteral("Free Lossless Audio Codec");
    properties.codec = 3;
    properties.compression = 1;
    properties.bitrateType = 1;
    properties.container = 0;
    properties.sampleRate = int((byte(0) << 12) | (byte(1) << 4) | (byte(2) >> 4));
    properties.channels = int(((byte(2) >> 1) & 0x07) + 1);
    properties.bitsPerSample = int((((byte(2) & 0x01) << 4) | (byte(3) >> 4)) + 1);
    const quint64 samples =
        ((byte(3) & 0x0F) << 32) | (byte(4) << 24) | (byte(5) << 16) | (byte(6) << 8) | byte(7);
    properties.fileSize = fileSize;
    properties.audioSize = audioSize;
    // The duration is in milliseconds: 441000 samples at 44100 Hz give 10000. With 1000000 bytes
    // of audio the bitrate is 8000000 / 10 = 800000 bits per second. The cap comes before the
    // cast, which is undefined for a double outside the range of int. A rate or sample count of 0
    // leaves out the division by it.
    if (properties.sampleRate != 0)
        properties.duration = int(qMin<double>(double(samples) / (properties.sampleRate / 1000.0), INT_MAX));
    if (properties.duration != 0)
        properties.bitrate =
            int(qMin<double>(double(audioSize) * 8 / (properties.duration / 1000.0), INT_MAX));
    return properties;
}

// Changes the list in place: old comments, pictures and padding go, the new comment and pictures
// are put right after the stream information, other blocks keep their order, and padding comes
// last. The old size must be taken before the removal, because the padding is worked out from it.
void FlacStreamIo::rewriteBlocks(IoStream *stream, QList<FlacMetadataBlock> &blocks, const AudioTag *tag,
                                 const TaggingSettings &options, bool keepComment)
{
    const FlacSettings &settings = options.flac;
    const qint64 oldTotal = metadataSize(blocks);
    QString vendor;
    QByteArray oldComment;
    // Going backwards keeps the indexes still to be visited valid after a removal. It also means
    // that with several comment blocks the first one in the file is seen last and supplies the
    // vendor and the stored fields.
    for (qsizetype i = blocks.size() - 1; i >= 0; --i) {
        const int type = blocks[i].type;
        if (type == FlacMetadataBlock::VorbisComment) {
            vendor = vendorOf(blocks[i].data);
            oldComment = blocks[i].data;
        }
        if (type == FlacMetadataBlock::VorbisComment || type == FlacMetadataBlock::Picture
            || type == FlacMetadataBlock::Padding)
            blocks.removeAt(i);
    }
    if (blocks.isEmpty() || blocks.first().type != FlacMetadataBlock::StreamInfo)
        throw Exception(RebuiltWithoutStreamInfo, {stream->displayName()});

    if (tag || keepComment) {
        // Pictures go into blocks of their own, never into the comment.
        VorbisCommentSettings commentSettings;
        commentSettings.coverArtType = 0;
        commentSettings.vendor = vendor;
        VorbisCommentTagIo::takeStoredFields(commentSettings, oldComment, options, tag);
        // A comment in FLAC ends without the framing bit that Ogg Vorbis puts after it.
        commentSettings.framingBit = false;
        FlacMetadataBlock commentBlock;
        commentBlock.type = FlacMetadataBlock::VorbisComment;
        commentBlock.data = VorbisCommentTagIo::instance()->renderComment(
            stream->name(), QByteArray(), tag, commentSettings, options.multiArtistsInExtraField);
        // Index 0 belongs to the stream information, which has to stay first. The pictures follow
        // the comment in the order the tag holds them.
        qsizetype at = 1;
        blocks.insert(at++, commentBlock);
        if (tag) {
            for (const TagItem *item : tag->items(ArtworkTagItem::Type)) {
                try {
                    IoStream picture(QIODevice::ReadWrite);
                    picture.setName(stream->name());
                    const QByteArray image =
                        writePictureBlockHead(&picture, static_cast<const ArtworkTagItem *>(item));
                    FlacMetadataBlock pictureBlock;
                    pictureBlock.type = FlacMetadataBlock::Picture;
                    pictureBlock.data = picture.data();
                    pictureBlock.tail = image;
                    blocks.insert(at++, pictureBlock);
                } catch (Exception &e) {
                    // This picture is left out; one linked to a file that could not be
                    // written stops the save.
                    if (e.code == ArtworkLinkNotWrittenTextId)
                        throw;
                }
            }
        }
    }

    const qint64 newTotal = metadataSize(blocks);
    qint64 padding = 0;
    // A gap of 1 to 3 bytes cannot hold a padding header, so it is handled like a tag that grew:
    // old 5000 and new 4998 ask for fresh padding of the preferred size. Equal totals need none,
    // and old 5000 with new 4000 passes the 1000 free bytes to paddingSize.
    if (oldTotal < newTotal + 4) {
        padding = oldTotal == newTotal ? 0 : settings.preferredPaddingSize;
    } else {
        padding = paddingSize(oldTotal - newTotal, settings);
    }
    padding = paddingWithHeader(padding, 4);
    if (padding != 0) {
        if (padding < 4)
            throw Exception(PaddingTooSmall, {stream->displayName(), padding});
        FlacMetadataBlock paddingBlock;
        paddingBlock.type = FlacMetadataBlock::Padding;
        // The padding value includes the block's own header, so 1000 becomes a header and 996 zero
        // bytes. The check above keeps this length from going negative.
        paddingBlock.data = QByteArray(padding - 4, char(0));
        blocks.append(paddingBlock);
    }
}

// Makes one array per block, because each becomes an Ogg packet of its own; the last one alone
// carries the last-block flag.
QList<QByteArray> FlacStreamIo::serializeBlocks(IoStream *stream, const QList<FlacMetadataBlock> &blocks)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        QByteArray bytes;
        bytes.reserve(4 + blocks[i].size());
        appendBlock(stream, bytes, blocks[i], i == blocks.size() - 1);
        out.append(bytes);
    }
    return out;
}

void FlacStreamIo::appendBlock(IoStream *stream, QByteArray &out, const FlacMetadataBlock &block, bool last)
{
    appendBlockHead(stream, out, block, last);
    out.append(block.tail);
}

// Writes the header and data but not the tail, although the length in the header includes it, so
// the caller has to put the tail directly after.
void FlacStreamIo::appendBlockHead(IoStream *stream, QByteArray &out, const FlacMetadataBlock &block, bool last)
{
    // A body left unread is never written: its block goes before anything is built.
    Q_ASSERT(block.unreadSize == 0);
    // The length field has 24 bits, so 16777215 bytes is the most a block can hold.
    if (block.size() > 0xFFFFFF)
        throw Exception(BlockTooLong, {stream->displayName(), block.size()});
    const quint32 length = quint32(block.size());
    // A last padding block of 300 bytes gets the header 81 00 01 2C: type 1 with the top bit set,
    // then the length big-endian.
    const char header[4] = {char((block.type & 0x7F) | (last ? 0x80 : 0)), char(length >> 16),
                            char(length >> 8), char(length)};
    out.append(header, 4);
    out.append(block.data);
}

IoStream *FlacStreamIo::blockStreamFromPackets(const QList<QByteArray> &headerPackets, const QString &name,
                                               QObject *parent)
{
    QByteArray all;
    for (const QByteArray &packet : headerPackets)
        all += packet;
    const QString displayName = name.isEmpty() ? QStringLiteral("[Ogg FLAC header]") : name;
    // At least 9 bytes are needed, the length of the mapping header, which also makes the
    // single-byte accesses below valid. Of the version, only the major number at byte 5 is
    // compared.
    if (all.size() <= 8)
        throw Exception(OggHeaderTooShort, {displayName});
    if (quint8(all.at(0)) != 0x7F)
        throw Exception(OggNoPacketType, {displayName});
    if (all.mid(1, 4) != QByteArrayLiteral("FLAC"))
        throw Exception(OggNoSignature, {displayName});
    if (quint8(all.at(5)) != 1)
        throw Exception(OggUnknownVersion, {displayName});
    // Without the 9 bytes the data starts with the native signature, so checkSignature and
    // readBlocks work on it as on a file. The stream belongs to parent.
    auto *stream = new IoStream(all.mid(9), QIODevice::ReadWrite, parent);
    stream->setName(name);
    return stream;
}
