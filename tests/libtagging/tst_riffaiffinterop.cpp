// RIFF/WAVE and AIFF/AIFC files made and tagged by Debian's tools, rewritten by us and read
// back by them.

#include <QtTest>

#include "libcore/io/iostream.h"
#include "libtagging/aiff/aiffstreamio.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/riff/riffstreamio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include "shared/support_tools.h"

namespace {

// The absolute path keeps a different python3 found earlier in PATH from being used. The probe for
// mutagen and the scripts that need it go through this same interpreter, so a successful probe
// holds for the later calls.
const QString python = QStringLiteral("/usr/bin/python3");

// Reads the title from the ID3v2 frame TIT2 only. An unrecognised file, missing tags or a missing
// frame print an empty line, so the caller's comparison fails with a plain mismatch rather than on
// a Python traceback. trimmed() drops the newline that print adds, and would also drop spaces at
// the ends of a title.
QString mutagenTitle(const QString &path)
{
    const QString script =
        "import sys, mutagen\n"
        "f = mutagen.File(sys.argv[1])\n"
        "print(f.tags['TIT2'].text[0] if f is not None and f.tags is not None and 'TIT2' in f.tags else '')";
    return QString::fromUtf8(outputOf(python, {"-c", script, path})).trimmed();
}

// With -j exiftool prints a JSON array holding one object per file. Output that does not parse
// gives an empty array and so an empty object, whose values read as empty strings and fail the
// comparisons.
QJsonObject exiftool(const QString &path)
{
    const QJsonArray files = QJsonDocument::fromJson(outputOf("exiftool", {"-j", path})).array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}

// Gives the shared reader and writer for the container, so one test body can serve both formats.
// The callers must not delete it.
IAudioStreamIo *streamIo(bool aiff)
{
    if (aiff)
        return AiffStreamIo::instance();
    return RiffStreamIo::instance();
}

// Returns the title of the first tag of the given type. Without such a tag it returns an empty
// string, so a comparison with a real title fails instead of the test following a null pointer.
QString titleOf(const QList<AudioTag *> &tags, int tagType)
{
    for (const AudioTag *tag : tags) {
        if (tag->tagType() == tagType)
            return tag->itemText(TagItemType::Title);
    }
    return {};
}

} // namespace

// Each test makes a fresh file in its own temporary directory, takes a digest of the audio,
// changes the tags through the library and compares the digest again. The tests of the stream
// classes call readTags and writeTags directly, the others go through AudioFile. What they share
// is only the results of the tool probes, so they can run alone or in any order.
class TestRiffAiffInterop : public QObject
{
    Q_OBJECT
    QString m_missing; // why the tools the tests need are not there
private Q_SLOTS:
    // QtTest runs this once before the tests. A missing ffmpeg is only recorded here and acted on
    // in init(), while exiftool and mutagen are optional: their flags switch single checks on or
    // off.
    void initTestCase()
    {
        if (!run("ffmpeg", {"-version"}))
            m_missing =
                QStringLiteral("ffmpeg is not installed: the interop tests need it to make the files");
        m_exiftool = run("exiftool", {"-ver"});
        m_mutagen = run(python, {"-c", "import mutagen"});
    }

    // Every test here needs the tools; each skips (or fails, where tools are required) alone.
    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(m_missing);
    }

    // The rows vary the sample format and the header that goes with it, and the channels column
    // must repeat the value given to -ac. Little-endian PCM in an .aiff file makes ffmpeg write
    // AIFC with the type sowt. The last row asks for no ID3v2 chunk, so there the save has to
    // create one.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<int>("channels");

        QTest::newRow("wave pcm") << "wav" << QStringList{"-ac", "2", "-c:a", "pcm_s16le"} << 2;
        QTest::newRow("wave float") << "wav" << QStringList{"-ac", "1", "-c:a", "pcm_f32le"} << 1;
        QTest::newRow("wave extensible") << "wav" << QStringList{"-ac", "3", "-c:a", "pcm_s24le"} << 3;
        QTest::newRow("aiff") << "aiff" << QStringList{"-ac", "2", "-c:a", "pcm_s16be", "-write_id3v2", "1"}
                              << 2;
        QTest::newRow("aifc sowt") << "aiff"
                                   << QStringList{"-ac", "1", "-c:a", "pcm_s16le", "-write_id3v2", "1"} << 1;
        QTest::newRow("aifc float") << "aiff" << QStringList{"-ac", "2", "-c:a", "pcm_f32be"} << 2;
    }

    void roundTrip()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, encoding);
        QFETCH(int, channels);
        const bool aiff = suffix == QLatin1String("aiff");
        // Taken from the row's own options, so the ID3v2 check before the save runs just for the
        // files in which ffmpeg was told to write that chunk.
        const bool ffmpegId3 = encoding.contains("-write_id3v2");

        QTemporaryDir dir;
        const QString path = dir.filePath("sample." + suffix);
        bool ok = false;
        // ffmpeg applies options to the next file named, so the lavfi options stand before the
        // input, and the encoding and metadata options after it, before the output path.
        ok = run("ffmpeg",
                 QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"} + encoding
                     + QStringList{"-metadata", "title=Before", "-metadata", "artist=Artist", path});
        QVERIFY2(ok, "ffmpeg could not make the file");
        // Only the WAVE rows get their ID3v2 chunk from mutagen. Its title, Mutagen, differs from
        // the INFO title, Before, so the reads below show which chunk each value came from.
        const bool mutagenId3 = !aiff && m_mutagen;
        if (mutagenId3) {
            const QString script =
                "import sys\nfrom mutagen.wave import WAVE\nfrom mutagen.id3 import TIT2\n"
                "f = WAVE(sys.argv[1])\nf.add_tags()\nf.tags.add(TIT2(encoding=3, text='Mutagen'))\nf.save()";
            ok = run(python, {"-c", script, path});
            QVERIFY2(ok, "mutagen could not tag the file");
        }
        // The digest is taken after mutagen has rewritten the file and before our first write, so
        // a later difference can only come from our code. The prefix check matters because two
        // failed digests could otherwise compare equal.
        const QString md5 = audioMd5(path);
        QVERIFY(md5.startsWith("MD5="));

        QObject parent;
        IAudioStreamIo *io = streamIo(aiff);
        {
            IoStream stream(path, QIODevice::ReadOnly);
            const QList<AudioTag *> tags = io->readTags(&stream, {}, nullptr, &parent);
            QCOMPARE(titleOf(tags, aiff ? TagType::Aiff : TagType::RiffInfo), QStringLiteral("Before"));
            if (mutagenId3)
                QCOMPARE(titleOf(tags, TagType::Id3v2), QStringLiteral("Mutagen"));
            if (ffmpegId3)
                QCOMPARE(titleOf(tags, TagType::Id3v2), QStringLiteral("Before"));
            // readTags has moved the stream, so it goes back to the start before the properties
            // are read.
            stream.seek(0);
            const AudioProperties p = io->readAudioProperties(&stream, nullptr);
            QVERIFY(p.valid);
            QCOMPARE(p.channels, channels);
            QCOMPARE(p.sampleRate, 44100);
            // Durations are in milliseconds: 0.5 s of sine is 22050 frames at 44100 Hz, which
            // gives 500, with 1 allowed for rounding.
            QVERIFY2(qAbs(p.duration - 500) <= 1, qPrintable(QString::number(p.duration)));
        }

        // The euro sign lies outside Latin-1, so a writer or reader that squeezes the text into
        // Latin-1 cannot return this title intact.
        const QString title = QString::fromUtf8("Caf\u00e9 \u20ac title");
        AudioTag tag;
        tag.addItem(new TitleTagItem(title));
        tag.addItem(new ArtistTagItem("New artist"));
        tag.addItem(new CommentTagItem("A comment", ""));
        // The first pass writes over the tags of the other tools, the second over our own. The
        // checks below therefore also cover replacing chunks that this writer made. Each pass has
        // its own stream, which is gone before the file is read again.
        for (int pass = 0; pass < 2; ++pass) {
            IoStream stream(path, QIODevice::ReadWrite);
            io->writeTags(&stream, &tag, {}, nullptr);
        }

        QCOMPARE(audioMd5(path), md5);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Both containers start with a four-byte id and a four-byte size, big-endian in AIFF and
        // little-endian in RIFF. The size leaves out those eight bytes, so size plus 8 must equal
        // the file's length: nothing may be cut off or left behind the container.
        const quint32 sizeField = aiff ? qFromBigEndian<quint32>(bytes.constData() + 4)
                                       : qFromLittleEndian<quint32>(bytes.constData() + 4);
        QCOMPARE(qint64(sizeField) + 8, qint64(bytes.size()));
        {
            IoStream stream(path, QIODevice::ReadOnly);
            const QList<AudioTag *> tags = io->readTags(&stream, {}, nullptr, &parent);
            QCOMPARE(titleOf(tags, aiff ? TagType::Aiff : TagType::RiffInfo), title);
            // This holds for every row, also those that had no ID3v2 chunk before: the save writes
            // the title both to the format's own tag and to ID3v2.
            QCOMPARE(titleOf(tags, TagType::Id3v2), title);
        }

        if (m_mutagen)
            QCOMPARE(mutagenTitle(path), title);
        if (m_exiftool) {
            const QJsonObject info = exiftool(path);
            if (aiff) {
                // exiftool takes AIFF texts for Mac Roman, so only plain ASCII compares.
                QCOMPARE(info.value("Author").toString(), QStringLiteral("New artist"));
                QCOMPARE(info.value("Annotation").toString(), QStringLiteral("A comment"));
            } else {
                QCOMPARE(info.value("Title").toString(), title);
                QCOMPARE(info.value("Artist").toString(), QStringLiteral("New artist"));
            }
        }
        // The skip comes last so that the checks that could run have already done so. A run
        // without one of the tools is then reported as skipped, not as fully passed.
        if (!m_mutagen || !m_exiftool)
            MELO_SKIP_TOOL(
                "mutagen (python3-mutagen) or exiftool is not installed: the tags were not checked by them");
    }

    // A file whose INFO sub-chunk has an odd length and no pad byte, and whose data chunk
    // claims more than the file holds: the audio comes through a rewrite whole.
    void oddFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("source.wav");
        bool ok = false;
        ok = run("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "pcm_s16le", source});
        QVERIFY(ok);
        QFile in(source);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray original = in.readAll();
        // A chunk is a four-byte id, a four-byte little-endian size and the payload. The fmt chunk
        // is copied with its 8 header bytes, while for data only the payload is kept, because its
        // header is forged below.
        const int fmtAt = original.indexOf("fmt ");
        const int dataAt = original.indexOf("data");
        const QByteArray fmt =
            original.mid(fmtAt, 8 + qFromLittleEndian<quint32>(original.constData() + fmtAt + 4));
        const QByteArray samples =
            original.mid(dataAt + 8, qFromLittleEndian<quint32>(original.constData() + dataAt + 4));

        // Gives the four bytes of a RIFF size field, lowest byte first: 17 becomes 11 00 00 00 in
        // hexadecimal.
        auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            qToLittleEndian(v, b.data());
            return b;
        };
        // The LIST payload is 4 bytes for INFO, 8 for the INAM header and 5 for the text, so 17.
        // With no pad byte, the data id starts at an odd offset, and a reader that always rounds
        // up to even looks one byte too late. The explicit length 5 keeps the final NUL in the
        // text.
        const QByteArray info =
            "LIST" + le32(4 + 8 + 5) + "INFO" + "INAM" + le32(5) + QByteArray("Odd!\0", 5);
        // 0.2 s of mono 16-bit sound at 44100 Hz is 17640 bytes, so the data chunk claims 18640.
        // The outer RIFF size below stays true, so the two sizes contradict each other and the
        // reader has to limit the chunk to what is there.
        QByteArray body = fmt + info + "data" + le32(quint32(samples.size() + 1000)) + samples;
        const QByteArray bytes = "RIFF" + le32(quint32(4 + body.size())) + "WAVE" + body;
        const QString path = dir.filePath("odd.wav");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        // The digest comes from the well-formed source, not from the odd file, so it does not
        // depend on how a decoder treats the broken chunk sizes.
        const QString md5 = audioMd5(source);

        QObject parent;
        AudioTag tag;
        tag.addItem(new TitleTagItem("Even"));
        {
            IoStream stream(path, QIODevice::ReadWrite);
            const QList<AudioTag *> tags = RiffStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
            QCOMPARE(titleOf(tags, TagType::RiffInfo), QStringLiteral("Odd!"));
            // The same stream is used for reading and writing without a seek between, so writeTags
            // has to find its own position.
            RiffStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        }
        QCOMPARE(audioMd5(path), md5);
        IoStream stream(path, QIODevice::ReadOnly);
        QCOMPARE(
            titleOf(RiffStreamIo::instance()->readTags(&stream, {}, nullptr, &parent), TagType::RiffInfo),
            QStringLiteral("Even"));
    }

    // The whole road through AudioFile: a loose ID3v1 tag behind the WAVE file is stripped,
    // the merged tag goes into the chunks, the audio stays the same.
    void audioFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("loose.wav");
        bool ok = false;
        ok = run("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "pcm_s16le", "-metadata",
                  "title=Info title", path});
        QVERIFY(ok);
        const QString md5 = audioMd5(path);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // An ID3v1 tag is exactly 128 bytes: 3 for TAG, 30 for the title, then zeros up to 127
            // and the genre byte last. The file is closed at the end of this block, so the tag is
            // on disk before AudioFile opens it.
            QByteArray id3v1 = "TAG" + QByteArray("Loose title").leftJustified(30, '\0');
            id3v1 = id3v1.leftJustified(127, '\0') + char(255);
            file.write(id3v1);
        }
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tags().contains(TagType::Id3v1));
            QCOMPARE(file.tags().value(TagType::RiffInfo)->itemText(TagItemType::Title),
                     QStringLiteral("Info title"));
            AudioTag *merged = file.tag(0);
            // The merged tag draws on both the ID3v1 and the INFO title. The old ones are removed
            // first, so that the new title is the only one to be saved.
            merged->removeItems(TagItemType::Title);
            merged->addItem(new TitleTagItem("Saved title"));
            file.writeTags(0);
        }
        QCOMPARE(audioMd5(path), md5);
        AudioFile reread(path);
        reread.readTags(0, true);
        QVERIFY(!reread.tags().contains(TagType::Id3v1));
        QCOMPARE(reread.tags().value(TagType::RiffInfo)->itemText(TagItemType::Title),
                 QStringLiteral("Saved title"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(8);
        // Equality here also proves that the 128 loose bytes are gone, since they lay outside the
        // size that the header declares.
        QCOMPARE(qint64(qFromLittleEndian<quint32>(head.constData() + 4)) + 8, file.size());
    }

    // A file written without pad bytes whose outer size is exact and odd, with an ID3v1 tag
    // right behind it: the tag is read, and a save carries its values into the file's own tags
    // while the audio stays as it was.
    void oddContainerKeepsTheId3v1TagBehind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        QTest::newRow("wav") << "odd.wav"
                             << "pcm_u8";
        QTest::newRow("aiff") << "odd.aiff"
                              << "pcm_s8";
    }
    void oddContainerKeepsTheId3v1TagBehind()
    {
        QFETCH(QString, name);
        QFETCH(QString, codec);
        const bool aiff = name.endsWith(".aiff");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The filter ends the sound after 801 samples. In 8-bit mono that is 801 bytes, an odd
        // payload, so ffmpeg adds the pad byte that is taken off below.
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-af",
                     "atrim=end_sample=801", "-ac", "1", "-c:a", codec, "-metadata", "title=Inner", path}));
        const QString md5 = audioMd5(path);
        QVERIFY(md5.startsWith("MD5="));
        // The fields are 3 bytes for TAG, 30 for the title, 60 for the artist and an empty album,
        // and 4 for the year, 97 in all. Zeros fill up to 127 and the genre byte makes 128. The
        // artist appears nowhere else in the file, so finding it after the save proves that it was
        // carried over.
        QByteArray id3v1 = "TAG" + QByteArray("Titl").leftJustified(30, '\0')
            + QByteArray("Outer artist").leftJustified(60, '\0') + "1999";
        id3v1 = id3v1.leftJustified(127, '\0') + char(12);
        QByteArray samples;
        {
            // The sound chunk comes last: its pad byte goes, the outer size counts without it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            QVERIFY(bytes.endsWith('\0'));
            bytes.chop(1);
            QVERIFY(bytes.size() & 1);
            // Computed after the pad byte is gone, so the size is odd and the container ends
            // exactly where the ID3v1 tag begins. A reader that rounds the end up to even would
            // start at the second letter of TAG and miss it.
            const quint32 outer = quint32(bytes.size() - 8);
            QByteArray size(4, '\0');
            if (aiff)
                qToBigEndian(outer, size.data());
            else
                qToLittleEndian(outer, size.data());
            bytes.replace(4, 4, size);
            samples = bytes.right(801);
            // readAll left the position at the old end. Without the seek, the write would start
            // there and leave a gap of zeros in front of the file.
            QVERIFY(file.resize(0) && file.seek(0));
            QCOMPARE(file.write(bytes + id3v1), qint64(bytes.size() + id3v1.size()));
        }
        QCOMPARE(audioMd5(path), md5);
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tags().contains(TagType::Id3v1));
            QCOMPARE(file.tags().value(TagType::Id3v1)->itemText(TagItemType::Artist),
                     QStringLiteral("Outer artist"));
            file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("Saved title"));
            file.writeTags(0);
        }
        QCOMPARE(audioMd5(path), md5);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Besides the digest, the 801 sample bytes must stand in the saved file as one unbroken
        // run, which shows that no byte was lost at the odd end.
        QVERIFY(saved.contains(samples));
        const qint64 outer = aiff ? qFromBigEndian<quint32>(saved.constData() + 4)
                                  : qFromLittleEndian<quint32>(saved.constData() + 4);
        QCOMPARE(outer + 8, qint64(saved.size()));
        AudioFile reread(path);
        reread.readTags(0, true);
        const AudioTag *merged = reread.tag(0);
        QCOMPARE(merged->itemText(TagItemType::Title), QStringLiteral("Saved title"));
        QCOMPARE(merged->itemText(TagItemType::Artist), QStringLiteral("Outer artist"));
        QVERIFY(!reread.tags().contains(TagType::Id3v1));
        if (m_mutagen) {
            const QString script = "import sys, mutagen\n"
                                   "f = mutagen.File(sys.argv[1])\n"
                                   "print(f.tags['TIT2'].text[0] + '|' + f.tags['TPE1'].text[0])";
            QCOMPARE(QString::fromUtf8(outputOf(python, {"-c", script, path})).trimmed(),
                     QStringLiteral("Saved title|Outer artist"));
        }
    }

    // Zeros behind the container's end (what a save stopped while it grew the file left) go
    // with the next save; other bytes there stay.
    void zerosBehindTheContainerGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("behind");
        QTest::addColumn<bool>("cut");
        const QByteArray zeros(48 * 1024, '\0');
        // One byte that is not zero, well inside the 49152 bytes, is enough to make the whole run
        // count as foreign data. Looking only at its beginning or end would not find it.
        QByteArray marked = zeros;
        marked[30000] = 'x';
        for (const char *name : {"a.wav", "a.aiff"}) {
            QTest::addRow("%s, zeros", name) << QString(name) << zeros << true;
            QTest::addRow("%s, not only zeros", name) << QString(name) << marked << false;
        }
    }
    void zerosBehindTheContainerGo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, behind);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a",
                               name.endsWith(".wav") ? "pcm_s16le" : "pcm_s16be", path}));
        const QString md5 = audioMd5(path);
        // Measured before anything is appended, so this is the size of the container alone.
        const qint64 containerSize = QFileInfo(path).size();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(behind), qint64(behind.size()));
        }
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.tag(0)->addItem(new TitleTagItem("Saved title"));
            file.writeTags(0);
        }
        QCOMPARE(audioMd5(path), md5);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(8);
        const qint64 declared = name.endsWith(".wav") ? qFromLittleEndian<quint32>(head.constData() + 4)
                                                      : qFromBigEndian<quint32>(head.constData() + 4);
        // The added title must have made the container larger, so the save had to deal with the
        // bytes that lay directly behind it.
        QVERIFY(declared + 8 > containerSize);
        // When the run was all zeros the file ends with the container. Otherwise all 49152 bytes
        // are still counted behind the new end.
        QCOMPARE(file.size(), declared + 8 + (cut ? 0 : behind.size()));
    }

    // MPEG audio in a WAVE file is measured by the MPEG audio reader from the "data" chunk.
    void mpegInWave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("mpeg.wav");
        bool ok = false;
        ok = run("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame", "-b:a", "128k",
                  path});
        QVERIFY2(ok, "ffmpeg could not encode MPEG audio layer 3");
        IoStream stream(path, QIODevice::ReadOnly);
        const AudioProperties p = RiffStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        QCOMPARE(p.container, int(AudioContainer::Riff));
        QCOMPARE(p.codec, int(AudioCodec::Mpeg));
        QCOMPARE(p.sampleRate, 44100);
        // MPEG audio comes in whole frames, here 1152 samples or about 26 ms each, and the encoder
        // adds padding. The length is therefore only near 1000 ms, and the limit of 100 ms is a
        // little under four frames.
        QVERIFY2(qAbs(p.duration - 1000) < 100, qPrintable(QString::number(p.duration)));
        QVERIFY2(qAbs(p.bitrate - 128000) < 8000, qPrintable(QString::number(p.bitrate)));
    }

    // A file's own tag with room for one artist (INFO's IART, AIFF's AUTH) beside an ID3v2
    // chunk holding another: a save of another field (the genre, the title where the AIFF tag
    // has no genre) keeps each tag's own artist, whether the ID3v2 chunk stays or goes; an
    // artist typed goes into both.
    void untouchedFieldKeepsItsOwnValue_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("id3Removed");
        QTest::addColumn<QString>("typed"); // the artist set; empty: only the genre
        QTest::addColumn<QString>("home");  // the artist the tag of one value holds after
        // An untouched artist must come back as the value that the file's own tag started with, so
        // home equals own in the genre rows. In the typed rows it equals the new artist.
        for (const QString suffix : {"wav", "aiff"}) {
            const QString own = suffix == "wav" ? "Ainfo" : "Aauth";
            QTest::addRow("%s, genre", qPrintable(suffix)) << suffix << false << "" << own;
            QTest::addRow("%s, genre, ID3v2 removed", qPrintable(suffix)) << suffix << true << "" << own;
            QTest::addRow("%s, artist typed", qPrintable(suffix)) << suffix << false << "Anew" << "Anew";
            QTest::addRow("%s, artist typed, ID3v2 removed", qPrintable(suffix))
                << suffix << true << "Anew" << "Anew";
        }
    }

    void untouchedFieldKeepsItsOwnValue()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, id3Removed);
        QFETCH(QString, typed);
        QFETCH(QString, home);
        if (!m_mutagen)
            MELO_SKIP_TOOL("python3-mutagen is not installed");
        const bool aiff = suffix == QLatin1String("aiff");
        QTemporaryDir dir;
        const QString path = dir.filePath("own." + suffix);
        // The starting artist is built from the first letter of home: both Aauth and Anew give A
        // plus auth, so the typed rows begin with the same file as the others. This works only
        // while each value of home starts with A.
        QVERIFY(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a",
                               aiff ? "pcm_s16be" : "pcm_s16le", "-metadata",
                               (aiff ? "author=" : "artist=") + home.left(1) + (aiff ? "auth" : "info"), path}));
        const QString own = aiff ? "Aauth" : "Ainfo";
        const QString script = QStringLiteral("import sys\nfrom mutagen.%1 import %2\nfrom mutagen.id3 import TPE1\n"
                                              "f = %2(sys.argv[1])\nf.add_tags()\n"
                                              "f.tags.add(TPE1(encoding=3, text=['Aid3']))\nf.save()")
                                   .arg(aiff ? "aiff" : "wave", aiff ? "AIFF" : "WAVE");
        QVERIFY2(run(python, {"-c", script, path}), "mutagen could not tag the file");
        const QString md5 = audioMd5(path);
        QVERIFY(md5.startsWith("MD5="));
        const int homeType = aiff ? TagType::Aiff : TagType::RiffInfo;
        const int otherField = aiff ? TagItemType::Title : TagItemType::Genre;
        {
            AudioFile file(path);
            file.readTags(0, true);
            // The merged tag lists the ID3v2 artist first and the file's own second. A save that
            // simply put the first merged value into the tag with room for one would replace Ainfo
            // or Aauth with Aid3, which is the loss this test looks for.
            QCOMPARE(file.tag(0)->itemTexts(TagItemType::Artist), QStringList({"Aid3", own}));
            // The mode has to change before writeTags for the removal to take effect. Only the
            // options for this file's type are touched.
            for (TagTypeOption &option : file.taggingSettings.edit().writtenTagTypes[file.fileType()]) {
                if (option.tagType == TagType::Id3v2 && id3Removed)
                    option.mode = TagTypeMode::Remove;
            }
            QVERIFY(file.tag(0)->setItemValue(otherField, QStringLiteral("Saved")) >= 0);
            if (!typed.isEmpty())
                QVERIFY(file.tag(0)->setItemValue(TagItemType::Artist, typed) >= 0);
            file.writeTags(0);
        }
        QCOMPARE(audioMd5(path), md5);
        // The format's own reader, and python3-mutagen for the ID3v2 chunk.
        const QJsonObject probed =
            QJsonDocument::fromJson(outputOf("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of",
                                                         "json", path}))
                .object()
                .value("format")
                .toObject()
                .value("tags")
                .toObject();
        QCOMPARE(probed.value(aiff ? "author" : "artist").toString(), home);
        const QString id3Artist = QString::fromUtf8(
            outputOf(python, {"-c",
                              "import sys, mutagen\nf = mutagen.File(sys.argv[1])\n"
                              "print(f.tags['TPE1'].text[0] if f.tags is not None and 'TPE1' in f.tags else '')",
                              path}))
                                      .trimmed();
        // A removed chunk leaves no artist to read. A kept one holds Aid3 when nothing was typed,
        // and the typed artist otherwise.
        QCOMPARE(id3Artist, id3Removed ? QString() : typed.isEmpty() ? QStringLiteral("Aid3") : typed);
        AudioFile reread(path);
        reread.readTags(0, true);
        // value() gives a null pointer for a type that is not in the map, so this check has to
        // come before the pointer is used.
        QVERIFY(reread.tags().value(homeType));
        QCOMPARE(reread.tags().value(homeType)->itemTexts(TagItemType::Artist), QStringList{home});
        QCOMPARE(reread.tags().value(homeType)->itemText(otherField), QStringLiteral("Saved"));
    }

private:
    bool m_exiftool = false;
    bool m_mutagen = false;
};

// The tests need no display, so this main runs them without a GUI application. The .moc file is
// included because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRiffAiffInterop)
#include "tst_riffaiffinterop.moc"
