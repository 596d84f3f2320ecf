/*
 * Checks tag reading and writing on FLAC and Ogg files that real encoders have just produced. Each
 * test encodes a generated tone, takes a checksum of the audio, edits the tags through
 * FlacStreamIo, OggStreamIo or AudioFile, then lets the encoders' tools and mutagen judge the file
 * on disk. The audio checksum must come out the same after a successful save, which shows that
 * moving or renumbering data around the tags did no harm. The free functions wrap one tool or one
 * stream operation each; the test class adds a temporary directory and the source tones its tests
 * share.
 */
#include <QtTest>

#include "libcore/image/codedimage.h"
#include "libcore/io/iostream.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/oggpage.h"
#include "libtagging/xiph/oggstreamio.h"
#include "support_xiph.h"
#include "shared/support_skip.h"

#include <QBuffer>
#include <QtEndian>
#include <QTemporaryDir>

#include <memory>

using namespace xiph;

// Real files made by Debian's encoders, edited by us and checked by the encoders' own tools
// and by another reader.
namespace {

// Prints one KEY=value line per field, so a test can look for a whole line. Keys are upper-cased,
// which hides the case the file used, and several values of one key are joined with a bar.
// Embedded pictures are left out of the fields and counted instead, but only where mutagen's
// object has a pictures attribute.
const char *const mutagenScript = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
for key, value in sorted(f.tags.items() if hasattr(f.tags, 'items') else []):
    if key.lower() == 'metadata_block_picture':
        continue
    print('%s=%s' % (key.upper(), value if isinstance(value, str) else '|'.join(value)))
pictures = getattr(f, 'pictures', None)
if pictures is not None:
    print('pictures=%d' % len(pictures))
)";

// A failed run gives a single line starting with <failed> instead of an empty list, so the reason
// shows up in the test's message. A test that asserts a field is absent has to rule out that line
// first, as oggFlac() does, because a failed run lacks the field as well.
QStringList mutagenTags(const QString &path)
{
    QByteArray out;
    QByteArray errors;
    if (!run(QStringLiteral("/usr/bin/python3"), {"-c", mutagenScript, path}, &out, &errors))
        return {QStringLiteral("<failed> ") + QString::fromUtf8(errors)};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The pages of each logical stream other than the one given, as bytes.
QList<QByteArray> pagesNotOf(const QByteArray &file, quint32 serial)
{
    QList<QByteArray> pages;
    IoStream stream(file, QIODevice::ReadOnly);
    QObject scratch;
    // The next page is reached by seeking to this page's end offset, wherever the read left the
    // stream. Each entry is cut from the file with its header, so comparing two lists also
    // compares page numbers and checksums, and the order of the pages too.
    while (stream.pos() < stream.size()) {
        OggPage *page = OggPage::read(&stream, &scratch);
        if (page->serialNumber != serial)
            pages.append(file.mid(page->offset, page->headerSize + page->dataSize));
        stream.seek(page->endOffset());
    }
    return pages;
}

// What oggz-validate finds wrong with the file; empty when it is clean or not installed.
QByteArray oggzProblems(const QString &path)
{
    // A missing tool counts as no problems, so callers need no check of their own, but an empty
    // result alone does not prove that the file was validated.
    if (!hasTool(QStringLiteral("oggz-validate")))
        return QByteArray();
    QByteArray out;
    QByteArray errors;
    if (run(QStringLiteral("oggz-validate"), {path}, &out, &errors))
        return QByteArray();
    // The prefix keeps the result non-empty even when the tool fails without printing anything;
    // callers test only for emptiness.
    return "oggz-validate: " + out + errors;
}

// The colours vary from pixel to pixel, so the JPEG cannot shrink to almost nothing and its size
// grows with the dimensions. Pixel (40, 20), for example, gets red 280 % 256 = 24, green 260 % 256
// = 4 and blue 800 % 256 = 32. Tests choose the dimensions to get a picture that fits the padding
// or one that does not.
QByteArray jpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A null tag means removal: it goes to removeTags() and not to writeTags(). The stream is opened
// for both reading and writing because a save has to look at the existing file before it changes
// it.
void write(IAudioStreamIo *io, const QString &path, const AudioTag *tag)
{
    IoStream stream(path);
    stream.open(QIODevice::ReadWrite);
    if (tag)
        io->writeTags(&stream, tag, {}, nullptr);
    else
        io->removeTags(&stream, {}, nullptr);
}

// Opens the file afresh, so the result reflects what is on disk and not an earlier tag object. The
// caller owns the returned tag. Null means that the stream reported no tags, which flac() expects
// after a removal.
std::unique_ptr<AudioTag> read(IAudioStreamIo *io, const QString &path)
{
    IoStream stream(path);
    stream.open(QIODevice::ReadOnly);
    QList<AudioTag *> tags = io->readTags(&stream, {}, nullptr, nullptr);
    return std::unique_ptr<AudioTag>(tags.isEmpty() ? nullptr : tags.first());
}

AudioProperties properties(IAudioStreamIo *io, const QString &path)
{
    IoStream stream(path);
    stream.open(QIODevice::ReadOnly);
    return io->readAudioProperties(&stream, nullptr);
}

double probedDuration(const QString &path)
{
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path}, &out))
        return -1;
    return out.trimmed().toDouble() * 1000;
}

} // namespace

// Each test encodes its own file from the shared tones, so the tests can run alone or in any
// order. The tones must therefore stay unchanged; only the encoded copies are edited. The one
// other shared name is cover.jpg, which flac() and damagedFlacRefused() each write again before
// they use it.
class TestXiphInterop : public QObject
{
    Q_OBJECT
private:
    // Deletes the directory with everything in it when the test object is destroyed, so no test
    // removes its own files.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A two-second stereo sine tone at the rate.
    bool makeWave(const QString &name, int rate, int channels)
    {
        return run(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ar",
                    QString::number(rate), "-ac", QString::number(channels), path(name)});
    }

    QString m_missing; // why the tools the tests need are not there
private Q_SLOTS:
    // Runs once before the first test. A missing ffmpeg is only noted here and acted on in init(),
    // so that each test reports its own skip. A failed QVERIFY at this point, by contrast, keeps
    // all the tests from running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!hasTool(QStringLiteral("ffmpeg"))) {
            m_missing = QStringLiteral("ffmpeg is not installed: no real files to test with");
            return;
        }
        QVERIFY(makeWave(QStringLiteral("a.wav"), 44100, 2));
        // Speex gets a mono tone at 16000 Hz; speex() expects that same rate back from the encoded
        // file.
        QVERIFY(makeWave(QStringLiteral("speech.wav"), 16000, 1));
    }

    // Every test here needs the tools; each skips (or fails, where tools are required) alone.
    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(m_missing);
    }

    void flac()
    {
        if (!hasTool(QStringLiteral("flac")) || !hasTool(QStringLiteral("metaflac")))
            MELO_SKIP_TOOL("flac and metaflac are not installed");
        const QString file = path(QStringLiteral("a.flac"));
        // The 4096 bytes of padding are the room that the picture import and the first edit below
        // use up without moving the audio.
        QVERIFY(run(QStringLiteral("flac"),
                    {"-s", "-f", "--padding=4096", "-o", file, path(QStringLiteral("a.wav"))}));
        QFile cover(path(QStringLiteral("cover.jpg")));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write(jpegBytes(16, 16));
        cover.close();
        QVERIFY(run(QStringLiteral("metaflac"),
                    {"--set-tag=TITLE=Original", "--set-tag=ARTIST=Someone",
                     "--import-picture-from=" + cover.fileName(), file}));
        // Both baselines are taken after metaflac has added its tags and picture, since they must
        // describe the file as it stands before our own first save.
        const QString md5 = audioMd5(file);
        const qint64 size = QFileInfo(file).size();

        auto tag = read(FlacStreamIo::instance(), file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        QCOMPARE(tag->itemCount(ArtworkTagItem::Type), 1);
        const AudioProperties p = properties(FlacStreamIo::instance(), file);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.duration, 2000);

        // A small edit fits the padding: the file keeps its size.
        tag->replaceItem(new TitleTagItem(QStringLiteral("Ünïcode title")), 0);
        tag->addItem(new UserDefinedTextTagItem(QStringLiteral("x"), QStringLiteral("MYFIELD")));
        write(FlacStreamIo::instance(), file, tag.get());
        QCOMPARE(QFileInfo(file).size(), size);
        QVERIFY(run(QStringLiteral("flac"), {"-s", "-t", file}));
        QCOMPARE(audioMd5(file), md5);
        QByteArray listing;
        // SEEKTABLE is looked for in the listing to show that a save carries over the blocks that
        // have nothing to do with tags.
        QVERIFY(run(QStringLiteral("metaflac"), {"--list", file}, &listing));
        QVERIFY(listing.contains("TITLE=Ünïcode title"));
        QVERIFY(listing.contains("SEEKTABLE"));
        const QStringList tags = mutagenTags(file);
        QVERIFY2(tags.contains(QStringLiteral("TITLE=Ünïcode title")), qPrintable(tags.join('\n')));
        QVERIFY(tags.contains(QStringLiteral("MYFIELD=x")));
        QVERIFY(tags.contains(QStringLiteral("pictures=1")));

        // A large picture moves the audio; it still decodes the same.
        tag->addItem(new ArtworkTagItem(CodedImage(jpegBytes(200, 200)), 4, QStringLiteral("back")));
        write(FlacStreamIo::instance(), file, tag.get());
        QVERIFY(QFileInfo(file).size() > size);
        QVERIFY(run(QStringLiteral("flac"), {"-s", "-t", file}));
        QCOMPARE(audioMd5(file), md5);
        QVERIFY(mutagenTags(file).contains(QStringLiteral("pictures=2")));

        // Null removes the tags. Plain FLAC then reads back as having no tag at all, and the
        // stream must still pass flac's own test.
        write(FlacStreamIo::instance(), file, nullptr);
        QVERIFY(run(QStringLiteral("flac"), {"-s", "-t", file}));
        QVERIFY(!read(FlacStreamIo::instance(), file));
        QCOMPARE(audioMd5(file), md5);
    }

    void vorbis()
    {
        if (!hasTool(QStringLiteral("oggenc")))
            MELO_SKIP_TOOL("oggenc is not installed");
        const QString file = path(QStringLiteral("a.ogg"));
        QVERIFY(run(QStringLiteral("oggenc"),
                    {"-Q", "-t", "Original", "-o", file, path(QStringLiteral("a.wav"))}));
        const QString md5 = audioMd5(file);
        const qint64 size = QFileInfo(file).size();
        auto tag = read(OggStreamIo::instance(), file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        // The encoder works in blocks, so the length is compared with a tolerance of 30 ms and not
        // exactly.
        QVERIFY(qAbs(properties(OggStreamIo::instance(), file).duration - 2000) <= 30);

        // Comments that span several pages: every later page gets a new number.
        tag->replaceItem(new TitleTagItem(QStringLiteral("Long")), 0);
        // An Ogg page carries at most 255 segments of 255 bytes, that is 65025 bytes. Two pages
        // hold 130050, so 150000 characters of lyrics force the comment packet onto at least
        // three, and the audio pages behind it need higher sequence numbers and new checksums.
        tag->addItem(new LyricsTagItem(QString(150000, QLatin1Char('l')), QString()));
        write(OggStreamIo::instance(), file, tag.get());
        QVERIFY(QFileInfo(file).size() > size + 150000);
        for (const QString &tool : {QStringLiteral("ogginfo"), QStringLiteral("oggz-validate")}) {
            if (!hasTool(tool))
                continue;
            QByteArray out;
            QByteArray errors;
            QVERIFY2(run(tool, {file}, &out, &errors), (out + errors).constData());
            // Warnings are searched for separately, so that a run that succeeds but still
            // complains about the page structure does not pass.
            QVERIFY2(!out.contains("WARNING") && !errors.contains("WARNING"), (out + errors).constData());
        }
        QCOMPARE(audioMd5(file), md5);
        if (hasTool(QStringLiteral("vorbiscomment"))) {
            QByteArray listing;
            QVERIFY(run(QStringLiteral("vorbiscomment"), {"-l", file}, &listing));
            // oggenc named the field "title": the save keeps the name the file used.
            QVERIFY(listing.contains("title=Long"));
        }
        QVERIFY(mutagenTags(file).contains(QStringLiteral("TITLE=Long"), Qt::CaseInsensitive));

        // Back to a small comment: the page count stays, the audio pages keep their bytes.
        const QByteArray before = fileBytes(file);
        tag->removeItems(LyricsTagItem::Type);
        write(OggStreamIo::instance(), file, tag.get());
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
        QCOMPARE(audioMd5(file), md5);
        // The last 4000 bytes lie in the audio pages. They can match only if those pages kept
        // their sequence numbers, because a changed number would also change the checksum in the
        // page header. Giving up the pages that the lyrics no longer need would break this.
        QVERIFY(fileBytes(file).endsWith(before.right(4000)));
        QVERIFY(mutagenTags(file).contains(QStringLiteral("TITLE=Long"), Qt::CaseInsensitive));
    }

    void opus()
    {
        if (!hasTool(QStringLiteral("opusenc")))
            MELO_SKIP_TOOL("opusenc is not installed");
        const QString file = path(QStringLiteral("a.opus"));
        QVERIFY(run(QStringLiteral("opusenc"),
                    {"--quiet", "--title", "Original", path(QStringLiteral("a.wav")), file}));
        const QString md5 = audioMd5(file);
        const qint64 size = QFileInfo(file).size();
        const AudioProperties p = properties(OggStreamIo::instance(), file);
        QCOMPARE(p.codecName, QStringLiteral("Opus"));
        // The expected length comes from ffprobe and not from the nominal 2000 ms, so both readers
        // are measured against the same encoded stream.
        const double probed = probedDuration(file);
        QVERIFY2(qAbs(p.duration - probed) <= 25,
                 qPrintable(QStringLiteral("%1 %2").arg(p.duration).arg(probed)));

        auto tag = read(OggStreamIo::instance(), file);
        QVERIFY(tag);
        // "New" is five bytes shorter than "Original". Without something to fill the gap the file
        // would shrink, which the size check below would catch.
        tag->replaceItem(new TitleTagItem(QStringLiteral("New")), 0);
        write(OggStreamIo::instance(), file, tag.get());
        // The comment packet keeps its size through padding.
        QCOMPARE(QFileInfo(file).size(), size);
        QCOMPARE(audioMd5(file), md5);
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
        QVERIFY(mutagenTags(file).contains(QStringLiteral("TITLE=New")));
    }

    void speex()
    {
        if (!hasTool(QStringLiteral("speexenc")))
            MELO_SKIP_TOOL("speexenc is not installed");
        const QString file = path(QStringLiteral("a.spx"));
        QVERIFY(run(QStringLiteral("speexenc"),
                    {"--quiet", "--title", "Original", path(QStringLiteral("speech.wav")), file}));
        const AudioProperties p = properties(OggStreamIo::instance(), file);
        QCOMPARE(p.codecName, QStringLiteral("Speex"));
        QCOMPARE(p.sampleRate, 16000);
        QVERIFY(p.bitrate > 0);
        // The tolerance is wider than for Vorbis: 60 ms instead of 30.
        QVERIFY(qAbs(p.duration - 2000) <= 60);
        auto tag = read(OggStreamIo::instance(), file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        const QString md5 = audioMd5(file);
        tag->replaceItem(new TitleTagItem(QStringLiteral("New")), 0);
        write(OggStreamIo::instance(), file, tag.get());
        QCOMPARE(audioMd5(file), md5);
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
        QVERIFY(mutagenTags(file).contains(QStringLiteral("TITLE=New")));
    }

    // A save may renumber the pages of the stream that holds the tags, but pages of another stream
    // in the same file have their own numbering and must come through byte for byte. The Theora
    // video supplies such a stream, and the lyrics are long enough to add pages to the tagged one.
    void multiplexed()
    {
        const QString file = path(QStringLiteral("video.ogv"));
        QVERIFY2(run(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2", "-i",
                      path(QStringLiteral("a.wav")), "-c:v", "libtheora", "-c:a", "libvorbis", "-metadata",
                      "title=Original", file}),
                 "ffmpeg could not make Ogg with Theora video");
        const QByteArray before = fileBytes(file);
        const QString md5 = audioMd5(file);
        IoStream probe(file);
        probe.open(QIODevice::ReadOnly);
        quint32 serial = 0;
        // Fetches the serial number that separates the stream being edited from the others. It is
        // read before the save, and the same number is then used to filter the pages on both sides
        // of the comparison.
        OggStreamIo::detectCodec(&probe, &serial);
        // Releases the file before write() opens the same path for changing it.
        probe.device()->close();

        auto tag = read(OggStreamIo::instance(), file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        tag->addItem(new LyricsTagItem(QString(100000, QLatin1Char('l')), QString()));
        write(OggStreamIo::instance(), file, tag.get());
        const QByteArray after = fileBytes(file);
        // The saved pages may stand at other offsets, since the comments before them grew; only
        // their content and order are compared.
        QCOMPARE(pagesNotOf(after, serial), pagesNotOf(before, serial));
        QCOMPARE(audioMd5(file), md5);
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
        QVERIFY(mutagenTags(file).contains(QStringLiteral("TITLE=Original")));
    }

    void oggFlac()
    {
        const QString file = path(QStringLiteral("a.oga"));
        QVERIFY(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-i", path(QStringLiteral("a.wav")), "-c:a", "flac", "-metadata",
                     "title=Original", "-f", "ogg", file}));
        const QString md5 = audioMd5(file);
        auto tag = read(OggStreamIo::instance(), file);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        QVERIFY(qAbs(properties(OggStreamIo::instance(), file).duration - 2000) <= 30);

        tag->replaceItem(new TitleTagItem(QStringLiteral("New")), 0);
        // Puts a picture into FLAC inside Ogg. The mutagen script leaves such a field out of its
        // lines, so the checks here are the unchanged audio, the page structure and the title.
        tag->addItem(new ArtworkTagItem(CodedImage(jpegBytes(100, 100)), 3, QString()));
        write(OggStreamIo::instance(), file, tag.get());
        QCOMPARE(audioMd5(file), md5);
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
        QStringList tags = mutagenTags(file);
        QVERIFY2(tags.contains(QStringLiteral("TITLE=New")), qPrintable(tags.join('\n')));

        // Removal keeps an empty comment block, as the mapping requires.
        write(OggStreamIo::instance(), file, nullptr);
        QCOMPARE(audioMd5(file), md5);
        tags = mutagenTags(file);
        // Has to come before the check for the missing title, which a failed mutagen run would
        // also satisfy.
        QVERIFY2(!tags.join('\n').contains("<failed>"), qPrintable(tags.join('\n')));
        QVERIFY(!tags.contains(QStringLiteral("TITLE=New")));
        QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
    }

    // A preferred padding smaller than a padding block's header: a save that needs padding
    // writes an empty block, and the file stays sound for FLAC's own tools and another reader.
    void smallPadding_data()
    {
        // A padding block's header takes 4 bytes, so 1, 2 and 3 are the positive sizes below it.
        // The ".oga" ending of the last row is what makes the test encode into Ogg.
        QTest::addColumn<int>("preferred");
        QTest::addColumn<QString>("name");
        for (int preferred : {1, 2, 3})
            QTest::addRow("flac, %d bytes", preferred)
                << preferred << QStringLiteral("small%1.flac").arg(preferred);
        QTest::newRow("ogg flac, 1 byte") << 1 << "small.oga";
    }
    void smallPadding()
    {
        QFETCH(int, preferred);
        QFETCH(QString, name);
        if (!hasTool(QStringLiteral("flac")) || !hasTool(QStringLiteral("metaflac")))
            MELO_SKIP_TOOL("flac and metaflac are not installed");
        const QString file = path(name);
        const bool ogg = name.endsWith(QLatin1String(".oga"));
        // The file starts without padding, so the new title, 26 bytes instead of 8, cannot fit in
        // place. That forces the rewrite in which the preferred padding size comes into play.
        QStringList encode{"-s", "-f", "--no-padding", "-T", "TITLE=Original", "-o", file};
        if (ogg)
            encode.prepend(QStringLiteral("--ogg"));
        QVERIFY(run(QStringLiteral("flac"), encode << path(QStringLiteral("a.wav"))));
        const QString md5 = audioMd5(file);
        {
            // The inner scope ends the AudioFile before other tools look at the file. The padding
            // size must be set before writeTags(), which is the call it is meant to influence.
            AudioFile audio(file);
            audio.taggingSettings.edit().flac.preferredPaddingSize = preferred;
            audio.readTags(0, true);
            AudioTag *tag = audio.tag(0);
            QVERIFY(tag);
            tag->replaceItem(new TitleTagItem(QStringLiteral("A longer title than before")), 0);
            audio.writeTags(0);
        }
        QCOMPARE(audioMd5(file), md5);
        QVERIFY(run(QStringLiteral("flac"), {"-s", "-t", file}));
        const QStringList tags = mutagenTags(file);
        QVERIFY2(tags.contains(QStringLiteral("TITLE=A longer title than before")),
                 qPrintable(tags.join('\n')));
        if (!ogg) {
            QByteArray listing;
            // An empty block has a header and a body length of 0. Asking only for PADDING blocks
            // keeps the lengths of other blocks out of the match.
            QVERIFY(run(QStringLiteral("metaflac"), {"--list", "--block-type=PADDING", file}, &listing));
            QVERIFY2(listing.contains("length: 0"), listing.constData());
        }
    }

    // A FLAC file whose metadata runs past its end, made from a whole one by flac and
    // metaflac: metaflac or ffprobe refuses it too. The load gives what the whole blocks hold and
    // names the file; its audio cannot be read, and a save refuses it byte for byte.
    void damagedFlacRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("title"); // what the load still reads
        // An overlong first block swallows everything after it, comments included, so no title is
        // expected. In the other rows the title survives: both cuts fall in the picture block,
        // behind the comments, and the overlong comment block still holds its entries intact.
        QTest::newRow("stream information claims 16 MiB") << "long first block" << QString();
        QTest::newRow("cut inside the picture") << "cut picture"
                                                << "Original";
        QTest::newRow("comment claims more than the file") << "long comment"
                                                           << "Original";
        QTest::newRow("cut inside a block header") << "cut header"
                                                   << "Original";
    }
    void damagedFlacRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, title);
        if (!hasTool(QStringLiteral("flac")) || !hasTool(QStringLiteral("metaflac")))
            MELO_SKIP_TOOL("flac and metaflac are not installed");
        const QString file = path(QStringLiteral("damaged.flac"));
        QVERIFY(run(
            QStringLiteral("flac"),
            {"-s", "-f", "-T", "TITLE=Original", "--padding=0", "-o", file, path(QStringLiteral("a.wav"))}));
        QFile cover(path(QStringLiteral("cover.jpg")));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write(jpegBytes(64, 64));
        cover.close();
        QVERIFY(run(QStringLiteral("metaflac"), {"--import-picture-from=" + cover.fileName(), file}));

        QByteArray bytes = readFile(file);
        // Where each block's header stands, by type.
        QMap<int, qint64> blocks;
        // Starts behind the four-byte "fLaC" marker. A block header is one byte with the
        // last-block flag in the top bit and the type in the other seven, then a 24-bit big-endian
        // length. The remainder drops the first byte: 84 00 10 00 is type 4, flagged as last, with
        // length 4096, so the step is 4100 bytes. The loop condition keeps the four-byte read
        // inside the file.
        for (qint64 at = 4; at + 4 <= bytes.size();) {
            const quint8 header = quint8(bytes.at(at));
            blocks.insert(header & 0x7F, at);
            at += 4 + qFromBigEndian<quint32>(bytes.constData() + at) % 0x1000000;
            if (header & 0x80)
                break;
        }
        QVERIFY(blocks.contains(FlacMetadataBlock::VorbisComment)
                && blocks.contains(FlacMetadataBlock::Picture));
        // Sets the three length bytes to 0xFFFFFF, or 16777215, far more than a two-second file
        // holds. The type and the last-block flag in the first byte stay as they were.
        const auto claimAll = [&bytes](qint64 at) {
            bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = char(0xFF);
        };
        // The cut through the picture keeps its 4 header bytes and 996 bytes of body, so the
        // picture block has to be longer than that. The final branch handles the cut header,
        // leaving the type byte and just one of the three length bytes.
        if (damage == u"long first block")
            claimAll(4);
        else if (damage == u"long comment")
            claimAll(blocks.value(FlacMetadataBlock::VorbisComment));
        else if (damage == u"cut picture")
            bytes.truncate(blocks.value(FlacMetadataBlock::Picture) + 1000);
        else
            bytes.truncate(blocks.value(FlacMetadataBlock::Picture) + 2);
        writeFile(file, bytes);
        // Proves that the damage is real: at least one other reader has to reject the file,
        // otherwise the refusal below would be stricter than the tools it is measured against.
        QVERIFY2(!run(QStringLiteral("metaflac"), {"--list", file})
                     || !run(QStringLiteral("ffprobe"), {"-v", "error", file}),
                 "metaflac and ffprobe both read the damaged file");

        // Created before the load so that it is in place when the warning is logged.
        BufferedLogger log;
        AudioFile audio(file);
        audio.readTags(0, true);
        QVERIFY(log.containsCode(FlacStreamIo::MetadataCutShort));
        QCOMPARE(audio.readDamage().code, quint32(FlacStreamIo::MetadataCutShort));
        QCOMPARE(audio.tag(0)->itemText(TagItemType::Title), title);
        QVERIFY_THROWS_EXCEPTION(Exception, audio.audioProperties());
        // Gives the save a real change to write, so the refusal cannot be mistaken for a save that
        // had nothing to do.
        audio.tag(0)->setItemValues(TagItemType::Title, {QStringLiteral("New")}, false);
        try {
            audio.writeTags(0);
            // QFAIL records the failure and returns from the test; it throws nothing, so the
            // handler below does not swallow it.
            QFAIL("a damaged FLAC file was saved");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNotReadWholeTextId));
        }
        // Compared after the refused save, which must not have touched the file before it threw.
        QCOMPARE(readFile(file), bytes);
    }

    // Through AudioFile what the shared interop table does not check: the CD table of
    // contents and a field of the user's own, saved, read back by a new AudioFile and by
    // another reader; the audio stays the same.
    void audioFileRoundTrip_data()
    {
        // The encoders disagree on argument order: opusenc takes input then output, while the
        // other two name the output with -o first. Placeholders let each row write its own command
        // line, and the test fills in the paths.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments"); // %in and %out stand for the files
        QTest::addColumn<QString>("name");
        QTest::newRow("ogg vorbis") << "oggenc" << QStringList{"-Q", "-t", "Original", "-o", "%out", "%in"}
                                    << "v.ogg";
        QTest::newRow("opus") << "opusenc" << QStringList{"--quiet", "--title", "Original", "%in", "%out"}
                              << "o.opus";
        QTest::newRow("flac") << "flac"
                              << QStringList{"-s", "-f", "-T", "TITLE=Original", "-o", "%out", "%in"}
                              << "f.flac";
    }
    void audioFileRoundTrip()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        if (!hasTool(tool))
            MELO_SKIP_TOOL(tool + QStringLiteral(" is not installed"));
        const QString file = path(name);
        arguments.replaceInStrings(QStringLiteral("%in"), path(QStringLiteral("a.wav")));
        arguments.replaceInStrings(QStringLiteral("%out"), file);
        QVERIFY(run(tool, arguments));
        const QString md5 = audioMd5(file);

        // The same text is used three times: parsed into the item, compared with what the reread
        // item prints, and expected literally in the CDTOC field that mutagen sees. A change of
        // number format in either direction would therefore show.
        const QString toc = QStringLiteral("3+96+2d32+4c31+6e57");
        {
            AudioFile audio(file);
            audio.readTags(0, true);
            AudioTag *tag = audio.tag(0);
            QVERIFY(tag);
            QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
            tag->addItem(DiscTocTagItem::fromText(toc));
            tag->addItem(new UserDefinedTextTagItem(QStringLiteral("x"), QStringLiteral("MYFIELD")));
            audio.writeTags(0);
        }
        QCOMPARE(audioMd5(file), md5);

        AudioFile reread(file);
        reread.readTags(0, true);
        const AudioTag *tag = reread.tag(0);
        QVERIFY(tag);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Original"));
        // The cast relies on the item stored under this type being a DiscTocTagItem. A missing
        // item stays null through the cast and is caught by the next check.
        const auto *readToc = static_cast<const DiscTocTagItem *>(tag->item(DiscTocTagItem::Type));
        QVERIFY(readToc);
        QCOMPARE(readToc->toText(DiscTocTextForm::HexTrackListWithDataTracks), toc);
        QVERIFY(reread.audioProperties().valid);

        const QStringList other = mutagenTags(file);
        for (const QString &expected : {"CDTOC=" + toc, QStringLiteral("MYFIELD=x")})
            QVERIFY2(other.contains(expected),
                     qPrintable(expected + QStringLiteral(" not in:\n") + other.join('\n')));
        // The page check applies to the Ogg rows alone; plain FLAC has no pages to validate.
        if (!name.endsWith(QLatin1String(".flac")))
            QVERIFY2(oggzProblems(file).isEmpty(), oggzProblems(file).constData());
    }
};

// No window system is needed, since QImage can draw and encode without a GUI application. The moc
// include below is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestXiphInterop)
#include "tst_xiphinterop.moc"
