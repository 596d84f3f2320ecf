/*
 * Drives Id3v2TagIo through streams in memory, for tags of versions 2.2, 2.3 and 2.4. Frames
 * assembled byte by byte are put behind a header by tagBytes(), read by readTag(), and often
 * rendered again, so that a rule of reading and its counterpart in writing are pinned together.
 * The settings name the version to be written, and reading takes them too, because some values are
 * split or kept as frames depending on that version. Other tests call the building blocks
 * directly: size fields, unsynchronisation, frame ids, codecs, padding and stored texts. Language
 * codes need the resource that initTestCase() registers first.
 */
#include <QtTest>
#include <QImage>
#include <QRandomGenerator>

#include "libcore/image/codedimage.h"
#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/textcodec.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/id3/id3v2unknownframetagitem.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unknownid3v2datatagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "support_tags.h"
#include "support_bytebuilder.h"

#include <memory>

namespace {
// fromHex() skips characters that are not hex digits, so callers may group bytes with blanks, as
// in "01 0000 10 8000".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// For calls that build single frames or choose a codec. The padding size keeps its default here;
// taggingSettings() is the variant for whole tags, which sets it to zero.
Id3v2Settings settingsFor(int version, int textEncoding = 6, bool useUnsync = false)
{
    Id3v2Settings s;
    s.version = version;
    s.textEncoding = textEncoding;
    s.useUnsync = useUnsync;
    return s;
}

// Four bytes that carry seven bits each, so bit 7 is clear in all of them: 257 = 2 * 128 + 1
// becomes 00 00 02 01.
QByteArray synchsafeBytes(int value)
{
    return be32(Id3v2TagIo::encodeSynchsafe(value));
}

// Frames and tags built byte by byte, so a test shows the bytes that matter.
QByteArray frame22(const QByteArray &id, const QByteArray &data)
{
    // A 2.2 frame has a header of six bytes: an id of three characters and a plain size of three
    // bytes, with no flags. The casts to char keep the low eight bits of each shift.
    const int n = int(data.size());
    return id + char(n >> 16) + char(n >> 8) + char(n) + data;
}

// The header has ten bytes: id, plain size, status flags and format flags. A body of 200 bytes is
// sized 00 00 00 C8. Extra bytes that the format flags announce are part of the data passed in and
// so count in the size.
QByteArray frame23(const QByteArray &id, const QByteArray &data, int status = 0, int format = 0)
{
    return id + be32(quint32(data.size())) + char(status) + char(format) + data;
}

// Differs from 2.3 in the synchsafe size: 200 becomes 00 00 01 48. Below 128 bytes both forms are
// equal, which several tests use to put one frame into tags of either version.
QByteArray frame24(const QByteArray &id, const QByteArray &data, int format = 0)
{
    return id + synchsafeBytes(int(data.size())) + '\0' + char(format) + data;
}

// A text frame body: encoding byte 0 and the texts, each terminated.
QByteArray text(const QByteArray &texts)
{
    // Values after the first are separated by zero bytes inside texts, so callers pass such arrays
    // with an explicit length; a plain literal would end at its first zero.
    return '\0' + texts + '\0';
}

// The size field counts frames and padding but not the ten bytes of the header. It does not count
// a footer either, which a caller that sets flag 0x10 has to append itself.
QByteArray tagBytes(int version, const QByteArray &frames, int flags = 0, int padding = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + char(flags)
        + synchsafeBytes(int(frames.size()) + padding) + frames + QByteArray(padding, '\0');
}

// Detects the tag at the start of the stream, seeks to its data and reads it. Returns null when no
// tag is found. The name stands for the audio file's path, against which links to pictures are
// resolved.
std::unique_ptr<AudioTag> readTag(const QByteArray &bytes, const Id3v2Settings &settings = Id3v2Settings(),
                                  const QString &name = QString())
{
    IoStream stream(bytes, QIODevice::ReadOnly);
    stream.setName(name);
    TagInfo *info = Id3v2TagIo::instance()->detect(&stream, true, nullptr);
    if (!info)
        return nullptr;
    stream.seek(info->values.value(TagInfo::DataOffsetKey).toLongLong());
    // The record goes to the tag, whose tagInfo() returns this same pointer, so it is not deleted
    // here.
    return std::unique_ptr<AudioTag>(Id3v2TagIo::readTag(&stream, info, settings, nullptr));
}

QByteArray renderTag(const AudioTag *tag, const Id3v2Settings &settings)
{
    IoStream out(QIODevice::ReadWrite);
    Id3v2TagIo::renderTag(&out, tag, settings);
    return out.data();
}

// Without padding the rendered tag ends with its last frame, so tests can compare everything from
// byte 10 on with the expected frames.
Id3v2Settings taggingSettings(int version, int textEncoding = 6)
{
    Id3v2Settings settings;
    settings.version = version;
    settings.textEncoding = textEncoding;
    settings.preferredPaddingSize = 0;
    return settings;
}

// Runs f and returns the code of the Exception it throws, or 0 if it throws none. An expected code
// of 0 therefore means that the call must succeed.
quint32 codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}
} // namespace

// Whole tags are checked in two ways: the bytes behind the header are compared from mid(10) on
// where order and completeness matter, or contains() looks for one complete frame, header and size
// included, where other frames may stand beside it.
class TestId3v2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test and runs none of the tests if it fails. The
    // resource file has to lie beside the test executable.
    void initTestCase()
    {
        // Language codes are looked up in the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    // A popularimeter's rating comes back under its owner's address, with its own counter; a
    // rating without an owner is written with an empty one.
    void popularimeterOwner_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("written");
        // Owner, zero byte, rating, counter: 3 + 1 + 1 + 4 = 9 bytes.
        QTest::newRow("owner and counter")
            << QByteArray("a@b\0\x80\0\0\0\x05", 9) << QByteArray("a@b\0\x80\0\0\0\x05", 9);
        // The frame read ends after the rating, which is allowed. Written back it gets a counter
        // of four zero bytes, so 2 bytes become 6.
        QTest::newRow("no owner") << QByteArray("\0\xc4", 2) << QByteArray("\0\xc4\0\0\0\0", 6);
        // The counter takes five bytes here and must keep that width; cut to 32 bits it would lose
        // its leading 01.
        QTest::newRow("counter beyond 32 bits")
            << QByteArray("a@b\0\x80\x01\0\0\0\x05", 10) << QByteArray("a@b\0\x80\x01\0\0\0\x05", 10);
    }
    void popularimeterOwner()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, written);
        const auto tag = readTag(tagBytes(3, frame23("POPM", read)), taggingSettings(3));
        QVERIFY(tag);
        // The expected owner is what stands before the first zero byte, which is an empty string
        // in the row without one.
        QCOMPARE(static_cast<const FloatingPointTagItem *>(tag->item(TagItemType::Rating))->owner,
                 QString::fromLatin1(read.left(read.indexOf('\0'))));
        QVERIFY(renderTag(tag.get(), taggingSettings(3)).contains(frame23("POPM", written)));
    }

    // Two players' equal ratings are not equal copies of one value: each frame stays, with its
    // owner and counter, also once the tag's equal copies are gone.
    void equalRatingsOfTwoPlayers()
    {
        // An empty owner, rating 0xE9 and the counter 0x242, which is 578. The second frame has
        // the same rating with an owner and the counter 0x37E, which is 894.
        const QByteArray first("\0\xe9\0\0\x02\x42", 6);
        const QByteArray second("user@example.org\0\xe9\0\0\x03\x7e", 22);
        const auto tag =
            readTag(tagBytes(3, frame23("POPM", first) + frame23("POPM", second)), taggingSettings(3));
        QVERIFY(tag);
        tag->removeDuplicates();
        // One item is left because the ratings are equal as values, yet both frames must come out
        // of the render below. What tells the frames apart has to outlive the removal of the item.
        QCOMPARE(tag->items(TagItemType::Rating).size(), 1);
        const QByteArray rendered = renderTag(tag.get(), taggingSettings(3));
        QVERIFY(rendered.contains(frame23("POPM", first)));
        QVERIFY(rendered.contains(frame23("POPM", second)));
    }

    void languagesOfCommentsAndLyrics()
    {
        // Encoding byte, language code of three letters, description with its terminator, then the
        // text. The text runs to the end of the frame without a terminator, and reading has to
        // accept that.
        const QByteArray comment =
            frame23("COMM", QByteArray("\0fra", 4) + QByteArray("desc\0", 5) + "bonjour");
        const QByteArray lyrics = frame23("USLT", QByteArray("\0deu", 4) + QByteArray("\0", 1) + "la la");
        const auto tag = readTag(tagBytes(3, comment + lyrics), taggingSettings(3));
        QVERIFY(tag);
        const auto *commentItem = static_cast<const CommentTagItem *>(tag->item(TagItemType::Comment));
        QVERIFY(commentItem);
        // The code read has three letters, while the language found in the table also knows its
        // two-letter form.
        QCOMPARE(commentItem->language.iso639_1, QStringLiteral("fr"));
        const auto *lyricsItem = static_cast<const LyricsTagItem *>(tag->item(TagItemType::Lyrics));
        QVERIFY(lyricsItem);
        QCOMPARE(lyricsItem->language.iso639_2T, QStringLiteral("deu"));
    }

    // Comments, lyrics and synchronised lyrics are written with their own language; comments
    // and lyrics without one get the code for an unknown language.
    void languagesWritten()
    {
        const std::unique_ptr<AudioTag> tag(
            makeTag(3,
                    {new CommentTagItem("bonjour", "desc", languageByCode("fra")),
                     new CommentTagItem("plain", QString()), new LyricsTagItem("la la", QString()),
                     new SynchronizedLyricsTagItem(languageByCode("spa"), QString(), 1, {{"hola", 500}})}));
        // The synchronised lyrics frame expected below reads: encoding 0, "spa", time unit 2,
        // content type 1, an empty description, then "hola" with its terminator and its time as
        // four bytes, where 0x01F4 is 500.
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3));
        QVERIFY(bytes.contains(frame23("COMM", QByteArray("\0fradesc\0bonjour\0", 17))));
        QVERIFY(bytes.contains(frame23("COMM", QByteArray("\0XXX\0plain\0", 11))));
        QVERIFY(bytes.contains(frame23("USLT", QByteArray("\0XXX\0la la\0", 11))));
        // A new item's times are milliseconds.
        QVERIFY(bytes.contains(frame23("SYLT", QByteArray("\0spa\2\1\0hola\0\0\0\x01\xf4", 16))));
        const auto back = readTag(bytes, taggingSettings(3));
        QCOMPARE(static_cast<const CommentTagItem *>(back->item(TagItemType::Comment))->language.iso639_2T,
                 QStringLiteral("fra"));
        // Read back, the unknown language stays unknown and is written the same way.
        QCOMPARE(static_cast<const LyricsTagItem *>(back->item(TagItemType::Lyrics))->language.iso639_2T,
                 QString());
        // A second render that equals the first shows that reading the placeholder code XXX back
        // does not turn it into a language or drop it.
        QCOMPARE(renderTag(back.get(), taggingSettings(3)), bytes);
        QCOMPARE(static_cast<const SynchronizedLyricsTagItem *>(back->item(TagItemType::SynchronizedLyrics))
                     ->language.iso639_2T,
                 QStringLiteral("spa"));
    }

    // The language code of a comment, lyrics or synchronised lyrics is written as it was read
    // (a code the table lacks, the bibliographic code, another case) while the item's language
    // is the one it names; a language changed since is written with its own code.
    void languageCodesAsRead_data()
    {
        // In each row a lookup followed by writing the table's own code would change the bytes:
        // "ger" would come back as "deu", for example, and "ENG" in lower case.
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("not in the table") << QByteArray("cli");
        QTest::newRow("bibliographic") << QByteArray("ger");
        QTest::newRow("upper case") << QByteArray("ENG");
        QTest::newRow("unknown") << QByteArray("XXX");
        QTest::newRow("zero bytes") << QByteArray(3, '\0');
    }
    void languageCodesAsRead()
    {
        QFETCH(QByteArray, code);
        // The three frames share the start of their layout, an encoding byte and then the code, so
        // one row checks the rule for the three item types.
        const QByteArray comment = frame23("COMM", '\0' + code + QByteArray("d\0text\0", 7));
        const QByteArray lyrics = frame23("USLT", '\0' + code + QByteArray("\0la la\0", 7));
        const QByteArray synchronized =
            frame23("SYLT", '\0' + code + QByteArray("\2\1\0hola\0\0\0\x01\xf4", 12));
        const auto tag = readTag(tagBytes(3, comment + lyrics + synchronized), taggingSettings(3));
        QVERIFY(tag);
        // Text encoding 0 gives the encoding byte 0 with which the frames were built, so they can
        // be compared whole.
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3, 0));
        for (const QByteArray &frame : {comment, lyrics, synchronized})
            QVERIFY2(bytes.contains(frame), frame.toHex().constData());
        // Once the language is no longer the one the kept code names, that code must not be
        // written any more; the frame gets "fra" whichever code it was read with.
        static_cast<CommentTagItem *>(tag->item(TagItemType::Comment))->language = languageByCode("fra");
        QVERIFY(renderTag(tag.get(), taggingSettings(3, 0))
                    .contains(frame23("COMM", QByteArray("\0frad\0text\0", 11))));
    }

    // The CD table of contents travels as the binary READ TOC response in MCDI.
    void discToc_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("2.2") << 2;
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    void discToc()
    {
        QFETCH(int, version);
        // The tag made below takes the item over and deletes it. The pointer stays usable here as
        // long as the tag lives.
        auto *toc = new DiscTocTagItem;
        toc->firstTrack = 1;
        toc->lastTrack = 2;
        DiscTocTrack first;
        first.address = 150;
        DiscTocTrack second;
        second.number = 2;
        second.address = 20000;
        DiscTocTrack leadOut;
        // The lead-out entry closes the list behind the last track, so two tracks need three
        // entries.
        leadOut.number = DiscTocTagItem::LeadOutTrack;
        leadOut.address = 40000;
        toc->tracks = {first, second, leadOut};
        const std::unique_ptr<AudioTag> tag(makeTag(3, {toc}));
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(version));
        // The letters "MCI" do not occur in "MCDI", so the check for 2.2 cannot be met by the
        // longer id.
        QVERIFY(bytes.contains(version == 2 ? QByteArray("MCI") : QByteArray("MCDI")));
        QVERIFY(bytes.contains(toc->toBinary()));
        const auto back = readTag(bytes, taggingSettings(version));
        QCOMPARE(back->items(TagItemType::DiscToc).size(), 1);
        // Compares the table as a value, so the track numbers and addresses must have survived,
        // not just the frame.
        QVERIFY(back->item(TagItemType::DiscToc)->equals(toc));
    }
    void discTocUnreadable()
    {
        // Bytes that are no table of contents stay the frame they were.
        const auto tag = readTag(tagBytes(3, frame23("MCDI", QByteArray("\x00\x01\xff", 3))));
        QVERIFY(!tag->contains(TagItemType::DiscToc));
        QCOMPARE(tag->items(UnknownId3v2DataTagItem::Type).size(), 1);
        QCOMPARE(renderTag(tag.get(), taggingSettings(3)).mid(10),
                 frame23("MCDI", QByteArray("\x00\x01\xff", 3)));
    }

    // The artists user text holds the names where TPE1 holds the first artist alone, or where
    // the tag replaced held one (under its spelling); a single artist is not written twice.
    // Before 2.4 its names are joined by "/" where that reads back as the same names, else
    // separated by terminators; either way they read back as written.
    void artistsUserText_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<bool>("multiArtistsInExtraField");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<QStringList>("readBack");
        const QStringList none;
        // The slash is part of the one name and TPE1 can hold it whole, so no user text is needed.
        QTest::newRow("one artist") << 3 << QStringList{"AC/DC"} << true << none
                                    << frame23("TPE1", text("AC/DC")) << QStringList{"AC/DC"};
        // The replaced tag held the text under the spelling "ARTISTS", so it is written again
        // under that spelling even for a single artist.
        QTest::newRow("one artist, the tag held the text")
            << 3 << QStringList{"AC/DC"} << true << QStringList{"ARTISTS"}
            << frame23("TPE1", text("AC/DC")) + frame23("TXXX", text(QByteArray("ARTISTS\0AC/DC", 13)))
            << QStringList{"AC/DC"};
        // Joined, the text would be "Queen/AC/DC". TPE1 holds only "Queen", so reading would part
        // it into Queen, AC and DC; the names are separated by a terminator instead.
        QTest::newRow("two names, 2.3")
            << 3 << QStringList{"Queen", "AC/DC"} << true << none
            << frame23("TPE1", text("Queen")) + frame23("TXXX", text(QByteArray("Artists\0Queen\0AC/DC", 19)))
            << QStringList{"Queen", "AC/DC"};
        // Here joining works: TPE1 holds "AC/DC", so the slash inside that name does not separate
        // and "AC/DC/Queen" reads back as two names.
        QTest::newRow("two names joined by a slash, 2.3")
            << 3 << QStringList{"AC/DC", "Queen"} << true << none
            << frame23("TPE1", text("AC/DC")) + frame23("TXXX", text(QByteArray("Artists\0AC/DC/Queen", 19)))
            << QStringList{"AC/DC", "Queen"};
        QTest::newRow("two names, 2.4")
            << 4 << QStringList{"AC/DC", "Queen"} << true << none
            << frame24("TPE1", text("AC/DC")) + frame24("TXXX", text(QByteArray("Artists\0AC/DC\0Queen", 19)))
            << QStringList{"AC/DC", "Queen"};
        QTest::newRow("two names, 2.2")
            << 2 << QStringList{"Queen", "AC/DC"} << true << none
            << frame22("TP1", text("Queen")) + frame22("TXX", text(QByteArray("Artists\0Queen\0AC/DC", 19)))
            << QStringList{"Queen", "AC/DC"};
        // The joint credit stands in TPE1 and is left out of the user text, which lists the single
        // names. Reading puts TPE1's value first and adds the names behind it.
        QTest::newRow("joint credit and names")
            << 3 << QStringList{"A & B", "A", "B"} << true << none
            << frame23("TPE1", text("A & B")) + frame23("TXXX", text(QByteArray("Artists\0A/B", 11)))
            << QStringList{"A & B", "A", "B"};
        // With the setting off the artists go into TPE1 itself, separated by a terminator even in
        // 2.3.
        QTest::newRow("several in TPE1 with the setting off")
            << 3 << QStringList{"Simon", "Garfunkel"} << false << none
            << frame23("TPE1", text(QByteArray("Simon\0Garfunkel", 15))) << QStringList{"Simon", "Garfunkel"};
        // The replaced tag held the text, so it is written in addition to a TPE1 with both names.
        // Reading must not list the names twice.
        QTest::newRow("setting off, the tag held the text")
            << 3 << QStringList{"Simon", "Garfunkel"} << false << QStringList{"Artists"}
            << frame23("TPE1", text(QByteArray("Simon\0Garfunkel", 15)))
                + frame23("TXXX", text(QByteArray("Artists\0Simon/Garfunkel", 23)))
            << QStringList{"Simon", "Garfunkel"};
    }
    void artistsUserText()
    {
        QFETCH(int, version);
        QFETCH(QStringList, artists);
        QFETCH(bool, multiArtistsInExtraField);
        QFETCH(QStringList, stored);
        QFETCH(QByteArray, frames);
        QFETCH(QStringList, readBack);
        QList<TagItem *> items;
        for (const QString &artist : artists)
            items.append(makeItem(ArtistTagItem::Type, artist));
        const std::unique_ptr<AudioTag> tag(makeTag(3, items));
        // Encoding 0 matches the encoding byte that text() puts into the expected frames.
        Id3v2Settings settings = taggingSettings(version, 0);
        // The stored descriptions stand for those of the tag being replaced, which a save takes
        // from the record of the earlier read.
        settings.storedDescriptions = stored;
        IoStream out(QIODevice::ReadWrite);
        Id3v2TagIo::renderTag(&out, tag.get(), settings, multiArtistsInExtraField);
        QCOMPARE(out.data().mid(10), frames);
        // The rows of the three versions are read with settings for 2.3, and the names must come
        // back the same either way.
        QCOMPARE(readTag(out.data(), taggingSettings(3))->itemTexts(ArtistTagItem::Type), readBack);
    }

    // The names of an artists user text come behind TPE1's, whatever the order of the frames.
    // In a tag before 2.4 read for a 2.3 tag to be written, a value of one text is split at "/"
    // and "; " except where the text around the separator is part of a name TPE1 holds; a text
    // of several values is not split. In a 2.4 tag, or one read for 2.4, a value is split so
    // only where TPE1 shows that the separators part names: it holds the first of them, or a
    // joint credit naming them all (a 2.3 tag as written here, which another tagger turned
    // into 2.4 keeping the joined text).
    void artistsUserTextRead_data()
    {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<int>("tagVersion");
        QTest::addColumn<int>("writtenVersion");
        QTest::addColumn<QStringList>("artists");
        // Frames this short have the same bytes in 2.3 and 2.4.
        const auto artist = [](const QByteArray &name) { return frame23("TPE1", text(name)); };
        // The user text is spelt "ARTISTS" here, while the writer's own spelling is "Artists";
        // reading must recognise the description whatever its case.
        const auto artists = [](const QByteArray &values) {
            return frame23("TXXX", text(QByteArray("ARTISTS\0", 8) + values));
        };
        QTest::newRow("a name equal to TPE1's")
            << artist("AC/DC") + artists("AC/DC") << 3 << 3 << QStringList{"AC/DC"};
        QTest::newRow("a name with blanks round its slash") << artist("Crue / Various")
                + artists("Crue / Various") << 3 << 3 << QStringList{"Crue / Various"};
        // "AC/DC" stands inside the joint credit, so the first slash belongs to a name and just
        // the second one separates.
        QTest::newRow("a name inside TPE1's joint credit") << artist("AC/DC & Queen")
                + artists("AC/DC/Queen") << 3 << 3 << QStringList{"AC/DC & Queen", "AC/DC", "Queen"};
        // Both separators occur in one value: split at "/" and at "; " it gives three names behind
        // the credit.
        QTest::newRow("names joined by slashes and by semicolons")
            << artist("Simon & Garfunkel") + artists("Simon/Garfunkel; Paul") << 3 << 3
            << QStringList{"Simon & Garfunkel", "Simon", "Garfunkel", "Paul"};
        // No TPE1 shows that the slash belongs to a name, so in a 2.3 tag it separates and gives
        // two artists.
        QTest::newRow("without TPE1 every slash separates")
            << artists("AC/DC") << 3 << 3 << QStringList{"AC", "DC"};
        // A zero byte already separates the values, so the slash is left alone. "Queen" is in TPE1
        // and is not added again.
        QTest::newRow("several values keep their slashes")
            << artist("Queen") + artists(QByteArray("AC/DC\0Queen", 11)) << 3 << 3
            << QStringList{"Queen", "AC/DC"};
        QTest::newRow("the text before TPE1")
            << artists("B") + artist("A") << 3 << 3 << QStringList{"A", "B"};
        // Split, the first name would be "B", and TPE1 holds "A". Nothing shows that the slash
        // separates, so the value stays whole for 2.4.
        QTest::newRow("read for 2.4, TPE1 not among the names")
            << artist("A") + artists("B/C") << 3 << 4 << QStringList{"A", "B/C"};
        QTest::newRow("read for 2.4, the first name in TPE1")
            << artist("AC/DC") + artists("AC/DC/Queen") << 3 << 4 << QStringList{"AC/DC", "Queen"};
        // For a 2.4 tag the version to be written makes no difference to these two values, hence
        // the same expectation for both.
        for (const int written : {3, 4}) {
            QTest::addRow("2.4 read for 2.%d, the first name in TPE1", written)
                << artist("Anna Artist") + artists("Anna Artist/Bob Builder") << 4 << written
                << QStringList{"Anna Artist", "Bob Builder"};
            QTest::addRow("2.4 read for 2.%d, a joint credit in TPE1", written)
                << artist("A & B") + artists("A/B") << 4 << written << QStringList{"A & B", "A", "B"};
        }
        // TPE1 holds both names as values of its own, so the joined text is split and adds
        // nothing.
        QTest::newRow("2.4, names in TPE1 and joined by a semicolon")
            << artist(QByteArray("A\0B", 3)) + artists("A; B") << 4 << 4 << QStringList{"A", "B"};
        QTest::newRow("2.4, a name with a slash equal to TPE1's")
            << artist("AC/DC") + artists("AC/DC") << 4 << 4 << QStringList{"AC/DC"};
        // The rule follows the tag here: it is a 2.4 tag, so the value stays whole although it is
        // read for 2.3. The same text in a 2.3 tag above is split.
        QTest::newRow("2.4, without TPE1 a slash is the name's")
            << artists("AC/DC") << 4 << 3 << QStringList{"AC/DC"};
        QTest::newRow("2.4, TPE1 another name")
            << artist("Queen") + artists("A/B") << 4 << 4 << QStringList{"Queen", "A/B"};
    }
    void artistsUserTextRead()
    {
        QFETCH(QByteArray, frames);
        QFETCH(int, tagVersion);
        QFETCH(int, writtenVersion);
        QFETCH(QStringList, artists);
        // The version of the tag goes into its header and the version to be written into the
        // settings; reading looks at both.
        const auto tag = readTag(tagBytes(tagVersion, frames), taggingSettings(writtenVersion));
        QVERIFY(tag);
        QCOMPARE(tag->itemTexts(ArtistTagItem::Type), artists);
    }

    // A user text's values in a 2.3 tag read back as they were read from 2.4: joined by "/"
    // only where reading splits them there again (identifiers), else separated by terminators;
    // a text of several values is not split, nor a catalog number.
    void userTextValuesIn23_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("written");
        // The count of 22 includes the zero byte behind the description, so a value can be
        // appended directly.
        const QByteArray mbid("MusicBrainz Artist Id\0", 22);
        QTest::newRow("free text of two values")
            << QByteArray("My Field\0one\0two", 16) << QByteArray("My Field\0one\0two", 16);
        // Reading does not split free text, so a single value may hold a slash and be written as
        // it is.
        QTest::newRow("free text of one value with a slash")
            << QByteArray("My Field\0a/b", 12) << QByteArray("My Field\0a/b", 12);
        QTest::newRow("catalog number with a slash")
            << QByteArray("CATALOGNUMBER\0CAT-01/A", 22) << QByteArray("CATALOGNUMBER\0CAT-01/A", 22);
        // Identifiers are split at "/" when a 2.3 tag is read, so they can be joined with it.
        QTest::newRow("identifiers joined by a slash")
            << mbid + QByteArray("id1\0id2", 7) << mbid + "id1/id2";
        // Joined, the values would be "a/b/c" and read back as three identifiers instead of two,
        // so the terminator stays.
        QTest::newRow("identifiers holding a slash")
            << mbid + QByteArray("a/b\0c", 5) << mbid + QByteArray("a/b\0c", 5);
    }
    void userTextValuesIn23()
    {
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, written);
        // The chain is 2.4 to items, items to 2.3 bytes, and those bytes to items again. The check
        // in the middle pins the form, the last one the values.
        const auto tag = readTag(tagBytes(4, frame24("TXXX", text(values))), taggingSettings(4));
        QVERIFY(tag);
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3, 0));
        QVERIFY2(bytes.contains(frame23("TXXX", text(written))), bytes.toHex(' ').constData());
        const auto back = readTag(bytes, taggingSettings(3));
        QVERIFY(back);
        QCOMPARE(describe(back.get()), describe(tag.get()));
    }

    // User texts and links are written under the descriptions the replaced tag spelt them
    // with, which reading records; without them, under the program's own.
    void userTextDescriptionsAsRead()
    {
        // The literal is split after \0 because the digits that follow would otherwise be taken
        // into the octal escape: "\0012" starts with the single character \001. The lengths count
        // across the split, 8 + 4 = 12.
        const QByteArray frames = frame23("TXXX",
                                          text(QByteArray("Barcode\0"
                                                          "0123",
                                                          12)))
            + frame23("TXXX", text(QByteArray("replaygain_track_gain\0-1.50 dB", 30)))
            + frame23("WXXX", QByteArray("\0official_release\0http://x.org/", 31));
        const auto tag = readTag(tagBytes(3, frames), taggingSettings(3));
        QVERIFY(tag);
        // Reading lists the descriptions of user texts and user links together, in the order of
        // the frames and in their original spelling.
        const QStringList stored =
            tag->tagInfo()->values.value(Id3v2TagIo::StoredDescriptionsKey).toStringList();
        QCOMPARE(stored, (QStringList{"Barcode", "replaygain_track_gain", "official_release"}));
        Id3v2Settings settings = taggingSettings(3, 0);
        QByteArray bytes = renderTag(tag.get(), settings);
        // Rendered without the stored list, the same items get the upper-case spellings. Replacing
        // a tag without handing the list over would therefore rename its fields.
        QVERIFY(bytes.contains("BARCODE") && bytes.contains("REPLAYGAIN_TRACK_GAIN")
                && bytes.contains("OFFICIAL_RELEASE"));
        settings.storedDescriptions = stored;
        bytes = renderTag(tag.get(), settings);
        QVERIFY(bytes.contains(frame23("TXXX",
                                       text(QByteArray("Barcode\0"
                                                       "0123",
                                                       12)))));
        QVERIFY(bytes.contains(frame23("TXXX", text(QByteArray("replaygain_track_gain\0-1.50 dB", 30)))));
        // The address ended with its frame when it was read and is written with a terminator, so
        // the body grows from 31 to 32 bytes.
        QVERIFY(bytes.contains(frame23("WXXX", QByteArray("\0official_release\0http://x.org/\0", 32))));
    }

    void flagsOfAnyUnknownFrameItem()
    {
        // The writer finds the flags of unknown frames whichever class made the item.
        Id3v2FrameFlags flags;
        flags.grouping = true;
        flags.groupId = 9;
        const UnknownId3v2DataTagItem item(QStringLiteral("XYZW"), flags, QByteArray("x"));
        QCOMPARE(Id3v2UnknownFrameTagItem::flagsOf(&item), flags);
        // Without an item the result is the default set of flags, so a caller needs no check for
        // null.
        QCOMPARE(Id3v2UnknownFrameTagItem::flagsOf(nullptr), Id3v2FrameFlags());
    }

    void synchsafe_data()
    {
        QTest::addColumn<quint32>("encoded");
        QTest::addColumn<int>("value");
        // 0x0201 holds the groups 2 and 1: 2 * 128 + 1 = 257.
        QTest::newRow("257") << 0x00000201u << 257;
        // Four groups of seven bits make 28 bits, so 0x0FFFFFFF is the largest size;
        // synchsafeLimits() takes the next number.
        QTest::newRow("largest") << 0x7F7F7F7Fu << 0x0FFFFFFF;
        QTest::newRow("zero") << 0u << 0;
        QTest::newRow("one bit per byte") << 0x01010101u << (1 << 21 | 1 << 14 | 1 << 7 | 1);
    }
    void synchsafe()
    {
        QFETCH(quint32, encoded);
        QFETCH(int, value);
        QCOMPARE(Id3v2TagIo::decodeSynchsafe(encoded), value);
        QCOMPARE(Id3v2TagIo::encodeSynchsafe(value), encoded);
        // A field with bit 7 clear in its four bytes is read as synchsafe, so the general reader
        // of size fields agrees with the strict one here.
        QCOMPARE(Id3v2TagIo::decodeSizeField(encoded), value);
    }
    void synchsafeLimits()
    {
        // 0x10000000 is 2 to the power of 28, the first number that does not fit. A negative size
        // is refused with the same code.
        QCOMPARE(codeOf([] { Id3v2TagIo::encodeSynchsafe(0x10000000); }), quint32(Id3v2TagIo::SizeTooLarge));
        QCOMPARE(codeOf([] { Id3v2TagIo::encodeSynchsafe(-1); }), quint32(Id3v2TagIo::SizeTooLarge));
        // A byte with bit 7 set: some writers store plain numbers.
        QCOMPARE(Id3v2TagIo::decodeSizeField(0x00000080u), 128);
        // Bit 7 of the first byte makes this a plain number, and one beyond the range of int. The
        // negative result is how callers learn that the field gives no usable size.
        QVERIFY(Id3v2TagIo::decodeSizeField(0x80000000u) < 0);
    }

    void unsynchronisation_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("unsynchronised");
        QTest::addColumn<bool>("changed");
        // 0xFF followed by a byte with its three top bits set looks like an audio frame's sync
        // pattern; a zero byte between them breaks it.
        QTest::newRow("sync pattern") << hex("ffe0") << hex("ff00e0") << true;
        QTest::newRow("last byte ff") << hex("41ff") << hex("41ff00") << true;
        // Once a zero has to be put in somewhere, the zeros already standing behind 0xFF are
        // doubled as well. Otherwise the removal would take them away and the data would not come
        // back.
        QTest::newRow("existing zero doubled") << hex("ff00fff0") << hex("ff0000ff00f0") << true;
        // A pair FF 00 alone does not call for a change. The data stays as it is, and the result
        // false tells the caller not to set the flag.
        QTest::newRow("nothing false") << hex("41ff0042") << hex("41ff0042") << false;
        QTest::newRow("ff before low byte") << hex("ff41") << hex("ff41") << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    }
    void unsynchronisation()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, unsynchronised);
        QFETCH(bool, changed);
        QByteArray data = plain;
        QCOMPARE(Id3v2TagIo::applyUnsynchronisation(data), changed);
        QCOMPARE(data, unsynchronised);
        Id3v2TagIo::removeUnsynchronisation(data);
        // The way back holds only for changed data. The row that keeps 41 FF 00 42 would lose its
        // own zero, which is why unsynchronisation may be removed only where a flag says it was
        // applied.
        if (changed)
            QCOMPARE(data, plain);
    }
    void removeUnsynchronisation_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("result");
        // Behind an 0xFF one zero goes and the second one stays, which undoes the doubling done
        // when writing.
        QTest::newRow("one zero dropped") << hex("ff0000ff") << hex("ff00ff");
        QTest::newRow("before sync byte") << hex("ff00e0") << hex("ffe0");
        QTest::newRow("last ff stays") << hex("41ff") << hex("41ff");
        // Each zero follows an 0xFF of its own, so three are dropped, the last byte included.
        QTest::newRow("run of ff 00") << hex("ff00ff00ff00") << hex("ffffff");
    }
    void removeUnsynchronisation()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, result);
        Id3v2TagIo::removeUnsynchronisation(data);
        QCOMPARE(data, result);
    }

    void convertFrameId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("result");
        QTest::newRow("2.2 to 2.3") << "TYE" << 3 << "TYER";
        // 2.4 replaced this frame, yet the id is kept in a 2.4 tag instead of being given up.
        QTest::newRow("dropped 2.3 frame kept in 2.4") << "TYER" << 4 << "TYER";
        // An empty result means that the version has no way to write the frame, and the caller
        // leaves it out.
        QTest::newRow("no 2.2 spelling") << "TDRC" << 2 << "";
        QTest::newRow("IPLS to 2.4") << "IPLS" << 4 << "TIPL";
        QTest::newRow("TIPL to 2.3") << "TIPL" << 3 << "IPLS";
        QTest::newRow("RVAD not in 2.4") << "RVAD" << 4 << "";
        QTest::newRow("2.4 equalisation kept in 2.3") << "EQU2" << 3 << "EQU2";
        QTest::newRow("2.4 signature kept in 2.3") << "SIGN" << 3 << "SIGN";
        QTest::newRow("musician credits kept in 2.3") << "TMCL" << 3 << "TMCL";
        QTest::newRow("tag layout frame not in 2.3") << "SEEK" << 3 << "";
        QTest::newRow("2.4 frame written in 2.3") << "TDRC" << 3 << "TDRC";
        // An id that the table lacks passes between 2.3 and 2.4 unchanged if it is well formed. It
        // cannot change between three and four characters, as the next rows show.
        QTest::newRow("unknown stays in 2.4") << "XABC" << 4 << "XABC";
        QTest::newRow("unknown cannot enter 2.2") << "XABC" << 2 << "";
        QTest::newRow("unknown 2.2 id stays") << "XYZ" << 2 << "XYZ";
        QTest::newRow("unknown 2.2 id cannot leave") << "XYZ" << 3 << "";
        QTest::newRow("lower-case unknown") << "xabc" << 4 << "";
        // The table is searched with the id trimmed and in upper case, so even a badly spelt id
        // finds its row.
        QTest::newRow("table lookup trims and upper-cases") << " tit2 " << 2 << "TT2";
        // For an id outside the table the untrimmed text is checked, and the leading blank makes
        // it invalid.
        QTest::newRow("validity sees the blank") << " XABC" << 4 << "";
        QTest::newRow("version 5") << "TIT2" << 5 << "";
        // Trimmed, the id is empty. The table has empty cells where a version lacks a frame, and a
        // lookup that matched one of them would return the id of an unrelated row.
        QTest::newRow("blank id matches no empty cell") << "    " << 4 << "";
    }
    void convertFrameId()
    {
        QFETCH(QString, id);
        QFETCH(int, version);
        QFETCH(QString, result);
        QCOMPARE(Id3v2TagIo::convertFrameId(id, version), result);
    }
    void frameIdTable()
    {
        const auto &rows = Id3v2TagIo::frameIdTable();
        QCOMPARE(rows.size(), 104);
        // A set, since an id repeated in several columns counts once: 104 rows hold 183 distinct
        // ids.
        QSet<QString> ids;
        for (const Id3v2FrameIdRow &row : rows) {
            for (const QString &id : {row.id22, row.id23, row.id24}) {
                if (!id.isEmpty())
                    ids.insert(id);
            }
            // Every row converts to itself in each version.
            if (!row.id23.isEmpty()) {
                // Where the row has no 2.2 id the expected text is empty, which is also what the
                // conversion returns for a frame it cannot write.
                QCOMPARE(Id3v2TagIo::convertFrameId(row.id23, 2), row.id22);
                QCOMPARE(Id3v2TagIo::convertFrameId(row.id23, 4), row.id24);
            }
        }
        QCOMPARE(ids.size(), 183);
        QVERIFY(!Id3v2TagIo::isValidFrameId("TIT2", 2));
        // A three-letter id with a trailing blank passes as a four-character one; lower-case
        // letters do not.
        QVERIFY(Id3v2TagIo::isValidFrameId("TT2 ", 3));
        QVERIFY(!Id3v2TagIo::isValidFrameId("TiT2", 3));
    }

    void frameBytes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("useUnsync");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The id TIT2 is renamed to TT2 (54 54 32) and the size 2 takes three bytes, with no flags
        // behind it.
        QTest::newRow("2.2 renames, 3-byte size") << 2 << false << "TIT2" << hex("0041")
                                                  << hex("545432000002"
                                                         "0041");
        // No 2.2 id exists, so no frame is built; the empty array is the sign of refusal that
        // frameBytes() checks for below.
        QTest::newRow("2.2 without spelling") << 2 << false << "TDRC" << hex("00") << QByteArray();
        // 200 is 0xC8 as a plain size. The next row has the same body in 2.4, where 200 = 1 * 128
        // + 72 gives 01 48.
        QTest::newRow("2.3 plain size") << 3 << false << "TIT2" << QByteArray(200, 'a')
                                        << hex("54495432000000c80000") + QByteArray(200, 'a');
        QTest::newRow("2.4 synchsafe size") << 4 << false << "TIT2" << QByteArray(200, 'a')
                                            << hex("54495432000001480000") + QByteArray(200, 'a');
        // The data holds no 0xFF, so the frame is left without the unsynchronisation flag although
        // the setting is on.
        QTest::newRow("2.4 unsync, nothing to do")
            << 4 << true << "TIT2" << hex("0041") << hex("544954320000000200000041");
        // The body grows from 2 to 3 bytes. The size counts the grown body, and format flag 0x02
        // marks the frame.
        QTest::newRow("2.4 unsync applied") << 4 << true << "TIT2" << hex("ffe0")
                                            << hex("5449543200000003"
                                                   "0002"
                                                   "ff00e0");
        // In 2.3 unsynchronisation covers the whole tag and is applied when the tag is put
        // together, so the frame itself stays plain.
        QTest::newRow("2.3 ignores unsync") << 3 << true << "TIT2" << hex("ffe0")
                                            << hex("5449543200000002"
                                                   "0000"
                                                   "ffe0");
    }
    void frameBytes()
    {
        QFETCH(int, version);
        QFETCH(bool, useUnsync);
        QFETCH(QString, id);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        const Id3v2Settings s = settingsFor(version, 6, useUnsync);
        QCOMPARE(Id3v2TagIo::frameBytes(id, data, &s).toHex(), frame.toHex());
        // Appended behind other frames from a body in two parts, with the same bytes; a frame
        // refused leaves the frames as they were.
        for (qsizetype cut = 0; cut <= data.size(); cut += qMax<qsizetype>(1, data.size() / 2)) {
            // The cuts fall at both ends and in the middle: 0, 100 and 200 for 200 bytes, 0, 1 and
            // 2 for two. The "xyz" in front shows that earlier content is neither moved nor
            // overwritten.
            QByteArray frames("xyz");
            const bool appended = Id3v2TagIo::appendFrame(frames, id, QByteArrayView(data).first(cut),
                                                          QByteArrayView(data).sliced(cut), &s);
            // The result is false exactly in the rows that expect no bytes, so the return value
            // and the untouched array are checked together.
            QCOMPARE(appended, !frame.isEmpty());
            QCOMPARE(frames.toHex(), (QByteArray("xyz") + frame).toHex());
        }
    }
    void frameFlags()
    {
        Id3v2FrameFlags flags;
        flags.compression = true;
        flags.dataLength = 1000;
        flags.encryption = true;
        flags.encryptionMethod = 2;
        flags.grouping = true;
        flags.groupId = 5;
        flags.readOnly = true;
        const Id3v2Settings v3 = settingsFor(3);
        // 2.3 puts the extra bytes behind the header as data length (plain, 0x3E8 = 1000),
        // encryption method 2, group 5. The size is 4 + 1 + 1 + 2 = 8. Status 0x20 is read-only,
        // and format 0xE0 combines compression 0x80, encryption 0x40 and grouping 0x20.
        QCOMPARE(Id3v2TagIo::frameBytes("XYZW", "zz", &v3, &flags).toHex(),
                 hex("58595a57"
                     "00000008"
                     "20e0"
                     "000003e8"
                     "02"
                     "05")
                         .toHex()
                     + QByteArray("7a7a"));
        flags.dataLengthIndicator = true;
        const Id3v2Settings v4 = settingsFor(4);
        // 2.4 orders the extra bytes differently: group, method, then the length as synchsafe,
        // where 0x768 is 7 * 128 + 104 = 1000. Read-only is 0x10 here, and format 0x4D combines
        // grouping 0x40, compression 0x08, encryption 0x04 and data length 0x01.
        QCOMPARE(Id3v2TagIo::frameBytes("XYZW", "zz", &v4, &flags).toHex(),
                 hex("58595a57"
                     "00000008"
                     "104d"
                     "05"
                     "02"
                     "00000768")
                         .toHex()
                     + QByteArray("7a7a"));
        // The settings are not checked when they are set, so the version is refused where a frame
        // is built.
        const Id3v2Settings v5 = settingsFor(5);
        QCOMPARE(codeOf([&] { Id3v2TagIo::frameBytes("TIT2", "a", &v5); }),
                 quint32(Id3v2TagIo::InvalidVersion));
    }

    void codecChoice_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("texts");
        // Codecs are identified by their MIB number: 4 is Latin-1, 106 UTF-8, 1013 UTF-16BE, 1014
        // UTF-16LE and 1015 UTF-16 with a byte order mark.
        QTest::addColumn<int>("mib");
        QTest::addColumn<bool>("withBom");
        const QString latin = QStringLiteral("caf\u00e9");
        const QString wide = QStringLiteral("\u0141\u00f3d\u017a");
        // Option 0 stays with Latin-1 even for text that does not fit it.
        QTest::newRow("0") << 0 << QStringList{wide} << 4 << false;
        QTest::newRow("1") << 1 << QStringList{latin} << 106 << false;
        QTest::newRow("2") << 2 << QStringList{latin} << 1014 << true;
        QTest::newRow("3") << 3 << QStringList{latin} << 1013 << true;
        QTest::newRow("4 fits") << 4 << QStringList{latin} << 4 << false;
        // Options 4, 5 and 6 try Latin-1 first, and one text that does not fit decides for the
        // whole list. The fallback is UTF-8 for 4, UTF-16LE for 5 and UTF-16BE for 6, the last two
        // with a byte order mark.
        QTest::newRow("4 wide") << 4 << QStringList{latin, wide} << 106 << false;
        QTest::newRow("5 empty list") << 5 << QStringList{} << 4 << false;
        QTest::newRow("5 wide") << 5 << QStringList{wide} << 1014 << true;
        QTest::newRow("6 latin with accent") << 6 << QStringList{latin, "x"} << 4 << false;
        QTest::newRow("6 wide") << 6 << QStringList{latin, wide} << 1013 << true;
    }
    void codecChoice()
    {
        QFETCH(int, option);
        QFETCH(QStringList, texts);
        QFETCH(int, mib);
        QFETCH(bool, withBom);
        const Id3v2Settings s = settingsFor(3, option);
        // Starts with the opposite of the expected value, so the test fails if the call leaves the
        // flag unset.
        bool bom = !withBom;
        QCOMPARE(Id3v2TagIo::codecForTexts(texts, &bom, &s)->mib(), mib);
        QCOMPARE(bom, withBom);
    }
    void codecChoiceRefusesUnknownOption()
    {
        const Id3v2Settings s = settingsFor(3, 7);
        bool bom = false;
        QCOMPARE(codeOf([&] { Id3v2TagIo::codecForText("a", &bom, &s); }),
                 quint32(Id3v2TagIo::InvalidTextEncoding));
    }
    void encodingBytes()
    {
        // Byte 1 means UTF-16 with a mark that tells the byte order, byte 2 big-endian without a
        // mark. A byte that the format does not define is read as Latin-1.
        QCOMPARE(Id3v2TagIo::codecForEncodingByte(0)->mib(), 4);
        QCOMPARE(Id3v2TagIo::codecForEncodingByte(1)->mib(), 1015);
        QCOMPARE(Id3v2TagIo::codecForEncodingByte(2)->mib(), 1013);
        QCOMPARE(Id3v2TagIo::codecForEncodingByte(3)->mib(), 106);
        QCOMPARE(Id3v2TagIo::codecForEncodingByte(9)->mib(), 4);
    }

    void codeTexts_data()
    {
        QTest::addColumn<bool>("media");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("MPG/3") << false << "MPG/3"
                               << "MP3";
        QTest::newRow("unknown file type") << false << "VQF"
                                           << "VQF";
        // What follows the slash refines the medium and has no text of its own, so just "TT" is
        // translated.
        QTest::newRow("refinement dropped") << true << "TT/45"
                                            << "Vinyl";
        QTest::newRow("CD") << true << "CD"
                            << "CD";
        // A code counts as a prefix only when a slash follows it, so an ordinary word that starts
        // with the letters of a code is not cut.
        QTest::newRow("prefix needs slash") << true << "DIGITAL"
                                            << "DIGITAL";
        QTest::newRow("case-sensitive") << true << "cd"
                                        << "cd";
    }
    void codeTexts()
    {
        QFETCH(bool, media);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(media ? Id3v2TagIo::mediaTypeFromCode(code) : Id3v2TagIo::fileTypeFromCode(code), text);
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("dataSize");
        const QByteArray frames = frame23("TIT2", text("T"));
        // The frame takes 10 + 3 = 13 bytes, so the tag has 23 and the audio behind it does not
        // count. The column value -1 stands for "no tag".
        QTest::newRow("2.3") << tagBytes(3, frames) + "audio" << int(10 + frames.size())
                             << int(frames.size());
        QTest::newRow("version 5") << tagBytes(5, frames) << -1 << 0;
        // The header announces 13 bytes of data and 5 are there, so the tag is refused as a whole.
        QTest::newRow("size past the stream") << tagBytes(3, frames).left(15) << -1 << 0;
        QTest::newRow("size with the top bit set")
            << QByteArray("ID3\3\0\0\x80\0\0\0", 10) + QByteArray(64, '\0') << -1 << 0;
        // Byte 0x80 cannot be part of a synchsafe number, so the field is read as plain 128 and
        // the tag has 138 bytes. Read with seven bits per byte the size would be 0.
        QTest::newRow("plain size byte")
            << QByteArray("ID3\3\0\0\0\0\0\x80", 10) + QByteArray(128, '\0') << 138 << 128;
        // Flag 0x10 announces a footer of ten more bytes. They count in the size of the tag, 10 +
        // 13 + 10 = 33, but not in the size of its data.
        QTest::newRow("2.4 with footer") << tagBytes(4, frames, 0x10) + "3DI" + QByteArray(7, '\0')
                                         << int(20 + frames.size()) << int(frames.size());
        QTest::newRow("too short") << QByteArray("ID3\3\0\0\0\0") << -1 << 0;
    }
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QFETCH(int, dataSize);
        IoStream stream(bytes, QIODevice::ReadOnly);
        std::unique_ptr<TagInfo> info(Id3v2TagIo::instance()->detect(&stream, true, nullptr));
        // The record belongs to the caller, and a null pointer means that no tag was found.
        QCOMPARE(info ? info->size() : -1, size);
        if (info) {
            QCOMPARE(info->tagType(), 3);
            QCOMPARE(info->values.value(TagInfo::DataSizeKey).toInt(), dataSize);
            QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(), bytes.left(size));
            QVERIFY(info->isPrepended());
        }
    }
    // Reading takes the frames from the bytes the detection read and leaves the record without
    // them; a record without its bytes reads the stream, as one from elsewhere does.
    void readFromDetectedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dropBytes");
        QTest::addColumn<QString>("title");
        const QByteArray title = frame23("TIT2", text("Title"));
        QTest::newRow("2.3 with padding") << tagBytes(3, title, 0, 300) + "audio" << false << "Title";
        // Header flag 0x80 says that the body is unsynchronised, so the zero behind 0xFF has to
        // go, or the title would end after its third letter.
        QTest::newRow("2.3 unsynchronised")
            << tagBytes(3, frame23("TIT2", text(QByteArray("Ti\xFF\0tle", 8))), 0x80) + "audio" << false
            << QStringLiteral("Ti\u00FFtle");
        const QByteArray frames = frame24("TIT2", text("Title"));
        QByteArray footed = tagBytes(4, frames, 0x10);
        // The footer repeats version, flags and size from the header, seven bytes in total, behind
        // a marker spelt backwards.
        footed += "3DI" + footed.mid(3, 7);
        QTest::newRow("2.4 with footer") << footed + "audio" << false << "Title";
        QTest::newRow("record without its bytes") << tagBytes(3, title, 0, 300) + "audio" << true << "Title";
    }
    void readFromDetectedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dropBytes);
        QFETCH(QString, title);
        IoStream stream(bytes, QIODevice::ReadOnly);
        TagInfo *info = Id3v2TagIo::instance()->detect(&stream, true, nullptr);
        QVERIFY(info);
        // Leaves a record without the tag's bytes, which forces the reader to take the frames from
        // the stream.
        if (dropBytes)
            info->values.remove(TagInfo::RawDataKey);
        // The expected end is worked out from the record before the tag takes it over. In the
        // first row the data is a frame of 17 bytes and 300 bytes of padding from offset 10, so
        // the stream has to end at 327.
        const qint64 dataOffset = info->values.value(TagInfo::DataOffsetKey).toLongLong();
        const qint64 dataEnd = dataOffset + info->values.value(TagInfo::DataSizeKey).toLongLong();
        stream.seek(dataOffset);
        const std::unique_ptr<AudioTag> tag(Id3v2TagIo::readTag(&stream, info, Id3v2Settings(), nullptr));
        QCOMPARE(tag->itemText(TitleTagItem::Type), title);
        QCOMPARE(tag->tagInfo(), info);
        QVERIFY(!info->values.contains(TagInfo::RawDataKey));
        // The position is behind the data, with the padding passed and a footer not, whether the
        // frames came from the record or from the stream. A caller that reads on need not know
        // which it was.
        QCOMPARE(stream.pos(), dataEnd);
    }

    void detectByFooter()
    {
        const QByteArray frames = frame24("TIT2", text("T"));
        QByteArray tag = tagBytes(4, frames, 0x10);
        tag += "3DI" + tag.mid(3, 7);
        // The tag of 33 bytes lies behind 5 bytes of audio. Detection at the end finds the footer
        // and has to work back to the header from the size in it.
        const QByteArray bytes = "audio" + tag;
        IoStream stream(bytes, QIODevice::ReadOnly);
        stream.seek(bytes.size());
        std::unique_ptr<TagInfo> info(Id3v2TagIo::instance()->detect(&stream, false, nullptr));
        QVERIFY(info);
        QCOMPARE(info->offset(), qint64(5));
        QVERIFY(!info->isPrepended());
        // The raw bytes cover header, frames and footer.
        QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(), tag);
        // The footer without its header is no tag.
        const QByteArray orphan = "audio" + tag.right(10);
        IoStream alone(orphan, QIODevice::ReadOnly);
        alone.seek(orphan.size());
        QVERIFY(!Id3v2TagIo::instance()->detect(&alone, false, nullptr));
    }

    void synchsafeFrameSizes_data()
    {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<bool>("synchsafe");
        // The size field 00 00 01 00 means 256 as a plain number and 128 as a synchsafe one. At
        // 128 the next frame would start among the letters; at 256 it meets the zero padding, so
        // the sizes are plain.
        QTest::newRow("plain 256 lands in the text") << QByteArray("TIT2") + be32(256) + QByteArray(2, '\0')
                + QByteArray(256, 'a')
                + QByteArray(20, '\0') << false;
        // The same four size bytes as in the row before, but here the padding begins after 128
        // letters, so the synchsafe reading is the one that fits.
        QTest::newRow("synchsafe 128 lands on padding") << QByteArray("TIT2") + synchsafeBytes(128)
                + QByteArray(2, '\0') + QByteArray(128, 'a')
                + QByteArray(20, '\0') << true;
        // The byte 0x80 has bit 7 set, which no synchsafe number has, so this one field settles
        // the question.
        QTest::newRow("size byte with bit 7")
            << QByteArray("TIT2") + be32(0x80) + QByteArray(130, 'a') << false;
        // A cut tag does not count against synchsafe sizes: the last frame claims 500 bytes and 10
        // are left.
        QTest::newRow("last frame runs past the end")
            << frame24("TIT2", text("T")) + QByteArray("TPE1") + synchsafeBytes(500) + QByteArray(12, 'a')
            << true;
    }
    void synchsafeFrameSizes()
    {
        QFETCH(QByteArray, frames);
        QFETCH(bool, synchsafe);
        IoStream stream(frames, QIODevice::ReadOnly);
        QCOMPARE(Id3v2TagIo::hasSynchsafeFrameSizes(&stream), synchsafe);
        // The check reads ahead through the frames and has to return the stream to where it found
        // it, since the frames are read from there next.
        QCOMPARE(stream.pos(), qint64(0));
    }

    // Frames saved again over the tag they were read from: each keeps the text it was read in
    // where another text reads as the same value; a changed value takes the format's form. So
    // do values an undo gave back after a save that wrote others: the save reported the texts
    // it replaced, which the next one is given as earlier texts. Artists joined in one text
    // keep it too, in a 2.4 tag another tagger turned from 2.3.
    void unchangedValuesKeepTheirText_data()
    {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<int>("tagVersion");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("savedBetween");
        // The two loops combine the rows with both written versions, and with and without another
        // save in between, so the names carry the version and a suffix to stay distinct.
        for (const bool saved : {false, true}) {
            const char *suffix = saved ? ", saved in between" : "";
            for (const int version : {3, 4}) {
                QTest::addRow("2.%d track with a leading zero, disc with its count%s", version, suffix)
                    << frame23("TRCK", text("01/12")) + frame23("TPOS", text("1/2")) << 3 << version << saved;
                QTest::addRow("2.%d number with a blank%s", version, suffix)
                    << frame23("TBPM", text(" 120")) << 3 << version << saved;
                QTest::addRow("2.%d genre by its number%s", version, suffix)
                    << frame23("TCON", text("(17)")) << 3 << version << saved;
                QTest::addRow("2.%d replay gain%s", version, suffix)
                    << frame23("TXXX", text(QByteArray("replaygain_track_gain\0-1.020000 dB", 34))) << 3
                    << version << saved;
                QTest::addRow("2.%d artists joined by a slash in a 2.4 tag%s", version, suffix)
                    << frame24("TPE1", text("A")) + frame24("TXXX", text(QByteArray("Artists\0A/B", 11))) << 4
                    << version << saved;
                QTest::addRow("2.%d artists joined by a semicolon%s", version, suffix)
                    << frame23("TPE1", text("A")) + frame23("TXXX", text(QByteArray("Artists\0A; B", 12)))
                    << 3 << version << saved;
            }
            QTest::addRow("2.4 date with a time zone%s", suffix)
                << frame23("TDRC", text("2011-06-27T07:00:30Z")) << 3 << 4 << saved;
        }
    }
    void unchangedValuesKeepTheirText()
    {
        QFETCH(QByteArray, frames);
        QFETCH(int, tagVersion);
        QFETCH(int, version);
        QFETCH(bool, savedBetween);
        const QByteArray bytes = tagBytes(tagVersion, frames);
        const auto tag = readTag(bytes);
        QVERIFY(tag);
        IoStream in(bytes, QIODevice::ReadOnly);
        // Maps a frame id to the texts stored in the frame. User texts are keyed by id and
        // description in lower case, as "TXXX:artists" below.
        const QHash<QString, QStringList> stored = Id3v2TagIo::storedTexts(&in, 0);
        QVERIFY(!stored.isEmpty());
        IoStream named(QIODevice::ReadWrite);
        TaggingSettings save;
        QList<std::pair<QString, QString>> reported;
        save.replacedTexts = &reported;
        // Puts the stored texts into the form the writer takes: a list of versions of the tag's
        // texts, from which it may pick one that means the same as the value to be written.
        QList<QHash<QString, QStringList>> versions = Id3v2TagIo::textVersions(stored, &save);
        if (savedBetween) {
            // Every value changed and saved, then given back.
            AudioTag other;
            other.setItemValue(TagItemType::Title, "between");
            other.setItemValue(TagItemType::TrackNumber, 7);
            // This save overwrites the frames with a different title and track and notes in
            // "reported" the texts it displaced.
            IoStream between(
                Id3v2TagIo::tagBytesReplacing(&named, &other, taggingSettings(version), true, stored, &save),
                QIODevice::ReadOnly);
            TaggingSettings next;
            next.earlierTexts = {reported};
            // Now the file holds the texts of the save in between, and the original ones are known
            // from the report alone. Both go into the list, so the value given back can find its
            // old text again.
            versions = Id3v2TagIo::textVersions(Id3v2TagIo::storedTexts(&between, 0), &next);
        }
        IoStream out(Id3v2TagIo::tagBytes(&named, tag.get(), taggingSettings(version), true, versions),
                     QIODevice::ReadOnly);
        const QHash<QString, QStringList> written = Id3v2TagIo::storedTexts(&out, 0);
        // The comparison covers the texts of the first tag, key by key; a frame that had no text
        // there would not fail it.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(written.value(it.key()), it.value());
        // The artists' text kept as read reads back as the names.
        QCOMPARE(readTag(out.data(), taggingSettings(version))->itemTexts(TagItemType::Artist),
                 tag->itemTexts(TagItemType::Artist));

        if (tag->contains(TagItemType::TrackNumber)) {
            tag->setItemValue(TagItemType::TrackNumber, 3);
            IoStream changed(
                Id3v2TagIo::tagBytes(&named, tag.get(), taggingSettings(version), true, versions),
                QIODevice::ReadOnly);
            // Just the number was changed, so the writer makes the text anew: the leading zero of
            // "01/12" is gone, while the count comes from its own item.
            QCOMPARE(Id3v2TagIo::storedTexts(&changed, 0).value("TRCK"), QStringList{"3/12"});
        }
        if (tag->contains(TagItemType::Artist)) {
            QVERIFY(
                tag->setItemValues(TagItemType::Artist, {QStringLiteral("A"), QStringLiteral("C")}, false));
            IoStream changed(
                Id3v2TagIo::tagBytes(&named, tag.get(), taggingSettings(version), true, versions),
                QIODevice::ReadOnly);
            // The new names match no stored text, so they take the form of the version: two values
            // in 2.4, and one text joined by "/" in 2.3.
            const QStringList texts = version == 4 ? QStringList{"A", "C"} : QStringList{"A/C"};
            QCOMPARE(Id3v2TagIo::storedTexts(&changed, 0).value("TXXX:artists"), texts);
        }
    }

    // A date set over a frame whose text only begins with it is written in the format's form:
    // kept as read, "1999 and more" would read back as no date at all.
    void setDateTakesTheFormatsFormOverAnotherText()
    {
        const QByteArray bytes = tagBytes(4, frame24("TDRC", text("1999 and more")));
        const auto tag = readTag(bytes);
        QVERIFY(tag);
        // The words behind the year keep the text from being read as a date, so the item set below
        // is new to the tag.
        QVERIFY(!tag->contains(TagItemType::ReleaseDate));
        IoStream in(bytes, QIODevice::ReadOnly);
        TaggingSettings save;
        const QList<QHash<QString, QStringList>> versions =
            Id3v2TagIo::textVersions(Id3v2TagIo::storedTexts(&in, 0), &save);
        QVERIFY(tag->setItemValue(TagItemType::ReleaseDate, QVariant::fromValue(PartialDateTime(1999))) >= 0);
        IoStream named(QIODevice::ReadWrite);
        IoStream out(Id3v2TagIo::tagBytes(&named, tag.get(), taggingSettings(4), true, versions),
                     QIODevice::ReadOnly);
        // The year 1999 agrees with the start of the old text. A comparison that looked at the
        // start alone would keep the old text, and the date would be lost at the next read.
        QCOMPARE(Id3v2TagIo::storedTexts(&out, 0).value("TDRC"), QStringList{"1999"});
        QCOMPARE(readTag(out.data(), taggingSettings(4))->itemTexts(TagItemType::ReleaseDate),
                 QStringList{"1999"});
    }

    // The texts a save keeps are found behind the header's flags as the reader finds the
    // frames: in a tag unsynchronised as a whole (where a frame holding 0xFF grew) and behind
    // an extended header of either version; an extended header larger than the tag leaves none.
    void storedTextsBehindHeaderFlags_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("track");
        const QByteArray track = frame23("TRCK", text("01/12"));
        // The body 00 FF FF 00 becomes 00 FF 00 FF 00 00, two bytes longer than its size field
        // says. Looked for in the raw bytes by those sizes, the track frame behind it would be
        // missed.
        QByteArray unsynchronised = frame23("TIT2", text("\xFF\xFF")) + track;
        QVERIFY(Id3v2TagIo::applyUnsynchronisation(unsynchronised));
        QTest::newRow("2.3 unsynchronised") << tagBytes(3, unsynchronised, 0x80) << QStringList{"01/12"};
        // The size of an extended header in 2.3 leaves out its own four bytes: 6 stands for a
        // header of ten.
        QTest::newRow("2.3 extended header")
            << tagBytes(3, be32(6) + QByteArray(6, '\0') + track, 0x40) << QStringList{"01/12"};
        // In 2.4 the size is synchsafe and counts itself: four bytes of size, one flag count and
        // one flag byte make 6.
        QTest::newRow("2.4 extended header")
            << tagBytes(4, synchsafeBytes(6) + "\x01" + '\0' + frame24("TRCK", text("01/12")), 0x40)
            << QStringList{"01/12"};
        // The header claims 100 bytes in a tag of 27, so no frame can be located behind it and the
        // result is empty.
        QTest::newRow("2.3 extended header past the tag")
            << tagBytes(3, be32(100) + QByteArray(6, '\0') + track, 0x40) << QStringList();
    }
    void storedTextsBehindHeaderFlags()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, track);
        IoStream in(bytes, QIODevice::ReadOnly);
        const QHash<QString, QStringList> stored = Id3v2TagIo::storedTexts(&in, 0);
        QCOMPARE(stored.value("TRCK"), track);
        // Where a text is expected, the normal reader has to find the same frame, which ties the
        // two ways through the header together.
        if (!track.isEmpty())
            QCOMPARE(readTag(bytes)->itemTexts(TagItemType::TrackCount), QStringList{"12"});
        // The stream is returned to its start, so the texts can be collected before or after a
        // normal read.
        QCOMPARE(in.pos(), qint64(0));
    }

    // A save hands on for later writes only the replaced texts the writer would not make again:
    // "(17)" and "01/12" go on, a "3/12" or "1961" written as read does not, nor does a frame of
    // plain text. What another save wrote over a frame is handed on as it was.
    void replacedTextsKeepOnlyOtherForms()
    {
        const QByteArray frames = frame23("TRCK", text("01/12")) + frame23("TPOS", text("1/2"))
            + frame23("TCON", text("(17)")) + frame23("TYER", text("1961")) + frame23("TIT2", text("Title"));
        const QByteArray bytes = tagBytes(3, frames);
        const auto tag = readTag(bytes);
        QVERIFY(tag);
        IoStream in(bytes, QIODevice::ReadOnly);
        const QHash<QString, QStringList> stored = Id3v2TagIo::storedTexts(&in, 0);
        IoStream named(QIODevice::ReadWrite);
        TaggingSettings save;
        QList<std::pair<QString, QString>> reported;
        save.replacedTexts = &reported;
        Id3v2TagIo::tagBytesReplacing(&named, tag.get(), taggingSettings(3), true, stored, &save);
        // The order is by key, not by frame, and the keys carry the prefix "ID3v2:". Of the five
        // texts these two are the ones the writer would spell otherwise: "(17)" as a genre name
        // and "01/12" without the zero.
        const QList<std::pair<QString, QString>> expected{{"ID3v2:TCON", "(17)"}, {"ID3v2:TRCK", "01/12"}};
        QCOMPARE(reported, expected);

        // Saved with another disc: its replaced text goes on, although the writer makes "1/2" of it.
        reported.clear();
        // The disc frame now becomes "2/2". Its old text no longer follows from a value in the
        // tag, so it joins the other two in the report and makes three.
        tag->setItemValue(TagItemType::DiscNumber, 2);
        Id3v2TagIo::tagBytesReplacing(&named, tag.get(), taggingSettings(3), true, stored, &save);
        QVERIFY(reported.contains(std::pair<QString, QString>("ID3v2:TPOS", "1/2")));
        QCOMPARE(reported.size(), 3);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("writtenVersion");
        QTest::addColumn<QStringList>("items");
        const QByteArray title = frame23("TIT2", text("Title"));
        // TDA holds day and month, so "0503" is the 5th of March, and TIM holds hour and minute.
        // With the year they form a single date, whose seconds are zero.
        QTest::newRow("2.2 ids and dates")
            << tagBytes(2,
                        frame22("TT2", text("T")) + frame22("TP1", text("A")) + frame22("TYE", text("2004"))
                            + frame22("TDA", text("0503")) + frame22("TIM", text("1415")))
            << 3 << QStringList{"104:T", "11:A", "94:2004-03-05 14:15:00"};
        QTest::newRow("padding") << tagBytes(3, title, 0, 2048) << 3 << QStringList{"104:Title"};
        // An id in lower case is taken for the end of the frames, so the valid frame behind it is
        // not read either.
        QTest::newRow("lower-case id ends the frames")
            << tagBytes(3, title + frame23("tpe1", text("A")) + frame23("TPE2", text("B"))) << 3
            << QStringList{"104:Title"};
        // The frame claims 1000 bytes, and the rest of the tag is taken as its body, so the artist
        // is not lost.
        QTest::newRow("frame longer than the tag is cut")
            << tagBytes(3, title + QByteArray("TPE1") + be32(1000) + QByteArray(2, '\0') + text("Artist"))
            << 3 << QStringList{"104:Title", "11:Artist"};
        QTest::newRow("frame size of 2 GiB keeps the frames before")
            << tagBytes(3, title + QByteArray("TPE1") + be32(0x80000000u) + QByteArray(2, '\0') + text("A"))
            << 3 << QStringList{"104:Title"};
        // Format flag 0x80 calls for a data length of four bytes, and the body has two. Reading
        // stops there and keeps what came before.
        QTest::newRow("extra bytes past the frame keep the frames before")
            << tagBytes(3, title + frame23("TPE1", "\x01\x02", 0, 0x80)) << 3 << QStringList{"104:Title"};
        QTest::newRow("zero-size frame skipped")
            << tagBytes(3, frame23("TPE1", "") + title) << 3 << QStringList{"104:Title"};
        QTest::newRow("blank id dropped")
            << tagBytes(3, frame23("    ", "xyz") + title) << 3 << QStringList{"104:Title"};
        // Two zero bytes in a row enclose an empty value, which gives no item.
        QTest::newRow("two values in 2.4") << tagBytes(4, frame24("TPE1", text(QByteArray("A\0\0B", 4)))) << 4
                                           << QStringList{"11:A", "11:B"};
        // Languages may be split at a slash and artists may not, since "/" occurs in their names.
        QTest::newRow("slash splits a language in 2.3 only")
            << tagBytes(3, frame23("TLAN", text("eng/deu")) + frame23("TPE1", text("AC/DC"))) << 3
            << QStringList{"55:English", "55:German", "11:AC/DC"};
        // Whole, the text is no code: it stays the frame it was.
        QTest::newRow("no split when 2.4 is written")
            << tagBytes(3, frame23("TLAN", text("eng/deu"))) << 4 << QStringList{"113:eng/deu"};
        // Type 113 is an unrecognised text frame. Rounding 128.5 would change what the file says,
        // so the text stays and the frame with 120 gives the item.
        QTest::newRow("BPM that is no whole number kept as text")
            << tagBytes(3, frame23("TBPM", text("128.5")) + frame23("TBPM", text("120"))) << 4
            << QStringList{"113:128.5", "19:120"};
        // Month 33 is no date, so the year frame keeps its text. The original year beside it is
        // read as usual.
        QTest::newRow("year frame that is no date kept as text")
            << tagBytes(3, frame23("TYER", text("2001-33-03T04:05")) + frame23("TORY", text("1999"))) << 3
            << QStringList{"113:2001-33-03T04:05", "71:1999"};
        QTest::newRow("date parts without a year")
            << tagBytes(3, frame23("TDAT", text("0503"))) << 3 << QStringList{};
        // Dates no calendar has: written as 2.3 parts, they would not all come back.
        QTest::newRow("date with day 93 kept as its frame")
            << tagBytes(3, frame23("TDRC", text("2001-02-93T04:05"))) << 3
            << QStringList{"113:2001-02-93T04:05"};
        // 3002 would be the 30th of February and 2460 has a minute 60. Both frames are kept as
        // texts, and the year stands on its own.
        QTest::newRow("day and time that do not fit kept as their frames")
            << tagBytes(3,
                        frame23("TYER", text("2001")) + frame23("TDAT", text("3002"))
                            + frame23("TIME", text("2460")))
            << 3 << QStringList{"113:3002", "113:2460", "94:2001"};
        // The description and its zero byte take 13 bytes and the date 10, which makes 23. The
        // literal is split so that the octal escape does not run into the digits.
        QTest::newRow("original year that is no date kept as text")
            << tagBytes(3,
                        frame23("TXXX",
                                text(QByteArray("originalyear\0"
                                                "1999-02-30",
                                                23))))
            << 3 << QStringList{"121:1999-02-30"};
        QTest::newRow("original year with words after it kept as text")
            << tagBytes(3,
                        frame23("TXXX",
                                text(QByteArray("originalyear\0"
                                                "1999 and more",
                                                26))))
            << 3 << QStringList{"121:1999 and more"};
        // The user text completes the year from TORY. 2001 is not a leap year, so the 29th of
        // February cannot belong to it and the text is kept apart.
        QTest::newRow("original date that makes no date with the year kept as text")
            << tagBytes(4,
                        frame24("TORY", text("2001"))
                            + frame24("TXXX",
                                      text(QByteArray("originalyear\0"
                                                      "2000-02-29",
                                                      23))))
            << 4 << QStringList{"121:2000-02-29", "71:2001"};
        // A frame of an item beside the frame the item is written to stays a frame of its own,
        // wherever it stands; alone it holds the item.
        QTest::newRow("release date beside the recording date")
            << tagBytes(4, frame24("TDRL", text("2024-02-01")) + frame24("TDRC", text("2024-01-15T10:30")))
            << 3 << QStringList{"94:2024-01-15 10:30", "113:2024-02-01"};
        QTest::newRow("release date beside the year")
            << tagBytes(3, frame23("TYER", text("2023")) + frame23("TDRL", text("2024-02-01"))) << 3
            << QStringList{"113:2024-02-01", "94:2023"};
        QTest::newRow("release date alone")
            << tagBytes(4, frame24("TDRL", text("2024-02-01"))) << 3 << QStringList{"94:2024-02-01"};
        // The later frame comes first among the items: TYER is the frame the date is written to in
        // 2.3, so its value leads although TDRC stands before it.
        QTest::newRow("year frame first among release dates")
            << tagBytes(3, frame23("TDRC", text("2023")) + frame23("TYER", text("2024"))) << 3
            << QStringList{"94:2024", "94:2023"};
        QTest::newRow("grouping beside the content group")
            << tagBytes(3, frame23("GRP1", text("Grouping")) + frame23("TIT1", text("Content"))) << 3
            << QStringList{"49:Content", "113:Grouping"};
        QTest::newRow("grouping alone")
            << tagBytes(3, frame23("GRP1", text("Grouping"))) << 3 << QStringList{"49:Grouping"};
        // The two frames hold the same item. The newer one gives its value and the older one is
        // kept as a text frame of its own.
        QTest::newRow("old sort frame beside the new one")
            << tagBytes(3, frame23("XSOA", text("Old")) + frame23("TSOA", text("New"))) << 3
            << QStringList{"6:New", "113:Old"};
        // Kept without a podcast address too: a save writes the PCST frame alone again.
        QTest::newRow("podcast flag without an address")
            << tagBytes(3, frame23("PCST", QByteArray(4, '\0'))) << 3
            << QStringList{QStringLiteral("53:") + IsPodcastTagItem(true).toString()};
        // Number 17 is looked up as Rock, the word behind it is a second value, and RX is the code
        // for Remix. Equal values are not merged here, so Rock appears twice.
        QTest::newRow("genres") << tagBytes(3, frame23("TCON", text("(17)Rock (RX)"))) << 3
                                << QStringList{"48:Rock", "48:Rock", "48:Remix"};
        // One frame gives two items, the number before the slash and the count behind it.
        QTest::newRow("track pair") << tagBytes(3, frame23("TRCK", text("3/12"))) << 3
                                    << QStringList{"108:3", "106:12"};
        // The identifiers are split at "; ". "x1" is no number, so that text cannot become a track
        // count and is kept as a user text, like the one with an unknown description.
        QTest::newRow("user texts") << tagBytes(
            3,
            frame23("TXXX", text(QByteArray("MusicBrainz Artist Id\0a; b", 27)))
                + frame23("TXXX", text(QByteArray("TOTALTRACKS\0x1", 14)))
                + frame23("TXXX", text(QByteArray("Mine\0v", 6))))
                                    << 3 << QStringList{"12:a", "12:b", "121:x1", "121:v"};
        // The comment that carries iTunes' own description goes to the user texts, with its
        // leading blank, and the comment made of blanks alone is dropped.
        QTest::newRow("comment and iTunes comment")
            << tagBytes(3,
                        frame23("COMM", QByteArray("\0eng\0text\0", 10))
                            + frame23("COMM", QByteArray("\0engiTunNORM\0 1\0", 16))
                            + frame23("COMM", QByteArray("\0eng\0  \0", 8)))
            << 3 << QStringList{"21:text", "121: 1"};
        // The list alternates between role and name. "producer" has an item type of its own;
        // "guitar" has none, so role and name are joined in one text.
        QTest::newRow("involved people")
            << tagBytes(3, frame23("IPLS", text(QByteArray("producer\0Jane\0guitar\0Joe", 24)))) << 3
            << QStringList{"83:Jane", "51:guitar: Joe"};
        // An unknown frame whose id begins with T is read as text; another one keeps its bytes and
        // shows an empty text.
        QTest::newRow("unknown text and data frames")
            << tagBytes(3, frame23("TRDA", text("x")) + frame23("XYZ1", "raw")) << 3
            << QStringList{"113:x", "112:"};
        // Behind the byte order mark stand the units 0x0041 and 0x0100, stored as 41 00 00 01. The
        // two zero bytes in the middle belong to different units; a byte-wise search would end the
        // text there and lose the second character.
        QTest::newRow("UTF-16 terminator only at whole units")
            << tagBytes(3,
                        frame23("TPE1",
                                QByteArray("\x01\xff\xfe"
                                           "A\0\0\x01",
                                           7))
                            + title)
            << 3 << QStringList{QString::fromUtf8("11:A\u0100"), "104:Title"};
        // A comment needs an encoding byte and three bytes of language, four in total, and this
        // one has three.
        QTest::newRow("frame too short for its layout kept unknown")
            << tagBytes(3, frame23("COMM", QByteArray("\0en", 3)) + title) << 3
            << QStringList{"112:", "104:Title"};
        // The counter is the popularimeter's, not the file's play count.
        QTest::newRow("rating and counter")
            << tagBytes(3, frame23("POPM", QByteArray("a@b\0\x80\0\0\0\x05", 9))) << 3
            << QStringList{"87:0.50"};
        // Rating 0 means unrated and gives no rating item, but the counter of 5 would be lost with
        // it, so the frame is kept. With a counter of 0, as in the next row, nothing is worth
        // keeping.
        QTest::newRow("unrated with a counter kept as its frame")
            << tagBytes(3, frame23("POPM", QByteArray("a@b\0\0\0\0\0\x05", 9))) << 3 << QStringList{"112:"};
        QTest::newRow("unrated without a counter")
            << tagBytes(3, frame23("POPM", QByteArray("a@b\0\0\0\0\0\0", 9))) << 3 << QStringList{};
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, writtenVersion);
        QFETCH(QStringList, items);
        Id3v2Settings settings = taggingSettings(writtenVersion);
        const auto tag = readTag(bytes, settings);
        QVERIFY(tag);
        QStringList described;
        // The items are taken in the order the tag holds them, which the expected lists depend on.
        for (const TagItem *item : tag->itemList())
            described.append(QStringLiteral("%1:%2").arg(item->type()).arg(item->toString()));
        QCOMPARE(described, items);
    }
    void readUnsynchronisedAndExtended()
    {
        // 2.3: the whole body is unsynchronised, the extended header skipped.
        const QByteArray frame = frame23("TIT2", QByteArray("\0\xff\xe0x\0", 5));
        // Extended header and frame are unsynchronised together, so the reader has to undo that
        // first and skip the header afterwards. Flags 0xC0 are unsynchronisation 0x80 and extended
        // header 0x40.
        QByteArray body = be32(6) + QByteArray(6, '\0') + frame;
        Id3v2TagIo::applyUnsynchronisation(body);
        auto tag = readTag(QByteArray("ID3\3\0\xc0", 6) + synchsafeBytes(int(body.size())) + body);
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("\u00ff\u00e0x"));
        // 2.4: unsynchronisation and a data length per frame.
        QByteArray data = synchsafeBytes(5) + QByteArray("\0\xff\xe0y\0", 5);
        Id3v2TagIo::applyUnsynchronisation(data);
        // Format 0x03 combines unsynchronisation 0x02 and data length 0x01. The length stands in
        // front of the body and gives its 5 bytes before zeros were put in.
        tag = readTag(tagBytes(4, frame24("TIT2", data, 0x03)));
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("\u00ff\u00e0y"));
        // 2.4 ignores the header flag when no frame has its own.
        tag = readTag(tagBytes(4, frame24("TIT2", QByteArray("\0\xff\0z\0", 5)), 0x80));
        // The zero behind 0xFF is a terminator here, so the title is one letter. Had the header
        // flag been followed, that zero would be gone and the title would have a "z" as well.
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("\u00ff"));
    }
    void readCompressedAndEncrypted()
    {
        const QByteArray body = text("Compressed title");
        // qCompress() puts a length of four bytes before the zlib data. The frame has its own
        // length field, so they are cut off.
        const QByteArray zlib = qCompress(body).mid(4);
        auto tag = readTag(tagBytes(3, frame23("TIT2", be32(quint32(body.size())) + zlib, 0, 0x80)));
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("Compressed title"));

        // Broken zlib data: kept whole, still flagged compressed, so writing it back loses nothing.
        tag = readTag(tagBytes(3, frame23("TIT2", be32(100) + "broken", 0, 0x80)));
        // The cast checks the class as well as the type: this one carries the flags that writing
        // needs.
        auto *unknown = dynamic_cast<Id3v2UnknownFrameTagItem *>(tag->item(UnknownId3v2DataTagItem::Type));
        QVERIFY(unknown);
        // The claimed length has been taken off the data and is kept in the flags, from which the
        // writer puts it in front again.
        QCOMPARE(unknown->data, QByteArray("broken"));
        QVERIFY(unknown->flags.compression);
        QCOMPARE(unknown->flags.dataLength, 100);

        // A claimed size far beyond what the data inflates to allocates nothing of that size.
        tag = readTag(tagBytes(3, frame23("TIT2", be32(0xFFFFFFF0u) + zlib, 0, 0x80)));
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("Compressed title"));
        // A bomb that inflates beyond the cap is kept as it was.
        const QByteArray bomb = qCompress(QByteArray(Id3v2TagIo::MaxInflatedSize + 1, 'a')).mid(4);
        // One byte more than the cap is enough to be refused. The empty result makes no difference
        // between data that is broken and data that is too large.
        QVERIFY(Id3v2TagIo::inflate(bomb).isEmpty());

        // 2.4 compression without a data length.
        tag = readTag(tagBytes(4, frame24("TIT2", zlib, 0x08)));
        // Format 0x08 without 0x01 says that the data is compressed but gives no length. The frame
        // is kept undecoded, although the zlib data itself is sound.
        QVERIFY(tag->contains(UnknownId3v2DataTagItem::Type));

        // Encrypted, method byte before or after the data length.
        tag =
            readTag(tagBytes(4,
                             frame24("TIT2", QByteArray("\x80") + synchsafeBytes(9) + "secret", 0x05)
                                 + frame24("TPE1", synchsafeBytes(9) + QByteArray("\x81") + "secret", 0x05)));
        // The frames have the method byte on different sides of the length. 0x80 and 0x81 have bit
        // 7 set, which a synchsafe length cannot have, so the bytes themselves show which order
        // was used.
        const QList<TagItem *> frames = tag->items(UnknownId3v2DataTagItem::Type);
        QCOMPARE(frames.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto *item = dynamic_cast<const Id3v2UnknownFrameTagItem *>(frames.at(i));
            QVERIFY(item);
            QVERIFY(item->flags.encryption);
            QCOMPARE(item->flags.encryptionMethod, 0x80 + i);
            QCOMPARE(item->flags.dataLength, 9);
            QCOMPARE(item->data, QByteArray("secret"));
        }
    }
    void readReplayGain()
    {
        // The two user texts differ in the case of their descriptions and hold different values,
        // yet both end up in one volume item, which has fields for gain and peak of track and
        // album.
        const auto tag =
            readTag(tagBytes(3,
                             frame23("TXXX", text(QByteArray("REPLAYGAIN_TRACK_GAIN\0-6.50 dB", 30)))
                                 + frame23("TXXX",
                                           text(QByteArray("replaygain_album_peak\0"
                                                           "0.5",
                                                           25)))));
        const auto *volume =
            static_cast<const VolumeAdjustmentTagItem *>(tag->item(VolumeAdjustmentTagItem::Type));
        QVERIFY(volume);
        QCOMPARE(volume->trackGain, -6.5);
        QCOMPARE(volume->albumPeak, 0.5);
    }
    // A peak is the fraction of full scale a signed sample of the stated width reaches.
    void volumePeaks_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<double>("peak");
        // RVA2 starts with an identification that ends in a zero byte. Each channel then has its
        // type, a gain of two bytes, the width of the peak in bits, and the peak in as many bytes
        // as that width needs.
        const auto rva2 = [](const char *channels) {
            return frame23("RVA2", QByteArray("track\0", 6) + hex(channels));
        };
        QTest::newRow("RVA2, 16 bits at full scale") << rva2("01 0000 10 8000") << 1.0;
        QTest::newRow("RVA2, 16 bits, 0.9 as mutagen writes it")
            << rva2("01 0000 10 7333") << 29491 / 32768.0;
        // 12 bits take two bytes. Full scale of a signed sample is 2048, so 0x0400 = 1024 gives
        // 0.5.
        QTest::newRow("RVA2, 12 bits in two bytes") << rva2("01 0000 0c 0400") << 0.5;
        // A peak wider than 64 bits is passed over, and the next channel read after it.
        QTest::newRow("RVA2, peak too wide for a number")
            << rva2("01 0000 48 ffffffffffffffffff 02 0000 10 8000") << 0.5;
        // The frame has no channel list: after the flags and the width come two gains and two
        // peaks. 0x4000 / 32768 is 0.5 and 0x6000 / 32768 is 0.75, and the greater one is the
        // result.
        QTest::newRow("RVAD, 16 bits") << frame23("RVAD", hex("03 10 0000 0000 4000 6000")) << 0.75;
    }
    void volumePeaks()
    {
        QFETCH(QByteArray, frame);
        QFETCH(double, peak);
        const auto tag = readTag(tagBytes(3, frame));
        const auto *volume =
            static_cast<const VolumeAdjustmentTagItem *>(tag->item(VolumeAdjustmentTagItem::Type));
        QVERIFY(volume);
        QCOMPARE(volume->trackPeak, peak);
    }
    void volumeFromVolumeFramesReadsBack_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // Raised on both channels by 0x1234/0xffff, peaks 0x8000 and 0x9000; a gain of
        // 10 log10((1 + r)(1 + l)) dB has far more digits than the two replay gain texts keep.
        QTest::newRow("RVAD") << frame23("RVAD",
                                         QByteArray::fromHex("0310"
                                                             "1234"
                                                             "1234"
                                                             "8000"
                                                             "9000"));
        // -6.001953125 dB: -3073/512 in the frame's steps, on the master volume channel.
        QTest::newRow("RVA2") << frame23("RVA2",
                                         QByteArray("track\0", 6)
                                             + QByteArray::fromHex("01"
                                                                   "f3ff"
                                                                   "10"
                                                                   "8000"));
    }
    // A frame read alone in place of the one its item is written to keeps its frame, through
    // a copy of the tag, and nothing else is added.
    void frameReadAloneKept_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("release date") << frame24("TDRL", text("2024-02-01T08:15:30"));
        QTest::newRow("grouping") << frame24("GRP1", text("Group"));
        QTest::newRow("podcast flag") << frame24("PCST", QByteArray(4, '\0'));
    }
    // The settings ask for 2.3 while the frame comes from a 2.4 tag. Bodies below 128 bytes have
    // the same size bytes in both, so the frame can be compared as it is.
    void frameReadAloneKept()
    {
        QFETCH(QByteArray, frame);
        const auto tag = readTag(tagBytes(4, frame), taggingSettings(3));
        QVERIFY(tag);
        const std::unique_ptr<AudioTag> copy(tag->clone());
        const QByteArray rendered = renderTag(copy.get(), taggingSettings(3));
        QCOMPARE(rendered.mid(10, frame.size()).toHex(' '), frame.toHex(' '));
        // Behind the frame there may be zero bytes and nothing else: their count has to equal the
        // number of bytes left. A second frame made from the same item would fail this.
        QVERIFY2(rendered.mid(10 + frame.size()).count('\0') == rendered.size() - 10 - frame.size(),
                 rendered.toHex(' ').constData());
    }
    void volumeFromVolumeFramesReadsBack()
    {
        QFETCH(QByteArray, frame);
        const auto tag = readTag(tagBytes(3, frame), taggingSettings(3));
        const TagItem *volume = tag->item(VolumeAdjustmentTagItem::Type);
        QVERIFY(volume);
        // A gain of zero would survive even if the frame were ignored, so the test first makes
        // sure that there is something to compare.
        QVERIFY(static_cast<const VolumeAdjustmentTagItem *>(volume)->trackGain != 0.0);
        for (int version : {3, 4}) {
            const auto back =
                readTag(renderTag(tag.get(), taggingSettings(version)), taggingSettings(version));
            QVERIFY(back);
            // equals() has to hold for the item itself. The gain must therefore be stored more
            // exactly than in the replay gain texts, and in both written versions.
            QVERIFY2(volume->equals(back->item(VolumeAdjustmentTagItem::Type)),
                     qPrintable(QString::number(version)));
        }
    }
    void readLinkedArtworkStaysInFolder()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQV"
                                                      "R42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
        for (const QString &path : {dir.filePath("inside.png"), dir.filePath("outside.png")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
        }
        // The MIME type "-->" says that an address follows instead of image data. Before the path
        // stand encoding 0, that type, picture type 3 and an empty description: 1 + 4 + 1 + 1 = 7
        // bytes.
        auto link = [](const QByteArray &path) {
            return frame23("APIC", QByteArray("\0-->\0\3\0", 7) + path + '\0');
        };
        // The audio file need not exist. Its name gives the folder "sub", against which links are
        // resolved.
        const QString audio = dir.filePath("sub/song.mp3");
        // Both pictures exist, but one link climbs out of the folder, written with a backslash,
        // and the other is an absolute path to a place outside it.
        const auto tag =
            readTag(tagBytes(3, link("..\\outside.png") + link(dir.filePath("outside.png").toUtf8())),
                    Id3v2Settings(), audio);
        const QList<TagItem *> artwork = tag->items(ArtworkTagItem::Type);
        // The items stay in the tag, so the links are not lost; just the image is left empty.
        QCOMPARE(artwork.size(), 2);
        for (const TagItem *item : artwork)
            QVERIFY(static_cast<const ArtworkTagItem *>(item)->image().isEmpty());
        // The file was created one level up and is moved beside the audio file, where a link with
        // a bare name may reach it.
        QFile::rename(dir.filePath("inside.png"), dir.filePath("sub/inside.png"));
        const auto inside = readTag(tagBytes(3, link("inside.png")), Id3v2Settings(), audio);
        QCOMPARE(static_cast<const ArtworkTagItem *>(inside->item(ArtworkTagItem::Type))->image().bytes(),
                 png);
    }

    // A save's tag in parts is the tag in one array, cut where each large image goes as the
    // picture holds it: joined, the parts are those bytes, padding and header included.
    void picturesApartJoinToTheTagBytes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("unsync");
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("lyricsAfter");
        // "available" is the room beyond the rendered tag, "small" adds a picture below the size
        // that goes apart, and "lyricsAfter" puts a frame behind the pictures.
        for (int version : {2, 3, 4}) {
            QTest::addRow("2.%d, the picture last", version) << version << false << 0 << false << false;
            QTest::addRow("2.%d, frames behind the picture, room for padding", version)
                << version << false << 5000 << false << true;
            QTest::addRow("2.%d, a small picture beside", version) << version << false << 0 << true << true;
            QTest::addRow("2.%d, unsynchronised: one array", version) << version << true << 0 << false << true;
        }
    }
    void picturesApartJoinToTheTagBytes()
    {
        QFETCH(int, version);
        QFETCH(bool, unsync);
        QFETCH(int, available);
        QFETCH(bool, small);
        QFETCH(bool, lyricsAfter);
        // Two covers of noise, large enough to go apart, bytes 0xFF among them; a small one
        // stays in the frames.
        const auto image = [](int side, int seed) {
            // Noise hardly compresses, so JPEG data of this side length passes the 16 KiB that
            // make a picture large. Fixed seeds give the same pixels on each run.
            QImage pixels(side, side, QImage::Format_RGB32);
            QRandomGenerator random{quint32(seed)};
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x)
                    pixels.setPixel(x, y, random.generate() | 0xFF000000u);
            }
            return CodedImage(pixels, QStringLiteral("JPEG"), 95);
        };
        AudioTag tag;
        tag.setItemValue(TagItemType::Title, "Title");
        tag.setItemValue(TagItemType::Album, "Album");
        tag.addItem(new ArtworkTagItem(image(160, 1), 3, "front"));
        tag.addItem(new ArtworkTagItem(image(150, 2), 4, "back"));
        if (small)
            tag.addItem(new ArtworkTagItem(image(8, 3), 0, "icon"));
        if (lyricsAfter)
            tag.setItemValue(TagItemType::Lyrics, QString(300, u'x'));
        for (const TagItem *item : tag.items(ArtworkTagItem::Type))
            QVERIFY(static_cast<const ArtworkTagItem *>(item)->image().size() >= (small ? 0 : 16 * 1024));

        Id3v2Settings settings = taggingSettings(version);
        settings.useUnsync = unsync;
        IoStream named(QIODevice::ReadWrite);
        // The room of a tag a few kilobytes larger: filled with padding.
        if (available > 0)
            available += int(Id3v2TagIo::tagBytes(&named, &tag, settings).size());
        // Where room was asked for, it is now the size of the tag plus 5000, so the rendered tag
        // has to grow to that size with padding.
        settings.availableSize = available;
        const QByteArray whole = Id3v2TagIo::tagBytesReplacing(&named, &tag, settings, true, {}, nullptr);
        const QList<QByteArray> parts = Id3v2TagIo::tagPartsReplacing(&named, &tag, settings, true, {}, nullptr);
        QCOMPARE(parts.join(), whole);
        if (available > 0)
            QCOMPARE(whole.size(), available);
        // Each large image is a part of its own, the picture's own array.
        QList<QByteArray> large;
        for (const TagItem *item : tag.items(ArtworkTagItem::Type)) {
            const QByteArray bytes = static_cast<const ArtworkTagItem *>(item)->image().bytes();
            if (bytes.size() >= 16 * 1024)
                large.append(bytes);
        }
        QCOMPARE(large.size(), 2);
        if (unsync) {
            // Unsynchronisation puts zero bytes into the image data as well, so the picture's
            // bytes can no longer serve as a part and the tag comes in one piece.
            QCOMPARE(parts.size(), 1);
        } else {
            // Two large pictures cut the tag into five parts: what precedes the first, the first,
            // what lies between, the second, and the rest. The fifth is there even when no frame
            // follows.
            QCOMPARE(parts.size(), 5);
            QCOMPARE(parts.at(1).constData(), large.at(0).constData());
            QCOMPARE(parts.at(3).constData(), large.at(1).constData());
        }

        // The record of the parts is the one of the bytes, without them.
        IoStream joined(whole, QIODevice::ReadOnly);
        const std::unique_ptr<TagInfo> expected(Id3v2TagIo::instance()->detect(&joined, true, nullptr));
        const std::unique_ptr<TagInfo> record(Id3v2TagIo::detectParts(parts, nullptr));
        QVERIFY(expected && record);
        // The version and unsynchronisation keys are the format's own; the others are common to
        // the tag types. Together they are what later steps need in place of the bytes.
        for (int key : {int(TagInfo::OffsetKey), int(TagInfo::SizeKey), int(TagInfo::DataOffsetKey),
                        int(TagInfo::DataSizeKey), int(Id3v2TagIo::VersionKey), int(Id3v2TagIo::UnsynchronisedKey)})
            QCOMPARE(record->values.value(key), expected->values.value(key));
        QVERIFY(!record->values.contains(TagInfo::RawDataKey));
        // The parts are kept in the record instead of one joined array, under a key of their own.
        QCOMPARE(record->values.value(Id3v2TagIo::PartsKey).value<QByteArrayList>().join(), whole);
    }

    void padding_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("padding");
        // The frames below take 500 bytes.
        QTest::newRow("fits exactly") << 510 << 0;
        // 8702 - 510 leaves 8192 bytes, which are kept as padding so that the new tag fills the
        // old one's place. With one byte more the leftover is too large and the preferred 2048
        // bytes are used.
        QTest::newRow("leftover at the maximum kept") << 8702 << 8192;
        QTest::newRow("leftover above the maximum") << 8703 << 2048;
        // The tag needs 510 bytes, one more than there is. It cannot go into the old place, so it
        // gets fresh padding, as do the rows without a known old size.
        QTest::newRow("does not fit") << 509 << 2048;
        QTest::newRow("nothing replaced") << 0 << 2048;
        QTest::newRow("unknown old size") << -1 << 2048;
    }
    void padding()
    {
        QFETCH(int, available);
        QFETCH(int, padding);
        // TIT2 header (10), encoding byte, 488 letters, terminator: 500 bytes.
        const std::unique_ptr<AudioTag> tag(makeTag(3, {makeItem(TitleTagItem::Type, QString(488, 'a'))}));
        Id3v2Settings settings = taggingSettings(3);
        settings.preferredPaddingSize = 2048;
        settings.availableSize = available;
        const QByteArray bytes = renderTag(tag.get(), settings);
        QCOMPARE(bytes.size(), 10 + 500 + padding);
        // The size field counts the padding but not the header: 500 + padding, while the tag has
        // ten bytes more.
        QCOMPARE(bytes.mid(6, 4), synchsafeBytes(500 + padding));
    }
    void renderEmptyTag()
    {
        const std::unique_ptr<AudioTag> tag(makeTag(3, {}));
        const QByteArray bytes = renderTag(tag.get(), Id3v2Settings());
        // A tag without items still gets a header and the default padding, so the rendered bytes
        // are never empty here: version 3, no flags and 2048 zero bytes.
        QCOMPARE(bytes, QByteArray("ID3\3\0\0", 6) + synchsafeBytes(2048) + QByteArray(2048, '\0'));
    }
    void renderUnsynchronisation()
    {
        const std::unique_ptr<AudioTag> tag(
            makeTag(3, {makeItem(TitleTagItem::Type, QStringLiteral("\u00ff\u00e0"))}));
        Id3v2Settings settings = taggingSettings(3, 0);
        settings.useUnsync = true;
        settings.preferredPaddingSize = 4;
        QByteArray bytes = renderTag(tag.get(), settings);
        QCOMPARE(bytes.at(5), char(0x80));
        QByteArray frames = frame23("TIT2", QByteArray("\0\xff\xe0\0", 4));
        QVERIFY(Id3v2TagIo::applyUnsynchronisation(frames));
        // The padding is added after the frames were unsynchronised, so its four bytes are counted
        // as they are.
        QCOMPARE(bytes.mid(10).toHex(), (frames + QByteArray(4, '\0')).toHex());
        QCOMPARE(readTag(bytes)->itemText(TitleTagItem::Type), QStringLiteral("\u00ff\u00e0"));
        settings.version = 4;
        bytes = renderTag(tag.get(), settings);
        // In 2.4 the frame that was changed carries the flag itself, so the one in the header
        // stays clear.
        QCOMPARE(bytes.at(5), char(0));
        QCOMPARE(readTag(bytes)->itemText(TitleTagItem::Type), QStringLiteral("\u00ff\u00e0"));
    }
    void renderRefusesInvalidSettings_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("textEncoding");
        QTest::addColumn<quint32>("code");
        QTest::newRow("version 5") << 5 << 6 << quint32(Id3v2TagIo::InvalidVersion);
        QTest::newRow("version 0") << 0 << 6 << quint32(Id3v2TagIo::InvalidVersion);
        QTest::newRow("text encoding 7") << 3 << 7 << quint32(Id3v2TagIo::InvalidTextEncoding);
    }
    void renderRefusesInvalidSettings()
    {
        QFETCH(int, version);
        QFETCH(int, textEncoding);
        QFETCH(quint32, code);
        const std::unique_ptr<AudioTag> tag(makeTag(3, {makeItem(TitleTagItem::Type, "T")}));
        IoStream out(QIODevice::ReadWrite);
        const Id3v2Settings settings = taggingSettings(version, textEncoding);
        QCOMPARE(codeOf([&] { Id3v2TagIo::renderTag(&out, tag.get(), settings); }), code);
        // Version and encoding are refused before a byte goes out, so a failed render leaves no
        // half-written tag.
        QCOMPARE(out.size(), 0);
    }
    void renderFrameOrder()
    {
        // The items are added in nearly the reverse of the expected order, which shows that the
        // writer sets the order: standard frames, then the known user texts, then the free ones.
        const std::unique_ptr<AudioTag> tag(
            makeTag(3,
                    {new UserDefinedTextTagItem("v", "Mine"), makeItem(AlbumMbidTagItem::Type, "id"),
                     makeItem(TitleTagItem::Type, "T"), makeItem(ArrangerTagItem::Type, "Arr")}));
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3));
        QCOMPARE(bytes.mid(10),
                 frame23("TIT2", text("T")) + frame23("IPLS", text(QByteArray("arranger\0Arr", 12)))
                     + frame23("TXXX", text(QByteArray("MusicBrainz Album Id\0id", 23)))
                     + frame23("TXXX", text(QByteArray("Mine\0v", 6))));
    }
    void renderPinsLineEndings()
    {
        const std::unique_ptr<AudioTag> tag(makeTag(3, {makeItem(TitleTagItem::Type, "a\r\nb\rc")}));
        // CR LF counts as one line break, not two, and a lone CR as one as well.
        QCOMPARE(renderTag(tag.get(), taggingSettings(3)).mid(10), frame23("TIT2", text("a\nb\nc")));
    }
    void renderUnknownUrlFrame()
    {
        // An unrecognised URL frame goes back as a URL frame: no encoding byte before the address.
        const auto tag = readTag(tagBytes(3, frame23("WXYZ", "http://example.org\0")));
        QCOMPARE(tag->itemText(UnknownId3v2StringTagItem::Type), QStringLiteral("http://example.org"));
        // The frame above was built from a literal that ends at its first zero byte, so it was
        // read without a terminator; the writer adds one, which makes the body 19 bytes.
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(4));
        QCOMPARE(bytes.mid(10), frame24("WXYZ", QByteArray("http://example.org\0", 19)));
        QCOMPARE(readTag(bytes)->itemText(UnknownId3v2StringTagItem::Type),
                 QStringLiteral("http://example.org"));
    }
    // An address without an encoding byte, a user link's or a URL frame's, is ISO 8859-1
    // whatever its bytes look like; UTF-8 is what writing uses for an address beyond ISO 8859-1.
    void readLinkAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("expected");
        // The bytes alternate between letters and a low value, which resembles UTF-16; they must
        // still be read one by one.
        QTest::newRow("control characters") << QByteArray("h\x01t\x01") << QStringLiteral("h\u0001t\u0001");
        QTest::newRow("ISO 8859-1 letters")
            << QByteArray("http://\xfc.de") << QString::fromUtf8("http://\u00fc.de");
        // The three bytes are the UTF-8 form of one character that ISO 8859-1 lacks.
        QTest::newRow("UTF-8 beyond ISO 8859-1")
            << QByteArray("http://\xe4\xbe\x8b.jp") << QString::fromUtf8("http://\u4f8b.jp");
        // The four bytes are UTF-8 for the characters U+00C3 and U+00BC. Written as ISO 8859-1
        // these would be the bytes C3 BC, which read as UTF-8 are one other letter, so such an
        // address is written as UTF-8 too.
        QTest::newRow("ISO 8859-1 whose bytes make UTF-8")
            << QByteArray("http://\xc3\x83\xc2\xbc.de") << QString::fromUtf8("http://\u00c3\u00bc.de");
    }
    void readLinkAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, expected);
        const auto tag = readTag(tagBytes(3,
                                          frame23("WXXX", QByteArray("\0site\0", 6) + address + '\0')
                                              + frame23("WXYZ", address + '\0')));
        QCOMPARE(tag->itemText(UserDefinedLinkTagItem::Type), expected);
        QCOMPARE(tag->itemText(UnknownId3v2StringTagItem::Type), expected);
        // What is read is what writing gives back.
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3));
        QCOMPARE(readTag(bytes)->itemText(UserDefinedLinkTagItem::Type), expected);
        QCOMPARE(readTag(bytes)->itemText(UnknownId3v2StringTagItem::Type), expected);
    }
    void utf8SurrogatesReadAsUtf16Holds()
    {
        // UTF-8 bytes that encode surrogates one by one: a pair is the character it makes,
        // a lone one the replacement character, so that the text survives 2.3's UTF-16.
        const QByteArray value("A\xed\xb4\xb2"
                               "B\xed\xa0\xbd\xed\xb8\x80",
                               11);
        // Encoding byte 3 is UTF-8. ED B4 B2 is the lone surrogate 0xDD32, and ED A0 BD ED B8 80
        // is the pair D83D DE00, which makes U+1F600. The literal above is split because "B" would
        // continue the hex escape.
        const auto tag = readTag(tagBytes(3, frame23("TPE1", '\3' + value + '\0')));
        const QString expected = QStringLiteral("A\uFFFDB") + QString::fromUcs4(U"\U0001F600");
        QCOMPARE(tag->itemText(ArtistTagItem::Type), expected);
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(3));
        QCOMPARE(readTag(bytes)->itemText(ArtistTagItem::Type), expected);
    }
    void unknownFrameKeepsFlagsThroughHandler()
    {
        // Status flags and a group byte of a frame no handler knows are written back as read.
        const QByteArray original = frame23("XYZ1", QByteArray("\x07") + "raw", 0xa0, 0x20);
        const auto tag = readTag(tagBytes(3, original));
        const auto *unknown =
            dynamic_cast<const Id3v2UnknownFrameTagItem *>(tag->item(UnknownId3v2DataTagItem::Type));
        QVERIFY(unknown);
        QCOMPARE(unknown->data, QByteArray("raw"));
        // Status 0xA0 is tag-alter preservation 0x80 and read-only 0x20; format 0x20 announces the
        // group byte that stands before the data.
        QVERIFY(unknown->flags.tagAlterPreservation && unknown->flags.readOnly && unknown->flags.grouping);
        QCOMPARE(unknown->flags.groupId, 7);
        QCOMPARE(renderTag(tag.get(), taggingSettings(3)).mid(10).toHex(' '), original.toHex(' '));

        // A data length of plain data that no synchsafe number holds is left out, not the
        // frame; an encrypted frame cannot go without it and loses only itself.
        const QByteArray plain = frame24("XYZ1", QByteArray("\xff\xff\xff\xff") + "raw", 0x01);
        const QByteArray packed = frame24("XYZ2", QByteArray("\x80\xff\xff\xff\xff") + "secret", 0x05);
        const QByteArray after = frame24("XYZ3", "more");
        const auto lengths = readTag(tagBytes(4, plain + packed + after));
        // The first frame loses its length and the flag for it, the encrypted one is dropped, and
        // the third shows that the frames behind it are still written.
        QCOMPARE(renderTag(lengths.get(), taggingSettings(4)).mid(10).toHex(' '),
                 (frame24("XYZ1", "raw") + after).toHex(' '));
    }
    void unknownFrameTooLargeRefusesSave_data()
    {
        QTest::addColumn<QString>("frameId");
        QTest::addColumn<quint32>("code");
        // Three bytes of size end at 16777215, and the frame has one byte more. An unknown frame
        // holds data that exists nowhere else, so the save is refused rather than the frame left
        // out.
        QTest::newRow("past the 24-bit size")
            << QStringLiteral("XYZ") << quint32(Id3v2TagIo::UnknownFrameTooLarge);
        // 2.2 has no id of four characters, so this frame is left out before its size matters and
        // the save succeeds with code 0.
        QTest::newRow("id the version cannot name") << QStringLiteral("XYZ1") << quint32(0);
    }
    void unknownFrameTooLargeRefusesSave()
    {
        QFETCH(QString, frameId);
        QFETCH(quint32, code);
        const std::unique_ptr<AudioTag> tag(makeTag(3, {makeItem(TitleTagItem::Type, "T")}));
        tag->addItem(new Id3v2UnknownFrameTagItem(frameId, Id3v2FrameFlags(), QByteArray(0xFFFFFF + 1, 'x')));
        IoStream out(QIODevice::ReadWrite);
        QCOMPARE(codeOf([&] { Id3v2TagIo::renderTag(&out, tag.get(), taggingSettings(2)); }), code);
        // Refused: nothing reaches the output. Left out by design: the rest is written.
        QCOMPARE(out.size() > 0, code == 0);
    }
    void renderUnknownFrameKeepsFlags()
    {
        // The length 9 is that of the decrypted data, which six encrypted bytes cannot confirm.
        // Method and length therefore have to be carried through as read.
        const QByteArray original = frame24("XYZW", QByteArray("\x80") + synchsafeBytes(9) + "secret", 0x05);
        const auto tag = readTag(tagBytes(4, original));
        QCOMPARE(renderTag(tag.get(), taggingSettings(4)).mid(10).toHex(), original.toHex());
        // Copies of the tag, as merging makes them, keep the flags too.
        const std::unique_ptr<AudioTag> copy(tag->clone());
        // The copy is made through clone(), so the class with the flags must copy itself and not
        // just its base.
        QCOMPARE(renderTag(copy.get(), taggingSettings(4)).mid(10).toHex(), original.toHex());
    }

    // Every part of a joined user text carries its own byte order mark in UTF-16: readers take
    // a part without one for the platform's byte order.
    void renderJoinedUserTextMarksEveryPart()
    {
        const std::unique_ptr<AudioTag> tag(
            makeTag(3,
                    {makeItem(ArtistTagItem::Type, QString::fromUtf8("\u5742\u672c")),
                     makeItem(ArtistTagItem::Type, "Ana")}));
        const QByteArray bytes = renderTag(tag.get(), taggingSettings(4));
        // Big-endian with a mark FE FF in front and a terminator of two zero bytes behind, which
        // is what text encoding 6 gives once a text does not fit Latin-1.
        const auto utf16 = [](const QString &text) {
            QByteArray out("\xfe\xff", 2);
            for (QChar c : text)
                out += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
            return out + QByteArray(2, '\0');
        };
        // One encoding byte serves the whole frame. Description and names are three parts, and
        // each has its own mark, even the two that would fit Latin-1.
        const QByteArray expected = frame24("TXXX",
                                            QByteArray(1, '\x01') + utf16("Artists")
                                                + utf16(QString::fromUtf8("\u5742\u672c")) + utf16("Ana"));
        const qsizetype at = bytes.indexOf("TXXX");
        QVERIFY(at > 0);
        QCOMPARE(bytes.mid(at, expected.size()).toHex(' '), expected.toHex(' '));
    }

    // The language code read from a comment or lyrics frame is written back.
    void renderKeepsLanguage_data()
    {
        QTest::addColumn<QByteArray>("frameId");
        QTest::newRow("comment") << QByteArray("COMM");
        QTest::newRow("lyrics") << QByteArray("USLT");
    }
    void renderKeepsLanguage()
    {
        QFETCH(QByteArray, frameId);
        // Comment and lyrics frames have the same layout, so one body serves both rows: 4 bytes of
        // encoding and language, 2 of description, 6 of text.
        const QByteArray frame = frame23(frameId,
                                         QByteArray("\0fra"
                                                    "d\0"
                                                    "texte\0",
                                                    12));
        const auto tag = readTag(tagBytes(3, frame));
        QVERIFY(tag);
        QCOMPARE(renderTag(tag.get(), taggingSettings(3)).mid(10).toHex(' '), frame.toHex(' '));
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("2.2") << 2;
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    void roundTrip()
    {
        QFETCH(int, version);
        const std::unique_ptr<AudioTag> tag(makeTag(
            3,
            {makeItem(AlbumTagItem::Type, "Album \u0141"), makeItem(ArtistTagItem::Type, "A"),
             makeItem(BpmTagItem::Type, 120), new CommentTagItem("Comment", "desc"),
             makeItem(GenreTagItem::Type, "Rock"), makeItem(IsrcTagItem::Type, "XX"),
             makeItem(PlayCountTagItem::Type, 7), new RatingTagItem(0.5),
             makeItem(ReleaseDateTagItem::Type, QVariant::fromValue(PartialDateTime(2009, 5, 23, 9, 5))),
             makeItem(SongWebsiteUrlTagItem::Type, "http://a.b/"), makeItem(TitleTagItem::Type, "T"),
             // Latin-1 that a guess would take for a UTF-16 byte order mark, in a frame without encoding byte.
             makeItem(SongWebsiteUrlTagItem::Type, "\u00fe\u00ffab"), makeItem(TrackNumberTagItem::Type, 3),
             makeItem(TrackCountTagItem::Type, 12), new UserDefinedTextTagItem("v", "Mine"),
             new VolumeAdjustmentTagItem(-6.5, 0.9, 0.0, 0.0)}));
        Id3v2Settings settings = taggingSettings(version);
        // The same settings are used for writing and reading, so values are split on reading by
        // the rules of the version they were written in.
        const auto back = readTag(renderTag(tag.get(), settings), settings);
        QStringList expected = describe(tag.get());
        QStringList actual = describe(back.get());
        // 2.2 has no frame for a time without its seconds: its time frame holds a whole minute.
        if (version == 2)
            expected.replaceInStrings(QStringLiteral("94:2009-05-23T09:05"),
                                      QStringLiteral("94:2009-05-23T09:05:00"));
        // The writer has an order of frames of its own and the items come back in that order, so
        // both lists are sorted before they are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        QCOMPARE(actual, expected);
    }

    void settingsStore_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("textEncoding");
        QTest::addColumn<bool>("useUnsync");
        QTest::newRow("nothing stored: defaults") << QStringList{} << 3 << 6 << false;
        // The text for a flag is trimmed and compared without regard to case, so " Yes " counts as
        // true.
        QTest::newRow("valid values")
            << QStringList{"version=4", "textEncoding=1", "useUnsync= Yes "} << 4 << 1 << true;
        // Each value outside its range falls back to its own default, and "enabled" is not among
        // the words read as true.
        QTest::newRow("out of range: defaults")
            << QStringList{"version=5", "textEncoding=9", "useUnsync=enabled"} << 3 << 6 << false;
        QTest::newRow("not numbers: defaults")
            << QStringList{"version=three", "textEncoding="} << 3 << 6 << false;
    }
    void settingsStore()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, version);
        QFETCH(int, textEncoding);
        QFETCH(bool, useUnsync);
        // Each row gets a group of its own, named after the row without blanks and colons, so that
        // values stored by one row cannot reach another.
        const QString group =
            QStringLiteral("test%1/id3v2").arg(QTest::currentDataTag()).remove(u' ').remove(u':');
        for (const QString &entry : stored)
            SettingsStore::setValue(group + u'/' + entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const Id3v2Settings s = Id3v2TagIo::loadSettings(group);
        QCOMPARE(s.version, version);
        QCOMPARE(s.textEncoding, textEncoding);
        QCOMPARE(s.useUnsync, useUnsync);
        // The room of the tag being replaced belongs to a single save and not to the settings, so
        // it is 0 after loading.
        QCOMPARE(s.availableSize, 0);

        Id3v2Settings saved;
        saved.version = 2;
        saved.useUnsync = true;
        saved.availableSize = 77;
        Id3v2TagIo::saveSettings(saved, group + QStringLiteral("x"));
        QCOMPARE(SettingsStore::value(group + QStringLiteral("x/useUnsync")), QStringLiteral("true"));
        Id3v2Settings loaded = Id3v2TagIo::loadSettings(group + QStringLiteral("x"));
        // The 77 is not stored. The field is reset first so that the comparison covers the values
        // that are.
        saved.availableSize = 0;
        QCOMPARE(loaded, saved);
    }
};

// Runs without a GUI application; QImage works without one. The moc output is included because the
// class with Q_OBJECT stands in this source file.
QTEST_GUILESS_MAIN(TestId3v2)
#include "tst_id3v2.moc"
