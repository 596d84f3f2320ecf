// Files whose tags were left damaged (a length or a count that runs past what holds it) and
// files whose reading failed part-way: each is named as not read whole when it is read, and no
// save writes it, whatever was edited; the same file whole is read and saved as always. Files
// are made by Debian's encoders, tagged by python3-mutagen and damaged by the test.

#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/mp4/mp4streamio.h"
#include "libtagging/plain/apetagio.h"
#include "libtagging/plain/freestreamio.h"
#include "libtagging/plain/lyrics3tagio.h"
#include "libtagging/asf/asfobject.h"
#include "libtagging/riff/iffchunk.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/vorbiscommenttagio.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QTemporaryDir>

using namespace interop;

namespace {

// Tags the file (f as mutagen opens it, t its tag), then hands its bytes to the damage (d, a
// bytearray, with the helpers below) and writes them back.
const char *const prologue = R"PY(
import sys, struct
import mutagen
from mutagen.apev2 import APEv2
from mutagen.flac import Picture
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, COMM
from mutagen.ogg import OggPage
path, damage = sys.argv[1], sys.argv[2] == '1'
png = open(sys.argv[3], 'rb').read()

def find(data, what, start=0):
    at = data.find(what, start)
    assert at >= 0, what
    return at

def put(data, at, form, value):
    struct.pack_into(form, data, at, value)

def tag():
    f = mutagen.File(path)
    if f.tags is None:
        f.add_tags()
    return f, f.tags
)PY";

// Runs after the row's script and calls its damaged(d) only when the second argument is '1'. The
// function must change the bytearray itself, with put, += or d[:] =, because a plain d = would
// only rebind its own name and the file would be written back unchanged.
const char *const epilogue = R"PY(
if damage:
    d = bytearray(open(path, 'rb').read())
    damaged(d)
    open(path, 'wb').write(d)
)PY";

// The pages of an Ogg file with the comment packet changed in place (its size kept), each
// page's checksum made anew.
const char *const oggComment = R"PY(
def ogg(change):
    with open(path, 'rb') as fileobj:
        pages = []
        while True:
            try:
                pages.append(OggPage(fileobj))
            except EOFError:
                break
    for page in pages:
        if page.packets and page.packets[0][:7] == b'\x03vorbis':
            packet = bytearray(page.packets[0])
            change(packet)
            page.packets[0] = bytes(packet)
            break
    return bytearray(b''.join(page.write() for page in pages))
)PY";

} // namespace

// Each row of the one test makes two files from the same script, one whole and one damaged, and
// follows both through read, edit and save. initTestCase must have run first, because the rows
// share the tone and the picture it leaves in the temporary directory.
class TestReadDamage : public QObject
{
    Q_OBJECT
private:
    // Holds the tone, the picture and each file made; it is removed with its contents when the
    // test object goes.
    QTemporaryDir m_dir;
    // Path of the WAV tone each encoder starts from. It stays empty when ffmpeg is not installed,
    // and the test takes that as its sign to skip.
    QString m_source;
    // Path of the PNG handed to every script. The prologue opens it at once, so it must exist even
    // for rows that add no picture.
    QString m_png;

    // The command that turns the tone into a file of this suffix: the program first, its arguments
    // after it. The test also calls it with an empty path just to learn which program a row needs,
    // so it must have no side effects.
    QStringList encoder(const QString &suffix, const QString &path) const
    {
        if (suffix == u"mp3")
            return {"lame", "--quiet", m_source, path};
        if (suffix == u"flac")
            return {"flac", "--silent", "-o", path, m_source};
        if (suffix == u"ogg")
            return {"oggenc", "--quiet", "-o", path, m_source};
        if (suffix == u"wv")
            return {"wavpack", "-q", m_source, "-o", path};
        // A suffix with no encoder of its own falls through to ffmpeg. The source's metadata is
        // dropped and bitexact output asked for, so that the tags in the file are the ones given
        // here or by the script.
        QStringList command{"ffmpeg",        "-v", "error",   "-i",       m_source,
                            "-map_metadata", "-1", "-fflags", "+bitexact"};
        // WAV and AIFF get their title and artist from ffmpeg itself, because the INAM and NAME
        // rows damage those chunks without tagging the file first.
        if (suffix == u"m4a")
            command << "-c:a"
                    << "aac";
        else if (suffix == u"wma")
            command << "-c:a"
                    << "wmav2";
        else if (suffix == u"wav" || suffix == u"aiff")
            command << "-metadata"
                    << "title=Title"
                    << "-metadata"
                    << "artist=Artist";
        return command << path;
    }

    // The file made by the encoder and tagged by the script, damaged when asked; empty when
    // that failed.
    QString makeFile(const QString &name, const QString &script, bool damaged)
    {
        // The prefix keeps the two files of a row apart, as in damaged-vendor.flac and
        // whole-vendor.flac. The suffix stays last, since the encoder is chosen by it.
        const QString path = m_dir.filePath(QStringLiteral("%1-%2").arg(damaged ? "damaged" : "whole", name));
        // No encoder command asks to overwrite, so a file left under this name could make one
        // stop.
        QFile::remove(path);
        const QStringList command = encoder(QFileInfo(name).suffix(), path);
        QByteArray errors;
        if (!run(command.first(), command.mid(1), nullptr, &errors)) {
            qWarning() << command.first() << "failed:" << errors;
            return QString();
        }
        // The order matters: the script uses the helpers defined before it, and the epilogue calls
        // the damaged function the script defines. The ogg helper goes to every row, though only
        // the Ogg row calls it.
        const QString code = QString::fromLatin1(prologue) + QString::fromLatin1(oggComment) + script
            + QString::fromLatin1(epilogue);
        // After -c the arguments arrive as sys.argv[1] to [3]: the path, the damage switch and the
        // picture. The helper find asserts, so a pattern the encoder or mutagen did not write ends
        // the script with an error instead of leaving a file without its damage.
        if (!run(python, {"-c", code, path, damaged ? "1" : "0", m_png}, nullptr, &errors)) {
            qWarning() << "mutagen failed:" << errors;
            return QString();
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_png = m_dir.filePath(QStringLiteral("picture.png"));
        QFile png(m_png);
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(pngImage(1));
        png.close();
        // A missing ffmpeg is no failure here: m_source stays empty and each row skips with its
        // own message.
        if (!hasTool(QStringLiteral("ffmpeg")))
            return;
        // Half a second of a stereo sine is enough, since the rows are about tags and not about
        // sound.
        m_source = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2", "-ar",
                     "44100", m_source}));
    }

    // A damaged tag is named when it is read, with the values that stand before the damage;
    // a save with a value set is refused and leaves the file byte for byte. The same file
    // whole reads without a word and saves. A writer's slip the reader recovers in full
    // (ID3v2.4 sizes written without synchsafe bytes) is no damage.
    void damageNamedAndNeverSaved_data()
    {
        QTest::addColumn<QString>("name");
        // Python: tags the file, and defines damaged(d) over its bytes.
        QTest::addColumn<QString>("script");
        // The code of the first damage a reader names; 0 for a file read whole.
        QTest::addColumn<quint32>("code");

        // The title is set first and GENRE sixth, so a damage in the middle of the comment leaves
        // readable fields before it.
        const QString flacTags = "f, t = tag()\n"
                                 "t['TITLE'] = 'Title'\n"
                                 "t['ARTIST'] = 'Artist'\n"
                                 "t['ALBUM'] = 'Album'\n"
                                 "t['TRACKNUMBER'] = '3'\n"
                                 "t['DATE'] = '2001'\n"
                                 "t['GENRE'] = 'Rock'\n"
                                 "t['COMMENT'] = 'c'\n"
                                 "t['DISCNUMBER'] = '1'\n"
                                 "f.save()\n";
        // In a Vorbis comment each string follows its length, four bytes little-endian. The vendor
        // text written by flac is found by its opening words, and four bytes back lies the length
        // to overwrite.
        QTest::newRow("FLAC: the vendor's length runs past the comment")
            << "vendor.flac"
            << flacTags + "def damaged(d):\n    put(d, find(d, b'reference libFLAC') - 4, '<I', 100000)\n"
            << quint32(VorbisCommentTagIo::LengthPastEnd);
        // The count stands right after the vendor string: at is the vendor's length field, so a
        // vendor of 32 bytes puts the count at at + 36. The script sets nine fields and the count
        // then claims 1000.
        QTest::newRow("FLAC: the comment count runs past the comment")
            << "count.flac"
            << flacTags
                + "def damaged(d):\n"
                  "    at = find(d, b'reference libFLAC') - 4\n"
                  "    put(d, at + 4 + struct.unpack_from('<I', d, at)[0], '<I', 1000)\n"
            << quint32(VorbisCommentTagIo::CountPastEnd);
        QTest::newRow("FLAC: a field's length runs past the comment")
            << "field.flac"
            << flacTags + "def damaged(d):\n    put(d, find(d, b'GENRE=') - 4, '<I', 100000)\n"
            << quint32(VorbisCommentTagIo::LengthPastEnd);
        // The number broken is the length of the MIME type, 9 bytes for image/png, which stands
        // just before it. FLAC picture blocks are big-endian, hence '>I' where the Vorbis comment
        // rows use '<I'.
        QTest::newRow("FLAC: a picture's length runs past its block")
            << "picture.flac"
            << "f, t = tag()\n"
               "t['TITLE'] = 'Title'\n"
               "p = Picture()\n"
               "p.type = 3\n"
               "p.mime = 'image/png'\n"
               "p.data = png\n"
               "f.add_picture(p)\n"
               "f.save()\n"
               "def damaged(d):\n    put(d, find(d, b'image/png') - 4, '>I', 100000)\n"
            << quint32(FlacStreamIo::BlockCutShort);
        // The comment packet opens with one type byte and 'vorbis', seven bytes, so the vendor's
        // length is at offset 7. The change goes through ogg because a page patched directly would
        // fail its checksum, and the file would be broken in another way than the row means.
        QTest::newRow("Ogg Vorbis: the vendor's length runs past the comment")
            << "vendor.ogg"
            << "f, t = tag()\n"
               "t['TITLE'] = 'Title'\n"
               "t['ARTIST'] = 'Artist'\n"
               "f.save()\n"
               "def damaged(d):\n"
               "    d[:] = ogg(lambda packet: struct.pack_into('<I', packet, 7, 100000))\n"
            << quint32(VorbisCommentTagIo::LengthPastEnd);

        // The long comment gives one frame a size above 127, where the two ways of writing it
        // differ: 300 is 00 00 02 2C synchsafe but 00 00 01 2C plain. With short frames alone, the
        // row on sizes without synchsafe bytes would change nothing. That row walks the frames
        // from offset 10, after the tag header, until the next byte is no letter or digit, as in
        // the zero padding.
        const QString id3Tags = "f, t = tag()\n"
                                "t.add(TIT2(encoding=3, text=['Title']))\n"
                                "t.add(TPE1(encoding=3, text=['Artist']))\n"
                                "t.add(TALB(encoding=3, text=['Album']))\n"
                                "t.add(COMM(encoding=3, lang='eng', desc='', text=['c' * 300]))\n"
                                "f.save(v2_version=4)\n";
        // The size follows the four-letter frame id. 0x7F7F7F7F is the largest synchsafe number,
        // 268435455, with no byte above 0x7F, so it is well formed and wrong only by running past
        // the tag.
        QTest::newRow("MP3, ID3v2.4: a frame runs past the tag")
            << "frame.mp3"
            << id3Tags + "def damaged(d):\n    put(d, find(d, b'TALB') + 4, '>I', 0x7F7F7F7F)\n"
            << quint32(Id3v2TagIo::FramePastEnd);
        // Mutagen writes what its version says; the slip is put in by hand.
        QTest::newRow("MP3, ID3v2.4: sizes without synchsafe bytes are read whole") << "plain.mp3"
                                                                                    << id3Tags
                + "def damaged(d):\n"
                  "    at = 10\n"
                  "    while d[at:at + 1].isalnum():\n"
                  "        size = d[at + 4] << 21 | d[at + 5] << 14 | d[at + 6] << 7 | d[at + 7]\n"
                  "        put(d, at + 4, '>I', size)\n"
                  "        at += 10 + size\n" << quint32(0);
        // APEv2 is saved directly because mutagen.File would give an MP3 an ID3 tag. The last
        // APETAGEX is the footer, whose size field follows eight bytes of marker and four of
        // version; the file's own length plus 1000 can never fit.
        QTest::newRow("MP3, APE: the tag claims more than the file holds")
            << "ape.mp3"
            << "t = APEv2()\n"
               "t['Title'] = 'Title'\n"
               "t['Artist'] = 'Artist'\n"
               "t.save(path)\n"
               "def damaged(d):\n    put(d, d.rfind(b'APETAGEX') + 12, '<I', len(d) + 1000)\n"
            << quint32(FreeStreamIo::TagPastEnd);
        // An APE item is its value's size, its flags, the key and a NUL, so the size lies eight
        // bytes before the key. The NUL in the pattern ties the match to the key and not to the
        // value, which is also Album.
        QTest::newRow("WavPack, APE: an item runs past the tag")
            << "item.wv"
            << "f, t = tag()\n"
               "t['Title'] = 'Title'\n"
               "t['Album'] = 'Album'\n"
               "t['Artist'] = 'Artist'\n"
               "f.save()\n"
               "def damaged(d):\n    put(d, find(d, b'Album\\0') - 8, '<I', 100000)\n"
            << quint32(ApeTagIo::ItemPastEnd);
        // Its header and footer count two items more than its bytes hold.
        QTest::newRow("WavPack, APE: the item count is larger than the items it holds")
            << "count.wv"
            << "f, t = tag()\n"
               "t['Title'] = 'Title'\n"
               "t['Artist'] = 'Artist'\n"
               "f.save()\n"
               "def damaged(d):\n"
               "    at = find(d, b'APETAGEX')\n"
               "    while at >= 0:\n"
               "        put(d, at + 16, '<I', struct.unpack_from('<I', d, at + 16)[0] + 2)\n"
               "        at = d.find(b'APETAGEX', at + 1)\n"
            << quint32(ApeTagIo::ItemCountPastItems);
        // Mutagen is not used for the tag here; the bytes are put together by hand. EAR declares
        // 99 bytes and holds the six of Artist, while the tag's own size stays right: 48 for the
        // damaged body and 34 for the whole one. The whole file gets its tag in the script, as the
        // epilogue writes only when damage is asked for.
        QTest::newRow("MP3, Lyrics3: a field runs past the tag")
            << "lyrics3.mp3"
            << "def damaged(d):\n"
               "    fields = b'IND00002' + b'10' + b'EAL00005Album' + b'EAR00099Artist'\n"
               "    body = b'LYRICSBEGIN' + fields\n"
               "    d += body + b'%06d' % len(body) + b'LYRICS200'\n"
               "if not damage:\n"
               "    d = bytearray(open(path, 'rb').read())\n"
               "    body = b'LYRICSBEGIN' + b'IND00002' + b'10' + b'EAL00005Album'\n"
               "    d += body + b'%06d' % len(body) + b'LYRICS200'\n"
               "    open(path, 'wb').write(d)\n"
            << quint32(Lyrics3TagIo::FieldPastEnd);
        // A box has its big-endian size in the four bytes before its name. The doubled backslash
        // leaves the \xa9 escape to Python, which keeps the script plain ASCII on its way there.
        QTest::newRow("MP4: an item box runs past the item list")
            << "item.m4a"
            << "f, t = tag()\n"
               "t['\\xa9nam'] = ['Title']\n"
               "t['\\xa9ART'] = ['Artist']\n"
               "t['\\xa9alb'] = ['Album']\n"
               "f.save()\n"
               "def damaged(d):\n    put(d, find(d, b'\\xa9ART') - 4, '>I', 100000)\n"
            << quint32(Mp4StreamIo::BoxPastEnd);
        // An ASF object opens with a 16-byte id and an 8-byte size, so at + 24 is the first field
        // of its content, a 16-bit length here set to 65520.
        QTest::newRow("ASF: a text's length runs past its object")
            << "content.wma"
            << "f, t = tag()\n"
               "t['Title'] = ['Title']\n"
               "t['Author'] = ['Artist']\n"
               "t['WM/AlbumTitle'] = ['Album']\n"
               "f.save()\n"
               "def damaged(d):\n"
               "    at = find(d, bytes.fromhex('3326b2758e66cf11a6d900aa0062ce6c'))\n"
               "    put(d, at + 24, '<H', 0xFFF0)\n"
            << quint32(AsfObject::ObjectCutShort);
        // The field is the one ffmpeg wrote from the title. RIFF sizes are little-endian and
        // follow the id, while the AIFF row below needs '>I' for the same place.
        QTest::newRow("WAV, RIFF INFO: a field runs past its list")
            << "info.wav"
            << "def damaged(d):\n    put(d, find(d, b'INAM') + 4, '<I', 100000)\n"
            << quint32(IffChunk::ChunkPastEnd);
        // The damaged frame sits in an ID3v2 tag inside a chunk, so the expected code is the ID3v2
        // reader's and not that of the chunks around it.
        QTest::newRow("WAV, ID3v2 chunk: a frame runs past the tag")
            << "id3.wav"
            << "f, t = tag()\n"
               "t.add(TIT2(encoding=3, text=['Title']))\n"
               "t.add(TALB(encoding=3, text=['Album']))\n"
               "f.save()\n"
               "def damaged(d):\n    put(d, find(d, b'TIT2') + 4, '>I', 0x7F7F7F7F)\n"
            << quint32(Id3v2TagIo::FramePastEnd);
        QTest::newRow("AIFF: a text chunk runs past the file")
            << "name.aiff"
            << "def damaged(d):\n    put(d, find(d, b'NAME') + 4, '>I', 100000)\n"
            << quint32(IffChunk::ChunkPastEnd);
    }

    // Reads the file, sets a title and saves, for the damaged file first and then the whole one. A
    // file with nothing to name must save and be readable by others; a damaged one must refuse and
    // stay untouched.
    void damageNamedAndNeverSaved()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(quint32, code);
        if (m_source.isEmpty() || !hasMutagen())
            MELO_SKIP_TOOL("ffmpeg and python3-mutagen are not installed (scripts/setup installs them)");
        const QString program = encoder(QFileInfo(name).suffix(), QString()).first();
        if (!hasTool(program))
            MELO_SKIP_TOOL(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(program));

        for (const bool damaged : {true, false}) {
            const QString path = makeFile(name, script, damaged);
            QVERIFY(!path.isEmpty());
            const QByteArray before = fileBytes(path);
            // A row with code 0 expects no note even for its changed file, so both of its files
            // take the saving branch.
            const bool named = damaged && code != 0;
            AudioFile file(path);
            {
                // The scope must be open before readTags so that the notes of that read reach it,
                // and it closes before any edit or save.
                ReadDamage::Scope notes;
                file.readTags(0, true);
                QCOMPARE(notes.damaged(), named);
                // Only the first note is compared, as the one nearest the damage made; the row
                // makes no claim about later ones.
                if (named)
                    QCOMPARE(notes.notes().first().code, code);
            }
            // The file object must still know the result after the scope is gone, since the save
            // depends on it.
            QCOMPARE(file.isReadWhole(), !named);
            QVERIFY(file.combinedTag());
            // Gives the save something to write, so a refusal cannot be mistaken for a save with
            // nothing to do.
            file.combinedTag()->setItemValue(TagItemType::Title, QStringLiteral("Changed"));
            if (!named) {
                file.writeTags(0);
                // A second object reads from disk, so the values cannot come from what the first
                // one holds in memory.
                AudioFile again(path);
                again.readTags(0, true);
                QVERIFY(again.isReadWhole());
                QCOMPARE(again.combinedTag()->itemTexts(TagItemType::Title), QStringList{"Changed"});
                // Other readers find the title saved.
                const QMap<QString, QStringList> tags =
                    mutagenTags(path, name.endsWith(u".wv") ? MutagenView::Ape : MutagenView::File);
                // The title's key differs by format, such as TIT2 in ID3 and TITLE in a Vorbis
                // comment, so the new value is looked for under any key. On failure the keys found
                // are printed.
                QVERIFY2(std::any_of(tags.cbegin(), tags.cend(),
                                     [](const QStringList &values) { return values.contains(u"Changed"); }),
                         qPrintable(QStringList(tags.keys()).join(u',')));
                const ProbeResult probe = ffprobe(path);
                QVERIFY(probe.ok);
                QCOMPARE(probe.tags.value(QStringLiteral("title")), QStringLiteral("Changed"));
                continue;
            }
            // The values before the damage are shown; the file stays as it is.
            try {
                file.writeTags(0);
                QFAIL("a file not read whole was saved");
            } catch (const Exception &e) {
                // The refusal must be this very exception, and its second argument must carry the
                // same text the file gives for its damage, so that the user is told why.
                QCOMPARE(e.code, quint32(AudioStreamNotReadWholeTextId));
                QCOMPARE(e.arguments.value(1).toString(), file.readDamage().text());
            }
            // Compared with the bytes taken before the first read, so a write during reading would
            // show up here as well as one during the refused save.
            QCOMPARE(fileBytes(path), before);
        }
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestReadDamage)
#include "tst_readdamage.moc"
