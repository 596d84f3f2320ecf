/*
 * Reads, writes and removes the INFO and ID3v2 tags of RIFF files through a parsed chunk tree. Tag
 * and audio range calls check the header, seek back and parse; the chunks hang on a local QObject
 * and last only for that call. Reading merges the INFO lists into one tag but keeps a tag for each
 * ID3v2 chunk. Writing first edits the tree, dropping old tags and padding, appending new chunks
 * and refilling freed space, and then rewrites the file from it. Removing is writing without a
 * tag.
 */
#include "libtagging/riff/riffstreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/asciitextcodec.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/riff/id3chunk.h"

#include <QtEndian>

#include <algorithm>

RiffStreamIo *RiffStreamIo::instance()
{
    // Created on first use and not deleted, so the pointer stays good until the program ends.
    static RiffStreamIo *const io = new RiffStreamIo();
    return io;
}

namespace {

bool isInfoList(const IffChunk *chunk)
{
    // "LIST" is a general container, so the form type in its first four payload bytes decides;
    // other lists are left alone by reading and writing.
    return chunk->id == QLatin1String("LIST") && chunk->data.size() >= 4 && chunk->data.left(4) == "INFO";
}

bool isId3ChunkId(const QString &id)
{
    // Matches by prefix in any case, so "id3 " and "ID3 " both count.
    return id.startsWith(QLatin1String("id3"), Qt::CaseInsensitive);
}

} // namespace

// Chunk tree

bool RiffStreamIo::checkHeader(IoStream *stream)
{
    const qint64 start = stream->pos();
    const QString id = stream->readText(AsciiTextCodec::instance(), TextLengthPrefix::None, 4, 4);
    bool littleEndian = true;
    if (id == QLatin1String("RIFX"))
        littleEndian = false;
    else if (id != QLatin1String("RIFF"))
        throw Exception(NotRiff, {stream->displayName(), id});
    // Steps over the four id bytes and the four size bytes to the form type. On success the stream
    // ends up twelve bytes after start, which is why callers seek back before parsing.
    stream->seek(start + 8);
    const QString form = stream->readText(AsciiTextCodec::instance(), TextLengthPrefix::None, 4, 4);
    if (form != QLatin1String("WAVE") && form != QLatin1String("RMID"))
        throw Exception(WrongForm, {stream->displayName(), form});
    return littleEndian;
}

QList<RiffChunk *> RiffStreamIo::parseChunks(IoStream *stream, qint64 length, bool littleEndian,
                                             QObject *parent)
{
    QList<RiffChunk *> result;
    // The cast holds because the factory in RiffChunk::format() creates nothing but RiffChunk
    // objects.
    for (IffChunk *chunk : IffChunk::parse(RiffChunk::format(), stream, length, !littleEndian, parent))
        result.append(static_cast<RiffChunk *>(chunk));
    return result;
}

RiffChunk *RiffStreamIo::createJunkChunk(qint64 size, QObject *parent)
{
    // The size includes the eight header bytes: 100 gives 92 zero bytes of payload, and 8 gives an
    // empty chunk. Odd sizes are refused because RIFF chunks are padded to even length.
    if (size < 8 || (size & 1) || size - 8 > IffChunk::maximumLoadSize)
        throw Exception(InvalidJunkSize, {size});
    auto *chunk = new RiffChunk(QStringLiteral("JUNK"), parent);
    chunk->setData(QByteArray(size - 8, '\0'));
    return chunk;
}

RiffChunk *RiffStreamIo::createId3Chunk(IoStream *stream, const AudioTag *tag, const RiffSettings &settings,
                                        QObject *parent, const TaggingSettings *save,
                                        const QByteArray &replaced)
{
    const QByteArray bytes =
        Id3Chunk::render(stream, tag, settings.id3Version, settings.id3TextEncoding, save, replaced);
    // No bytes means there is nothing to store; the null result tells writeTags() to append no
    // chunk.
    if (bytes.isEmpty())
        return nullptr;
    auto *chunk = new RiffChunk(QStringLiteral("id3 "), parent);
    chunk->setData(bytes);
    return chunk;
}

// Tags

QList<AudioTag *> RiffStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                         const TaggingSettings *settings, QObject *parent)
{
    // An empty type list stands for both tag types.
    const bool wantInfo = tagTypes.isEmpty() || tagTypes.contains(TagType::RiffInfo);
    const bool wantId3 = tagTypes.isEmpty() || tagTypes.contains(TagType::Id3v2);
    if (!wantInfo && !wantId3)
        return {};
    if (!settings)
        settings = &TaggingSettings::defaults();

    // The container may stand behind a loose tag in front; chunk offsets stay file offsets.
    QObject local;
    const qint64 start = stream->pos();
    const bool littleEndian = checkHeader(stream);
    stream->seek(start);
    const QList<RiffChunk *> chunks = parseChunks(stream, stream->size() - start, littleEndian, &local);
    if (chunks.isEmpty() || chunks.first()->children.isEmpty())
        throw Exception(NoChunksToRead, {stream->displayName()});

    // Belongs to local until it proves to hold items; only then does it pass to the caller's
    // parent, so an exception or an empty tag leaves nothing behind.
    auto *infoTag = new AudioTag(&local);
    QList<const IffChunk *> infoLists;
    QList<AudioTag *> id3Tags;
    qint64 dataOffset = -1;
    for (const IffChunk *chunk : chunks.first()->children) {
        if (chunk->id == QLatin1String("LIST")) {
            if (wantInfo && isInfoList(chunk)) {
                readInfoList(static_cast<const RiffChunk *>(chunk), infoTag, stream);
                infoLists.append(chunk);
            }
        } else if (isId3ChunkId(chunk->id)) {
            if (!wantId3)
                continue;
            try {
                // The tag's bytes start after the eight-byte chunk header, and this file offset is
                // what the reader is given.
                if (AudioTag *tag =
                        Id3Chunk::read(chunk->data, chunk->offset + 8, stream, settings, &local)) {
                    // Chunks come in file order, so no "data" chunk seen yet means that this tag
                    // stands in front of the audio.
                    tag->tagInfo()->values.insert(TagInfo::PrependedKey, dataOffset < 0);
                    id3Tags.append(tag);
                }
            } catch (const Exception &) {
                // The other chunks still give their tags; this one's values are not there to be saved.
                ReadDamage::note(IffChunk::ChunkDamaged, {stream->displayName(), chunk->id, chunk->offset});
            }
        } else if (chunk->id == QLatin1String("data") && dataOffset < 0) {
            dataOffset = chunk->offset;
        }
    }

    QList<AudioTag *> result;
    if (wantInfo && !infoTag->itemList().isEmpty()) {
        auto *info = new TagInfo;
        QByteArray types;
        qint64 offset = -1;
        qint64 size = 0;
        for (const IffChunk *list : std::as_const(infoLists)) {
            types += list->data.left(4);
            // Several lists are reported as one tag: the lowest offset and the sum of the sizes.
            // Lists at 500 and 36 give 36.
            offset = offset < 0 ? list->offset : qMin(offset, list->offset);
            size += list->size;
        }
        info->values.insert(TagInfo::TagTypeKey, int(TagType::RiffInfo));
        info->values.insert(TagInfo::RawDataKey, types);
        info->values.insert(TagInfo::OffsetKey, offset);
        info->values.insert(TagInfo::SizeKey, int(qMin<qint64>(size, INT_MAX)));
        if (dataOffset >= 0)
            info->values.insert(TagInfo::PrependedKey, offset < dataOffset);
        infoTag->setTagInfo(info);
        infoTag->setParent(parent);
        result.append(infoTag);
    }
    for (AudioTag *tag : std::as_const(id3Tags)) {
        if (tag->itemList().isEmpty())
            continue;
        tag->setParent(parent);
        result.append(tag);
    }
    return result;
}

void RiffStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                             const TaggingSettings *settings)
{
    const bool wantInfo = tagTypes.isEmpty() || tagTypes.contains(TagType::RiffInfo);
    const bool wantId3 = tagTypes.isEmpty() || tagTypes.contains(TagType::Id3v2);
    if (!wantInfo && !wantId3)
        return;

    if (!settings)
        settings = &TaggingSettings::defaults();
    const RiffSettings &options = settings->riff;

    QObject local;
    // Writing takes the container to start at the beginning of the file, unlike reading, which
    // starts at the current position.
    stream->seek(0);
    const bool littleEndian = checkHeader(stream);
    stream->seek(0);
    const QList<RiffChunk *> chunks = parseChunks(stream, stream->size(), littleEndian, &local);
    if (chunks.isEmpty() || chunks.first()->children.isEmpty())
        throw Exception(NoChunksToWrite, {stream->displayName()});
    RiffChunk *riff = chunks.first();

    // The new INFO list keeps what the first old one holds of the values it writes; when that
    // is all of it, the old list stays as it was, where it was.
    RiffChunk *info = nullptr;
    const IffChunk *keptInfo = nullptr;
    QList<std::pair<QString, QString>> replacedInfo;
    // A null tag is a removal: no new list is built, keptInfo stays null, and so the loop below
    // drops every INFO list.
    if (tag && wantInfo) {
        // The list holds one value of a field: of one nobody changed, the one it held.
        QList<int> oneValueTypes = infoItemTypes();
        // Unknown sub-chunks are exempt because the list can hold several of them.
        oneValueTypes.removeAll(TagItemType::UnknownRiffData);
        oneValueTypes.removeAll(TagItemType::UnknownRiffString);
        const AudioTag *infoTag = UnchangedFields::withStoredValuesFirst(
            UnchangedFields::withHeldNumbers(tag, TagType::RiffInfo, &local), TagType::RiffInfo,
            oneValueTypes, &local);
        info = buildInfoList(infoTag, riff);
        const auto old =
            std::find_if(riff->children.cbegin(), riff->children.cend(), [](const IffChunk *chunk) {
                return chunk->id == QLatin1String("LIST") && isInfoList(chunk);
            });
        const RiffChunk *oldList =
            old != riff->children.cend() ? static_cast<const RiffChunk *>(*old) : nullptr;
        keepStoredInfo(info, oldList, infoTag, stream, earlierInfo(settings));
        if (oldList) {
            replacedInfo = infoTexts(oldList);
            const auto same = [](const IffChunk *a, const IffChunk *b) {
                return a->id == b->id && a->data == b->data;
            };
            // Order and count must match too: the range with both ends given also fails when one
            // list is longer.
            if (std::equal(info->children.cbegin(), info->children.cend(), (*old)->children.cbegin(),
                           (*old)->children.cend(), same)) {
                keptInfo = *old;
                delete info;
                // Null keeps the deleted list from being appended below, while keptInfo shields
                // the old one from the removal loop.
                info = nullptr;
            }
        }
    }

    // From the last chunk to the first, so that the "data" chunk remembered is the first
    // one and freed space counts only what lies in front of it.
    const IffChunk *dataChunk = nullptr;
    QByteArray oldId3;
    qint64 freed = 0;
    // Going backwards also keeps the remaining indexes valid when a chunk is removed.
    for (int i = riff->children.size() - 1; i >= 0; --i) {
        const IffChunk *chunk = riff->children.at(i);
        bool remove = false;
        if (chunk->id == QLatin1String("LIST") && isInfoList(chunk)) {
            // Further INFO lists go even when the first is kept, since readTags() would merge
            // their values into the same tag.
            remove = wantInfo && chunk != keptInfo;
        } else if (chunk->id == QLatin1String("JUNK") || chunk->id == QLatin1String("PAD ")) {
            remove = true;
        } else if (wantId3 && isId3ChunkId(chunk->id)) {
            remove = Id3Chunk::holdsTag(chunk->data, stream);
            if (remove)
                oldId3 = chunk->data;
        } else if (chunk->id == QLatin1String("data")) {
            dataChunk = chunk;
        }
        if (remove) {
            // A remembered "data" chunk lies behind the current one, so removing this one would
            // move the audio forward.
            if (dataChunk)
                freed += chunk->paddedSize();
            riff->removeChild(i);
        }
    }

    if (tag) {
        // New chunks go to the end, behind the audio, so they do not shift it and need no space in
        // front.
        if (info)
            riff->appendChild(info);
        if (wantId3) {
            if (RiffChunk *id3 = createId3Chunk(stream, tag, options, riff, settings, oldId3))
                riff->appendChild(id3);
        }
        // Beside what the ID3v2 tag's writer hands on.
        settings->reportReplacedTexts(infoTagName(), replacedInfo);
    }

    // Space freed in front of the audio data becomes padding when that keeps the audio data
    // where it is.
    if (freed > 0 && freed <= options.maximumPaddingSize) {
        // Looked up again because removals have changed the positions. If 100 bytes were freed in
        // front, a 100-byte JUNK chunk here, header included, puts the audio back at its old
        // offset. Old padding was counted as freed too, so it merges into this one chunk.
        const int index = riff->children.indexOf(dataChunk);
        if (index < 0)
            throw Exception(DataChunkMissing, {stream->displayName()});
        riff->insertChild(index, createJunkChunk(freed, riff));
    }

    IffChunk::rewrite(RiffChunk::format(), stream, riff, 0, !littleEndian);
}

void RiffStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    // The null tag skips everything that builds chunks; padding is still collected and refilled as
    // in a normal write.
    writeTags(stream, nullptr, tagTypes, settings);
}

QList<int> RiffStreamIo::supportedItemTypes() const
{
    QList<int> types = Id3v2TagIo::instance()->supportedItemTypes();
    types << TagItemType::UnknownRiffData << TagItemType::UnknownRiffString;
    return types;
}

QList<int> RiffStreamIo::fieldItemTypes(int tagType) const
{
    // INFO has its own fixed set of fields; any other tag type gets the ID3v2 set.
    return tagType == TagType::RiffInfo ? infoItemTypes() : Id3v2TagIo::instance()->supportedItemTypes();
}

QList<std::pair<qint64, qint64>> RiffStreamIo::audioRanges(IoStream *stream, qint64 end)
{
    QObject local;
    const qint64 start = stream->pos();
    const bool littleEndian = checkHeader(stream);
    stream->seek(start);
    // The parser gets only the bytes from the current position up to end, so whatever follows the
    // container can be left out.
    const QList<RiffChunk *> chunks = parseChunks(stream, end - start, littleEndian, &local);
    if (chunks.isEmpty())
        return {};
    return IffChunk::payloadRanges(chunks.first()->children,
                                   {QStringLiteral("fmt "), QStringLiteral("data")});
}

qint64 RiffStreamIo::containerEnd(IoStream *stream)
{
    const qint64 start = stream->pos();
    // Twelve bytes cover id, size and form type. This probe answers -1 where checkHeader() would
    // throw, so it can be tried on data of any kind.
    if (stream->size() - start < 12)
        return -1;
    const QByteArray header = stream->readBytesAt(start, 12);
    const bool little = header.startsWith("RIFF");
    if (!little && !header.startsWith("RIFX"))
        return -1;
    const QByteArray form = header.mid(8, 4);
    if (form != "WAVE" && form != "RMID")
        return -1;
    // Read as unsigned and widened to 64 bits, so a declared size of 3000000000 does not turn
    // negative.
    const qint64 size = little ? qFromLittleEndian<quint32>(header.constData() + 4)
                               : qFromBigEndian<quint32>(header.constData() + 4);
    return IffChunk::containerEnd(stream, start, size, !little);
}
