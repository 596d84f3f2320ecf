#include "libtagging/plain/freestreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/util/scratchowner.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/icodecio.h"
#include "libtagging/model/itagio.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/plain/apetagio.h"
#include "libtagging/plain/freestreamtagmanager.h"
#include "libtagging/plain/streamcontentcheck.h"

#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

FreeStreamIo *FreeStreamIo::instance()
{
    static FreeStreamIo *const io = new FreeStreamIo();
    return io;
}

namespace {

// Where the audio lies between the tags of a stack, from the last stack read on this thread;
// measuring the audio right after reading the tags of the same opening spares a second scan.
struct AudioRange {
    quint64 openingId = 0;
    qint64 start = 0;
    qint64 end = 0;
};
thread_local AudioRange lastAudioRange;

AudioRange audioRange(IoStream *stream, const FreeStreamTagManager &manager)
{
    const auto [start, end] = manager.audioRange();
    return AudioRange{stream->openingId(), start, end};
}

// The types of the tags a write left in the stack, where the write changed the stream inside
// its caller's transaction: a save writes some types and then removes others, and where the
// write left none of those the removal is over without another scan. Valid only while the
// stream's content stands as the write left it: the same stream object, savepoint and size.
struct WrittenStack {
    QPointer<const IoStream> stream;
    qint64 savepoint = 0;
    qint64 size = -1;
    QList<int> types;

    bool describes(const IoStream *other) const
    {
        return stream && stream.data() == other && savepoint > 0 && other->inTransaction()
            && savepoint == other->savepoint() && size == other->size();
    }
};
thread_local WrittenStack lastWrittenStack;

// The file type of a stream measured with the codec reader: the one its name says when
// that type has the reader, else the first with it.
const FileType *typeOf(IoStream *stream, ICodecIo *codecIo)
{
    const FileType *named = FileType::detect(stream);
    if (named && named->codecIo == codecIo)
        return named;
    for (const FileType &type : FileType::all()) {
        if (type.codecIo == codecIo)
            return &type;
    }
    return named;
}

// The type of a tag whose mark stands where the tags in front end (atStart) or where those
// at the end begin, and whose size claims more than the stream holds there: cut, or its size
// damaged. The scan takes such bytes for audio; 0 where no such tag stands.
int cutTagAt(IoStream *stream, qint64 pos, bool atStart)
{
    const qint64 size = stream->size();
    if (atStart) {
        const QByteArray head = stream->readBytesAt(pos, qMin<qint64>(ApeTagIo::HeaderSize, size - pos));
        if (head.size() >= Id3v2TagIo::HeaderSize && head.startsWith("ID3") && head.at(3) >= 2
            && head.at(3) <= 4) {
            const int dataSize = Id3v2TagIo::decodeSizeField(qFromBigEndian<quint32>(head.constData() + 6));
            if (dataSize >= 0 && Id3v2TagIo::HeaderSize + qint64(dataSize) > size - pos)
                return TagType::Id3v2;
        }
        if (head.size() >= ApeTagIo::HeaderSize && head.startsWith("APETAGEX")) {
            const quint32 version = qFromLittleEndian<quint32>(head.constData() + 8);
            const qint64 items = qFromLittleEndian<quint32>(head.constData() + 12);
            if ((version == 1000 || version == 2000) && ApeTagIo::HeaderSize + items > size - pos)
                return TagType::Ape;
        }
        return 0;
    }
    if (pos < ApeTagIo::HeaderSize)
        return 0;
    const QByteArray footer = stream->readBytesAt(pos - ApeTagIo::HeaderSize, ApeTagIo::HeaderSize);
    const quint32 version = qFromLittleEndian<quint32>(footer.constData() + 8);
    const qint64 items = qFromLittleEndian<quint32>(footer.constData() + 12);
    const bool header = qFromLittleEndian<quint32>(footer.constData() + 20) & 0x80000000u;
    if (footer.startsWith("APETAGEX") && (version == 1000 || version == 2000)
        && items + (header ? ApeTagIo::HeaderSize : 0) > pos)
        return TagType::Ape;
    return 0;
}

} // namespace

QList<AudioTag *> FreeStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                         const TaggingSettings *settings, QObject *parent)
{
    FreeStreamTagManager manager(stream);
    lastAudioRange = audioRange(stream, manager);
    return readStack(stream, manager, tagTypes, settings, parent);
}

QList<std::pair<qint64, qint64>> FreeStreamIo::audioRanges(IoStream *stream, qint64 end)
{
    const qint64 start = stream->pos();
    if (start >= end)
        return {};
    return {{start, end}};
}

QList<AudioTag *> FreeStreamIo::readLooseTags(IoStream *stream, const QList<IAudioStreamIo *> &containerIos,
                                              const TaggingSettings *settings, QObject *parent)
{
    FreeStreamTagManager manager(stream, nullptr, [stream, &containerIos](qint64 start) {
        return declaredEnd(stream, containerIos, start);
    });
    return readStack(stream, manager, QList<int>(), settings, parent);
}

qint64 FreeStreamIo::declaredEnd(IoStream *stream, const QList<IAudioStreamIo *> &containerIos, qint64 start)
{
    for (IAudioStreamIo *io : containerIos) {
        try {
            stream->seek(start);
            const qint64 end = io->containerEnd(stream);
            if (end >= 0)
                return end;
        } catch (const Exception &) {
            // Not this reader's layout; the next may know it.
        }
    }
    return -1;
}

QList<AudioTag *> FreeStreamIo::readStack(IoStream *stream, const FreeStreamTagManager &manager,
                                          const QList<int> &tagTypes, const TaggingSettings *settings,
                                          QObject *parent)
{
    const TaggingSettings &used = settings ? *settings : TaggingSettings::defaults();
    ScratchOwner temporary;
    QList<AudioTag *> tags;
    // Asked before the tags are read: a record goes with the tag read from it, and with a tag
    // that failed to read.
    const auto [audioStart, audioEnd] = manager.audioRange();
    for (TagInfo *info : manager.tagInfos()) {
        if (!tagTypes.isEmpty() && !tagTypes.contains(info->tagType()))
            continue;
        const int tagType = info->tagType();
        const qint64 offset = info->offset();
        try {
            stream->seek(info->values.value(TagInfo::DataOffsetKey).toLongLong());
            ITagIo *io = FreeStreamTagManager::tagIo(info->tagType());
            if (!io)
                throw Exception(NoTagReader, {stream->displayName(), info->tagType()});
            AudioTag *tag = io->read(stream, info, &used, &temporary);
            // The record stays with the tag; the bytes it was read from are not needed again.
            if (TagInfo *kept = tag ? tag->tagInfo() : nullptr)
                kept->values.remove(TagInfo::RawDataKey);
            tags.append(tag);
        } catch (const Exception &) {
            // The other tags are still read; this one's values are not there to be saved.
            ReadDamage::note(TagNotRead, {stream->displayName(), AudioTag::tagTypeName(tagType), offset});
        }
    }
    // What the scan had to take for audio because it claims more than the stream holds.
    if (audioStart < audioEnd) {
        for (const bool atStart : {true, false}) {
            const qint64 at = atStart ? audioStart : audioEnd;
            if (const int cut = cutTagAt(stream, at, atStart))
                ReadDamage::note(TagPastEnd, {stream->displayName(), AudioTag::tagTypeName(cut), at});
        }
    }
    for (AudioTag *tag : std::as_const(tags))
        tag->setParent(parent);
    return tags;
}

void FreeStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                             const TaggingSettings *settings)
{
    if (!tag)
        throw Exception(NoTagToWrite, {stream->displayName()});
    const TaggingSettings &used = settings ? *settings : TaggingSettings::defaults();

    // The new stack is checked once it stands; what does not read back is undone and the
    // write refused. A save of a file already runs in a transaction; a stream written
    // directly gets one of its own where the device allows it.
    const bool ownTransaction = !stream->inTransaction();
    if (ownTransaction) {
        try {
            stream->beginTransaction();
        } catch (const Exception &e) {
            // A file another save holds is not written meanwhile.
            if (e.code == FileBeingSavedTextId)
                throw;
            // A device without transactions is written as before, and not put back on failure.
        }
    }
    lastWrittenStack = WrittenStack();
    const bool undoable = stream->inTransaction();
    const qint64 savepoint = stream->savepoint();
    // The texts a stack written again reports anew.
    const qsizetype reported = used.replacedTexts ? used.replacedTexts->size() : 0;
    QList<int> stackTypes;
    try {
        try {
            stackTypes = writeStack(stream, tag, tagTypes, used, false);
        } catch (const Exception &e) {
            // With less than 128 bytes behind the ID3v2 tag, a text of its frames may land where
            // an ID3v1 tag begins and pass for one. Padding of more than 128 bytes puts zeros
            // there instead.
            const bool writesId3v2 = tagTypes.isEmpty() || tagTypes.contains(int(TagType::Id3v2));
            if (e.code != WrittenTagsDoNotReadBack || !writesId3v2 || !undoable)
                throw;
            stream->rollBackTo(savepoint);
            if (used.replacedTexts)
                used.replacedTexts->resize(reported);
            stackTypes = writeStack(stream, tag, tagTypes, used, true);
        }
        if (ownTransaction)
            stream->commit();
        else if (undoable)
            lastWrittenStack = WrittenStack{stream, stream->savepoint(), stream->size(), stackTypes};
    } catch (...) {
        // A transaction of the caller is put back by the caller, who reports when that fails.
        if (ownTransaction)
            stream->rollBack();
        throw;
    }
}

QList<int> FreeStreamIo::writeStack(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                              const TaggingSettings &settings, bool padId3v2)
{
    stream->seek(0);
    const std::unique_ptr<FreeStreamTagManager> placement = FreeStreamTagManager::placement(stream);
    FreeStreamTagManager &manager = *placement;
    checkContent(stream, manager);

    // Every tag is made before the first byte changes, so that the room the stack needs on
    // the way is known and made first: a stream that cannot grow enough is left untouched.
    std::vector<std::pair<ITagIo *, std::unique_ptr<TagInfo>>> rendered;
    // A file's name is made absolute and clean each time it is asked for.
    const QString name = stream->name();
    qint64 growth = 0;
    qint64 mostGrowth = 0;
    for (int type : {int(TagType::Id3v1), int(TagType::Id3v2), int(TagType::Lyrics3), int(TagType::Ape)}) {
        if (!tagTypes.isEmpty() && !tagTypes.contains(type))
            continue;
        ITagIo *io = FreeStreamTagManager::tagIo(type);
        std::unique_ptr<TagInfo> info(renderTag(stream, manager, io, tag, settings, padId3v2, name));
        // The first tag of the type is replaced, then the others go.
        const QList<TagInfo *> existing = manager.tags(type, io->isPrepended());
        growth += info->size() - (existing.isEmpty() ? 0 : existing.first()->size());
        mostGrowth = qMax(mostGrowth, growth);
        for (const TagInfo *other : existing.mid(1) + manager.tags(type, !io->isPrepended()))
            growth -= other->size();
        rendered.emplace_back(io, std::move(info));
    }
    stream->reserve(mostGrowth);

    manager.relayout();
    for (auto &[io, info] : rendered)
        placeTag(stream, manager, io, info.release());
    checkReadsBack(stream, manager);
    QList<int> types;
    for (const TagInfo *info : manager.tagInfos())
        types.append(info->tagType());
    return types;
}

void FreeStreamIo::checkReadsBack(IoStream *stream, const FreeStreamTagManager &manager)
{
    const FreeStreamTagManager again(stream, FreeStreamTagManager::Scan::Placement);
    // Placed tags are listed in the order they were placed; the scan lists them as they lie.
    const auto byOffset = [](const TagInfo *a, const TagInfo *b) { return a->offset() < b->offset(); };
    QList<TagInfo *> placed = manager.allTags();
    QList<TagInfo *> found = again.allTags();
    std::stable_sort(placed.begin(), placed.end(), byOffset);
    std::stable_sort(found.begin(), found.end(), byOffset);
    bool same = placed.size() == found.size();
    for (qsizetype i = 0; same && i < placed.size(); ++i) {
        // Which end a tag counts to may differ: a stream of tags only lists each from the front.
        same = placed[i]->tagType() == found[i]->tagType() && placed[i]->offset() == found[i]->offset()
            && placed[i]->size() == found[i]->size();
    }
    if (!same)
        throw Exception(WrittenTagsDoNotReadBack, {stream->displayName()});
}

TagInfo *FreeStreamIo::renderTag(IoStream *stream, const FreeStreamTagManager &manager, ITagIo *io,
                                 const AudioTag *tag, const TaggingSettings &settings, bool padId3v2,
                                 const QString &name)
{
    const bool atStart = io->isPrepended();
    const QList<TagInfo *> existing = manager.tags(io->tagType(), atStart);

    TaggingSettings copy = settings;
    copy.id3v2.availableSize = existing.isEmpty() ? 0 : existing.first()->size();
    copy.replacedTag =
        existing.isEmpty() ? QByteArray() : existing.first()->values.value(TagInfo::RawDataKey).toByteArray();
    if (padId3v2) {
        copy.id3v2.availableSize = 0;
        copy.id3v2.preferredPaddingSize = qMax(0, copy.id3v2.preferredPaddingSize) + 128;
    }

    IoStream memory(QIODevice::ReadWrite);
    memory.setName(name);
    QByteArray bytes;
    qint64 end = 0;
    if (io->tagType() == TagType::Id3v2) {
        // The tag's one array becomes the record's bytes, shared, not copied into the stream.
        // The texts of the tag replaced: a value written unchanged keeps its text.
        QHash<QString, QStringList> stored = existing.isEmpty()
            ? QHash<QString, QStringList>()
            : Id3v2TagIo::storedTexts(stream, existing.first()->offset());
        // The replay gain texts of an APE tag beside, which an MPEG file's save moves into
        // ID3v2 user texts, are texts the values were read in too.
        for (const TagInfo *ape : manager.tags(TagType::Ape, false) + manager.tags(TagType::Ape, true)) {
            const QHash<QString, QStringList> gains =
                ApeTagIo::replayGainTexts(ape->values.value(TagInfo::RawDataKey).toByteArray());
            for (auto it = gains.cbegin(); it != gains.cend(); ++it)
                stored[QStringLiteral("TXXX:") + it.key()].append(it.value());
        }
        const QList<QByteArray> parts = Id3v2TagIo::tagPartsReplacing(
            &memory, tag, copy.id3v2, copy.multiArtistsInExtraField, stored, &settings);
        if (parts.size() > 1) {
            // The large pictures go as their own parts, which the record keeps instead of bytes.
            TagInfo *info = Id3v2TagIo::detectParts(parts, nullptr);
            if (!info)
                throw Exception(RenderedTagNotFound, {stream->displayName()});
            info->values.insert(TagInfo::PrependedKey, atStart);
            return info;
        }
        bytes = parts.constFirst();
    } else {
        if (io->tagType() == TagType::Ape)
            ApeTagIo::instance()->renderReplacing(&memory, tag, &copy,
                                                  existing.isEmpty() ? nullptr : existing.first());
        else
            io->render(&memory, tag, &copy);
        bytes = memory.data();
        end = memory.pos();
    }
    // Read-only memory hands out its bytes shared: the detection does not copy the tag again.
    IoStream rendered(bytes, QIODevice::ReadOnly);
    rendered.setName(name);
    rendered.seek(atStart ? 0 : end);
    TagInfo *info = io->detect(&rendered, atStart, nullptr);
    if (!info)
        throw Exception(RenderedTagNotFound, {stream->displayName()});
    info->values.insert(TagInfo::PrependedKey, atStart);
    return info;
}

QByteArray FreeStreamIo::renderLooseTag(IoStream *stream, const TagInfo *info, const AudioTag *tag,
                                        const TaggingSettings &settings)
{
    ITagIo *io = FreeStreamTagManager::tagIo(info->tagType());
    if (!io)
        throw Exception(NoTagReader, {stream->displayName(), info->tagType()});
    std::unique_ptr<TagInfo> replaced(info->clone());
    replaced->values.insert(TagInfo::RawDataKey, stream->readBytesAt(info->offset(), info->size()));
    TaggingSettings copy = settings;
    copy.replacedTag = replaced->values.value(TagInfo::RawDataKey).toByteArray();
    copy.id3v2.availableSize = 0;
    // What the tag replaced held is no value of the save's own tags.
    copy.replacedTexts = nullptr;
    IoStream memory(QIODevice::ReadWrite);
    memory.setName(stream->name());
    if (io->tagType() == TagType::Id3v2)
        return Id3v2TagIo::tagBytes(&memory, tag, copy.id3v2, copy.multiArtistsInExtraField,
                                    {Id3v2TagIo::storedTexts(stream, info->offset())});
    if (io->tagType() == TagType::Ape)
        ApeTagIo::instance()->renderReplacing(&memory, tag, &copy, replaced.get());
    else
        io->render(&memory, tag, &copy);
    return memory.data();
}

void FreeStreamIo::placeTag(IoStream *stream, FreeStreamTagManager &manager, ITagIo *io, TagInfo *info)
{
    // The manager takes the record once the bytes are in place; until then it is ours.
    std::unique_ptr<TagInfo> owned(info);
    const bool atStart = io->isPrepended();
    const QList<TagInfo *> existing = manager.tags(io->tagType(), atStart);
    if (existing.isEmpty()) {
        info->shiftOffsets(insertionPoint(stream, manager, io) - info->offset());
        manager.insertTag(info);
        owned.release();
    } else {
        info->shiftOffsets(existing.first()->offset() - info->offset());
        manager.replaceTag(existing.first(), info);
        owned.release();
        for (qsizetype i = 1; i < existing.size(); ++i)
            manager.removeTag(existing[i]);
    }
    // A type lives at one end only.
    for (TagInfo *other : manager.tags(io->tagType(), !atStart))
        manager.removeTag(other);
}

qint64 FreeStreamIo::insertionPoint(IoStream *stream, FreeStreamTagManager &manager, ITagIo *io)
{
    if (io->isPrepended()) {
        const QList<int> &order = FreeStreamTagManager::frontTagOrder();
        qint64 point = 0;
        for (qsizetype i = 0; i < order.indexOf(io->tagType()); ++i) {
            for (TagInfo *info : manager.tags(order[i], true))
                point = qMax(point, info->offset() + info->size());
        }
        return point;
    }
    const QList<int> &order = FreeStreamTagManager::backTagOrder();
    qint64 point = stream->size();
    for (qsizetype i = order.indexOf(io->tagType()) + 1; i < order.size(); ++i) {
        for (TagInfo *info : manager.tags(order[i], false))
            point = qMin(point, info->offset());
    }
    return point;
}

void FreeStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *)
{
    const WrittenStack written = std::exchange(lastWrittenStack, WrittenStack());
    if (!tagTypes.isEmpty() && written.describes(stream)
        && std::none_of(tagTypes.cbegin(), tagTypes.cend(),
                        [&written](int type) { return written.types.contains(type); }))
        return;
    FreeStreamTagManager manager(stream, FreeStreamTagManager::Scan::Placement);
    checkContent(stream, manager);
    const QList<TagInfo *> all = manager.allTags();
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (tagTypes.isEmpty() || tagTypes.contains(all[i]->tagType()))
            manager.removeTag(all[i]);
    }
    manager.relayout();
}

void FreeStreamIo::removeLooseTags(IoStream *stream, const QList<IAudioStreamIo *> &containerIos,
                                   const TaggingSettings *)
{
    FreeStreamTagManager manager(
        stream, FreeStreamTagManager::Scan::Placement, nullptr,
        [stream, &containerIos](qint64 start) { return declaredEnd(stream, containerIos, start); });
    const QList<TagInfo *> all = manager.allTags();
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        manager.removeTag(all[i]);
    // Zeros behind the container's end are no audio (the container does not count them) but
    // what a save stopped while it grew the file left: the file ends with its container again.
    const qint64 end = declaredEnd(stream, containerIos, 0);
    const qint64 size = stream->size();
    if (end <= 0 || end >= size)
        return;
    constexpr qint64 block = 64 * 1024;
    for (qint64 at = end; at < size; at += block) {
        const QByteArray bytes = stream->readBytesAt(at, qMin(block, size - at));
        if (bytes.count('\0') != bytes.size())
            return;
    }
    stream->resize(end);
}

AudioProperties FreeStreamIo::readAudioProperties(IoStream *stream, ICodecIo *codecIo)
{
    if (!codecIo)
        throw Exception(NoCodecReader, {stream->displayName()});
    AudioRange range = lastAudioRange;
    if (range.openingId == 0 || range.openingId != stream->openingId())
        range = audioRange(stream, FreeStreamTagManager(stream, FreeStreamTagManager::Scan::Placement));
    const qint64 size = stream->size();
    const qint64 audioStart = range.start;
    const qint64 audioEnd = range.end;
    if (audioStart > audioEnd || audioEnd > size)
        throw Exception(TagsOverlapAudio, {stream->displayName(), audioStart, audioEnd, size});
    // Another format's data is not measured as this codec's: a chance match would show
    // properties of a stream that is not there.
    StreamContentCheck::checkSignature(stream, typeOf(stream, codecIo), audioStart, audioEnd);
    stream->seek(audioStart);
    return codecIo->readAudioProperties(stream, audioEnd - audioStart);
}

void FreeStreamIo::checkContent(IoStream *stream, const FreeStreamTagManager &manager)
{
    const auto [start, end] = manager.audioRange();
    StreamContentCheck::checkPlainStream(stream, FileType::detect(stream), start, end);
}

QList<int> FreeStreamIo::supportedItemTypes() const
{
    return {};
}
