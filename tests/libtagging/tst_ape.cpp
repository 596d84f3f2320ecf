/*
 * Tests ApeTagIo in its three steps: finding a tag at the start or end of a stream, reading its
 * items into an AudioTag, and rendering an AudioTag back to bytes. The first helpers build items
 * and header or footer blocks by hand, so that expected bytes do not come from the code under
 * test. readTag() chains detection and reading the way a caller has to, and render() gives the
 * bytes for layout checks and round trips. Many tests read a tag, render it and read it again,
 * since a save must not lose or alter values.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "libtagging/plain/apetagio.h"
#include "support_bytebuilder.h"

namespace {

// An item is value size, flags, key, a zero byte and value, with numbers in little-endian order.
// The size field counts the value alone: "Title" with "abc" stores 3 but takes 8 + 5 + 1 + 3 = 17
// bytes. In these tests flags of 2 mark a binary value and 0 marks text.
QByteArray item(const QByteArray &key, const QByteArray &value, quint32 flags = 0)
{
    return ByteBuilder().le32(quint32(value.size())).le32(flags).raw(key).u8(0).raw(value);
}

// A header or footer block.
QByteArray block(quint32 version, quint32 tagSize, quint32 count, quint32 flags)
{
    // 8 + 4 * 4 + 8 = 32 bytes, the same layout for header and footer.
    return ByteBuilder().ascii("APETAGEX").le32(version).le32(tagSize).le32(count).le32(flags).zeros(8);
}

// A version 2 tag with header and footer around the items.
QByteArray tagOf(const QByteArray &items, int count = 1)
{
    // The size field counts the items and the footer but not the header, so the whole tag is 32
    // bytes longer than it says. The count must be given by the caller when there is more than one
    // item.
    const quint32 size = quint32(items.size() + 32);
    return block(2000, size, count, 0xA0000000) + items + block(2000, size, count, 0x80000000);
}

// Detects the tag that ends the bytes and reads it.
AudioTag *readTag(const QByteArray &bytes, QObject *parent)
{
    IoStream stream(bytes, QIODevice::ReadOnly);
    stream.setName(QStringLiteral("/nonexistent/a.ape"));
    // Detection of an appended tag works backwards from the current position, so the stream must
    // stand at its end.
    stream.seek(stream.size());
    TagInfo *info = ApeTagIo::instance()->detect(&stream, false, nullptr);
    if (!info)
        return nullptr;
    // Reading starts at the current position, and detection leaves the stream behind the tag. So
    // it has to go back to the first item, past a header if there is one.
    stream.seek(info->values.value(TagInfo::DataOffsetKey).toLongLong());
    return ApeTagIo::instance()->read(&stream, info, nullptr, parent);
}

// The bytes of a complete tag; a null settings pointer stands for no settings.
QByteArray render(const AudioTag *tag, const TaggingSettings *settings = nullptr)
{
    IoStream out(QIODevice::ReadWrite);
    ApeTagIo::instance()->render(&out, tag, settings);
    return out.data();
}

QStringList texts(const AudioTag *tag, int type)
{
    return tag->itemTexts(type);
}

} // namespace

class TestApe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<qint64>("offset"); // -1: nothing found
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("dataOffset");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("footer");

        // One item of 17 bytes, so the full tag has 32 + 17 + 32 = 81 bytes and, behind 100 bytes
        // of audio, its items start at 132.
        const QByteArray items = item("Title", "abc");
        const QByteArray audio(100, 'a');
        const QByteArray full = tagOf(items);
        QTest::newRow("appended with header")
            << audio + full << qint64(100 + full.size()) << false << qint64(100) << int(full.size())
            << qint64(132) << 2 << true << true;
        // With no header the items start where the tag does, at 100, and the tag is 17 + 32 = 49
        // bytes long.
        const QByteArray noHeader = items + block(1000, quint32(items.size() + 32), 1, 0);
        QTest::newRow("appended version 1 without header")
            << audio + noHeader << qint64(100 + noHeader.size()) << false << qint64(100)
            << int(noHeader.size()) << qint64(100) << 1 << false << true;
        QTest::newRow("prepended") << full + audio << qint64(0) << true << qint64(0) << int(full.size())
                                   << qint64(32) << 2 << true << true;
        // With no footer the size field holds the 17 item bytes alone. The 32 bytes of the header
        // come on top, which again makes 49.
        const QByteArray headerOnly = block(2000, quint32(items.size()), 1, 0xC0000000) + items;
        QTest::newRow("prepended without footer")
            << headerOnly + audio << qint64(0) << true << qint64(0) << int(headerOnly.size()) << qint64(32)
            << 2 << true << false;
        // A header at the start whose footer is not where it says: a stray block, no tag.
        QTest::newRow("prepended without the footer it announces")
            << full.left(full.size() - 32) + audio << qint64(0) << true << qint64(-1) << 0 << qint64(0) << 0
            << false << false;
        // 31 bytes are one less than a footer or header needs.
        QTest::newRow("too short behind")
            << full.right(31) << qint64(31) << false << qint64(-1) << 0 << qint64(0) << 0 << false << false;
        QTest::newRow("too short ahead")
            << full.left(31) << qint64(0) << true << qint64(-1) << 0 << qint64(0) << 0 << false << false;
        QByteArray version3000 = full;
        // The footer is the last 32 bytes, and its version follows the eight letters with the low
        // byte first. The header keeps version 2000, since detection from the end goes by the
        // footer.
        version3000[8 + full.size() - 32] = char(0xB8); // 3000 = 0x0BB8
        version3000[9 + full.size() - 32] = char(0x0B);
        QTest::newRow("version 3000") << version3000 << qint64(full.size()) << false << qint64(-1) << 0
                                      << qint64(0) << 0 << false << false;
        // Sizes that claim more than the stream holds are refused before anything is read.
        QTest::newRow("prepended tag claiming 4 GiB")
            << block(2000, 0xFFFFFFF0, 1, 0xA0000000) + audio << qint64(0) << true << qint64(-1) << 0
            << qint64(0) << 0 << false << false;
        QTest::newRow("appended tag larger than the stream")
            << audio + block(2000, 0x7FFFFFFF, 1, 0x80000000) << qint64(132) << false << qint64(-1) << 0
            << qint64(0) << 0 << false << false;
        // The size has to include the footer's 32 bytes, so 31 would leave -1 bytes for the items.
        QTest::newRow("tag size below a footer")
            << audio + block(2000, 31, 0, 0x80000000) << qint64(132) << false << qint64(-1) << 0 << qint64(0)
            << 0 << false << false;
    }
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, position);
        QFETCH(bool, atStart);
        QFETCH(qint64, offset);
        QFETCH(int, size);
        QFETCH(qint64, dataOffset);
        QFETCH(int, version);
        QFETCH(bool, header);
        QFETCH(bool, footer);
        IoStream stream(bytes, QIODevice::ReadOnly);
        stream.seek(position);
        // detect() hands over a plain pointer that the caller has to delete.
        std::unique_ptr<TagInfo> info(ApeTagIo::instance()->detect(&stream, atStart, nullptr));
        if (offset < 0) {
            QVERIFY(!info);
            return;
        }
        QVERIFY(info);
        QCOMPARE(info->tagType(), int(TagType::Ape));
        QCOMPARE(info->offset(), offset);
        QCOMPARE(info->size(), size);
        // The raw data is the whole tag, with whatever header and footer it has.
        QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(), bytes.mid(offset, size));
        QCOMPARE(info->values.value(TagInfo::DataOffsetKey).toLongLong(), dataOffset);
        QCOMPARE(info->values.value(TagInfo::DataSizeKey).toInt(), 17); // one item: 8 + "Title" + 1 + 3
        QCOMPARE(info->isPrepended(), atStart);
        // The version is the stored number in thousands: 2000 gives 2 and 1000 gives 1.
        QCOMPARE(info->version(), version);
        // The values under 9 and 11 tell whether the tag has a header and a footer.
        QCOMPARE(info->values.value(9).toBool(), header);
        QCOMPARE(info->values.value(11).toBool(), footer);
        // The stream is left just behind the tag, for both directions of search.
        QCOMPARE(stream.pos(), offset + size);
    }

    void readItems()
    {
        // Fourteen items, each for one rule of the reader. The count passed to tagOf() below must
        // follow when an item is added or removed.
        const QByteArray items = item("Album", "") // value size 0: next item right after the key
            + item("Reserved", "x", 6) + item("Artist", QByteArray("one\0\0two", 8)) + item("Comment", "   ")
            + item("Title", "binary title", 2) + item("Cover Art (Front)", "not an image")
            + item("My Key", "mine") + item("COMPILATION", " 1 ") + item("bpm", "12.5") + item("Year", "2001")
            + item("Track", "3/12") + item("Performer", "Ann (violin)")
            + item("Cover Art (Back)", QByteArray("back.jpg\0", 9), 2)
            + item("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
        QObject parent;
        AudioTag *tag = readTag(tagOf(items, 14), &parent);
        QVERIFY(tag);
        QCOMPARE(tag->tagType(), int(TagType::Ape));
        // Zero bytes separate the values of one item. The empty value between the two zeros is
        // dropped.
        QCOMPARE(texts(tag, TagItemType::Artist), QStringList({"one", "two"}));
        // None of the three gives a standard item: the album is empty, the comment is blank, and
        // the title is flagged as binary. The title is kept below as unknown data instead.
        QVERIFY(!tag->contains(TagItemType::Album));
        QVERIFY(!tag->contains(TagItemType::Comment));
        QVERIFY(!tag->contains(TagItemType::Title));
        const QList<TagItem *> unknown = tag->items(TagItemType::UnknownApeData);
        // The item with flags 6 is in neither this list nor the next one; it is left out
        // altogether.
        QCOMPARE(unknown.size(), 2);
        QCOMPARE(static_cast<UnknownApeDataTagItem *>(unknown[0])->name, QStringLiteral("Title"));
        QCOMPARE(static_cast<UnknownApeDataTagItem *>(unknown[0])->data, QByteArray("binary title"));
        // A cover-art item with nothing behind its file name stays as it was.
        QCOMPARE(static_cast<UnknownApeDataTagItem *>(unknown[1])->name, QStringLiteral("Cover Art (Back)"));
        const QList<TagItem *> defined = tag->items(TagItemType::UserDefinedText);
        // A bpm that is no whole number is kept as its text.
        QCOMPARE(defined.size(), 3);
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(defined[0])->description,
                 QStringLiteral("Cover Art (Front)"));
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(defined[1])->description, QStringLiteral("My Key"));
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(defined[2])->description, QStringLiteral("bpm"));
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(defined[2])->value, QStringLiteral("12.5"));
        // Keys match whatever their case, and blanks around the value are ignored.
        QCOMPARE(tag->itemValue(TagItemType::PartOfCompilation).toBool(), true);
        QVERIFY(!tag->contains(TagItemType::Bpm));
        QCOMPARE(tag->itemText(TagItemType::ReleaseDate, 0, "yyyy-MM-dd"), QStringLiteral("2001"));
        // "3/12" is split into number and count.
        QCOMPARE(tag->itemValue(TagItemType::TrackNumber).toInt(), 3);
        QCOMPARE(tag->itemValue(TagItemType::TrackCount).toInt(), 12);
        const auto *people =
            static_cast<InvolvedPeopleListTagItem *>(tag->item(TagItemType::InvolvedPeopleList));
        QVERIFY(people);
        // The role comes from the text in parentheses behind the name.
        QCOMPARE(people->people, QList<InvolvedPerson>({InvolvedPerson(1, "Ann", "violin")}));
        const auto *volume = static_cast<VolumeAdjustmentTagItem *>(tag->item(TagItemType::VolumeAdjustment));
        QVERIFY(volume);
        QCOMPARE(volume->trackGain, -6.5);
    }

    // A date comes back with every part it has, milliseconds too; text under a date key that
    // is no date stays the text it was rather than turning into an empty or wrong date.
    void datesRoundTrip()
    {
        const QByteArray items =
            item("Year", "2001-02-03T04:05:06:789") + item("Record Date", "4444-44-44T44:44");
        QObject parent;
        AudioTag *tag = readTag(tagOf(items, 2), &parent);
        QVERIFY(tag);
        AudioTag *back = readTag(render(tag), &parent);
        QVERIFY(back);
        // The same checks run on the tag as read and on its rendered copy, so a loss in either
        // direction shows.
        for (AudioTag *read : {tag, back}) {
            QCOMPARE(read->itemText(TagItemType::ReleaseDate, 0, "[data]"),
                     QStringLiteral("2001-02-03T04:05:06:789"));
            // The text has the form of a date but month 44, so no date item may appear.
            QVERIFY(!read->contains(TagItemType::RecordingDate));
            const auto *text =
                static_cast<UserDefinedTextTagItem *>(read->item(TagItemType::UserDefinedText));
            QVERIFY(text);
            QCOMPARE(text->description, QStringLiteral("Record Date"));
            QCOMPARE(text->value, QStringLiteral("4444-44-44T44:44"));
        }
    }

    // The CD table of contents is a binary "_cdtoc" item holding the READ TOC response.
    void discToc()
    {
        AudioTag tag;
        auto *toc = new DiscTocTagItem;
        toc->firstTrack = 1;
        toc->lastTrack = 1;
        DiscTocTrack track;
        track.address = 150;
        DiscTocTrack leadOut;
        leadOut.number = DiscTocTagItem::LeadOutTrack;
        leadOut.address = 30000;
        toc->tracks = {track, leadOut};
        tag.addItem(toc);
        const QByteArray bytes = render(&tag);
        // The binary item is written with flags 0x80000002. The search covers size, flags, key and
        // value at once.
        QVERIFY(bytes.contains(item("_cdtoc", toc->toBinary(), 0x80000002)));
        QObject parent;
        AudioTag *back = readTag(bytes, &parent);
        QCOMPARE(back->items(TagItemType::DiscToc).size(), 1);
        QVERIFY(back->item(TagItemType::DiscToc)->equals(toc));

        // Bytes that are no table of contents stay the item they were.
        AudioTag *broken = readTag(tagOf(item("CDTOC", QByteArray("\x00\x01\xff", 3), 2)), &parent);
        QVERIFY(!broken->contains(TagItemType::DiscToc));
        const auto *unknown = static_cast<UnknownApeDataTagItem *>(broken->item(TagItemType::UnknownApeData));
        QVERIFY(unknown);
        QCOMPARE(unknown->name, QStringLiteral("CDTOC"));
        QCOMPARE(unknown->data, QByteArray("\x00\x01\xff", 3));
    }

    void readStopsAtDamage_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QStringList>("titles");
        // The second title claims 100 bytes where one is left. What was read before the damage
        // stays, and the damaged item is dropped.
        QTest::newRow("value beyond the items")
            << item("Title", "a") + ByteBuilder().le32(100).le32(0).ascii("Title").u8(0).ascii("b").bytes
            << QStringList{"a"};
        // A key without its zero byte may not run past the items.
        QTest::newRow("unterminated key")
            << item("Title", "a") + QByteArray("\x01\0\0\0\0\0\0\0Titl", 12) << QStringList{"a"};
        // The value starts at byte 29 of the 30 item bytes. 29 + 0xFFFFFFF0 wraps to 13 in 32
        // bits, so a bounds check on the wrapped sum would let it pass.
        QTest::newRow("value size near 4 GiB") << item("Title", "a")
                + ByteBuilder().le32(0xFFFFFFF0).le32(0).ascii("Title").u8(0).ascii("x").bytes
                                               << QStringList{"a"};
    }
    void readStopsAtDamage()
    {
        QFETCH(QByteArray, items);
        QFETCH(QStringList, titles);
        QObject parent;
        AudioTag *tag = readTag(tagOf(items, 2), &parent);
        QVERIFY(tag);
        QCOMPARE(texts(tag, TagItemType::Title), titles);
    }

    void peakOfZeroGivesNoVolume()
    {
        QObject parent;
        // A peak of 0 counts as no value, and with nothing else there is no reason for a volume
        // item.
        AudioTag *tag = readTag(tagOf(item("REPLAYGAIN_TRACK_PEAK", "0.000000")), &parent);
        QVERIFY(tag);
        QVERIFY(!tag->contains(TagItemType::VolumeAdjustment));
    }

    // Only the replay gain values that are there are written: no album gain of 0 dB that
    // would keep a player in album mode from the track gain.
    void replayGainWritten_data()
    {
        QTest::addColumn<QList<double>>("values"); // track gain and peak, album gain and peak
        QTest::addColumn<QByteArrayList>("keys");
        // A 0 in the list stands for a value that is not there.
        QTest::newRow("track only") << QList<double>{-6.5, 0.9, 0, 0}
                                    << QByteArrayList{"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"};
        QTest::newRow("all four") << QList<double>{-6.5, 0.9, -7.25, 0.95}
                                  << QByteArrayList{"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK",
                                                    "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"};
        QTest::newRow("album peak only")
            << QList<double>{0, 0, 0, 1.0} << QByteArrayList{"REPLAYGAIN_ALBUM_PEAK"};
    }
    void replayGainWritten()
    {
        QFETCH(QList<double>, values);
        QFETCH(QByteArrayList, keys);
        AudioTag tag;
        tag.addItem(new VolumeAdjustmentTagItem(values[0], values[1], values[2], values[3]));
        const QByteArray bytes = render(&tag);
        QByteArrayList written;
        // The keys are tried in a fixed order, the one the rows use, so this tests which keys are
        // present and not their order in the tag.
        for (const char *key : {"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_TRACK_GAIN",
                                "REPLAYGAIN_TRACK_PEAK"}) {
            // The zero byte behind the key makes sure that the key ends there and is not the start
            // of a longer one.
            if (bytes.contains(QByteArray(key).append('\0')))
                written.append(key);
        }
        QCOMPARE(written, keys);
        QObject parent;
        AudioTag *back = readTag(bytes, &parent);
        // A value that was not written has to come back as 0 for the two to be equal.
        QVERIFY(back->item(TagItemType::VolumeAdjustment)->equals(tag.item(TagItemType::VolumeAdjustment)));
    }

    // Each embedded picture is written under the key of its type; every other type than the
    // back cover goes to the front cover's key.
    void pictureKeys()
    {
        QByteArray png;
        {
            // image.save() opens the buffer itself. The block closes and destroys it before png is
            // used.
            QBuffer buffer(&png);
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(&buffer, "PNG");
        }
        AudioTag tag;
        // Type 4 is the back cover and type 3 the front cover.
        tag.addItem(new ArtworkTagItem(CodedImage(png), 4, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(png), 3, QString()));
        const QByteArray bytes = render(&tag);
        // With no description the name "image.png" is stored, then a zero byte and the picture.
        const QByteArray value = QByteArray("image.png").append('\0') + png;
        QVERIFY(bytes.contains(item("Cover art (back)", value, 0x80000002)));
        QVERIFY(bytes.contains(item("Cover art (front)", value, 0x80000002)));
        QObject parent;
        const QList<TagItem *> back = readTag(bytes, &parent)->items(TagItemType::Artwork);
        QCOMPARE(back.size(), 2);
        // 4 + 3 = 7 whichever picture comes first, so the test does not depend on the order of
        // items in the tag.
        QCOMPARE(static_cast<ArtworkTagItem *>(back[0])->pictureType
                     + static_cast<ArtworkTagItem *>(back[1])->pictureType,
                 7);
    }

    // The file name stored before a picture is its description and is written back with it;
    // the name written for a picture without a description reads as none.
    void pictureNames_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("a file name") << QByteArray("front.png") << "front.png" << QByteArray("front.png");
        QTest::newRow("the name for none") << QByteArray("image.png") << "" << QByteArray("image.png");
        // The picture itself is a PNG, so "image.jpg" is not the name that would be made up for it
        // and counts as a description.
        QTest::newRow("another format's name")
            << QByteArray("image.jpg") << "image.jpg" << QByteArray("image.jpg");
        // The value starts with the zero byte, and saving puts in the usual name.
        QTest::newRow("no name") << QByteArray() << "" << QByteArray("image.png");
        QTest::newRow("UTF-8") << QByteArray("h\xC3\xBClle.png") << "h\u00FClle.png"
                               << QByteArray("h\xC3\xBClle.png");
    }
    void pictureNames()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, description);
        QFETCH(QByteArray, written);
        QByteArray png;
        {
            QBuffer buffer(&png);
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(&buffer, "PNG");
        }
        QObject parent;
        // The key is spelled "Cover Art (Front)" here and written as "Cover art (front)" below.
        AudioTag *tag = readTag(tagOf(item("Cover Art (Front)", stored + '\0' + png, 0x00000002)), &parent);
        QVERIFY(tag);
        const auto *picture = static_cast<ArtworkTagItem *>(tag->item(TagItemType::Artwork));
        QVERIFY(picture);
        QCOMPARE(picture->description, description);
        // The picture's bytes must come through as they were, not encoded again.
        QCOMPARE(picture->image().bytes(), png);
        QVERIFY(render(tag).contains(item("Cover art (front)", written + '\0' + png, 0x80000002)));
    }

    void readWithoutInfo()
    {
        IoStream stream(QByteArray(64, '\0'), QIODevice::ReadOnly);
        TagInfo foreign;
        foreign.values.insert(TagInfo::TagTypeKey, int(TagType::Id3v1));
        // A missing record and one that belongs to another tag type must fail in the same way.
        for (TagInfo *info : {static_cast<TagInfo *>(nullptr), &foreign}) {
            try {
                ApeTagIo::instance()->read(&stream, info, nullptr, nullptr);
                // Reached only when read() returns; it ends the test there.
                QFAIL("no exception");
            } catch (const Exception &e) {
                QCOMPARE(e.code, quint32(ApeTagIo::NoApeTagInfo));
            }
        }
    }

    void renderLayout()
    {
        AudioTag empty;
        const QByteArray bytes = render(&empty);
        // A tag without items is still a header and a footer. The size 32 is the footer alone.
        QCOMPARE(bytes, block(2000, 32, 0, 0xA0000000) + block(2000, 32, 0, 0x80000000));

        // Shorter items come first: "Album" (15 bytes) before "Title" (17 bytes).
        AudioTag tag;
        tag.addItem(new TitleTagItem("abc"));
        tag.addItem(new AlbumTagItem("x"));
        const QByteArray items = item("Album", "x", 0x80000000) + item("Title", "abc", 0x80000000);
        // The items take 15 + 17 = 32 bytes and the footer 32 more, so both blocks say 64.
        QCOMPARE(render(&tag), block(2000, 32 + 32, 2, 0xA0000000) + items + block(2000, 64, 2, 0x80000000));
    }

    // "Artists" holds the names where "Artist" holds the first artist alone, or where the tag
    // replaced held it; a single artist is not written there again.
    void artists_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<bool>("extraField");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("artistValues");
        QTest::addColumn<QStringList>("artistsValues");
        // The joint text comes first and the single names follow it.
        const QStringList three{"Ann & Bob", "Ann", "Bob"};
        // "Artist" gets the joint text alone and "Artists" the single names, without the joint
        // text.
        QTest::newRow("joint text, extra field")
            << three << true << false << QStringList{"Ann & Bob"} << QStringList{"Ann", "Bob"};
        QTest::newRow("single artist")
            << QStringList{"Ann"} << true << false << QStringList{"Ann"} << QStringList{};
        // The only difference from the row before is the replaced tag, and that alone brings
        // "Artists" back.
        QTest::newRow("single artist, the tag held the field")
            << QStringList{"Ann"} << true << true << QStringList{"Ann"} << QStringList{"Ann"};
        // With neither the setting nor a field to keep, "Artist" holds all three texts and there
        // is no "Artists".
        QTest::newRow("joint text, no extra field") << three << false << false << three << QStringList{};
        QTest::newRow("joint text, no extra field, the tag held the field")
            << three << false << true << QStringList{"Ann & Bob"} << QStringList{"Ann", "Bob"};
    }
    void artists()
    {
        QFETCH(QStringList, artists);
        QFETCH(bool, extraField);
        QFETCH(bool, held);
        QFETCH(QStringList, artistValues);
        QFETCH(QStringList, artistsValues);
        AudioTag tag;
        for (const QString &artist : artists)
            tag.addItem(new ArtistTagItem(artist));
        TaggingSettings settings;
        settings.multiArtistsInExtraField = extraField;
        // The replaced tag is handed over as raw bytes, the form in which a save finds it in the
        // file.
        if (held) {
            AudioTag replaced;
            replaced.addItem(new ArtistTagItem("Ann"));
            replaced.addItem(new ArtistTagItem("Bob"));
            settings.replacedTag = render(&replaced);
        }
        const QByteArray bytes = render(&tag, &settings);
        // Finds the item by its key and the zero byte behind it, so "Artist" does not match
        // "Artists". Value size and flags take the eight bytes ahead of the key, hence the size at
        // -8. A result below 8 covers a key that is not found (-1) as well as one with no room for
        // those fields.
        auto valuesOf = [&](const QByteArray &key) {
            const qsizetype at = bytes.indexOf(QByteArray(key).append('\0'));
            if (at < 8)
                return QStringList();
            const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at - 8);
            return QString::fromUtf8(bytes.mid(at + key.size() + 1, size)).split(QChar(0));
        };
        QCOMPARE(valuesOf("Artist"), artistValues);
        QCOMPARE(valuesOf("Artists"), artistsValues);
        // Reading gives each artist once (in the order of the items, shortest first).
        QObject parent;
        QStringList back = texts(readTag(bytes, &parent), TagItemType::Artist);
        QStringList expected = artists;
        // Both lists are sorted because items are ordered by length: "Artists" with Ann and Bob
        // takes 23 bytes, "Artist" with "Ann & Bob" 24, so the single names are read first.
        back.sort();
        expected.sort();
        QCOMPARE(back, expected);
    }

    // A save hands on for later writes only the replaced text items it would not make again as
    // they are: another form of a value ("03/12"), another spelling of a key, a blank beside a
    // value. Items read and written as they stand ("T" under "Title", "A" under "Artist") are
    // not kept.
    void replacedItemsKeepOnlyWhatAWriteWouldNotMake()
    {
        const QByteArray replaced =
            tagOf(item("Track", "03/12") + item("Title", "T") + item("CATALOG NUMBER", "CAT1")
                      + item("Album", QByteArray("L\0", 2)) + item("Artist", "A"),
                  5);
        AudioTag tag;
        tag.addItem(new TitleTagItem("new"));
        TaggingSettings settings;
        settings.replacedTag = replaced;
        // render() fills this list with one pair for each value, the key with "APE:" ahead of it.
        QList<std::pair<QString, QString>> reported;
        settings.replacedTexts = &reported;
        // Only the report matters here; the rendered bytes are not used.
        render(&tag, &settings);
        // "L" and the blank behind its zero byte are two values, so the album gives two pairs. The
        // old title is missing from the list although the new tag has another one: its form is
        // what a write would make anyway.
        const QList<std::pair<QString, QString>> expected{
            {"APE:Track", "03/12"}, {"APE:CATALOG NUMBER", "CAT1"}, {"APE:Album", "L"}, {"APE:Album", ""}};
        QCOMPARE(reported, expected);
    }

    void roundTrip()
    {
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("Tëst title")));
        tag.addItem(new ArtistTagItem("Ann"));
        // A lone surrogate, as bytes that encode one alone read: written back as those bytes.
        const QString lone = QStringLiteral("Al") + QChar(0xDEFF) + QStringLiteral("bum");
        tag.addItem(new AlbumTagItem(lone));
        // Bytes of a short text with a control character could pass for UTF-16.
        const QString control = QStringLiteral("3\u0002");
        tag.addItem(new ComposerTagItem(control));
        tag.addItem(new CommentTagItem("line one\nline two", QString()));
        // A track number without a count must not bring a count back.
        tag.addItem(new TrackNumberTagItem(3));
        tag.addItem(new DiscNumberTagItem(1));
        tag.addItem(new DiscCountTagItem(2));
        tag.addItem(new PartOfCompilationTagItem(false));
        tag.addItem(new ReleaseDateTagItem(PartialDateTime(2001, 2, 3, 4, 5, 6)));
        tag.addItem(new UserDefinedTextTagItem("value", "Custom Key"));
        // With no description there is no key to write it under, so this text does not survive.
        tag.addItem(new UserDefinedTextTagItem("dropped", QString()));
        tag.addItem(new UnknownApeDataTagItem("Blob", QByteArray("\x01\x02\0\x03", 4)));
        // Type 1 is a performer, written as "Ann (violin)". The person of type 0 is not read back.
        tag.addItem(new InvolvedPeopleListTagItem(
            {InvolvedPerson(1, "Ann", "violin"), InvolvedPerson(0, "Bob", "producer")}));
        tag.addItem(new VolumeAdjustmentTagItem(-6.5, 0.9, -7.25, 0.95));
        QByteArray png;
        {
            QBuffer buffer(&png);
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(&buffer, "PNG");
        }
        // Types 3 and 5 are both stored as front covers, so both come back as type 3.
        tag.addItem(new ArtworkTagItem(CodedImage(png), 3, "ignored"));
        tag.addItem(new ArtworkTagItem(CodedImage(png), 5, QString()));

        QObject parent;
        AudioTag *back = readTag(render(&tag), &parent);
        QVERIFY(back);
        QCOMPARE(back->itemText(TagItemType::Title), QStringLiteral("Tëst title"));
        // Read as one artist.
        QCOMPARE(texts(back, TagItemType::Artist), QStringList({"Ann"}));
        QCOMPARE(back->itemText(TagItemType::Album), lone);
        QCOMPARE(back->itemText(TagItemType::Composer), control);
        QCOMPARE(back->itemText(TagItemType::Comment), QStringLiteral("line one\nline two"));
        QCOMPARE(back->itemValue(TagItemType::TrackNumber).toInt(), 3);
        QVERIFY(!back->contains(TagItemType::TrackCount));
        QCOMPARE(back->itemValue(TagItemType::DiscCount).toInt(), 2);
        QCOMPARE(back->itemValue(TagItemType::PartOfCompilation).toBool(), false);
        QCOMPARE(back->itemText(TagItemType::ReleaseDate, 0, "yyyy-MM-dd hh:mm:ss"),
                 QStringLiteral("2001-02-03 04:05:06"));
        const QList<TagItem *> defined = back->items(TagItemType::UserDefinedText);
        // Only the text with a key is left.
        QCOMPARE(defined.size(), 1);
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(defined[0])->description,
                 QStringLiteral("Custom Key"));
        const auto *blob = static_cast<UnknownApeDataTagItem *>(back->item(TagItemType::UnknownApeData));
        QVERIFY(blob);
        QCOMPARE(blob->data, QByteArray("\x01\x02\0\x03", 4));
        const auto *people =
            static_cast<InvolvedPeopleListTagItem *>(back->item(TagItemType::InvolvedPeopleList));
        QCOMPARE(people->people, QList<InvolvedPerson>({InvolvedPerson(1, "Ann", "violin")}));
        const auto *volume =
            static_cast<VolumeAdjustmentTagItem *>(back->item(TagItemType::VolumeAdjustment));
        QCOMPARE(volume->trackGain, -6.5);
        QCOMPARE(volume->albumGain, -7.25);
        // The exact comparison shows that the text written for a gain or peak has enough digits to
        // give the same number.
        QCOMPARE(volume->trackPeak, 0.9);
        QCOMPARE(volume->albumPeak, 0.95);
        // Every embedded picture is a front cover under one key.
        const QList<TagItem *> pictures = back->items(TagItemType::Artwork);
        QCOMPARE(pictures.size(), 2);
        for (TagItem *picture : pictures) {
            QCOMPARE(static_cast<ArtworkTagItem *>(picture)->pictureType, 3);
            // Two items under the same key must both be read, neither replacing the other.
            QCOMPARE(static_cast<ArtworkTagItem *>(picture)->image().bytes(), png);
        }
    }
};

// QImage works without a QGuiApplication, so the picture tests need no display either.
QTEST_GUILESS_MAIN(TestApe)
#include "tst_ape.moc"
