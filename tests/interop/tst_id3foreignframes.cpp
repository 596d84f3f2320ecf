// ID3v2.4 frames as other taggers and encoders leave them (lame, then python3-mutagen at test
// time): saved with the album changed, then again without a change, in the default ID3v2.3.
// mutagen reads every frame back as it lies in the file, and the save without a change gives
// the bytes of the one before.

#include <QtTest>

#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QHashSeed>
#include <QTemporaryDir>

using namespace interop;

namespace {

// Runs before every tagging script: t is the emptied ID3 tag of the MP3 file in argv[1].
const char *const prologue = R"PY(
import sys
import mutagen
from mutagen.id3 import Frames as F
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
t = f.tags
t.clear()
)PY";

// One line per frame as mutagen finds it in the file, untranslated (2.3 frames stay 2.3
// frames): its key, then the frame without its text encoding.
const char *const dumpScript = R"PY(
import sys, re
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print('version=2.%d' % t.version[1])
for key in t.keys():
    print(key + '=' + re.sub(r'encoding=<Encoding\.\w+: \d+>, ', '', repr(t[key])))
)PY";

} // namespace

class TestId3ForeignFrames : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_source;

    static QStringList dump(const QString &path)
    {
        QByteArray out;
        QByteArray errors;
        if (!run(python, {"-c", QString::fromLatin1(dumpScript), path}, &out, &errors))
            return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
        QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // Reads and writes the file as the program does, the album set when one is given, in the
    // ID3v2 version given (the default 2.3 unless one is).
    static void save(const QString &path, const QString &album = QString(), int version = 0)
    {
        // Each save runs as if in a program of its own (another order of hashed containers).
        QHashSeed::resetRandomGlobalSeed();
        AudioFile file(path);
        file.readTags(0, true);
        QVERIFY(file.tag(0));
        if (!album.isNull())
            QVERIFY(file.tag(0)->setItemValue(TagItemType::Album, album) >= 0);
        file.taggingSettings.edit().updateTaggingDate = false;
        if (version != 0)
            file.taggingSettings.edit().id3v2.version = version;
        file.writeTags(0);
    }

    // What exiftool reads of the ID3v2 tag, "group:name=value" a line.
    static QStringList exiftoolLines(const QString &path)
    {
        QByteArray out;
        if (!run(QStringLiteral("exiftool"), {"-args", "-a", "-G1", path}, &out))
            return {QStringLiteral("<exiftool failed>")};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("-ID3v2")))
                lines.append(line.mid(1));
        }
        return lines;
    }

    // An MP3 file of the tone whose ID3 tag the script, run after the prologue, makes.
    void makeTagged(const QString &path, const QString &script) const
    {
        QFile::remove(path);
        QByteArray errors;
        QVERIFY2(run("lame", {"--quiet", m_source, path}, nullptr, &errors), errors.constData());
        QVERIFY2(run(python, {"-c", QString::fromLatin1(prologue) + script, path}, nullptr, &errors),
                 errors.constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Language codes are looked up in the tables of the core package, as the program does.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
        if (!hasTool(QStringLiteral("ffmpeg")))
            return;
        m_source = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2", "-ar",
                     "44100", m_source}));
    }

    // Every test here makes its files with ffmpeg and lame and reads them with mutagen.
    void init()
    {
        if (m_source.isEmpty())
            MELO_SKIP_TOOL("ffmpeg is not installed (scripts/setup installs it)");
        if (!hasMutagen())
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        if (!hasTool(QStringLiteral("lame")))
            MELO_SKIP_TOOL("lame is not installed (scripts/setup installs it)");
    }

    void keptThroughSaves_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");

        const QString album = QStringLiteral("TALB=TALB(text=['Changed'])");
        const QString version = QStringLiteral("version=2.3");

        // The recording date in the year, day and time frames, one value each, and whole in
        // TDRC, as they hold no time without seconds; the release date, which 2.3 has no frame
        // for, in its 2.4 frame.
        QTest::newRow("recording and release date")
            << "t.add(F['TDRC'](encoding=3, text=['2024-01-15T10:30']))\n"
               "t.add(F['TDRL'](encoding=3, text=['2024-02-01']))\n"
            << QStringList{version,
                           album,
                           "TDAT=TDAT(text=['1501'])",
                           "TDRC=TDRC(text=['2024-01-15 10:30'])",
                           "TDRL=TDRL(text=['2024-02-01'])",
                           "TIME=TIME(text=['1030'])",
                           "TYER=TYER(text=['2024'])"};
        QTest::newRow("two recording dates")
            << "t.add(F['TDRC'](encoding=3, text=['2024-01-15T10:30', '2023']))\n"
            << QStringList{version,
                           album,
                           "TDAT=TDAT(text=['1501'])",
                           "TDRC=TDRC(text=['2024-01-15 10:30', '2023'])",
                           "TIME=TIME(text=['1030'])",
                           "TYER=TYER(text=['2024'])"};
        // A whole minute the year frames hold: TDRC is not needed.
        QTest::newRow("recording date to the minute")
            << "t.add(F['TDRC'](encoding=3, text=['2024-01-15T10:30:00']))\n"
            << QStringList{version, album, "TDAT=TDAT(text=['1501'])", "TIME=TIME(text=['1030'])",
                           "TYER=TYER(text=['2024'])"};
        // An original date keeps its precision.
        QTest::newRow("two original release dates")
            << "t.add(F['TDOR'](encoding=3, text=['2019-05-03', '2018']))\n"
            << QStringList{version, album, "TDOR=TDOR(text=['2019-05-03', '2018'])",
                           "TORY=TORY(text=['2019'])"};
        // Volume adjustment frames stay as they are, and replay gain texts beside them too:
        // neither form is added to the other.
        QTest::newRow("volume adjustments")
            << "t.add(F['RVA2'](desc='track', channel=1, gain=-6.5, peak=0.9))\n"
               "t.add(F['RVA2'](desc='album', channel=1, gain=-7.0, peak=0.95))\n"
               "t.add(F['RVA2'](desc='', channel=2, gain=1.0, peak=0.5))\n"
               "t.add(F['TXXX'](encoding=0, desc='REPLAYGAIN_TRACK_GAIN', text=['-6.5 dB']))\n"
            << QStringList{version,
                           album,
                           "RVA2:=RVA2(desc='', channel=2, gain=1.0, peak=0.5000000002328306)",
                           "RVA2:album=RVA2(desc='album', channel=1, gain=-7.0, peak=0.9500122074736339)",
                           "RVA2:track=RVA2(desc='track', channel=1, gain=-6.5, peak=0.8999938969034673)",
                           "TXXX:REPLAYGAIN_TRACK_GAIN=TXXX(desc='REPLAYGAIN_TRACK_GAIN', text=['-6.5 dB'])"};
        // Texts the fields cannot take stay as read: a replay gain with a decimal comma, a peak
        // that is no number, a gain of 0 (none to the adjustment), a compilation flag and a
        // language that are no codes.
        QTest::newRow("replay gain, compilation and language that do not parse")
            << "t.add(F['TXXX'](encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text=['-3,2 dB']))\n"
               "t.add(F['TXXX'](encoding=3, desc='REPLAYGAIN_TRACK_PEAK', text=['x']))\n"
               "t.add(F['TXXX'](encoding=3, desc='REPLAYGAIN_ALBUM_GAIN', text=['0.00 dB']))\n"
               "t.add(F['TCMP'](encoding=3, text=['yes']))\n"
               "t.add(F['TLAN'](encoding=3, text=['xx']))\n"
            << QStringList{version,
                           album,
                           "TCMP=TCMP(text=['yes'])",
                           "TLAN=TLAN(text=['xx'])",
                           "TXXX:REPLAYGAIN_ALBUM_GAIN=TXXX(desc='REPLAYGAIN_ALBUM_GAIN', text=['0.00 dB'])",
                           "TXXX:REPLAYGAIN_TRACK_GAIN=TXXX(desc='REPLAYGAIN_TRACK_GAIN', text=['-3,2 dB'])",
                           "TXXX:REPLAYGAIN_TRACK_PEAK=TXXX(desc='REPLAYGAIN_TRACK_PEAK', text=['x'])"};
        // A disc without its count reads as that disc, and stays in the text it was read in.
        QTest::newRow("disc with an empty count")
            << "t.add(F['TPOS'](encoding=3, text=['1/']))\n"
            << QStringList{version, album, "TPOS=TPOS(text=['1/'])"};
        QTest::newRow("time stamp units")
            << "t.add(F['ETCO'](format=2, events=[(3, 1000), (4, 25000)]))\n"
               "t.add(F['SYLT'](encoding=3, lang='eng', format=1, type=1, desc='', text=[('a', 10), ('b', "
               "20)]))\n"
            << QStringList{
                   version, album, "ETCO=ETCO(format=2, events=[(3, 1000), (4, 25000)])",
                   "SYLT::eng=SYLT(lang='eng', format=1, type=1, desc='', text=[('a', 10), ('b', 20)])"};
        QTest::newRow("several addresses")
            << "t.add(F['WCOM'](url='http://shop.example/a'))\n"
               "t.add(F['WCOM'](url='http://shop.example/b'))\n"
               "t.add(F['WOAR'](url='http://artist.example/one'))\n"
               "t.add(F['WOAR'](url='http://artist.example/two'))\n"
            << QStringList{version,
                           album,
                           "WCOM:http://shop.example/a=WCOM(url='http://shop.example/a')",
                           "WCOM:http://shop.example/b=WCOM(url='http://shop.example/b')",
                           "WOAR:http://artist.example/one=WOAR(url='http://artist.example/one')",
                           "WOAR:http://artist.example/two=WOAR(url='http://artist.example/two')"};
        QTest::newRow("grouping alone")
            << "t.add(F['GRP1'](encoding=3, text=['Grouping']))\n"
            << QStringList{version, album, "GRP1=GRP1(text=['Grouping'])"};
        // Musician credits keep their frame beside the involved people; a mood keeps its slash.
        QTest::newRow("musician credits and a mood")
            << "t.add(F['TIPL'](encoding=3, people=[['producer', 'P'], ['design', 'D']]))\n"
               "t.add(F['TMCL'](encoding=3, people=[['guitar', 'G']]))\n"
               "t.add(F['TMOO'](encoding=3, text=['AC/DC; live']))\n"
            << QStringList{version, album, "IPLS=IPLS(people=[['design', 'D'], ['producer', 'P']])",
                           "TMCL=TMCL(people=[['guitar', 'G']])", "TMOO=TMOO(text=['AC/DC; live'])"};
        // A podcast address in a URL frame without encoding byte stays so; a signature and an
        // object without data are kept.
        QTest::newRow("podcast address, signature, object without data")
            << "t.add(F['PCST'](value=0))\n"
               "t.add(F['WFED'](url='http://feed.example/rss'))\n"
               "t.add(F['SIGN'](group=0x80, sig=b'\\x01\\x02'))\n"
               "t.add(F['GEOB'](encoding=3, mime='text/plain', filename='a.txt', desc='empty', data=b''))\n"
            << QStringList{version,
                           album,
                           "GEOB:empty=GEOB(mime='text/plain', filename='a.txt', desc='empty', data=b'')",
                           "PCST=PCST(value=0)",
                           "SIGN:128:\x01\x02=SIGN(group=128, sig=b'\\x01\\x02')",
                           "WFED=WFED(url='http://feed.example/rss')"};
        QTest::newRow("grouping and content group")
            << "t.add(F['GRP1'](encoding=3, text=['Grouping']))\n"
               "t.add(F['TIT1'](encoding=3, text=['Content group']))\n"
            << QStringList{version, album, "GRP1=GRP1(text=['Grouping'])",
                           "TIT1=TIT1(text=['Content group'])"};
        // A text keeps the spaces at its ends, in a frame of its own and in a user text.
        QTest::newRow("spaces at the ends")
            << "t.add(F['TIT2'](encoding=3, text=[' Title ']))\n"
               "t.add(F['TCOP'](encoding=3, text=['\\tCopyright  ']))\n"
               "t.add(F['TXXX'](encoding=3, desc='Note', text=[' note']))\n"
            << QStringList{version, album, "TIT2=TIT2(text=[' Title '])", "TCOP=TCOP(text=['\\tCopyright  '])",
                           "TXXX:Note=TXXX(desc='Note', text=[' note'])"};
        // Frames kept as read whose texts are in an encoding 2.3 lacks: the texts go over into
        // UTF-16, the other fields stay.
        QTest::newRow("commercial and ownership frames in UTF-8 and UTF-16BE")
            << "t.add(F['COMR'](encoding=3, price='USD9.99', valid_until='20251231', contact='http://s.example',"
               " format=1, seller='S\\u00e9ller', desc='D\\u00e9scription', mime='image/png', logo=b'\\x89PNG'))\n"
               "t.add(F['OWNE'](encoding=2, price='EUR1.00', date='20240101', seller='\\u00d8wner'))\n"
            << QStringList{version, album,
                           // mutagen names a COMR frame by its bytes: the texts now in UTF-16.
                           QStringLiteral("COMR:")
                               + QString::fromLatin1(QByteArray::fromHex(
                                   "01555344392e3939003230323531323331687474703a2f2f732e6578616d706c650001fffe5300e9006c"
                                   "006c00650072000000fffe4400e90073006300720069007000740069006f006e000000696d6167652f70"
                                   "6e670089504e47"))
                               + QString::fromUtf8("=COMR(price='USD9.99', valid_until='20251231', contact="
                                                   "'http://s.example', format=1, seller='S\u00e9ller', desc="
                                                   "'D\u00e9scription', mime='image/png', logo=b'\\x89PNG')"),
                           QString::fromUtf8("OWNE=OWNE(price='EUR1.00', date='20240101', seller='\u00d8wner')")};
        // Kept as the other frames of 2.4 alone are.
        QTest::newRow("equalisation")
            << "t.add(F['EQU2'](method=1, desc='', adjustments=[(100.0, -2.5), (1000.0, 1.0)]))\n"
               "t.add(F['TSST'](encoding=3, text=['Disc one']))\n"
            << QStringList{version, album,
                           "EQU2:=EQU2(method=1, desc='', adjustments=[(100.0, -2.5), (1000.0, 1.0)])",
                           "TSST=TSST(text=['Disc one'])"};
    }

    // A save of another field keeps each frame under the name, in the text and the language it
    // was read in, also in a tag whose header flags an extended header or unsynchronisation
    // (made by editing mutagen's header), and whatever version is written: a 2.3 tag's mood in
    // its user text (2.3 has no TMOO), a 2.4 tag's TMOO beside a user text "MOOD" apart from it,
    // an iTunes comment in its language "XXX". mutagen, ffprobe and exiftool read each back.
    void othersFindWhatTheyStored_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("version"); // written; 0 for the default 2.3
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("probed");   // ffprobe's tags, as "name=value"
        QTest::addColumn<QStringList>("exiftool"); // exiftool's lines
        const QString album = QStringLiteral("TALB=TALB(text=['Changed'])");
        // Sets header flags, with the extended header's bytes put in behind the header.
        const QString flags = QStringLiteral(
            "def flag(bits, extended=b''):\n"
            "    d = bytearray(open(sys.argv[1], 'rb').read())\n"
            "    size = (d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9]) + len(extended)\n"
            "    d[5] |= bits\n"
            "    d[6:10] = bytes([size >> 21 & 0x7f, size >> 14 & 0x7f, size >> 7 & 0x7f, size & 0x7f])\n"
            "    d[10:10] = extended\n"
            "    open(sys.argv[1], 'wb').write(bytes(d))\n");
        const QString mood = QStringLiteral("t.add(F['TXXX'](encoding=3, desc='MOOD', text=['calm']))\n");
        const QString moodFrame = QStringLiteral("TXXX:MOOD=TXXX(desc='MOOD', text=['calm'])");
        QTest::newRow("2.3: mood and disc subtitle in user texts")
            << mood
                + "t.add(F['TXXX'](encoding=3, desc='SETSUBTITLE', text=['Disc one']))\n"
                  "f.save(v2_version=3)\n"
            << 0
            << QStringList{"version=2.3", album, moodFrame,
                           "TXXX:SETSUBTITLE=TXXX(desc='SETSUBTITLE', text=['Disc one'])"}
            << QStringList{"mood=calm", "setsubtitle=Disc one"}
            << QStringList{"ID3v2_3:UserDefinedText=(MOOD) calm",
                           "ID3v2_3:UserDefinedText=(SETSUBTITLE) Disc one"};
        const QString both =
            "t.add(F['TMOO'](encoding=3, text=['Happy']))\n" + mood + "f.save(v2_version=4)\n";
        QTest::newRow("2.4: mood frame and user text, written as 2.4")
            << both << 4 << QStringList{"version=2.4", album, "TMOO=TMOO(text=['Happy'])", moodFrame}
            << QStringList{"mood=calm", "tmoo=Happy"}
            << QStringList{"ID3v2_4:Mood=Happy", "ID3v2_4:UserDefinedText=(MOOD) calm"};
        QTest::newRow("2.4: mood frame and user text, written as 2.3")
            << both << 0 << QStringList{"version=2.3", album, "TMOO=TMOO(text=['Happy'])", moodFrame}
            << QStringList{"mood=calm", "tmoo=Happy"} << QStringList{"ID3v2_3:UserDefinedText=(MOOD) calm"};

        const QString numbers = QStringLiteral("t.add(F['TRCK'](encoding=3, text=['03/12']))\n"
                                               "t.add(F['TPOS'](encoding=3, text=['01/02']))\n"
                                               "t.add(F['TBPM'](encoding=3, text=['0120']))\n");
        const QStringList numberFrames{album, "TBPM=TBPM(text=['0120'])", "TPOS=TPOS(text=['01/02'])",
                                       "TRCK=TRCK(text=['03/12'])"};
        const QStringList probedNumbers{"track=03/12", "disc=01/02", "tbpm=0120"};
        const QStringList shownNumbers{"ID3v2_3:Track=03/12", "ID3v2_3:PartOfSet=01/02",
                                       "ID3v2_3:BeatsPerMinute=0120"};
        const struct {
            const char *name;
            int version;
            const char *edit;
        } headers[] = {
            {"2.3 unsynchronised", 3, "flag(0x80)\n"},
            {"2.3 with an extended header", 3, "flag(0x40, b'\\0\\0\\0\\x06' + b'\\0' * 6)\n"},
            {"2.4 unsynchronised", 4, "flag(0x80)\n"},
            {"2.4 with an extended header", 4, "flag(0x40, b'\\0\\0\\0\\x06\\x01\\0')\n"},
        };
        for (const auto &header : headers) {
            QTest::newRow(QByteArray("numbers of a tag ") + header.name)
                << numbers + QStringLiteral("f.save(v2_version=%1)\n").arg(header.version) + flags
                    + QString::fromLatin1(header.edit)
                << 0 << QStringList{"version=2.3"} + numberFrames << probedNumbers << shownNumbers;
        }

        QTest::newRow("iTunes comment in the language XXX")
            << "t.add(F['COMM'](encoding=3, lang='XXX', desc='iTunNORM', text=['0000044E 00000000']))\n"
               "f.save(v2_version=3)\n"
            << 0
            << QStringList{"version=2.3", album,
                           "COMM:iTunNORM:XXX=COMM(lang='XXX', desc='iTunNORM', text=['0000044E 00000000'])"}
            << QStringList{"itunnorm=0000044E 00000000"}
            << QStringList{"ID3v2_3:Comment-xxx=(iTunNORM) 0000044E 00000000"};
    }
    void othersFindWhatTheyStored()
    {
        QFETCH(QString, script);
        QFETCH(int, version);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, probed);
        QFETCH(QStringList, exiftool);
        if (!hasTool(QStringLiteral("exiftool")))
            MELO_SKIP_TOOL("exiftool is not installed (scripts/setup installs it)");
        expected.sort();
        const QString path = m_dir.filePath(QStringLiteral("stored %1.mp3").arg(QTest::currentDataTag()));
        makeTagged(path, script);
        if (QTest::currentTestFailed())
            return;
        save(path, QStringLiteral("Changed"), version);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dump(path), expected);
        const ProbeResult probe = ffprobe(path);
        QVERIFY(probe.ok);
        QStringList tags;
        for (auto it = probe.tags.cbegin(); it != probe.tags.cend(); ++it)
            tags.append(it.key() + u'=' + it.value());
        for (const QString &tag : std::as_const(probed))
            QVERIFY2(tags.contains(tag), qPrintable(tag + QStringLiteral(" not in ") + tags.join(u'|')));
        const QStringList shown = exiftoolLines(path);
        for (const QString &line : std::as_const(exiftool))
            QVERIFY2(shown.contains(line), qPrintable(line + QStringLiteral(" not in ") + shown.join(u'|')));
        // A second save changes nothing.
        const QByteArray first = fileBytes(path);
        save(path, QString(), version);
        QVERIFY2(fileBytes(path) == first, "the save without a change wrote other bytes");
    }

    // A field set as "tagtool --set" does: every frame the field is read from gives way to the
    // frame written (mutagen finds the new value alone), a lyrics or comment text keeps its
    // frame's language and description, and the program reads back the value set.
    void editReplacesFramesOfField_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        const QString version = QStringLiteral("version=2.3");
        QTest::newRow("release date beside recording and original date")
            << "t.add(F['TDRC'](encoding=3, text=['1999-03-04']))\n"
               "t.add(F['TDOR'](encoding=3, text=['1990-06-01']))\n"
               "t.add(F['TDRL'](encoding=3, text=['1999-05-01']))\n"
               "f.save()\n"
            << int(TagItemType::ReleaseDate) << "2005"
            << QStringList{version, "TDOR=TDOR(text=['1990-06-01'])", "TORY=TORY(text=['1990'])",
                           "TYER=TYER(text=['2005'])"};
        // A mood stays in the frame it was read from, as a grouping does; a tag that held
        // none gets it where 2.3 readers look for it.
        QTest::newRow("mood in a user text")
            << "t.add(F['TXXX'](encoding=3, desc='Mood', text=['calm']))\nf.save(v2_version=3)\n"
            << int(TagItemType::Mood) << "tense"
            << QStringList{version, "TXXX:Mood=TXXX(desc='Mood', text=['tense'])"};
        QTest::newRow("mood frame") << "t.add(F['TMOO'](encoding=3, text=['calm']))\nf.save()\n"
                                    << int(TagItemType::Mood) << "tense"
                                    << QStringList{version, "TMOO=TMOO(text=['tense'])"};
        QTest::newRow("no mood before") << "t.add(F['TIT2'](encoding=3, text=['Title']))\nf.save()\n"
                                        << int(TagItemType::Mood) << "tense"
                                        << QStringList{version, "TIT2=TIT2(text=['Title'])",
                                                       "TXXX:MOOD=TXXX(desc='MOOD', text=['tense'])"};
        QTest::newRow("grouping beside content group")
            << "t.add(F['GRP1'](encoding=3, text=['Old grouping']))\n"
               "t.add(F['TIT1'](encoding=3, text=['Content group']))\n"
               "f.save()\n"
            << int(TagItemType::Grouping) << "New grouping"
            << QStringList{version, "TIT1=TIT1(text=['New grouping'])"};
        QTest::newRow("year that is no date")
            << "t.add(F['TYER'](encoding=0, text=['unknown']))\nf.save(v2_version=3)\n"
            << int(TagItemType::ReleaseDate) << "2005" << QStringList{version, "TYER=TYER(text=['2005'])"};
        QTest::newRow("number that is no number")
            << "t.add(F['TBPM'](encoding=3, text=['fast']))\nf.save()\n"
            << int(TagItemType::Bpm) << "120" << QStringList{version, "TBPM=TBPM(text=['120'])"};
        QTest::newRow("lyrics")
            << "t.add(F['USLT'](encoding=3, lang='eng', desc='Verse', text='Old words'))\nf.save()\n"
            << int(TagItemType::Lyrics) << "New words"
            << QStringList{version, "USLT:Verse:eng=USLT(lang='eng', desc='Verse', text='New words')"};
        // mutagen shows the ID3v1 tag's comment under a frame of its own.
        QTest::newRow("comment")
            << "t.add(F['COMM'](encoding=3, lang='deu', desc='Note', text=['Old note']))\nf.save()\n"
            << int(TagItemType::Comment) << "New note"
            << QStringList{
                   version, "COMM:Note:deu=COMM(lang='deu', desc='Note', text=['New note'])",
                   "COMM:ID3v1 Comment:eng=COMM(lang='eng', desc='ID3v1 Comment', text=['New note'])"};
    }
    void editReplacesFramesOfField()
    {
        QFETCH(QString, script);
        QFETCH(int, itemType);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        expected.sort();
        const QString path = m_dir.filePath(QStringLiteral("edit %1.mp3").arg(QTest::currentDataTag()));
        makeTagged(path, script);
        if (QTest::currentTestFailed())
            return;
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.tag(0)->setItemValues(itemType, {value}, false));
            file.taggingSettings.edit().updateTaggingDate = false;
            file.writeTags(0);
        }
        QCOMPARE(dump(path).join(u'\n'), expected.join(u'\n'));
        AudioFile reread(path);
        reread.readTags(0, true);
        QCOMPARE(reread.tag(0)->itemTexts(itemType), QStringList{value});
    }

    void keptThroughSaves()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        expected.sort();
        const QString path = m_dir.filePath(QStringLiteral("%1.mp3").arg(QTest::currentDataTag()));
        makeTagged(path, script + "f.save()\n");
        if (QTest::currentTestFailed())
            return;
        const QString md5 = audioMd5(path);
        QVERIFY2(md5.startsWith(QLatin1String("MD5=")), qPrintable(md5));

        save(path, QStringLiteral("Changed"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dump(path), expected);
        const QByteArray first = fileBytes(path);
        save(path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dump(path), expected);
        QVERIFY2(fileBytes(path) == first, "the save without a change wrote other bytes");
        QCOMPARE(audioMd5(path), md5);
    }
};

QTEST_GUILESS_MAIN(TestId3ForeignFrames)
#include "tst_id3foreignframes.moc"
