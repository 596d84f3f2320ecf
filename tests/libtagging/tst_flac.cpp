/*
 * Checks how FLAC metadata is read and rewritten, both in native files and as packets of an Ogg
 * stream. Small builders put together whole files in memory from a STREAMINFO block, further
 * blocks and fake audio; the tests pass them through the shared FlacStreamIo and compare block
 * types, positions and bytes. Reading is lenient and gives what whole blocks hold, while saving
 * refuses metadata that is cut short and leaves the data as it was. The block builders feed nearly
 * the whole suite, so a change in their sizes shifts the offsets expected below.
 */
#include <QtTest>

#include "libcore/image/codedimage.h"
#include "libcore/io/iostream.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/oggpage.h"
#include "support_xiph.h"

#include <QBuffer>
#include <QtEndian>

#include <memory>

using namespace xiph;

namespace {

FlacStreamIo *io()
{
    return FlacStreamIo::instance();
}

// Builds the 34-byte STREAMINFO body: 10 fixed bytes, 8 packed ones and a 16-byte checksum left at
// zero. The defaults give 88200 samples at 44100 Hz, which is 2 seconds. With its 4-byte header
// the block takes the 38 bytes that the offsets below count with.
QByteArray streamInfo(quint32 rate = 44100, int channels = 2, int bits = 16, quint64 samples = 88200)
{
    QByteArray body = QByteArray::fromHex("10001000000000000000");
    // From the top bit down: 20 bits of rate, 3 of channels less one, 5 of sample size less one
    // and 36 of sample count. An argument too large for its field would spill into the one above.
    const quint64 packed =
        (quint64(rate) << 44) | (quint64(channels - 1) << 41) | (quint64(bits - 1) << 36) | samples;
    QByteArray number(8, char(0));
    qToBigEndian<quint64>(packed, number.data());
    return body + number + QByteArray(16, char(0));
}

// Puts a 4-byte header before the body: one byte for the type, with the top bit marking the last
// block, then the length in three bytes, highest first. A last padding block of 1000 bytes starts
// with 81 00 03 E8. A body of 16 MiB or more would not fit the length.
QByteArray block(int type, const QByteArray &body, bool last = false)
{
    QByteArray header(4, char(0));
    header[0] = char(type | (last ? 0x80 : 0));
    header[1] = char(body.size() >> 16);
    header[2] = char(body.size() >> 8);
    header[3] = char(body.size());
    return header + body;
}

// Starts with a frame sync, whose first byte 0xFF cannot open a valid block header; a block list
// without a last-block flag ends there. The 504 bytes also enter the bitrate expected in
// properties().
const QByteArray audio = QByteArray::fromHex("fff8c908") + QByteArray(500, 'a');

// Makes a real, decodable JPEG, so that width, height and depth can be measured. Tests use
// different sizes to tell images apart.
QByteArray jpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QList<int> typesOf(const QList<FlacMetadataBlock> &blocks)
{
    QList<int> types;
    for (const FlacMetadataBlock &b : blocks)
        types.append(b.type);
    return types;
}

// checkSignature has to come first: it moves past the four signature bytes, and readBlocks expects
// to stand on the first block header.
QList<FlacMetadataBlock> blocksOf(const QByteArray &file)
{
    IoStream stream(file, QIODevice::ReadOnly);
    FlacStreamIo::checkSignature(&stream);
    return FlacStreamIo::readBlocks(&stream);
}

// Reads the tag of a file held in memory and passes it to the caller, who owns it because no
// parent is given. The result is null when the file yields no tag, so callers test it before use.
std::unique_ptr<AudioTag> readTag(const QByteArray &file)
{
    IoStream stream(file, QIODevice::ReadOnly);
    stream.setName(QStringLiteral("/music/a.flac"));
    QList<AudioTag *> tags = io()->readTags(&stream, {}, nullptr, nullptr);
    return std::unique_ptr<AudioTag>(tags.isEmpty() ? nullptr : tags.first());
}

} // namespace

class TestFlac : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictureBlock()
    {
        const QByteArray jpeg = jpegBytes(4, 3);
        // Type 99 lies outside the picture types the format defines and must still come back
        // unchanged. The description is four letters but five bytes in UTF-8, so a length counted
        // in characters would show.
        ArtworkTagItem item(CodedImage(jpeg), 99, QStringLiteral("fünf"));
        IoStream out(QIODevice::ReadWrite);
        FlacStreamIo::writePictureBlock(&out, &item);
        const QByteArray body = out.data();
        QCOMPARE(body.left(4), be32(99));
        QCOMPARE(body.mid(8, 10), QByteArray("image/jpeg"));
        // Offset of the four numbers: 8 bytes for the type and MIME length, 10 for "image/jpeg", 4
        // for the description length and 5 for its text, 27 in all.
        const qsizetype sizes = 8 + 10 + 4 + 5;
        // Width, height, depth and palette size, the last 0 for an image without a palette. A 4 by
        // 3 image shows up swapped sides, which a square one would hide.
        QCOMPARE(body.mid(sizes, 16),
                 be32(4) + be32(3) + be32(quint32(QImage::fromData(jpeg).bitPlaneCount())) + be32(0));

        IoStream in(body, QIODevice::ReadOnly);
        std::unique_ptr<ArtworkTagItem> back(FlacStreamIo::readPictureBlock(&in, nullptr));
        QCOMPARE(back->pictureType, 99);
        QCOMPARE(back->description, QStringLiteral("fünf"));
        QCOMPARE(back->image().bytes(), jpeg);

        // The bytes decide, not the MIME type the block names.
        IoStream wrongType(pictureBody(3, "image/png", "", jpeg), QIODevice::ReadOnly);
        back.reset(FlacStreamIo::readPictureBlock(&wrongType, nullptr));
        QCOMPARE(back->image().mimeType(), QStringLiteral("image/jpeg"));
    }

    // A picture as read keeps the numbers its block gave (a save neither decodes it nor
    // measures it anew, whatever its bytes); a new image is measured.
    void pictureNumbersKeptAsRead_data()
    {
        // Neither image can vouch for the numbers in its block: the first does not decode, and the
        // second carries extra bytes that must survive a save.
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("bytes no reader decodes")
            << QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, '\x5A');
        QTest::newRow("a JPEG with bytes past its end marker") << jpegBytes(4, 3) + QByteArray(20, '\0');
    }
    void pictureNumbersKeptAsRead()
    {
        QFETCH(QByteArray, image);
        QByteArray body = pictureBody(3, "image/jpeg", "Front", image);
        // The same 27 bytes as in pictureBlock(), since "Front" is also five bytes long.
        const qsizetype sizes = 8 + 10 + 4 + 5;
        // 640 by 480 with 16 colours fits neither image, so measuring anew would alter the body
        // and fail the comparison below.
        body.replace(sizes, 16, be32(640) + be32(480) + be32(24) + be32(16));
        IoStream in(body, QIODevice::ReadOnly);
        std::unique_ptr<ArtworkTagItem> item(FlacStreamIo::readPictureBlock(&in, nullptr));
        IoStream out(QIODevice::ReadWrite);
        FlacStreamIo::writePictureBlock(&out, item.get());
        QCOMPARE(out.data(), body);

        const QByteArray jpeg = jpegBytes(4, 3);
        // Setting an image drops the numbers that came from the block: 640 and 480 give way to 4
        // and 3, and the palette size 16 to 0.
        item->setImage(CodedImage(jpeg));
        IoStream changed(QIODevice::ReadWrite);
        FlacStreamIo::writePictureBlock(&changed, item.get());
        QCOMPARE(changed.data().mid(sizes, 16),
                 be32(4) + be32(3) + be32(quint32(QImage::fromData(jpeg).bitPlaneCount())) + be32(0));
    }

    void pictureBlockErrors()
    {
        CollectingLogger logger;
        IoStream empty(pictureBody(3, "image/png", "", QByteArray()), QIODevice::ReadOnly);
        try {
            FlacStreamIo::readPictureBlock(&empty, nullptr);
            QFAIL("no exception");
        } catch (Exception &e) {
            // The exception carries code 0 and the reason goes to the log instead, so both have to
            // be checked.
            QCOMPARE(e.code, 0u);
        }
        QVERIFY(logger.codes.contains(quint32(FlacStreamIo::PictureWithoutData)));

        // Lengths beyond the data fail before anything is allocated.
        IoStream huge(be32(3) + be32(0xFFFFFFF0) + "image", QIODevice::ReadOnly);
        // The MIME length claims almost 4 GiB with five bytes left, and taken as a signed 32-bit
        // number it would be -16.
        QVERIFY_THROWS_EXCEPTION(Exception, FlacStreamIo::readPictureBlock(&huge, nullptr));
        // Cutting 5 bytes removes the data length and the single byte "x"; the new length then
        // claims 2147483647 bytes where one follows.
        IoStream hugeData(pictureBody(3, "image/png", "", "x").chopped(5) + be32(0x7FFFFFFF) + "x",
                          QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, FlacStreamIo::readPictureBlock(&hugeData, nullptr));

        // An item without an image cannot become a block: the writer throws, and blockOrder shows
        // a whole save leaving such an item out.
        ArtworkTagItem none;
        IoStream out(QIODevice::ReadWrite);
        QVERIFY_THROWS_EXCEPTION(Exception, FlacStreamIo::writePictureBlock(&out, &none));
    }

    void linkedPicturePath()
    {
        // The MIME type "-->" marks the data as a path instead of image bytes. Backslashes become
        // slashes, the path stays relative, and the linked file need not exist.
        IoStream in(pictureBody(3, "-->", "", "covers\\front.jpg"), QIODevice::ReadOnly);
        in.setName(QStringLiteral("/nonexistent/music/a.flac"));
        std::unique_ptr<ArtworkTagItem> item(FlacStreamIo::readPictureBlock(&in, nullptr));
        QCOMPARE(item->linkedFile(), QStringLiteral("covers/front.jpg"));
    }

    void properties()
    {
        const QByteArray file = "fLaC" + block(0, streamInfo(), true) + audio;
        IoStream stream(file, QIODevice::ReadOnly);
        const AudioProperties p = io()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.channels, 2);
        QCOMPARE(p.bitsPerSample, 16);
        // In milliseconds: 88200 samples / 44100 Hz = 2 s.
        QCOMPARE(p.duration, 2000);
        QCOMPARE(p.audioSize, qint64(audio.size()));
        // 504 bytes * 8 / 2 s = 2016 bits per second; metadata is not counted.
        QCOMPARE(p.bitrate, int(audio.size() * 8 / 2));
        // 0 stands for a native file; the same properties read from Ogg packets give 1 in
        // oggMapping().
        QCOMPARE(p.container, 0);

        IoStream notFlac(QByteArray("OggS") + QByteArray(50, char(0)), QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, io()->readAudioProperties(&notFlac, nullptr));
    }

    void blockListEnds_data()
    {
        // Each row gives the block types found, the position where reading stops and the start of
        // the block that was cut, or -1 for whole metadata. Positions add up as 4 for the
        // signature, 38 for STREAMINFO and 7 for the block holding "pad": 49.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<qint64>("audioStart");
        QTest::addColumn<qint64>("cutAt");
        const QByteArray info = block(0, streamInfo());
        QTest::newRow("last-block flag") << ("fLaC" + info + block(1, "pad", true) + audio)
                                         << QList<int>{0, 1} << qint64(4 + 38 + 7) << qint64(-1);
        QTest::newRow("no flag, frames follow") << ("fLaC" + info + block(1, "pad") + audio)
                                                << QList<int>{0, 1} << qint64(4 + 38 + 7) << qint64(-1);
        // Data that ends exactly between two blocks is not damage, even with no block marked as
        // last.
        QTest::newRow("no flag, data ends")
            << ("fLaC" + info) << QList<int>{0} << qint64(4 + 38) << qint64(-1);
        const QByteArray picture = block(6, pictureBody(3, "image/png", "", "xyz"));
        QTest::newRow("picture, comment, padding")
            << ("fLaC" + info + picture + block(4, commentPacket("v", {"A=b"})) + block(1, "pad", true)
                + audio)
            << QList<int>{0, 6, 4, 1}
            << qint64(4 + 38 + picture.size() + 4 + commentPacket("v", {"A=b"}).size() + 7) << qint64(-1);
        // Damage: read as far as the data goes, the block that runs past its end noted.
        QTest::newRow("last block cut short") << ("fLaC" + info + block(2, QByteArray(100, 'x')).left(14))
                                              << QList<int>{0, 2} << qint64(4 + 38 + 14) << qint64(4 + 38);
        // Padding holds nothing worth reading, but a cut inside it still counts as damage: 14
        // bytes are a header and 10 of the 100 promised bytes.
        QTest::newRow("padding cut short") << ("fLaC" + info + block(1, QByteArray(100, 0)).left(14))
                                           << QList<int>{0, 1} << qint64(4 + 38 + 14) << qint64(4 + 38);
        QByteArray longInfo = "fLaC" + info + block(1, "pad", true) + audio;
        // Bytes 5 to 7 are the length in the first header, after the signature and the type byte.
        // At 0xFFFFFF the block swallows all that follows, so only type 0 is found and the cut
        // lies at 4.
        longInfo[5] = longInfo[6] = longInfo[7] = char(0xFF);
        QTest::newRow("stream information claims 16 MiB")
            << longInfo << QList<int>{0} << qint64(longInfo.size()) << qint64(4);
        // Two bytes do not make a header, so no block is added, and the position goes back to 42,
        // where the header began.
        QTest::newRow("data ends inside a block header")
            << ("fLaC" + info + block(1, "pad").left(2)) << QList<int>{0} << qint64(4 + 38) << qint64(4 + 38);
        QTest::newRow("picture cut before the comment")
            << ("fLaC" + info + picture.left(picture.size() - 1)) << QList<int>{0, 6}
            << qint64(4 + 38 + picture.size() - 1) << qint64(4 + 38);
    }
    void blockListEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, types);
        QFETCH(qint64, audioStart);
        QFETCH(qint64, cutAt);
        IoStream stream(file, QIODevice::ReadOnly);
        FlacStreamIo::checkSignature(&stream);
        // Starts at 0, which no row expects, so a -1 afterwards shows that readBlocks set it.
        qint64 cut = 0;
        QCOMPARE(typesOf(FlacStreamIo::readBlocks(&stream, FlacStreamIo::BlockData::All, &cut)), types);
        QCOMPARE(stream.pos(), audioStart);
        QCOMPARE(cut, cutAt);

        // A save leaves the bodies of pictures and padding unread, yet counts them: the
        // blocks' sizes reach the same end. Damaged metadata it refuses.
        stream.seek(4);
        if (cutAt >= 0) {
            try {
                FlacStreamIo::readBlocks(&stream, FlacStreamIo::BlockData::Kept);
                QFAIL("damaged metadata was taken for whole");
            } catch (const Exception &e) {
                QCOMPARE(e.code, quint32(FlacStreamIo::MetadataCutShort));
                // Argument 1 of the exception is the offset of the damaged block, the same number
                // the lenient read reports through its last parameter.
                QCOMPARE(e.arguments.value(1).toLongLong(), cutAt);
            }
            return;
        }
        const QList<FlacMetadataBlock> kept =
            FlacStreamIo::readBlocks(&stream, FlacStreamIo::BlockData::Kept);
        QCOMPARE(typesOf(kept), types);
        QCOMPARE(stream.pos(), audioStart);
        qint64 end = 4;
        for (const FlacMetadataBlock &b : kept) {
            // Pictures and padding come back with no data but with their size, so code that needs
            // the length must ask size() and not data. An empty block of another type has no data
            // either.
            const bool written = b.type == FlacMetadataBlock::Picture || b.type == FlacMetadataBlock::Padding;
            QCOMPARE(b.data.isEmpty(), written || b.size() == 0);
            // Adding headers and sizes must lead to the start of the audio. In the first row that
            // is 4 + 38 + 7 = 49.
            end += 4 + b.size();
        }
        QCOMPARE(end, audioStart);
    }

    // A damaged file gives what its whole blocks hold, with a warning that names it, and no
    // audio properties; a save, native or in Ogg, refuses it before anything is written.
    void damagedMetadataRefused()
    {
        const QByteArray comment = block(4, commentPacket("v", {"TITLE=Kept"}));
        const QByteArray picture = block(6, pictureBody(3, "image/jpeg", "", jpegBytes(2, 2)));
        // Half the picture is missing, while the comment before it is whole and so still gives its
        // title.
        const QByteArray file = "fLaC" + block(0, streamInfo()) + comment + picture.left(picture.size() / 2);
        // The logger must exist before the tag is read, or the warning would be missed.
        BufferedLogger log;
        const auto tag = readTag(file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("Kept"));
        QVERIFY(log.containsCode(FlacStreamIo::MetadataCutShort));
        IoStream properties(file, QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, io()->readAudioProperties(&properties, nullptr));

        IoStream stream(file, QIODevice::ReadWrite);
        QVERIFY_THROWS_EXCEPTION(Exception, io()->writeTags(&stream, tag.get(), {}, nullptr));
        // The refusal has to come before the first write, or a failed save would leave the file
        // half changed.
        QCOMPARE(stream.data(), file);

        // The literal is split after \x7F because the F that follows is a hex digit and would join
        // the escape. Its length is given because it contains zero bytes.
        QList<QByteArray> packets{QByteArray("\x7F"
                                             "FLAC\x01\x00\x00\x02",
                                             9)
                                      + file.left(4 + 38),
                                  comment, picture.left(picture.size() / 2)};
        // writeTags changes the list in place, so this copy is what shows that a refused save left
        // the packets alone.
        const QList<QByteArray> before = packets;
        IoStream ogg(QIODevice::ReadWrite);
        // Owns the tags read below and deletes them when it goes out of scope.
        QObject parent;
        QCOMPARE(io()->readTags(&ogg, packets, {}, nullptr, &parent).size(), 1);
        try {
            io()->writeTags(&ogg, packets, tag.get(), {}, nullptr);
            QFAIL("a damaged Ogg FLAC header was written");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(FlacStreamIo::MetadataCutShort));
        }
        QCOMPARE(packets, before);
        QVERIFY_THROWS_EXCEPTION(Exception, io()->readAudioProperties(packets, 1000, 500));
    }

    void manyBlocksStop()
    {
        QByteArray file = "fLaC" + block(0, streamInfo());
        for (int i = 0; i < FlacStreamIo::MaxBlockCount + 5; ++i)
            file += block(2, QByteArray());
        // The file holds six blocks more than the limit, STREAMINFO included; reading stops at the
        // limit without an exception.
        QCOMPARE(blocksOf(file).size(), FlacStreamIo::MaxBlockCount);
    }

    void padding_data()
    {
        QTest::addColumn<int>("oldTotal");
        QTest::addColumn<int>("newTotal");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("padding");
        // The padding column counts the 4-byte block header. What the new blocks leave of the old
        // total becomes padding, 10000 - 6000 = 4000, so the audio need not move.
        QTest::newRow("surplus becomes padding") << 10000 << 6000 << 2048 << 4000;
        // Two spare bytes cannot hold a 4-byte header, so the file has to grow anyway and gets the
        // preferred size.
        QTest::newRow("no room: preferred size") << 10000 << 9998 << 2048 << 2048;
        QTest::newRow("surplus above the maximum") << 20000 << 6000 << 2048 << 2048;
        QTest::newRow("exact fit: no padding") << 10000 << 10000 << 2048 << 0;
        // Four spare bytes are just enough for a header, which gives a padding block with an empty
        // body.
        QTest::newRow("room for an empty padding block") << 10000 << 9996 << 2048 << 4;
        QTest::newRow("grows without padding") << 5000 << 5012 << 2048 << 2048;
        // A block is at least its header: a smaller preferred size gives an empty block.
        QTest::newRow("grows, preferred 0") << 5000 << 5012 << 0 << 0;
        QTest::newRow("grows, preferred 1") << 5000 << 5012 << 1 << 4;
        QTest::newRow("grows, preferred 3") << 5000 << 5012 << 3 << 4;
        QTest::newRow("no room, preferred 2") << 10000 << 9998 << 2 << 4;
        QTest::newRow("grows, preferred 5") << 5000 << 5012 << 5 << 5;
    }
    void padding()
    {
        QFETCH(int, oldTotal);
        QFETCH(int, newTotal);
        QFETCH(int, preferred);
        QFETCH(int, padding);
        // Old: STREAMINFO (38 bytes), an application block, padding if any. New: the same
        // with an empty comment block (12 bytes) instead of the padding.
        const int application = newTotal - 38 - 4 - 12;
        const int oldPadding = oldTotal - 38 - 4 - application;
        // Hides the helper of the same name: rewriteBlocks works on block objects here, not on raw
        // bytes.
        const auto block = [](int type, const QByteArray &data) {
            FlacMetadataBlock b;
            b.type = type;
            b.data = data;
            return b;
        };
        QList<FlacMetadataBlock> blocks = {block(0, streamInfo()), block(2, QByteArray(application, 'a'))};
        if (oldPadding > 0)
            blocks.append(block(1, QByteArray(oldPadding - 4, char(0))));
        IoStream name(QIODevice::ReadOnly);
        TaggingSettings settings;
        settings.flac.preferredPaddingSize = preferred;
        // The list is changed in place. Even with a null tag a comment block appears, right after
        // STREAMINFO and ahead of the application block.
        FlacStreamIo::rewriteBlocks(&name, blocks, nullptr, settings, true);
        QCOMPARE(typesOf(blocks).mid(0, 3), QList<int>({0, 4, 2}));
        qint64 total = 0;
        for (const FlacMetadataBlock &b : blocks)
            total += 4 + b.data.size();
        // Padding, if there is any, is the last block; its header is counted to match the column
        // in the rows.
        const int added =
            blocks.last().type == FlacMetadataBlock::Padding ? int(blocks.last().data.size()) + 4 : 0;
        QCOMPARE(added, padding);
        QCOMPARE(total, qint64(newTotal + padding));
    }

    void blockOrder()
    {
        const QByteArray file = "fLaC" + block(0, streamInfo()) + block(3, QByteArray(18, 's'))
            + block(4, commentPacket("ref", {"TITLE=old"})) + block(6, pictureBody(3, "image/jpeg", "", "x"))
            + block(1, QByteArray(100, 0), true) + audio;
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("new")));
        tag.addItem(new ArtworkTagItem(CodedImage(jpegBytes(2, 2)), 3, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(), 4, QString())); // cannot be written: left out
        tag.addItem(new ArtworkTagItem(CodedImage(jpegBytes(3, 3)), 4, QString()));
        IoStream stream(file, QIODevice::ReadWrite);
        io()->writeTags(&stream, &tag, {}, nullptr);
        const QByteArray written = stream.data();
        // The comment and then the pictures follow STREAMINFO, the seek table moves behind them
        // and padding closes the list. The old picture is gone: both pictures come from the tag.
        QCOMPARE(typesOf(blocksOf(written)), QList<int>({0, 4, 6, 6, 3, 1}));
        QVERIFY(written.endsWith(audio));
        // Pictures are blocks of their own, never comment fields; the vendor stays.
        QByteArray vendor;
        QCOMPARE(commentFields(blocksOf(written)[1].data, &vendor), QStringList({"TITLE=new"}));
        QCOMPARE(vendor, QByteArray("ref"));
        const auto back = readTag(written);
        QCOMPARE(back->itemText(TagItemType::Title), QStringLiteral("new"));
        QCOMPARE(back->itemCount(ArtworkTagItem::Type), 2);
        // The tag's offset is where its comment block begins, after the signature and STREAMINFO.
        QCOMPARE(back->tagInfo()->offset(), qint64(4 + 38));
    }

    void writeKeepsSizeAndRemoves()
    {
        const QByteArray file = "fLaC" + block(0, streamInfo())
            + block(4, commentPacket("ref", {"TITLE=some title"})) + block(1, QByteArray(1000, 0), true)
            + audio;
        IoStream stream(file, QIODevice::ReadWrite);
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("t")));
        io()->writeTags(&stream, &tag, {}, nullptr);
        // The title shrinks from 10 bytes to 1, and the 9 spare bytes go to the padding, so the
        // file keeps its size and the audio its place.
        QCOMPARE(stream.size(), qint64(file.size()));
        QVERIFY(stream.data().endsWith(audio));

        stream.seek(0);
        io()->removeTags(&stream, {}, nullptr);
        QCOMPARE(stream.size(), qint64(file.size()));
        // The space of the removed comment block joins the padding; a native file does not need to
        // keep a comment block.
        QCOMPARE(typesOf(blocksOf(stream.data())), QList<int>({0, 1}));
        QVERIFY(!readTag(stream.data()));

        // Other tag types are not this reader's business.
        stream.seek(0);
        // The list names the tag types to write. FLAC's own type is not in it, so nothing is added
        // although the tag holds a title.
        io()->writeTags(&stream, &tag, {TagType::Id3v2}, nullptr);
        QCOMPARE(typesOf(blocksOf(stream.data())), QList<int>({0, 1}));
    }

    void damagedBlocks()
    {
        // A comment block whose vendor length runs past its body: the tag comes from the
        // picture, and the file can still be saved, with an empty vendor.
        const QByteArray brokenComment = le32(5000) + "vendor";
        const QByteArray file = "fLaC" + block(0, streamInfo()) + block(4, brokenComment)
            + block(6, pictureBody(3, "image/png", "", QByteArray()))
            + block(6, pictureBody(4, "image/jpeg", "", jpegBytes(2, 2))) + block(1, QByteArray(10, 0), true)
            + audio;
        const auto tag = readTag(file);
        QVERIFY(tag);
        // The picture without data is dropped and the one of type 4 remains; one bad block does
        // not cost the others.
        QCOMPARE(tag->itemCount(ArtworkTagItem::Type), 1);
        QCOMPARE(static_cast<ArtworkTagItem *>(tag->item(ArtworkTagItem::Type))->pictureType, 4);

        IoStream stream(file, QIODevice::ReadWrite);
        io()->writeTags(&stream, tag.get(), {}, nullptr);
        // Starts with a text so that an empty vendor afterwards must come from the block read
        // back.
        QByteArray vendor = "unset";
        commentFields(blocksOf(stream.data())[1].data, &vendor);
        QVERIFY(vendor.isEmpty());
        QVERIFY(stream.data().endsWith(audio));
    }

    void oggMapping()
    {
        const QByteArray head = QByteArray("\x7F"
                                           "FLAC\x01\x00\x00\x01"
                                           "fLaC",
                                           13)
            + block(0, streamInfo());
        QList<QByteArray> packets = {head, block(4, commentPacket("ref", {"TITLE=t"}), true)};
        // Stays empty: the metadata travels in the packets, and the stream lends only its name.
        IoStream file(QIODevice::ReadWrite);
        file.setName(QStringLiteral("/music/a.oga"));
        QObject parent;
        QList<AudioTag *> tags = io()->readTags(&file, packets, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0]->itemText(TagItemType::Title), QStringLiteral("t"));
        // A packet has no place of its own in the file, so no offset is recorded, unlike in a
        // native file.
        QVERIFY(!tags[0]->tagInfo()->values.contains(TagInfo::OffsetKey));

        AudioTag tag;
        tag.addItem(new ArtworkTagItem(CodedImage(jpegBytes(2, 2)), 3, QString()));
        io()->writeTags(&file, packets, &tag, {}, nullptr);
        // Bytes 7 and 8 of the first packet count the header packets after it, highest byte first,
        // and a save must bring them up to date.
        QCOMPARE(qFromBigEndian<quint16>(packets[0].constData() + 7), quint16(packets.size() - 1));
        QVERIFY(packets[0].startsWith(head.left(7)));

        // Removing keeps the comment block the mapping requires, with its vendor.
        io()->removeTags(&file, packets, {}, nullptr);
        QCOMPARE(packets.size(), 3); // STREAMINFO, comment, padding
        // The top bit is the last-block flag and has to be masked out before the type is compared.
        QCOMPARE(quint8(packets[1].at(0)) & 0x7F, 4);
        QByteArray vendor;
        // The packet begins with the 4-byte block header, which the comment parser does not
        // expect.
        QCOMPARE(commentFields(packets[1].mid(4), &vendor), QStringList());
        QCOMPARE(vendor, QByteArray("ref"));
        QCOMPARE(qFromBigEndian<quint16>(packets[0].constData() + 7), quint16(2));

        const AudioProperties p = io()->readAudioProperties(packets, 1000, 900);
        QCOMPARE(p.container, 1);
        QCOMPARE(p.duration, 2000);

        // Only the major version differs from the header above, 2 instead of 1, and that alone
        // must make the reader refuse it.
        QList<QByteArray> version2 = {QByteArray("\x7F"
                                                 "FLAC\x02\x00\x00\x01"
                                                 "fLaC",
                                                 13)
                                      + block(0, streamInfo())};
        try {
            io()->readTags(&file, version2, {}, nullptr, &parent);
            QFAIL("no exception");
        } catch (Exception &e) {
            QCOMPARE(e.code, quint32(FlacStreamIo::OggUnknownVersion));
        }
    }

    void headerPages()
    {
        OggPage page;
        // A page with no data yet counts as a header page.
        QVERIFY(io()->isHeaderPage(5, &page));
        // Data starting with a frame sync is audio, so the headers are over.
        page.setData(QByteArray::fromHex("fff8"));
        QVERIFY(!io()->isHeaderPage(0, &page));
        // On a continued page the first bytes are the middle of a packet and say nothing about its
        // kind, so the same data now counts as header.
        page.setContinued(true);
        QVERIFY(io()->isHeaderPage(0, &page));
        page.setContinued(false);
        page.setData(QByteArray::fromHex("04"));
        QVERIFY(io()->isHeaderPage(0, &page));
        // The signature stops after the major version; the minor version and the packet count may
        // vary between files.
        QCOMPARE(io()->magic(),
                 QByteArray("\x7F"
                            "FLAC\x01"));
    }
};

QTEST_GUILESS_MAIN(TestFlac)
#include "tst_flac.moc"
