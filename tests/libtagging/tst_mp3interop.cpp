#include <QtTest>

#include "libcore/locale/localetables.h"
#include "libtagging/id3/id3v2settings.h"
#include "libtagging/model/tagtypeoption.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>

// An MP3 made by lame, tagged through AudioFile the way the program saves a file: other
// readers find the values, the audio decodes as before, and the layout follows the padding.
#include "shared/support_tools.h"

namespace {
// Debian's interpreter, where python3-mutagen is installed.
const QString python = QStringLiteral("/usr/bin/python3");

// What mutagen reads: the ID3v2 frames by hash key and the APE items by key.
QJsonObject mutagenView(const QString &path)
{
    const QString script = QStringLiteral(
        "import sys, json\n"
        "from mutagen.id3 import ID3\n"
        "from mutagen.apev2 import APEv2, APENoHeaderError\n"
        "t = ID3(sys.argv[1])\n"
        "out = {'version': t.version[1]}\n"
        "for f in t.values():\n"
        "    out[f.HashKey] = '|'.join(str(x) for x in f.text) if hasattr(f, 'text') else str(f)\n"
        "try:\n"
        "    for k, v in APEv2(sys.argv[1]).items():\n"
        "        out['APE:' + k] = '|'.join(str(v).split('\\0'))\n"
        "except APENoHeaderError:\n"
        "    pass\n"
        "print(json.dumps(out))\n");
    QByteArray output;
    if (!run(python, {"-c", script, path}, &output))
        return {};
    return QJsonDocument::fromJson(output).object();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole length of the ID3v2 tag at the start, 0 without one.
qint64 id3v2Length(const QByteArray &bytes)
{
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return 0;
    const quint32 field = qFromBigEndian<quint32>(bytes.constData() + 6);
    return 10
        + ((field >> 3 & 0x0FE00000) | (field >> 2 & 0x1FC000) | (field >> 1 & 0x3F80) | (field & 0x7F));
}

// Writes the merged tag after edit has changed it, with the options the test sets.
void save(const QString &path, const std::function<void(AudioTag *)> &edit, bool updateTaggingDate = false,
          bool withApe = false, const std::function<void(Id3v2Settings &)> &id3v2 = {})
{
    AudioFile file(path);
    file.taggingSettings.edit().updateTaggingDate = updateTaggingDate;
    if (withApe) {
        file.taggingSettings.edit().writtenTagTypes.insert(1,
                                                    {{TagType::Id3v1, TagTypeMode::Write},
                                                     {TagType::Id3v2, TagTypeMode::Write},
                                                     {TagType::Lyrics3, TagTypeMode::Remove},
                                                     {TagType::Ape, TagTypeMode::Write}});
    }
    if (id3v2)
        id3v2(file.taggingSettings.edit().id3v2);
    file.readTags();
    edit(file.tag(0));
    file.writeTags();
}

// Runs a mutagen script on the file; its printed lines, empty when it fails.
QStringList mutagenLines(const QString &script, const QString &path)
{
    QByteArray output;
    if (!run(
            python,
            {"-c", "import sys\nfrom mutagen.id3 import *\nfrom mutagen.apev2 import APEv2\n" + script, path},
            &output))
        return {QStringLiteral("<failed>")};
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

// The file's ID3v2 frames as mutagen reads them, without the ID3v1 tag it would merge in,
// one per line in key order with the text encoding left out; first the version and the
// ids of the frames as they stand in the file, where mutagen would merge two of one id.
QStringList rawFrames(const QString &path)
{
    return mutagenLines(
        "import re\n"
        "t = ID3(sys.argv[1], translate=False, load_v1=False)\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "end = 10 + (d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9])\n"
        "i, ids = 10, []\n"
        "while i + 10 <= end and d[i] != 0:\n"
        "    size = int.from_bytes(d[i + 4:i + 8], 'big')\n"
        "    if d[3] == 4: size = d[i + 4] << 21 | d[i + 5] << 14 | d[i + 6] << 7 | d[i + 7]\n"
        "    ids.append(d[i:i + 4].decode())\n"
        "    i += 10 + size\n"
        "print('2.%d %s' % (d[3], ' '.join(sorted(ids))))\n"
        "for f in sorted(t.values(), key=lambda f: f.HashKey):\n"
        "    print(re.sub(r'encoding=<[^>]*>, ', '', repr(f)))\n",
        path);
}

// Tags the file as a tagger built on mutagen leaves it: the statements add frames to t, a
// tag holding the title Old, which is saved in the version; then the other statements run.
bool tagWithMutagen(const QString &path, const QString &frames, int version, const QString &after = {})
{
    return run(python,
               {"-c",
                "import sys\nimport mutagen.id3 as m\nfrom mutagen.apev2 import APEv2\n"
                "t = m.ID3()\nt.add(m.TIT2(encoding=3, text='Old'))\n"
                    + frames + QStringLiteral("t.save(sys.argv[1], v2_version=%1)\n").arg(version) + after,
                path});
}

// A small picture in the format ("PNG", "JPG").
QByteArray pictureBytes(const char *format, QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Where the TDTG frame of the ID3v2 tag at the start of the bytes lies, [start, end); -1 and
// -1 without one.
std::pair<qsizetype, qsizetype> taggingDateFrame(const QByteArray &bytes)
{
    const qsizetype frame = bytes.indexOf("TDTG");
    if (frame < 0 || frame + 10 > bytes.size())
        return {-1, -1};
    return {frame, frame + 10 + qsizetype(qFromBigEndian<quint32>(bytes.constData() + frame + 4))};
}

// The first byte at which two files of one size differ outside [from, to); -1 when none does.
qsizetype firstDifferenceOutside(const QByteArray &first, const QByteArray &second, qsizetype from, qsizetype to)
{
    for (qsizetype i = 0; i < qMin(first.size(), second.size()); ++i) {
        if (first.at(i) != second.at(i) && (i < from || i >= to))
            return i;
    }
    return -1;
}

} // namespace

class TestMp3Interop : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_audio; // one second of a tone, no tags
    QString m_md5;

    QString copyOfAudio(const QString &name) { return writableCopy(m_audio, m_dir.filePath(name)); }

    QString m_missing; // why the tools the tests need are not there
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Language codes come from the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
        const QString lame = QStandardPaths::findExecutable("lame");
        if (lame.isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
            m_missing = QStringLiteral("lame or ffmpeg is not installed (scripts/setup installs them)");
            return;
        }
        if (!QFile::exists(python) || !run(python, {"-c", "import mutagen"})) {
            m_missing = QStringLiteral(
                "python3-mutagen is not installed for /usr/bin/python3 (scripts/setup installs it)");
            return;
        }
        QByteArray pcm;
        for (int i = 0; i < 44100; ++i) {
            const qint16 sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            pcm.append(char(sample & 0xFF)).append(char(sample >> 8 & 0xFF));
        }
        const QString raw = m_dir.filePath("tone.raw");
        QFile file(raw);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pcm);
        file.close();
        m_audio = m_dir.filePath("tone.mp3");
        QVERIFY(run(lame,
                    {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", "--signed",
                     "--little-endian", "-b", "64", raw, m_audio}));
        m_md5 = audioMd5(m_audio);
        QVERIFY(m_md5.startsWith("MD5="));
    }

    // Every test here needs the tools; each skips (or fails, where tools are required) alone.
    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(m_missing);
    }

    // The values set through AudioFile come back in mutagen from the ID3v2 and APE tags, in
    // every version and text encoding we write.
    void valuesReadByMutagen_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("textEncoding");
        QTest::addColumn<bool>("useUnsync");
        QTest::newRow("2.3, defaults") << 3 << 6 << false;
        QTest::newRow("2.4, unsynchronised, UTF-8") << 4 << 4 << true;
        QTest::newRow("2.3, unsynchronised, UTF-16") << 3 << 2 << true;
        QTest::newRow("2.2") << 2 << 6 << false;
    }
    void valuesReadByMutagen()
    {
        QFETCH(int, version);
        QFETCH(int, textEncoding);
        QFETCH(bool, useUnsync);
        const QString path = copyOfAudio("values.mp3");
        const QString title = QStringLiteral("T\u00eftle \u0141\u00f3d\u017a");
        save(
            path,
            [&](AudioTag *tag) {
                tag->setItemValue(TitleTagItem::Type, title);
                tag->setItemValue(ArtistTagItem::Type, QStringLiteral("Ann"));
                tag->setItemValue(AlbumTagItem::Type, QStringLiteral("Album"));
                tag->setItemValue(TrackNumberTagItem::Type, 3);
                tag->setItemValue(TrackCountTagItem::Type, 12);
                tag->setItemValue(GenreTagItem::Type, QStringLiteral("Rock"));
                tag->addItem(
                    new CommentTagItem(QStringLiteral("tr\u00e8s bien"), QString(), languageByCode("fra")));
            },
            false, true,
            [&](Id3v2Settings &s) {
                s.version = version;
                s.textEncoding = textEncoding;
                s.useUnsync = useUnsync;
            });
        QCOMPARE(audioMd5(path), m_md5);

        const QJsonObject view = mutagenView(path);
        QCOMPARE(view.value("version").toInt(), version);
        QCOMPARE(view.value("TIT2").toString(), title);
        QCOMPARE(view.value("TPE1").toString(), QStringLiteral("Ann"));
        QCOMPARE(view.value("TALB").toString(), QStringLiteral("Album"));
        QCOMPARE(view.value("TRCK").toString(), QStringLiteral("3/12"));
        QCOMPARE(view.value("TCON").toString(), QStringLiteral("Rock"));
        // The comment keeps its language.
        QCOMPARE(view.value("COMM::fra").toString(), QStringLiteral("tr\u00e8s bien"));
        QCOMPARE(view.value("APE:Title").toString(), title);
        QCOMPARE(view.value("APE:Artist").toString(), QStringLiteral("Ann"));
        QCOMPARE(view.value("APE:Album").toString(), QStringLiteral("Album"));
        QCOMPARE(view.value("APE:Track").toString(), QStringLiteral("3/12"));
        QCOMPARE(view.value("APE:Comment").toString(), QStringLiteral("tr\u00e8s bien"));

        // And we read back what we wrote, one artist and all.
        AudioFile file(path);
        file.readTags();
        QCOMPARE(file.tag(0)->itemText(TitleTagItem::Type), title);
        QCOMPARE(file.tag(0)->itemTexts(ArtistTagItem::Type), QStringList{"Ann"});
        QCOMPARE(file.tag(TagType::Ape)->itemTexts(ArtistTagItem::Type), QStringList{"Ann"});
        QCOMPARE(file.tag(TagType::Id3v1)->itemText(AlbumTagItem::Type), QStringLiteral("Album"));
    }

    // Files tagged by other programs: our save replaces their title, keeps their other
    // values, removes the APE tag the default options remove, and leaves the audio alone.
    void othersTagsReplaced_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("id3v2, ID3v2.3 and ID3v1")
            << "id3v2" << QStringList{"-a", "Artist", "-t", "Old", "-c", "fine"};
        QTest::newRow("eyeD3, ID3v2.4")
            << "eyeD3" << QStringList{"--no-color", "-Q", "-a", "Artist", "-t", "Old"};
        QTest::newRow("mutagen, APE")
            << python
            << QStringList{"-c",
                           "import sys\nfrom mutagen.apev2 import APEv2\n"
                           "t = APEv2()\nt['Artist'] = 'Artist'\nt['Title'] = 'Old'\n"
                           "t.save(sys.argv[1])\n"};
    }
    void othersTagsReplaced()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const QString executable =
            program.startsWith('/') ? program : QStandardPaths::findExecutable(program);
        if (executable.isEmpty())
            MELO_SKIP_TOOL(program + " is not installed (scripts/setup installs it)");
        const QString path = copyOfAudio("others.mp3");
        QVERIFY(run(executable, arguments << path));
        QCOMPARE(audioMd5(path), m_md5);

        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("New")); });
        QCOMPARE(audioMd5(path), m_md5);
        const QJsonObject view = mutagenView(path);
        QCOMPARE(view.value("TIT2").toString(), QStringLiteral("New"));
        QCOMPARE(view.value("TPE1").toString(), QStringLiteral("Artist"));
        QVERIFY(!view.contains("APE:Title"));
        AudioFile file(path);
        file.readTags();
        QCOMPARE(file.tag(0)->itemText(TitleTagItem::Type), QStringLiteral("New"));
        QCOMPARE(file.tag(0)->itemTexts(ArtistTagItem::Type), QStringList{"Artist"});
        QCOMPARE(file.tag(TagType::Id3v1)->itemText(TitleTagItem::Type), QStringLiteral("New"));
        QVERIFY(!file.tags().contains(TagType::Ape));
    }

    // A Unicode title and the ID3v1 copy of it that a save writes (UTF-8 cut at 30 bytes) or
    // another tagger wrote (Latin-1 with "?"): the file shows one title, and the next save
    // writes that one alone.
    void lossyId3v1CopyIsNoSecondTitle_data()
    {
        QTest::addColumn<QByteArray>("id3v1Title"); // empty: the one our save writes
        QTest::newRow("our own ID3v1") << QByteArray();
        QTest::newRow("Latin-1 with question marks") << QByteArray("Caf\xe9 ? ???? (Live Version Exte");
    }
    void lossyId3v1CopyIsNoSecondTitle()
    {
        QFETCH(QByteArray, id3v1Title);
        const QString title =
            QStringLiteral("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live Version Extended)");
        const QString path = copyOfAudio("lossy.mp3");
        save(path, [&](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, title); });
        QByteArray bytes = contents(path);
        QCOMPARE(bytes.mid(bytes.size() - 128, 3), QByteArray("TAG"));
        if (!id3v1Title.isEmpty()) {
            bytes.replace(bytes.size() - 125, 30, id3v1Title.leftJustified(30, '\0'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        {
            AudioFile file(path);
            file.readTags();
            QVERIFY(!file.tag(TagType::Id3v1)->itemText(TitleTagItem::Type).isEmpty());
            QCOMPARE(file.tag(0)->itemTexts(TitleTagItem::Type), QStringList{title});
        }
        save(path, [](AudioTag *tag) { tag->setItemValue(ArtistTagItem::Type, QStringLiteral("Artist")); });
        QCOMPARE(mutagenView(path).value("TIT2").toString(), title);
        QCOMPARE(audioMd5(path), m_md5);
    }

    // Growth inside the ID3v2 padding leaves the audio where it is; growth beyond it moves
    // the audio once, behind a tag with fresh padding; a save without changes changes no byte.
    void paddingAndMoves()
    {
        const QString path = copyOfAudio("padding.mp3");
        const QByteArray audio = contents(m_audio);
        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("a")); });
        const QByteArray first = contents(path);
        const qint64 tagLength = id3v2Length(first);
        QVERIFY(tagLength > 2048);
        QCOMPARE(first.mid(tagLength, audio.size()), audio);
        QVERIFY(first.right(128).startsWith("TAGa"));

        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QString(500, u'b')); });
        const QByteArray grown = contents(path);
        QCOMPARE(grown.size(), first.size());
        QCOMPARE(id3v2Length(grown), tagLength);
        QCOMPARE(grown.mid(tagLength, audio.size()), audio);

        save(path, [](AudioTag *tag) { tag->setItemValue(CommentTagItem::Type, QString(5000, u'c')); });
        const QByteArray moved = contents(path);
        const qint64 movedLength = id3v2Length(moved);
        QVERIFY(movedLength > tagLength + 5000);
        QCOMPARE(moved.size(), grown.size() + (movedLength - tagLength));
        QCOMPARE(moved.mid(movedLength, audio.size()), audio);
        // The new tag carries the preferred padding (the last frame ends in one or two zeros).
        const QByteArray tagBytes = moved.left(movedLength);
        qsizetype zeros = 0;
        while (zeros < tagBytes.size() && tagBytes.at(tagBytes.size() - 1 - zeros) == '\0')
            ++zeros;
        QVERIFY2(zeros >= 2048 && zeros <= 2050, qPrintable(QString::number(zeros)));
        QCOMPARE(audioMd5(path), m_md5);

        save(path, [](AudioTag *) {});
        QCOMPARE(contents(path), moved);
    }

    // A rating read from a popularimeter is written back under its owner's address, where
    // the player that rated the file looks for it; a changed rating too. A new rating has
    // no owner, as before.
    void popularimeterOwnerKept()
    {
        const QString path = copyOfAudio("popm.mp3");
        const QString popm =
            QStringLiteral("for p in ID3(sys.argv[1]).getall('POPM'): print(repr(p.email), p.rating)\n");
        QVERIFY(run(python,
                    {"-c",
                     "import sys\nfrom mutagen.id3 import ID3, TIT2, POPM\nt = ID3()\n"
                     "t.add(TIT2(encoding=3, text='Old'))\n"
                     "t.add(POPM(email='player@example.org', rating=196, count=7))\n"
                     "t.save(sys.argv[1], v2_version=3)\n",
                     path}));
        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("New")); });
        QCOMPARE(mutagenLines(popm, path), QStringList{"'player@example.org' 196"});
        QCOMPARE(audioMd5(path), m_md5);

        save(path, [](AudioTag *tag) { tag->item(RatingTagItem::Type)->fromVariant(0.25); });
        QCOMPARE(mutagenLines(popm, path), QStringList{"'player@example.org' 65"});

        save(path, [](AudioTag *tag) { tag->setItemValue(RatingTagItem::Type, 1.0); });
        QCOMPARE(mutagenLines(popm, path), QStringList{"'' 255"});
    }

    // Only the replay gain values a file holds are written: a file with track values alone
    // gets no album values of 0, in the ID3v2 tag and in the APE tag.
    void replayGainAsMeasured_data()
    {
        QTest::addColumn<QList<double>>("values"); // track gain and peak, album gain and peak
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("track only") << QList<double>{-6.5, 0.987654, 0, 0}
                                    << QStringList{"REPLAYGAIN_TRACK_GAIN=-6.50 dB",
                                                   "REPLAYGAIN_TRACK_PEAK=0.987654"};
        QTest::newRow("all four") << QList<double>{-6.5, 0.987654, -7.25, 1.0}
                                  << QStringList{
                                         "REPLAYGAIN_ALBUM_GAIN=-7.25 dB", "REPLAYGAIN_ALBUM_PEAK=1.000000",
                                         "REPLAYGAIN_TRACK_GAIN=-6.50 dB", "REPLAYGAIN_TRACK_PEAK=0.987654"};
    }
    void replayGainAsMeasured()
    {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, expected);
        const QString path = copyOfAudio("gain.mp3");
        save(
            path,
            [&](AudioTag *tag) {
                tag->addItem(new VolumeAdjustmentTagItem(values[0], values[1], values[2], values[3]));
            },
            false, true);
        QCOMPARE(mutagenLines("for f in sorted(ID3(sys.argv[1]).getall('TXXX'), key=lambda f: f.desc):\n"
                              "    if f.desc.startswith('REPLAYGAIN'): print(f.desc + '=' + f.text[0])\n",
                              path),
                 expected);
        QCOMPARE(mutagenLines("for k, v in sorted(APEv2(sys.argv[1]).items()):\n"
                              "    if k.startswith('REPLAYGAIN'): print(k + '=' + str(v))\n",
                              path),
                 expected);

        // Read back and saved again, they stay as they are.
        save(
            path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("t")); }, false,
            true);
        AudioFile file(path);
        file.readTags();
        const auto *volume = static_cast<const VolumeAdjustmentTagItem *>(
            file.tag(TagType::Id3v2)->item(VolumeAdjustmentTagItem::Type));
        QVERIFY(volume);
        QCOMPARE(QList<double>({volume->trackGain, volume->trackPeak, volume->albumGain, volume->albumPeak}),
                 values);
        QVERIFY(file.tag(TagType::Ape)->item(VolumeAdjustmentTagItem::Type)->equals(volume));
    }

    // Every star count the user sets comes back from the popularimeter we write.
    void ratingStarsKept()
    {
        const QString path = copyOfAudio("stars.mp3");
        for (int stars = 1; stars <= 5; ++stars) {
            save(path, [&](AudioTag *tag) { tag->setItemValue(RatingTagItem::Type, (stars - 1) / 4.0); });
            AudioFile file(path);
            file.readTags();
            const double rating = file.tag(0)->item(RatingTagItem::Type)->toVariant().toDouble();
            QCOMPARE(int(4 * rating) + 1, stars);
        }
        QCOMPARE(mutagenLines("print(ID3(sys.argv[1]).getall('POPM')[0].rating)\n", path),
                 QStringList{"255"});
        // Two stars are 65 (1 to 255 for 0 to 1), which reads back above a quarter.
        save(path, [&](AudioTag *tag) { tag->setItemValue(RatingTagItem::Type, 0.25); });
        QCOMPARE(mutagenLines("print(ID3(sys.argv[1]).getall('POPM')[0].rating)\n", path), QStringList{"65"});
    }

    // With APE writing on, each picture goes to the APE item of its own type: the PNG front
    // cover to the front, the JPEG back cover to the back.
    void apePicturesByType()
    {
        const QString path = copyOfAudio("pictures.mp3");
        const QByteArray png = pictureBytes("PNG", qRgb(200, 0, 0));
        const QByteArray jpeg = pictureBytes("JPG", qRgb(0, 0, 200));
        QVERIFY(jpeg.size() > png.size()); // the bigger one is written last, where it hid the front
        save(
            path,
            [&](AudioTag *tag) {
                tag->addItem(new ArtworkTagItem(CodedImage(png), ArtworkTagItem::FrontCover, QString()));
                tag->addItem(new ArtworkTagItem(CodedImage(jpeg), 4, QString()));
            },
            false, true);
        const QStringList items = mutagenLines(
            "for k, v in sorted(APEv2(sys.argv[1]).items()):\n"
            "    if k.lower().startswith('cover art'): print(k.lower(), v.value.split(b'\\0', 1)[1].hex())\n",
            path);
        QCOMPARE(items,
                 (QStringList{"cover art (back) " + jpeg.toHex(), "cover art (front) " + png.toHex()}));
        AudioFile file(path);
        file.readTags();
        const QList<TagItem *> pictures = file.tag(TagType::Ape)->items(ArtworkTagItem::Type);
        QCOMPARE(pictures.size(), 2);
        for (const TagItem *item : pictures) {
            const auto *artwork = static_cast<const ArtworkTagItem *>(item);
            QCOMPARE(artwork->image().bytes(), artwork->pictureType == 4 ? jpeg : png);
        }
    }

    // Values nobody touched are written back as they were read, and a second save of the
    // same tag gives the same bytes: lyrics keep their last line break and their language
    // (the code for an unknown one when they have none), the involved people stay as they are.
    void untouchedValuesKept()
    {
        const QString path = copyOfAudio("untouched.mp3");
        QVERIFY(run(python,
                    {"-c",
                     "import sys\nfrom mutagen.id3 import ID3, TIT2, USLT, IPLS\nt = ID3()\n"
                     "t.add(TIT2(encoding=3, text='Old'))\n"
                     "t.add(USLT(encoding=3, lang='XXX', desc='', text='one\\ntwo\\n'))\n"
                     "t.add(IPLS(encoding=0, people=[['engineer', 'E'], ['guitar', 'G'],\n"
                     "                               ['drums', 'D'], ['producer', 'P']]))\n"
                     "t.save(sys.argv[1], v2_version=3)\n",
                     path}));
        const QString view = QStringLiteral("t = ID3(sys.argv[1], translate=False)\n"
                                            "print(repr([(u.lang, u.text) for u in t.getall('USLT')]))\n"
                                            "print(repr([f.people for f in t.getall('IPLS')]))\n");
        const QStringList before = mutagenLines(view, path);
        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("New")); });
        QCOMPARE(mutagenLines(view, path), before);
        const QByteArray first = contents(path);
        save(path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("New")); });
        QCOMPARE(contents(path), first);

        save(path, [](AudioTag *tag) {
            tag->setItems(LyricsTagItem::Type, {new LyricsTagItem(QStringLiteral("la\n"), QString())});
        });
        QCOMPARE(mutagenLines(view, path).value(0), QStringLiteral("[('XXX', 'la\\n')]"));
    }

    // With the APE tag written too, a musician credit stands in the ID3v2.3 musician credits
    // and in the APE tag: read back from both, it is still written once, save after save.
    void peopleKeptWithApe()
    {
        const QString path = copyOfAudio("people.mp3");
        save(
            path,
            [](AudioTag *tag) {
                tag->addItem(new ProducerTagItem(QStringLiteral("P")));
                tag->addItem(new InvolvedPeopleListTagItem(
                    {InvolvedPerson(1, "G", "guitar"), InvolvedPerson(0, "D", "design")}));
            },
            false, true);
        const QString view = QStringLiteral("t = ID3(sys.argv[1], translate=False)\n"
                                            "print(repr([f.people for f in t.getall('IPLS')]))\n"
                                            "print(repr([f.people for f in t.getall('TMCL')]))\n");
        const QStringList people{"[[['design', 'D'], ['producer', 'P']]]", "[[['guitar', 'G']]]"};
        QCOMPARE(mutagenLines(view, path), people);
        save(
            path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("a")); }, false,
            true);
        QCOMPARE(mutagenLines(view, path), people);
        const QByteArray first = contents(path);
        save(
            path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("a")); }, false,
            true);
        QCOMPARE(contents(path), first);
    }

    // Frames as other taggers leave them: a save that changes one field writes the others
    // back in the form their readers know, one frame where ID3 allows one.
    void othersFramesKept_data()
    {
        QTest::addColumn<QString>("frames"); // mutagen statements adding frames to t
        QTest::addColumn<int>("fixtureVersion");
        QTest::addColumn<QString>("after"); // statements run on the file mutagen saved
        QTest::addColumn<int>("version");   // the version the save writes
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("play counter and popularimeter")
            << "t.add(m.PCNT(count=42))\nt.add(m.POPM(email='player@example.org', rating=196, count=7))\n"
            << 3 << QString() << 3
            << QStringList{"2.3 PCNT POPM TALB TIT2", "PCNT(count=42)",
                           "POPM(email='player@example.org', rating=196, count=7)", "TALB(text=['Changed'])",
                           "TIT2(text=['Old'])"};
        QTest::newRow("unrated popularimeter with a counter")
            << "t.add(m.POPM(email='player@example.org', rating=0, count=7))\n"
            << 4 << QString() << 3
            << QStringList{"2.3 POPM TALB TIT2", "POPM(email='player@example.org', rating=0, count=7)",
                           "TALB(text=['Changed'])", "TIT2(text=['Old'])"};
        for (int format : {1, 2}) {
            QTest::addRow("synchronised lyrics, time stamp format %d", format)
                << QStringLiteral("t.add(m.SYLT(encoding=3, lang='eng', format=%1, type=1, desc='',"
                                  " text=[('one', 1000), ('two', 2000)]))\n")
                       .arg(format)
                << 3 << QString() << 3
                << QStringList{"2.3 SYLT TALB TIT2",
                               QStringLiteral("SYLT(lang='eng', format=%1, type=1, desc='', "
                                              "text=[('one', 1000), ('two', 2000)])")
                                   .arg(format),
                               "TALB(text=['Changed'])", "TIT2(text=['Old'])"};
        }
        const QString twoValues =
            QStringLiteral("t.add(m.TXXX(encoding=3, desc='My Custom Field', text=['a', 'b']))\n");
        QTest::newRow("user text of two values, written as 2.3")
            << twoValues << 4 << QString() << 3
            << QStringList{"2.3 TALB TIT2 TXXX", "TALB(text=['Changed'])", "TIT2(text=['Old'])",
                           "TXXX(desc='My Custom Field', text=['a', 'b'])"};
        QTest::newRow("user text of two values, written as 2.4")
            << twoValues << 4 << QString() << 4
            << QStringList{"2.4 TALB TIT2 TXXX", "TALB(text=['Changed'])", "TIT2(text=['Old'])",
                           "TXXX(desc='My Custom Field', text=['a', 'b'])"};
        QTest::newRow("artists of a 2.3 tag")
            << "t.add(m.TPE1(encoding=3, text='Artist One & Artist Two'))\n"
               "t.add(m.TXXX(encoding=3, desc='Artists', text=['Artist One', 'Artist Two']))\n"
            << 3 << QString() << 3
            << QStringList{"2.3 TALB TIT2 TPE1 TXXX", "TALB(text=['Changed'])", "TIT2(text=['Old'])",
                           "TPE1(text=['Artist One & Artist Two'])",
                           "TXXX(desc='Artists', text=['Artist One/Artist Two'])"};
        const QStringList commentWithoutLanguage{"2.3 COMM TALB TIT2",
                                                 "COMM(lang='XXX', desc='', text=['Nice'])",
                                                 "TALB(text=['Changed'])", "TIT2(text=['Old'])"};
        QTest::newRow("comment of an APE tag")
            << QString() << 3 << "a = APEv2()\na['Comment'] = 'Nice'\na.save(sys.argv[1])\n"
            << 3 << commentWithoutLanguage;
        QTest::newRow("comment of an ID3v1 tag") << QString() << 3
                                                 << "f = open(sys.argv[1], 'ab')\n"
                                                    "f.write(b'TAG' + b'Old'.ljust(30, b'\\0') + bytes(64) + "
                                                    "b'Nice'.ljust(30, b'\\0') + b'\\xff')\n"
                                                    "f.close()\n"
                                                 << 3 << commentWithoutLanguage;
    }
    void othersFramesKept()
    {
        QFETCH(QString, frames);
        QFETCH(int, fixtureVersion);
        QFETCH(QString, after);
        QFETCH(int, version);
        QFETCH(QStringList, expected);
        const QString path = copyOfAudio("others-frames.mp3");
        QVERIFY(tagWithMutagen(path, frames, fixtureVersion, after));
        save(
            path, [](AudioTag *tag) { tag->setItemValue(AlbumTagItem::Type, QStringLiteral("Changed")); },
            false, false, [&](Id3v2Settings &s) { s.version = version; });
        QCOMPARE(rawFrames(path), expected);
        QCOMPARE(audioMd5(path), m_md5);
    }

    // A tag of every kind of frame above, as mutagen writes it, saved twice without an edit:
    // the first save writes the frames back as they were in the same version, the second the
    // bytes of the first, but for the tagging date it renews.
    void secondSaveChangesNothing_data()
    {
        QTest::addColumn<int>("fixtureVersion");
        QTest::addColumn<int>("version");
        QTest::newRow("2.3") << 3 << 3;
        QTest::newRow("2.4 written as 2.3") << 4 << 3;
        QTest::newRow("2.4") << 4 << 4;
    }
    void secondSaveChangesNothing()
    {
        QFETCH(int, fixtureVersion);
        QFETCH(int, version);
        const QString path = copyOfAudio("twice.mp3");
        QVERIFY(tagWithMutagen(
            path,
            "t.add(m.TPE1(encoding=3, text='Artist One & Artist Two'))\n"
            "t.add(m.TXXX(encoding=3, desc='Artists', text=['Artist One', 'Artist Two']))\n"
            "t.add(m.TXXX(encoding=3, desc='My Custom Field', text=['a', 'b']))\n"
            "t.add(m.TXXX(encoding=3, desc='MusicBrainz Artist Id', text=['id-1', 'id-2']))\n"
            "t.add(m.TALB(encoding=1, text='Alb\\u00fcm'))\n"
            "t.add(m.TRCK(encoding=3, text='3/12'))\n"
                + QString(fixtureVersion == 4
                              ? "t.add(m.TDRC(encoding=3, text='2009-05-23T09:05:07'))\n"
                              : "t.add(m.TYER(encoding=1, text='2009'))\nt.add(m.TDAT(encoding=1, "
                                "text='2305'))\nt.add(m.TIME(encoding=1, text='0905'))\n")
                + "t.add(m.TCON(encoding=3, text='Rock'))\n"
                  "t.add(m.COMM(encoding=3, lang='eng', desc='', text='A comment that is longer than thirty "
                  "bytes'))\n"
                  "t.add(m.COMM(encoding=3, lang='deu', desc='Note', text='Schön'))\n"
                  "t.add(m.USLT(encoding=3, lang='eng', desc='', text='la\\nla'))\n"
                  "t.add(m.SYLT(encoding=3, lang='eng', format=2, type=1, desc='', text=[('one', 1000)]))\n"
                  "t.add(m.PCNT(count=42))\n"
                  "t.add(m.POPM(email='player@example.org', rating=196, count=7))\n"
                  "t.add(m.POPM(email='other@example.org', rating=0, count=3))\n"
                  "t.add(m.TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text='-6.50 dB'))\n"
                  "t.add(m.WXXX(encoding=3, desc='Shop', url='http://example.org/'))\n",
            fixtureVersion,
            "t.save(sys.argv[1], v1=2, v2_version=" + QString::number(fixtureVersion) + ")\n"));
        const auto saveUnchanged = [&] {
            save(
                path, [](AudioTag *) {}, true, false, [&](Id3v2Settings &s) { s.version = version; });
        };
        const QStringList before = rawFrames(path);
        saveUnchanged();
        const QByteArray first = contents(path);
        if (fixtureVersion == version) {
            QStringList after = rawFrames(path);
            after.removeIf([](const QString &line) { return line.startsWith(QLatin1String("TDTG(")); });
            if (!after.isEmpty())
                after.first().remove(QStringLiteral(" TDTG"));
            QCOMPARE(after, before);
        }
        const qint64 firstSecond = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > firstSecond, 3000);
        saveUnchanged();
        const QByteArray second = contents(path);
        QCOMPARE(second.size(), first.size());
        const auto [frame, frameEnd] = taggingDateFrame(second);
        QVERIFY(frame > 0);
        QCOMPARE(firstDifferenceOutside(first, second, frame, frameEnd), qsizetype(-1));
        QCOMPARE(audioMd5(path), m_md5);
        // The ID3v1 copy of the long comment, cut at 28 bytes beside the track number, is the
        // same comment: the file shows the two comments it has.
        QVERIFY(contents(path).right(128).startsWith("TAG"));
        AudioFile file(path);
        file.readTags();
        QStringList comments = file.tag(0)->itemTexts(CommentTagItem::Type);
        comments.sort();
        QCOMPARE(
            comments,
            (QStringList{"A comment that is longer than thirty bytes", QString::fromUtf8("Sch\u00f6n")}));
    }

    // The tagging date is renewed by every save, as designed: two saves without other
    // changes differ only inside the TDTG frame, and the audio stays in place.
    void taggingDateRenewed()
    {
        const QString path = copyOfAudio("date.mp3");
        save(
            path, [](AudioTag *tag) { tag->setItemValue(TitleTagItem::Type, QStringLiteral("t")); }, true);
        const QByteArray first = contents(path);
        // The date is held to the second: the second save comes in a later one.
        const qint64 firstSecond = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > firstSecond, 3000);
        save(
            path, [](AudioTag *) {}, true);
        const QByteArray second = contents(path);
        QCOMPARE(second.size(), first.size());
        QVERIFY(second != first); // renewed
        const auto [frame, frameEnd] = taggingDateFrame(second);
        QVERIFY(frame > 0);
        QCOMPARE(firstDifferenceOutside(first, second, frame, frameEnd), qsizetype(-1));
        QCOMPARE(audioMd5(path), m_md5);
        // An ID3 time stamp, which ends with the seconds.
        const QString date =
            QString::fromLatin1(second.mid(frame + 11, frameEnd - frame - 11)).remove(QChar(0));
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(date).hasMatch(),
                 qPrintable(date));
        QCOMPARE(mutagenLines("print(ID3(sys.argv[1])['TDTG'].text[0].text)\n", path),
                 QStringList{QString(date).replace(u'T', u' ')});
    }
};

QTEST_GUILESS_MAIN(TestMp3Interop)
#include "tst_mp3interop.moc"
