/*
 * Checks how ArtworkTagItem holds, compares, links, loads and saves a picture, and that AudioFile
 * keeps a stored picture when another field is changed. The save round trip uses real encoders and
 * Python's mutagen as an independent reader, and is skipped where those tools are absent. The
 * other tests build items from short byte strings or from files in a temporary folder. Slots
 * ending in _data supply the rows that Qt Test feeds to the slot of the same name. Log messages
 * are observed through a logger that lives only as long as the test needs it.
 */
#include <QtTest>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "shared/support_tools.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <QTemporaryDir>
#include <memory>

namespace {
// Gathers the codes of logged messages so a test can ask whether a certain warning came. It
// registers itself on construction, so create it before the action whose messages matter.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// The text is read up to its first zero byte, so pictures made this way cannot contain zeros.
CodedImage bytes(const char *data)
{
    return CodedImage(QByteArray(data));
}

// A failed check marks the running test as failed but by default returns only from this helper, so
// the calling test goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// The marker text keeps a file that cannot be opened distinct from an empty one, and it shows up
// readably in a failed QCOMPARE.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
// Debian's interpreter, where python3-mutagen is installed.
const QString python = QStringLiteral("/usr/bin/python3");

// mutagen puts a picture into the file, or (data empty) prints the first picture it finds
// there as {"mime": ..., "desc": ..., "size": ...}; in an MP4 file the "mime" is the code of
// the cover box (13 JPEG, 14 PNG).
const char *mutagenPicture = R"(
import sys, json, base64
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.id3 import ID3, APIC
from mutagen.mp4 import MP4, MP4Cover
path, mime = sys.argv[1], sys.argv[2]
data = base64.b64decode(sys.argv[3])
out = {}
if path.endswith('.flac') or path.endswith('.ogg'):
    f = FLAC(path) if path.endswith('.flac') else OggVorbis(path)
    if data:
        pic = Picture()
        pic.type, pic.mime, pic.desc, pic.data = 3, mime, 'front', data
        if path.endswith('.flac'):
            f.add_picture(pic)
        else:
            f['metadata_block_picture'] = [base64.b64encode(pic.write()).decode('ascii')]
        f.save()
    else:
        pics = f.pictures if path.endswith('.flac') else [
            Picture(base64.b64decode(v)) for v in f.get('metadata_block_picture', [])]
        out = {'mime': pics[0].mime, 'desc': pics[0].desc, 'size': len(pics[0].data)}
elif path.endswith('.mp3'):
    if data:
        t = ID3()
        t.add(APIC(encoding=3, mime=mime, type=3, desc='front', data=data))
        t.save(path)
    else:
        apic = ID3(path).getall('APIC')[0]
        out = {'mime': apic.mime, 'desc': apic.desc, 'size': len(apic.data)}
else:
    f = MP4(path)
    if data:
        f['covr'] = [MP4Cover(data, imageformat=int(mime))]
        f.save()
    else:
        cover = f['covr'][0]
        out = {'mime': str(cover.imageformat), 'desc': 'front', 'size': len(cover)}
print(json.dumps(out))
)";

// Empty data selects reading, anything else selects storing. Storing prints an empty object, and a
// failed run gives an empty object too, so a store is only proven by a second call that reads the
// picture back. The picture travels as base64 because raw bytes cannot be passed as a command
// argument.
QJsonObject mutagen(const QString &path, const QString &mime = QString(),
                    const QByteArray &data = QByteArray())
{
    QByteArray output;
    if (!run(python,
             {"-c", QString::fromLatin1(mutagenPicture), path, mime, QString::fromLatin1(data.toBase64())},
             &output))
        return {};
    return QJsonDocument::fromJson(output).object();
}

// Needs Qt's image writer for the given format. Without it the result is empty, which mutagen()
// would take as a request to read.
QByteArray encoded(const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    noiseImage(16, 5).save(&buffer, format);
    return buffer.data();
}
} // namespace

// The test slots share no member state, so each one sets up the items and folders it needs and can
// run alone.
class TestArtwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pictures another tagger stored keep their type through our save, as mutagen reads
    // it: a JPEG whose data is damaged, a WebP picture, and bytes of no known format.
    void pictureTypeKeptThroughSave_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("mime");
        // Cut inside its header: no reader gets its size.
        const QByteArray damagedJpeg = encoded("JPEG").left(40);
        const QByteArray webp = encoded("WEBP");
        // The explicit length counts the two leading bytes, the 29 characters after them and the
        // closing zero of the literal, so the picture ends in a zero byte.
        const QByteArray unknown("\x01\x02 no format this program knows", 32);
        // These three formats store the MIME type as free text, so a made-up type such as
        // image/x-unknown can be written and must come back unchanged.
        for (const char *suffix : {"flac", "ogg", "mp3"}) {
            QTest::addRow("%s, damaged JPEG", suffix) << suffix << damagedJpeg << "image/jpeg";
            QTest::addRow("%s, WebP", suffix) << suffix << webp << "image/webp";
            QTest::addRow("%s, unknown", suffix) << suffix << unknown << "image/x-unknown";
        }
        // An MP4 cover box carries a numeric code instead of a MIME text. The script turns this
        // column into an integer, so it must hold digits here; the WebP and unknown bytes are
        // therefore stored under the JPEG code.
        QTest::addRow("m4a, damaged JPEG") << "m4a" << damagedJpeg << "13";
        QTest::addRow("m4a, WebP named JPEG") << "m4a" << webp << "13";
        QTest::addRow("m4a, unknown named JPEG") << "m4a" << unknown << "13";
    }
    // Encodes a short tone, lets mutagen add the picture, saves a new title through AudioFile,
    // then lets mutagen read the picture again. Type, description and size must be what was stored
    // before.
    void pictureTypeKeptThroughSave()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, picture);
        QFETCH(QString, mime);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QString wave = dir.filePath("tone.wav");
        QVERIFY(writeToneWav(wave));
        const QString path = dir.filePath("song." + suffix);
        // The first entry is the program and the rest are its arguments. Any suffix other than
        // flac, ogg and mp3 falls through to ffmpeg, which picks the container from the suffix of
        // the path.
        const QStringList encoder = suffix == u"flac" ? QStringList{"flac", "-s", "-o", path, wave}
            : suffix == u"ogg"                        ? QStringList{"oggenc", "-Q", "-o", path, wave}
            : suffix == u"mp3"                        ? QStringList{"lame", "--quiet", "-b", "64", wave, path}
                               : QStringList{"ffmpeg", "-v", "error", "-i", wave, "-c:a", "aac", path};
        if (!hasTool(encoder.first()))
            MELO_SKIP_TOOL(encoder.first() + " is not installed (scripts/setup installs it)");
        QVERIFY(run(encoder.first(), encoder.mid(1)));
        QVERIFY(mutagen(path, mime, picture).isEmpty());
        // Reading back before our own save proves the starting state, so a mismatch further down
        // can only come from the save.
        QCOMPARE(mutagen(path).value("mime").toString(), mime);

        {
            // The inner block destroys the AudioFile before mutagen opens the same path again.
            AudioFile file(path);
            file.taggingSettings.edit().updateTaggingDate = false;
            file.readTags();
            // The picture must be recognised as one artwork item even though its data is damaged
            // or of unknown format.
            QCOMPARE(file.tag(0)->items(TagItemType::Artwork).size(), 1);
            // The test edits only the title, so the picture has to survive a save that was not
            // about it.
            file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("Saved"));
            file.writeTags();
        }
        const QJsonObject after = mutagen(path);
        QCOMPARE(after.value("mime").toString(), mime);
        // For m4a the script prints a fixed "front", so this comparison only says something for
        // the other formats.
        QCOMPARE(after.value("desc").toString(), QStringLiteral("front"));
        // Size stands in for the content: 40 bytes for the damaged JPEG and 32 for the unknown
        // data.
        QCOMPARE(after.value("size").toInt(), picture.size());
    }

    // Two items are equal when picture bytes, picture type and linked file agree; each is varied
    // on its own here.
    void equality()
    {
        ArtworkTagItem front(bytes("abc"), 3, QStringLiteral("d"));
        ArtworkTagItem back(bytes("abc"), 4, QStringLiteral("d"));
        QVERIFY(!front.equals(&back));
        // Cloned without a parent, so the unique_ptr is the sole owner and the pointer below
        // merely borrows the copy.
        std::unique_ptr<TagItem> copy(front.clone(nullptr));
        auto *other = static_cast<ArtworkTagItem *>(copy.get());
        other->folder = QStringLiteral("/elsewhere");
        QVERIFY(front.equals(other)); // the folder is not compared
        other->setLinkedFile(QStringLiteral("cover.jpg"));
        QVERIFY(!front.equals(other));
        ArtworkTagItem otherBytes(bytes("abd"), 3, QStringLiteral("d"));
        QVERIFY(!front.equals(&otherBytes));
        QVERIFY(ArtworkTagItem().isEmpty());
        QVERIFY(!front.isEmpty());
        // Null is stricter than empty: an artwork item has no text form at all.
        QVERIFY(front.toString().isNull());
        QVERIFY(!front.isTextual());
        QVERIFY(front.isPlainValue());
    }

    // The flag is set by a real change, not by calling a setter with the value already held.
    void modifiedFlag()
    {
        ArtworkTagItem item(bytes("first"), 3, QString());
        item.setImage(bytes("first"));
        QVERIFY(!item.isModified());
        item.setImage(bytes("second"));
        QVERIFY(item.isModified());
        // Going back to the first picture does not clear the flag, because it records that a
        // change happened and not a difference from the starting value. A clone takes the flag
        // along.
        item.setImage(bytes("first"));
        QVERIFY(item.isModified());
        std::unique_ptr<TagItem> copy(item.clone(nullptr));
        QVERIFY(static_cast<ArtworkTagItem *>(copy.get())->isModified());

        ArtworkTagItem linked;
        // An item without a link already has an empty path, so setting one changes nothing.
        linked.setLinkedFile(QString());
        QVERIFY(!linked.isModified());
        linked.setLinkedFile(QStringLiteral("cover.jpg"));
        QVERIFY(linked.isModified());
    }

    // Accepts a CodedImage or a QImage. Another type, here an int, is refused and leaves the old
    // picture in place. Picture type 6 and the description must outlast each conversion.
    void fromVariant()
    {
        ArtworkTagItem item(bytes("old"), 6, QStringLiteral("d"));
        QVERIFY(!item.fromVariant(5));
        QCOMPARE(item.image().bytes(), QByteArray("old"));
        QVERIFY(item.fromVariant(QVariant::fromValue(bytes("new"))));
        QCOMPARE(item.image().bytes(), QByteArray("new"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(item.fromVariant(image));
        // A QImage has no encoded bytes of its own, so it gets encoded. Only the leading marker is
        // compared, since the rest depends on the encoder.
        QVERIFY(item.image().bytes().startsWith("\xff\xd8")); // JPEG
        QCOMPARE(item.pictureType, 6);
        QCOMPARE(item.description, QStringLiteral("d"));
        QCOMPARE(item.toVariant().value<CodedImage>().bytes(), item.image().bytes());
    }

    // Covers the fixed order of picture types, sorting by it, and the limits of the valid range 0
    // to 20.
    void pictureTypes()
    {
        const QList<int> order = ArtworkTagItem::pictureTypeOrder();
        QCOMPARE(order.size(), 21);
        QCOMPARE(order.first(), 3);
        // The list starts with 3 and its last three places, indexes 18 to 20, hold 1, 2 and 0, so
        // it is not in numeric order.
        QCOMPARE(order.mid(18), QList<int>({1, 2, 0}));

        // As parent it deletes the items at the end of the test, including the one that sorting
        // drops.
        QObject owner;
        auto make = [&owner](int pictureType) {
            return new ArtworkTagItem(bytes("x"), pictureType, QString(), &owner);
        };
        ArtworkTagItem *other = make(0);
        ArtworkTagItem *backA = make(4);
        ArtworkTagItem *front = make(3);
        ArtworkTagItem *backB = make(4);
        ArtworkTagItem *invalid = make(21);
        // Type 3 comes first and 0 last. The two items of type 4 keep their input order, so the
        // sort has to be stable, and type 21 is left out of the result.
        QCOMPARE(ArtworkTagItem::sortByPictureType({other, backA, front, backB, invalid}),
                 QList<ArtworkTagItem *>({front, backA, backB, other}));
        QVERIFY(ArtworkTagItem::pictureTypeName(21).isEmpty());
        QVERIFY(ArtworkTagItem::pictureTypeName(-1).isEmpty());
        QVERIFY(ArtworkTagItem::imageFileFilters().contains(QStringLiteral("*.png")));
    }

    // An absolute path comes back as it is. A relative one is joined to the base folder, or to the
    // folder around the base when that is a file, and an empty base gives an empty path.
    void resolvePath()
    {
        QTemporaryDir dir;
        const QString album = dir.path() + QStringLiteral("/Album");
        QVERIFY(QDir().mkpath(album));
        writeFile(album + QStringLiteral("/track.mp3"), "x");
        QCOMPARE(ArtworkTagItem::resolvePath(album, QStringLiteral("/abs/cover.jpg")),
                 QStringLiteral("/abs/cover.jpg"));
        QCOMPARE(
            ArtworkTagItem::resolvePath(album + QStringLiteral("/track.mp3"), QStringLiteral("cover.jpg")),
            album + QStringLiteral("/cover.jpg"));
        // Resolving tidies ".." away but does not confine the result to the folder; loading and
        // saving have their own tests for that.
        QCOMPARE(ArtworkTagItem::resolvePath(album + QLatin1Char('/'), QStringLiteral("../cover.jpg")),
                 dir.path() + QStringLiteral("/cover.jpg"));
        QVERIFY(ArtworkTagItem::resolvePath(QString(), QStringLiteral("cover.jpg")).isEmpty());
    }

    // Linked paths come from inside audio files: only files inside the folder are read.
    void linkedFileStaysInsideTheFolder_data()
    {
        QTest::addColumn<QString>("linkedFile");
        QTest::addColumn<bool>("loaded");
        // Separate from loaded because a missing file gives no picture but no warning about
        // leaving the folder either.
        QTest::addColumn<bool>("warned");
        QTest::newRow("beside the audio file") << "cover.jpg" << true << false;
        QTest::newRow("in a sub-folder") << "scans/back.jpg" << true << false;
        // What counts is where the path ends, not whether it contains "..".
        QTest::newRow("down and up again") << "scans/../cover.jpg" << true << false;
        QTest::newRow("missing") << "missing.jpg" << false << false;
        QTest::newRow("parent folder") << "../secret.jpg" << false << true;
        // The @ is replaced by the temporary folder once the test has created it, as its path is
        // unknown when the rows are built.
        QTest::newRow("absolute") << "@/secret.jpg" << false << true;
        QTest::newRow("the folder itself") << "." << false << true;
        QTest::newRow("a folder") << "scans" << false << true;
        // The link itself lies in the album but points to secret.jpg above it, so comparing path
        // texts would not be enough.
        QTest::newRow("link out of the folder") << "link.jpg" << false << true;
    }
    void linkedFileStaysInsideTheFolder()
    {
        QFETCH(QString, linkedFile);
        QFETCH(bool, loaded);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString album = dir.path() + QStringLiteral("/Album");
        QVERIFY(QDir().mkpath(album + QStringLiteral("/scans")));
        writeFile(album + QStringLiteral("/cover.jpg"), "front");
        writeFile(album + QStringLiteral("/scans/back.jpg"), "back");
        writeFile(album + QStringLiteral("/track.mp3"), "audio");
        writeFile(dir.path() + QStringLiteral("/secret.jpg"), "secret");
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/secret.jpg"), album + QStringLiteral("/link.jpg")));
        linkedFile.replace(QLatin1Char('@'), dir.path());

        // Created before the item so that warnings raised while it loads the picture are caught.
        CollectingLogger logger;
        ArtworkTagItem item(album + QStringLiteral("/track.mp3"), linkedFile, 4, QStringLiteral("d"));
        QCOMPARE(!item.isEmpty(), loaded);
        QVERIFY(item.image().bytes() != QByteArray("secret"));
        QCOMPARE(logger.codes.contains(ArtworkLinkOutsideFolderTextId), warned);
        // A refused or missing link still keeps its text and type and does not count as a change.
        QCOMPARE(item.linkedFile(), linkedFile);
        QCOMPARE(item.pictureType, 4);
        QVERIFY(!item.isModified());
    }

    void linkedFileSizeIsCapped()
    {
        QTemporaryDir dir;
        QFile big(dir.filePath(QStringLiteral("huge.jpg")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(big.resize(ArtworkTagItem::MaxLinkedFileSize + 1)); // sparse: costs no disk
        big.close();
        CollectingLogger logger;
        ArtworkTagItem item(dir.path(), QStringLiteral("huge.jpg"), 3, QString());
        QVERIFY(item.isEmpty());
        QVERIFY(logger.codes.contains(ArtworkLinkedFileTooLargeTextId));
    }

    // Every image file in the folder becomes an item whose type is derived from its name. The text
    // file and the directory named folder.jpg must be left out.
    void folderArtwork()
    {
        QTemporaryDir dir;
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QByteArray png = [&image] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        }();
        for (const char *name :
             {"front.jpg", "back.png", "disc.jpg", "scan.jpg", "cd1.jpg", "backdrop.PNG", "notes.txt"})
            writeFile(dir.filePath(QString::fromLatin1(name)), png);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
        QObject owner;
        const QList<ArtworkTagItem *> items = ArtworkTagItem::folderArtwork(dir.path(), &owner);
        // Keyed by name, so the comparison with the expected map ignores list order, which is
        // checked on its own further down.
        QMap<QString, int> types;
        for (const ArtworkTagItem *item : items) {
            types.insert(item->linkedFile(), item->pictureType);
            QCOMPARE(item->parent(), &owner);
            QCOMPARE(item->image().bytes(), png);
            QVERIFY(!item->isModified());
        }
        // The type follows the name: back.png gives 4 and disc.jpg gives 6, while scan.jpg and
        // cd1.jpg get 3 just like front.jpg.
        const QMap<QString, int> expected{
            {"front.jpg", 3}, {"scan.jpg", 3}, {"cd1.jpg", 3}, {"back.png", 4}, {"disc.jpg", 6}};
        QMap<QString, int> expectedWithSuffixCase = expected;
        if (types.contains(
                QStringLiteral("backdrop.PNG"))) // name patterns follow the file system's case rules
            expectedWithSuffixCase.insert(QStringLiteral("backdrop.PNG"), 4);
        QCOMPARE(types, expectedWithSuffixCase);
        QList<int> order;
        for (const ArtworkTagItem *item : items)
            order.append(item->pictureType);
        // Numeric order is enough for the types found here, 3, 4 and 6. It would not match
        // pictureTypeOrder() for 0, 1 and 2, which come last there.
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        // A folder that does not exist is an error, not an empty list.
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 ArtworkTagItem::folderArtwork(dir.filePath(QStringLiteral("none")), &owner));
    }

    // Walks one item through the cases of saving: skipped when nothing changed, written to a
    // different folder, and written after a change.
    void saveLinkedFile()
    {
        QTemporaryDir dir;
        const QString album = dir.path() + QStringLiteral("/Album");
        const QString copyFolder = dir.path() + QStringLiteral("/Copy");
        QVERIFY(QDir().mkpath(album) && QDir().mkpath(copyFolder));
        writeFile(album + QStringLiteral("/cover.jpg"), "front");
        ArtworkTagItem item(album, QStringLiteral("cover.jpg"), 3, QString());
        QCOMPARE(item.image().bytes(), QByteArray("front"));

        // Unchanged, same place, same size on disk: nothing is written.
        writeFile(album + QStringLiteral("/cover.jpg"), "FRONT");
        // "FRONT" has the same five bytes in length as "front", so the size gives no reason to
        // write. The capitals still being there afterwards show that the file was not touched.
        item.saveLinkedFile(album);
        QCOMPARE(contents(album + QStringLiteral("/cover.jpg")), QByteArray("FRONT"));
        // Another folder always gets the file.
        item.saveLinkedFile(copyFolder);
        // The copy holds the picture from memory, not the capitals now on disk in the album.
        QCOMPARE(contents(copyFolder + QStringLiteral("/cover.jpg")), QByteArray("front"));
        // A changed picture is written and the flag goes back.
        item.setImage(bytes("new front"));
        item.saveLinkedFile(album);
        QVERIFY(!item.isModified());
        QCOMPARE(contents(album + QStringLiteral("/cover.jpg")), QByteArray("new front"));
        QCOMPARE(item.folder, album);
    }

    // Each row names a target that ends up outside the album, by its path or through a symbolic
    // link.
    void saveNeverLeavesTheFolder_data()
    {
        QTest::addColumn<QString>("linkedFile");
        QTest::newRow("parent folder") << "../outside/cover.jpg";
        QTest::newRow("absolute") << "@/outside/cover.jpg";
        QTest::newRow("through a folder link") << "away/cover.jpg";
        QTest::newRow("through a file link") << "link.jpg";
        QTest::newRow("through a dangling link") << "dangling.jpg";
    }
    // Saving must throw before anything is written, leaving the outside file as it was and the
    // item still marked as modified.
    void saveNeverLeavesTheFolder()
    {
        QFETCH(QString, linkedFile);
        QTemporaryDir dir;
        const QString album = dir.path() + QStringLiteral("/Album");
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(album) && QDir().mkpath(outside));
        writeFile(outside + QStringLiteral("/cover.jpg"), "keep");
        QVERIFY(QFile::link(outside, album + QStringLiteral("/away")));
        QVERIFY(QFile::link(outside + QStringLiteral("/cover.jpg"), album + QStringLiteral("/link.jpg")));
        // The target does not exist yet, so writing through this link would create new.jpg outside
        // the album.
        QVERIFY(QFile::link(outside + QStringLiteral("/new.jpg"), album + QStringLiteral("/dangling.jpg")));
        linkedFile.replace(QLatin1Char('@'), dir.path());

        // Built from bytes in memory, so there is a picture to write without loading it through
        // the link.
        ArtworkTagItem item(bytes("evil"), 3, QString());
        item.folder = album;
        item.setLinkedFile(linkedFile);
        CollectingLogger logger;
        try {
            item.saveLinkedFile(album);
            QFAIL("saved outside the folder");
        } catch (const Exception &e) {
            // Checking the code tells the intended refusal apart from other failures, such as a
            // file that cannot be opened.
            QCOMPARE(e.code, quint32(ArtworkSaveOutsideFolderTextId));
        }
        QCOMPARE(contents(outside + QStringLiteral("/cover.jpg")), QByteArray("keep"));
        QVERIFY(!QFile::exists(outside + QStringLiteral("/new.jpg")));
        QVERIFY(item.isModified()); // nothing was saved
    }
};

// A core application without a GUI is enough, since QImage works without one.
QTEST_GUILESS_MAIN(TestArtwork)
#include "tst_artwork.moc"
