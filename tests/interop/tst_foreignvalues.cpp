// Values as other taggers and encoders leave them, made at test time (Debian's encoders, then
// python3-mutagen or a few bytes of python): saved once with the album changed and once
// without a change, each entry is then read back by mutagen (or exiftool, for the AIFF text
// chunks mutagen does not show) under the key, with the value type and the text it had.

#include <QtTest>

#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace interop;

namespace {

// Runs before every tagging script: f is the file as mutagen opens it, t its emptied tag.
const char *const prologue = R"PY(
import sys, struct
import mutagen
from mutagen.asf import ASFDWordAttribute, ASFWordAttribute, ASFQWordAttribute
from mutagen.mp4 import MP4FreeForm
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
t = f.tags
t.clear()

def add_chunk(path, kind, body):
    # An AIFF chunk at the end of the FORM, which grows by it.
    data = bytearray(open(path, 'rb').read())
    data += kind + struct.pack('>I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
    struct.pack_into('>I', data, 4, len(data) - 8)
    open(path, 'wb').write(data)
)PY";

// One line per stored value, "key=kind:text": Vorbis fields (in lower case, as mutagen reads
// them), APE items, MP4 atoms (numbers as "int"), ASF attributes with their value type.
const char *const dumpScript = R"PY(
import sys, json
import mutagen
f = mutagen.File(sys.argv[1])
lines = []
def add(key, kind, text):
    lines.append(key + '=' + kind + ':' + text)
tags = f.tags if f is not None and f.tags is not None else []
kind = type(tags).__name__
if kind == 'VCommentDict':
    for key, value in list.__iter__(tags):
        add(key, 'text', value)
else:
    for key, values in tags.items():
        if kind == 'APEv2':
            if values.kind == 0:
                for value in values:
                    add(key, 'text', value)
            continue
        for value in (values if isinstance(values, list) else [values]):
            name = type(value).__name__
            if name.startswith('ASF'):
                add(key, name[3:-9], str(value.value))
            elif isinstance(value, bool) or isinstance(value, int):
                add(key, 'int', str(int(value)))
            elif isinstance(value, tuple):
                add(key, 'pair', '/'.join(str(x) for x in value))
            elif isinstance(value, bytes):
                add(key, 'text', bytes(value).decode('utf-8', 'replace'))
            else:
                add(key, 'text', str(value))
print(json.dumps(lines))
)PY";

} // namespace

class TestForeignValues : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_source;

    static QStringList encoder(const QString &suffix, const QString &source, const QString &path)
    {
        if (suffix == u"flac")
            return {"flac", "--silent", "-o", path, source};
        if (suffix == u"ogg")
            return {"oggenc", "--quiet", "-o", path, source};
        if (suffix == u"opus")
            return {"opusenc", "--quiet", source, path};
        if (suffix == u"wv")
            return {"wavpack", "-q", source, "-o", path};
        QStringList command{"ffmpeg", "-v", "error", "-i", source, "-map_metadata", "-1", "-fflags", "+bitexact"};
        if (suffix == u"m4a")
            command << "-c:a" << "aac";
        else if (suffix == u"wma")
            command << "-c:a" << "wmav2";
        return command << path; // AIFF holds PCM
    }

    // What the other programs show of the file: the dump's lines, or exiftool's fields of an
    // AIFF file as "name=text:value".
    static QStringList view(const QString &path)
    {
        QByteArray out;
        QByteArray errors;
        if (path.endsWith(u".aiff")) {
            if (!run("exiftool", {"-j", path}, &out, &errors))
                return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
            QStringList lines;
            const QJsonObject fields = QJsonDocument::fromJson(out).array().first().toObject();
            for (auto it = fields.begin(); it != fields.end(); ++it)
                lines.append(it.key() + QStringLiteral("=text:") + it.value().toVariant().toString());
            return lines;
        }
        if (!run(python, {"-c", QString::fromLatin1(dumpScript), path}, &out, &errors))
            return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
        QStringList lines;
        for (const QJsonValue &line : QJsonDocument::fromJson(out).array())
            lines.append(line.toString());
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Release countries are looked up in the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
        if (!hasTool(QStringLiteral("ffmpeg")))
            return;
        m_source = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2",
                               "-ar", "44100", m_source}));
    }

    // Saved with the album changed, then without a change: after each save every entry of
    // kept is there as it was, and no entry under a key of absent (in any case) is.
    void keptThroughSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("absent");

        QTest::newRow("APE: performers with and without a role, one item")
            << "performers.wv"
            << "t['Performer'] = 'Singer A\\0Singer B (vocals)\\0Singer C'\nf.save()\n"
            << QStringList{"Performer=text:Singer A", "Performer=text:Singer B (vocals)",
                           "Performer=text:Singer C"}
            << QStringList();
        QTest::newRow("APE: one performer, a text of several values")
            << "performer.wv" << "t['Performer'] = 'Singer A'\nt['My Field'] = 'one\\0two'\nf.save()\n"
            << QStringList{"Performer=text:Singer A", "My Field=text:one", "My Field=text:two"}
            << QStringList();
        QTest::newRow("FLAC: performers")
            << "performers.flac" << "t['PERFORMER'] = ['Singer A', 'Singer B (guitar)']\nf.save()\n"
            << QStringList{"performer=text:Singer A", "performer=text:Singer B (guitar)"} << QStringList();
        QTest::newRow("Ogg Vorbis: a description with a trailing blank")
            << "description.ogg" << "t['DESCRIPTION'] = ['A description ']\nt['TITLE'] = [' Title ']\nf.save()\n"
            << QStringList{"description=text:A description ", "title=text: Title "} << QStringList{"COMMENT"};
        QTest::newRow("Opus: a description with a trailing blank")
            << "description.opus" << "t['Description'] = ['Line one\\nline two ']\nf.save()\n"
            << QStringList{"description=text:Line one\nline two "} << QStringList{"COMMENT"};
        QTest::newRow("FLAC: other names of a field")
            << "names.flac"
            << "t['ORGANIZATION'] = ['Label']\nt['WEBSITE'] = ['http://example.org']\n"
               "t['TOTALDISCS'] = ['2']\nt['ReleaseCountry'] = ['DE']\nf.save()\n"
            << QStringList{"organization=text:Label", "website=text:http://example.org", "totaldiscs=text:2",
                           "releasecountry=text:DE"}
            << QStringList{"LABEL", "URL_OFFICIAL_ARTIST_SITE"};
        QTest::newRow("MP4: ratings 4 and 0, a lyrics text of carriage returns")
            << "rating.m4a"
            << "t['rtng'] = [4]\nt['tmpo'] = [0]\nt['\\xa9lyr'] = ['line one\\rline two']\n"
               "t['\\xa9nam'] = ['Title ']\nf.save()\n"
            << QStringList{"rtng=int:4", "tmpo=int:0", "\u00A9lyr=text:line one\rline two", "\u00A9nam=text:Title "}
            << QStringList();
        QTest::newRow("MP4: rating 0, other names of freeform fields")
            << "names.m4a"
            << "t['rtng'] = [0]\n"
               "t['----:com.apple.iTunes:SETSUBTITLE'] = [MP4FreeForm(b'Disc one')]\n"
               "t['----:com.apple.iTunes:MUSICBRAINZ_TRACKID'] = [MP4FreeForm(b'abc')]\nf.save()\n"
            << QStringList{"rtng=int:0", "----:com.apple.iTunes:SETSUBTITLE=text:Disc one",
                           "----:com.apple.iTunes:MUSICBRAINZ_TRACKID=text:abc"}
            << QStringList{"----:com.apple.iTunes:DISCSUBTITLE", "----:com.apple.iTunes:MusicBrainz Track Id"};
        QTest::newRow("ASF: numbers stored as numbers")
            << "numbers.wma"
            << "t['WM/TrackNumber'] = [ASFDWordAttribute(3)]\nt['WM/PartOfSet'] = ['1/2']\n"
               "t['WM/BeatsPerMinute'] = [ASFDWordAttribute(120)]\nt['Title'] = ['Title ']\nf.save()\n"
            << QStringList{"WM/TrackNumber=DWord:3", "WM/PartOfSet=Unicode:1/2", "WM/BeatsPerMinute=DWord:120",
                           "Title=Unicode:Title "}
            << QStringList();
        // Another tagger retitled a file that held its title twice, in the content description and
        // as a lower-case attribute: both titles stay, each under the name it was read under.
        QTest::newRow("ASF: a title in the content description and a lower-case attribute")
            << "titles.wma"
            << "t['Title'] = ['Released Title']\nt['title'] = ['Working Title']\nf.save()\n"
            << QStringList{"Title=Unicode:Released Title", "title=Unicode:Working Title"}
            << QStringList{"Title=Unicode:Working Title", "title=Unicode:Released Title"};
        // A disc without its count, as another tagger left it, stays in that text.
        QTest::newRow("AIFF, ID3 chunk: a disc with an empty count")
            << "disc.aiff"
            << "from mutagen.id3 import TPOS\nt.add(TPOS(encoding=3, text=['1/']))\nf.save(v2_version=3)\n"
            << QStringList{"PartOfSet=text:1/"} << QStringList();
        QTest::newRow("AIFF: an annotation alone")
            << "annotation.aiff" << "add_chunk(sys.argv[1], b'ANNO', b'An annotation ')\n"
            << QStringList{"Annotation=text:An annotation "} << QStringList{"Comment", "CommentTime"};
        QTest::newRow("AIFF: a comment chunk alone")
            << "comment.aiff"
            << "add_chunk(sys.argv[1], b'COMT', struct.pack('>HIHH', 1, 0, 0, 9) + b'A comment' + b'\\0')\n"
            << QStringList{"Comment=text:A comment", "CommentTime=text:1904:01:01 00:00:00"}
            << QStringList{"Annotation"};
    }

    void keptThroughSaves()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, absent);
        savedAndViewed(name, script, QString(), QString(), kept, absent);
    }

    // What the user changed goes as changed: a cleared field goes with its blank values, a
    // typed value keeps its blanks; the blank values of the fields left alone stay.
    void userEditsSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("absent");

        const QString blanks = QStringLiteral("t['TITLE'] = ['Title', '']\nt['ARTIST'] = ['', 'A', '']\n"
                                              "t['GENRE'] = ['']\nf.save()\n");
        QTest::newRow("FLAC: blank values of fields left alone")
            << "blanks.flac" << blanks << "Album"
            << "New album"
            << QStringList{"title=text:Title", "title=text:", "artist=text:", "artist=text:A", "genre=text:"}
            << QStringList();
        QTest::newRow("FLAC: a cleared field goes with its blank value")
            << "cleared.flac" << blanks << "Title" << ""
            << QStringList{"genre=text:", "artist=text:A"} << QStringList{"TITLE"};
        QTest::newRow("Ogg Vorbis: a typed value keeps its blanks, the old blank goes")
            << "typed.ogg" << blanks << "Title"
            << " x "
            << QStringList{"title=text: x ", "genre=text:"} << QStringList{"title=text:Title", "title=text:"};
        QTest::newRow("APE: blank values of items left alone")
            << "blanks.wv" << "t['My Field'] = 'one\\0\\0two'\nt['Genre'] = ''\nf.save()\n"
            << "Album"
            << "New album" << QStringList{"My Field=text:one", "My Field=text:", "My Field=text:two", "Genre=text:"}
            << QStringList();
        QTest::newRow("APE: a cleared item goes")
            << "cleared.wv" << "t['Title'] = 'one\\0'\nf.save()\n"
            << "Title"
            << "" << QStringList() << QStringList{"Title"};
    }
    void userEditsSaved()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, absent);
        savedAndViewed(name, script, field, typed, kept, absent);
    }

private:
    // The file made by the encoder and tagged by script, saved with field set to typed (an empty
    // text clears it; no field: the album changed), then saved again without a change: after each
    // save every entry of kept is there, and no line starting with an entry of absent (in any
    // case, "KEY" standing for every line under the key) is.
    void savedAndViewed(const QString &name, const QString &script, const QString &field, const QString &typed,
                        const QStringList &kept, const QStringList &absent)
    {

        const QString suffix = QFileInfo(name).suffix();
        const QString path = m_dir.filePath(name);
        const QStringList command = encoder(suffix, m_source, path);
        const QString reader = suffix == u"aiff" ? QStringLiteral("exiftool") : QString();
        for (const QString &tool : {QStringLiteral("ffmpeg"), command.first(), reader}) {
            if (!tool.isEmpty() && !hasTool(tool))
                MELO_SKIP_TOOL(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool));
        }
        if (!hasMutagen())
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is not installed (scripts/setup installs it)"));
        QByteArray errors;
        QVERIFY2(run(command.first(), command.mid(1), nullptr, &errors), errors.constData());
        QVERIFY2(run(python, {"-c", QString::fromLatin1(prologue) + script, path}, nullptr, &errors),
                 errors.constData());

        for (const bool changed : {true, false}) {
            {
                AudioFile file(path);
                file.readTags(0, true);
                QVERIFY(file.tag(0));
                const int type = TagItem::typeByKey(field.isEmpty() ? QStringLiteral("Album") : field);
                if (changed && typed.isEmpty() && !field.isEmpty())
                    file.tag(0)->removeItems(type);
                else if (changed)
                    QVERIFY(file.tag(0)->setItemValues(
                        type, {field.isEmpty() ? QStringLiteral("New album") : typed}, false));
                file.taggingSettings.edit().updateTaggingDate = false;
                file.writeTags(0);
            }
            const QStringList lines = view(path);
            const QString save = changed ? QStringLiteral("album changed") : QStringLiteral("no change");
            for (const QString &entry : kept)
                QVERIFY2(lines.contains(entry), qPrintable(save + ": " + entry + " missing in\n" + lines.join(u'\n')));
            for (const QString &key : absent) {
                for (const QString &line : lines) {
                    const bool under = key.contains(u'=') ? line == key : line.startsWith(key + u'=', Qt::CaseInsensitive);
                    QVERIFY2(!under, qPrintable(save + ": " + line + " is there"));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestForeignValues)
#include "tst_foreignvalues.moc"
