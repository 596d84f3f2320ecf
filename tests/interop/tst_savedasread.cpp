// Files other writers made at test time (eyeD3, metaflac, vorbiscomment, python3-mutagen),
// loaded, changed in one field (the genre unless the row says otherwise), saved and loaded
// again: the artists, the comments and the names of their fields are as they were, both as
// the program reads them back and as they lie in the file (mutagen's view, entry by entry),
// and a second save without a change writes the same entries.

#include <QtTest>

#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QTemporaryDir>

#include <memory>

using namespace interop;

namespace {

// Runs before a tagging script given as a row's maker: f is the file as mutagen opens it,
// its tag emptied.
const char *const prologue = R"PY(
import sys
import mutagen
from mutagen.id3 import ID3, TPE1, COMM, USLT, TXXX
from mutagen.mp4 import MP4FreeForm
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
t = f.tags
t.clear()
)PY";

// The entries of the file that hold artists and comments, as they lie in it, in their order:
// ID3v2 frames under mutagen's keys (composers and lyricists too; the ID3v1 tag apart, its
// comment last), its APE tag's composers (an MP3 file's keeps none), every Vorbis
// comment field but the encoder's (a save adds that one), the artist atoms of MP4, the artist
// items of APE and the artist attributes of ASF. Several values are joined by "|".
const char *const dumpScript = R"PY(
import sys
import mutagen
from mutagen.id3 import ID3
from mutagen.apev2 import APEv2

def texts(frame):
    return '|'.join(str(t) for t in frame.text) if isinstance(frame.text, list) else frame.text

path = sys.argv[1]
if path.endswith('.mp3'):
    for frame in ID3(path, load_v1=False, translate=False).values():
        if frame.FrameID in ('TPE1', 'TCOM', 'TEXT', 'TXXX', 'COMM', 'USLT'):
            print(frame.HashKey + '=' + texts(frame))
    try:
        for key, value in APEv2(path).items():
            if key.lower() == 'composer':
                print('APE ' + key + '=' + '|'.join(value))
    except Exception:
        pass
    with open(path, 'rb') as fileobj:
        fileobj.seek(-128, 2)
        v1 = fileobj.read(128)
    if v1[:3] == b'TAG':
        comment = v1[97:125] if v1[125] == 0 and v1[126] != 0 else v1[97:127]
        comment = comment.split(b'\0')[0].decode('latin-1')
        if comment:
            print('ID3v1 comment=' + comment)
elif path.endswith(('.wav', '.aiff')):
    for frame in mutagen.File(path).tags.values():
        if frame.FrameID in ('TPE1', 'TXXX', 'COMM'):
            print(frame.HashKey + '=' + texts(frame))
elif path.endswith(('.flac', '.ogg')):
    for key, value in mutagen.File(path).tags:
        if key.upper() != 'ENCODER':
            print(key + '=' + value)
elif path.endswith('.m4a'):
    for key, values in mutagen.File(path).tags.items():
        if key == '\xa9ART' or key.lower().endswith(':artists'):
            print(key + '=' + '|'.join(v.decode('utf-8') if isinstance(v, bytes) else str(v) for v in values))
elif path.endswith('.wv'):
    for key, value in APEv2(path).items():
        if key.lower() in ('artist', 'artists'):
            print(key + '=' + '|'.join(value))
elif path.endswith('.wma'):
    # In the file's order: the tags' own items() come in no fixed one.
    tags = mutagen.File(path).tags
    keys = []
    for key, value in tags:
        if key in ('Author', 'WM/ARTISTS') and key not in keys:
            keys.append(key)
    for key in keys:
        print(key + '=' + '|'.join(str(v) for v in tags[key]))
)PY";

// A change of a row: the item type and its new values.
struct Change {
    // A default-constructed Change sets the genre to "Rock", so a plain "const Change genre;"
    // serves as the usual row's change. In most formats the dump script does not print genres, so
    // this change leaves the expected entries alone. In a Vorbis comment it shows up as the field
    // GENRE=Rock.
    int itemType = TagItemType::Genre;
    QStringList values{QStringLiteral("Rock")};
};

} // namespace

// QtTest keeps a column's values in QVariants, so Change has to be a declared metatype before
// addColumn<Change> and QFETCH use it. The macro specialises a Qt template and must stand at
// global scope, which is why it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestSavedAsRead : public QObject
{
    Q_OBJECT
private:
    // Shared by the test functions and removed with its files when the test object goes. flac and
    // ffmpeg do not overwrite an existing output unless told to, so a new row in their formats
    // needs a file name that no other row has.
    QTemporaryDir m_dir;
    // Path of the tone that the encoders turn into the rows' files. It stays empty when ffmpeg is
    // not installed, and missingTool() takes the empty path as a reason to skip.
    QString m_source;

    // Picks the encoder by the suffix of the row's file name, so that name alone decides the
    // format under test. The program comes first in the list and its arguments follow; callers
    // take them apart with first() and mid(1).
    QStringList encoder(const QString &name, const QString &path) const
    {
        const QString suffix = QFileInfo(name).suffix();
        if (suffix == u"mp3")
            return {"lame", "--quiet", m_source, path};
        if (suffix == u"flac")
            return {"flac", "--silent", "-o", path, m_source};
        if (suffix == u"ogg")
            return {"oggenc", "--quiet", "-o", path, m_source};
        if (suffix == u"wv")
            return {"wavpack", "-q", m_source, "-o", path};
        // Any other suffix goes to ffmpeg. The options after -i belong to the output:
        // -map_metadata -1 carries over no tags from the source, and +bitexact keeps the muxer
        // from writing its own name into the file, so the row starts from audio without entries
        // the maker did not write.
        QStringList command{"ffmpeg",        "-v", "error",   "-i",       m_source,
                            "-map_metadata", "-1", "-fflags", "+bitexact"};
        // The codec is named for these two containers. Other suffixes get the default of the muxer
        // that ffmpeg chooses by the path's suffix.
        if (suffix == u"m4a")
            command << "-c:a"
                    << "aac";
        else if (suffix == u"wma")
            command << "-c:a"
                    << "wmav2";
        // The path goes last, since ffmpeg applies output options to the file that follows them.
        return command << path; // wav and aiff hold PCM
    }

    // Why a row cannot run: the first of the programs that is not installed, or ffmpeg, which
    // made the tone, or python3-mutagen; empty when every one is there.
    QString missingTool(const QStringList &programs) const
    {
        // The checks for the tone and for mutagen sit inside the loop, so the message names the
        // program being looked at even where ffmpeg or mutagen is the one absent: without ffmpeg,
        // an MP3 row reports "lame, ffmpeg or python3-mutagen". An empty list of programs would
        // check nothing and count as complete.
        for (const QString &program : programs) {
            if (m_source.isEmpty() || !hasTool(program) || !hasMutagen())
                return QStringLiteral(
                           "%1, ffmpeg or python3-mutagen is not installed (scripts/setup installs them)")
                    .arg(program);
        }
        return {};
    }

    // The maker's command with the file's path in place of "@"; a maker that starts with
    // "mutagen" runs the tagging script that follows it.
    static QStringList command(const QStringList &maker, const QString &path)
    {
        // The prologue ends with a line break, so the row's script starts on a line of its own and
        // can use f and t. Under python -c the path is sys.argv[1]. value() gives an empty string
        // where the list is too short, so a maker of just "mutagen" would run the prologue alone,
        // which clears the tag in memory and saves nothing.
        if (maker.value(0) == u"mutagen")
            return {python, "-c", QString::fromLatin1(prologue) + maker.value(1), path};
        QStringList result = maker;
        // Replaces "@" wherever it occurs in an argument, not only where it is the whole argument.
        // A tag value that contains "@" therefore cannot be given to a command-line maker. Scripts
        // for mutagen are not affected, as they return above.
        result.replaceInStrings(QStringLiteral("@"), path);
        return result;
    }

    // Runs the dump script on the file and returns its lines in printed order, which QCOMPARE then
    // compares with the row's list, order included. A value with a line break in it would come
    // back as two entries.
    static QStringList dump(const QString &path)
    {
        QByteArray out;
        QByteArray errors;
        // A failed script gives one entry that no row expects, so the comparison fails and shows
        // Python's message. An empty list here would pass for a file that holds none of the
        // entries.
        if (!run(python, {"-c", QString::fromLatin1(dumpScript), path}, &out, &errors))
            return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
        // Skipping empty parts drops the one after the last line break, so a script that prints
        // nothing gives an empty list.
        return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    }

    // The artists, comments, composers and lyricists the program reads, as "Artist=...",
    // "Comment=...", "Composer=..." and "Lyricist=...".
    static QStringList readBack(const QString &path, const TaggingSettings &settings)
    {
        // A new AudioFile reads from the path, so the values come from what was written and not
        // from an object that took part in the save. It gets the settings of the save before it
        // reads.
        AudioFile file(path);
        file.taggingSettings = settings;
        file.readTags(0, true);
        QStringList values;
        // A file without a tag gives an empty list, the same as a tag with none of these four
        // kinds. The replay gain rows expect such an empty list, and there it is the dump that
        // tells whether the values survived.
        if (const AudioTag *tag = file.tag(0)) {
            for (const QString &artist : tag->itemTexts(TagItemType::Artist))
                values.append(QStringLiteral("Artist=") + artist);
            for (const QString &comment : tag->itemTexts(TagItemType::Comment))
                values.append(QStringLiteral("Comment=") + comment);
            for (const QString &composer : tag->itemTexts(TagItemType::Composer))
                values.append(QStringLiteral("Composer=") + composer);
            for (const QString &lyricist : tag->itemTexts(TagItemType::Lyricist))
                values.append(QStringLiteral("Lyricist=") + lyricist);
        }
        return values;
    }

    // As the program saves: the loaded file's working copy, given the options, writes.
    static void save(const QString &path, const TaggingSettings &settings, const Change *change)
    {
        // The QVERIFY checks in here return from this helper only. The failure is recorded, but
        // the calling test goes on to its comparisons, so a failed load can be followed by a
        // mismatch that merely results from it.
        AudioFile file(path);
        file.taggingSettings = settings;
        file.readTags(0, true);
        QVERIFY(file.tag(0));
        // A null change means a save without an edit, which the tests use to see that writing
        // again alters nothing.
        if (change) {
            // setItemValues takes variants, so each text is wrapped in one, in the given order.
            // For artists that order matters: {"AC/DC", "Queen"} is expected with AC/DC in TPE1,
            // {"Queen", "AC/DC"} with Queen there.
            QVariantList values;
            for (const QString &value : change->values)
                values.append(value);
            QVERIFY(file.tag(0)->setItemValues(change->itemType, values, false));
        }
        // The edit is made on the loaded file and the writing is done by a working copy taken
        // after it, so the order of these steps has to stay. The unique_ptr owns the copy and
        // deletes it at the end of the save.
        const std::unique_ptr<AudioFile> copy(file.workingCopy());
        // The options are set on the copy as well, before it writes, so the test does not depend
        // on whether workingCopy() carries them over.
        copy->taggingSettings = settings;
        copy->writeTags(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Returns without a failure and leaves m_source empty. The rows are then skipped with a
        // message; a failure in initTestCase would instead keep QtTest from running the test
        // functions at all.
        if (!hasTool(QStringLiteral("ffmpeg")))
            return;
        m_source = m_dir.filePath(QStringLiteral("tone.wav"));
        // ffmpeg's lavfi input generates the tone, so no audio file has to be kept with the tests.
        // 0.3 seconds are enough because only tags are compared, and a short file keeps the many
        // encoder runs quick.
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-ac", "2", "-ar",
                     "44100", m_source}));
    }

    // Each row streams its values in the order of the columns below, with matching types. The
    // entries and the values are expected twice, after the save with the change and after the one
    // without, so a row describes a state that must not drift.
    void savedAsRead_data()
    {
        QTest::addColumn<QString>("name");
        // Either "mutagen" and a script, or a command line with "@" for the file. command() tells
        // them apart by the first element.
        QTest::addColumn<QStringList>("maker");
        // True asks for several artists to be held in an extra field beside the artist field.
        // False asks for them in the artist field itself, as in TPE1=Simon|Garfunkel.
        QTest::addColumn<bool>("multiArtistsInExtraField");
        // The version the program saves with, which can differ from the one the maker wrote. The
        // test puts it into the ID3v2, RIFF and AIFF settings; rows for FLAC, Ogg, MP4, APE and
        // WMA files carry 3 only to fill the column.
        QTest::addColumn<int>("id3v2Version");
        QTest::addColumn<Change>("change");
        // What dump() must return: mutagen's key, "=", and the values joined by "|". A "|" thus
        // marks separate values in the file, while a "/" is part of one stored text.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("values");

        const Change genre;
        const auto artists = [](const QStringList &names) { return Change{TagItemType::Artist, names}; };
        // For rows that start without tags: the prologue has emptied the tag and the script saves
        // it so. What the dump shows afterwards was written by the program.
        const QStringList none{"mutagen", "f.save()\n"};

        // ID3v2: a slash in a name stays the name's; a single artist is not written twice.
        QTest::newRow("eyeD3, ID3v2.3: a name with a slash and a comment")
            << "eyed3.mp3"
            << QStringList{"eyeD3", "--quiet", "--to-v2.3", "-a", "AC/DC", "-c", "A comment", "@"} << true
            << 3 << genre << QStringList{"TPE1=AC/DC", "COMM::eng=A comment", "ID3v1 comment=A comment"}
            << QStringList{"Artist=AC/DC", "Comment=A comment"};
        // The user text repeats the name in TPE1. It has to stay in the file under the spelling
        // ARTISTS, yet read back as one artist, not two.
        QTest::newRow("ID3v2.3: another writer's artists text beside the name")
            << "artists23.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['AC/DC']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['AC/DC']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre << QStringList{"TPE1=AC/DC", "TXXX:ARTISTS=AC/DC"}
            << QStringList{"Artist=AC/DC"};
        // The maker writes 2.4 here while the row saves with version 3. The expectation is that of
        // the 2.3 row, so the version found in the file must not change what is kept.
        QTest::newRow("ID3v2.4: another writer's artists text beside the name")
            << "artists24.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['AC/DC']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['AC/DC']))\n"
                           "t.save(sys.argv[1], v2_version=4)\n"}
            << true << 3 << genre << QStringList{"TPE1=AC/DC", "TXXX:ARTISTS=AC/DC"}
            << QStringList{"Artist=AC/DC"};
        // The doubled backslashes pass the escapes on to Python, which turns them into letters,
        // while the expected lists use C++ escapes for the same letters. Blanks around the slash
        // make it look like a separator, but the text has to stay one name.
        QTest::newRow("ID3v2.3: a name with a slash between blanks")
            << "motley.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['M\\u00f6tley Cr\\u00fce / Various']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['M\\u00f6tley Cr\\u00fce / "
                           "Various']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre
            << QStringList{"TPE1=M\u00f6tley Cr\u00fce / Various",
                           "TXXX:ARTISTS=M\u00f6tley Cr\u00fce / Various"}
            << QStringList{"Artist=M\u00f6tley Cr\u00fce / Various"};
        // Saving as 2.3, mutagen joins the two values with "/", so the file holds AC/DC/Queen.
        // Splitting at every slash would give AC, DC and Queen; the row expects AC/DC and Queen,
        // after the joint credit from TPE1.
        QTest::newRow("ID3v2.3: a joint credit and its names joined by slashes")
            << "joint.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['AC/DC & Queen']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['AC/DC', 'Queen']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre << QStringList{"TPE1=AC/DC & Queen", "TXXX:ARTISTS=AC/DC/Queen"}
            << QStringList{"Artist=AC/DC & Queen", "Artist=AC/DC", "Artist=Queen"};
        // Before 2.4 the names are joined by "/" where they read back so.
        QTest::newRow("ID3v2.3: two names typed, the first alone in TPE1")
            << "typed23.mp3" << none << true << 3 << artists({"AC/DC", "Queen"})
            << QStringList{"TPE1=AC/DC", "TXXX:Artists=AC/DC/Queen"}
            << QStringList{"Artist=AC/DC", "Artist=Queen"};
        // Compared with the row above, only the order of the names differs. Joined, they would be
        // Queen/AC/DC, and TPE1 would hold just Queen, with nothing to show that AC/DC is one
        // name. So two separate values are expected, which the dump prints as Queen|AC/DC.
        QTest::newRow("ID3v2.3: two names typed, a slash in the second")
            << "typedslash.mp3" << none << true << 3 << artists({"Queen", "AC/DC"})
            << QStringList{"TPE1=Queen", "TXXX:Artists=Queen|AC/DC"}
            << QStringList{"Artist=Queen", "Artist=AC/DC"};
        // ID3v2.4 has a separator for several values in one frame, so no slash is needed and the
        // same names that were joined in 2.3 are expected as AC/DC|Queen.
        QTest::newRow("ID3v2.4: two names typed")
            << "typed24.mp3" << none << true << 4 << artists({"AC/DC", "Queen"})
            << QStringList{"TPE1=AC/DC", "TXXX:Artists=AC/DC|Queen"}
            << QStringList{"Artist=AC/DC", "Artist=Queen"};
        // With the setting off, both names go into TPE1 as separate values even in 2.3, and no
        // artists text is expected beside them.
        QTest::newRow("ID3v2.3: two names typed, several artists in the artist frame")
            << "typedoff.mp3" << none << false << 3 << artists({"Simon", "Garfunkel"})
            << QStringList{"TPE1=Simon|Garfunkel"} << QStringList{"Artist=Simon", "Artist=Garfunkel"};
        // The ID3v1 tag's comment is a copy of the one comment frame.
        QTest::newRow("ID3v2.3: a comment typed")
            << "comment.mp3" << none << true << 3 << Change{TagItemType::Comment, {"Typed by the user"}}
            << QStringList{"COMM::XXX=Typed by the user", "ID3v1 comment=Typed by the user"}
            << QStringList{"Comment=Typed by the user"};
        // The language codes must keep their letters and case: cli, ger and the upper-case ENG. Of
        // the two comment frames, the one without a description is expected as the ID3v1 comment.
        // The lyrics appear in the dump only, since readBack() does not ask for them.
        QTest::newRow("ID3v2.3: comments in languages as read")
            << "languages.mp3"
            << QStringList{"mutagen",
                           "t.add(COMM(encoding=1, lang='cli', desc='', text=['tlhIngan']))\n"
                           "t.add(COMM(encoding=1, lang='ger', desc='d', text=['Deutsch']))\n"
                           "t.add(USLT(encoding=1, lang='ENG', desc='', text='la la'))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre
            << QStringList{"COMM::cli=tlhIngan", "COMM:d:ger=Deutsch", "USLT::ENG=la la",
                           "ID3v1 comment=tlhIngan"}
            << QStringList{"Comment=tlhIngan", "Comment=Deutsch"};
        // The names of user texts as the tag spelt them.
        QTest::newRow("ID3v2.3: user text names as read")
            << "names.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['A']))\n"
                           "t.add(TXXX(encoding=1, desc='Barcode', text=['0123']))\n"
                           "t.add(TXXX(encoding=1, desc='MUSICBRAINZ_ALBUMID', text=['x-1']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre
            << QStringList{"TPE1=A", "TXXX:MUSICBRAINZ_ALBUMID=x-1", "TXXX:Barcode=0123"}
            << QStringList{"Artist=A"};
        // Before 2.4 a frame holds one text, whose names older writers join by "/": another
        // tag's copy of one of them is no further value. Several values read back as written.
        QTest::newRow("ID3v2.3 and an APE tag: one of the composers copied")
            << "composers.mp3"
            << QStringList{"mutagen",
                           "from mutagen.id3 import TCOM\n"
                           "from mutagen.apev2 import APEv2\n"
                           "t.add(TCOM(encoding=1, text=['Paul Simon/Art Garfunkel']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"
                           "a = APEv2()\n"
                           "a['Composer'] = 'Paul Simon'\n"
                           "a.save(sys.argv[1])\n"}
            << true << 3 << genre << QStringList{"TCOM=Paul Simon/Art Garfunkel"}
            << QStringList{"Composer=Paul Simon/Art Garfunkel"};
        // Composers have no extra field, so both values stand in the one TCOM frame, kept apart in
        // the file. AC/DC must not be split when it is read back, although the version is 2.3.
        QTest::newRow("ID3v2.3: two composers typed, one with a slash")
            << "typedcomposers.mp3" << none << true << 3 << Change{TagItemType::Composer, {"AC/DC", "Queen"}}
            << QStringList{"TCOM=AC/DC|Queen"} << QStringList{"Composer=AC/DC", "Composer=Queen"};
        // The same for the TEXT frame, with names that hold no slash: they are still expected as
        // two values and not as one text joined by "/".
        QTest::newRow("ID3v2.3: two lyricists typed")
            << "typedlyricists.mp3" << none << true << 3
            << Change{TagItemType::Lyricist, {"Paul Simon", "Art Garfunkel"}}
            << QStringList{"TEXT=Paul Simon|Art Garfunkel"}
            << QStringList{"Lyricist=Paul Simon", "Lyricist=Art Garfunkel"};
        // Unchanged replay gain values keep their texts, other writers' forms included.
        QTest::newRow("ID3v2.3: replay gain texts as read")
            << "gain.mp3"
            << QStringList{"mutagen",
                           "t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_GAIN', text=['+1.10 dB']))\n"
                           "t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_PEAK', text=['0.98']))\n"
                           "t.add(TXXX(encoding=1, desc='replaygain_album_gain', text=['-1.020000 dB']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre
            << QStringList{"TXXX:REPLAYGAIN_TRACK_GAIN=+1.10 dB", "TXXX:REPLAYGAIN_TRACK_PEAK=0.98",
                           "TXXX:replaygain_album_gain=-1.020000 dB"}
            << QStringList{};
        // Replay gain texts that hold no number stay as they were read, from the ID3v2 tag and
        // from an APE tag whose values move into it.
        QTest::newRow("ID3v2.3: replay gain texts that do not parse")
            << "oddgain.mp3"
            << QStringList{"mutagen",
                           "t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_GAIN', text=['-3,2 dB']))\n"
                           "t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_PEAK', text=['x']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << true << 3 << genre
            << QStringList{"TXXX:REPLAYGAIN_TRACK_PEAK=x", "TXXX:REPLAYGAIN_TRACK_GAIN=-3,2 dB"}
            << QStringList{};
        // The script saves the ID3v2 tag first and then adds an APE tag. "-3,2 dB" has a decimal
        // comma and does not parse, while "-1.10 dB" does. Both must arrive unchanged, the final
        // zero of -1.10 included, which a number written anew could lose.
        QTest::newRow("MP3 with an APE tag's replay gain that does not parse: it moves into ID3v2 as read")
            << "apegain.mp3"
            << QStringList{"mutagen",
                           "from mutagen.apev2 import APEv2\n"
                           "t.save(sys.argv[1], v2_version=3)\n"
                           "a = APEv2()\n"
                           "a['REPLAYGAIN_TRACK_GAIN'] = '-3,2 dB'\n"
                           "a['REPLAYGAIN_ALBUM_GAIN'] = '-1.10 dB'\n"
                           "a.save(sys.argv[1])\n"}
            << true << 3 << genre
            << QStringList{"TXXX:REPLAYGAIN_TRACK_GAIN=-3,2 dB", "TXXX:REPLAYGAIN_ALBUM_GAIN=-1.10 dB"}
            << QStringList{};
        // An MP3 file's APE tag goes at the first save; its values, mp3gain's among them, move
        // into ID3v2 user texts, the gains in the texts they were read in.
        QTest::newRow("MP3 with mp3gain's APE tag: its values move into ID3v2 as read")
            << "mp3gain.mp3"
            << QStringList{"mutagen",
                           "from mutagen.apev2 import APEv2\n"
                           "t.save(sys.argv[1], v2_version=3)\n"
                           "a = APEv2()\n"
                           "a['MP3GAIN_MINMAX'] = '120,210'\n"
                           "a['MP3GAIN_UNDO'] = '+002,+002,N'\n"
                           "a['REPLAYGAIN_TRACK_GAIN'] = '+1.10 dB'\n"
                           "a['REPLAYGAIN_TRACK_PEAK'] = '0.988525'\n"
                           "a.save(sys.argv[1])\n"}
            << true << 3 << genre
            << QStringList{"TXXX:MP3GAIN_MINMAX=120,210", "TXXX:MP3GAIN_UNDO=+002,+002,N",
                           "TXXX:REPLAYGAIN_TRACK_GAIN=+1.10 dB", "TXXX:REPLAYGAIN_TRACK_PEAK=0.988525"}
            << QStringList{};
        // An ID3v1 copy that lost its accents, or was upper-cased, is no second artist.
        const auto withFoldedCopy = [](const QString &name, const QByteArray &copy) {
            // Builds the ID3v1 tag by hand: 3 bytes "TAG", 30 for an empty title, 30 for the
            // artist, 64 for album, year and comment, and 1 for the genre, 128 in sum. The copy
            // may have at most 30 bytes, or the tag would be too long. v1=0 keeps mutagen from
            // leaving an ID3v1 tag of its own, and "ab" appends, as the tag must be the last 128
            // bytes of the file. The name is pasted between single quotes in Python, so it cannot
            // contain one.
            return QStringList{"mutagen",
                               "t.add(TPE1(encoding=1, text=['" + name
                                   + "']))\n"
                                     "t.save(sys.argv[1], v2_version=3, v1=0)\n"
                                     "v1 = b'TAG' + bytes(30) + b'"
                                   + QString::fromLatin1(copy)
                                   + "'.ljust(30, b'\\0') + bytes(64) + b'\\xff'\n"
                                     "open(sys.argv[1], 'ab').write(v1)\n"};
        };
        // The r with a caron is not in Latin-1, so an ID3v1 tag in that encoding could not hold
        // the name as spelt. "Antonin Dvorak" has to be taken for the same artist, and the ID3v2
        // spelling is the one that stays.
        QTest::newRow("ID3v2.3 and an ID3v1 copy without accents")
            << "dvorak.mp3" << withFoldedCopy("Anton\\u00edn Dvo\\u0159\\u00e1k", "Antonin Dvorak") << true
            << 3 << genre << QStringList{"TPE1=Anton\u00edn Dvo\u0159\u00e1k"}
            << QStringList{"Artist=Anton\u00edn Dvo\u0159\u00e1k"};
        // Here ID3v1 could have held the letter, as it is in Latin-1. The plain copy still counts
        // as the same name.
        QTest::newRow("ID3v2.3 and an ID3v1 copy without its Latin-1 accent")
            << "bjork.mp3" << withFoldedCopy("Bj\\u00f6rk", "Bjork") << true << 3 << genre
            << QStringList{"TPE1=Bj\u00f6rk"} << QStringList{"Artist=Bj\u00f6rk"};
        // This copy differs in case and in its accent at once, so neither comparison would do
        // without the other.
        QTest::newRow("ID3v2.3 and an upper-cased ID3v1 copy")
            << "sigur.mp3" << withFoldedCopy("Sigur R\\u00f3s", "SIGUR ROS") << true << 3 << genre
            << QStringList{"TPE1=Sigur R\u00f3s"} << QStringList{"Artist=Sigur R\u00f3s"};
        // A WAV file keeps its ID3 tag in a chunk, so the version comes from the RIFF setting and
        // not from the ID3v2 one. The expectation equals that of the MP3 row with the setting off.
        QTest::newRow("WAV, ID3 chunk: several artists in the artist frame")
            << "off.wav" << none << false << 3 << artists({"Simon", "Garfunkel"})
            << QStringList{"TPE1=Simon|Garfunkel"} << QStringList{"Artist=Simon", "Artist=Garfunkel"};
        QTest::newRow("AIFF, ID3 chunk: another writer's artists text")
            << "artists.aiff"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['AC/DC']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['AC/DC']))\n"
                           "f.save(v2_version=3)\n"}
            << true << 3 << genre << QStringList{"TPE1=AC/DC", "TXXX:ARTISTS=AC/DC"}
            << QStringList{"Artist=AC/DC"};

        // Vorbis comments: the fields in their order, both artist fields with the setting off.
        QTest::newRow("FLAC by metaflac, two artist fields, several artists in the artist field")
            << "off.flac"
            << QStringList{"metaflac",
                           "--set-tag=ARTIST=Simon",
                           "--set-tag=TITLE=Song",
                           "--set-tag=ARTIST=Garfunkel",
                           "--set-tag=ALBUM=Alb",
                           "@"}
            << false << 3 << genre
            << QStringList{"ARTIST=Simon", "TITLE=Song", "ARTIST=Garfunkel", "ALBUM=Alb", "GENRE=Rock"}
            << QStringList{"Artist=Simon", "Artist=Garfunkel"};
        // The title stands between the two artist fields, so a save that collected the artists in
        // one place would change the order and fail. The new genre is expected at the end.
        QTest::newRow("Ogg by vorbiscomment, two artist fields, several artists in the artist field")
            << "off.ogg" << QStringList{"vorbiscomment",
                                        "-w",
                                        "-t",
                                        "ARTIST=Simon",
                                        "-t",
                                        "TITLE=Song",
                                        "-t",
                                        "ARTIST=Garfunkel",
                                        "-t",
                                        "ALBUM=Alb",
                                        "@"}
            << false << 3 << genre
            << QStringList{"ARTIST=Simon", "TITLE=Song", "ARTIST=Garfunkel", "ALBUM=Alb", "GENRE=Rock"}
            << QStringList{"Artist=Simon", "Artist=Garfunkel"};
        // The setting asks for an extra field, but one artist gives no reason to add it. The field
        // name must also stay "Artist", as the maker spelt it, and not become ARTIST.
        QTest::newRow("FLAC: one artist gains no artists field")
            << "one.flac" << QStringList{"metaflac", "--set-tag=Artist=AC/DC", "--set-tag=TITLE=Song", "@"}
            << true << 3 << genre << QStringList{"Artist=AC/DC", "TITLE=Song", "GENRE=Rock"}
            << QStringList{"Artist=AC/DC"};
        // The field is spelt "Artists", while settingTurnedOff expects the program's own Vorbis
        // field as ARTISTS. A field that is already there has to keep its name and must not be
        // doubled.
        QTest::newRow("FLAC: another writer's artists field beside one artist")
            << "held.flac"
            << QStringList{"metaflac", "--set-tag=ARTIST=AC/DC", "--set-tag=Artists=AC/DC", "@"} << true << 3
            << genre << QStringList{"ARTIST=AC/DC", "Artists=AC/DC", "GENRE=Rock"}
            << QStringList{"Artist=AC/DC"};
        // The artist field's name stays first, wherever the fields stand; the artists field holds
        // the artists in that order.
        QTest::newRow("FLAC: the artists field before the artist field")
            << "before.flac"
            << QStringList{"metaflac", "--set-tag=ARTISTS=Garfunkel", "--set-tag=ARTIST=Simon", "@"} << true
            << 3 << genre << QStringList{"ARTISTS=Simon", "ARTISTS=Garfunkel", "ARTIST=Simon", "GENRE=Rock"}
            << QStringList{"Artist=Simon", "Artist=Garfunkel"};

        // The other formats with an artists field.
        QTest::newRow("MP4: one artist gains no artists atom")
            << "one.m4a" << QStringList{"mutagen", "t['\\xa9ART'] = ['AC/DC']\nf.save()\n"} << true << 3
            << genre << QStringList{"\u00a9ART=AC/DC"} << QStringList{"Artist=AC/DC"};
        // The dump script compares the end of the atom's key in lower case but prints the key as
        // it lies in the file, so a changed spelling of Artists would be seen.
        QTest::newRow("MP4: another writer's artists atom keeps its name")
            << "held.m4a"
            << QStringList{"mutagen",
                           "t['\\xa9ART'] = ['AC/DC']\n"
                           "t['----:com.apple.iTunes:Artists'] = [MP4FreeForm(b'AC/DC')]\n"
                           "f.save()\n"}
            << true << 3 << genre << QStringList{"\u00a9ART=AC/DC", "----:com.apple.iTunes:Artists=AC/DC"}
            << QStringList{"Artist=AC/DC"};
        // The artists atom holds the artists in the order the program holds them.
        QTest::newRow("MP4: the first of two artists changed")
            << "first.m4a"
            << QStringList{"mutagen",
                           "t['\\xa9ART'] = ['Artist 0']\n"
                           "t['----:com.apple.iTunes:ARTISTS'] = [MP4FreeForm(b'Artist 0'), MP4FreeForm(b'Guest 0')]\n"
                           "f.save()\n"}
            << true << 3 << artists({"NA1", "Guest 0"})
            << QStringList{"\u00a9ART=NA1", "----:com.apple.iTunes:ARTISTS=NA1|Guest 0"}
            << QStringList{"Artist=NA1", "Artist=Guest 0"};
        // A joint credit and its names, as a save with several artists in an extra field leaves
        // them, then saved with the setting off: every format keeps the joint credit alone in
        // the artist field beside the names in the artists field, no name twice.
        QTest::newRow("MP4: a joint credit and its names, several artists in the artist atom")
            << "jointoff.m4a"
            << QStringList{"mutagen",
                           "t['\\xa9ART'] = ['A & B']\n"
                           "t['----:com.apple.iTunes:ARTISTS'] = [MP4FreeForm(b'A'), MP4FreeForm(b'B')]\n"
                           "f.save()\n"}
            << false << 3 << genre << QStringList{"\u00a9ART=A & B", "----:com.apple.iTunes:ARTISTS=A|B"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        // In 2.4 the two names are separate values, so the dump shows A|B before and after the
        // save. With the setting off, A and B must not be moved or copied into TPE1.
        QTest::newRow("ID3v2.4: a joint credit and its names, several artists in the artist frame")
            << "jointoff.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['A & B']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['A', 'B']))\n"
                           "t.save(sys.argv[1], v2_version=4)\n"}
            << false << 4 << genre << QStringList{"TPE1=A & B", "TXXX:ARTISTS=A|B"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        // The same makers' values in 2.3: mutagen stores A/B as one text. The save has to leave
        // the text joined, while reading it still gives A and B.
        QTest::newRow("ID3v2.3: a joint credit and its names, several artists in the artist frame")
            << "jointoff23.mp3"
            << QStringList{"mutagen",
                           "t.add(TPE1(encoding=1, text=['A & B']))\n"
                           "t.add(TXXX(encoding=1, desc='ARTISTS', text=['A', 'B']))\n"
                           "t.save(sys.argv[1], v2_version=3)\n"}
            << false << 3 << genre << QStringList{"TPE1=A & B", "TXXX:ARTISTS=A/B"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        // A zero byte separates the values of an APE item, so 'A\0B' is two of them. The
        // comparison follows the order in the tag, and Artists is expected before Artist there.
        QTest::newRow("APE: a joint credit and its names, several artists in the artist item")
            << "jointoff.wv"
            << QStringList{"mutagen", "t['Artist'] = 'A & B'\nt['Artists'] = 'A\\0B'\nf.save()\n"} << false
            << 3 << genre << QStringList{"Artists=A|B", "Artist=A & B"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        // A Vorbis comment holds several values as repeated fields, so each name has a line of its
        // own in the dump instead of a "|".
        QTest::newRow("FLAC: a joint credit and its names, several artists in the artist field")
            << "jointoff.flac"
            << QStringList{"metaflac", "--set-tag=ARTIST=A & B", "--set-tag=ARTISTS=A", "--set-tag=ARTISTS=B",
                           "@"}
            << false << 3 << genre << QStringList{"ARTIST=A & B", "ARTISTS=A", "ARTISTS=B", "GENRE=Rock"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        QTest::newRow("WMA: a joint credit and its names, several artists in the artist attribute")
            << "jointoff.wma"
            << QStringList{"mutagen", "t['Author'] = ['A & B']\nt['WM/ARTISTS'] = ['A', 'B']\nf.save()\n"}
            << false << 3 << genre << QStringList{"Author=A & B", "WM/ARTISTS=A|B"}
            << QStringList{"Artist=A & B", "Artist=A", "Artist=B"};
        QTest::newRow("APE: one artist gains no artists item")
            << "one.wv" << QStringList{"mutagen", "t['Artist'] = 'AC/DC'\nf.save()\n"} << true << 3 << genre
            << QStringList{"Artist=AC/DC"} << QStringList{"Artist=AC/DC"};
        QTest::newRow("WMA: one artist gains no artists attribute")
            << "one.wma" << QStringList{"mutagen", "t['Author'] = ['AC/DC']\nf.save()\n"} << true << 3
            << genre << QStringList{"Author=AC/DC"} << QStringList{"Artist=AC/DC"};
    }

    // Encodes the tone, lets the maker tag it, saves with the change and compares, then saves
    // without one and compares again. The dump and the values read back are both needed: a field
    // could be renamed or doubled in the file while the program still reads the same artists.
    void savedAsRead()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, maker);
        QFETCH(bool, multiArtistsInExtraField);
        QFETCH(int, id3v2Version);
        QFETCH(Change, change);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, values);

        const QString path = m_dir.filePath(name);
        const QStringList encode = encoder(name, path);
        const QStringList tagging = command(maker, path);
        // The programs are the first elements of the two commands, so a maker for mutagen is
        // checked as the Python interpreter. This has to come before the first run, so that an
        // absent tool gives a skipped row and not a failed one.
        if (const QString missing = missingTool({encode.first(), tagging.first()}); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QByteArray errors;
        QVERIFY2(run(encode.first(), encode.mid(1), nullptr, &errors), errors.constData());
        // The tagger works on the file the encoder has just made, so the two runs cannot change
        // places. What it prints as an error becomes the text of the failure.
        QVERIFY2(run(tagging.first(), tagging.mid(1), nullptr, &errors), errors.constData());

        TaggingSettings settings;
        // The row's version is set for the three places an ID3 tag can lie in, so one column
        // serves MP3, WAV and AIFF rows alike. The tagging date is switched off, as its value
        // depends on when the test runs and no row could list it.
        settings.multiArtistsInExtraField = multiArtistsInExtraField;
        settings.id3v2.version = id3v2Version;
        settings.riff.id3Version = id3v2Version;
        settings.aiff.id3Version = id3v2Version;
        settings.updateTaggingDate = false;
        save(path, settings, &change);
        QCOMPARE(dump(path), entries);
        QCOMPARE(readBack(path, settings), values);
        // A second save writes what the first did.
        save(path, settings, nullptr);
        // Comparing again after the second save finds changes that build up, such as a name added
        // to the artists field at each save.
        QCOMPARE(dump(path), entries);
        QCOMPARE(readBack(path, settings), values);
    }

    // Artists typed with several artists in an extra field, then a save of the genre with the
    // setting off: the artist field keeps the joint credit alone, the names stay in the
    // artists field, and a third save writes the same.
    void settingTurnedOff_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("MP4") << "turned.m4a"
                             << QStringList{"\u00a9ART=A & B", "----:com.apple.iTunes:ARTISTS=A|B"};
        // The expected names are those the program gives a new field, and they differ by format:
        // Artists for ID3v2 and APE, ARTISTS for MP4 and Vorbis comments, WM/ARTISTS for ASF. The
        // ID3v2 row also expects the joined A/B, the form used before 2.4.
        QTest::newRow("ID3v2") << "turned.mp3" << QStringList{"TPE1=A & B", "TXXX:Artists=A/B"};
        QTest::newRow("Vorbis comment")
            << "turned.flac" << QStringList{"ARTIST=A & B", "ARTISTS=A", "ARTISTS=B", "GENRE=Rock"};
        QTest::newRow("APE") << "turned.wv" << QStringList{"Artists=A|B", "Artist=A & B"};
        QTest::newRow("ASF") << "turned.wma" << QStringList{"Author=A & B", "WM/ARTISTS=A|B"};
    }
    // No maker runs here: the first save of the program is what creates the tags, so only the
    // encoder has to be installed besides ffmpeg and mutagen.
    void settingTurnedOff()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        const QString path = m_dir.filePath(name);
        const QStringList encode = encoder(name, path);
        if (const QString missing = missingTool({encode.first()}); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QByteArray errors;
        QVERIFY2(run(encode.first(), encode.mid(1), nullptr, &errors), errors.constData());
        // The first save relies on the default of multiArtistsInExtraField, as on the default ID3
        // version. Changing either default changes what this test covers and can break its
        // expected entries.
        TaggingSettings settings;
        settings.updateTaggingDate = false;
        // The joint credit goes first because the first artist is the one expected in the artist
        // field; the names after it belong in the artists field.
        const Change typed{TagItemType::Artist, {"A & B", "A", "B"}};
        save(path, settings, &typed);
        // Switched off only after the typed artists are in the file, so the next save meets a file
        // that was written under the other setting. The last save runs with it off as well.
        settings.multiArtistsInExtraField = false;
        const Change genre;
        save(path, settings, &genre);
        QCOMPARE(dump(path), entries);
        const QStringList values{"Artist=A & B", "Artist=A", "Artist=B"};
        QCOMPARE(readBack(path, settings), values);
        save(path, settings, nullptr);
        QCOMPARE(dump(path), entries);
        QCOMPARE(readBack(path, settings), values);
    }

    // Artists saved in 2.3 (the first alone in TPE1, the names joined by "/" in the artists
    // text), the tag turned into 2.4 by another tagger that keeps the joined text, then a save
    // of the genre: TPE1 and the artists text stay as the file held them, for mutagen and
    // ffprobe, and the names read back as they were typed. "AC/DC" stays one name.
    void artistsAfterConversionTo24_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("converter");
        // The first save does not use this number but the default version, since the file has to
        // start in 2.3 for the conversion to mean something.
        QTest::addColumn<int>("id3v2Version"); // of the genre's save
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("probed"); // ffprobe's artist and artists tags
        // Shared by the rows that differ only in converter, container or version. The joined text
        // "Anna Artist/Bob Builder" is expected before the conversion, after it and after the
        // genre's save, and must still read back as two artists.
        const QStringList two{"Anna Artist", "Bob Builder"};
        const QStringList twoEntries{"TPE1=Anna Artist", "TXXX:Artists=Anna Artist/Bob Builder"};
        const QStringList twoProbed{"artist=Anna Artist", "artists=Anna Artist/Bob Builder"};
        QTest::newRow("MP3, mutagen") << "mutagen.mp3"
                                      << "mutagen" << 3 << two << twoEntries << twoProbed;
        // Saving in 2.4 could turn the joined text into two values, as 2.4 can hold them. The row
        // expects the text to stay joined, since the genre is what changed and not the artists.
        QTest::newRow("MP3, mutagen, the genre saved in 2.4")
            << "mutagen24.mp3"
            << "mutagen" << 4 << two << twoEntries << twoProbed;
        QTest::newRow("MP3, kid3-cli") << "kid3.mp3"
                                       << "kid3-cli" << 3 << two << twoEntries << twoProbed;
        // ffmpeg reads a WAV file's ID3 chunk only where the file has no INFO list.
        QTest::newRow("WAV, ID3 chunk, mutagen")
            << "mutagen.wav"
            << "mutagen" << 3 << two << twoEntries << QStringList{"artist=Anna Artist"};
        QTest::newRow("AIFF, ID3 chunk, kid3-cli") << "kid3.aiff"
                                                   << "kid3-cli" << 3 << two << twoEntries << twoProbed;
        // The joined text AC/DC/Queen has two slashes, and only the second parts two names. TPE1
        // holds AC/DC, and the artists must read back as AC/DC and Queen.
        QTest::newRow("MP3, a name with a slash beside another")
            << "acdc.mp3"
            << "mutagen" << 3 << QStringList{"AC/DC", "Queen"}
            << QStringList{"TPE1=AC/DC", "TXXX:Artists=AC/DC/Queen"}
            << QStringList{"artist=AC/DC", "artists=AC/DC/Queen"};
        // Here TPE1 holds a credit that is not one of the names, so the text A/B does not begin
        // with it. A and B must still be read as two names, after the credit.
        QTest::newRow("MP3, a joint credit and its names, the genre saved in 2.4")
            << "joint.mp3"
            << "kid3-cli" << 4 << QStringList{"A & B", "A", "B"}
            << QStringList{"TPE1=A & B", "TXXX:Artists=A/B"} << QStringList{"artist=A & B", "artists=A/B"};
    }
    void artistsAfterConversionTo24()
    {
        QFETCH(QString, name);
        QFETCH(QString, converter);
        QFETCH(int, id3v2Version);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, probed);
        const QString path = m_dir.filePath(name);
        const QStringList encode = encoder(name, path);
        // "mutagen" is a Python module and not a program, so the interpreter is what has to be
        // found; kid3-cli is looked up under its own name.
        const QString converterTool = converter == u"mutagen" ? python : converter;
        if (const QString missing = missingTool({encode.first(), converterTool, QStringLiteral("ffprobe")});
            !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QByteArray errors;
        QVERIFY2(run(encode.first(), encode.mid(1), nullptr, &errors), errors.constData());
        TaggingSettings settings;
        settings.updateTaggingDate = false;
        const Change typed{TagItemType::Artist, artists};
        save(path, settings, &typed);
        // Checks the starting point. Without it, a wrong first save could not be told from damage
        // done by the converter or by the later save.
        QCOMPARE(dump(path), entries);

        // mutagen writes 2.4 unless told otherwise, so loading and saving is the whole conversion.
        // Both branches report through the same errors buffer, which the check below prints.
        const bool converted = converter == u"mutagen"
            ? run(python, {"-c", "import sys, mutagen\nmutagen.File(sys.argv[1]).save()\n", path}, nullptr,
                  &errors)
            : runKid3({"to24"}, {path}, nullptr, &errors);
        QVERIFY2(converted, errors.constData());
        QByteArray version;
        // tags.version is a tuple such as (2, 4, 0), so its second element is the 4 compared
        // below. If the converter had left the tag in 2.3, the rest of the test would pass without
        // touching the case it is for.
        QVERIFY(run(python,
                    {"-c", "import sys, mutagen\nprint(mutagen.File(sys.argv[1]).tags.version[1])\n", path},
                    &version));
        QCOMPARE(version.trimmed(), QByteArray("4"));
        // The converter must have kept the joined text. One that split it at the slashes would
        // leave a file for which the row's expectations do not hold.
        QCOMPARE(dump(path), entries);

        // Set only now, after the first save and the conversion, so that it governs the genre's
        // save alone.
        settings.id3v2.version = id3v2Version;
        settings.riff.id3Version = id3v2Version;
        settings.aiff.id3Version = id3v2Version;
        const Change genre;
        save(path, settings, &genre);
        QCOMPARE(dump(path), entries);
        // ffprobe reads the file independently of mutagen, which shows that another reader still
        // finds the same texts after the save.
        const ProbeResult probe = ffprobe(path);
        QVERIFY(probe.ok);
        QStringList shown;
        // Collects the two tags in a fixed order and leaves out one that is not there. The WAV row
        // thus gives a list with the artist alone, while an empty artists tag would still add an
        // entry.
        for (const QString key : {"artist", "artists"}) {
            if (probe.tags.contains(key))
                shown.append(key + u'=' + probe.tags.value(key));
        }
        QCOMPARE(shown, probed);
        // The expected values are the typed artists themselves, in their order, so what went in
        // through the first save has to come out after the conversion and the second one.
        QStringList values;
        for (const QString &artist : std::as_const(artists))
            values.append(QStringLiteral("Artist=") + artist);
        QCOMPARE(readBack(path, settings), values);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The class with
// Q_OBJECT is defined in a source file, and its moc output therefore has to be included below it.
QTEST_GUILESS_MAIN(TestSavedAsRead)
#include "tst_savedasread.moc"
