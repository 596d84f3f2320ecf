// Files as other taggers leave them (Debian's encoders, then python3-mutagen at test time): one
// field changed and saved, the whole tag read back by mutagen atom by atom, attribute by
// attribute or item by item, so that values a reader merges still show how they are stored;
// and a second save without a change gives the bytes of the first.

#include <QtTest>

#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QHashSeed>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace interop;

namespace {

// Runs before every tagging script: f is the file as mutagen opens it, t its emptied tag.
// argv[2] and argv[3] are a PNG and a JPEG picture.
const char *const prologue = R"PY(
import sys, struct
import mutagen
from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.asf import ASFByteArrayAttribute, ASFDWordAttribute, ASFBoolAttribute
from mutagen.flac import Picture
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, TCON, COMM, TXXX, APIC
from mutagen.mp4 import MP4FreeForm, MP4Cover
png = open(sys.argv[2], 'rb').read()
jpg = open(sys.argv[3], 'rb').read()
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
t = f.tags
t.clear()
)PY";

// One line per stored entry, as it lies in the file: MP4 item atoms (a freeform atom's type
// with its mean and name, its data atoms' values joined by "|") and APE items (a binary value
// as the text before its first zero byte and the picture behind it), under their keys as
// spelt. Texts stand in brackets, so that blanks show.
const char *const dumpScript = R"PY(
import sys, struct, hashlib
import mutagen
from mutagen.apev2 import APEv2
from mutagen.mp4 import Atoms

def text(b):
    return '[' + b.decode('utf-8', 'replace') + ']'

path, kind = sys.argv[1], sys.argv[2]
if kind == 'mp4':
    with open(path, 'rb') as fileobj:
        ilst = Atoms(fileobj).path(b'moov', b'udta', b'meta', b'ilst')[-1]
        for item in ilst.children:
            ok, payload = item.read(fileobj)
            mean = name = None
            values = []
            at = 0
            while at + 8 <= len(payload):
                size, kind = struct.unpack('>I4s', payload[at:at + 8])
                body = payload[at + 8:at + size]
                if kind == b'mean':
                    mean = body[4:].decode()
                elif kind == b'name':
                    name = body[4:].decode()
                elif kind == b'data':
                    indicator = struct.unpack('>I', body[:4])[0] & 0xFFFFFF
                    values.append(text(body[8:]) if indicator == 1 else body[8:].hex())
                at += max(size, 8)
            key = item.name.decode('latin-1')
            if mean is not None:
                key += ':' + mean + ':' + (name or '')
            print(key + '=' + '|'.join(values))
else:
    for key, value in APEv2(path).items():
        if value.kind == 1:
            data = value.value
            cut = data.index(b'\0') if b'\0' in data else -1
            print(key + '=' + text(data[:cut]) + 'picture:' + hashlib.md5(data[cut + 1:]).hexdigest())
        else:
            print(key + '=' + '|'.join(text(v.encode('utf-8')) for v in value))
)PY";

// The entries of the file's own tag that hold a track or a date, one line each, several values
// of one joined by "|": ID3v2 frames as their bytes hold them (mutagen joins frames of one id),
// Vorbis fields, APE items, MP4 atoms, ASF attributes.
const char *const numbersScript = R"PY(
import sys, struct
import mutagen
from mutagen.apev2 import APEv2
path = sys.argv[1]
keys = {'trck', 'tpos', 'tdrc', 'tyer', 'tdat', 'time', 'tracknumber', 'date', 'track', 'year', 'trkn',
        '\xa9day', 'wm/tracknumber', 'wm/year'}
def show(key, values):
    if key.lower() in keys:
        print(key + '=' + '|'.join(values))
if path.endswith(('.mp3', '.wav', '.aiff')):
    d = open(path, 'rb').read()
    at = d.find(b'ID3')
    while d[at + 3] not in (3, 4):
        at = d.find(b'ID3', at + 1)
    version, size = d[at + 3], 0
    for b in d[at + 6:at + 10]:
        size = size * 128 + b
    p, end = at + 10, at + 10 + size
    while p + 10 <= end and d[p:p + 4].isalnum():
        s = d[p + 4:p + 8]
        n = (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3]) if version == 4 else struct.unpack('>I', s)[0]
        body = d[p + 10:p + 10 + n]
        codec, nul = [('latin-1', b'\0'), ('utf-16', b'\0\0'), ('utf-16-be', b'\0\0'),
                      ('utf-8', b'\0')][body[0]]
        parts = [body[1:][i:i + len(nul)] for i in range(0, len(body) - 1, len(nul))]
        texts, text = [], b''
        for part in parts:
            if part == nul:
                texts.append(text.decode(codec))
                text = b''
            else:
                text += part
        if text:
            texts.append(text.decode(codec))
        show(d[p:p + 4].decode(), texts)
        p += 10 + n
elif path.endswith('.wv'):
    for key, value in APEv2(path).items():
        show(key, list(value))
else:
    tags = mutagen.File(path).tags
    if path.endswith('.m4a'):
        for key, values in tags.items():
            show(key, ['/'.join(map(str, v)) if isinstance(v, tuple) else str(v) for v in values])
    else:
        for key, value in tags:
            show(key, [str(value)])
)PY";

QString bracketed(const QString &text)
{
    return u'[' + text + u']';
}

QByteArray jpegImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

class TestKeptValues : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_source;
    QString m_png;
    QString m_jpeg;
    // The encoded tone of each suffix, and the checksum of its decoded audio.
    QHash<QString, QString> m_encoded;
    QHash<QString, QString> m_encodedMd5;

    // The encoder that makes files of the name's suffix from the test tone, with its arguments.
    QStringList encoder(const QString &name, const QString &path) const
    {
        const QString suffix = QFileInfo(name).suffix();
        if (suffix == u"mp3")
            return {"lame", "--quiet", m_source, path};
        if (suffix == u"flac")
            return {"flac", "--silent", "-o", path, m_source};
        if (suffix == u"ogg")
            return {"oggenc", "--quiet", "-o", path, m_source};
        if (suffix == u"opus")
            return {"opusenc", "--quiet", m_source, path};
        if (suffix == u"wv")
            return {"wavpack", "-q", m_source, "-o", path};
        if (suffix == u"mpc")
            return {"mpcenc", "--silent", m_source, path};
        QStringList command{"ffmpeg",        "-v", "error",   "-i",       m_source,
                            "-map_metadata", "-1", "-fflags", "+bitexact"};
        if (suffix == u"m4a")
            command << "-c:a"
                    << "aac";
        else if (suffix == u"wma")
            command << "-c:a"
                    << "wmav2";
        return command << path; // wav and aiff hold PCM
    }

    // Why the file cannot be made here, or nothing.
    QString missingTool(const QString &name) const
    {
        if (m_source.isEmpty())
            return QStringLiteral("ffmpeg is not installed (scripts/setup installs it)");
        if (!hasMutagen())
            return QStringLiteral("python3-mutagen is not installed (scripts/setup installs it)");
        const QString program = encoder(name, QString()).first();
        if (!hasTool(program))
            return QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(program);
        return QString();
    }

    // The tone as the encoder of the suffix makes it, encoded once for the whole run; empty
    // when that failed.
    QString encoded(const QString &suffix)
    {
        if (m_encoded.contains(suffix))
            return m_encoded.value(suffix);
        const QString path = m_dir.filePath(QStringLiteral("encoded/tone.") + suffix);
        const QStringList command = encoder(path, path);
        QByteArray errors;
        if (!run(command.first(), command.mid(1), nullptr, &errors)) {
            qWarning() << command.first() << "failed:" << errors;
            return *m_encoded.insert(suffix, QString());
        }
        return *m_encoded.insert(suffix, path);
    }

    // The file made by the encoder and tagged by the mutagen script; empty when that failed.
    // audio is the checksum of its decoded audio before the tags went in (a reader may take
    // a picture behind the audio for more audio).
    QString makeFile(const QString &name, const QString &script, QString *audio = nullptr)
    {
        const QString path = m_dir.filePath(QStringLiteral("audio/") + name);
        QFile::remove(path);
        const QString suffix = QFileInfo(name).suffix();
        const QString tone = encoded(suffix);
        if (tone.isEmpty() || !QFile::copy(tone, path))
            return QString();
        if (audio) {
            if (!m_encodedMd5.contains(suffix))
                m_encodedMd5.insert(suffix, audioMd5(tone));
            *audio = m_encodedMd5.value(suffix);
        }
        QByteArray errors;
        if (!run(python, {"-c", QString::fromLatin1(prologue) + script, path, m_png, m_jpeg}, nullptr,
                 &errors)) {
            qWarning() << "mutagen failed:" << errors;
            return QString();
        }
        return path;
    }

    // Sets the field as a user would: track 3, disc 2, the date 1970, the genre Jazz, a
    // compilation, English; the volume adjustment, which no editor shows, to a track gain of
    // -5 dB and a peak of 0.5.
    static void setField(AudioTag *tag, int type)
    {
        using namespace TagItemType;
        if (type == VolumeAdjustment) {
            tag->setItems(type, {new VolumeAdjustmentTagItem(-5.0, 0.5, 0.0, 0.0)});
            return;
        }
        const QHash<int, QVariant> values{{TrackNumber, 3},          {DiscNumber, 2},
                                          {ReleaseDate, 1970},       {Genre, QStringLiteral("Jazz")},
                                          {PartOfCompilation, true}, {Language, QStringLiteral("eng")}};
        QVERIFY(tag->setItemValue(type, values.value(type)) >= 0);
    }

    // The track and date texts ffprobe and exiftool show of the file, as "track=..." and
    // "date=...", each once, sorted; exiftool's ID3v1 group, which shows that tag alone, and its
    // composite values are left out.
    static QStringList shownNumbers(const QString &path)
    {
        QStringList shown;
        const auto add = [&shown](const QString &field, const QString &text) {
            if (!shown.contains(field + u'=' + text))
                shown.append(field + u'=' + text);
        };
        const ProbeResult probe = ffprobe(path);
        for (auto it = probe.tags.cbegin(); it != probe.tags.cend(); ++it) {
            if (it.key() == u"track")
                add(QStringLiteral("track"), it.value());
            else if (it.key() == u"date" || it.key() == u"year")
                add(QStringLiteral("date"), it.value());
        }
        QByteArray out;
        if (!run(QStringLiteral("exiftool"), {"-j", "-G1", "-a", path}, &out))
            return {QStringLiteral("<exiftool failed>")};
        const QStringList tracks{"Track", "TrackNumber"};
        const QStringList dates{"Year", "Date", "RecordingTime", "ContentCreateDate"};
        const QJsonObject fields = QJsonDocument::fromJson(out).array().first().toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QString group = it.key().section(u':', 0, 0);
            const QString field = it.key().section(u':', 1);
            if (group == u"ID3v1" || group == u"Composite")
                continue;
            if (tracks.contains(field))
                add(QStringLiteral("track"), it.value().toVariant().toString());
            else if (dates.contains(field))
                add(QStringLiteral("date"), it.value().toVariant().toString());
        }
        shown.sort();
        return shown;
    }

    // Every value exiftool reads of the file, unconverted; a user text's also without the
    // description exiftool puts in front of it ("(REPLAYGAIN_TRACK_GAIN) -3,2 dB").
    static QStringList exiftoolTexts(const QString &path)
    {
        QByteArray out;
        if (!run(QStringLiteral("exiftool"), {"-args", "-n", "-a", "-G1", path}, &out))
            return {QStringLiteral("<exiftool failed>")};
        static const QRegularExpression described(QStringLiteral("^\\([^)]*\\) "));
        QStringList texts;
        for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
            const QString value = line.section(u'=', 1);
            texts << value << QString(value).remove(described);
        }
        return texts;
    }

    static QStringList dump(const QString &path, const QString &kind)
    {
        QByteArray out;
        QByteArray errors;
        if (!run(python, {"-c", QString::fromLatin1(dumpScript), path, kind}, &out, &errors))
            return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
        return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Language codes are looked up in the tables of the core package, as the program does.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
        m_png = m_dir.filePath(QStringLiteral("picture.png"));
        m_jpeg = m_dir.filePath(QStringLiteral("picture.jpg"));
        QFile png(m_png);
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(pngImage(3));
        png.close();
        QFile jpeg(m_jpeg);
        QVERIFY(jpeg.open(QIODevice::WriteOnly));
        jpeg.write(jpegImage());
        jpeg.close();
        if (!hasTool(QStringLiteral("ffmpeg")))
            return;
        // The pictures lie beside the audio files, and so do no other images.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("audio")));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("encoded")));
        m_source = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2", "-ar",
                     "44100", m_source}));
    }

    // One field changed and saved; every entry of the tag as it then lies in the file.
    void oneFieldChanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");

        const QString freeform = QStringLiteral("----:com.apple.iTunes:");
        const QString loudness = QStringLiteral(" 00000100 00000200 000012A3 00001B2C 0000EA60");
        QTest::newRow("MP4: a custom field of two values stays one atom")
            << "custom.m4a"
            << "t['\\xa9nam'] = ['Old']\n"
               "t['----:com.apple.iTunes:My Custom Field'] = [MP4FreeForm(b'one'), MP4FreeForm(b'two')]\n"
               "f.save()\n"
            << int(TagItemType::Title) << "New"
            << QStringList{freeform + "My Custom Field=[one]|[two]", "\u00A9nam=[New]"};
        QTest::newRow("MP4: the artists stay one atom")
            << "artists.m4a"
            << "t['\\xa9ART'] = ['Artist One']\n"
               "t['----:com.apple.iTunes:ARTISTS'] = [MP4FreeForm(b'Artist One'), MP4FreeForm(b'Artist "
               "Two')]\n"
               "f.save()\n"
            << int(TagItemType::Album) << "New"
            << QStringList{freeform + "ARTISTS=[Artist One]|[Artist Two]", "\u00A9ART=[Artist One]",
                           "\u00A9alb=[New]"};
        QTest::newRow("MP4: a loudness record keeps its leading blank")
            << "loudness.m4a"
            << QStringLiteral("t['----:com.apple.iTunes:iTunNORM'] = [MP4FreeForm(b'%1')]\n"
                              "t['----:com.apple.iTunes:Note'] = [MP4FreeForm(b' two blanks  ')]\n"
                              "f.save()\n")
                   .arg(loudness)
            << int(TagItemType::Title) << "New"
            << QStringList{freeform + "Note=[ two blanks  ]", freeform + "iTunNORM=" + bracketed(loudness),
                           "\u00A9nam=[New]"};
        const QString album(300, u'a');
        const QString title = QString(2060, u't');
        const QString comment(300, QChar(0x00F6)); // 600 bytes in UTF-8
        const QString tagged = QStringLiteral("t['\\xa9nam'] = ['Old']\n"
                                              "t['\\xa9alb'] = ['Old album']\n"
                                              "t['\\xa9cmt'] = ['Old comment']\n"
                                              "f.save()\n");
        QTest::newRow("MP4: an album of 300 characters is stored whole")
            << "album.m4a" << tagged << int(TagItemType::Album) << album
            << QStringList{"\u00A9alb=" + bracketed(album), "\u00A9cmt=[Old comment]", "\u00A9nam=[Old]"};
        QTest::newRow("MP4: a title of 2,060 characters is stored whole")
            << "title.m4a" << tagged << int(TagItemType::Title) << title
            << QStringList{"\u00A9alb=[Old album]", "\u00A9cmt=[Old comment]",
                           "\u00A9nam=" + bracketed(title)};
        QTest::newRow("MP4: a comment of 300 characters is stored whole")
            << "comment.m4a" << tagged << int(TagItemType::Comment) << comment
            << QStringList{"\u00A9alb=[Old album]", "\u00A9cmt=" + bracketed(comment), "\u00A9nam=[Old]"};

        const QString pngKey = pictureKey(pngImage(3));
        const QString jpegKey = pictureKey(jpegImage());
        // The keys as the tag spelt them, in WavPack and Musepack files alike.
        const QString pictures = "t['Title'] = 'Old'\n"
                                 "t['Cover Art (Front)'] = APEValue(b'front.png\\0' + png, BINARY)\n"
                                 "t['Cover Art (Back)'] = APEValue(b'back.jpg\\0' + jpg, BINARY)\n"
                                 "f.save()\n";
        const QStringList keptPictures{"Cover Art (Back)=[back.jpg]" + jpegKey,
                                       "Cover Art (Front)=[front.png]" + pngKey, "Title=[New]"};
        QTest::newRow("APE: pictures keep their stored names")
            << "pictures.wv" << pictures << int(TagItemType::Title) << "New" << keptPictures;
        QTest::newRow("Musepack, APE: pictures keep their stored names")
            << "pictures.mpc" << pictures << int(TagItemType::Title) << "New" << keptPictures;
        // A picture under a key of another spelling still reads as the front cover.
        QTest::newRow("APE: a picture under another key keeps it")
            << "other.wv"
            << "t['TITLE'] = 'Old'\n"
               "t['COVER ART (MEDIA)'] = APEValue(b'cd.png\\0' + png, BINARY)\n"
               "f.save()\n"
            << int(TagItemType::Title) << "New"
            << QStringList{"COVER ART (MEDIA)=[cd.png]" + pngKey, "TITLE=[New]"};
    }

    void oneFieldChanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(int, itemType);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);

        if (const QString missing = missingTool(name); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString path = makeFile(name, script);
        QVERIFY(!path.isEmpty());
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.tag(0)->setItemValue(itemType, value) >= 0);
            file.taggingSettings.edit().updateTaggingDate = false;
            file.writeTags(0);
        }
        const QString suffix = QFileInfo(name).suffix();
        QStringList actual = dump(path, suffix == u"m4a" ? "mp4" : "ape");
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
    }

    // Every format as mutagen tags it, saved without a change twice: the second save writes
    // the bytes of the first. The tagging date, which changes by design, is not written; each
    // save runs as if in a program of its own (another order of hashed containers).
    void savedTwiceWithoutChange_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");

        const QString id3 = "t.add(TIT2(encoding=3, text=['Title']))\n"
                            "t.add(TPE1(encoding=3, text=['Artist']))\n"
                            "t.add(TALB(encoding=3, text=['Album']))\n"
                            "t.add(TRCK(encoding=3, text=['3/12']))\n"
                            "t.add(TDRC(encoding=3, text=['2020-05-17']))\n"
                            "t.add(TCON(encoding=3, text=['Rock']))\n"
                            "t.add(COMM(encoding=3, lang='eng', desc='', text=['A comment']))\n"
                            "t.add(TXXX(encoding=3, desc='My Field', text=['one']))\n"
                            "t.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=png))\n"
                            "f.save()\n";
        const QString vorbis = "t['TITLE'] = ['Title']\n"
                               "t['ARTIST'] = ['Artist One', 'Artist Two']\n"
                               "t['ALBUM'] = ['Album']\n"
                               "t['TRACKNUMBER'] = ['3']\n"
                               "t['DATE'] = ['2020-05-17']\n"
                               "t['COMMENT'] = ['A comment']\n"
                               "t['MY FIELD'] = ['one', 'two']\n";
        const QString flacPicture = "p = Picture()\n"
                                    "p.type, p.mime, p.data = 3, 'image/png', png\n"
                                    "f.add_picture(p)\n";
        const QString ape = "t['Title'] = 'Title'\n"
                            "t['Artist'] = 'Artist One\\0Artist Two'\n"
                            "t['Album'] = 'Album'\n"
                            "t['Track'] = '3/12'\n"
                            "t['Year'] = '2020'\n"
                            "t['My Field'] = 'one\\0two'\n"
                            "t['Cover Art (Front)'] = APEValue(b'cover.jpg\\0' + jpg, BINARY)\n";

        QTest::newRow("MP3, ID3v2.4") << "twice.mp3" << id3;
        QTest::newRow("MP3, APE tag")
            << "twice-ape.mp3"
            << "f.save()\n"
               "a = APEv2()\n"
               "a['Title'], a['Artist'], a['Album'], a['Track'] = 'Title', 'Artist', 'Album', '3'\n"
               "a['Cover Art (Front)'] = APEValue(b'cover.jpg\\0' + jpg, BINARY)\n"
               "a.save(sys.argv[1])\n";
        QTest::newRow("FLAC") << "twice.flac" << vorbis + flacPicture + "f.save()\n";
        QTest::newRow("Ogg Vorbis") << "twice.ogg" << vorbis + "f.save()\n";
        QTest::newRow("Opus") << "twice.opus" << vorbis + "f.save()\n";
        QTest::newRow("M4A")
            << "twice.m4a"
            << "t['\\xa9nam'], t['\\xa9ART'], t['\\xa9alb'] = ['Title'], ['Artist One'], ['Album']\n"
               "t['trkn'], t['\\xa9day'], t['\\xa9cmt'] = [(3, 12)], ['2020-05-17'], ['A comment']\n"
               "t['----:com.apple.iTunes:ARTISTS'] = [MP4FreeForm(b'Artist One'), MP4FreeForm(b'Artist "
               "Two')]\n"
               "t['----:com.apple.iTunes:My Field'] = [MP4FreeForm(b'one'), MP4FreeForm(b'two')]\n"
               "t['----:com.apple.iTunes:iTunNORM'] = [MP4FreeForm(b' 00000100 00000200')]\n"
               "t['covr'] = [MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)]\n"
               "f.save()\n";
        QTest::newRow("WMA")
            << "twice.wma"
            << "picture = b'\\x03' + struct.pack('<I', len(png)) + 'image/png\\0'.encode('utf-16-le')"
               " + '\\0'.encode('utf-16-le') + png\n"
               "for key, value in [('Title', 'Title'), ('Author', 'Artist One'), ('WM/AlbumTitle', "
               "'Album'),\n"
               "                   ('WM/Year', '2020'), ('Custom Thing', 'x'), ('WM/ARTISTS', 'Artist "
               "One'),\n"
               "                   ('WM/Genre', 'Rock'), ('Other', 'y')]:\n"
               "    t[key] = [value]\n"
               "t['WM/ARTISTS'] = ['Artist One', 'Artist Two']\n"
               "t['WM/TrackNumber'] = [ASFDWordAttribute(3)]\n"
               "t['WM/IsCompilation'] = [ASFBoolAttribute(True)]\n"
               "t['WM/Picture'] = [ASFByteArrayAttribute(picture)]\n"
               "f.save()\n";
        QTest::newRow("WAV, ID3 chunk") << "twice.wav" << id3;
        QTest::newRow("AIFF, ID3 chunk") << "twice.aiff" << id3;
        QTest::newRow("WavPack, APE tag") << "twice.wv" << ape + "f.save()\n";
    }

    void savedTwiceWithoutChange()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        if (const QString missing = missingTool(name); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QString md5;
        const QString path = makeFile(name, script, &md5);
        QVERIFY(!path.isEmpty());
        QVERIFY2(md5.startsWith(QLatin1String("MD5=")), qPrintable(md5));

        QByteArray saved[2];
        for (QByteArray &bytes : saved) {
            QHashSeed::resetRandomGlobalSeed();
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            file.taggingSettings.edit().updateTaggingDate = false;
            file.writeTags(0);
            bytes = fileBytes(path);
        }
        QVERIFY(!saved[0].isEmpty());
        QVERIFY2(saved[1] == saved[0], qPrintable(name + QStringLiteral(" changed at the second save")));
        QCOMPARE(audioMd5(path), md5);
    }

    // A track and a date in the file's own tag beside another program's ID3v1 tag that holds
    // others: a save of the genre alone leaves the own tag's entries as they were, a text the
    // field cannot take included (no ID3v1 value joins them, none is written twice, and another
    // reader shows no ID3v1 value in their place); a field the own tag did not hold takes the
    // value the table shows.
    void numbersKeepTheirOwnTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        // The own tag's entries after the save (see numbersScript).
        QTest::addColumn<QStringList>("entries");
        // "track=..." and "date=..." as ffprobe and exiftool show them; none: not asked.
        QTest::addColumn<QStringList>("shown");

        // ID3v1: a year and a track that differ from the own tag's.
        const QString v1 =
            "def v1(year, track):\n"
            "    d = open(sys.argv[1], 'rb').read()\n"
            "    d += b'TAG' + bytes(90) + year.ljust(4, b'\\0') + bytes(29) + bytes([track, 255])\n"
            "    open(sys.argv[1], 'wb').write(d)\n";
        // Mutagen writes only dates into TDRC: the text goes in by hand, at the same length.
        const QString circa = "d = open(sys.argv[1], 'rb').read().replace(b'1970-01-01', b'circa 1970', 1)\n"
                              "open(sys.argv[1], 'wb').write(d)\n";
        const QString id3 = "t.add(TRCK(encoding=3, text=['A1']))\n"
                            "t.add(TDRC(encoding=3, text=['1970-01-01']))\n";
        const QStringList odd{"date=circa 1970", "track=A1"};
        QTest::newRow("MP3, ID3v2.4: a track and a date that do not parse")
            << "own24.mp3" << v1 + id3 + "f.save(v2_version=4, v1=0)\n" + circa + "v1(b'1971', 5)\n"
            << QStringList{"TRCK=A1", "TDRC=circa 1970"} << odd;
        QTest::newRow("MP3, ID3v2.4: another track")
            << "other24.mp3"
            << v1 + "t.add(TRCK(encoding=3, text=['7']))\nf.save(v2_version=4, v1=0)\nv1(b'', 5)\n"
            << QStringList{"TRCK=7"} << QStringList{"track=7"};
        const QString id3v23 = v1
            + "t.add(TRCK(encoding=3, text=['A1']))\n"
              "t.add(TYER(encoding=1, text=['circa 1970']))\n"
              "f.save(v2_version=3, v1=0)\n"
              "v1(b'1971', 5)\n";
        QTest::newRow("MP3, ID3v2.3: a track and a year that do not parse")
            << "own23.mp3" << id3v23 << QStringList{"TRCK=A1", "TYER=circa 1970"} << odd;
        // Another writer's two track frames become one that holds both values.
        QTest::newRow("MP3, ID3v2.3: two track frames")
            << "twice.mp3"
            << "def frame(i, text):\n"
               "    return i + struct.pack('>I', len(text) + 1) + b'\\0\\0\\0' + text\n"
               "frames = frame(b'TRCK', b'5') + frame(b'TRCK', b'A1')\n"
               "size = bytes((len(frames) >> s) & 127 for s in (21, 14, 7, 0))\n"
               "d = open(sys.argv[1], 'rb').read()\n"
               "open(sys.argv[1], 'wb').write(b'ID3\\3\\0\\0' + size + frames + d)\n"
            << QStringList{"TRCK=5|A1"} << QStringList();
        QTest::newRow("WAV, ID3 chunk")
            << "own.wav" << v1 + id3 + "f.save(v2_version=4)\n" + circa + "v1(b'1971', 5)\n"
            << QStringList{"TRCK=A1", "TDRC=circa 1970"} << odd;
        QTest::newRow("AIFF, ID3 chunk")
            << "own.aiff" << v1 + id3 + "f.save(v2_version=4)\n" + circa + "v1(b'1971', 5)\n"
            << QStringList{"TRCK=A1", "TDRC=circa 1970"} << odd;
        const QString vorbis = v1
            + "t['TRACKNUMBER'] = 'A1'\n"
              "t['DATE'] = 'circa 1970'\n"
              "f.save()\n"
              "v1(b'1971', 5)\n";
        QTest::newRow("FLAC") << "own.flac" << vorbis << QStringList{"TRACKNUMBER=A1", "DATE=circa 1970"}
                              << odd;
        // The ID3v1 year stands where the own tag held no date.
        QTest::newRow("FLAC: another track")
            << "other.flac" << v1 + "t['TRACKNUMBER'] = '7'\nf.save()\nv1(b'1971', 5)\n"
            << QStringList{"TRACKNUMBER=7", "DATE=1971"} << QStringList{"date=1971", "track=7"};
        const QString ape = v1
            + "t['Track'] = 'A1'\n"
              "t['Year'] = 'circa 1970'\n"
              "f.save()\n"
              "v1(b'1971', 5)\n";
        QTest::newRow("WavPack, APE") << "own.wv" << ape << QStringList{"Track=A1", "Year=circa 1970"} << odd;
        const QString mp4 = v1
            + "t['trkn'] = [(7, 0)]\n"
              "t['\\xa9day'] = ['circa 1970']\n"
              "f.save()\n"
              "v1(b'1971', 5)\n";
        QTest::newRow("M4A") << "own.m4a" << mp4 << QStringList{"trkn=7/0", "\u00A9day=circa 1970"}
                             << QStringList{"date=circa 1970", "track=7"};
        const QString asf = v1
            + "t['WM/TrackNumber'] = ['A1']\n"
              "t['WM/Year'] = ['circa 1970']\n"
              "f.save()\n"
              "v1(b'1971', 5)\n";
        QTest::newRow("WMA") << "own.wma" << asf << QStringList{"WM/TrackNumber=A1", "WM/Year=circa 1970"}
                             << odd;
    }

    void numbersKeepTheirOwnTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, shown);
        if (const QString missing = missingTool(name); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        if (!hasTool(QStringLiteral("exiftool")))
            MELO_SKIP_TOOL("exiftool is not installed (scripts/setup installs it)");
        const QString path = makeFile(name, "from mutagen.id3 import TYER\n" + script);
        QVERIFY(!path.isEmpty());
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.isReadWhole());
            setField(file.tag(0), TagItemType::Genre);
            file.writeTags(0);
        }
        QByteArray out;
        QByteArray errors;
        QVERIFY2(run(python, {"-c", QString::fromLatin1(numbersScript), path}, &out, &errors),
                 errors.constData());
        QStringList found = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        found.sort();
        entries.sort();
        QCOMPARE(found, entries);
        if (!shown.isEmpty())
            QCOMPARE(shownNumbers(path), shown);
    }

    // An MP3 whose ID3v2.3 tag holds a year and a release date, beside an APE tag whose date
    // is a longer form of that year: a save of the title keeps the release date frame, which
    // belongs to a field nobody set.
    void releaseDateKeptBesideLongerApeDate()
    {
        if (const QString missing = missingTool(QStringLiteral("x.mp3")); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString path = makeFile(QStringLiteral("tdrl.mp3"),
                                      "from mutagen.id3 import TYER, TDRL\n"
                                      "t.add(TIT2(encoding=3, text=['T1']))\n"
                                      "t.add(TYER(encoding=3, text=['2001']))\n"
                                      "t.add(TDRL(encoding=3, text=['2003']))\n"
                                      "f.save(v2_version=3)\n"
                                      "a = APEv2()\n"
                                      "a['Year'] = '2001-05-03'\n"
                                      "a.save(sys.argv[1])\n");
        QVERIFY(!path.isEmpty());
        QCOMPARE(mutagenTags(path, MutagenView::File).value(QStringLiteral("TDRL")), QStringList{"2003"});
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.tag(0)->setItemValue(TagItemType::Title, QStringLiteral("T2")) >= 0);
            file.writeTags(0);
        }
        const QMap<QString, QStringList> tags = mutagenTags(path, MutagenView::File);
        QCOMPARE(tags.value(QStringLiteral("TIT2")), QStringList{"T2"});
        QCOMPARE(tags.value(QStringLiteral("TDRL")), QStringList{"2003"});
    }

    // Values the fields cannot take (a vinyl side's track "A1", a disc "Side B", a date
    // "circa 1970", a replay gain with a decimal comma, a compilation flag "yes"), as other
    // taggers leave them: a save of the genre alone keeps each as it was, and a save that sets
    // those fields writes the values set in their place.
    void unparsableValuesKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        // The texts the file holds, as mutagen (or, for RIFF INFO, ffprobe) reads them.
        QTest::addColumn<QStringList>("texts");
        // The fields the second save sets (see setField), and a text it writes.
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QString>("written");
        using namespace TagItemType;
        const QList<int> numbers{TrackNumber, DiscNumber, ReleaseDate};

        const QStringList all{"A1", "Side B", "circa 1970"};
        const QString id3 = "t.add(TRCK(encoding=3, text=['A1']))\n"
                            "t.add(TPOS(encoding=3, text=['Side B']))\n";
        // Mutagen writes only dates into TDRC: the text goes in by hand, at the same length.
        const QString id3v24 = id3
            + "t.add(TDRC(encoding=3, text=['1970-01-01']))\n"
              "f.save(v2_version=4)\n"
              "d = open(sys.argv[1], 'rb').read().replace(b'1970-01-01', b'circa 1970', 1)\n"
              "open(sys.argv[1], 'wb').write(d)\n";
        QTest::newRow("MP3, ID3v2.4") << "odd24.mp3" << id3v24 << all << numbers << "1970";
        const QString id3v23 = id3 + "t.add(TYER(encoding=1, text=['circa 1970']))\nf.save(v2_version=3)\n";
        QTest::newRow("MP3, ID3v2.3") << "odd23.mp3" << id3v23 << all << numbers << "1970";
        // Saved as version 2.3, as the format's tag is written.
        QTest::newRow("WAV, ID3 chunk") << "odd.wav" << id3v23 << all << numbers << "1970";
        QTest::newRow("AIFF, ID3 chunk") << "odd.aiff" << id3v24 << all << numbers << "1970";
        const QString vorbis = "t['TRACKNUMBER'] = 'A1'\n"
                               "t['DISCNUMBER'] = 'Side B'\n"
                               "t['DATE'] = 'circa 1970'\n"
                               "f.save()\n";
        QTest::newRow("FLAC") << "odd.flac" << vorbis << all << numbers << "1970";
        QTest::newRow("Ogg Vorbis") << "odd.ogg" << vorbis << all << numbers << "1970";
        QTest::newRow("WavPack, APE") << "odd.wv"
                                      << "t['Track'] = 'A1'\n"
                                         "t['Disc'] = 'Side B'\n"
                                         "t['Year'] = 'circa 1970'\n"
                                         "f.save()\n"
                                      << all << numbers << "1970";
        QTest::newRow("M4A, date and free-form track")
            << "odd.m4a"
            << "t['\\xa9day'] = ['circa 1970']\n"
               "t['----:com.apple.iTunes:TRACKNUMBER'] = "
               "[MP4FreeForm(b'A1')]\n"
               "f.save()\n"
            << QStringList{"A1", "circa 1970"} << numbers << "1970";
        QTest::newRow("WMA") << "odd.wma"
                             << "t['WM/TrackNumber'] = ['A1']\n"
                                "t['WM/PartOfSet'] = ['Side B']\n"
                                "t['WM/Year'] = ['circa 1970']\n"
                                "f.save()\n"
                             << all << numbers << "1970";
        // Mutagen writes no INFO list: it is put in by hand.
        QTest::newRow("WAV, RIFF INFO")
            << "odd-info.wav"
            << "def field(i, v):\n"
               "    v = v.encode() + b'\\0'\n"
               "    return i + struct.pack('<I', len(v)) + v + b'\\0' * (len(v) % 2)\n"
               "info = b'INFO' + field(b'ITRK', 'A1') + field(b'ICRD', 'circa 1970')\n"
               "d = open(sys.argv[1], 'rb').read() + b'LIST' + struct.pack('<I', len(info)) + info\n"
               "d = d[:4] + struct.pack('<I', len(d) - 8) + d[8:]\n"
               "open(sys.argv[1], 'wb').write(d)\n"
            << QStringList{"A1", "circa 1970"} << numbers << "1970";

        // A disc without its count, as another tagger left it, in the ID3v2.3 forms a save writes.
        const QString emptyCount = "t.add(TPOS(encoding=3, text=['1/']))\nf.save(v2_version=3)\n";
        QTest::newRow("MP3, ID3v2.3: a disc with an empty count")
            << "disc23.mp3" << emptyCount << QStringList{"1/"} << QList<int>{DiscNumber} << "2";
        QTest::newRow("AIFF, ID3 chunk: a disc with an empty count")
            << "disc.aiff" << emptyCount << QStringList{"1/"} << QList<int>{DiscNumber} << "2";

        // Replay gain texts that hold no number, or 0 (which the adjustment holds as none), a
        // compilation flag and a language that are no codes. MP4 and WMA keep such texts under
        // names of their own, which no adjustment is written to.
        const QStringList odd{"-3,2 dB", "x", "0.00 dB", "yes", "xx"};
        const QList<int> parsed{VolumeAdjustment, PartOfCompilation, Language};
        const QString gains = "t.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text=['-3,2 dB']))\n"
                              "t.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_PEAK', text=['x']))\n"
                              "t.add(TXXX(encoding=3, desc='REPLAYGAIN_ALBUM_GAIN', text=['0.00 dB']))\n"
                              "t.add(TCMP(encoding=3, text=['yes']))\n"
                              "t.add(TLAN(encoding=3, text=['xx']))\n";
        QTest::newRow("MP3, ID3v2.4: replay gain, compilation, language")
            << "gain24.mp3" << gains + "f.save(v2_version=4)\n"
            << odd << parsed << "-5.00 dB";
        QTest::newRow("MP3, ID3v2.3: replay gain, compilation, language")
            << "gain23.mp3" << gains + "f.save(v2_version=3)\n"
            << odd << parsed << "-5.00 dB";
        QTest::newRow("AIFF, ID3 chunk: replay gain, compilation, language")
            << "gain.aiff" << gains + "f.save(v2_version=3)\n"
            << odd << parsed << "-5.00 dB";
        const QString vorbisGains = "t['REPLAYGAIN_TRACK_GAIN'] = '-3,2 dB'\n"
                                    "t['REPLAYGAIN_TRACK_PEAK'] = 'x'\n"
                                    "t['REPLAYGAIN_ALBUM_GAIN'] = '0.00 dB'\n"
                                    "t['COMPILATION'] = 'yes'\n"
                                    "t['LANGUAGE'] = 'xx'\n"
                                    "f.save()\n";
        QTest::newRow("FLAC: replay gain, compilation, language")
            << "gain.flac" << vorbisGains << odd << parsed << "-5.00 dB";
        QTest::newRow("Ogg Vorbis: replay gain, compilation, language")
            << "gain.ogg" << vorbisGains << odd << parsed << "-5.00 dB";
        QTest::newRow("Opus: replay gain, compilation, language")
            << "gain.opus" << vorbisGains << odd << parsed << "-5.00 dB";
        QTest::newRow("WavPack, APE: replay gain, compilation, language")
            << "gain.wv"
            << "t['REPLAYGAIN_TRACK_GAIN'] = '-3,2 dB'\n"
               "t['REPLAYGAIN_TRACK_PEAK'] = 'x'\n"
               "t['REPLAYGAIN_ALBUM_GAIN'] = '0.00 dB'\n"
               "t['Compilation'] = 'yes'\n"
               "t['Language'] = 'xx'\n"
               "f.save()\n"
            << odd << parsed << "-5.00 dB";
    }

    void unparsableValuesKept()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, fields);
        QFETCH(QString, written);
        if (const QString missing = missingTool(name); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString path = makeFile(name, "from mutagen.id3 import TPOS, TYER, TCMP, TLAN\n" + script);
        QVERIFY(!path.isEmpty());
        // Every text another reader finds in the file.
        const auto stored = [&] {
            // Mutagen reads no RIFF INFO, and ID3v2 dates only as dates.
            QStringList found = ffprobe(path).tags.values();
            const QMap<QString, QStringList> tags = mutagenTags(path, MutagenView::File);
            for (const QStringList &values : tags)
                found += values;
            return found;
        };
        const QStringList before = stored();
        for (const QString &text : std::as_const(texts))
            QVERIFY2(before.contains(text), qPrintable(text + QStringLiteral(" was not written by the test")));

        const auto save = [&](const QList<int> &types) {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.isReadWhole());
            for (const int type : types)
                setField(file.tag(0), type);
            file.writeTags(0);
        };
        save({TagItemType::Genre});
        QStringList found = stored();
        // Neither reads a year frame that holds no year from a WAV file's ID3 chunk: there it
        // is looked for in the bytes, in either text encoding of version 2.3.
        const QByteArray bytes = fileBytes(path);
        for (const QString &text : std::as_const(texts)) {
            const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            QVERIFY2(found.contains(text) || bytes.contains(text.toLatin1()) || bytes.contains(utf16),
                     qPrintable(text + QStringLiteral(" is gone: ") + found.join(u'|')));
        }
        QVERIFY2(found.contains(u"Jazz"), qPrintable(found.join(u'|')));
        // exiftool finds each text too, as it lies in the file; it reads no APE tag of a
        // WavPack file.
        if (hasTool(QStringLiteral("exiftool")) && !name.endsWith(u".wv")) {
            const QStringList shown = exiftoolTexts(path);
            for (const QString &text : std::as_const(texts))
                QVERIFY2(shown.contains(text),
                         qPrintable(text + QStringLiteral(" is not shown by exiftool: ") + shown.join(u'|')));
        }

        save(fields);
        found = stored();
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!found.contains(text),
                     qPrintable(text + QStringLiteral(" stays beside the value set: ") + found.join(u'|')));
        QVERIFY2(found.contains(written), qPrintable(found.join(u'|')));
    }
};

QTEST_GUILESS_MAIN(TestKeptValues)
#include "tst_keptvalues.moc"
