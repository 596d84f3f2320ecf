#include "libtagging/plain/freestreamtagmanager.h"

#include "libcore/io/editoverlay.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/threads.h"
#include "libtagging/id3/id3v1tagio.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/itagio.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/plain/apetagio.h"
#include "libtagging/plain/lyrics3tagio.h"

#include <QPointer>

#include <cstring>
#include <memory>

namespace {

TagInfo *probe(IoStream *stream, ITagIo *io, qint64 pos, bool atStart, FreeStreamTagManager::Scan kind)
{
    try {
        stream->seek(pos);
        // An ID3v2 tag is placed by its header; the one at the start is read by its reader,
        // which leaves its large pictures where they are.
        const bool headerOnly =
            io == Id3v2TagIo::instance() && (kind == FreeStreamTagManager::Scan::Placement || atStart);
        std::unique_ptr<TagInfo> info(headerOnly ? Id3v2TagIo::detectHeader(stream, atStart, nullptr)
                                                 : io->detect(stream, atStart, nullptr));
        if (!info)
            return nullptr;
        // A tag must have a size and lie where it was looked for, or the scan would probe
        // the same place again or walk outside the stream.
        const qint64 size = info->size();
        const qint64 offset = info->offset();
        if (size <= 0
            || (!headerOnly && info->values.value(TagInfo::RawDataKey).toByteArray().size() != size))
            return nullptr;
        if (atStart ? (offset != pos || pos + size > stream->size()) : (offset != pos - size || offset < 0))
            return nullptr;
        info->values.insert(TagInfo::PrependedKey, atStart);
        return info.release();
    } catch (const Exception &) {
        return nullptr;
    }
}

// The bytes every detector looks at first, read once for all of them at one place: at the
// start the bytes from pos on, at the end those that end at pos. Most places hold no tag,
// and a detector's own look costs a read of the stream each.
class MarkWindow
{
public:
    static constexpr qint64 StartWidth = ApeTagIo::HeaderSize;
    static constexpr qint64 EndWidth = Id3v1TagIo::TagSize;

    MarkWindow(IoStream *stream, qint64 pos, bool atStart)
        : m_atStart(atStart)
    {
        try {
            const qint64 size = stream->size();
            m_width = atStart ? qBound<qint64>(0, size - pos, StartWidth) : qBound<qint64>(0, pos, EndWidth);
            stream->seek(atStart ? pos : pos - m_width);
            stream->read(m_bytes, m_width);
            m_known = true;
        } catch (const Exception &) {
            // Every detector looks for itself.
        }
    }

    // False only where the type's detector would find no tag: its mark is not there.
    bool mayHold(int tagType) const
    {
        if (!m_known)
            return true;
        switch (tagType) {
        case TagType::Id3v2:
            return m_atStart ? has(0, "ID3", Id3v2TagIo::HeaderSize) : has(Id3v2TagIo::HeaderSize, "3DI");
        case TagType::Ape:
            return has(m_atStart ? 0 : ApeTagIo::HeaderSize, "APETAGEX", ApeTagIo::HeaderSize);
        case TagType::Lyrics3:
            return !m_atStart && (has(9, "LYRICSEND") || has(9, "LYRICS200"));
        case TagType::Id3v1:
            return !m_atStart && has(Id3v1TagIo::TagSize, "TAG");
        default:
            return true;
        }
    }

private:
    // Whether the mark stands `at` bytes after pos at the start, with `needed` bytes there
    // from pos on, or `at` bytes before pos at the end.
    bool has(qint64 at, QByteArrayView mark, qint64 needed = 0) const
    {
        const qint64 from = m_atStart ? at : m_width - at;
        const qint64 end = qMax(from + mark.size(), m_atStart ? needed : 0);
        return from >= 0 && end <= m_width
            && std::memcmp(m_bytes + from, mark.data(), size_t(mark.size())) == 0;
    }

    char m_bytes[qMax(StartWidth, EndWidth)];
    qint64 m_width = 0;
    bool m_atStart;
    bool m_known = false;
};

int rankOf(int tagType, bool front)
{
    return int((front ? FreeStreamTagManager::frontTagOrder() : FreeStreamTagManager::backTagOrder())
                   .indexOf(tagType));
}

qint64 endOf(const QList<TagInfo *> &startTags)
{
    return startTags.isEmpty() ? 0 : startTags.last()->offset() + startTags.last()->size();
}

// An end tag found inside the tags at the start. The same tag seen from its other end (a
// stream of tags only) stays a start tag. Any other tag wins: a start tag may claim more than
// it holds, and one whose claim reaches into the tags at the end would swallow the audio;
// the size it claims is only checked against the stream's, which a save at the end changes,
// so such a header would be no tag before a save and hide the tags written after it. The
// start tags from the one it reaches into on are dropped, their bytes left as audio.
bool takesOverStartTags(const TagInfo *endTag, QList<TagInfo *> &startTags)
{
    const qint64 end = endTag->offset() + endTag->size();
    for (qsizetype i = 0; i < startTags.size(); ++i) {
        const TagInfo *start = startTags[i];
        if (start->offset() + start->size() <= endTag->offset())
            continue;
        if (start->tagType() == endTag->tagType() && start->offset() + start->size() == end)
            return false;
        while (startTags.size() > i)
            delete startTags.takeLast();
        return true;
    }
    return false;
}

// Whether a tag found from its end shows its mark where it claims to begin, as every tag
// does but an APE tag found by its footer alone: that one begins where a size says, a claim
// no better than a start tag's, and the start tag read first keeps its bytes.
bool beginsWithMark(const TagInfo *endTag)
{
    return endTag->tagType() != TagType::Ape
        || endTag->values.value(TagInfo::RawDataKey).toByteArray().startsWith("APETAGEX");
}

struct KeptPlacement {
    QPointer<IoStream> stream;
    QPointer<EditOverlay> overlay;
    qint64 state = -1;
    qint64 size = -1;
    std::unique_ptr<FreeStreamTagManager> manager;
};
thread_local KeptPlacement keptPlacement;

} // namespace

void FreeStreamTagManager::keepPlacement(std::unique_ptr<FreeStreamTagManager> manager)
{
    keptPlacement = KeptPlacement();
    IoStream *stream = manager ? manager->m_stream : nullptr;
    auto *overlay = stream ? qobject_cast<EditOverlay *>(stream->device()) : nullptr;
    if (!overlay)
        return;
    keptPlacement = KeptPlacement{stream, overlay, overlay->state(), stream->size(), std::move(manager)};
}

std::unique_ptr<FreeStreamTagManager> FreeStreamTagManager::placement(IoStream *stream)
{
    KeptPlacement kept = std::exchange(keptPlacement, KeptPlacement());
    auto *overlay = qobject_cast<EditOverlay *>(stream->device());
    if (kept.manager && kept.stream == stream && overlay && kept.overlay == overlay
        && overlay->state() == kept.state && stream->size() == kept.size)
        return std::move(kept.manager);
    return std::make_unique<FreeStreamTagManager>(stream, Scan::Placement);
}

FreeStreamTagManager::FreeStreamTagManager(IoStream *stream, QObject *parent,
                                           const ContainerEnd &containerEnd)
    : QObject(parent),
      m_stream(stream)
{
    // The tag records found are adopted one by one; nothing listens for that.
    muteChildEvents(this);
    scan(containerEnd, Scan::WithBytes);
}

FreeStreamTagManager::FreeStreamTagManager(IoStream *stream, Scan scan, QObject *parent,
                                           const ContainerEnd &containerEnd)
    : QObject(parent),
      m_stream(stream)
{
    muteChildEvents(this);
    this->scan(containerEnd, scan);
}

const QList<int> &FreeStreamTagManager::frontTagOrder()
{
    static const QList<int> order{TagType::Id3v2, TagType::Ape};
    return order;
}

const QList<int> &FreeStreamTagManager::backTagOrder()
{
    static const QList<int> order{TagType::Id3v2, TagType::Ape, TagType::Lyrics3, TagType::Id3v1};
    return order;
}

ITagIo *FreeStreamTagManager::tagIo(int tagType)
{
    switch (tagType) {
    case TagType::Id3v1:
        return Id3v1TagIo::instance();
    case TagType::Id3v2:
        return Id3v2TagIo::instance();
    case TagType::Lyrics3:
        return Lyrics3TagIo::instance();
    case TagType::Ape:
        return ApeTagIo::instance();
    default:
        return nullptr;
    }
}

void FreeStreamTagManager::scan(const ContainerEnd &containerEnd, Scan kind)
{
    const qint64 size = m_stream->size();

    const QList<ITagIo *> startDetectors{Id3v2TagIo::instance(), ApeTagIo::instance()};
    QList<TagInfo *> startTags;
    qint64 pos = 0;
    for (bool found = true; found;) {
        found = false;
        const MarkWindow marks(m_stream, pos, true);
        for (ITagIo *io : startDetectors) {
            if (!marks.mayHold(io->tagType()))
                continue;
            if (TagInfo *info = probe(m_stream, io, pos, true, kind)) {
                startTags.append(info);
                pos += info->size();
                found = true;
                break;
            }
        }
    }

    // The end tags never reach into the start tags: a stream made of tags only lists each
    // tag once, and a start tag that reaches into other tags at the end is none. The
    // container is asked where it ends only once something behind it looks like a tag, as
    // most files have none and finding the end may walk the whole file.
    const qint64 containerStart = pos;
    qint64 containerLimit = 0;
    bool limitKnown = !containerEnd;
    // The tags whose mark stands right where they end are asked first: an ID3v1 tag is known
    // only by "TAG" 128 bytes further back, which the bytes of another tag there may hold.
    const QList<ITagIo *> endDetectors{Lyrics3TagIo::instance(), ApeTagIo::instance(), Id3v2TagIo::instance(),
                                       Id3v1TagIo::instance()};
    QList<TagInfo *> endTags;
    pos = size;
    // Looked for even where the start tags seem to end: a claim that reaches the stream's end
    // or the last tags found exactly must not hide the tags before them either.
    for (bool found = true; found && (pos == size || (pos > containerLimit && pos >= endOf(startTags)));) {
        found = false;
        const MarkWindow marks(m_stream, pos, false);
        for (ITagIo *io : endDetectors) {
            if (!marks.mayHold(io->tagType()))
                continue;
            TagInfo *info = probe(m_stream, io, pos, false, kind);
            if (!info)
                continue;
            if (!limitKnown) {
                limitKnown = true;
                try {
                    containerLimit = qMax(qint64(0), containerEnd(containerStart));
                } catch (const Exception &) {
                    // A container that cannot say where it ends sets no limit.
                }
            }
            if (info->offset() < containerLimit
                || (info->offset() < endOf(startTags)
                    && (!beginsWithMark(info) || !takesOverStartTags(info, startTags)))) {
                delete info;
                continue;
            }
            endTags.prepend(info);
            pos = info->offset();
            found = true;
            break;
        }
    }
    for (TagInfo *info : std::as_const(startTags))
        adopt(info);
    for (TagInfo *info : std::as_const(endTags))
        adopt(info);
}

void FreeStreamTagManager::adopt(TagInfo *info)
{
    info->setParent(this);
    m_tagInfos.append(info);
}

std::pair<qint64, qint64> FreeStreamTagManager::audioRange() const
{
    qint64 start = 0;
    qint64 end = m_stream->size();
    for (const TagInfo *info : m_tagInfos) {
        if (info->isPrepended())
            start = qMax(start, info->offset() + info->size());
        else
            end = qMin(end, info->offset());
    }
    return {start, end};
}

QList<TagInfo *> FreeStreamTagManager::tags(int tagType, bool prepended) const
{
    QList<TagInfo *> result;
    for (TagInfo *info : m_tagInfos) {
        if (info->tagType() == tagType && info->isPrepended() == prepended)
            result.append(info);
    }
    return result;
}

void FreeStreamTagManager::insertTag(TagInfo *info)
{
    const qint64 offset = info->offset();
    m_stream->seek(offset);
    const QVariant parts = info->values.value(Id3v2TagIo::PartsKey);
    if (parts.isValid()) {
        // replace() of nothing opens the room for the parts as insert() does for bytes.
        m_stream->replace(0, parts.value<QByteArrayList>());
    } else {
        m_stream->insert(info->values.value(TagInfo::RawDataKey).toByteArray());
    }
    for (TagInfo *other : std::as_const(m_tagInfos)) {
        if (other->offset() >= offset)
            other->shiftOffsets(info->size());
    }
    adopt(info);
}

void FreeStreamTagManager::replaceTag(TagInfo *oldInfo, TagInfo *newInfo)
{
    const qsizetype index = m_tagInfos.indexOf(oldInfo);
    if (index < 0)
        // A record the manager does not hold may be gone already: it is never read.
        throw Exception(UnknownReplacedTag, {m_stream->displayName(), int(TagType::Unknown)});
    const qint64 offset = oldInfo->offset();
    const qint64 delta = qint64(newInfo->size()) - oldInfo->size();
    m_stream->seek(offset);
    const QVariant parts = newInfo->values.value(Id3v2TagIo::PartsKey);
    if (parts.isValid())
        m_stream->replace(oldInfo->size(), parts.value<QByteArrayList>());
    else
        m_stream->replace(oldInfo->size(), newInfo->values.value(TagInfo::RawDataKey).toByteArray());
    newInfo->shiftOffsets(offset - newInfo->offset());
    for (TagInfo *other : std::as_const(m_tagInfos)) {
        if (other != oldInfo && other->offset() > offset)
            other->shiftOffsets(delta);
    }
    newInfo->setParent(this);
    m_tagInfos[index] = newInfo;
    delete oldInfo;
}

void FreeStreamTagManager::removeTag(TagInfo *info)
{
    const qsizetype index = m_tagInfos.lastIndexOf(info);
    if (index < 0)
        throw Exception(UnknownRemovedTag, {m_stream->displayName(), int(TagType::Unknown)});
    const qint64 offset = info->offset();
    m_stream->seek(offset);
    m_stream->remove(info->size());
    for (TagInfo *other : std::as_const(m_tagInfos)) {
        if (other != info && other->offset() > offset)
            other->shiftOffsets(-qint64(info->size()));
    }
    m_tagInfos.removeAt(index);
    delete info;
}

void FreeStreamTagManager::relayout()
{
    for (qsizetype i = 1; i < m_tagInfos.size(); ++i) {
        if (m_tagInfos[i]->offset() < m_tagInfos[i - 1]->offset())
            throw Exception(TagsOutOfOrder,
                            {m_stream->displayName(), m_tagInfos[i - 1]->offset(), m_tagInfos[i]->offset()});
    }

    // Each ranked tag is compared with the ranked tag before it.
    bool front = true;
    bool frontOutOfOrder = false;
    bool backOutOfOrder = false;
    int previousRank = -1;
    for (TagInfo *info : std::as_const(m_tagInfos)) {
        if (front && !info->isPrepended()) {
            front = false;
            previousRank = -1;
        }
        const int rank = rankOf(info->tagType(), front);
        if (rank < 0)
            continue;
        if (rank < previousRank)
            (front ? frontOutOfOrder : backOutOfOrder) = true;
        previousRank = rank;
    }
    if (frontOutOfOrder)
        rewriteEnd(frontTagOrder(), true);
    if (backOutOfOrder)
        rewriteEnd(backTagOrder(), false);
}

void FreeStreamTagManager::rewriteEnd(const QList<int> &order, bool prepended)
{
    QList<TagInfo *> collected;
    qint64 lowest = -1;
    for (TagInfo *info : std::as_const(m_tagInfos)) {
        if (info->isPrepended() == prepended) {
            collected.append(info);
            if (lowest < 0 || info->offset() < lowest)
                lowest = info->offset();
        }
    }
    if (collected.isEmpty())
        return;
    // Every tag of the end is written back, those of one type in their old order; types
    // outside the order keep their relative place after the ordered ones.
    QList<TagInfo *> sorted;
    for (int type : order) {
        for (TagInfo *info : std::as_const(collected)) {
            if (info->tagType() == type)
                sorted.append(info);
        }
    }
    for (TagInfo *info : std::as_const(collected)) {
        if (!sorted.contains(info))
            sorted.append(info);
    }
    // A record a placement scan made has no bytes: they are read while every tag still
    // stands where it was found.
    for (TagInfo *info : std::as_const(sorted)) {
        if (!info->values.contains(TagInfo::RawDataKey))
            info->values.insert(TagInfo::RawDataKey, m_stream->readBytesAt(info->offset(), info->size()));
    }
    m_stream->seek(lowest);
    for (TagInfo *info : std::as_const(sorted)) {
        info->shiftOffsets(m_stream->pos() - info->offset());
        m_stream->writeBytes(info->values.value(TagInfo::RawDataKey).toByteArray());
    }
    // The list follows the stream order again.
    for (TagInfo *info : std::as_const(sorted))
        m_tagInfos.removeOne(info);
    qsizetype insertAt = 0;
    while (insertAt < m_tagInfos.size() && m_tagInfos[insertAt]->offset() < lowest)
        ++insertAt;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        m_tagInfos.insert(insertAt + i, sorted[i]);
}
