/*
 * Builds comment packets byte by byte, runs them through the shared VorbisCommentTagIo instance
 * and checks the items read, the fields and bytes written, and the damage or warnings reported.
 * Most cases follow one path: commentPacket makes the bytes, readPacket turns them into an owned
 * AudioTag, renderTag writes that tag out, and commentFields splits the result into "NAME=value"
 * strings to compare. Cases about saving over an existing comment fill storedFields in
 * VorbisCommentSettings themselves, because renderTag leaves it empty. The language tables have to
 * be registered in initTestCase before the reading cases run.
 */
#include <QtTest>

#include "libcore/image/codedimage.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/base64.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/vorbiscommentfieldtable.h"
#include "libtagging/xiph/vorbiscommenttagio.h"
#include "libtagging/support_tags.h"
#include "support_xiph.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <memory>

using namespace xiph;

namespace {

VorbisCommentTagIo *io()
{
    return VorbisCommentTagIo::instance();
}

// The stream holds nothing but the packet and starts at its first byte, and no detection record is
// passed, so the read has to find the lengths itself. The name need not belong to a real file, but
// linked pictures are looked up relative to it. The stream is gone when this returns, so whatever
// a case examines later must be held by the tag.
std::unique_ptr<AudioTag> readPacket(const QByteArray &packet,
                                     const QString &name = QStringLiteral("/music/a.ogg"))
{
    IoStream stream(packet, QIODevice::ReadOnly);
    stream.setName(name);
    return std::unique_ptr<AudioTag>(io()->read(&stream, nullptr, nullptr, nullptr));
}

// Leaves storedFields empty, so fields come out in the writer's own order and spelling, not those
// of the comment read. A coverArtType of 1 writes METADATA_BLOCK_PICTURE fields, 2 writes
// COVERARTMIME with COVERART, and 0 leaves pictures out. With multiArtistsInExtraField set,
// several artists go to ARTISTS fields behind one ARTIST field.
QByteArray renderTag(const AudioTag *tag, const QString &vendor = QString(), bool framing = false,
                     int coverArtType = 1, bool multiArtistsInExtraField = true)
{
    VorbisCommentSettings settings;
    settings.vendor = vendor;
    settings.framingBit = framing;
    settings.coverArtType = coverArtType;
    IoStream out(QIODevice::ReadWrite);
    out.setName(QStringLiteral("/music/a.ogg"));
    io()->renderComment(&out, tag, settings, multiArtistsInExtraField);
    return out.data();
}

QList<QByteArray> utf8(const QStringList &texts)
{
    QList<QByteArray> out;
    for (const QString &text : texts)
        out.append(text.toUtf8());
    return out;
}

// A new QImage has uninitialised pixels, so the fill is what makes the content defined. The result
// is a real encoded PNG, which lets pictures be recognised as image/png when they are written.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs the private slots by name: a slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row. QFETCH finds a column by its
// name and type, so a column's declaration and its fetch have to change together.
class TestVorbisComment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots, and a failure here stops the whole class. The resource
    // file is expected beside the test executable, and the path needs the application object that
    // the main macro creates.
    void initTestCase()
    {
        // Languages are looked up in the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    // Fields read into items and written back: the table of names and their conversions.
    void fieldsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("written");
        // A braced list cannot be an operand of <<, so the typed parameters turn the two lists
        // into QStringList first.
        const auto row = [](const char *name, const QStringList &in, const QStringList &out) {
            QTest::newRow(name) << in << out;
        };
        // Three spellings lead to one item type and are written under one name. The three values
        // stay separate and keep their order among themselves.
        row("album artist spellings", {"Album Artist=X", "ALBUM_ARTIST=Y", "albumartist=Z"},
            {"ALBUMARTIST=X", "ALBUMARTIST=Y", "ALBUMARTIST=Z"});
        // The expected list is in the writer's order, which here differs from the order of the
        // input. The comparison is of whole lists, so a change in that order fails rows like this
        // one even when the values are right.
        row("legacy names", {"ORGANIZATION=L", "SOURCEMEDIA=CD", "AUTHOR=W", "WEBSITE=http://a"},
            {"URL_OFFICIAL_ARTIST_SITE=http://a", "LYRICIST=W", "MEDIA=CD", "LABEL=L"});
        // Each id must come back under the name it was read from; just the order changes. A swap
        // made in one direction shows up here as exchanged values, while the same swap made in
        // both reading and writing would cancel out and pass.
        row("recording and track ids cross", {"MUSICBRAINZ_RELEASETRACKID=t", "MUSICBRAINZ_TRACKID=r"},
            {"MUSICBRAINZ_TRACKID=r", "MUSICBRAINZ_RELEASETRACKID=t"});
        row("value with equals sign", {"A=B=C"}, {"A=B=C"});
        // Blank is judged without regard to spaces, yet a value that is kept is not trimmed: three
        // spaces are dropped, while " a " comes back with both of its spaces.
        row("blank values and missing equals dropped", {"TITLE", "TITLE=   ", "TITLE= a "}, {"TITLE= a "});
        row("empty name dropped on writing", {"=x"}, {});
        row("user-defined keeps its spelling", {"MyField=x", "MYFIELD=y"}, {"MyField=x", "MYFIELD=y"});
        row("description is the comment", {"DESCRIPTION=x"}, {"COMMENT=x"});
        row("single artist", {"ARTIST=X"}, {"ARTIST=X"});
        // The ARTIST value goes first although its field came second. With two artists, the first
        // is written as ARTIST and then both appear as ARTISTS, since renderTag asks for the extra
        // field by default.
        row("artists field before the artist field", {"ARTISTS=B", "ARTIST=A"},
            {"ARTIST=A", "ARTISTS=A", "ARTISTS=B"});
        // "A & B" is the joined form of the two names, so it alone is written as ARTIST and the
        // single names follow as ARTISTS. The guest artist is counted among them.
        row("joint artist", {"ARTIST=A & B", "ARTIST=A", "GUESTARTIST=B"},
            {"ARTIST=A & B", "ARTISTS=A", "ARTISTS=B"});
        // The text splits at the slash into number 3 and count 12. The count is written under two
        // names, so one field read becomes three written.
        row("track number and count", {"TRACKNUMBER=3/12"},
            {"TRACKTOTAL=12", "TOTALTRACKS=12", "TRACKNUMBER=3"});
        row("disc number with backslash", {"DISC=2\\3"}, {"DISCTOTAL=3", "TOTALDISCS=3", "DISCNUMBER=2"});
        // A value that does not parse for its item type is held as user-defined text under the
        // field's own name and so is written back unchanged. The other rows ending in "kept" rest
        // on the same rule.
        row("track number that is no number kept", {"TRACKNUMBER=A1"}, {"TRACKNUMBER=A1"});
        // Spaces around the number are ignored and it is written from the parsed value. The item
        // takes whole numbers, so 128.5 in the next row stays text instead of being rounded.
        row("whole bpm", {"BPM= 120 "}, {"BPM=120"});
        row("bpm with a fraction kept", {"BPM=128.5"}, {"BPM=128.5"});
        row("bpm that is no number kept", {"BPM=fast"}, {"BPM=fast"});
        row("compilation", {"COMPILATION=1"}, {"COMPILATION=1"});
        row("compilation no", {"COMPILATION=0"}, {"COMPILATION=0"});
        row("compilation other text kept", {"COMPILATION=yes"}, {"COMPILATION=yes"});
        row("replay gain that is no number kept",
            {"REPLAYGAIN_TRACK_GAIN=-3,2 dB", "REPLAYGAIN_TRACK_PEAK=x"},
            {"REPLAYGAIN_TRACK_GAIN=-3,2 dB", "REPLAYGAIN_TRACK_PEAK=x"});
        // The time is written after a space where the input had a T, and ORIGINALYEAR comes back
        // under ORIGINALDATE. Without stored fields, nothing remembers the form the date was read
        // in.
        row("date parts", {"DATE=2004-05-06T12:30", "ORIGINALYEAR=1999"},
            {"ORIGINALDATE=1999", "DATE=2004-05-06 12:30"});
        row("rating", {"RATING=3"}, {"RATING=3"});
        // The key is matched by its start, so whatever follows RATING is lost and the field is
        // written under the plain name.
        row("rating key prefix", {"RATINGFOO=5"}, {"RATING=5"});
        row("rating on another scale kept", {"RATING=87"}, {"RATING=87"});
        // Both values fail to convert and stay text, and the lower-case name shows that such
        // fields keep the spelling they were read with.
        row("rating out of range kept", {"RATING=0", "rating=abc"}, {"RATING=0", "rating=abc"});
        row("replay gain", {"REPLAYGAIN_TRACK_GAIN=-7.03 dB", "REPLAYGAIN_TRACK_PEAK=0.988831"},
            {"REPLAYGAIN_TRACK_GAIN=-7.03 dB", "REPLAYGAIN_TRACK_PEAK=0.988831"});
        // 0 stands for no value in the item: the text stays as it was.
        row("zero replay gain kept as its text", {"REPLAYGAIN_ALBUM_GAIN=0.00 dB"},
            {"REPLAYGAIN_ALBUM_GAIN=0.00 dB"});
        row("performers", {"PERFORMER=John (guitar)", "PERFORMER=Jane"},
            {"PERFORMER=John (guitar)", "PERFORMER=Jane"});
        // Guards against putting name and role together with chained QString::arg calls. Filling
        // "%1 (%2)" that way first gives "A %2 B (%2)", and the second call then replaces both
        // places, leaving "A %1 vocals B (%1 vocals)".
        row("performer name with placeholder", {"PERFORMER=A %2 B (%1 vocals)"},
            {"PERFORMER=A %2 B (%1 vocals)"});
        row("cover art without data kept", {"COVERART=!!!"}, {"COVERART=!!!"});
        // The numbers are hexadecimal and are written in lower case. The first is the number of
        // tracks, 3; three track addresses and the address of the lead-out follow.
        row("table of contents", {"CDTOC=3+96+2D32+4C31+6E57"}, {"CDTOC=3+96+2d32+4c31+6e57"});
        // The first number says 2 although addresses for three tracks and the lead-out follow.
        // Both the number and the extra address must survive, so the writer cannot simply derive
        // the first number from the addresses.
        row("table of contents with a data track", {"CDTOC=2+96+2D32+4C31+6E57"},
            {"CDTOC=2+96+2d32+4c31+6e57"});
        row("table of contents that does not parse kept", {"CDTOC=2+0+"}, {"CDTOC=2+0+"});
    }
    void fieldsRoundTrip()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, written);
        const auto tag = readPacket(commentPacket(QByteArray(), utf8(fields)));
        QCOMPARE(commentFields(renderTag(tag.get())), written);
    }

    // Fields saved again unchanged over the comment they were read from: each value keeps the
    // text it was read in where another text reads as the same value.
    void unchangedValuesKeepTheirText_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("written");
        // The leading zero comes from the stored field, as the item's number would be written as
        // 2. The count has two names and just TRACKTOTAL was stored, so TOTALTRACKS is added as a
        // new field.
        QTest::newRow("number with a leading zero")
            << QStringList{"TRACKNUMBER=02", "TRACKTOTAL=12"}
            << QStringList{"TOTALTRACKS=12", "TRACKNUMBER=02", "TRACKTOTAL=12"};
        // The combined field covers the count too, so no separate total fields are added beside
        // it.
        QTest::newRow("number with its count in one field")
            << QStringList{"TRACKNUMBER=01/12", "DISCNUMBER=1/2"}
            << QStringList{"DISCNUMBER=1/2", "TRACKNUMBER=01/12"};
        QTest::newRow("date with a time zone")
            << QStringList{"DATE=2011-06-27T07:00:00Z"} << QStringList{"DATE=2011-06-27T07:00:00Z"};
    }
    void unchangedValuesKeepTheirText()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, written);
        const auto tag = readPacket(commentPacket(QByteArray(), utf8(fields)));
        VorbisCommentSettings settings;
        // The first section is the name and the second runs from the first equals sign to the end,
        // so a value that contains further equals signs stays whole.
        for (const QString &field : std::as_const(fields))
            settings.storedFields.append({field.section('=', 0, 0), field.section('=', 1)});
        IoStream out(QIODevice::ReadWrite);
        io()->renderComment(&out, tag.get(), settings, true);
        QStringList actual = commentFields(out.data());
        // This case is about the texts and not their places, so the fields are sorted, and the
        // expected lists in the table have to be given in sorted order.
        actual.sort();
        QCOMPARE(actual, written);
    }

    // A save hands on for later writes only the replaced fields in another form than the writer
    // makes of their values, and every field of a name that held a blank: "01" and "(17)"-like
    // forms go on; "1961", "Rock" and plain texts, which a later write makes again, do not.
    void replacedFieldsKeepOnlyOtherForms()
    {
        // The choice is made per field: DATE=1961 is what the writer would make and is not handed
        // on, while the second DATE is. COMMENT is the exception, as one of its fields is blank
        // and so "c" goes along although it is plain text.
        const QByteArray packet =
            commentPacket(QByteArray(),
                          utf8({"TRACKNUMBER=01", "DATE=1961", "GENRE=Rock", "TITLE=T", "DISCNUMBER=2",
                                "DATE=2011-06-27T07:00:00Z", "COMMENT=", "COMMENT=c"}));
        TaggingSettings save;
        QList<std::pair<QString, QString>> reported;
        // The list is filled through this pointer during the call below, so it has to outlive it.
        // Entries are expected in the order the fields have in the packet.
        save.replacedTexts = &reported;
        VorbisCommentSettings comment;
        VorbisCommentTagIo::takeStoredFields(comment, packet, save, true);
        const QList<std::pair<QString, QString>> expected{
            {"TRACKNUMBER", "01"}, {"DATE", "2011-06-27T07:00:00Z"}, {"COMMENT", ""}, {"COMMENT", "c"}};
        QCOMPARE(reported, expected);
    }

    // With the extra field turned off, the joined text and the single names all go out as ARTIST,
    // the joined one first. Compare the "joint artist" row, where the names move to ARTISTS.
    void artistsInOneField()
    {
        const auto tag = readPacket(commentPacket(QByteArray(), {"ARTIST=A & B", "ARTIST=A", "ARTIST=B"}));
        QCOMPARE(commentFields(renderTag(tag.get(), QString(), false, 1, false)),
                 QStringList({"ARTIST=A & B", "ARTIST=A", "ARTIST=B"}));
    }

    // With the fields of the comment it replaces, a render keeps their order and the spelling
    // of their names: a changed value stays in its field's place, new names follow, and a
    // picture field comes back whole.
    void storedOrderKept()
    {
        const QStringList fields{"TITLE=Old", "Artist=A", "ALBUM=L", "Artist=B"};
        auto tag = readPacket(commentPacket(QByteArray(), utf8(fields)));
        QVERIFY(tag->setItemValue(TitleTagItem::Type, QStringLiteral("New")) >= 0);
        tag->addItem(new GenreTagItem(QStringLiteral("Rock")));
        const QByteArray png = pngBytes(2, 2);
        tag->addItem(new ArtworkTagItem(CodedImage(png), 3, QString()));
        VorbisCommentSettings settings;
        for (const QString &field : fields)
            settings.storedFields.append({field.section(u'=', 0, 0), field.section(u'=', 1)});
        IoStream out(QIODevice::ReadWrite);
        io()->renderComment(&out, tag.get(), settings, false);
        QStringList written = commentFields(out.data());
        // Four fields fill the stored places, then the picture and the genre follow as new ones.
        // The picture comes before GENRE although it was added after it, which is why index 4 is
        // taken out before the lists are compared; its bytes are checked by reading the result
        // back.
        QCOMPARE(written.size(), 6);
        QVERIFY(written.at(4).startsWith(QLatin1String("METADATA_BLOCK_PICTURE=")));
        written.removeAt(4);
        QCOMPARE(written, QStringList({"TITLE=New", "Artist=A", "ALBUM=L", "Artist=B", "GENRE=Rock"}));
        const auto back = readPacket(out.data());
        QCOMPARE(static_cast<const ArtworkTagItem *>(back->item(TagItemType::Artwork))->image().bytes(), png);
    }

    // The artists keep the order the tag holds them in, within the places their fields had: a
    // new first artist stays first, before the one kept from the file.
    void artistOrderKept()
    {
        const QStringList fields{"ARTIST=A", "ALBUM=L", "ARTIST=B"};
        auto tag = readPacket(commentPacket(QByteArray(), utf8(fields)));
        // Stored places 0 and 2 belong to ARTIST. Matching by value would leave A at 0 and put C
        // behind it, turning the order around; filling the places in the tag's order gives C at 0
        // and A at 2, with ALBUM between them.
        QVERIFY(tag->setItemValues(TagItemType::Artist, {QStringLiteral("C"), QStringLiteral("A")}, false));
        VorbisCommentSettings settings;
        for (const QString &field : fields)
            settings.storedFields.append({field.section(u'=', 0, 0), field.section(u'=', 1)});
        IoStream out(QIODevice::ReadWrite);
        io()->renderComment(&out, tag.get(), settings, false);
        QCOMPARE(commentFields(out.data()), QStringList({"ARTIST=C", "ALBUM=L", "ARTIST=A"}));
    }

    // A save without a change keeps the fields where they were and reads back the same items
    // in the same order: a picture field in its place (a short one read as text, a long one
    // passed over, blank values put back before it), and the artists when the save moved the
    // names behind the first into the artists field.
    void unchangedSaveReadsBackInOrder_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::newRow("short picture field") << QByteArray();
        // Base64 makes 4 characters of 3 bytes, so the description alone gives more than 1400
        // characters, which puts this field among the long ones.
        QTest::newRow("long picture field") << QByteArray(1100, 'd');
    }
    void unchangedSaveReadsBackInOrder()
    {
        QFETCH(QByteArray, description);
        const QString picture = QStringLiteral("METADATA_BLOCK_PICTURE=")
            + toBase64String(pictureBody(3, "image/png", description, pngBytes(2, 2)));
        // Reading drops the blank TITLE, so the tag cannot bring it back; it can return just from
        // the stored fields taken from this same packet.
        const QByteArray packet = commentPacket(
            QByteArray(), utf8({"TITLE=T", "TITLE=", "ARTIST=A", "ARTIST=B", picture, "ALBUM=L"}));
        const auto tag = readPacket(packet);
        VorbisCommentSettings settings;
        settings.storedFields = VorbisCommentTagIo::storedFields(packet);
        IoStream out(QIODevice::ReadWrite);
        io()->renderComment(&out, tag.get(), settings, true);
        QStringList written = commentFields(out.data());
        // Six fields become seven: ARTIST=B gives up its place and ARTISTS=A and ARTISTS=B are
        // added at the end. With that place gone, the picture moves from index 4 to index 3.
        QVERIFY(written.size() == 7 && written.at(3).startsWith(QLatin1String("METADATA_BLOCK_PICTURE=")));
        written.removeAt(3);
        QCOMPARE(written,
                 QStringList({"TITLE=T", "TITLE=", "ARTIST=A", "ALBUM=L", "ARTISTS=A", "ARTISTS=B"}));
        auto back = readPacket(out.data());
        // The written comment names A in ARTIST and again in ARTISTS. The first reading had it
        // once, so the repeats are removed before the two descriptions are compared.
        back->removeDuplicates();
        QCOMPARE(describe(back.get()), describe(tag.get()));
    }

    // The replaced fields a save takes its names, forms and order from: as the reading gives
    // their texts, a picture's by its name and the start of its Base64, those before damage.
    void storedFields_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QStringList>("fields"); // "name=value"
        const QByteArray longText(1100, 'x');
        const QByteArray base64(1100, 'A');
        // Stored fields keep more than the items do: an empty name and a blank value are both
        // listed, and just the entry without an equals sign is passed over. The split is at the
        // first equals sign, giving the value "b=c".
        const QList<QByteArray> plain{"TITLE=a", "Artist=b=c", "NOEQUALS", "=v", "GENRE="};
        QTest::newRow("plain") << commentPacket("v", plain)
                               << QStringList{"TITLE=a", "Artist=b=c", "=v", "GENRE="};
        // The zero byte needs the explicit length 5, as a plain C string would end at it. Names
        // are decoded as UTF-8 like values, and both CR LF and a single CR become LF.
        QTest::newRow("UTF-8, line ends, zero bytes")
            << commentPacket("v", {"T\xC3\x8DTLE=\xE2\x82\xAC", "LYRICS=a\r\nb\rc", QByteArray("X=a\0b", 5)})
            << QStringList{QStringLiteral("T\u00CDTLE=\u20AC"), "LYRICS=a\nb\nc", QString::fromLatin1("X=a\0b", 5)};
        // A long picture field is cut to its first 64 characters, name and equals sign included:
        // 22 + 1 + 41 for METADATA_BLOCK_PICTURE and 8 + 1 + 55 for COVERART. The comment is just
        // as long but is kept whole, so the cut depends on the name as well as the length.
        QTest::newRow("long picture and text")
            << commentPacket("v", {"METADATA_BLOCK_PICTURE=" + base64, "COMMENT=" + longText, "COVERART=" + base64})
            << QStringList{"METADATA_BLOCK_PICTURE=" + QString(41, u'A'), "COMMENT=" + QString(1100, u'x'),
                           "COVERART=" + QString(55, u'A')};
        // The second field claims 9 bytes where 3 are left. It is left out entirely and not
        // shortened to "B=2".
        QTest::newRow("field past the end")
            << (le32(1) + "v" + le32(2) + le32(3) + "A=1" + le32(9) + "B=2") << QStringList{"A=1"};
        QTest::newRow("count past the fields") << (le32(1) + "v" + le32(5) + le32(3) + "A=1") << QStringList{"A=1"};
        // One byte stands where the four bytes of the count belong, so there is no field to list.
        QTest::newRow("no count") << (le32(1) + "v" + "\x01") << QStringList();
        QTest::newRow("vendor past the end") << (le32(9) + "v" + le32(1) + le32(3) + "A=1") << QStringList();
    }
    void storedFields()
    {
        QFETCH(QByteArray, comment);
        QFETCH(QStringList, fields);
        QStringList actual;
        for (const auto &[name, value] : VorbisCommentTagIo::storedFields(comment))
            actual.append(name + u'=' + value);
        QCOMPARE(actual, fields);
    }

    void readItems()
    {
        const auto tag = readPacket(commentPacket(
            "v",
            utf8({"TITLE= a ", "RATING=2", "RATING=87", "BPM=128.5", "COMPILATION=1", "TRACKNUMBER=3/12"})));
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral(" a "));
        // A rating of 2 is held as a fraction: (2 - 1) / 4 = 0.25. The 87 does not fit that scale
        // and becomes the first of the user-defined texts below, which leaves one rating item.
        QCOMPARE(static_cast<RatingTagItem *>(tag->item(TagItemType::Rating))->value, 0.25);
        QCOMPARE(tag->itemCount(TagItemType::Rating), 1);
        QCOMPARE(tag->itemCount(TagItemType::Bpm), 0);
        const QList<TagItem *> kept = tag->items(TagItemType::UserDefinedText);
        // The two values that did not convert stand in the order of their fields, RATING before
        // BPM, and the indexes below rely on that.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(kept[0])->description, QStringLiteral("RATING"));
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(kept[1])->value, QStringLiteral("128.5"));
        QCOMPARE(static_cast<BooleanTagItem *>(tag->item(TagItemType::PartOfCompilation))->value, true);
        QCOMPARE(tag->itemText(TagItemType::TrackCount), QStringLiteral("12"));
        QCOMPARE(tag->itemText(TagItemType::Encoder), QStringLiteral("v"));
    }

    void tableOfContents()
    {
        // The reader is not handed the logger, so it has to exist before the read for its codes to
        // be gathered. The same logger serves both readings; that it is still empty after the
        // first one ties the later warning to the second.
        CollectingLogger logger;
        auto tag = readPacket(commentPacket("v", {"CDTOC=3+96+2D32+4C31+6E57"}));
        const auto *toc = static_cast<const DiscTocTagItem *>(tag->item(DiscTocTagItem::Type));
        QVERIFY(toc);
        // Three tracks plus the lead-out, which is held as a last track with its own special
        // number and the final address of the field.
        QCOMPARE(toc->tracks.size(), 4);
        QCOMPARE(toc->tracks.last().number, int(DiscTocTagItem::LeadOutTrack));
        QCOMPARE(toc->tracks.last().address, quint32(0x6E57));
        QVERIFY(logger.codes.isEmpty());

        // Text that is no table of contents: a warning naming the file, and the field kept.
        tag = readPacket(commentPacket("v", {"CDTOC=not a toc"}));
        QVERIFY(!tag->contains(DiscTocTagItem::Type));
        QCOMPARE(static_cast<UserDefinedTextTagItem *>(tag->item(UserDefinedTextTagItem::Type))->description,
                 QStringLiteral("CDTOC"));
        QVERIFY(logger.codes.contains(quint32(VorbisCommentTagIo::UnreadableDiscToc)));
    }

    // The format has no language: comments and lyrics are read as English.
    void commentLanguage()
    {
        const auto tag = readPacket(commentPacket("v", {"COMMENT=c", "LYRICS=l"}));
        const auto *comment = static_cast<const CommentTagItem *>(tag->item(CommentTagItem::Type));
        const auto *lyrics = static_cast<const LyricsTagItem *>(tag->item(LyricsTagItem::Type));
        QVERIFY(comment && lyrics);
        QCOMPARE(comment->language.iso639_2B, QStringLiteral("eng"));
        QCOMPARE(lyrics->language.iso639_2B, QStringLiteral("eng"));
        QVERIFY(comment->description.isEmpty());
    }

    // The vendor string is read as the encoder item, even when it is empty. An ENCODER field takes
    // its place, so there is one encoder item in each case and never two.
    void vendorAndEncoder()
    {
        auto tag = readPacket(commentPacket("x", {}));
        QCOMPARE(tag->itemCount(TagItemType::Encoder), 1);
        QCOMPARE(tag->itemText(TagItemType::Encoder), QStringLiteral("x"));

        tag = readPacket(commentPacket(QByteArray(), {}));
        QCOMPARE(tag->itemCount(TagItemType::Encoder), 1);
        QVERIFY(tag->itemText(TagItemType::Encoder).isEmpty());

        tag = readPacket(commentPacket("x", {"ENCODER=y"}));
        QCOMPARE(tag->itemCount(TagItemType::Encoder), 1);
        QCOMPARE(tag->itemText(TagItemType::Encoder), QStringLiteral("y"));
        QByteArray vendor;
        // The two texts part ways on writing: the vendor comes from the settings, while the tag's
        // encoder goes out as a field of its own.
        QCOMPARE(commentFields(renderTag(tag.get(), QStringLiteral("x")), &vendor),
                 QStringList({"ENCODER=y"}));
        QCOMPARE(vendor, QByteArray("x"));
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("packet");
        // size runs from the vendor's length to the end of the last field, and dataSize is the
        // part of it from the count onwards. For "abc" without fields that is 4 + 3 + 4 = 11 and
        // 4. With "A=b" there are 4 + 3 bytes more, 18 and 11, and the framing byte behind them is
        // left out.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("dataSize");
        // Whether the read names the comment as damaged: a length or a count runs past it.
        QTest::addColumn<bool>("damaged");
        QTest::newRow("no fields") << commentPacket("abc", {}) << 11 << 4 << false;
        QTest::newRow("framing byte not counted") << commentPacket("abc", {"A=b"}, true) << 18 << 11 << false;
        QTest::newRow("count past the end") << (le32(3) + "abc" + le32(0xFFFFFFFF)) << 11 << 4 << true;
        // The field claims 100 bytes but 10 remain, so it is measured as 10: 4 + 1 + 4 + 4 + 10 =
        // 23, less the 5 bytes of the vendor part = 18.
        QTest::newRow("last field cut to the data")
            << (le32(1) + "v" + le32(1) + le32(100) + "0123456789") << 23 << 18 << true;
        QTest::newRow("vendor past the end") << (le32(100) + "v") << 5 << 0 << true;
        QTest::newRow("count missing") << (le32(1) + "v") << 5 << 0 << true;
    }
    void detect()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, size);
        QFETCH(int, dataSize);
        QFETCH(bool, damaged);
        // Two bytes in front make the start differ from zero, so offsets taken from the beginning
        // of the stream instead of its current position would show. Detection also has to leave
        // the position at 2, where the read below begins.
        QByteArray bytes = "xx" + packet;
        IoStream stream(bytes, QIODevice::ReadOnly);
        stream.seek(2);
        QObject parent;
        TagInfo *info = io()->detect(&stream, true, &parent);
        QCOMPARE(stream.pos(), qint64(2));
        QVERIFY(info);
        QCOMPARE(info->tagType(), int(TagType::VorbisComment));
        QCOMPARE(info->offset(), qint64(2));
        QCOMPARE(info->size(), size);
        QCOMPARE(info->values.value(TagInfo::DataSizeKey).toInt(), dataSize);
        QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(), bytes.mid(2, size));
        QVERIFY(info->isPrepended());

        // read takes the record.
        ReadDamage::Scope damage;
        auto tag = std::unique_ptr<AudioTag>(io()->read(&stream, info, nullptr, nullptr));
        QCOMPARE(tag->tagInfo(), info);
        QCOMPARE(damage.damaged(), damaged);
    }

    // Fields before a length or count that runs past the data are read; the damage is named.
    void readKeepsWhatStandsBeforeDamage_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<quint32>("code");
        QTest::newRow("count past the fields")
            << (le32(1) + "v" + le32(2) + le32(7) + "TITLE=a") << QStringList{"a"}
            << quint32(VorbisCommentTagIo::CountPastEnd);
        // The claimed length of 99 drops the second title altogether, although 7 bytes of it are
        // there. This differs from detection, which counts such a remainder into the size.
        QTest::newRow("field past the end")
            << (le32(1) + "v" + le32(2) + le32(7) + "TITLE=a" + le32(99) + "TITLE=b") << QStringList{"a"}
            << quint32(VorbisCommentTagIo::LengthPastEnd);
        // With the vendor's length out of range, the place where the fields begin is unknown, so
        // the intact title behind it is not read either.
        QTest::newRow("vendor past the end") << (le32(99) + "v" + le32(1) + le32(7) + "TITLE=a")
                                             << QStringList() << quint32(VorbisCommentTagIo::LengthPastEnd);
    }
    void readKeepsWhatStandsBeforeDamage()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QStringList, titles);
        QFETCH(quint32, code);
        IoStream stream(packet, QIODevice::ReadOnly);
        ReadDamage::Scope damage;
        auto tag = std::unique_ptr<AudioTag>(io()->read(&stream, nullptr, nullptr, nullptr));
        QCOMPARE(tag->itemTexts(TitleTagItem::Type), titles);
        QVERIFY(damage.damaged());
        QCOMPARE(damage.notes().first().code, code);
    }

    // A comment is read alike from a buffer, from the bytes its detection kept and through a
    // file's stream: the same items in the same order, the same warnings, and the stream left
    // at the end of the last field.
    void readAlikeInMemoryAndFromFile_data()
    {
        QTest::addColumn<QByteArray>("packet");
        // 900 bytes of description make 1200 Base64 characters before the image is even counted,
        // so these pictures take the path for long fields.
        const QByteArray picture =
            toBase64(pictureBody(3, "image/png", QByteArray(900, 'd'), pngBytes(2, 2)));
        const QByteArray noData = toBase64(pictureBody(3, "image/png", QByteArray(900, 'd'), QByteArray()));
        QTest::newRow("plain") << commentPacket("vendor",
                                                {"TITLE=a", "ARTIST=b", "ARTISTS=c", "NOEQUALS", "=v",
                                                 "GENRE= ", "TRACKNUMBER=3/9", "DATE=circa 1970"});
        // The genre holds bytes that are not valid UTF-8, and the comment begins with a byte order
        // mark. The genre literal is split before "bad" because b, a and d are hexadecimal digits
        // and would be taken into the escape. The album needs its explicit length of 9 to keep the
        // zero byte.
        QTest::newRow("UTF-8, line ends, zero bytes, marks")
            << commentPacket("v\xC3\xA9ndor",
                             {"T\xC3\x8DTLE=\xE2\x82\xAC", "LYRICS=a\r\nb\rc", QByteArray("ALBUM=a\0b", 9),
                              "COMMENT=\xEF\xBB\xBFx",
                              "GENRE=\xFF\xFE"
                              "bad",
                              "ARTIST=\r"});
        QTest::newRow("pictures") << commentPacket(
            "",
            {"METADATA_BLOCK_PICTURE=" + picture, "TITLE=t", "COVERARTMIME=image/png", "COVERART=" + picture,
             "METADATA_BLOCK_PICTURE=" + noData, "METADATA_BLOCK_PICTURE=" + picture + "\xC3\xA9",
             "COVERART=" + QByteArray(1100, ' ')});
        // The packet ends before its data does. The position after reading must be the end of the
        // last field, whichever source the bytes come from.
        QTest::newRow("framing byte and more behind") << commentPacket("v", {"TITLE=a"}, true) + "rest";
        QTest::newRow("empty") << commentPacket("", {});
    }
    void readAlikeInMemoryAndFromFile()
    {
        QFETCH(QByteArray, packet);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ogg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("head" + packet);
        file.close();
        // Reads once from offset 4, behind "head", with or without a detection record. Detection
        // puts the position back, so one seek serves both ways. The scratch object is the parent
        // of the record until the read takes it.
        const auto readFrom = [&](IoStream *stream, bool detected, qint64 *end, QList<quint32> *codes) {
            stream->seek(4);
            QObject scratch;
            TagInfo *info = detected ? io()->detect(stream, true, &scratch) : nullptr;
            CollectingLogger logger;
            ReadDamage::Scope damage;
            std::unique_ptr<AudioTag> tag(io()->read(stream, info, nullptr, nullptr));
            // QVERIFY returns without a value when it fails, which would not compile in a lambda
            // that returns a list, so it gets a lambda of its own. A failure is recorded but does
            // not end the reading.
            [&] { QVERIFY(!damage.damaged()); }();
            *end = stream->pos();
            *codes = logger.codes;
            return describe(tag.get());
        };
        IoStream fromFile(path, QIODevice::ReadOnly);
        IoStream inMemory("head" + packet, QIODevice::ReadOnly);
        // The name is made the same because it can reach the result, as the base for linked
        // pictures and in warnings.
        inMemory.setName(fromFile.name());
        qint64 fileEnd = 0;
        QList<quint32> fileCodes;
        // Reading the file without detection is the reference for the three other ways. It is not
        // empty even for the packet without fields, because an empty vendor still gives an encoder
        // item.
        const QStringList items = readFrom(&fromFile, false, &fileEnd, &fileCodes);
        QVERIFY(!items.isEmpty());
        for (const bool detected : {false, true}) {
            qint64 end = 0;
            QList<quint32> codes;
            QCOMPARE(readFrom(&inMemory, detected, &end, &codes), items);
            QCOMPARE(end, fileEnd);
            QCOMPARE(codes, fileCodes);
        }
        qint64 end = 0;
        QList<quint32> codes;
        QCOMPARE(readFrom(&fromFile, true, &end, &codes), items);
        QCOMPARE(end, fileEnd);
        QCOMPARE(codes, fileCodes);
    }

    void renderBytes()
    {
        AudioTag tag;
        // The vendor's length 1 in little-endian order, the byte 76 for "v", then a count of zero.
        // The framing byte adds a single 01 after that.
        QCOMPARE(renderTag(&tag, QStringLiteral("v")),
                 QByteArray::fromHex("0100000076"
                                     "00000000"));
        QCOMPARE(renderTag(&tag, QStringLiteral("v"), true),
                 QByteArray::fromHex("0100000076"
                                     "00000000"
                                     "01"));
        // Without settings: no vendor, a framing byte.
        IoStream out(QIODevice::ReadWrite);
        io()->render(&out, &tag, nullptr);
        QCOMPARE(out.data(),
                 QByteArray::fromHex("00000000"
                                     "00000000"
                                     "01"));

        tag.addItem(new TitleTagItem(QStringLiteral("a\r\nb")));
        // The tagging date has no field in this format. It is passed over without an error, and
        // the expected list holds the title alone.
        tag.addItem(new TaggingDateTagItem(PartialDateTime(2020)));
        QCOMPARE(commentFields(renderTag(&tag)), QStringList({"TITLE=a\nb"}));
    }

    // The vendor and every field go out in UTF-8 with LF line ends, as our codec writes them,
    // lone surrogates included.
    void textsInUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("Abcde");
        QTest::newRow("latin") << QStringLiteral("Caf\u00e9 \u00fc\u00df");
        QTest::newRow("cjk") << QStringLiteral("\u65e5\u672c\u8a9e");
        QTest::newRow("pair") << QStringLiteral("a\U0001F3B5b");
        // The literal is split because b is a hexadecimal digit and would otherwise become part of
        // the escape.
        QTest::newRow("lone high surrogate") << QString::fromUtf16(u"a\xD83C"
                                                                   u"b");
        QTest::newRow("lone low surrogate") << QString::fromUtf16(u"a\xDFB5");
        // The low surrogate comes first, so the two do not form a pair and are two lone surrogates
        // side by side.
        QTest::newRow("reversed pair") << QString::fromUtf16(u"\xDFB5\xD83C");
        QTest::newRow("line ends") << QStringLiteral("one\r\ntwo\rthree\nfour");
        // With LF line ends each repeat is 9 bytes, 6 of ASCII, 2 for the accented letter and 1
        // for the line end, so 7200 bytes are written with two-byte characters all through them.
        QTest::newRow("long lyrics") << QStringLiteral("la la \u00e9\r\n").repeated(800);
    }
    void textsInUtf8()
    {
        QFETCH(QString, text);
        AudioTag tag;
        tag.addItem(new LyricsTagItem(text, QString(), LanguageInfo()));
        // Hides the helper of the same name on purpose: QString::toUtf8 has its own way of
        // replacing lone surrogates, so the expected bytes come from the codec. Line ends are
        // converted before encoding, so the lengths below count the converted text.
        const auto utf8 = [](const QString &value) {
            return Utf8TextCodec::instance()->encode(convertLineEndings(value, LineEnding::Lf), -1, -1, false,
                                                     false, CodecErrorMode::Skip);
        };
        const QByteArray field = "LYRICS=" + utf8(text);
        // The same text serves as vendor and as lyrics, so both ways of writing text are checked
        // at once. The field's length includes "LYRICS=", and no framing byte follows.
        QCOMPARE(renderTag(&tag, text),
                 le32(quint32(utf8(text).size())) + utf8(text) + le32(1) + le32(quint32(field.size()))
                     + field);
    }

    void skipCommentPacket()
    {
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("t")));
        for (const bool framing : {false, true}) {
            const QByteArray packet = renderTag(&tag, QStringLiteral("vendor"), framing);
            IoStream stream(packet + "audio", QIODevice::ReadOnly);
            VorbisCommentSettings settings;
            settings.framingBit = framing;
            // The result is the number of bytes passed over: 4 + 6 + 4 + 4 + 7 = 25 for this tag,
            // or 26 with the framing byte. The setting has to match how the packet was written, as
            // it decides whether that last byte is counted.
            QCOMPARE(io()->skipCommentPacket(&stream, settings), int(packet.size()));
        }
        // A length past the data fails rather than reach into the audio.
        IoStream damaged(le32(1) + "v" + le32(1) + le32(50) + "A=b", QIODevice::ReadOnly);
        // This is stricter than reading, which keeps what it can and reports the damage. Here the
        // length would decide where the following data starts, so a wrong one must not give a
        // result.
        QVERIFY_THROWS_EXCEPTION(Exception, io()->skipCommentPacket(&damaged, VorbisCommentSettings()));
    }

    void pictures()
    {
        const QByteArray png = pngBytes(3, 2);
        AudioTag tag;
        tag.addItem(new ArtworkTagItem(CodedImage(png), 3, QStringLiteral("front")));
        tag.addItem(new ArtworkTagItem(CodedImage(), 4, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(png), 5, QStringLiteral("leaflet")));

        // The picture without data is left out; the one after it is still written.
        const QStringList fields = commentFields(renderTag(&tag));
        QCOMPARE(fields.size(), 2);
        QVERIFY(fields[0].startsWith(QLatin1String("METADATA_BLOCK_PICTURE=")));
        const auto back = readPacket(commentPacket(QByteArray(), utf8(fields)));
        const QList<TagItem *> items = back->items(ArtworkTagItem::Type);
        QCOMPARE(items.size(), 2);
        const auto *first = static_cast<ArtworkTagItem *>(items[0]);
        QCOMPARE(first->image().bytes(), png);
        QCOMPARE(first->pictureType, 3);
        QCOMPARE(first->description, QStringLiteral("front"));
        QCOMPARE(static_cast<ArtworkTagItem *>(items[1])->pictureType, 5);

        QCOMPARE(commentFields(renderTag(&tag, QString(), false, 0)), QStringList());
        const QStringList coverArt = commentFields(renderTag(&tag, QString(), false, 2));
        // Each of the two pictures with data gives a pair of fields, its type and then its Base64.
        // This form encodes the bare image, so the picture type and the description are not
        // carried.
        QCOMPARE(coverArt.size(), 4);
        QCOMPARE(coverArt[0], QStringLiteral("COVERARTMIME=image/png"));
        QCOMPARE(coverArt[1], QStringLiteral("COVERART=") + toBase64String(png));
        const auto fromCoverArt = readPacket(commentPacket(QByteArray(), utf8({coverArt[1]})));
        QCOMPARE(static_cast<ArtworkTagItem *>(fromCoverArt->item(ArtworkTagItem::Type))->image().bytes(),
                 png);

        // The type field of that form is not kept beside the picture, so a second save in the
        // same form writes it once; without a picture it stays as text.
        const auto withType = readPacket(commentPacket(QByteArray(), utf8({coverArt[0], coverArt[1]})));
        QCOMPARE(withType->itemCount(UserDefinedTextTagItem::Type), 0);
        QCOMPARE(commentFields(renderTag(withType.get(), QString(), false, 2)), coverArt.mid(0, 2));
        const auto typeAlone = readPacket(commentPacket(QByteArray(), utf8({coverArt[0]})));
        QCOMPARE(typeAlone->itemCount(UserDefinedTextTagItem::Type), 1);
    }

    // A picture's Base64 is written from the block's head and the image's bytes, in one run:
    // heads of every length modulo 3 meet images of a few bytes and of many.
    void pictureBase64_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("imageSize");
        for (const char *description : {"", "a", "ab"}) {
            // Base64 works in groups of three bytes. Descriptions of 0, 1 and 2 bytes move the end
            // of the head through the three possible remainders, and the small images end before,
            // on and just after a full group.
            for (const int size : {1, 2, 3, 4, 5000}) {
                QTest::addRow("description %d, image %d", int(qstrlen(description)), size)
                    << QString::fromLatin1(description) << size;
            }
        }
    }
    void pictureBase64()
    {
        QFETCH(QString, description);
        QFETCH(int, imageSize);
        QByteArray image = pngBytes(2, 2);
        // Doubling until the size is reached and then cutting gives the exact length. The small
        // images are just the start of a PNG and could not be decoded; the case compares bytes
        // alone.
        while (image.size() < imageSize)
            image += image;
        image.truncate(imageSize);
        AudioTag tag;
        auto *artwork = new ArtworkTagItem(CodedImage(image), 3, description);
        tag.addItem(artwork);
        IoStream block(QIODevice::ReadWrite);
        // The expected text is the whole picture block from the FLAC writer, encoded in one piece.
        // The two writers must therefore agree on the block's layout to the byte.
        FlacStreamIo::writePictureBlock(&block, artwork);
        QCOMPARE(commentFields(renderTag(&tag)),
                 QStringList({QStringLiteral("METADATA_BLOCK_PICTURE=") + toBase64String(block.data())}));
        // The same comment behind a packet's first bytes, in one buffer.
        VorbisCommentSettings settings;
        // These repeat what renderTag sets by default, as its output is the other side of the
        // comparison. The bytes in front must stay as they are and leave the comment behind them
        // unchanged.
        settings.coverArtType = 1;
        settings.framingBit = false;
        QCOMPARE(io()->renderComment(QStringLiteral("/music/a.ogg"), QByteArray("\x03vorbis"), &tag, settings,
                                     true),
                 QByteArray("\x03vorbis") + renderTag(&tag));
        // The tag is a temporary that lives until the end of the whole statement, so the image may
        // be used inside this comparison but not kept beyond it.
        QCOMPARE(static_cast<ArtworkTagItem *>(readPacket(renderTag(&tag))->item(ArtworkTagItem::Type))
                     ->image()
                     .bytes(),
                 image);
    }

    void brokenPictureFieldKept()
    {
        // A block without image data: a warning, and the field survives as text.
        const QString value = toBase64String(pictureBody(3, "image/png", "", QByteArray()));
        CollectingLogger logger;
        const auto tag = readPacket(commentPacket(QByteArray(), utf8({"METADATA_BLOCK_PICTURE=" + value})));
        QVERIFY(!tag->contains(ArtworkTagItem::Type));
        QCOMPARE(tag->itemCount(TagItemType::UserDefinedText), 1);
        // The picture block in the field is read under the same rules as one in a FLAC stream, so
        // the warning carries a code of FlacStreamIo.
        QVERIFY(logger.codes.contains(quint32(FlacStreamIo::PictureWithoutData)));
        QCOMPARE(commentFields(renderTag(tag.get())), QStringList({"METADATA_BLOCK_PICTURE=" + value}));
    }

    // A long picture field that is not plain ASCII is read as UTF-8 text, wherever the first
    // such byte stands; kept as text, it keeps its characters.
    void brokenLongPictureFieldKeptAsText_data()
    {
        QTest::addColumn<int>("position");
        // The low positions lie on and around multiples of 8, where a scan taking eight bytes at a
        // time could miss a byte. 1001 lies deep in the text, and -1 stands for its very end.
        for (const int position : {0, 5, 7, 8, 9, 15, 16, 1001, -1})
            QTest::addRow("at %d", position) << position;
    }
    void brokenLongPictureFieldKeptAsText()
    {
        QFETCH(int, position);
        // The 1100 description bytes give more than 1400 Base64 characters, which makes the field
        // a long one and leaves room for position 1001.
        const QString base = toBase64String(pictureBody(3, "image/png", QByteArray(1100, 'd'), QByteArray()));
        // The letter is inserted and replaces nothing, so taking it out again would give the full
        // Base64.
        const QString value = base.left(position < 0 ? base.size() : position) + QStringLiteral("\u00e9")
            + base.mid(position < 0 ? base.size() : position);
        const auto tag = readPacket(commentPacket(QByteArray(), utf8({"METADATA_BLOCK_PICTURE=" + value})));
        QVERIFY(!tag->contains(ArtworkTagItem::Type));
        const auto *text = static_cast<UserDefinedTextTagItem *>(tag->item(TagItemType::UserDefinedText));
        QVERIFY(text);
        QCOMPARE(text->value, value);
    }

    void linkedPictures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray png = pngBytes(2, 2);
        QFile cover(dir.filePath(QStringLiteral("cover.png")));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write(png);
        // Closing writes out the buffered bytes; the copy made further down reads the file from
        // disk and could otherwise find it empty.
        cover.close();
        QFile outside(dir.filePath(QStringLiteral("outside.png")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(png);
        outside.close();
        QDir(dir.path()).mkdir(QStringLiteral("music"));
        // This file is never created. Its path is just the stream's name, and the folder in it is
        // where linked pictures are looked for.
        const QString audio = dir.filePath(QStringLiteral("music/a.ogg"));
        QFile::copy(cover.fileName(), dir.filePath(QStringLiteral("music/cover.png")));

        const auto tag = readPacket(
            commentPacket(QByteArray(), {"COVERARTFILE=cover.png", "COVERARTFILE=..\\outside.png"}), audio);
        const QList<TagItem *> items = tag->items(ArtworkTagItem::Type);
        QCOMPARE(items.size(), 2);
        QCOMPARE(static_cast<ArtworkTagItem *>(items[0])->image().bytes(), png);
        // A path out of the audio file's folder is not followed.
        QCOMPARE(static_cast<ArtworkTagItem *>(items[1])->linkedFile(), QStringLiteral("../outside.png"));
        QVERIFY(static_cast<ArtworkTagItem *>(items[1])->image().isEmpty());
    }

    void supportedItemTypes()
    {
        QList<int> expected;
        // Both ends of a range belong to it, so {0, 16} stands for 17 types. Supporting a further
        // type means changing these ranges and the total of 79 below, and the result has to come
        // in ascending order.
        const QList<QPair<int, int>> ranges = {
            {0, 16},  {18, 21}, {23, 26}, {28, 32}, {34, 36}, {38, 38},   {46, 46},   {48, 51},  {54, 62},
            {66, 72}, {83, 83}, {87, 87}, {89, 91}, {93, 99}, {101, 101}, {104, 108}, {120, 125}};
        for (const auto &range : ranges) {
            for (int id = range.first; id <= range.second; ++id)
                expected.append(id);
        }
        QCOMPARE(expected.size(), 79);
        QCOMPARE(io()->supportedItemTypes(), expected);
        // Every carried type has exactly one row, and every key leads to one row.
        QSet<QString> keys;
        for (const VorbisCommentFieldRow &row : VorbisCommentFieldTable::rows()) {
            for (const QString &key : row.keys) {
                // A key listed twice could lead to just one of its rows, leaving the other out of
                // reach by that name. The message names the key, as the loop would not tell which
                // one failed.
                QVERIFY2(!keys.contains(key), qPrintable(key));
                keys.insert(key);
                QCOMPARE(VorbisCommentFieldTable::rowForKey(key)->itemType, row.itemType);
            }
        }
    }
};

// Creates a QCoreApplication, so no display is needed; QImage works without one. The generated moc
// source is included behind it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestVorbisComment)
#include "tst_vorbiscomment.moc"
