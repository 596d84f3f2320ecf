// The differential save test (differential.py beside this file): files that python3-mutagen
// tags with random values of every frame, atom, attribute and field kind it writes, and files
// that other programs write with values real collections hold, saved by tagtool without a
// change and then with the album changed; mutagen's whole view of each file before and after
// must differ in the album and the documented additions alone, and so must the program's own
// item lists of the three loads. A fixed seed and small counts keep the run to seconds;
// scripts/fuzz runs it with a free seed and more files.

#include <QtTest>

#include "support_interop.h"

#include "shared/support_skip.h"

#include <QTemporaryDir>

using namespace interop;

namespace {

// Runs before each tagging script: f is the file as mutagen opens it, t its tag.
const char *const prologue = R"PY(
import sys
import mutagen
from mutagen.apev2 import APEv2
from mutagen.id3 import COMM, TFLT, TGID, TALB
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
t = f.tags
)PY";

} // namespace

class TestDifferential : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // What every row shares, made once: the tone, the files each encoder makes of it, and the
    // work folder of the differential runs (which keep the tone and their base files there).
    QTemporaryDir m_shared;

    // The tone encoded by the encoder, once per run; empty when that failed.
    QString encoded(const QString &encoder, const QString &suffix)
    {
        const QString tone = m_shared.filePath(QStringLiteral("tone.wav"));
        if (!QFileInfo::exists(tone)
            && !run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-ac", "2", "-fflags",
                     "+bitexact", "-map_metadata", "-1", tone}))
            return {};
        const QString path = m_shared.filePath(QStringLiteral("%1.%2").arg(encoder, suffix));
        if (QFileInfo::exists(path))
            return path;
        QStringList command{"-v", "error", "-i", tone, "-map_metadata", "-1", "-c:a", "aac", path};
        if (encoder == u"lame")
            command = {"--quiet", tone, path};
        else if (encoder == u"wavpack")
            command = {"-q", tone, "-o", path};
        else if (encoder == u"flac")
            command = {"--silent", "-o", path, tone};
        return run(encoder, command) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // tagtool saves with the default settings, never with a user's.
        QVERIFY(m_home.isValid() && m_shared.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toLocal8Bit());
    }

    // Findings of the differential run, each a file that mutagen tags, saved by tagtool with
    // the album changed: the key keeps its values as mutagen stored them.
    void findingKept_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        const QString id3 = "t.add(TALB(encoding=3, text=['Old']))\n";
        QTest::newRow("ID3v2: a comment of two values")
            << "lame"
            << "mp3" << id3 + "t.add(COMM(encoding=3, lang='deu', desc='', text=['one', 'two']))\nf.save()\n"
            << "COMM::deu" << QStringList{"one", "two"};
        QTest::newRow("ID3v2: a file type code")
            << "lame"
            << "mp3" << id3 + "t.add(TFLT(encoding=0, text=['MPG/3']))\nf.save()\n"
            << "TFLT" << QStringList{"MPG/3"};
        QTest::newRow("ID3v2: a podcast id with slashes")
            << "lame"
            << "mp3" << id3 + "t.add(TGID(encoding=0, text=['https://example.org/a/b']))\nf.save()\n"
            << "TGID" << QStringList{"https://example.org/a/b"};
        QTest::newRow("APE: a user field of two values")
            << "wavpack"
            << "wv"
            << "t['Album'] = 'Old'\nt['My Field'] = 'one\\0two'\nf.save()\n"
            << "My Field" << QStringList{"one", "two"};
        QTest::newRow("MP4: a date with its time of day")
            << "ffmpeg"
            << "m4a"
            << "t['\\xa9alb'] = ['Old']\nt['\\xa9day'] = ['2024-01-15T10:30:00']\nf.save()\n"
            << "\u00A9day" << QStringList{"2024-01-15T10:30:00"};
        QTest::newRow("FLAC: two user fields of one value")
            << "flac"
            << "flac"
            << "t['ALBUM'] = 'Old'\nt['CONTACT'] = 'x'\nt['MY FIELD'] = ['x', 'y']\nf.save()\n"
            << "my field" << QStringList{"x", "y"};
    }
    void findingKept()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, suffix);
        QFETCH(QString, script);
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        for (const QString &tool : {QStringLiteral("ffmpeg"), encoder}) {
            if (!hasTool(tool))
                MELO_SKIP_TOOL(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool));
        }
        if (!hasMutagen())
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is not installed (scripts/setup installs it)"));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("audio")));
        const QString path = work.filePath(QStringLiteral("audio/file.") + suffix);
        const QString made = encoded(encoder, suffix);
        QVERIFY(!made.isEmpty());
        QVERIFY(QFile::copy(made, path));
        QByteArray errors;
        QVERIFY2(run(python, {"-c", QString::fromLatin1(prologue) + script, path}, nullptr, &errors),
                 errors.constData());
        QVERIFY2(run(QStringLiteral(MELO_TAGTOOL),
                     {"edit", work.filePath(QStringLiteral("audio")), "--set", "Album=New", "--save"},
                     nullptr, &errors),
                 errors.constData());
        const QMap<QString, QStringList> tags = mutagenTags(path, MutagenView::File);
        QCOMPARE(tags.value(QStringLiteral("album")) + tags.value(QStringLiteral("TALB"))
                     + tags.value(QStringLiteral("Album")) + tags.value(QStringLiteral("\u00A9alb")),
                 QStringList{"New"});
        QCOMPARE(tags.value(key), values);
    }

    // Each row a run of differential.py over its files. Each run starts tagtool five times and
    // reads every file thrice: rows of a few files each stay short on a busy machine.
    void keptThroughSaves_data()
    {
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary");
        // Every kind goes into one of each format's files at least.
        const QStringList random{"--seed", "78", "--count", "2", "--formats"};
        QTest::newRow("every kind mutagen writes, at random: ID3 in MP3, WAV and AIFF")
            << QStringList{"ffmpeg", "lame"} << random + QStringList{"id3v24-mp3,id3v23-mp3,id3-wav,id3-aiff"}
            << " 8 files,";
        QTest::newRow("every kind mutagen writes, at random: FLAC, Ogg, Opus, MP4, APE, ASF")
            << QStringList{"ffmpeg", "flac", "oggenc", "opusenc", "wavpack"}
            << random + QStringList{"vorbis-flac,vorbis-ogg,vorbis-opus,mp4,ape-wv,asf-wma"} << " 12 files,";
        // Files of the taggers, encoders and converters collections come from, with names
        // holding "/", "&", ";" and "feat.", numbers with leading zeros, dates with a time zone,
        // a language of no table, AIFF comments in both of their chunks and a picture no reader
        // here decodes.
        const QStringList otherTools{"ffmpeg", "lame",     "flac", "opusenc", "eyeD3",
                                     "id3v2",  "kid3-cli", "sox",  "wavpack"};
        const auto writers = [&](const char *name, const QString &list) {
            QTest::newRow(name) << otherTools
                                << QStringList{"--seed", "1", "--formats", "", "--writers", list}
                                << QStringLiteral(" %1 files, 0 with differences").arg(list.count(u',') + 1);
        };
        writers("other writers, values of real collections: MP3 taggers",
                "eyed3-v23,eyed3-v24,id3v2-cli,lame-tags,kid3-mp3,kid3-m4a");
        writers("other writers, values of real collections: kid3-cli, ffmpeg",
                "kid3-flac,ffmpeg-v23,ffmpeg-v24,ffmpeg-m4a,ffmpeg-ogg,ffmpeg-opus");
        writers("other writers, values of real collections: ffmpeg, opusenc",
                "ffmpeg-flac,ffmpeg-wav,ffmpeg-aiff,ffmpeg-wma,ffmpeg-wv,opusenc");
        writers("other writers, values of real collections: encoders, converters",
                "flac-ogg,flac-picture,sox-ogg,sox-flac,sox-aiff,aiff-comments");
        // A store's M4A file: the gapless trim ("iTunSMPB") ffmpeg gives the stream made last,
        // checked by the number of samples ffmpeg decodes, 64-bit ids and covers last; a
        // player's WMA file: a 64-bit time to the 100 ns, a table of contents as text in a byte
        // array, flags, numbers and a GUID.
        QTest::newRow("a store's M4A, a player's typed WMA values")
            << QStringList{"ffmpeg"}
            << QStringList{"--seed", "1", "--formats", "", "--writers", "store-m4a,typed-wma"}
            << " 2 files, 0 with differences";
    }
    void keptThroughSaves()
    {
        QFETCH(QStringList, tools);
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        for (const QString &tool : std::as_const(tools)) {
            if (!hasTool(tool))
                MELO_SKIP_TOOL(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool));
        }
        if (!hasMutagen())
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is not installed (scripts/setup installs it)"));
        // The rows share the tone and the base files, one run after the other.
        QByteArray out;
        QByteArray errors;
        const bool passed =
            run(python,
                QStringList{QStringLiteral(MELO_SOURCE_DIR "/tests/interop/differential.py"), "--tagtool",
                            QStringLiteral(MELO_TAGTOOL), "--work", m_shared.filePath(QStringLiteral("runs"))}
                    + arguments,
                &out, &errors);
        // Every difference names its file and key; the known ones are printed, not fatal.
        const QString report = QString::fromUtf8(out + errors);
        if (!passed)
            QFAIL(qPrintable(report));
        qInfo().noquote() << report.trimmed().section(u'\n', -1);
        QVERIFY2(report.contains(summary), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestDifferential)
#include "tst_differential.moc"
