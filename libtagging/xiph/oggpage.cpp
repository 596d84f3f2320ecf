/*
 * Turns Ogg pages into objects and back into bytes. Pages come in through read, which throws on a
 * bad page, or parse, which answers null; both take the fixed fields from one helper and add up
 * the lacing values to get the body's size. Neither loads the body or checks the checksum:
 * readData and hasValidChecksum do that on request. Rendering writes whatever the segment table
 * and data hold, so a page that was read needs its body loaded first.
 */
#include "libtagging/xiph/oggpage.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"

#include <QtEndian>

#include <array>
#include <memory>

namespace {

// The page checksum: CRC-32 with the polynomial 0x04C11DB7, most significant bit first, no
// reflection and no final XOR, taken eight bytes a step through derived tables (a bit at a
// time cost a tenth of a small file's save).
using CrcTables = std::array<std::array<quint32, 256>, 8>;

const CrcTables &crcTables()
{
    // Built on the first call; C++ makes the initialisation of a local static safe between
    // threads.
    static const CrcTables tables = [] {
        CrcTables t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 crc = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            t[0][i] = crc;
        }
        // Table k holds the effect of a byte that has k more bytes behind it: each step pushes the
        // entry of the table before through one zero byte.
        for (int k = 1; k < 8; ++k) {
            for (int i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
        }
        return t;
    }();
    return tables;
}

quint32 crcUpdate(quint32 crc, const char *data, qsizetype length)
{
    const CrcTables &t = crcTables();
    const auto *p = reinterpret_cast<const uchar *>(data);
    // The running checksum overlaps only the first four bytes, so it is XORed into high alone. The
    // first byte has seven behind it and goes through t[7], the last has none and goes through
    // t[0].
    while (length >= 8) {
        const quint32 high = crc ^ qFromBigEndian<quint32>(p);
        const quint32 low = qFromBigEndian<quint32>(p + 4);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF]
            ^ t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^ t[1][(low >> 8) & 0xFF] ^ t[0][low & 0xFF];
        p += 8;
        length -= 8;
    }
    // The last 0 to 7 bytes go one at a time. The result is the same however the data is split,
    // which lets pageChecksum feed a page in three pieces.
    while (length-- > 0)
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p++];
    return crc;
}

// The checksum of a page whose checksum field (bytes 22 to 25) reads as zeros.
quint32 pageChecksum(const char *page, qsizetype length)
{
    static constexpr char zeros[4] = {0, 0, 0, 0};
    // Zeros stand in for the stored field, so a page can be checked where it lies, without a copy
    // or a change. The length must be at least 26.
    quint32 crc = crcUpdate(0, page, 22);
    crc = crcUpdate(crc, zeros, 4);
    return crcUpdate(crc, page + 26, length - 26);
}

} // namespace

OggPage::OggPage(QObject *parent)
    : QObject(parent)
{
}

void OggPage::setContinued(bool on)
{
    headerType = on ? (headerType | Continued) : (headerType & ~Continued);
}

void OggPage::setBeginOfStream(bool on)
{
    headerType = on ? (headerType | BeginOfStream) : (headerType & ~BeginOfStream);
}

void OggPage::setSegmentTable(const QByteArray &lacing)
{
    // The header stores the number of values in a single byte.
    if (lacing.size() > 255)
        throw Exception(TooManyLacingValues, {int(lacing.size())});
    segmentTable = lacing;
    headerSize = MinHeaderSize + int(lacing.size());
    // A position that is already set stays when a packet ends here; only -1 becomes 0.
    if (completedPacketCount() > 0) {
        if (granulePosition == -1)
            granulePosition = 0;
    } else {
        granulePosition = -1;
    }
}

void OggPage::setData(const QByteArray &body)
{
    data = body;
    dataSize = int(body.size());
}

void OggPage::readData(IoStream *stream)
{
    // Needs offset, headerSize and dataSize as read leaves them; a page built in memory has offset
    // -1 and nothing to load.
    stream->seek(offset + headerSize);
    data = stream->readBytes(dataSize);
}

int OggPage::completedPacketCount() const
{
    int count = 0;
    for (const char value : segmentTable) {
        // A value below 255 ends a packet: 255, 10, 0, 255 completes two packets, of 265 and 0
        // bytes, and leaves a third open. Without the cast, a signed char would turn 255 into -1
        // and count it as an end.
        if (quint8(value) < 255)
            ++count;
    }
    return count;
}

namespace {

// Fills the fixed header fields from the 27 bytes at data; false without the capture
// pattern or with another version (version in *version).
enum class HeaderCheck { Ok, NoPattern, BadVersion };

// Both checks come before the first assignment, so a failure leaves the page's fields as they
// were.
HeaderCheck parseFixedHeader(OggPage *page, const char *data, int *version)
{
    if (qstrncmp(data, "OggS", 4) != 0)
        return HeaderCheck::NoPattern;
    *version = quint8(data[4]);
    if (*version != 0)
        return HeaderCheck::BadVersion;
    page->headerType = quint8(data[5]);
    page->granulePosition = qFromLittleEndian<qint64>(data + 6);
    page->serialNumber = qFromLittleEndian<quint32>(data + 14);
    page->sequenceNumber = qFromLittleEndian<quint32>(data + 18);
    page->checksum = qFromLittleEndian<quint32>(data + 22);
    return HeaderCheck::Ok;
}

} // namespace

OggPage *OggPage::read(IoStream *stream, QObject *parent)
{
    // The page has no parent until it is complete, so a throw on the way frees it here.
    auto page = std::make_unique<OggPage>();
    page->offset = stream->pos();
    char header[MinHeaderSize];
    stream->read(header, MinHeaderSize);
    int version = 0;
    switch (parseFixedHeader(page.get(), header, &version)) {
    case HeaderCheck::NoPattern:
        throw Exception(NoCapturePattern, {stream->displayName(), page->offset});
    case HeaderCheck::BadVersion:
        throw Exception(UnknownVersion, {stream->displayName(), version, page->offset});
    case HeaderCheck::Ok:
        break;
    }
    const int count = quint8(header[26]);
    page->segmentTable = stream->readBytes(count);
    page->headerSize = MinHeaderSize + count;
    page->dataSize = 0;
    for (const char value : std::as_const(page->segmentTable))
        page->dataSize += quint8(value);
    // The stream stands at the body now. Lacing of 255, 255, 10 asks for 520 bytes, and fewer left
    // in the stream means the page is cut short.
    if (stream->pos() + page->dataSize > stream->size())
        throw Exception(BodyPastEnd, {stream->displayName(), page->offset});
    page->setParent(parent);
    return page.release();
}

OggPage *OggPage::parse(const QByteArray &bytes, qsizetype at, QObject *parent)
{
    if (at < 0 || bytes.size() - at < MinHeaderSize)
        return nullptr;
    auto page = std::make_unique<OggPage>();
    int version = 0;
    if (parseFixedHeader(page.get(), bytes.constData() + at, &version) != HeaderCheck::Ok)
        return nullptr;
    const int count = quint8(bytes.at(at + 26));
    // The segment table must be whole before its values are added up.
    if (bytes.size() - at < MinHeaderSize + count)
        return nullptr;
    page->segmentTable = bytes.mid(at + MinHeaderSize, count);
    page->headerSize = MinHeaderSize + count;
    for (const char value : std::as_const(page->segmentTable))
        page->dataSize += quint8(value);
    if (bytes.size() - at < qsizetype(page->headerSize) + page->dataSize)
        return nullptr;
    // Counts from the start of bytes, which is a file position only if the buffer begins where the
    // file does.
    page->offset = at;
    page->setParent(parent);
    return page.release();
}

QByteArray OggPage::render() const
{
    QByteArray out;
    renderInto(out);
    return out;
}

void OggPage::renderInto(QByteArray &out) const
{
    // Earlier pages may already be in out; the checksum must cover this page alone.
    const qsizetype start = out.size();
    out.reserve(start + MinHeaderSize + segmentTable.size() + data.size());
    char header[MinHeaderSize];
    memcpy(header, "OggS", 4);
    header[4] = 0;
    header[5] = char(headerType);
    qToLittleEndian<qint64>(granulePosition, header + 6);
    qToLittleEndian<quint32>(serialNumber, header + 14);
    qToLittleEndian<quint32>(sequenceNumber, header + 18);
    qToLittleEndian<quint32>(0, header + 22);
    header[26] = char(quint8(segmentTable.size()));
    out.append(header, MinHeaderSize);
    out.append(segmentTable);
    out.append(data);
    // Taken after the appends, since growing the array can move its bytes. The checksum goes in
    // last because it covers the header, table and body.
    char *page = out.data() + start;
    qToLittleEndian<quint32>(pageChecksum(page, out.size() - start), page + 22);
}

bool OggPage::hasValidChecksum(const QByteArray &bytes, qsizetype at, qsizetype length)
{
    // The minimum length keeps the checksum field and the bytes up to 26 within reach. The length
    // has to be the page's header and body together, as the sum runs over exactly that many bytes.
    if (at < 0 || length < MinHeaderSize || bytes.size() - at < length)
        return false;
    const char *page = bytes.constData() + at;
    return pageChecksum(page, length) == qFromLittleEndian<quint32>(page + 22);
}
