// WMA files made by ffmpeg and tagged by mutagen or kid3-cli, read by us, rewritten by us and
// read back by them.

#include <QtTest>

#include "libcore/io/iostream.h"
#include "libtagging/asf/asfattribute.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/unknownasfdatatagitem.h"
#include "libtagging/model/unknownasfstringtagitem.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shared/support_tools.h"

namespace {

// An absolute path, so the import probe in initTestCase and the later scripts run under the same
// interpreter, whatever PATH holds.
const QString python = QStringLiteral("/usr/bin/python3");

// Encodes one second of a generated sine tone to WMA at the path. The extra arguments stand before
// the output path because ffmpeg applies output options to the file named after them; that is how
// tests pass -metadata pairs.
bool makeWma(const QString &path, const QStringList &extra = {})
{
    bool ok = false;
    ok = run("ffmpeg",
             QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "wmav2"}
                 + extra + QStringList{path});
    return ok;
}

// What mutagen reads: every attribute as [type, value, language, stream]; byte values in hex.
QJsonObject mutagenAttributes(const QString &path)
{
    // The script makes everything JSON can carry: bytes become hex text, and a language or stream
    // that is None becomes 0, so each entry has four elements and can be read by fixed index.
    const QString script =
        "import sys, json, mutagen.asf\n"
        "f = mutagen.asf.ASF(sys.argv[1])\n"
        "out = {}\n"
        "for k, vs in f.tags.items():\n"
        "    out[k] = [[type(v).__name__, v.value.hex() if isinstance(v.value, bytes) else v.value,"
        " v.language or 0, v.stream or 0] for v in vs]\n"
        "print(json.dumps(out))\n";
    // The path goes in as an argument and not into the script text, so it needs no quoting. Output
    // that does not parse as JSON gives an empty object.
    return QJsonDocument::fromJson(outputOf(python, {"-c", script, path})).object();
}

// The values mutagen reads for one attribute name, as texts.
QStringList mutagenValues(const QJsonObject &attributes, const QString &name)
{
    // A name the file lacks gives an empty list, so comparing with an expected list also checks
    // that the attribute is there.
    QStringList values;
    for (const QJsonValue &entry : attributes.value(name).toArray()) {
        const QJsonValue value = entry.toArray().at(1);
        // JSON numbers arrive as doubles, so they are printed in fixed notation without decimals:
        // 1234567890123 stays exact, being below 2^53, and does not turn into an exponent. A bool
        // becomes "1" or "0".
        values.append(value.isString()     ? value.toString()
                          : value.isBool() ? QString::number(value.toBool())
                                           : QString::number(value.toDouble(), 'f', 0));
    }
    return values;
}

// A real picture, so that nothing complains when it is looked at.
const QByteArray &image()
{
    // Encoded once and then kept, so the bytes put into the file and the bytes compared later are
    // the same array.
    static const QByteArray bytes = [] {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return buffer.data();
    }();
    return bytes;
}

// Tags the file through mutagen with values of every kind: several values of one name, a
// language index, a stream number, a GUID, numbers and a picture.
bool tagWithMutagen(const QString &path)
{
    // The picture value is packed by hand: one byte for the type (3), a four-byte little-endian
    // length without padding, the MIME type and the description as zero-terminated UTF-16LE, then
    // the image. The zeros are written as \\0 so that Python, not the C++ literal, turns them into
    // bytes.
    const QString script =
        "import sys, struct, mutagen.asf as m\n"
        "f = m.ASF(sys.argv[1])\n"
        "f.tags['Title'] = ['Mutagen title']\n"
        "f.tags['Author'] = ['Mutagen artist']\n"
        "f.tags['WM/AlbumTitle'] = ['Album']\n"
        "f.tags['WM/Genre'] = ['Jazz', 'Blues']\n"
        "f.tags['WM/TrackNumber'] = [m.ASFDWordAttribute(7)]\n"
        "f.tags['WM/IsCompilation'] = [m.ASFBoolAttribute(True)]\n"
        "f.tags['WM/SharedUserRating'] = [m.ASFDWordAttribute(75)]\n"
        "f.tags['Custom/Lang'] = [m.ASFUnicodeAttribute('Hallo', language=2)]\n"
        "f.tags['Custom/Stream'] = [m.ASFUnicodeAttribute('S', stream=1)]\n"
        "f.tags['Custom/Guid'] = [m.ASFGUIDAttribute(b'0123456789abcdef')]\n"
        "f.tags['Custom/Q'] = [m.ASFQWordAttribute(1234567890123)]\n"
        "img = bytes.fromhex(sys.argv[2])\n"
        "pic = struct.pack('<bI', 3, len(img)) + 'image/png'.encode('utf-16-le') + b'\\0\\0'"
        " + 'cover'.encode('utf-16-le') + b'\\0\\0' + img\n"
        "f.tags['WM/Picture'] = [m.ASFByteArrayAttribute(pic)]\n"
        "f.save()\n";
    bool ok = false;
    // The image travels as hex because a command-line argument cannot hold zero bytes.
    ok = run(python, {"-c", script, path, QString::fromLatin1(image().toHex())});
    return ok;
}

// Reads the file with the ASF reader alone, without AudioFile and its merged tag. Gives the first
// tag, or null when the reader finds none, which removeTag relies on. The parent is handed to the
// reader for the tags, so callers declare it before the tag and keep it as long as they use the
// pointer.
AudioTag *readAsf(const QString &path, QObject *parent)
{
    // The stream ends with this function while the tag lives on, so whatever a test asks of the
    // tag later, picture bytes included, has to work without it.
    IoStream stream(path, QIODevice::ReadOnly);
    const QList<AudioTag *> tags = AsfStreamIo::instance()->readTags(&stream, {}, nullptr, parent);
    return tags.isEmpty() ? nullptr : tags.first();
}

} // namespace

// Each test makes its own file in its own temporary folder, so the tests share nothing but the two
// findings of initTestCase about the installed tools.
class TestAsfInterop : public QObject
{
    Q_OBJECT
    QString m_missing; // why the tools the tests need are not there
private Q_SLOTS:
    // Probes the tools once for the whole run. A missing ffmpeg is only noted here, and init then
    // acts on it before each test; an ffmpeg that is there but cannot encode WMA is a failure.
    void initTestCase()
    {
        if (!run("ffmpeg", {"-version"})) {
            m_missing =
                QStringLiteral("ffmpeg is not installed: the WMA interop tests need it to make the files");
            // Returning here leaves m_mutagen false, which does no harm because init stops the
            // tests before they look at it.
            return;
        }
        QTemporaryDir dir;
        QVERIFY2(makeWma(dir.filePath("probe.wma")), "ffmpeg could not encode WMA");
        // Importing the module is the probe: Python ends with an error status when mutagen is not
        // installed.
        m_mutagen = run(python, {"-c", "import mutagen.asf"});
    }

    // Every test here needs the tools; each skips (or fails, where tools are required) alone.
    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(m_missing);
    }

    void readsFfmpegTags()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ffmpeg.wma");
        QVERIFY(makeWma(path,
                        {"-metadata", "title=T", "-metadata", "artist=A", "-metadata", "album=Al",
                         "-metadata", "track=3/12", "-metadata", "genre=Jazz", "-metadata", "comment=C",
                         "-metadata", "copyright=Cp"}));
        // Stands before the tag pointer and lives to the end of the test, as the tag is used until
        // then.
        QObject parent;
        const AudioTag *tag = readAsf(path, &parent);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("T"));
        QCOMPARE(tag->itemText(TagItemType::Artist), QStringLiteral("A"));
        QCOMPARE(tag->itemText(TagItemType::Album), QStringLiteral("Al"));
        // ffmpeg was given one value, "3/12"; the reader has to split it at the slash into number
        // 3 and count 12.
        QCOMPARE(tag->itemText(TagItemType::TrackNumber), QStringLiteral("3"));
        QCOMPARE(tag->itemText(TagItemType::TrackCount), QStringLiteral("12"));
        QCOMPARE(tag->itemText(TagItemType::Genre), QStringLiteral("Jazz"));
        QCOMPARE(tag->itemText(TagItemType::Comment), QStringLiteral("C"));
        QCOMPARE(tag->itemText(TagItemType::Copyright), QStringLiteral("Cp"));
        QVERIFY(tag->tagInfo()->isPrepended());
    }

    void readsMutagenTags()
    {
        if (!m_mutagen)
            MELO_SKIP_TOOL("mutagen (python3-mutagen) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("mutagen.wma");
        QVERIFY(makeWma(path));
        QVERIFY2(tagWithMutagen(path), "mutagen could not tag the file");
        QObject parent;
        const AudioTag *tag = readAsf(path, &parent);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Mutagen title"));
        QCOMPARE(tag->itemText(TagItemType::Artist), QStringLiteral("Mutagen artist"));
        // The values in the order mutagen set them: the first in a descriptor, the second in a
        // library record.
        QCOMPARE(tag->itemTexts(TagItemType::Genre), (QStringList{"Jazz", "Blues"}));
        QCOMPARE(tag->itemText(TagItemType::TrackNumber), QStringLiteral("7"));
        QCOMPARE(tag->itemValue(TagItemType::PartOfCompilation), QVariant(true));
        // The stored rating runs from 1 to 99 and is read as a fraction: 75 gives (75 - 1) / (99 -
        // 1) = 74/98, about 0.755102. Six decimals keep the comparison to text.
        QCOMPARE(tag->itemText(TagItemType::Rating, 0, "[data]"), QString::number(74.0 / 98.0, 'f', 6));
        const auto *artwork = static_cast<const ArtworkTagItem *>(tag->item(TagItemType::Artwork));
        QVERIFY(artwork);
        QCOMPARE(artwork->pictureType, 3);
        QCOMPARE(artwork->description, QStringLiteral("cover"));
        QCOMPARE(artwork->image().bytes(), image());
        // Attributes without an item type of their own must not get lost. They come as two item
        // kinds, so both are put into one list of texts: name=value/language/stream for strings
        // and name=type/size for data.
        QStringList unknown;
        for (const TagItem *item : tag->items(TagItemType::UnknownAsfString)) {
            const auto *u = static_cast<const UnknownAsfStringTagItem *>(item);
            unknown.append(
                QStringLiteral("%1=%2/%3/%4").arg(u->name, u->value).arg(u->number1).arg(u->number2));
        }
        for (const TagItem *item : tag->items(TagItemType::UnknownAsfData)) {
            const auto *u = static_cast<const UnknownAsfDataTagItem *>(item);
            unknown.append(QStringLiteral("%1=%2/%3").arg(u->name).arg(u->asfDataType).arg(u->data.size()));
        }
        // Sorting makes the result independent of the order in which the reader met the attributes
        // and of the two loops above.
        unknown.sort();
        // Language 2 shows as Hallo/2/0 and stream 1 as S/0/1, so a mix-up of the two numbers
        // would be noticed. The GUID keeps type 6 with 16 bytes, the 64-bit number type 4 with 8
        // bytes.
        QCOMPARE(unknown,
                 (QStringList{"Custom/Guid=6/16", "Custom/Lang=Hallo/2/0", "Custom/Q=4/8",
                              "Custom/Stream=S/0/1"}));
    }

    // The whole road through AudioFile: mutagen's attributes survive our rewrite, the audio
    // decodes the same, and saves that need no more room keep the file's size.
    void rewriteThroughAudioFile()
    {
        if (!m_mutagen)
            MELO_SKIP_TOOL("mutagen (python3-mutagen) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("rewrite.wma");
        QVERIFY(makeWma(path));
        QVERIFY2(tagWithMutagen(path), "mutagen could not tag the file");
        const QString md5 = audioMd5(path);
        // Without this check two failed runs of ffmpeg could give equal texts, and the later
        // comparisons of the audio would pass without having compared any.
        QVERIFY(md5.startsWith("MD5="));

        // The title holds a character of Latin-1, one beyond it and a line break, so both the text
        // encoding and the conversion of line ends are exercised.
        const QString title = QString::fromUtf8("Caf\u00e9 \u20ac title\nsecond line");
        {
            // The block ends the AudioFile before ffmpeg and mutagen open the path. Type 0 stands
            // for the merged tag, which is read, edited and written as a whole.
            AudioFile file(path);
            file.readTags(0, true);
            AudioTag *tag = file.tag(0);
            QVERIFY(tag);
            // The old title goes first, since addItem would leave it as a further value. What is
            // not touched here, such as the genres and the custom attributes, has to come through
            // the save from what was read.
            tag->removeItems(TagItemType::Title);
            tag->addItem(new TitleTagItem(title));
            tag->addItem(new TrackCountTagItem(9));
            tag->addItem(new ComposerTagItem("Composer"));
            file.writeTags(0);
        }
        QCOMPARE(audioMd5(path), md5);

        const QJsonObject attributes = mutagenAttributes(path);
        // Line breaks are stored as CR LF. The title is copied first because replace changes the
        // string it is called on.
        QCOMPARE(mutagenValues(attributes, "Title"), QStringList{QString(title).replace("\n", "\r\n")});
        QCOMPARE(mutagenValues(attributes, "Author"), QStringList{"Mutagen artist"});
        QCOMPARE(mutagenValues(attributes, "WM/AlbumTitle"), QStringList{"Album"});
        QCOMPARE(mutagenValues(attributes, "WM/Genre"), (QStringList{"Jazz", "Blues"}));
        // mutagen stored the number 7; with the count 9 added, the two are written together as the
        // text "7/9".
        QCOMPARE(mutagenValues(attributes, "WM/TrackNumber"), QStringList{"7/9"});
        QCOMPARE(mutagenValues(attributes, "WM/Composer"), QStringList{"Composer"});
        QCOMPARE(mutagenValues(attributes, "WM/IsCompilation"), QStringList{"1"});
        // The way back of the rating: 74/98 * 98 + 1 = 75, so the fraction must not drift by
        // rounding.
        QCOMPARE(mutagenValues(attributes, "WM/SharedUserRating"), QStringList{"75"});
        QCOMPARE(mutagenValues(attributes, "Custom/Q"), QStringList{"1234567890123"});
        QCOMPARE(mutagenValues(attributes, "Custom/Guid"),
                 QStringList{QString::fromLatin1(QByteArray("0123456789abcdef").toHex())});
        // Index 2 of an entry is the language and index 3, on the next line, the stream, in the
        // order the script in mutagenAttributes writes them.
        QCOMPARE(attributes.value("Custom/Lang").toArray().at(0).toArray().at(2).toInt(), 2);
        QCOMPARE(attributes.value("Custom/Stream").toArray().at(0).toArray().at(3).toInt(), 1);
        // value(0) gives an empty text when the picture is missing, so the check below fails with
        // a message where at(0) would stop the program. The leading "03" checked after it is the
        // picture type byte.
        const QString picture = mutagenValues(attributes, "WM/Picture").value(0);
        QVERIFY2(picture.endsWith(QString::fromLatin1(image().toHex())), qPrintable(picture));
        QVERIFY(picture.startsWith("03"));

        // A second save without a change gives the same bytes.
        const QByteArray first = fileBytes(path);
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.writeTags(0);
        }
        QCOMPARE(fileBytes(path), first);

        // An edit that fits the padding leaves the size alone and the audio in place.
        {
            AudioFile file(path);
            file.readTags(0, true);
            AudioTag *tag = file.tag(0);
            tag->removeItems(TagItemType::Title);
            tag->addItem(new TitleTagItem("A somewhat longer title than before, still within the padding"));
            file.writeTags(0);
        }
        // Compared with the size after our own first save, as that save may have laid the header
        // out anew.
        QCOMPARE(fileBytes(path).size(), first.size());
        QCOMPARE(audioMd5(path), md5);
        QCOMPARE(mutagenValues(mutagenAttributes(path), "Title"),
                 QStringList{"A somewhat longer title than before, still within the padding"});
        QObject parent;
        QCOMPARE(readAsf(path, &parent)->itemText(TagItemType::Title),
                 QStringLiteral("A somewhat longer title than before, still within the padding"));
    }

    // ffmpeg stores the title and the artist twice, in the content description and as
    // descriptors; kid3-cli (TagLib) changes only the former. Both values show, the content
    // description's first, and a save keeps both where every reader finds the first.
    void secondValuesAfterAnotherTagger()
    {
        if (!hasTool("kid3-cli"))
            MELO_SKIP_TOOL("kid3-cli is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QString path = dir.filePath("kid3.wma");
        QVERIFY(makeWma(path, {"-metadata", "title=Old title", "-metadata", "artist=Old artist"}));
        // kid3-cli with an empty configuration of its own.
        QVERIFY(run("env",
                    {"HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.filePath(".config"), "kid3-cli", "-c",
                     "set title 'New title' 2", "-c", "set artist 'New artist' 2", path}));
        QObject parent;
        const AudioTag *tag = readAsf(path, &parent);
        QVERIFY(tag);
        QCOMPARE(tag->itemTexts(TagItemType::Title), (QStringList{"New title", "Old title"}));
        QCOMPARE(tag->itemTexts(TagItemType::Artist), (QStringList{"New artist", "Old artist"}));
        {
            AudioFile file(path);
            file.readTags(0, true);
            // An album is added so that the save has something new to write while both titles and
            // both artists stay as they were read.
            file.tag(0)->addItem(new AlbumTagItem("Album"));
            file.writeTags(0);
        }
        const AudioTag *saved = readAsf(path, &parent);
        QVERIFY(saved);
        QCOMPARE(saved->itemTexts(TagItemType::Title), (QStringList{"New title", "Old title"}));
        // The further artist goes into the artists attribute too, read as a repeat of the first.
        QStringList artists = saved->itemTexts(TagItemType::Artist);
        // Keeps the first of equal values and the order of the rest, so New, Old, New becomes New,
        // Old.
        artists.removeDuplicates();
        QCOMPARE(artists, (QStringList{"New artist", "Old artist"}));
        // kid3-cli prints one line for each get, so this also shows that it finds the first value
        // of each field and not the older one.
        QCOMPARE(
            outputOf("env", {"HOME=" + dir.path(), "kid3-cli", "-c", "get title", "-c", "get artist", path}),
            QByteArray("New title\nNew artist\n"));
    }

    // Removing the tag leaves a file that ffmpeg decodes the same and mutagen finds empty.
    void removeTag()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("remove.wma");
        QVERIFY(makeWma(path, {"-metadata", "title=T", "-metadata", "album=Al"}));
        const QString md5 = audioMd5(path);
        {
            // Opened for reading and writing because the removal changes the file itself; the
            // block closes it before ffmpeg reads the file. The empty list of types stands for
            // every type.
            IoStream stream(path, QIODevice::ReadWrite);
            AsfStreamIo::instance()->removeTags(&stream, {}, nullptr);
        }
        QCOMPARE(audioMd5(path), md5);
        QObject parent;
        QVERIFY(!readAsf(path, &parent));
        // Asked for only here, so that the checks above count even where mutagen is not installed.
        if (!m_mutagen)
            MELO_SKIP_TOOL("mutagen (python3-mutagen) is not installed: the empty tag was not checked by it");
        QVERIFY(mutagenAttributes(path).isEmpty());
    }

private:
    // Whether mutagen can be imported; false until initTestCase has found it.
    bool m_mutagen = false;
};

// No GUI application is needed: QImage encodes the test picture without one.
QTEST_GUILESS_MAIN(TestAsfInterop)
#include "tst_asfinterop.moc"
