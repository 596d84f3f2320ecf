#include "libtagging/xiph/oggstreamio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/byteview.h"
#include "libcore/log/logger.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/ioggaudiostreamio.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/oggpage.h"
#include "libtagging/xiph/opusstreamio.h"
#include "libtagging/xiph/speexstreamio.h"
#include "libtagging/xiph/vorbiscommenttagio.h"
#include "libtagging/xiph/vorbisstreamio.h"

#include <QtEndian>

#include <climits>

namespace {

bool handlesVorbisComments(const QList<int> &tagTypes)
{
    return tagTypes.isEmpty() || tagTypes.contains(TagType::VorbisComment);
}

const QList<IOggAudioStreamIo *> &codecs()
{
    static const QList<IOggAudioStreamIo *> all = {OpusStreamIo::instance(), VorbisStreamIo::instance(),
                                                   FlacStreamIo::instance(), SpeexStreamIo::instance()};
    return all;
}

// The codec's header: every page from the reading position through the header's end,
// and the packets of the chosen logical stream.
struct Header {
    IOggAudioStreamIo *codec = nullptr;
    quint32 serial = 0;
    QList<OggPage *> pages;
    QList<OggPage *> serialPages;
    QList<QByteArray> packets;
    qint64 end = 0;
};

// The header from the stream's position in one pass: the beginning-of-stream pages in front
// name the codec, and the pages read for that are already the first of the header.
Header readHeader(IoStream *stream, QObject *parent)
{
    Header header;
    QObject scratch;
    QList<OggPage *> pages;
    int completed = 0;
    while (stream->pos() < stream->size()) {
        OggPage *page = OggPage::read(stream, &scratch);
        if (!header.codec) {
            if (!page->isBeginOfStream())
                break;
            page->readData(stream);
            for (IOggAudioStreamIo *codec : codecs()) {
                if (page->data.startsWith(codec->magic())) {
                    header.codec = codec;
                    header.serial = page->serialNumber;
                    break;
                }
            }
            if (!header.codec) {
                // Another beginning-of-stream page: perhaps video, or a codec we do not know.
                page->data.clear();
                pages.append(page);
                continue;
            }
        } else if (page->serialNumber != header.serial) {
            stream->seek(page->endOffset());
            pages.append(page);
            continue;
        } else {
            page->readData(stream);
        }
        if (!header.codec->isHeaderPage(completed, page)) {
            delete page;
            break;
        }
        pages.append(page);
        completed += page->completedPacketCount();
    }
    if (!header.codec)
        throw Exception(OggStreamIo::NoKnownCodec, {stream->displayName()});
    while (!pages.isEmpty() && pages.last()->serialNumber != header.serial)
        delete pages.takeLast();
    if (!pages.isEmpty())
        stream->seek(pages.last()->endOffset());
    for (OggPage *page : std::as_const(pages))
        page->setParent(parent);
    header.pages = pages;
    header.end = stream->pos();
    header.serialPages = OggStreamIo::pagesOfSerial(header.pages, header.serial);
    header.packets = OggStreamIo::packetsFromPages(header.serialPages);
    return header;
}

// The header a read of tags found, kept for the audio properties that are measured next on
// the same opening of the file (bytes no one could have changed in between).
struct RememberedHeader {
    quint64 openingId = 0;
    qint64 start = -1;
    IOggAudioStreamIo *codec = nullptr;
    quint32 serial = 0;
    QList<QByteArray> packets;
    qint64 end = 0;
};
thread_local RememberedHeader lastHeader;

void rememberHeader(IoStream *stream, qint64 start, const Header &header)
{
    lastHeader = {};
    if (stream->openingId() == 0)
        return;
    lastHeader = {stream->openingId(), start, header.codec, header.serial, header.packets, header.end};
}

QByteArray lacingOf(const QByteArray &packet)
{
    QByteArray lacing(packet.size() / 255, char(255));
    lacing.append(char(packet.size() % 255));
    return lacing;
}

// Where the pages of the serial after the header stand. Every page header up to the end is
// checked before anything is written; a page that cannot be read ends the walk, and the
// bytes from there on stay as they are.
QList<qint64> laterPagesOfSerial(IoStream *stream, qint64 from, quint32 serial)
{
    QList<qint64> offsets;
    QObject scratch;
    stream->seek(from);
    while (stream->pos() < stream->size()) {
        const qint64 at = stream->pos();
        OggPage *page = nullptr;
        try {
            page = OggPage::read(stream, &scratch);
        } catch (Exception &) {
            Logger::warning(OggStreamIo::UnreadableTail, {stream->displayName(), at});
            break;
        }
        if (page->serialNumber == serial)
            offsets.append(at);
        stream->seek(page->endOffset());
        delete page;
    }
    return offsets;
}

// Walks a page's lacing: `ended(position, length)` for each packet that ends on the page, in
// bytes of its body. Answers the length so far of a packet going on on the next page.
template<typename Ended>
qsizetype walkLacing(const OggPage *page, Ended ended)
{
    qsizetype position = 0;
    qsizetype length = 0;
    for (const char value : page->segmentTable) {
        length += quint8(value);
        if (quint8(value) == 255)
            continue;
        ended(position, length);
        position += length;
        length = 0;
    }
    return length;
}

// The length of a packet that begins at position in the body of pages[index] with open bytes
// there and goes on on the pages after it, as far as their bodies hold it.
qsizetype spanningSize(const QList<OggPage *> &pages, qsizetype index, qsizetype position, qsizetype open)
{
    const auto held = [](const OggPage *page, qsizetype from, qsizetype length) {
        return qMax<qsizetype>(0, qMin(length, page->data.size() - qMin(from, page->data.size())));
    };
    qsizetype size = held(pages.at(index), position, open);
    for (qsizetype next = index + 1; next < pages.size(); ++next) {
        const OggPage *page = pages.at(next);
        qsizetype length = 0;
        bool ends = false;
        for (const char value : page->segmentTable) {
            length += quint8(value);
            if (quint8(value) < 255) {
                ends = true;
                break;
            }
        }
        size += held(page, 0, length);
        if (ends)
            break;
    }
    return size;
}

// The packets that end on the page, less one continued from an earlier page.
QList<QByteArray> completedPackets(const OggPage *page)
{
    QList<QByteArray> packets;
    bool skip = page->isContinued();
    walkLacing(page, [&](qsizetype position, qsizetype length) {
        if (!skip && position + length <= page->data.size())
            packets.append(page->data.mid(position, length));
        skip = false;
    });
    return packets;
}

// The 48 kHz samples an Opus packet decodes to, from its table-of-contents byte.
qint64 opusPacketSamples(const QByteArray &packet)
{
    if (packet.isEmpty())
        return 0;
    const quint8 toc = quint8(packet.at(0));
    const int config = toc >> 3;
    static const int silk[] = {480, 960, 1920, 2880};
    static const int hybrid[] = {480, 960};
    static const int celt[] = {120, 240, 480, 960};
    const int frameSamples = config < 12 ? silk[config % 4]
        : config < 16                    ? hybrid[config % 2]
                                         : celt[config % 4];
    int frames = 1;
    switch (toc & 3) {
    case 0:
        frames = 1;
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        frames = packet.size() >= 2 ? quint8(packet.at(1)) & 0x3F : 0;
        break;
    }
    return qint64(frames) * frameSamples;
}

// Where the playing time begins on the granule scale: 0 for a stream that starts there,
// later for one cut out of a longer stream, whose first audio page stands at a position
// beyond what its packets decode. Opus packets say their length; for Vorbis, whose lengths
// only the setup header tells, a page that holds more than its packets could decode at the
// long block size gives an estimate within a page.
qint64 playingStart(IOggAudioStreamIo *codec, const QList<QByteArray> &headerPackets,
                    const OggPage *firstPage)
{
    const QList<QByteArray> packets = completedPackets(firstPage);
    const qint64 first = firstPage->granulePosition;
    if (firstPage->isContinued() || packets.isEmpty() || first <= 0)
        return 0;
    if (codec == OpusStreamIo::instance()) {
        qint64 samples = 0;
        for (const QByteArray &packet : packets)
            samples += opusPacketSamples(packet);
        return qMax<qint64>(0, first - samples);
    }
    if (codec == VorbisStreamIo::instance() && !headerPackets.isEmpty()
        && headerPackets.first().size() > 28) {
        const quint8 sizes = quint8(headerPackets.first().at(28));
        const qint64 shortBlock = qint64(1) << (sizes & 0x0F);
        const qint64 longBlock = qint64(1) << (sizes >> 4);
        // The first audio packet of a stream only primes the decoder.
        const qint64 decoded = packets.size() - 1;
        if (first <= decoded * longBlock / 2)
            return 0;
        return first - decoded * (shortBlock + longBlock) / 4;
    }
    return 0;
}

// The pages as they go to the file: pages of other streams are copied as they stand.
QByteArray serializePages(IoStream *stream, const QList<OggPage *> &pages)
{
    qsizetype total = 0;
    for (const OggPage *page : pages)
        total += page->offset >= 0 ? page->headerSize + page->dataSize
                                   : OggPage::MinHeaderSize + page->segmentTable.size() + page->data.size();
    QByteArray bytes;
    bytes.reserve(total);
    for (const OggPage *page : pages) {
        if (page->offset >= 0) {
            const qsizetype at = bytes.size();
            bytes.resize(at + page->headerSize + page->dataSize);
            stream->readAt(page->offset, bytes.data() + at, page->headerSize + page->dataSize);
        } else {
            page->renderInto(bytes);
        }
    }
    return bytes;
}

void renumberPage(IoStream *stream, qint64 at, quint32 sequence)
{
    QObject scratch;
    stream->seek(at);
    OggPage *page = OggPage::read(stream, &scratch);
    page->readData(stream);
    page->sequenceNumber = sequence;
    stream->writeBytesAt(at, page->render());
}

} // namespace

OggStreamIo *OggStreamIo::instance()
{
    static OggStreamIo *const io = new OggStreamIo();
    return io;
}

QList<AudioTag *> OggStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes,
                                        const TaggingSettings *settings, QObject *parent)
{
    if (!handlesVorbisComments(tagTypes))
        return {};
    QObject scratch;
    const qint64 start = stream->pos();
    const Header header = readHeader(stream, &scratch);
    rememberHeader(stream, start, header);
    return header.codec->readTags(stream, header.packets, tagTypes, settings, parent);
}

void OggStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                            const TaggingSettings *settings)
{
    if (!handlesVorbisComments(tagTypes))
        return;
    QObject scratch;
    Header header = readHeader(stream, &scratch);
    if (header.serialPages.isEmpty())
        throw Exception(NoKnownCodec, {stream->displayName()});
    // The identification packet goes first onto the new pages: without its magic the
    // stream would no longer be known.
    if (header.packets.isEmpty() || !header.packets.first().startsWith(header.codec->magic()))
        throw Exception(NoKnownCodec, {stream->displayName()});
    header.codec->writeTags(stream, header.packets, tag, tagTypes, settings);
    if (header.packets.isEmpty())
        throw Exception(NoKnownCodec, {stream->displayName()});

    // The identification packet keeps a page of its own, the beginning-of-stream page.
    QList<OggPage *> newPages = pagesFromPackets({header.packets.first()}, header.serial, 0, 1, &scratch);
    // FLAC readers expect every metadata block to begin a page, as FLAC's own tools write them.
    newPages += pagesFromPackets(header.packets.mid(1), header.serial, 1, int(header.serialPages.size()) - 1,
                                 &scratch, header.codec == FlacStreamIo::instance());
    const QList<OggPage *> merged = mergePages(header.serial, header.pages, newPages, &scratch);

    checkSequenceNumbers(stream, header.pages, merged);
    if (merged.size() > header.pages.size())
        rewriteStream(stream, header.serial, header.pages, merged);
    else
        replacePages(stream, header.pages, merged);
}

void OggStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}

AudioProperties OggStreamIo::readAudioProperties(IoStream *stream, ICodecIo *)
{
    QObject scratch;
    const qint64 start = stream->pos();
    IOggAudioStreamIo *codec = nullptr;
    quint32 serial = 0;
    QList<QByteArray> packets;
    qint64 headerEnd = 0;
    if (lastHeader.openingId != 0 && lastHeader.openingId == stream->openingId()
        && lastHeader.start == start) {
        codec = lastHeader.codec;
        serial = lastHeader.serial;
        packets = lastHeader.packets;
        headerEnd = lastHeader.end;
        lastHeader = {};
    } else {
        const Header header = readHeader(stream, &scratch);
        codec = header.codec;
        serial = header.serial;
        packets = header.packets;
        headerEnd = header.end;
    }
    const qint64 size = stream->size();
    AudioProperties properties = codec->readAudioProperties(packets, size, size - headerEnd);
    if (properties.duration == 0) {
        // A damaged page costs the duration, not the other properties.
        double milliseconds = 0;
        qint64 first = 0;
        qint64 playing = 0;
        try {
            if (const OggPage *page = firstGranulePage(stream, headerEnd, serial, &scratch)) {
                first = page->granulePosition;
                playing = playingStart(codec, packets, page);
            }
        } catch (Exception &) {
        }
        try {
            bool ended = false;
            const qint64 last = lastGranulePosition(stream, serial, headerEnd, &ended);
            // No page ends the stream: the file holds only part of it.
            properties.cutShort = last > 0 && !ended;
            // A last position before the first is no end of this stream: no duration then.
            if (last < first)
                throw Exception::quiet();
            if (codec == OpusStreamIo::instance()) {
                // Opus counts 48 kHz samples whatever the input rate, and the pre-skip is
                // not played.
                const QByteArray &head = packets.value(0);
                const qint64 preSkip =
                    head.size() >= 12 ? qFromLittleEndian<quint16>(head.constData() + 10) : 0;
                if (last - playing > preSkip)
                    milliseconds = double(last - playing - preSkip) / 48.0;
            } else if (properties.sampleRate != 0 && last > playing) {
                // Granule positions count the samples from the start of the stream, whose
                // header pages stand at 0. The first audio page's position is where that
                // page ends, not where the audio begins.
                milliseconds = double(last - playing) / (properties.sampleRate / 1000.0);
            }
        } catch (Exception &) {
            milliseconds = 0;
        }
        properties.duration = int(qMin<double>(milliseconds, INT_MAX));
    }
    if (properties.bitrate == 0 && properties.duration != 0)
        properties.bitrate =
            int(qMin<double>(double(properties.audioSize) * 8 / (properties.duration / 1000.0), INT_MAX));
    return properties;
}

QList<int> OggStreamIo::supportedItemTypes() const
{
    return VorbisCommentTagIo::instance()->supportedItemTypes();
}

IOggAudioStreamIo *OggStreamIo::detectCodec(IoStream *stream, quint32 *serial)
{
    QObject scratch;
    while (stream->pos() < stream->size()) {
        OggPage *page = OggPage::read(stream, &scratch);
        if (!page->isBeginOfStream())
            break;
        page->readData(stream);
        for (IOggAudioStreamIo *codec : codecs()) {
            if (page->data.startsWith(codec->magic())) {
                *serial = page->serialNumber;
                return codec;
            }
        }
        // Another beginning-of-stream page: perhaps video, or a codec we do not know.
    }
    throw Exception(NoKnownCodec, {stream->displayName()});
}

QList<OggPage *> OggStreamIo::collectPages(IoStream *stream, IOggAudioStreamIo *codec, quint32 serial,
                                           QObject *parent)
{
    QObject scratch;
    QList<OggPage *> pages;
    int completed = 0;
    while (stream->pos() < stream->size()) {
        OggPage *page = OggPage::read(stream, &scratch);
        if (page->serialNumber != serial) {
            stream->seek(page->endOffset());
            pages.append(page);
            continue;
        }
        page->readData(stream);
        if (!codec->isHeaderPage(completed, page)) {
            delete page;
            break;
        }
        pages.append(page);
        completed += page->completedPacketCount();
    }
    while (!pages.isEmpty() && pages.last()->serialNumber != serial)
        delete pages.takeLast();
    if (!pages.isEmpty())
        stream->seek(pages.last()->endOffset());
    for (OggPage *page : std::as_const(pages))
        page->setParent(parent);
    return pages;
}

QList<OggPage *> OggStreamIo::headerPages(IoStream *stream, IOggAudioStreamIo *codec, quint32 serial,
                                          QObject *parent)
{
    return pagesOfSerial(collectPages(stream, codec, serial, parent), serial);
}

QList<OggPage *> OggStreamIo::pagesOfSerial(const QList<OggPage *> &pages, quint32 serial)
{
    QList<OggPage *> result;
    for (OggPage *page : pages) {
        if (page->serialNumber == serial)
            result.append(page);
    }
    return result;
}

QList<QByteArray> OggStreamIo::packetsFromPages(const QList<OggPage *> &pages)
{
    QList<QByteArray> packets;
    if (pages.isEmpty())
        return packets;
    // Nothing comes before a stream's first page: a continued flag there is damage, and
    // the codec was recognised by the magic at the start of its data.
    bool skipFirst = pages.first()->isContinued() && !pages.first()->isBeginOfStream();
    // A packet within one page is a slice of its body (the body itself when it fills the
    // page); one that spans pages is put together from its pieces. Lacing that promises
    // more than a body holds gives what is there.
    // A slice shares the page's body, and a piece is appended straight from it: a picture in
    // the comment packet is copied once, into the packet.
    QByteArray spanning;
    bool spans = false;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const OggPage *page = pages.at(index);
        const QByteArray &body = page->data;
        const auto pieceAt = [&body](qsizetype position, qsizetype length) {
            const qsizetype from = qMin(position, body.size());
            return midBytesView(body, from, qMin(length, body.size() - from));
        };
        qsizetype end = 0;
        const qsizetype open = walkLacing(page, [&](qsizetype position, qsizetype length) {
            if (skipFirst) {
                skipFirst = false;
            } else if (spans) {
                spanning += pieceAt(position, length);
                packets.append(spanning);
            } else {
                const qsizetype from = qMin(position, body.size());
                packets.append(keptBytes(body, from, qMin(length, body.size() - from)));
            }
            spanning.clear();
            spans = false;
            end = position + length;
        });
        if (open > 0) {
            // The packet goes on on the next page: its whole length is known from the lacing of
            // the pages ahead, so that it is put together in a buffer of its size.
            if (!spans)
                spanning.reserve(spanningSize(pages, index, end, open));
            spanning += pieceAt(end, open);
            spans = true;
        }
    }
    return packets;
}

QList<OggPage *> OggStreamIo::pagesFromPackets(const QList<QByteArray> &packets, quint32 serial,
                                               int firstSequence, int previousPageCount, QObject *parent,
                                               bool freshPagePerPacket)
{
    QObject scratch;
    // The lacing values of each page, cut either packet by packet (every packet starts a
    // page) or 255 values at a time across packets.
    bool onePerPage = freshPagePerPacket || previousPageCount >= packets.size();
    QList<QByteArray> lacings;
    for (const QByteArray &packet : packets) {
        lacings.append(lacingOf(packet));
        if (lacings.last().size() > 255 && !freshPagePerPacket)
            onePerPage = false;
    }
    QList<QByteArray> tables;
    if (onePerPage) {
        for (const QByteArray &lacing : std::as_const(lacings)) {
            for (qsizetype at = 0; at < lacing.size(); at += 255)
                tables.append(lacing.mid(at, 255));
        }
    } else {
        const QByteArray all = lacings.join();
        for (qsizetype at = 0; at < all.size(); at += 255)
            tables.append(all.mid(at, 255));
    }

    // Each page's body is cut from the packets where the last one stopped: a body within one
    // packet shares its bytes, and only one made of several packets' ends is copied.
    qsizetype packet = 0;
    qsizetype packetUsed = 0;
    const auto takeBody = [&](qsizetype size) {
        QByteArray body;
        while (size > 0 && packet < packets.size()) {
            const QByteArray &from = packets.at(packet);
            const qsizetype piece = qMin(size, from.size() - packetUsed);
            if (body.isEmpty() && piece == size) {
                body = sharedBytes(from, packetUsed, piece);
            } else {
                if (body.isEmpty())
                    body.reserve(size);
                body.append(from.constData() + packetUsed, piece);
            }
            packetUsed += piece;
            size -= piece;
            if (packetUsed == from.size()) {
                ++packet;
                packetUsed = 0;
            }
        }
        return body;
    };
    QList<OggPage *> pages;
    bool continued = false;
    int sequence = firstSequence;
    for (const QByteArray &table : std::as_const(tables)) {
        qsizetype bodySize = 0;
        for (const char value : table)
            bodySize += quint8(value);
        auto *page = new OggPage(&scratch);
        page->serialNumber = serial;
        page->sequenceNumber = quint32(sequence);
        page->setBeginOfStream(sequence == 0);
        page->setContinued(continued);
        page->setSegmentTable(table);
        page->setData(takeBody(bodySize));
        pages.append(page);
        continued = quint8(table.back()) == 255;
        ++sequence;
    }
    for (OggPage *page : std::as_const(pages))
        page->setParent(parent);
    return pages;
}

QList<OggPage *> OggStreamIo::mergePages(quint32 serial, const QList<OggPage *> &oldPages,
                                         const QList<OggPage *> &newPages, QObject *parent)
{
    QList<OggPage *> merged;
    qsizetype next = 0;
    for (OggPage *page : oldPages) {
        if (page->serialNumber != serial) {
            merged.append(page);
        } else if (next < newPages.size()) {
            merged.append(newPages[next++]);
        } else {
            // A page the header no longer needs: an empty page keeps the numbering.
            auto *filler = new OggPage(parent);
            filler->serialNumber = serial;
            filler->sequenceNumber = page->sequenceNumber;
            merged.append(filler);
        }
    }
    while (next < newPages.size())
        merged.append(newPages[next++]);
    return merged;
}

void OggStreamIo::checkSequenceNumbers(IoStream *stream, const QList<OggPage *> &oldPages,
                                       const QList<OggPage *> &newPages)
{
    const qsizetype common = qMin(oldPages.size(), newPages.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (newPages[i]->sequenceNumber != oldPages[i]->sequenceNumber)
            throw Exception(
                SequenceMismatch,
                {stream->displayName(), newPages[i]->sequenceNumber, oldPages[i]->sequenceNumber});
    }
}

void OggStreamIo::replacePages(IoStream *stream, const QList<OggPage *> &oldPages,
                               const QList<OggPage *> &newPages)
{
    if (oldPages.isEmpty())
        return;
    const qint64 start = oldPages.first()->offset;
    const qint64 oldEnd = oldPages.last()->endOffset();
    // Built whole before the first byte is written.
    const QByteArray bytes = serializePages(stream, newPages);
    stream->seek(start);
    stream->replace(oldEnd - start, bytes);
}

void OggStreamIo::rewriteStream(IoStream *stream, quint32 serial, const QList<OggPage *> &oldPages,
                                const QList<OggPage *> &newPages)
{
    if (oldPages.isEmpty())
        return;
    const qint64 start = oldPages.first()->offset;
    const qint64 oldEnd = oldPages.last()->endOffset();
    // Every later page header is read before anything is written.
    const QList<qint64> later = laterPagesOfSerial(stream, oldEnd, serial);
    const QByteArray bytes = serializePages(stream, newPages);
    stream->seek(start);
    stream->replace(oldEnd - start, bytes);

    // The later pages of the stream follow the header's new numbering; their granule
    // positions and flags stay.
    quint32 next = 0;
    for (const OggPage *page : newPages) {
        if (page->serialNumber == serial)
            next = page->sequenceNumber + 1;
    }
    const qint64 shift = qint64(bytes.size()) - (oldEnd - start);
    for (const qint64 at : later)
        renumberPage(stream, at + shift, next++);
}

qint64 OggStreamIo::firstGranulePosition(IoStream *stream, qint64 from, quint32 serial)
{
    QObject scratch;
    const OggPage *page = firstGranulePage(stream, from, serial, &scratch);
    return page ? page->granulePosition : 0;
}

OggPage *OggStreamIo::firstGranulePage(IoStream *stream, qint64 from, quint32 serial, QObject *parent)
{
    stream->seek(from);
    while (stream->pos() < stream->size()) {
        OggPage *page = OggPage::read(stream, parent);
        if (page->serialNumber == serial && page->granulePosition != -1) {
            page->readData(stream);
            return page;
        }
        stream->seek(page->endOffset());
        delete page;
    }
    return nullptr;
}

qint64 OggStreamIo::lastGranulePosition(IoStream *stream, quint32 serial, qint64 from, bool *ended)
{
    if (ended)
        *ended = false;
    // The scan runs backwards from the end, a small window at a time (the last page of a
    // stream mostly ends within a few kilobytes of the file's end), and the first intact page
    // of the serial with a position wins. Windows overlap by three bytes, so that a capture
    // pattern across their border is seen; a page that runs past its window is read whole.
    constexpr qint64 windowSize = 16 * 1024;
    const qint64 size = stream->size();
    from = qMax<qint64>(0, from);
    qint64 windowEnd = size;
    while (windowEnd - from >= 4) {
        const qint64 windowStart = qMax(from, windowEnd - windowSize);
        const QByteArray window = stream->readBytesAt(windowStart, windowEnd - windowStart);
        for (qsizetype i = window.size() - 4; i >= 0; --i) {
            if (window.at(i) != 'O' || qstrncmp(window.constData() + i, "OggS", 4) != 0)
                continue;
            const qint64 at = windowStart + i;
            if (size - at < OggPage::MinHeaderSize)
                continue;
            QObject scratch;
            const OggPage *page = OggPage::parse(window, i, &scratch);
            if (page) {
                if (page->serialNumber != serial || page->granulePosition == -1)
                    continue;
                if (OggPage::hasValidChecksum(window, i, page->headerSize + page->dataSize)) {
                    if (ended)
                        *ended = page->isEndOfStream();
                    return page->granulePosition;
                }
                continue;
            }
            if (windowEnd == size)
                continue; // cut short by the file's end, not by the window
            const QByteArray whole = stream->readBytesAt(at, qMin<qint64>(size - at, OggPage::MaxPageSize));
            page = OggPage::parse(whole, 0, &scratch);
            if (!page || page->serialNumber != serial || page->granulePosition == -1)
                continue;
            if (OggPage::hasValidChecksum(whole, 0, page->headerSize + page->dataSize)) {
                if (ended)
                    *ended = page->isEndOfStream();
                return page->granulePosition;
            }
        }
        if (windowStart == from)
            break;
        windowEnd = windowStart + 3;
    }
    return 0;
}

qint64 OggStreamIo::containerEnd(IoStream *stream)
{
    const qint64 size = stream->size();
    qint64 position = stream->pos();
    qint64 end = -1;
    // Only the headers are read; bytes that are no page header end the walk quietly.
    while (size - position >= OggPage::MinHeaderSize) {
        const QByteArray header = stream->readBytesAt(position, qMin<qint64>(size - position, 27 + 255));
        if (!header.startsWith("OggS") || header.at(4) != 0)
            break;
        const int count = quint8(header.at(26));
        if (header.size() < OggPage::MinHeaderSize + count)
            break;
        qint64 pageSize = OggPage::MinHeaderSize + count;
        for (int i = 0; i < count; ++i)
            pageSize += quint8(header.at(OggPage::MinHeaderSize + i));
        position += pageSize;
        end = position;
    }
    return end;
}
