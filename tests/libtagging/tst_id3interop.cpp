/*
 * Checks that ID3v2 tags survive the trip between this library and other programs, in both
 * directions. One test renders a tag with Id3v2TagIo, puts it in front of untagged MPEG audio and
 * has mutagen report the frames as JSON. The other has an external tagger write the file and reads
 * it back through detect and readTag. The setup makes the shared audio once, and each test builds
 * its own file from it in the temporary directory. A missing tool is recorded or looked up first,
 * so it leads to a skip, not to a failed comparison.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "support_tags.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "shared/support_tools.h"

namespace {
// Debian's interpreter, where python3-mutagen is installed.
const QString python = QStringLiteral("/usr/bin/python3");

// The file check comes first so that no process is started without the interpreter. The import is
// the real test: Python exits with an error when the module is absent.
bool hasMutagen()
{
    return QFile::exists(python) && run(python, {"-c", "import mutagen"});
}

// The frames mutagen reads from a file: hash key to the frame's texts.
QJsonObject mutagenFrames(const QString &path)
{
    // HashKey tells frames of one kind apart by description, as in "TXXX:Mine", while a title is
    // plain "TIT2". version[1] is the middle number, so a 2.3 tag gives 3. On loading, mutagen
    // translates older frames to their 2.4 names, which lets the test use one set of keys for all
    // versions. json.dumps escapes non-ASCII text, so the output doesn't depend on the console's
    // encoding.
    const QString script =
        QStringLiteral("import sys, json\n"
                       "from mutagen.id3 import ID3\n"
                       "t = ID3(sys.argv[1])\n"
                       "out = {'version': t.version[1]}\n"
                       "for f in t.values():\n"
                       "    out[f.HashKey] = [str(x) for x in f.text] if hasattr(f, 'text') else str(f)\n"
                       "print(json.dumps(out))\n");
    QByteArray output;
    // An empty object makes the caller fail at its first comparison, since a missing "version"
    // converts to 0 and no row uses 0.
    if (!run(python, {"-c", script, path}, &output))
        return {};
    return QJsonDocument::fromJson(output).object();
}

std::unique_ptr<AudioTag> readFile(const QString &path)
{
    IoStream stream(path);
    stream.open(QIODevice::ReadOnly);
    TagInfo *info = Id3v2TagIo::instance()->detect(&stream, true, nullptr);
    if (!info)
        return nullptr;
    // Reading has to start at the offset detect stored in the info, wherever detection left the
    // stream.
    stream.seek(info->values.value(TagInfo::DataOffsetKey).toLongLong());
    return std::unique_ptr<AudioTag>(Id3v2TagIo::readTag(&stream, info, Id3v2Settings(), nullptr));
}

// Gives the first text of a frame, or the whole string for a frame without texts. A missing key
// gives an empty string, so the comparison fails with a readable message. The "version" entry is a
// number and would also come out empty, so it is read with toInt instead.
QString first(const QJsonObject &frames, const QString &key)
{
    const QJsonValue value = frames.value(key);
    return value.isArray() ? value.toArray().first().toString() : value.toString();
}
} // namespace

class TestId3Interop : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Every row starts from this file, so tests copy or read it and never write to it.
    QString m_audio; // a few KB of MPEG audio without tags

    QString m_missing; // why the tools the tests need are not there
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Returning early with the reason stored leaves the reporting to init(), which runs before
        // each test.
        if (!hasTool(QStringLiteral("lame"))) {
            m_missing = QStringLiteral("lame is not installed (scripts/setup installs it)");
            return;
        }
        m_audio = m_dir.filePath("audio.mp3");
        QVERIFY(makeSilentMp3(m_dir.filePath("silence.raw"), m_audio));
        QVERIFY(QFileInfo(m_audio).size() > 0);
    }

    // Every test here needs the tools; each skips (or fails, where tools are required) alone.
    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(m_missing);
    }

    void writtenByUs_data()
    {
        // The number is both the version asked of the writer and the one mutagen must report.
        QTest::addColumn<int>("version");
        QTest::newRow("2.2") << 2;
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }
    void writtenByUs()
    {
        QFETCH(int, version);
        // Checked here and not in init(), because the tests of other writers don't need mutagen.
        if (!hasMutagen())
            MELO_SKIP_TOOL(
                "python3-mutagen is not installed for /usr/bin/python3 (scripts/setup installs it)");
        const QString title = QStringLiteral("T\u00eftle \u0141\u00f3d\u017a");
        // Track number and count are separate items here but must come out as one text, "3/12".
        // The user-defined item takes its value first and its description second, giving "Mine" as
        // the key and "value" as the text.
        const std::unique_ptr<AudioTag> tag(makeTag(
            3,
            {makeItem(TitleTagItem::Type, title), makeItem(ArtistTagItem::Type, "Artist"),
             makeItem(AlbumTagItem::Type, "Album"), makeItem(TrackNumberTagItem::Type, 3),
             makeItem(TrackCountTagItem::Type, 12), makeItem(GenreTagItem::Type, "Rock"),
             makeItem(ReleaseDateTagItem::Type, QVariant::fromValue(PartialDateTime(2009, 5, 23))),
             makeItem(AlbumMbidTagItem::Type, "album-id"), new UserDefinedTextTagItem("value", "Mine")}));
        Id3v2Settings settings;
        settings.version = version;
        IoStream out(QIODevice::ReadWrite);
        Id3v2TagIo::renderTag(&out, tag.get(), settings);
        QFile audio(m_audio);
        QVERIFY(audio.open(QIODevice::ReadOnly));
        const QString path = m_dir.filePath(QStringLiteral("ours%1.mp3").arg(version));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An ID3v2 tag belongs at the start of the file, so the rendered bytes go before the
        // audio.
        file.write(out.data() + audio.readAll());
        // Closing flushes the buffered bytes; mutagen, in another process, could otherwise see a
        // short file.
        file.close();

        const QJsonObject frames = mutagenFrames(path);
        // The frame names below are the same for every row, so only this line shows that the
        // requested version was written.
        QCOMPARE(frames.value("version").toInt(), version);
        QCOMPARE(first(frames, "TIT2"), title);
        QCOMPARE(first(frames, "TPE1"), QStringLiteral("Artist"));
        QCOMPARE(first(frames, "TALB"), QStringLiteral("Album"));
        QCOMPARE(first(frames, "TRCK"), QStringLiteral("3/12"));
        QCOMPARE(first(frames, "TCON"), QStringLiteral("Rock"));
        QCOMPARE(first(frames, "TXXX:MusicBrainz Album Id"), QStringLiteral("album-id"));
        QCOMPARE(first(frames, "TXXX:Mine"), QStringLiteral("value"));
        // A single artist is not written again in an artists text.
        QVERIFY(!frames.contains(QStringLiteral("TXXX:Artists")));
        // Versions 2.2 and 2.3 store year and day-month apart; mutagen joins them again.
        QCOMPARE(first(frames, "TDRC"), QStringLiteral("2009-05-23"));
    }

    void writtenByOthers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("inPlace");
        // All rows write the same values in each program's own syntax, so one set of checks serves
        // them all. inPlace tells whether the program edits an existing file or creates a new one.
        QTest::newRow("mutagen") << "mid3v2" << QStringList{"-t",     "Title \u00e9",
                                                            "-a",     "Artist",
                                                            "-A",     "Album",
                                                            "-T",     "3/12",
                                                            "-y",     "2009",
                                                            "-g",     "Rock",
                                                            "--TXXX", "MusicBrainz Album Id:album-id"}
                                 << true;
        QTest::newRow("eyeD3") << "eyeD3"
                               << QStringList{"--no-color",
                                              "-Q",
                                              "-t",
                                              "Title \u00e9",
                                              "-a",
                                              "Artist",
                                              "-A",
                                              "Album",
                                              "-n",
                                              "3",
                                              "-N",
                                              "12",
                                              "-Y",
                                              "2009",
                                              "-G",
                                              "Rock",
                                              "--user-text-frame",
                                              "MusicBrainz Album Id:album-id"}
                               << true;
        // The genre is given as 17 here, yet the check expects "Rock", so this row also covers
        // turning a genre number into its name.
        QTest::newRow("id3v2") << "id3v2" << QStringList{"-t",     "Title \u00e9",
                                                         "-a",     "Artist",
                                                         "-A",     "Album",
                                                         "-T",     "3/12",
                                                         "-y",     "2009",
                                                         "-g",     "17",
                                                         "--TXXX", "MusicBrainz Album Id:album-id"}
                               << true;
        // ffmpeg can't edit its input, hence false. These are output options and must stand
        // between the input and the output path.
        QTest::newRow("ffmpeg") << "ffmpeg"
                                << QStringList{"-v",
                                               "error",
                                               "-metadata",
                                               "title=Title \u00e9",
                                               "-metadata",
                                               "artist=Artist",
                                               "-metadata",
                                               "album=Album",
                                               "-metadata",
                                               "track=3/12",
                                               "-metadata",
                                               "date=2009",
                                               "-metadata",
                                               "genre=Rock",
                                               "-metadata",
                                               "MusicBrainz Album Id=album-id",
                                               "-id3v2_version",
                                               "3"}
                                << false;
    }
    void writtenByOthers()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, inPlace);
        const QString executable = QStandardPaths::findExecutable(program);
        // Only this program's row is skipped; the others still run.
        if (executable.isEmpty())
            MELO_SKIP_TOOL(program + " is not installed (scripts/setup installs it)");
        const QString path = m_dir.filePath(program + ".mp3");
        // QFile::copy refuses to overwrite, and ffmpeg asks before it does, so the target must not
        // exist.
        QFile::remove(path);
        if (inPlace) {
            QVERIFY(QFile::copy(m_audio, path));
            QVERIFY(run(executable, arguments << path));
        } else {
            // "-c copy" passes the audio through without encoding it again; the output path must
            // come last.
            QVERIFY(
                run(executable, QStringList{"-i", m_audio, "-c", "copy"} + arguments + QStringList{path}));
        }
        const auto tag = readFile(path);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TitleTagItem::Type), QStringLiteral("Title \u00e9"));
        QCOMPARE(tag->itemText(ArtistTagItem::Type), QStringLiteral("Artist"));
        QCOMPARE(tag->itemText(AlbumTagItem::Type), QStringLiteral("Album"));
        QCOMPARE(tag->itemText(TrackNumberTagItem::Type), QStringLiteral("3"));
        QCOMPARE(tag->itemText(TrackCountTagItem::Type), QStringLiteral("12"));
        // Only the year is compared, because the programs were given no month or day.
        QCOMPARE(static_cast<const DateTimeTagItem *>(tag->item(ReleaseDateTagItem::Type))->value.year(),
                 2009);
        QCOMPARE(tag->itemText(GenreTagItem::Type), QStringLiteral("Rock"));
        QCOMPARE(tag->itemText(AlbumMbidTagItem::Type), QStringLiteral("album-id"));
    }
};

// The tests need no display, so the main function creates no GUI application. The moc include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestId3Interop)
#include "tst_id3interop.moc"
