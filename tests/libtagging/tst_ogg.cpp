/*
 * Checks reading, paging and tag writing for Ogg streams against files built in memory. Small
 * helpers assemble pages with real checksums and join them into whole Vorbis, Opus or Speex
 * streams. The tests hand these bytes to the stream classes through an IoStream, then compare the
 * results with values worked out from the same numbers. After a write, the raw pages are parsed
 * again, so that sequence numbers, checksums and untouched pages can be compared with those
 * before. The tests share no state, but within a test the stream position carries over from call
 * to call, hence the seeks to 0.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/checksum.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/xiph/oggpage.h"
#include "libtagging/xiph/oggstreamio.h"
#include "libtagging/xiph/opusstreamio.h"
#include "libtagging/xiph/speexstreamio.h"
#include "libtagging/xiph/vorbisstreamio.h"
#include "support_xiph.h"

#include <memory>

using namespace xiph;

namespace {

// A page as it would stand in a file, with a correct checksum.
QByteArray page(quint32 serial, quint32 sequence, qint64 granule, const QList<QByteArray> &packets,
                quint8 flags = 0)
{
    OggPage p;
    p.serialNumber = serial;
    p.sequenceNumber = sequence;
    p.headerType = flags;
    QByteArray lacing;
    QByteArray body;
    for (const QByteArray &packet : packets) {
        // Lacing: a 255 for every full 255 bytes, then the remainder, which ends the packet. 300
        // bytes give 255, 45; 255 bytes give 255, 0; an empty packet gives a single 0. Together
        // the packets may need at most 255 values, as setSegmentTable throws on more, so the
        // largest single packet is 65024 bytes.
        lacing += QByteArray(packet.size() / 255, char(255)) + char(packet.size() % 255);
        body += packet;
    }
    p.setSegmentTable(lacing);
    // Set after the segment table, because setSegmentTable may itself change the position: it
    // turns -1 into 0 once a packet ends on the page. In this order the caller's value stands,
    // even -1 on a page that completes a packet.
    p.granulePosition = granule;
    p.setData(body);
    return p.render();
}

// The limits are passed as signed values so that -1 can be written as four 0xFF bytes. The packet
// holds the maximum, the nominal (128000 here) and the minimum bitrate in that order. The byte
// 0xB8 packs the block sizes as powers of two: 8 for 256 and 11 for 2048.
QByteArray vorbisIdentification(qint32 maximum, qint32 minimum)
{
    return QByteArray("\x01vorbis", 7) + le32(0) + char(2) + le32(44100) + le32(quint32(maximum))
        + le32(128000) + le32(quint32(minimum)) + char(0xB8) + char(1);
}

QByteArray vorbisComment(const QList<QByteArray> &fields)
{
    return QByteArray("\x03vorbis", 7) + commentPacket("vendor", fields, true);
}

// A small Vorbis stream: identification page, a page with comment and setup packets,
// then audio pages with the given granule positions, each with packetsPerPage packets
// (block sizes 256 and 2048).
QByteArray vorbisFile(quint32 serial, const QList<qint64> &granules,
                      const QList<QByteArray> &fields = {"TITLE=t"}, int packetsPerPage = 1)
{
    // The identification packet has the first page to itself, as Vorbis in Ogg requires. The
    // header takes sequence numbers 0 and 1, so audio starts at 2.
    QByteArray file = page(serial, 0, 0, {vorbisIdentification(-1, -1)}, OggPage::BeginOfStream);
    file += page(serial, 1, 0, {vorbisComment(fields), QByteArray("\x05vorbis-setup", 13)});
    quint32 sequence = 2;
    for (const qint64 granule : granules) {
        // Filling the packets with the sequence number makes the audio pages differ, so a
        // comparison notices pages that were swapped or repeated.
        const QList<QByteArray> packets(packetsPerPage, QByteArray(100, char(sequence)));
        file += page(serial, sequence++, granule, packets);
    }
    return file;
}

// Plain copies of a page's header fields, with its raw bytes from capture pattern to the end of
// the body. They stay usable after the OggPage they came from is gone.
struct ParsedPage {
    qint64 offset;
    quint32 serial;
    quint32 sequence;
    qint64 granule;
    quint8 flags;
    QByteArray bytes;
};

// Walks the file page by page. OggPage::read stops behind the segment table, so the seek to
// endOffset is what brings the stream to the next page. The pages belong to scratch and are freed
// on return. The input must consist of whole pages to its very end: trailing bytes that are no
// page make read throw.
QList<ParsedPage> pagesOf(const QByteArray &file)
{
    QList<ParsedPage> pages;
    IoStream stream(file, QIODevice::ReadOnly);
    QObject scratch;
    while (stream.pos() < stream.size()) {
        OggPage *p = OggPage::read(&stream, &scratch);
        pages.append({p->offset, p->serialNumber, p->sequenceNumber, p->granulePosition, p->headerType,
                      file.mid(p->offset, p->headerSize + p->dataSize)});
        stream.seek(p->endOffset());
    }
    return pages;
}

// Compares each page's stored checksum with its bytes in the file. An empty file counts as valid,
// and a page whose header cannot be read throws from pagesOf instead of giving false.
bool allChecksumsValid(const QByteArray &file)
{
    for (const ParsedPage &p : pagesOf(file)) {
        if (!OggPage::hasValidChecksum(file, p.offset, p.bytes.size()))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data fills the
// table of rows for the slot of the same name without that ending.
class TestOgg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageRoundTrip()
    {
        const QByteArray bytes =
            page(7, 3, 1234, {QByteArray(300, 'a'), QByteArray(2, 'b')}, OggPage::EndOfStream);
        QVERIFY(OggPage::hasValidChecksum(bytes, 0, bytes.size()));
        // The extra bytes behind the page show that its size comes from the lacing values and not
        // from the end of the stream.
        IoStream stream(bytes + "tail", QIODevice::ReadOnly);
        QObject parent;
        OggPage *p = OggPage::read(&stream, &parent);
        QCOMPARE(p->parent(), &parent);
        // Only the header has been read: 27 fixed bytes and three lacing values. The body stays in
        // the stream until readData.
        QCOMPARE(stream.pos(), qint64(27 + 3));
        QCOMPARE(p->serialNumber, 7u);
        QCOMPARE(p->sequenceNumber, 3u);
        QCOMPARE(p->granulePosition, qint64(1234));
        QVERIFY(p->isEndOfStream());
        // 300 is 255 + 45 and the second packet has 2 bytes, so the table is ff 2d 02 and the body
        // 302 bytes.
        QCOMPARE(p->segmentTable, QByteArray::fromHex("ff2d02"));
        QCOMPARE(p->dataSize, 302);
        QCOMPARE(p->completedPacketCount(), 2);
        // render needs the body, which read left out.
        p->readData(&stream);
        QCOMPARE(p->render(), bytes);

        QByteArray damaged = bytes;
        // The body begins at byte 30, so byte 40 is packet data: the header remains readable and
        // only the checksum can tell the damage.
        damaged[40] = 'x';
        QVERIFY(!OggPage::hasValidChecksum(damaged, 0, damaged.size()));

        // The checksum is the plain bitwise CRC of the page with a zeroed checksum field,
        // whatever the bytes and the length.
        QByteArray body(1001, '\0');
        // 37 is odd, so the low byte runs through all 256 values before it repeats, and the
        // checksum meets every byte value.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 37 + 11);
        const QByteArray varied = page(1, 0, 0, {body});
        QByteArray zeroed = varied;
        // The checksum stands in the four bytes from offset 22, little-endian. It is calculated
        // while these are zero, so they have to be cleared before the CRC is taken over the whole
        // page.
        zeroed.replace(22, 4, QByteArray(4, '\0'));
        QCOMPARE(qFromLittleEndian<quint32>(varied.constData() + 22), crc32(zeroed));
    }

    void pageErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        const QByteArray good = page(1, 0, 0, {"abc"});
        QByteArray version = good;
        // Byte 4, right behind the four-byte capture pattern, is the version. The stored checksum
        // is not renewed, so the expected code also shows that the version is reported and not a
        // checksum mismatch.
        version[4] = 1;
        QTest::newRow("no capture pattern")
            << QByteArray("OggX" + good.mid(4)) << quint32(OggPage::NoCapturePattern);
        QTest::newRow("version 1") << version << quint32(OggPage::UnknownVersion);
        // The lacing promises three bytes and only two follow the intact header.
        QTest::newRow("body past the end") << good.left(good.size() - 1) << quint32(OggPage::BodyPastEnd);
    }
    void pageErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        IoStream stream(bytes, QIODevice::ReadOnly);
        QObject parent;
        try {
            OggPage::read(&stream, &parent);
            QFAIL("no exception");
        } catch (Exception &e) {
            QCOMPARE(e.code, code);
        }
        // A failed read must not leave a half-read page behind in the parent.
        QVERIFY(parent.children().isEmpty());
    }

    void segmentTable()
    {
        OggPage p;
        // A page header stores the number of lacing values in one byte, so 256 of them cannot be
        // written.
        QVERIFY_THROWS_EXCEPTION(Exception, p.setSegmentTable(QByteArray(256, char(1))));
        // Two values of 255 end no packet, and a page on which no packet ends has position -1.
        // With ff 00 a packet of 255 bytes ends, so -1 no longer fits and becomes 0.
        p.setSegmentTable(QByteArray(2, char(255)));
        QCOMPARE(p.granulePosition, qint64(-1));
        p.setSegmentTable(QByteArray::fromHex("ff00"));
        QCOMPARE(p.granulePosition, qint64(0));
        QCOMPARE(p.headerSize, 29);
        p.granulePosition = 99;
        p.setSegmentTable(QByteArray::fromHex("05"));
        // A position that is already set survives a new table, as long as a packet still ends on
        // the page.
        QCOMPARE(p.granulePosition, qint64(99));
    }

    void pagesFromPackets()
    {
        QObject parent;
        // 70000 + 3000 bytes need 275 + 12 lacing values: a full page and a continued one.
        const QList<QByteArray> packets = {QByteArray(70000, 'c'), QByteArray(3000, 's')};
        // The numbers after the packets are the serial number, the first sequence number and the
        // count of old pages being replaced. That count decides the layout: with fewer old pages
        // than packets, packets share pages.
        const QList<OggPage *> pages = OggStreamIo::pagesFromPackets(packets, 9, 1, 1, &parent);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0]->sequenceNumber, 1u);
        QCOMPARE(pages[0]->segmentTable.size(), 255);
        // The first page is full after 255 of the 275 values of the first packet, so no packet
        // ends on it. The second takes the remaining 20 and the 12 of the other packet, 32 in all.
        QCOMPARE(pages[0]->granulePosition, qint64(-1));
        QVERIFY(!pages[0]->isContinued());
        // Only sequence number 0 begins a stream. These pages are numbered from 1, as if they
        // followed an identification page.
        QVERIFY(!pages[0]->isBeginOfStream());
        QCOMPARE(pages[1]->sequenceNumber, 2u);
        QCOMPARE(pages[1]->segmentTable.size(), 32);
        QVERIFY(pages[1]->isContinued());
        QCOMPARE(pages[1]->granulePosition, qint64(0));
        QCOMPARE(OggStreamIo::packetsFromPages(pages), packets);

        // Every packet on fresh pages, as FLAC's header wants them.
        const QList<OggPage *> fresh = OggStreamIo::pagesFromPackets(packets, 9, 1, 1, &parent, true);
        QCOMPARE(fresh.size(), 3);
        // The first packet's last page closes after its 20 remaining values, although there is
        // room for the 12 of the next packet, which then starts a page that continues nothing.
        QCOMPARE(fresh[1]->segmentTable.size(), 20);
        QVERIFY(fresh[1]->isContinued());
        QVERIFY(!fresh[2]->isContinued());
        QCOMPARE(fresh[2]->segmentTable.size(), 12);
        QCOMPARE(OggStreamIo::packetsFromPages(fresh), packets);

        // Enough old pages: one page per packet; a 255-byte packet ends with a 0.
        const QList<QByteArray> small = {QByteArray(255, 'a'), QByteArray(10, 'b')};
        const QList<OggPage *> each = OggStreamIo::pagesFromPackets(small, 9, 0, 2, &parent);
        QCOMPARE(each.size(), 2);
        QCOMPARE(each[0]->segmentTable, QByteArray::fromHex("ff00"));
        QVERIFY(each[0]->isBeginOfStream());
        // With a single old page for the two packets, both go onto one page, so the page count
        // does not grow.
        QCOMPARE(OggStreamIo::pagesFromPackets(small, 9, 0, 1, &parent).size(), 1);
    }

    // Packets of distinct bytes across several pages come back whole and in order, and the pages'
    // bodies hold the packets' bytes one after the other.
    void packetsAcrossPages_data()
    {
        // A full page holds 255 * 255 = 65025 bytes. The rows place packet ends before, on and
        // behind such borders. 2 * 65025 bytes need 510 values of 255 and a closing 0, which no
        // longer fits on two pages, so a third page without any body follows.
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("freshPagePerPacket");
        QTest::newRow("one packet on four pages") << QList<int>{3 * 65025 + 7} << false;
        QTest::newRow("filling pages exactly") << QList<int>{2 * 65025} << false;
        QTest::newRow("between small packets") << QList<int>{30, 2 * 65025 + 500, 40} << false;
        QTest::newRow("two long packets") << QList<int>{70000, 140000} << false;
        QTest::newRow("fresh pages") << QList<int>{30, 2 * 65025 + 500, 40} << true;
    }
    void packetsAcrossPages()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(bool, freshPagePerPacket);
        QList<QByteArray> packets;
        QByteArray all;
        for (const int size : sizes) {
            QByteArray packet(size, Qt::Uninitialized);
            // The value depends on the packet's size and on i / 251 as well as on i, so pieces
            // that were exchanged or moved by a whole 256 bytes do not look alike.
            for (int i = 0; i < size; ++i)
                packet[i] = char((i * 7 + size + i / 251) & 0xFF);
            packets.append(packet);
            all += packet;
        }
        QObject parent;
        const QList<OggPage *> pages = OggStreamIo::pagesFromPackets(packets, 9, 0, 0, &parent, freshPagePerPacket);
        QByteArray bodies;
        for (const OggPage *page : pages) {
            // dataSize is derived from the lacing values and must agree with the bytes the page
            // was given.
            QCOMPARE(page->data.size(), page->dataSize);
            bodies += page->data;
        }
        QCOMPARE(bodies, all);
        QCOMPARE(OggStreamIo::packetsFromPages(pages), packets);

        // A body cut short gives what it holds of the packet, and the packets after it.
        if (pages.size() >= 3) {
            // Only the bytes are shortened; the lacing values and dataSize keep promising the full
            // body. In each row the last 1000 bytes of the second page belong to one packet, which
            // the size check below relies on. A new row has to keep to that.
            pages[1]->data.chop(1000);
            const QList<QByteArray> cut = OggStreamIo::packetsFromPages(pages);
            QCOMPARE(cut.size(), packets.size());
            // The packet that held the second page's last bytes.
            const qsizetype lastByte = pages[0]->dataSize + pages[1]->dataSize - 1;
            qsizetype before = 0;
            qsizetype index = 0;
            // Finds the packet that contains lastByte, with before as the number of bytes in the
            // packets ahead of it. For the single packet on four pages, lastByte is 2 * 65025 - 1
            // = 130049, so index and before stay 0.
            while (before + packets[index].size() <= lastByte)
                before += packets[index++].size();
            for (qsizetype i = 0; i < packets.size(); ++i)
                QCOMPARE(cut[i].size(), packets[i].size() - (i == index ? 1000 : 0));
            // The missing bytes start at lastByte - 999, so the packet must be unchanged up to
            // there: 129050 bytes in the single-packet row.
            QCOMPARE(cut[index].left(lastByte - 999 - before), packets[index].left(lastByte - 999 - before));
        }
    }

    void packetsFromPages()
    {
        // The first page continues a packet begun earlier: that tail is no packet.
        QObject parent;
        const QList<OggPage *> pages =
            OggStreamIo::pagesFromPackets({QByteArray(600, 'x'), "ab", "cd"}, 1, 0, 0, &parent);
        // 600 bytes take three lacing values and the short packets one each, so with no old pages
        // to match, all three packets share a page.
        QCOMPARE(pages.size(), 1);
        auto *continued = new OggPage(&parent);
        continued->setContinued(true);
        continued->setSegmentTable(QByteArray::fromHex("03"
                                                       "02"));
        continued->setData("xyzef");
        // The lacing values 3 and 2 split the body into "xyz", the tail of the earlier packet, and
        // "ef", which starts here and is complete.
        QCOMPARE(OggStreamIo::packetsFromPages({continued}), QList<QByteArray>({"ef"}));
        // A packet still open after the last page is dropped.
        auto *open = new OggPage(&parent);
        open->setSegmentTable(QByteArray::fromHex("01ff"));
        open->setData(QByteArray("a") + QByteArray(255, 'b'));
        // The value ff has no smaller value after it, so the packet of 255 bytes has not ended,
        // while the single byte before it has.
        QCOMPARE(OggStreamIo::packetsFromPages({open}), QList<QByteArray>({"a"}));
    }

    void granulePositions()
    {
        QByteArray file = vorbisFile(5, {1000, 2000, 3000});
        IoStream stream(file, QIODevice::ReadOnly);
        QCOMPARE(OggStreamIo::lastGranulePosition(&stream, 5, 0), qint64(3000));
        // A serial number that does not occur gives 0, not an error.
        QCOMPARE(OggStreamIo::lastGranulePosition(&stream, 6, 0), qint64(0));
        // No end-of-stream page is needed, and a damaged last page is passed over.
        QByteArray damaged = file;
        // Flips one bit in the body of the last page. Its header still says 3000, but the checksum
        // no longer matches, so the page before it supplies the position.
        damaged[damaged.size() - 5] = char(damaged.at(damaged.size() - 5) ^ 1);
        IoStream damagedStream(damaged, QIODevice::ReadOnly);
        QCOMPARE(OggStreamIo::lastGranulePosition(&damagedStream, 5, 0), qint64(2000));
        // A page of the stream far before the end is still found.
        QByteArray padded = file + page(77, 0, 0, {QByteArray(60000, 'v')})
            + page(77, 1, 0, {QByteArray(60000, 'v')}) + page(77, 2, 0, {QByteArray(60000, 'v')})
            + page(77, 3, 0, {QByteArray(60000, 'v')}) + page(77, 4, 0, {QByteArray(60000, 'v')});
        // More than 300000 bytes of another stream now lie behind the last page of stream 5, so
        // looking only at the end of the file would not find it.
        IoStream paddedStream(padded, QIODevice::ReadOnly);
        QCOMPARE(OggStreamIo::lastGranulePosition(&paddedStream, 5, 0), qint64(3000));
        // A large last page is found whole wherever the scan cuts the file, and the scan
        // does not go back before the position it is given.
        for (const int tail : {0, 5, 3000, 16000, 40000}) {
            // The page of stream 77 pushes the large page, 27 + 236 + 60000 bytes long, to a
            // different distance from the end in each round. Even a tail of 0 adds a page, with
            // one empty packet on it.
            const QByteArray large =
                file + page(5, 5, 9000, {QByteArray(60000, 'x')}) + page(77, 0, 0, {QByteArray(tail, 'v')});
            IoStream largeStream(large, QIODevice::ReadOnly);
            QCOMPARE(OggStreamIo::lastGranulePosition(&largeStream, 5, 0), qint64(9000));
            // The limit lies one byte inside the large page, so its start is out of reach and no
            // page of stream 5 remains: the result is 0.
            QCOMPARE(OggStreamIo::lastGranulePosition(&largeStream, 5, file.size() + 1), qint64(0));
        }

        // The first position after the header; pages of other streams are passed over.
        const QByteArray interleaved = vorbisFile(5, {}) + page(40, 0, 77, {"other"}, OggPage::BeginOfStream)
            + page(5, 2, -1, {QByteArray(255, 'o')}) + page(5, 3, 4000, {"a"});
        IoStream interleavedStream(interleaved, QIODevice::ReadOnly);
        QObject parent;
        QCOMPARE(OggStreamIo::headerPages(&interleavedStream, VorbisStreamIo::instance(), 5, &parent).size(),
                 2);
        // headerPages leaves the stream right behind the last header page. The position has to be
        // taken here, before the next calls move the stream.
        const qint64 headerEnd = interleavedStream.pos();
        // The page of stream 40 with position 77 does not count, and neither does page 2 of stream
        // 5: a packet ends on it, but its position is -1. The first usable one is 4000.
        QCOMPARE(OggStreamIo::firstGranulePosition(&interleavedStream, headerEnd, 5), qint64(4000));
        QCOMPARE(OggStreamIo::firstGranulePosition(&interleavedStream, headerEnd, 9), qint64(0));
    }

    void vorbisProperties_data()
    {
        QTest::addColumn<qint32>("maximum");
        QTest::addColumn<qint32>("minimum");
        QTest::addColumn<int>("bitrateType");
        // A limit of -1 or 0 counts as not set. Without limits the type is 2, with two equal
        // limits 0, and with different limits or just a maximum 1.
        QTest::newRow("both unset as -1") << -1 << -1 << 2;
        QTest::newRow("both zero") << 0 << 0 << 2;
        QTest::newRow("equal limits") << 128000 << 128000 << 0;
        QTest::newRow("different limits") << 160000 << 96000 << 1;
        QTest::newRow("only a maximum") << 160000 << -1 << 1;
    }
    void vorbisProperties()
    {
        QFETCH(qint32, maximum);
        QFETCH(qint32, minimum);
        QFETCH(int, bitrateType);
        // This overload works on header packets alone and gets the sizes from the caller; the
        // second of them comes back as audioSize.
        const AudioProperties p = VorbisStreamIo::instance()->readAudioProperties(
            {vorbisIdentification(maximum, minimum)}, 1000, 900);
        QCOMPARE(p.bitrateType, bitrateType);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.channels, 2);
        QCOMPARE(p.codecFullName, QStringLiteral("Vorbis version 0"));
        QCOMPARE(p.audioSize, qint64(900));
    }

    void streamProperties()
    {
        // Duration from the last granule position (not less the first audio page's), bitrate
        // from the audio size.
        const QByteArray file = vorbisFile(5, {44100, 66150, 88200}, {"TITLE=t"}, 45);
        // 45 packets decode to at most 44 * 1024 = 45056 samples, since a packet yields a quarter
        // of the sum of its own and the previous block size. The first page ends at 44100, within
        // that reach, so the stream counts as starting at 0 and 88200 samples at 44100 Hz last
        // 2000 ms.
        IoStream stream(file, QIODevice::ReadOnly);
        const AudioProperties p = OggStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        QCOMPARE(p.container, 1);
        QCOMPARE(p.duration, 2000);
        QVERIFY(p.bitrate > 0);

        // A truncated last page: the last intact page gives the duration.
        IoStream truncated(file.left(file.size() - 20), QIODevice::ReadOnly);
        // The cut goes through the body of the page at 88200, so 66150 is the last usable
        // position: 1500 ms.
        QCOMPARE(OggStreamIo::instance()->readAudioProperties(&truncated, nullptr).duration, 1500);

        // A last position before the first is no end of the stream: no duration, no bitrate.
        IoStream backwards(vorbisFile(5, {88200, 100}), QIODevice::ReadOnly);
        const AudioProperties b = OggStreamIo::instance()->readAudioProperties(&backwards, nullptr);
        QVERIFY(b.valid);
        QCOMPARE(b.duration, 0);
        // The bitrate is size over duration, so a duration of 0 must give 0 and not a division by
        // zero.
        QCOMPARE(b.bitrate, 0);

        // Cut out of a longer stream: the first page stands far beyond what its 45 packets
        // decode (44 long blocks at most), so the time before it is not counted. Its start
        // is estimated from the mean block size: 44 * (256 + 2048) / 4 = 25344 samples.
        const qint64 cut = 441000;
        IoStream cutStream(vorbisFile(5, {cut + 25344, cut + 25344 + 44100}, {"TITLE=t"}, 45),
                           QIODevice::ReadOnly);
        // The first page ends at 466344, beyond the 45056 samples it can hold, so its start is
        // estimated as 466344 - 25344 = 441000. The last page ends at 510444, which leaves 69444
        // samples or 1574.69 ms, cut to 1574.
        QCOMPARE(OggStreamIo::instance()->readAudioProperties(&cutStream, nullptr).duration, 1574);
    }

    void opusDuration_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QByteArray>("firstPackets"); // table-of-contents bytes, one packet each
        QTest::addColumn<int>("duration");
        // 0xFB: 20 ms frames, their count in the next byte; 0x18: one 60 ms frame, 0xF0: one
        // of 10 ms, 0xF1: two of 10 ms.
        QTest::newRow("from the start") << qint64(0) << QByteArray("\xFB\x32", 2) << 2000;
        // 480000 granules are 10 seconds at 48 kHz, which must not show up in the duration.
        QTest::newRow("cut from a longer stream") << qint64(480000) << QByteArray("\xFB\x32", 2) << 2000;
        QTest::newRow("cut, several packets") << qint64(480000) << QByteArray("\x18\xF0\xF1") << 2000;
    }
    void opusDuration()
    {
        // 48 kHz granules whatever the input rate, less the pre-skip and the time before the
        // first page's packets.
        QFETCH(qint64, start);
        QFETCH(QByteArray, firstPackets);
        QFETCH(int, duration);
        // The bytes 0x38 0x01 are the pre-skip in little-endian order, 0x0138 = 312 samples. The
        // 44100 after them is the input rate, which is reported as the sample rate but plays no
        // part in the duration.
        const QByteArray head = QByteArray("OpusHead", 8) + char(1) + char(2) + char(0x38) + char(0x01)
            + le32(44100) + QByteArray(3, char(0));
        const QByteArray tags = QByteArray("OpusTags", 8) + commentPacket("v", {});
        QList<QByteArray> packets;
        qint64 samples = 0;
        if (firstPackets.startsWith('\xFB')) {
            packets = {firstPackets + QByteArray(10, 'a')};
            // 0x32 is 50 frames of 20 ms, each 960 samples at 48 kHz, so one second. The other row
            // adds up 60, 10 and 2 * 10 ms: 2880 + 480 + 960 = 4320 samples.
            samples = 50 * 960;
        } else {
            for (const char toc : firstPackets)
                packets.append(QByteArray(1, toc) + QByteArray(10, 'a'));
            samples = 2880 + 480 + 960;
        }
        // A page's position is that of its end, so the start is found again by taking the samples
        // of the page's packets from it. The last page ends at start + 96000 + 312; less the start
        // and the pre-skip, 96000 samples or 2000 ms remain in every row.
        const qint64 first = start + samples;
        QByteArray file = page(3, 0, 0, {head}, OggPage::BeginOfStream) + page(3, 1, 0, {tags})
            + page(3, 2, first, packets) + page(3, 3, start + 96000 + 312, {QByteArray(50, 'b')});
        IoStream stream(file, QIODevice::ReadOnly);
        const AudioProperties p = OggStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.duration, duration);
        QCOMPARE(p.codecFullName, QStringLiteral("Opus version 1"));
    }

    void speexProperties()
    {
        // The 28 zero bytes fill the version string, version number and header size. Then come the
        // rate, mode, bitstream version, channels, bitrate, frame size and the flag for variable
        // bitrate, four bytes each.
        QByteArray header = QByteArray("Speex   ", 8) + QByteArray(28, char(0)) + le32(16000) + le32(1)
            + le32(4) + le32(1) + le32(quint32(-1)) + le32(320) + le32(0) + le32(0) + le32(0) + le32(0)
            + le32(0);
        QCOMPARE(header.size(), 80);
        const AudioProperties p = SpeexStreamIo::instance()->readAudioProperties({header}, 100, 50);
        QCOMPARE(p.sampleRate, 16000);
        QCOMPARE(p.channels, 1);
        QCOMPARE(p.bitrate, 0); // -1 means not known
        QCOMPARE(p.bitrateType, 0);
        QCOMPARE(p.container, 1);
    }

    void bareSpeex()
    {
        // Here the bitrate is known and the flag for variable bitrate is 1, which gives bitrate
        // type 1 instead of 0.
        const QByteArray header = QByteArray("Speex   ", 8) + QByteArray(28, char(0)) + le32(8000) + le32(0)
            + le32(4) + le32(1) + le32(8000) + le32(160) + le32(1) + QByteArray(16, char(0));
        const QByteArray audioBytes(1000, 'a');
        IoStream stream(header + commentPacket("enc", {"TITLE=t"}, true) + audioBytes, QIODevice::ReadWrite);
        stream.setName(QStringLiteral("/music/a.spx"));
        SpeexStreamIo *io = SpeexStreamIo::instance();
        // The overload for a stream reads Speex without Ogg pages: the 80-byte header, the comment
        // packet, then audio to the end. It reports container 0, and the audio size leaves out
        // header and comment.
        const AudioProperties p = io->readAudioProperties(&stream, nullptr);
        QCOMPARE(p.container, 0);
        QCOMPARE(p.audioSize, qint64(audioBytes.size()));
        QCOMPARE(p.bitrate, 8000);
        QCOMPARE(p.bitrateType, 1);

        // The call above has moved the stream, and reading the tags has to begin at the header.
        stream.seek(0);
        QObject parent;
        QList<AudioTag *> tags = io->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->tagInfo()->offset(), qint64(80));

        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("a longer title")));
        stream.seek(0);
        io->writeTags(&stream, &tag, {}, nullptr);
        // The new comment is longer than the old one, so the audio bytes must have moved back
        // without any being lost or overwritten.
        QVERIFY(stream.data().endsWith(audioBytes));
        QByteArray vendor;
        QCOMPARE(commentFields(stream.data().mid(80), &vendor), QStringList({"TITLE=a longer title"}));
        // The tag written names no encoder, so the vendor string of the old comment is carried
        // over.
        QCOMPARE(vendor, QByteArray("enc"));

        // 100 bytes are more than the 80 of a header, so it is the missing signature that is
        // reported and not a lack of data.
        IoStream notSpeex(QByteArray(100, 'x'), QIODevice::ReadOnly);
        try {
            io->readTags(&notSpeex, {}, nullptr, &parent);
            QFAIL("no exception");
        } catch (Exception &e) {
            QCOMPARE(e.code, quint32(SpeexStreamIo::NoSignature));
        }
    }

    void readTagsSkipsUnknownStreams()
    {
        // A stream of an unknown codec first, interleaved with the Vorbis header.
        QByteArray file = page(40, 0, 0, {"\x80theora"}, OggPage::BeginOfStream) + vorbisFile(5, {1000});
        IoStream stream(file, QIODevice::ReadOnly);
        stream.setName(QStringLiteral("/music/a.ogg"));
        QObject parent;
        const QList<AudioTag *> tags = OggStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        // The stream with serial 40 comes first but adds no tag and no error; the search goes on
        // to the Vorbis stream.
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->itemText(TagItemType::Title), QStringLiteral("t"));
        QCOMPARE(tags[0]->itemText(TagItemType::Encoder), QStringLiteral("vendor"));
        // The set limits reading to the tag types it names. Id3v2 is not what this file holds, so
        // the result is empty rather than an exception.
        QVERIFY(OggStreamIo::instance()->readTags(&stream, {TagType::Id3v2}, nullptr, &parent).isEmpty());

        IoStream other(QByteArray("RIFF") + QByteArray(100, char(0)), QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, OggStreamIo::instance()->readTags(&other, {}, nullptr, &parent));
    }

    // Writes through a memory stream and checks the pages that must not change.
    void writeInPlace()
    {
        const QByteArray file = page(40, 0, 0, {"\x80theora"}, OggPage::BeginOfStream)
            + vorbisFile(5, {1000, 2000}) + page(40, 1, 5, {"video"});
        IoStream stream(file, QIODevice::ReadWrite);
        stream.setName(QStringLiteral("/music/a.ogg"));
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("a longer title")));
        // The new title still fits on the page that holds comment and setup. The page count stays
        // the same, so the pages behind it need no new sequence numbers and must remain equal byte
        // for byte.
        OggStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        const QByteArray written = stream.data();
        QVERIFY(allChecksumsValid(written));
        const QList<ParsedPage> before = pagesOf(file);
        const QList<ParsedPage> after = pagesOf(written);
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            // Index 2 is the comment page because the page of stream 40 and the Vorbis
            // identification page stand before it. Its content changes, but its sequence number
            // may not.
            QCOMPARE(after[i].sequence, before[i].sequence);
            if (i != 2) // the comment page
                QCOMPARE(after[i].bytes, before[i].bytes);
        }
        stream.seek(0);
        QObject parent;
        const QList<AudioTag *> tags = OggStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.first()->itemText(TagItemType::Title), QStringLiteral("a longer title"));
        QCOMPARE(tags.first()->itemText(TagItemType::Encoder), QStringLiteral("vendor"));
    }

    void writeMorePages()
    {
        // The page of stream 40 at the end shows that renumbering is limited to the stream whose
        // comment grew.
        const QByteArray file =
            vorbisFile(5, {1000, 2000, 3000}) + page(40, 0, 0, {"other"}, OggPage::BeginOfStream);
        IoStream stream(file, QIODevice::ReadWrite);
        AudioTag tag;
        // 70000 letters exceed the 65025 bytes a page can hold, so the header gains a page and the
        // audio pages move up by one in sequence and need new checksums.
        tag.addItem(new TitleTagItem(QString(70000, QLatin1Char('t'))));
        OggStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        const QByteArray written = stream.data();
        QVERIFY(allChecksumsValid(written));
        const QList<ParsedPage> pages = pagesOf(written);
        quint32 expected = 0;
        for (const ParsedPage &p : pages) {
            // The numbers within stream 5 must run from 0 without a gap over the new header pages
            // and the renumbered audio pages.
            if (p.serial == 5)
                QCOMPARE(p.sequence, expected++);
        }
        QCOMPARE(pages.last().bytes, pagesOf(file).last().bytes);
        // The page before the foreign one is the last audio page: renumbering changes its sequence
        // number but not its position.
        QCOMPARE(pages[pages.size() - 2].granule, qint64(3000));

        // Shrinking again keeps the page count with an empty filler page.
        AudioTag small;
        small.addItem(new TitleTagItem(QStringLiteral("s")));
        stream.seek(0);
        OggStreamIo::instance()->writeTags(&stream, &small, {}, nullptr);
        const QList<ParsedPage> again = pagesOf(stream.data());
        // With an unchanged page count the sequence numbers of the audio pages stay right.
        QCOMPARE(again.size(), pages.size());
        QVERIFY(allChecksumsValid(stream.data()));
    }

    void writeKeepsUnreadableTail()
    {
        // A damaged page after the header: checked before anything is written, kept as is.
        const QByteArray file = vorbisFile(5, {1000, 2000});
        // The bytes begin like a page, with the capture pattern and version 0, and only what
        // follows makes no sense. QByteArrayLiteral keeps the bytes behind the \x00, where a plain
        // C string would end.
        const QByteArray garbage = QByteArrayLiteral("OggS\x00garbage that is no page");
        IoStream stream(file + garbage, QIODevice::ReadWrite);
        AudioTag tag;
        tag.addItem(new TitleTagItem(QString(70000, QLatin1Char('t'))));
        OggStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        const QByteArray written = stream.data();
        QVERIFY(written.endsWith(garbage));
        // The tail has to come off first, since pagesOf cannot walk over bytes that are no page.
        const QList<ParsedPage> pages = pagesOf(written.left(written.size() - garbage.size()));
        // The only stream starts at 0, so a last number of count - 1 means that the pages before
        // the tail were all renumbered for the longer header.
        QCOMPARE(pages.last().sequence, quint32(pages.size() - 1));
        QCOMPARE(pages.last().granule, qint64(2000));
    }

    void writeStreamWhoseFirstPageSaysContinued()
    {
        // A damaged flag: the first page of a stream continues nothing, and its
        // identification packet must stay first, or the written file has no known codec.
        QByteArray file = vorbisFile(5, {1000});
        const QByteArray first =
            page(5, 0, 0, {vorbisIdentification(-1, -1)}, OggPage::BeginOfStream | OggPage::Continued);
        // The flag changes no length, so the new page covers the old first page exactly. page()
        // has given it a checksum that fits the changed flag.
        file.replace(0, first.size(), first);
        IoStream stream(file, QIODevice::ReadWrite);
        QObject parent;
        const QList<AudioTag *> read = OggStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0]->itemText(TagItemType::Title), QStringLiteral("t"));
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("new")));
        stream.seek(0);
        OggStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        // Elsewhere the start of a continued first page is dropped as the tail of an earlier
        // packet. Here that would lose the identification packet, so it is looked for in the first
        // page written.
        QVERIFY(pagesOf(stream.data()).first().bytes.contains("\x01vorbis"));
        stream.seek(0);
        const QList<AudioTag *> tags = OggStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->itemText(TagItemType::Title), QStringLiteral("new"));
    }

    void removeKeepsVendor()
    {
        IoStream stream(vorbisFile(5, {1000}, {"TITLE=t", "ARTIST=a"}), QIODevice::ReadWrite);
        // Vorbis needs its comment packet, so removing the tags empties the packet of fields but
        // leaves it in place. Reading still finds one tag, whose single item is the encoder taken
        // from the vendor string.
        OggStreamIo::instance()->removeTags(&stream, {}, nullptr);
        stream.seek(0);
        QObject parent;
        const QList<AudioTag *> tags = OggStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->itemList().size(), 1);
        QCOMPARE(tags[0]->itemText(TagItemType::Encoder), QStringLiteral("vendor"));
    }

    void sequenceMismatchWritesNothing()
    {
        QByteArray file = page(5, 0, 0, {vorbisIdentification(-1, -1)}, OggPage::BeginOfStream);
        // The second header page has sequence number 7 where 1 is due. The comparison at the end
        // proves that the exception comes before the first byte is written.
        file += page(5, 7, 0, {vorbisComment({"TITLE=t"}), QByteArray("\x05vorbis-setup", 13)});
        IoStream stream(file, QIODevice::ReadWrite);
        AudioTag tag;
        try {
            OggStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
            QFAIL("no exception");
        } catch (Exception &e) {
            QCOMPARE(e.code, quint32(OggStreamIo::SequenceMismatch));
        }
        QCOMPARE(stream.data(), file);
    }

    void opusCommentPadding_data()
    {
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<QByteArray>("trailing");
        QTest::addColumn<int>("newSize");
        // The comment for an n-letter title: 8 + 4 + 1 + 4 + 4 + 6 + n bytes.
        QTest::newRow("shrinks: padded to the old size") << 5000 << 100 << QByteArray() << 5000;
        // The unpadded packet is 27 bytes plus the title. At 227 bytes it no longer fits into 100,
        // so 2048 bytes of padding are added for later edits. The row before has 127 bytes and
        // fills up to the old 5000; from 20000 that would leave 19873 bytes unused, so the
        // preferred padding applies again.
        QTest::newRow("grows: preferred padding") << 100 << 200 << QByteArray() << 27 + 200 + 2048;
        QTest::newRow("frees too much: preferred padding") << 20000 << 100 << QByteArray() << 127 + 2048;
        // A first byte with its lowest bit set marks the data behind the comments as worth
        // keeping: its 6 bytes follow the 127 of the comment and no padding is added. The literal
        // is split because the e of "extra" would otherwise be read as part of the hex escape. The
        // old size has no effect in this row.
        QTest::newRow("kept trailing data") << 5000 << 100
                                            << QByteArray("\x01"
                                                          "extra")
                                            << 127 + 6;
    }
    void opusCommentPadding()
    {
        QFETCH(int, oldSize);
        QFETCH(int, titleLength);
        QFETCH(QByteArray, trailing);
        QFETCH(int, newSize);
        QByteArray packet = QByteArray("OpusTags") + commentPacket("v", {}) + trailing;
        // Zero bytes behind the comments are padding. The old size must be at least the 17 bytes
        // of the packet without fields, or the count would be negative.
        if (trailing.isEmpty())
            packet += QByteArray(oldSize - packet.size(), char(0));
        QList<QByteArray> packets = {QByteArray("OpusHead"), packet};
        AudioTag tag;
        tag.addItem(new TitleTagItem(QString(titleLength, QLatin1Char('x'))));
        IoStream file(QIODevice::ReadWrite);
        // This overload changes the packet list in place: the comment is the second packet, and
        // its new size is read from there.
        OpusStreamIo::instance()->writeTags(&file, packets, &tag, {}, nullptr);
        QCOMPARE(packets[1].size(), newSize);
        if (!trailing.isEmpty())
            QVERIFY(packets[1].endsWith(trailing));
        QByteArray vendor;
        // commentFields expects the comment structure itself, so the eight bytes of "OpusTags" are
        // skipped.
        QCOMPARE(commentFields(packets[1].mid(8), &vendor).size(), 1);
        QCOMPARE(vendor, QByteArray("v"));
    }
};

// The tests need no window system, so the generated main goes without a GUI application. The moc
// file is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestOgg)
#include "tst_ogg.moc"
