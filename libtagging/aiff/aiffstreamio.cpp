#include "libtagging/aiff/aiffstreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/storedfieldnames.h"
#include "libtagging/model/stringtagitem.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/riff/id3chunk.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <array>

AiffStreamIo *AiffStreamIo::instance()
{
    static AiffStreamIo *const io = new AiffStreamIo();
    return io;
}

namespace {

struct TextField {
    const char *id;
    int itemType;
};

// The text chunks in the order they are written.
constexpr std::array textFields{
    TextField{"NAME", TagItemType::Title},
    TextField{"AUTH", TagItemType::Artist},
    TextField{"(c) ", TagItemType::Copyright},
    TextField{"ANNO", TagItemType::Comment},
};

// Text chunks are found by their id in any case, both when reading and when removing, so
// that a value that was read is also replaced.
const TextField *textFieldForId(const QString &id)
{
    for (const TextField &field : textFields) {
        if (id.compare(QLatin1String(field.id), Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

bool isPadding(const IffChunk *chunk)
{
    if (chunk->id != QLatin1String("JUNK") && chunk->id != QLatin1String("PAD ")
        && chunk->id != QLatin1String("VOID"))
        return false;
    return chunk->data.count('\0') == chunk->data.size();
}

// The text a text chunk's data reads as: up to the first zero byte, the encoding detected.
QString chunkText(const QByteArray &data)
{
    IoStream buffer(data, QIODevice::ReadOnly);
    return buffer.readText(nullptr, TextLengthPrefix::None, -1, -1, true);
}

// The text of one comment of a "COMT" chunk, over exactly its bytes.
QString commentText(const QByteArray &bytes)
{
    IoStream buffer(bytes, QIODevice::ReadOnly);
    return buffer.readText(nullptr, TextLengthPrefix::None, int(bytes.size()), int(bytes.size()));
}

// The bytes a text is written as: UTF-8, every line end a single CR.
QByteArray textBytes(const QString &text)
{
    IoStream buffer(QIODevice::ReadWrite);
    buffer.setWriteLineEnding(LineEnding::Cr);
    buffer.writeText(text, Utf8TextCodec::instance());
    return buffer.data();
}

struct OldComment {
    quint32 stamp = 0;
    quint16 marker = 0;
    QByteArray text;
    QByteArray whole; // header, text and pad byte
};

// The comments of a "COMT" chunk's data up to a damaged rest, which is dropped.
QList<OldComment> oldComments(const QByteArray &data)
{
    QList<OldComment> comments;
    if (data.size() < 2)
        return comments;
    IoStream old(data, QIODevice::ReadOnly);
    const int count = old.readUInt16(true);
    for (int i = 0; i < count; ++i) {
        const qint64 start = old.pos();
        const qint64 available = old.size() - start;
        if (available < 8)
            break;
        OldComment comment;
        comment.stamp = old.readUInt32(true);
        comment.marker = old.readUInt16(true);
        const quint16 length = old.readUInt16(true);
        if (8 + length > available)
            break;
        const qint64 whole = 8 + length + (length & 1);
        comment.text = old.readBytesAt(start + 8, length);
        comment.whole = old.readBytesAt(start, qMin(whole, available));
        comment.whole.resize(whole, '\0');
        comments.append(comment);
        old.seek(qMin(start + whole, old.size()));
    }
    return comments;
}

TagItem *textItem(int itemType, const QString &text)
{
    if (itemType == TagItemType::Comment)
        return new CommentTagItem(text, QString());
    auto *item = static_cast<StringTagItem *>(TagItem::create(itemType));
    item->value = text;
    return item;
}

// Adds the comments of a "COMT" chunk that belong to no marker; those read before a damaged
// part are kept.
void readComments(const QByteArray &data, AudioTag *tag)
{
    IoStream buffer(data, QIODevice::ReadOnly);
    const int count = buffer.readUInt16(true);
    for (int i = 0; i < count; ++i) {
        buffer.readUInt32(true);
        const quint16 marker = buffer.readUInt16(true);
        const quint16 length = buffer.readUInt16(true);
        const QString text = commentText(buffer.readBytes(length));
        if (length & 1)
            buffer.seek(qMin(buffer.pos() + 1, buffer.size()));
        if (marker == 0 && !text.trimmed().isEmpty())
            tag->addItem(new CommentTagItem(text, QString()));
    }
}

void parseForm(IoStream *stream, QObject *local, QList<AiffChunk *> &chunks, qint64 &start)
{
    start = stream->pos();
    AiffStreamIo::checkHeader(stream);
    stream->seek(start);
    chunks = AiffStreamIo::parseChunks(stream, stream->size() - start, local);
}

} // namespace

// Chunk tree

void AiffStreamIo::checkHeader(IoStream *stream)
{
    const qint64 start = stream->pos();
    if (stream->size() - start < 12)
        throw Exception(StreamTooShort, {stream->displayName()});
    TextCodec *ascii = AsciiTextCodec::instance();
    if (stream->readText(ascii, TextLengthPrefix::None, 4, 4) != QLatin1String("FORM"))
        throw Exception(NotForm, {stream->displayName()});
    stream->seek(start + 8);
    const QString type = stream->readText(ascii, TextLengthPrefix::None, 4, 4);
    if (type != QLatin1String("AIFF") && type != QLatin1String("AIFC"))
        throw Exception(WrongFormType, {stream->displayName()});
}

QList<AiffChunk *> AiffStreamIo::parseChunks(IoStream *stream, qint64 length, QObject *parent)
{
    QList<AiffChunk *> result;
    for (IffChunk *chunk : IffChunk::parse(AiffChunk::format(), stream, length, true, parent))
        result.append(static_cast<AiffChunk *>(chunk));
    return result;
}

// Chunk factories

AiffChunk *AiffStreamIo::makeTextChunk(const QString &id, const QString &text, QObject *parent)
{
    auto *chunk = new AiffChunk(id, parent);
    chunk->setData(textBytes(text));
    return chunk;
}

void AiffStreamIo::addTextChunk(AiffChunk *form, const QString &id, const AudioTag *tag, int itemType)
{
    const TagItem *item = tag->item(itemType);
    if (!item)
        return;
    const QString text = item->toString();
    if (text.trimmed().isEmpty())
        return;
    form->appendChild(makeTextChunk(id, text, form));
}

quint32 AiffStreamIo::timeStamp(const QDateTime &time)
{
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc());
    return quint32(quint64(epoch.secsTo(time.toUTC())));
}

AiffChunk *AiffStreamIo::makeCommentChunk(const QByteArray &oldData, const AudioTag *tag, QObject *parent)
{
    QStringList texts;
    if (tag) {
        for (const TagItem *item : tag->items(TagItemType::Comment))
            texts.append(item->toString());
    }
    return makeCommentChunk(oldData, texts, parent);
}

AiffChunk *AiffStreamIo::makeCommentChunk(const QByteArray &oldData, const QStringList &texts,
                                          QObject *parent, const QList<QByteArray> &earlier)
{
    IoStream buffer(QIODevice::ReadWrite);
    buffer.writeUInt16(0, true);
    quint16 count = 0;

    // Comments on markers are kept as they are; a damaged rest of the old chunk is dropped.
    // The time stamps of the others are kept by their text: a comment written again unchanged
    // keeps the time it was made, and a save without a change leaves the chunk as it was.
    QList<OldComment> oldStamps;
    for (const OldComment &comment : oldComments(oldData)) {
        if (count == 0xFFFF)
            break;
        if (comment.marker != 0) {
            buffer.writeBytes(comment.whole);
            ++count;
        } else {
            oldStamps.append(comment);
        }
    }

    // Then those of the comment chunks the file held before the saves since it was loaded: a
    // comment an undo gave back keeps its time and bytes.
    QList<OldComment> earlierStamps;
    for (const QByteArray &data : earlier) {
        for (const OldComment &comment : oldComments(data)) {
            if (comment.marker == 0)
                earlierStamps.append(comment);
        }
    }

    const quint32 now = timeStamp(QDateTime::currentDateTimeUtc());
    for (const QString &text : texts) {
        if (count == 0xFFFF)
            break;
        QByteArray bytes = textBytes(text);
        if (bytes.size() > 0xFFFF)
            bytes.truncate(0xFFFF);
        quint32 stamp = now;
        const QString read = commentText(bytes);
        for (QList<OldComment> *stamps : {&oldStamps, &earlierStamps}) {
            const auto same = std::find_if(stamps->begin(), stamps->end(), [&](const OldComment &old) {
                return old.text == bytes || commentText(old.text) == read;
            });
            if (same != stamps->end()) {
                // The text as it was, in the bytes it was read in.
                stamp = same->stamp;
                bytes = same->text;
                stamps->erase(same);
                break;
            }
        }
        buffer.writeUInt32(stamp, true);
        buffer.writeUInt16(0, true);
        buffer.writeUInt16(quint16(bytes.size()), true);
        buffer.writeBytes(bytes);
        if (buffer.pos() & 1)
            buffer.writeByte('\0');
        ++count;
    }
    buffer.seek(0);
    buffer.writeUInt16(count, true);

    auto *chunk = new AiffChunk(QStringLiteral("COMT"), parent);
    chunk->setData(buffer.data());
    return chunk;
}

AiffChunk *AiffStreamIo::makeId3Chunk(IoStream *stream, const AudioTag *tag, const AiffSettings &settings,
                                      QObject *parent, const TaggingSettings *save,
                                      const QByteArray &replaced)
{
    const QByteArray bytes =
        Id3Chunk::render(stream, tag, settings.id3Version, settings.id3TextEncoding, save, replaced);
    if (bytes.isEmpty())
        return nullptr;
    auto *chunk = new AiffChunk(QStringLiteral("ID3 "), parent);
    chunk->setData(bytes);
    return chunk;
}

AiffChunk *AiffStreamIo::makePaddingChunk(IoStream *stream, qint64 size, QObject *parent)
{
    if (size < 8 || (size & 1) || size - 8 > IffChunk::maximumLoadSize)
        throw Exception(InvalidPaddingSize, {stream->displayName(), size});
    auto *chunk = new AiffChunk(QStringLiteral("JUNK"), parent);
    chunk->setData(QByteArray(size - 8, '\0'));
    return chunk;
}

// Tags

QList<AudioTag *> AiffStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                         const TaggingSettings *settings, QObject *parent)
{
    const bool wantAiff = tagTypes.isEmpty() || tagTypes.contains(TagType::Aiff);
    const bool wantId3 = tagTypes.isEmpty() || tagTypes.contains(TagType::Id3v2);
    if (!wantAiff && !wantId3)
        return {};
    if (!settings)
        settings = &TaggingSettings::defaults();

    QObject local;
    QList<AiffChunk *> chunks;
    qint64 start = 0;
    parseForm(stream, &local, chunks, start);
    if (chunks.isEmpty() || chunks.first()->children.isEmpty())
        throw Exception(NoChunksToRead, {stream->displayName()});

    auto *aiffTag = new AudioTag(&local);
    QList<const IffChunk *> tagChunks;
    QList<AudioTag *> id3Tags;
    qint64 soundOffset = -1;
    for (const IffChunk *chunk : chunks.first()->children) {
        try {
            if (chunk->id == QLatin1String("SSND") && soundOffset < 0)
                soundOffset = chunk->offset;
            if (chunk->data.isEmpty())
                continue;
            if (wantAiff && (chunk->id == QLatin1String("COMT") || textFieldForId(chunk->id))) {
                tagChunks.append(chunk);
                if (chunk->id == QLatin1String("COMT")) {
                    readComments(chunk->data, aiffTag);
                } else {
                    const QString text = chunkText(chunk->data);
                    if (!text.trimmed().isEmpty())
                        aiffTag->addItem(textItem(textFieldForId(chunk->id)->itemType, text));
                }
            } else if (wantId3 && chunk->id.startsWith(QLatin1String("id3"), Qt::CaseInsensitive)) {
                if (AudioTag *tag =
                        Id3Chunk::read(chunk->data, chunk->offset + 8, stream, settings, &local)) {
                    tag->tagInfo()->values.insert(TagInfo::PrependedKey, soundOffset < 0);
                    id3Tags.append(tag);
                }
            }
        } catch (const Exception &) {
            // The other chunks are still read; what stands behind the damage is not.
            ReadDamage::note(IffChunk::ChunkDamaged, {stream->displayName(), chunk->id, chunk->offset});
        }
    }

    QList<AudioTag *> result;
    if (wantAiff && !aiffTag->itemList().isEmpty()) {
        auto *info = new TagInfo;
        info->values.insert(TagInfo::TagTypeKey, int(TagType::Aiff));
        if (!tagChunks.isEmpty()) {
            QByteArray raw;
            qint64 offset = -1;
            qint64 size = 0;
            for (const IffChunk *chunk : std::as_const(tagChunks)) {
                raw += chunk->data;
                offset = offset < 0 ? chunk->offset : qMin(offset, chunk->offset);
                size += chunk->size;
            }
            info->values.insert(TagInfo::RawDataKey, raw);
            info->values.insert(TagInfo::OffsetKey, offset);
            info->values.insert(TagInfo::SizeKey, int(qMin<qint64>(size, INT_MAX)));
            if (soundOffset >= 0)
                info->values.insert(TagInfo::PrependedKey, offset < soundOffset);
        }
        aiffTag->setTagInfo(info);
        aiffTag->setParent(parent);
        result.append(aiffTag);
    }
    for (AudioTag *tag : std::as_const(id3Tags)) {
        if (tag->itemList().isEmpty())
            continue;
        tag->setParent(parent);
        result.append(tag);
    }
    return result;
}

namespace {

// What a write does with the chunks of the AIFF tag.
struct AiffChunkPlan {
    // By the index of the form's chunks: whether a chunk of the tag stays as it was.
    QList<bool> keep;
    // The item types whose text chunk stays.
    QList<int> keptTextTypes;
    // The comment chunk rebuilt: the data of the first one replaced (for the comments on
    // markers) and the comments it holds.
    QByteArray oldComments;
    QStringList comments;
    // The text of a new "ANNO" chunk; null for none.
    QString annotation;
    // From the chunks the file held before the saves since it was loaded: by item type, the text
    // chunk (id and data) that holds the value written now, and the annotation's; the data of
    // the comment chunks, for the times and bytes of the comments written.
    QHash<int, std::pair<QString, QByteArray>> earlierTextChunks;
    QList<QByteArray> earlierComments;
};

// The name of the AIFF tag's chunks among the texts a save hands on, which hold those of the
// ID3v2 tag too.
const QString aiffTagName = QStringLiteral("AIFF");

bool isTagChunk(const IffChunk *chunk)
{
    return chunk->id == QLatin1String("COMT") || textFieldForId(chunk->id);
}

// The chunks of the AIFF tag (id and data) in the texts of each save since the file was loaded.
QList<QList<std::pair<QString, QByteArray>>> earlierChunks(const TaggingSettings *settings)
{
    QList<QList<std::pair<QString, QByteArray>>> versions;
    for (const QList<std::pair<QString, QString>> &texts : settings->earlierTextsOf(aiffTagName))
        versions.append(StoredFieldNames::textsAsBytes(texts));
    return versions;
}

// The chunk of the earlier versions (newest first) whose text field of the item type (the
// annotation for comments) reads as the text; an empty id for none.
std::pair<QString, QByteArray> earlierTextChunk(const QList<QList<std::pair<QString, QByteArray>>> &earlier,
                                                int itemType, const QString &text)
{
    const QString read = chunkText(textBytes(text));
    for (const QList<std::pair<QString, QByteArray>> &version : earlier) {
        for (const auto &[id, data] : version) {
            const TextField *field = textFieldForId(id);
            if (field && field->itemType == itemType && !read.trimmed().isEmpty() && chunkText(data) == read)
                return {id, data};
        }
    }
    return {};
}

// A text chunk stays where an item of its type reads as it; a comment chunk where
// each of its comments is among the tag's comments, an annotation where its text is. The
// comments no chunk that stays holds go where the file kept its comments: a file of
// annotations alone gets no comment chunk repeating one of them (with the time of the save),
// nor one of a comment chunk alone an annotation; a file without either gets both, the first
// comment in "ANNO" and all of them in "COMT".
AiffChunkPlan planAiffChunks(const AiffChunk *form, const AudioTag *tag,
                             const QList<QList<std::pair<QString, QByteArray>>> &earlier)
{
    AiffChunkPlan plan;
    plan.keep.fill(false, form->children.size());
    QStringList comments;
    QStringList commentsRead;
    QStringList annotationsRead;
    if (tag) {
        for (const TagItem *item : tag->items(TagItemType::Comment)) {
            const QString text = item->toString();
            if (text.trimmed().isEmpty())
                continue;
            comments.append(text);
            commentsRead.append(commentText(textBytes(text)));
            annotationsRead.append(chunkText(textBytes(text)));
        }
    }
    QList<bool> covered(comments.size(), false);
    const auto cover = [&covered](const QStringList &read, const QString &text) {
        bool found = false;
        for (qsizetype j = 0; j < read.size(); ++j) {
            if (read.at(j) == text)
                found = covered[j] = true;
        }
        return found;
    };
    bool hadCommentChunk = false;
    bool hadAnnotation = false;
    bool annotationKept = false;
    bool oldCommentsTaken = false;
    qsizetype keptCommentChunk = -1;
    QSet<qsizetype> inKeptCommentChunk;
    for (qsizetype i = 0; i < form->children.size(); ++i) {
        const IffChunk *chunk = form->children.at(i);
        if (chunk->id == QLatin1String("COMT")) {
            hadCommentChunk = true;
            const QList<OldComment> old = oldComments(chunk->data);
            bool all = old.size()
                == (chunk->data.size() >= 2 ? qFromBigEndian<quint16>(chunk->data.constData()) : -1);
            for (const OldComment &comment : old) {
                if (comment.marker == 0)
                    all = all && commentsRead.contains(commentText(comment.text));
            }
            if (all) {
                for (const OldComment &comment : old) {
                    if (comment.marker == 0)
                        cover(commentsRead, commentText(comment.text));
                }
                plan.keep[i] = true;
                if (keptCommentChunk < 0) {
                    keptCommentChunk = i;
                    for (const OldComment &comment : old) {
                        for (qsizetype j = 0; j < commentsRead.size(); ++j) {
                            if (comment.marker == 0 && commentsRead.at(j) == commentText(comment.text))
                                inKeptCommentChunk.insert(j);
                        }
                    }
                }
            } else if (!oldCommentsTaken) {
                plan.oldComments = chunk->data;
                oldCommentsTaken = true;
            }
            continue;
        }
        const TextField *field = textFieldForId(chunk->id);
        if (!field)
            continue;
        const QString text = chunkText(chunk->data);
        if (field->itemType == TagItemType::Comment) {
            hadAnnotation = true;
            plan.keep[i] = !text.trimmed().isEmpty() && cover(annotationsRead, text);
            annotationKept = annotationKept || plan.keep.at(i);
            continue;
        }
        // The chunk holds one value of the type: the first, which is the one shown, whatever other
        // values the tag holds.
        const TagItem *first = tag ? tag->item(field->itemType) : nullptr;
        if (!plan.keptTextTypes.contains(field->itemType) && !text.trimmed().isEmpty() && first
            && chunkText(textBytes(first->toString())) == text) {
            plan.keep[i] = true;
            plan.keptTextTypes.append(field->itemType);
        }
    }
    QStringList left;
    for (qsizetype j = 0; j < comments.size(); ++j) {
        if (!covered.at(j))
            left.append(comments.at(j));
    }
    const bool commentChunk = hadCommentChunk || !hadAnnotation || left.size() > 1;
    if (commentChunk)
        plan.comments = left;
    if (commentChunk && !left.isEmpty() && !oldCommentsTaken && keptCommentChunk >= 0) {
        // New comments go into the first comment chunk, written again with them.
        plan.keep[keptCommentChunk] = false;
        plan.oldComments = form->children.at(keptCommentChunk)->data;
        plan.comments.clear();
        for (qsizetype j = 0; j < comments.size(); ++j) {
            if (!covered.at(j) || inKeptCommentChunk.contains(j))
                plan.comments.append(comments.at(j));
        }
    }
    if (!left.isEmpty() && (hadAnnotation || !hadCommentChunk) && (!annotationKept || !commentChunk))
        plan.annotation = left.first();

    // A value an undo gave back after a save keeps the chunk the file held it in before.
    if (!tag)
        return plan;
    for (const TextField &field : textFields) {
        const TagItem *item = tag->item(field.itemType);
        const QString text = field.itemType == TagItemType::Comment ? plan.annotation
            : item                                                  ? item->toString()
                                                                    : QString();
        if (text.isEmpty() || plan.keptTextTypes.contains(field.itemType))
            continue;
        const std::pair<QString, QByteArray> chunk = earlierTextChunk(earlier, field.itemType, text);
        if (!chunk.first.isEmpty())
            plan.earlierTextChunks.insert(field.itemType, chunk);
    }
    for (const QList<std::pair<QString, QByteArray>> &version : earlier) {
        for (const auto &[id, data] : version) {
            if (id == QLatin1String("COMT"))
                plan.earlierComments.append(data);
        }
    }
    return plan;
}

} // namespace

void AiffStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                             const TaggingSettings *settings)
{
    const bool wantAiff = tagTypes.isEmpty() || tagTypes.contains(TagType::Aiff);
    const bool wantId3 = tagTypes.isEmpty() || tagTypes.contains(TagType::Id3v2);
    if (!wantAiff && !wantId3)
        return;

    if (!settings)
        settings = &TaggingSettings::defaults();
    const AiffSettings &options = settings->aiff;

    QObject local;
    QList<AiffChunk *> chunks;
    qint64 start = 0;
    parseForm(stream, &local, chunks, start);
    if (chunks.isEmpty() || chunks.first()->children.isEmpty())
        throw Exception(NoChunksToWrite, {stream->displayName()});
    AiffChunk *form = chunks.first();

    // A text chunk holds one value of a field: of one nobody changed, the one it held.
    QList<int> oneValueTypes;
    for (const TextField &field : textFields) {
        if (field.itemType != TagItemType::Comment)
            oneValueTypes.append(field.itemType);
    }
    const AudioTag *aiffTag = UnchangedFields::withStoredValuesFirst(tag, TagType::Aiff, oneValueTypes, &local);
    // A chunk of the AIFF tag whose values the save writes again unchanged stays as it was,
    // where it was.
    const AiffChunkPlan plan =
        wantAiff ? planAiffChunks(form, aiffTag, earlierChunks(settings)) : AiffChunkPlan{};
    QList<std::pair<QString, QByteArray>> replacedChunks;
    if (wantAiff) {
        for (const IffChunk *chunk : form->children) {
            if (isTagChunk(chunk) && chunk->loaded
                && chunk->data.size() <= StoredFieldNames::maximumHandedOnSize)
                replacedChunks.append({chunk->id, chunk->data});
        }
    }

    // From the last chunk to the first, so that the sound chunk remembered is the first one
    // and freed space counts only what lies before the sound.
    const IffChunk *soundChunk = nullptr;
    QByteArray oldId3;
    qint64 freed = 0;
    for (int i = form->children.size() - 1; i >= 0; --i) {
        const IffChunk *chunk = form->children.at(i);
        bool remove = false;
        if (wantAiff && isTagChunk(chunk)) {
            remove = !plan.keep.value(i);
        } else if (isPadding(chunk)) {
            remove = true;
        } else if (wantId3 && chunk->id.startsWith(QLatin1String("ID3"), Qt::CaseInsensitive)) {
            remove = Id3Chunk::holdsTag(chunk->data, stream);
            if (remove)
                oldId3 = chunk->data;
        } else if (chunk->id == QLatin1String("SSND")) {
            soundChunk = chunk;
        }
        if (remove) {
            if (soundChunk)
                freed += chunk->paddedSize();
            form->removeChild(i);
        }
    }

    if (wantAiff) {
        AiffChunk *comments = makeCommentChunk(plan.oldComments, plan.comments, form, plan.earlierComments);
        if (comments->data.size() > 2)
            form->appendChild(comments);
        else
            delete comments;
        if (tag) {
            for (const TextField &field : textFields) {
                const auto earlier = plan.earlierTextChunks.constFind(field.itemType);
                if (earlier != plan.earlierTextChunks.cend()) {
                    auto *chunk = new AiffChunk(earlier->first, form);
                    chunk->setData(earlier->second);
                    form->appendChild(chunk);
                } else if (field.itemType == TagItemType::Comment) {
                    if (!plan.annotation.isNull())
                        form->appendChild(makeTextChunk(QLatin1String(field.id), plan.annotation, form));
                } else if (!plan.keptTextTypes.contains(field.itemType)) {
                    addTextChunk(form, QLatin1String(field.id), aiffTag, field.itemType);
                }
            }
        }
    }
    if (tag && wantId3) {
        if (AiffChunk *id3 = makeId3Chunk(stream, tag, options, form, settings, oldId3))
            form->appendChild(id3);
    }
    // Beside what the ID3v2 tag's writer hands on.
    if (tag)
        settings->reportReplacedTexts(aiffTagName, StoredFieldNames::bytesAsTexts(replacedChunks));

    if (freed > 0 && freed <= options.maximumPaddingSize)
        form->insertChild(form->children.indexOf(soundChunk), makePaddingChunk(stream, freed, form));

    IffChunk::rewrite(AiffChunk::format(), stream, form, start, true);
}

void AiffStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}

QList<int> AiffStreamIo::supportedItemTypes() const
{
    return Id3v2TagIo::instance()->supportedItemTypes();
}

QList<int> AiffStreamIo::fieldItemTypes(int tagType) const
{
    if (tagType != TagType::Aiff)
        return supportedItemTypes();
    QList<int> types;
    for (const TextField &field : textFields)
        types.append(field.itemType);
    return types;
}

QList<std::pair<qint64, qint64>> AiffStreamIo::audioRanges(IoStream *stream, qint64 end)
{
    QObject local;
    const qint64 start = stream->pos();
    checkHeader(stream);
    stream->seek(start);
    const QList<AiffChunk *> chunks = parseChunks(stream, end - start, &local);
    if (chunks.isEmpty())
        return {};
    // The sound data chunk begins with its offset and block size: samples lie past them.
    return IffChunk::payloadRanges(chunks.first()->children, {QStringLiteral("COMM"), QStringLiteral("SSND")},
                                   8);
}

qint64 AiffStreamIo::containerEnd(IoStream *stream)
{
    const qint64 start = stream->pos();
    if (stream->size() - start < 12)
        return -1;
    const QByteArray header = stream->readBytesAt(start, 12);
    const QByteArray type = header.mid(8, 4);
    if (!header.startsWith("FORM") || (type != "AIFF" && type != "AIFC"))
        return -1;
    const qint64 size = qFromBigEndian<quint32>(header.constData() + 4);
    return IffChunk::containerEnd(stream, start, size, true);
}
