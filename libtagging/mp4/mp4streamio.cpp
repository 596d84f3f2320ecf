#include "libtagging/mp4/mp4streamio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/threads.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/padding.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/mp4/mp4box.h"
#include "libtagging/riff/id3chunk.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

bool isType(const char *fourcc, const char *type)
{
    return memcmp(fourcc, type, 4) == 0;
}

bool isPlainContainer(const char *type)
{
    return isType(type, "moov") || isType(type, "udta") || isType(type, "ilst") || isType(type, "trak")
        || isType(type, "mdia") || isType(type, "minf") || isType(type, "stbl");
}

// Length of the prefix a container keeps in its data before its children; -1 when the
// box is no container with a prefix.
int prefixLength(const char *type, bool inItemList)
{
    if (inItemList)
        return 0;
    if (isType(type, "meta"))
        return 4;
    if (isType(type, "stsd"))
        return 8;
    if (isType(type, "mp4a") || isType(type, "drms") || isType(type, "alac"))
        return 28;
    return -1;
}

bool isNotLoaded(const char *type)
{
    return isType(type, "mdat") || isType(type, "free") || isType(type, "skip");
}

// Picture data boxes larger than this may stay in the stream while their list is replaced.
constexpr qint64 leftPictureSize = 1024;

// Whether the box's containers up to the root are of these types, innermost first.
bool isPath(const Mp4Box *box, std::initializer_list<const char *> types)
{
    for (const char *type : types) {
        box = dynamic_cast<const Mp4Box *>(box->parent());
        if (!box || box->type != QLatin1String(type))
            return false;
    }
    // The root has no type.
    box = dynamic_cast<const Mp4Box *>(box->parent());
    return box && box->type.isEmpty();
}

// A blank value: no bytes, or blanks alone, behind the data box's type and locale.
bool isBlankChar(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The type of a box from its four bytes. The types every audio file has share one string
// each, so that a parse does not allocate a string for every box.
QString boxType(const char *bytes)
{
    static const QString known[] = {
        QStringLiteral("ftyp"),      QStringLiteral("free"),      QStringLiteral("skip"),
        QStringLiteral("mdat"),      QStringLiteral("moov"),      QStringLiteral("mvhd"),
        QStringLiteral("trak"),      QStringLiteral("tkhd"),      QStringLiteral("edts"),
        QStringLiteral("elst"),      QStringLiteral("mdia"),      QStringLiteral("mdhd"),
        QStringLiteral("hdlr"),      QStringLiteral("minf"),      QStringLiteral("smhd"),
        QStringLiteral("dinf"),      QStringLiteral("dref"),      QStringLiteral("stbl"),
        QStringLiteral("stsd"),      QStringLiteral("mp4a"),      QStringLiteral("esds"),
        QStringLiteral("alac"),      QStringLiteral("stts"),      QStringLiteral("stsc"),
        QStringLiteral("stsz"),      QStringLiteral("stco"),      QStringLiteral("co64"),
        QStringLiteral("sgpd"),      QStringLiteral("sbgp"),      QStringLiteral("udta"),
        QStringLiteral("meta"),      QStringLiteral("ilst"),      QStringLiteral("data"),
        QStringLiteral("mean"),      QStringLiteral("name"),      QStringLiteral("----"),
        QStringLiteral("iods"),      QStringLiteral("covr"),      QStringLiteral("trkn"),
        QStringLiteral("disk"),      QStringLiteral("cpil"),      QStringLiteral("tmpo"),
        QStringLiteral("gnre"),      QStringLiteral("aART"),      QStringLiteral("\u00A9nam"),
        QStringLiteral("\u00A9ART"), QStringLiteral("\u00A9alb"), QStringLiteral("\u00A9day"),
        QStringLiteral("\u00A9too"), QStringLiteral("\u00A9gen"), QStringLiteral("\u00A9cmt"),
        QStringLiteral("\u00A9wrt"), QStringLiteral("\u00A9grp"), QStringLiteral("\u00A9lyr"),
    };
    for (const QString &type : known) {
        const QChar *c = type.constData();
        if (c[0].unicode() == uchar(bytes[0]) && c[1].unicode() == uchar(bytes[1])
            && c[2].unicode() == uchar(bytes[2]) && c[3].unicode() == uchar(bytes[3]))
            return type;
    }
    return QString::fromLatin1(bytes, 4);
}

// Boxes a file's top level holds; bytes of a tag behind the file read as anything else.
const QList<QByteArray> &fileLevelTypes()
{
    static const QList<QByteArray> types{"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid",
                                         "moof", "mfra", "meta", "udta", "pdin", "sidx", "styp"};
    return types;
}

} // namespace

Mp4StreamIo *Mp4StreamIo::instance()
{
    static Mp4StreamIo *const io = new Mp4StreamIo();
    return io;
}

// Box tree

QList<Mp4Box *> Mp4StreamIo::parseBoxes(IoStream *stream, qint64 length, const QString &parentType,
                                        QObject *parent)
{
    return parseBoxes(stream, length, parentType, parent, 0);
}

QList<Mp4Box *> Mp4StreamIo::parseBoxes(IoStream *stream, qint64 length, const QString &parentType,
                                        QObject *parent, int depth)
{
    // The boxes go into a container of their own first, so that a parse that fails takes
    // them all with it.
    QObject local;
    auto *container = new Mp4Box(parentType, QByteArray(), &local);
    parseInto(stream, length, container, depth);
    const QList<Mp4Box *> boxes = container->children;
    container->children.clear();
    for (Mp4Box *box : boxes)
        box->setParent(parent);
    return boxes;
}

void Mp4StreamIo::parseInto(IoStream *stream, qint64 length, Mp4Box *container, int depth, bool leavePictures)
{
    if (depth > maximumDepth)
        throw Exception(NestingTooDeep, {stream->displayName(), container->type, stream->pos()});
    const bool inItemList = container->type == QLatin1String("ilst");
    // The item list that a rewrite replaces: root, moov, udta, meta, ilst, covr.
    const bool inReplacedPictures = leavePictures && depth == 5 && container->type == QLatin1String("covr")
        && isPath(container, {"ilst", "meta", "udta", "moov"});
    const qint64 end = stream->pos() + length;
    for (;;) {
        const qint64 start = stream->pos();
        if (start + 8 > end)
            break;
        char header[8];
        stream->read(header, 8);
        qint64 size = qFromBigEndian<quint32>(header);
        const QString type = boxType(header + 4);
        int headerSize = 8;
        if (size == 1) {
            if (stream->pos() + 8 > end)
                break;
            char large[8];
            stream->read(large, 8);
            const quint64 value = qFromBigEndian<quint64>(large);
            size = value > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(value);
            headerSize = 16;
        } else if (size == 0) {
            size = stream->size() - start;
        }
        // Every box must hold its own header, or the parser would stand still or go back.
        if (size < headerSize)
            throw Exception(BoxSizeTooSmall, {stream->displayName(), type, start, size});
        if (size > end - start) {
            // What it claims beyond the box or file that holds it is not there to read. Behind
            // the last box of a file stand bytes of its own (a loose tag) only when they are no
            // box of a file.
            if (depth > 0)
                ReadDamage::note(BoxPastEnd, {stream->displayName(), type, start, size, end - start});
            else if (fileLevelTypes().contains(QByteArray(header + 4, 4)))
                ReadDamage::note(BoxCutShort, {stream->displayName(), type, start, size, end - start});
            size = end - start;
        }
        const qint64 payload = size - headerSize;

        const char *fourcc = header + 4;
        const int prefix = prefixLength(fourcc, inItemList);
        if (isPlainContainer(fourcc)) {
            auto *box = new Mp4Box(type, QByteArray(), true, start, size, headerSize, container);
            container->children.append(box);
            parseInto(stream, payload, box, depth + 1, leavePictures);
        } else if (prefix >= 0) {
            // A prefix longer than the payload is cut to it: nothing is read past the box.
            const QByteArray data = stream->readBytes(qMin<qint64>(prefix, payload));
            auto *box = new Mp4Box(type, data, true, start, size, headerSize, container);
            container->children.append(box);
            parseInto(stream, payload - data.size(), box, depth + 1, leavePictures);
        } else if (isNotLoaded(fourcc)
                   || (inReplacedPictures && payload > leftPictureSize && isType(fourcc, "data"))) {
            container->children.append(
                new Mp4Box(type, QByteArray(), false, start, size, headerSize, container));
        } else {
            if (payload > Mp4Box::maximumLoadSize)
                throw Exception(Mp4Box::PayloadTooLarge, {stream->displayName(), size, start});
            container->children.append(
                new Mp4Box(type, stream->readBytes(payload), true, start, size, headerSize, container));
        }
        stream->seek(start + size);
    }
}

namespace {

void collectBoxes(const Mp4Box *root, QStringView path, QList<Mp4Box *> &result)
{
    const QStringView type = path.first(4);
    for (Mp4Box *child : root->children) {
        if (child->type != type)
            continue;
        if (path.size() < 5)
            result.append(child);
        else if (path.size() >= 9)
            collectBoxes(child, path.sliced(5), result);
    }
}

} // namespace

QList<Mp4Box *> Mp4StreamIo::findBoxes(const Mp4Box *root, const QString &path)
{
    QList<Mp4Box *> result;
    if (!root || path.size() < 4)
        return result;
    collectBoxes(root, path, result);
    return result;
}

void Mp4StreamIo::removeBoxes(Mp4Box *root, const QList<Mp4Box *> &boxes)
{
    for (int i = root->children.size() - 1; i >= 0; --i) {
        if (boxes.contains(root->children.at(i)))
            root->removeChild(i);
        else
            removeBoxes(root->children.at(i), boxes);
    }
}

Mp4Box *Mp4StreamIo::makeFreeBox(qint64 size, QObject *parent)
{
    if (size < 8 || size - 8 > qint64(0xFFFFFFFF))
        throw Exception(Mp4Box::InvalidFreeBoxSize, {size});
    auto *box = new Mp4Box(QStringLiteral("free"), QByteArray(size - 8, '\0'), parent);
    box->headerSize = 8;
    box->size = box->data.size() + 8;
    return box;
}

// File structure

Mp4Box *Mp4StreamIo::parseFile(IoStream *stream, QObject *parent, bool leavePictures)
{
    QObject local;
    auto *root = new Mp4Box(QString(), QByteArray(), &local);
    parseInto(stream, stream->size() - stream->pos(), root, 0, leavePictures);
    checkFileType(stream, root);
    root->setParent(parent);
    return root;
}

void Mp4StreamIo::checkFileType(IoStream *stream, const Mp4Box *root)
{
    static const QStringList brands = {"M4A ", "M4B ", "M4P ", "F4A ", "F4B ", "MSNV", "NDAS",
                                       "isom", "iso2", "iso3", "mp41", "mp42", "avc1"};
    const QList<Mp4Box *> types = findBoxes(root, QStringLiteral("ftyp"));
    if (types.isEmpty())
        throw Exception(NoFileTypeBox, {stream->displayName()});
    const QString brand = QString::fromLatin1(types.first()->data.left(4));
    if (!brands.contains(brand))
        throw Exception(UnknownBrand, {stream->displayName(), brand});
}

Mp4Box *Mp4StreamIo::createBoxPath(IoStream *stream, Mp4Box *root, const QString &path, int &addedBytes)
{
    addedBytes = 0;
    if (path.size() < 4)
        throw Exception(BoxPathTooShort, {stream->displayName(), path});
    if (!findBoxes(root, path).isEmpty())
        throw Exception(BoxPathExists, {stream->displayName(), path});
    QList<Mp4Box *> level = {root};
    for (int length = 4; length <= path.size(); length += 5) {
        const QList<Mp4Box *> previous = level;
        level = findBoxes(root, path.left(length));
        if (!level.isEmpty())
            continue;
        const QString type = path.mid(length - 4, 4);
        const bool meta = type == QLatin1String("meta");
        auto *box = new Mp4Box(type, meta ? QByteArray(4, '\0') : QByteArray());
        addedBytes += 8 + box->data.size();
        if (meta) {
            QByteArray handler(26, '\0');
            memcpy(handler.data() + 8, "mdirappl", 8);
            box->appendChild(new Mp4Box(QStringLiteral("hdlr"), handler));
            addedBytes += 8 + handler.size();
        }
        previous.first()->appendChild(box);
        level = {box};
    }
    return level.first();
}

void Mp4StreamIo::shiftChunkOffsets(IoStream *stream, Mp4Box *root, const QList<Mp4Box *> &mediaBoxes)
{
    shiftChunkOffsetTables(stream, findBoxes(root, QStringLiteral("moov.trak.mdia.minf.stbl.stco")),
                           mediaBoxes, false);
    shiftChunkOffsetTables(stream, findBoxes(root, QStringLiteral("moov.trak.mdia.minf.stbl.co64")),
                           mediaBoxes, true);
}

void Mp4StreamIo::shiftChunkOffsetTables(IoStream *stream, const QList<Mp4Box *> &tables,
                                         const QList<Mp4Box *> &mediaBoxes, bool wide)
{
    const int width = wide ? 8 : 4;
    for (Mp4Box *table : tables) {
        QByteArray bytes = table->data;
        const quint32 count = bytes.size() >= 8 ? qFromBigEndian<quint32>(bytes.constData() + 4) : 0;
        if (bytes.size() < 8 || qint64(bytes.size()) < 8 + qint64(count) * width)
            throw Exception(ChunkOffsetTableShort, {stream->displayName(), table->type});
        uchar *entries = reinterpret_cast<uchar *>(bytes.data()) + 8;
        for (quint32 i = 0; i < count; ++i) {
            uchar *p = entries + qint64(i) * width;
            const qint64 entry =
                wide ? qint64(qFromBigEndian<quint64>(p)) : qint64(qFromBigEndian<quint32>(p));
            const Mp4Box *home = nullptr;
            // The box whose range as parsed holds the entry; its payload length never changes.
            for (const Mp4Box *box : mediaBoxes) {
                if (box->offset >= 0 && entry >= box->offset
                    && entry < box->offset + box->headerSize + box->payloadSize()) {
                    home = box;
                    break;
                }
            }
            if (!home)
                continue;
            const qint64 shifted =
                entry + (home->newOffset + home->currentHeaderSize()) - (home->offset + home->headerSize);
            if (shifted == entry)
                continue;
            if (shifted < 0 || (!wide && shifted > qint64(0xFFFFFFFF)))
                throw Exception(ChunkOffsetOutOfRange, {stream->displayName(), table->type, shifted});
            if (wide)
                qToBigEndian<quint64>(quint64(shifted), p);
            else
                qToBigEndian<quint32>(quint32(shifted), p);
        }
        table->setData(bytes);
    }
}

QList<int> Mp4StreamIo::mpeg4SamplingFrequencies()
{
    static const QList<int> frequencies = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};
    return frequencies;
}

// Writing

namespace {

bool isFragmented(const Mp4Box *root)
{
    return !Mp4StreamIo::findBoxes(root, QStringLiteral("moof")).isEmpty()
        || !Mp4StreamIo::findBoxes(root, QStringLiteral("mfra")).isEmpty()
        || !Mp4StreamIo::findBoxes(root, QStringLiteral("moov.mvex")).isEmpty();
}

// The top-level box that holds box.
const Mp4Box *topLevelBox(const Mp4Box *root, const Mp4Box *box)
{
    while (box && box->parent() != root)
        box = static_cast<const Mp4Box *>(box->parent());
    return box;
}

// A payload that stays in the source stream, and the bytes written in front of it.
struct KeptPayload {
    QByteArray before;
    qint64 source = 0;
    qint64 length = 0;
    bool zero = false;
};

// The length of each run collectPieces makes of a laid-out box: the bytes in front of a
// payload left in the stream, and those behind the last.
void measureRuns(const Mp4Box *box, qint64 &run, QList<qint64> &runs)
{
    run += box->newHeaderSize >= 0 ? box->newHeaderSize : (box->size >= Mp4Box::largeSizeLimit ? 16 : 8);
    if (!box->loaded) {
        runs.append(std::exchange(run, 0));
        return;
    }
    run += box->data.size() + box->tail.size();
    for (const Mp4Box *child : box->children)
        measureRuns(child, run, runs);
}

// Appends the box to run; each payload left in the stream ends the run, and the next one
// starts with the room runs (from measureRuns) gives it.
void collectPieces(const Mp4Box *box, QByteArray &run, QList<KeptPayload> &kept, const QList<qint64> &runs)
{
    box->appendHeader(run);
    if (box->loaded) {
        run += box->data;
        run += box->tail;
        for (const Mp4Box *child : box->children)
            collectPieces(child, run, kept, runs);
        return;
    }
    KeptPayload piece;
    piece.before = std::exchange(run, QByteArray());
    run.reserve(runs.value(kept.size() + 1));
    piece.source = box->offset + box->headerSize;
    piece.length = box->payloadSize();
    // Free space that moves is cleared, so that no stale bytes travel with it.
    piece.zero = box->type != QLatin1String("mdat") && box->newOffset + box->newHeaderSize != piece.source;
    kept.append(piece);
}

} // namespace

void Mp4StreamIo::writeLayout(IoStream *stream, const Mp4Box *root, qint64 start)
{
    // The bytes between two kept payloads go into one array each, sized at once.
    QList<qint64> runs;
    qint64 last = 0;
    for (const Mp4Box *box : root->children)
        measureRuns(box, last, runs);
    runs.append(last);
    QByteArray run;
    run.reserve(runs.first());
    QList<KeptPayload> kept;
    for (const Mp4Box *box : root->children)
        collectPieces(box, run, kept, runs);

    // Everything between two kept payloads is replaced in one step; replace moves the rest
    // of the stream in bounded blocks, so the payloads are never held in memory.
    const qint64 sourceEnd = stream->size();
    // The room the file needs on the way is made before the first byte changes.
    qint64 growth = 0;
    qint64 mostGrowth = 0;
    qint64 measured = start;
    for (const KeptPayload &piece : std::as_const(kept)) {
        growth += piece.before.size() - (piece.source - measured);
        mostGrowth = qMax(mostGrowth, growth);
        measured = piece.source + piece.length;
    }
    growth += run.size() - qMax<qint64>(0, sourceEnd - measured);
    stream->reserve(qMax(mostGrowth, growth));

    qint64 sourceCursor = start; // first source byte not dealt with yet
    qint64 position = start;     // where that byte stands in the stream now
    for (const KeptPayload &piece : std::as_const(kept)) {
        Q_ASSERT(piece.source >= sourceCursor);
        stream->seek(position);
        stream->replace(piece.source - sourceCursor, piece.before);
        position += piece.before.size();
        if (piece.zero) {
            stream->seek(position);
            stream->fill('\0', piece.length);
        }
        position += piece.length;
        sourceCursor = piece.source + piece.length;
    }
    stream->seek(position);
    stream->replace(qMax<qint64>(0, sourceEnd - sourceCursor), run);
    position += run.size();
    stream->resize(position);
    stream->seek(position);
}

void Mp4StreamIo::refuseIncomplete(IoStream *stream, const Mp4Box *root)
{
    // A file cut short keeps the sizes its boxes declare: a rewrite would write the cut ones,
    // and what recovers such a file goes by them.
    for (const Mp4Box *box : root->children) {
        if (box->offset < 0 || !fileLevelTypes().contains(box->type.toLatin1()))
            continue;
        const QByteArray header = stream->readBytesAt(box->offset, box->headerSize);
        const qint64 declared = box->headerSize == 16
            ? qint64(qFromBigEndian<quint64>(header.constData() + 8))
            : qint64(qFromBigEndian<quint32>(header.constData()));
        if (declared > box->size)
            throw Exception(
                BoxCutShort,
                {stream->displayName(), box->type, box->offset, declared, stream->size() - box->offset});
    }
    // The tag lives in the movie box, which a file cut short before its end was written lacks.
    if (findBoxes(root, QStringLiteral("moov")).isEmpty())
        throw Exception(NoMovieBox, {stream->displayName()});
}

void Mp4StreamIo::loadBlankPictures(IoStream *stream, const Mp4Box *itemList)
{
    QList<Mp4Box *> left;
    bool blank = false;
    for (const Mp4Box *itemBox : itemList->children) {
        if (itemBox->type != QLatin1String("covr"))
            continue;
        for (Mp4Box *child : itemBox->children) {
            if (child->type != QLatin1String("data"))
                continue;
            if (!child->loaded) {
                // A picture begins with its signature, never with a blank: one byte tells.
                char first = 0;
                stream->seek(child->offset + child->headerSize + 8);
                stream->read(&first, 1);
                if (!isBlankChar(first)) {
                    left.append(child);
                    continue;
                }
                child->loadData(stream);
            }
            blank = blank
                || (child->data.size() >= 8
                    && std::all_of(child->data.cbegin() + 8, child->data.cend(), isBlankChar));
        }
    }
    // Blanks go back among the values of their key: then every picture compares whole.
    if (blank) {
        for (Mp4Box *child : std::as_const(left))
            child->loadData(stream);
    }
}

void Mp4StreamIo::rewriteFile(IoStream *stream, const Mp4Settings &padding,
                              const std::function<void(Mp4Box *)> &fillItemList,
                              const std::function<void(const Mp4Box *)> &readOldItemList)
{
    const qint64 start = stream->pos();
    QObject local;
    // The old item list goes: its pictures are not read.
    Mp4Box *root = parseFile(stream, &local, true);
    refuseIncomplete(stream, root);

    QList<Mp4Box *> obsolete;
    for (const char *path : {"free", "moov.free", "moov.udta.free", "moov.udta.meta.free",
                             "moov.udta.meta.ilst", "moov.udta.meta.ID32", "moov.udta.meta.id32"})
        obsolete += findBoxes(root, QString::fromLatin1(path));
    if (readOldItemList) {
        for (const Mp4Box *box : std::as_const(obsolete)) {
            if (box->type == QLatin1String("ilst"))
                readOldItemList(box);
        }
    }

    const QList<Mp4Box *> mediaBoxes = findBoxes(root, QStringLiteral("mdat"));
    Mp4Box *media = mediaBoxes.value(0);
    qint64 freeBefore = 0;
    if (media) {
        for (const Mp4Box *box : std::as_const(obsolete))
            if (box->offset < media->offset)
                freeBefore += box->size;
    }
    removeBoxes(root, obsolete);

    int addedBytes = 0;
    Mp4Box *itemList = nullptr;
    if (fillItemList) {
        itemList = createBoxPath(stream, root, QStringLiteral("moov.udta.meta.ilst"), addedBytes);
        fillItemList(itemList);
    }

    if (media) {
        // The item list lies before the media data when its top-level box does.
        const bool listBeforeMedia =
            itemList && root->children.indexOf(topLevelBox(root, itemList)) < root->children.indexOf(media);
        qint64 needed = 0;
        if (listBeforeMedia) {
            // addedBytes counts the new item list's header already.
            qint64 position = 0;
            needed = addedBytes + itemList->layout(position) - itemList->newHeaderSize;
        }
        const qint64 leftover = freeBefore - needed;
        // A free box has an 8-byte header: a smaller leftover cannot be one.
        const qint64 freeSize = paddingWithHeader(
            leftover > 0 && leftover < 8 ? padding.preferredPaddingSize : paddingSize(leftover, padding), 8);
        if (freeSize > 0) {
            Mp4Box *free = makeFreeBox(freeSize, &local);
            if (listBeforeMedia) {
                const QList<Mp4Box *> metas = findBoxes(root, QStringLiteral("moov.udta.meta"));
                if (metas.isEmpty())
                    throw Exception(NoMetaForPadding, {stream->displayName()});
                metas.first()->appendChild(free);
            } else {
                root->insertChild(root->children.indexOf(media), free);
            }
        }
    }

    qint64 position = start;
    for (Mp4Box *box : std::as_const(root->children))
        box->layout(position);

    // Fragments locate their data by absolute positions that are not rewritten here.
    if (isFragmented(root)) {
        for (const Mp4Box *box : std::as_const(root->children)) {
            if (box->offset >= 0 && box->type != QLatin1String("moov")
                && (box->newOffset != box->offset || box->newHeaderSize != box->headerSize))
                throw Exception(FragmentedDataMoves, {stream->displayName()});
        }
    }
    shiftChunkOffsets(stream, root, mediaBoxes);

    // Nothing was written so far: every failure above leaves the file as it was.
    writeLayout(stream, root, start);
}

// Tags

QList<AudioTag *> Mp4StreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                        const TaggingSettings *settings, QObject *parent)
{
    if (!tagTypes.isEmpty() && !tagTypes.contains(TagType::Mp4))
        return {};
    QObject local;
    const qint64 start = stream->pos();
    const Mp4Box *root = parseFile(stream, &local);
    rememberAudioProperties(stream, start, root);
    const QList<Mp4Box *> media = findBoxes(root, QStringLiteral("mdat"));
    QList<AudioTag *> result;
    if (AudioTag *tag = readItemList(stream, root, &local))
        result.append(tag);

    // ID3v2 tags in "ID32" boxes: version and flags, a packed language, then the whole tag.
    const QList<Mp4Box *> id3Boxes = findBoxes(root, QStringLiteral("moov.udta.meta.ID32"))
        + findBoxes(root, QStringLiteral("moov.udta.meta.id32"));
    for (const Mp4Box *box : id3Boxes) {
        if (box->data.size() <= 6)
            continue;
        try {
            const qint64 tagOffset = box->offset + box->headerSize + 6;
            AudioTag *tag = Id3Chunk::read(box->data.mid(6), tagOffset, stream,
                                           settings ? settings : &TaggingSettings::defaults(), &local);
            if (!tag || tag->itemList().isEmpty())
                continue;
            if (media.isEmpty())
                tag->tagInfo()->values.remove(TagInfo::PrependedKey);
            else
                tag->tagInfo()->values.insert(TagInfo::PrependedKey, box->offset < media.first()->offset);
            result.append(tag);
        } catch (const Exception &) {
            // The others still give their tags; this one's values are not there to be saved.
            ReadDamage::note(Id3BoxUnreadable, {stream->displayName(), box->offset});
        }
    }
    for (AudioTag *tag : std::as_const(result))
        tag->setParent(parent);
    return result;
}

AudioTag *Mp4StreamIo::readItemList(IoStream *stream, const Mp4Box *root, QObject *parent)
{
    auto *tag = new AudioTag(parent);
    const QList<Mp4Box *> lists = findBoxes(root, QStringLiteral("moov.udta.meta.ilst"));
    // The names of the artists box go behind those of the artist box: the first artist is
    // the one the artist box holds, whichever box stands first.
    QList<const Mp4Box *> artistsBoxes;
    for (const Mp4Box *list : lists) {
        for (const Mp4Box *itemBox : list->children) {
            if (isArtistsBox(itemBox))
                artistsBoxes.append(itemBox);
            else
                readItemBox(stream, itemBox, tag);
        }
    }
    for (const Mp4Box *itemBox : std::as_const(artistsBoxes))
        readItemBox(stream, itemBox, tag);
    if (tag->itemList().isEmpty()) {
        delete tag;
        return nullptr;
    }

    // No raw bytes: the writer builds the item list from the items, and a copy of the
    // pictures' boxes would double what the tag keeps.
    auto *info = new TagInfo();
    qint64 offset = -1;
    qint64 size = 0;
    for (const Mp4Box *list : lists) {
        offset = offset < 0 ? list->offset : qMin(offset, list->offset);
        size += list->size;
    }
    info->values.insert(TagInfo::TagTypeKey, int(TagType::Mp4));
    info->values.insert(TagInfo::OffsetKey, offset);
    info->values.insert(TagInfo::SizeKey, int(qMin<qint64>(size, std::numeric_limits<int>::max())));
    const QList<Mp4Box *> media = findBoxes(root, QStringLiteral("mdat"));
    if (!media.isEmpty())
        info->values.insert(TagInfo::PrependedKey, offset < media.first()->offset);
    tag->setTagInfo(info);
    return tag;
}

namespace {
// The text data and every data of the keys that held a blank value, for a later write of the
// file (TaggingSettings::replacedTexts): no pictures.
QList<std::pair<QString, QString>> storedDataTexts(const QList<std::pair<QString, QByteArray>> &data)
{
    QSet<QString> keys;
    for (const auto &[key, payload] : data) {
        if (Mp4StreamIo::isBlankPayload(payload))
            keys.insert(key);
    }
    const auto isText = [](const QByteArray &payload) {
        return payload.size() >= 8 && (qFromBigEndian<quint32>(payload.constData()) & 0xFFFFFF) == 1
            && payload.at(0) == 0;
    };
    QList<std::pair<QString, QByteArray>> kept;
    for (const auto &[key, payload] : data) {
        if (keys.contains(key)
            || (isText(payload) && payload.size() <= StoredFieldNames::maximumHandedOnSize))
            kept.append({key, payload});
    }
    return StoredFieldNames::bytesAsTexts(kept);
}
} // namespace

void Mp4StreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                            const TaggingSettings *settings)
{
    if (!tagTypes.isEmpty() && !tagTypes.contains(TagType::Mp4))
        return;
    // A number or date nobody changed holds what the item list held of it.
    QObject local;
    tag = UnchangedFields::withHeldNumbers(tag, TagType::Mp4, &local);
    std::function<void(Mp4Box *)> fill;
    StoredFieldNames stored;
    QList<std::pair<QString, QByteArray>> replaced;
    QHash<QString, QList<QByteArray>> storedFreeform;
    QStringList storedOrder;
    if (tag) {
        fill = [&](Mp4Box *itemList) {
            // The names and texts of the lists the file held before the saves since it was loaded.
            QList<StoredFieldNames> earlier;
            if (settings) {
                for (const QList<std::pair<QString, QString>> &texts : settings->earlierTexts)
                    addStoredNames(StoredFieldNames::textsAsBytes(texts), earlier.emplace_back());
            }
            const QMap<int, QList<TagItem *>> byType = tag->itemsByType();
            for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
                try {
                    writeItemBoxes(itemList, tag, settings, it.key(), it.value(), stored, earlier);
                } catch (const Exception &) {
                    // That item type is left out; the others are written.
                }
            }
            // The freeform values take their stored order first; the blanks then go back
            // between them.
            dropReplacedUnreadData(stream, itemList, tag, replaced);
            joinFreeformBoxes(itemList, storedFreeform);
            putBackBlankData(itemList, replaced);
            // Blanks of a name whose values an undo gave back come from the newest list the
            // file held before in which they stood beside those values.
            if (settings) {
                for (const QList<std::pair<QString, QString>> &texts : settings->earlierTexts)
                    putBackBlankData(itemList, StoredFieldNames::textsAsBytes(texts));
                if (settings->replacedTexts)
                    *settings->replacedTexts = storedDataTexts(replaced);
            }
            // Players read meaning into the order (a gapless trim goes to the stream made
            // last): the items stay where the file held them.
            keepItemOrder(itemList, storedOrder);
        };
    }
    rewriteFile(stream, (settings ? *settings : TaggingSettings::defaults()).mp4, fill,
                [&](const Mp4Box *itemList) {
                    addStoredNames(itemList, stored);
                    loadBlankPictures(stream, itemList);
                    replaced += itemData(itemList);
                    addStoredFreeformData(itemList, storedFreeform);
                    storedOrder += itemOrder(itemList);
                });
}

void Mp4StreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}

QList<std::pair<qint64, qint64>> Mp4StreamIo::audioRanges(IoStream *stream, qint64 end)
{
    QObject local;
    const Mp4Box *root = parseFile(stream, &local);
    QList<std::pair<qint64, qint64>> ranges;
    for (const Mp4Box *table : findBoxes(root, QStringLiteral("moov.trak.mdia.minf.stbl"))) {
        for (const Mp4Box *box : table->children) {
            if (box->type != QLatin1String("stco") && box->type != QLatin1String("co64") && box->offset >= 0)
                ranges.append({box->offset, box->offset + box->size});
        }
    }
    // What is played of the samples: the edit list whole, and the durations and time scales
    // of the track and media headers (from the field after their creation and modification
    // times, which a program may set anew without changing what plays).
    for (const Mp4Box *box : findBoxes(root, QStringLiteral("moov.trak.edts"))) {
        if (box->offset >= 0)
            ranges.append({box->offset, box->offset + box->size});
    }
    QList<Mp4Box *> headers = findBoxes(root, QStringLiteral("moov.trak.tkhd"));
    headers += findBoxes(root, QStringLiteral("moov.trak.mdia.mdhd"));
    for (const Mp4Box *box : std::as_const(headers)) {
        const qint64 payload = box->offset + box->headerSize;
        if (box->offset < 0 || box->size - box->headerSize < 1)
            continue;
        const QByteArray version = stream->readBytesAt(payload, 1);
        if (version.isEmpty())
            continue;
        const qint64 from = payload + (quint8(version.at(0)) == 1 ? 20 : 12);
        if (from < box->offset + box->size)
            ranges.append({from, box->offset + box->size});
    }
    const QList<Mp4Box *> media = findBoxes(root, QStringLiteral("mdat"));
    qint64 mediaBytes = 0;
    for (const Mp4Box *box : media) {
        const qint64 last = std::min(end, box->offset + box->size);
        const qint64 first = box->offset + box->headerSize;
        if (last > first) {
            ranges.append({first, last});
            mediaBytes += last - first;
        }
    }
    // No samples, no audio to compare.
    if (mediaBytes == 0)
        return {};
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

qint64 Mp4StreamIo::containerEnd(IoStream *stream)
{
    const QList<QByteArray> &topLevelTypes = fileLevelTypes();
    const qint64 size = stream->size();
    qint64 position = stream->pos();
    qint64 end = -1;
    while (size - position >= 8) {
        const QByteArray header = stream->readBytesAt(position, 8);
        qint64 boxSize = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        int headerSize = 8;
        if (boxSize == 1) {
            if (size - position < 16)
                break;
            const quint64 large = qFromBigEndian<quint64>(stream->readBytesAt(position + 8, 8).constData());
            if (large > quint64(std::numeric_limits<qint64>::max() - position))
                break;
            boxSize = qint64(large);
            headerSize = 16;
        } else if (boxSize == 0) {
            // The last box runs to the end of the file.
            return size;
        }
        if (boxSize < headerSize)
            break;
        if (boxSize > size - position) {
            if (topLevelTypes.contains(type))
                end = position + boxSize;
            break;
        }
        position += boxSize;
        end = position;
    }
    return end;
}
