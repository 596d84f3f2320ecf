// Script variables: the name tables, data-type values and special variables, read from real
// files made by Debian's encoders and from hand-made tags, in both evaluation modes.

#include "app/services/iappmainwindow.h"
#include "app/tagscript/scriptvariables.h"
#include "app/tagscript/support_tagscript.h"
#include "app/tagscript/tagscript.h"
#include "libcore/util/partialdatetime.h"
#include "libcore/util/random.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_tools.h"

#include <QtTest>

#include <memory>
#include <new>

namespace {

// What "_total_files" reads: the selection's file count of a headless main window.
class StubMainWindow : public IAppMainWindow
{
public:
    // totalFiles() sets this directly and then reads it back through the script variable.
    int fileCount = 0;
    int selectionFileCount() const override { return fileCount; }
    QMessageBox::StandardButton askQuestion(const QString &, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton defaultButton) override
    {
        // Returning the default button answers a question at once, so no dialog has to open in a
        // run without a GUI.
        return defaultButton;
    }
};

// The count is per channel and each sample takes two zero bytes: 8820 mono samples give 17,640
// bytes. There is no header, so the encoder's arguments must state the same format.
bool writeSilence(const QString &path, int samples, int channels)
{
    QFile file(path);
    // Widening the first factor makes the whole product a qsizetype, so large counts don't
    // overflow int.
    const QByteArray bytes(qsizetype(samples) * channels * 2, '\0');
    // A short write counts as failure just like a file that can't be opened. The QFile closes on
    // return, so the encoder then finds the complete data.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Raw input describes nothing itself, so these options must match writeSilence(): signed,
// little-endian, 16 bits. Rate and channels also fix the length that the file reports. Each tag is
// a NAME=value text.
bool makeFlac(const QString &raw, const QString &flac, int rate, int channels, const QStringList &tags)
{
    QStringList arguments{"-s",
                          "-f",
                          "--force-raw-format",
                          "--endian=little",
                          "--sign=signed",
                          "--bps=16",
                          "--channels=" + QString::number(channels),
                          "--sample-rate=" + QString::number(rate),
                          "-o",
                          flac};
    for (const QString &tag : tags)
        arguments << "--tag=" + tag;
    // The input file goes last, after all options; the result tells whether the encoder ran
    // successfully.
    return run(QStringLiteral("flac"), arguments << raw);
}

// A file that is never opened: its combined tag is made by hand.
std::unique_ptr<AudioFile> handMadeFile(const QList<QPair<int, QVariant>> &values)
{
    auto file = std::make_unique<AudioFile>(QStringLiteral("/nonexistent/a.mp3"));
    // The tag is passed on to the file by setTag() and is not deleted here.
    auto *tag = new AudioTag;
    // An empty list still leaves the file with a combined tag, just one without items.
    for (const auto &[type, value] : values)
        tag->addItemValue(type, value);
    file->setTag(tag, TagType::Combined);
    return file;
}

} // namespace

// initTestCase() encodes three small files once and the real-file tests share them read-only. The
// other tests build their files by hand, so they also run without the encoders. The main window
// stub is shared too, so a test that changes the instance must put it back.
class TestScriptVariables : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stays null when an encoder is missing. The real-file tests check that before they touch any
    // of the three files.
    std::unique_ptr<AudioFile> m_mp3;      // lame, ID3v1 and ID3v2, mono
    std::unique_ptr<AudioFile> m_flac;     // flac, Vorbis comments and a picture, stereo
    // 479,992 samples at 8000 Hz last 59.999 s, just under a minute, so rounding up instead of
    // cutting off would show.
    std::unique_ptr<AudioFile> m_surround; // flac, six channels, 59,999 ms
    StubMainWindow m_window;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The tags are read here once, so everything that changes the file on disk must be done before
    // this call.
    static std::unique_ptr<AudioFile> readFile(const QString &path)
    {
        auto file = std::make_unique<AudioFile>(path);
        file->readTags();
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Expected texts such as "Front cover" and "Stereo" are the English ones, so they must be
        // loaded before any script runs.
        loadEnglishTexts();
        QVERIFY(m_dir.isValid());
        // This comes before the early return below because totalFiles() needs the window even
        // where the encoders are missing.
        IAppMainWindow::setInstance(&m_window);
        // Only the tests of real files need the encoders; they skip (or fail) on their own.
        if (!hasTool(QStringLiteral("lame")) || !hasTool(QStringLiteral("flac"))
            || !hasTool(QStringLiteral("metaflac")))
            return;

        // 44100 / 5 is 8820 samples, a fifth of a second at the rate given to lame.
        QVERIFY(writeSilence(path("mono.raw"), 44100 / 5, 1));
        // The tag values are picked for the rows of realFiles_data(): a slash inside the artist,
        // an album that is just a parent level, and a track number with its total. Without
        // --add-id3v2 lame could write the ID3v1 tag alone, but tagSizesOfAnMp3() needs both.
        QVERIFY(run(QStringLiteral("lame"),
                    {"--quiet",
                     "-r",
                     "-s",
                     "44.1",
                     "--bitwidth",
                     "16",
                     "-m",
                     "m",
                     "--signed",
                     "--little-endian",
                     "-b",
                     "32",
                     "--add-id3v2",
                     "--tt",
                     "Back In Black",
                     "--ta",
                     "AC/DC",
                     "--tl",
                     "..",
                     "--ty",
                     "1980",
                     "--tn",
                     "6/10",
                     "--tg",
                     "Rock",
                     path("mono.raw"),
                     path("a.mp3")}));
        m_mp3 = readFile(path("a.mp3"));

        QVERIFY(writeSilence(path("stereo.raw"), 4410, 2));
        // A full date lets the rows tell the year from the whole date, and the genre is a single
        // dot to stand for a current folder level.
        QVERIFY(makeFlac(path("stereo.raw"), path("b.flac"), 44100, 2,
                         {"TITLE=Hells Bells", "ARTIST=AC/DC", "ALBUMARTIST=Various Artists", "ALBUM=Live",
                          "DATE=2005-03-07", "TRACKNUMBER=1", "GENRE=."}));
        QImage image(40, 30, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so they are filled before saving.
        image.fill(Qt::red);
        // The PNG stays in the folder, since realFiles_data() takes the expected cover size from
        // it.
        QVERIFY(image.save(path("cover.png")));
        // The fields between the bars are type, MIME type, description, dimensions and file. Type
        // 3 is the front cover; the empty fields leave metaflac to find the MIME type and
        // dimensions in the picture.
        QVERIFY(run(QStringLiteral("metaflac"),
                    {"--import-picture-from=3||||" + path("cover.png"), path("b.flac")}));
        // Read only after the import, or the cover rows would find no picture.
        m_flac = readFile(path("b.flac"));

        QVERIFY(writeSilence(path("six.raw"), 479992, 6));
        // Only a title is set, so the rows that need a missing genre or album use this file.
        QVERIFY(makeFlac(path("six.raw"), path("c.flac"), 8000, 6, {"TITLE=Surround"}));
        m_surround = readFile(path("c.flac"));
    }

    // The stub is a member of this object, so the global pointer is cleared before the object goes
    // away.
    void cleanupTestCase() { IAppMainWindow::setInstance(nullptr); }

    // One table leads from a data type to its canonical name, the other from a lower-case name to
    // a data type. The second is larger because it also holds aliases.
    void nameTables()
    {
        // Both counts are fixed on purpose of comparison: adding or removing a name means changing
        // them here. As the loop below shows the canonical names to be distinct, 198 - 132 leaves
        // 66 further names.
        QCOMPARE(dataTypeNames().size(), 132);
        QCOMPARE(variableNames().size(), 198);
        QCOMPARE(dataTypeNames().value(ModelDataType(TagItemType::Bpm)), QStringLiteral("beatsPerMinute"));
        QCOMPARE(dataTypeNames().value(ModelDataType(AudioProperty::audioIsLossy)),
                 QStringLiteral("audioIsLossy"));
        QVERIFY(!dataTypeNames().contains(ModelDataType(TagItemType::DiscToc)));
        // Every canonical name leads back to its own data type.
        for (auto it = dataTypeNames().cbegin(); it != dataTypeNames().cend(); ++it)
            QCOMPARE(variableNames().value(it.value().toLower()), it.key());
        QCOMPARE(variableNames().value(QStringLiteral("rating wmp")), ModelDataType(TagItemType::Rating));
        QCOMPARE(variableNames().value(QStringLiteral("_filename")),
                 ModelDataType(FileProperty::fileNameWithoutSuffix));
        // An unknown name yields a data type of category None, so a caller can tell it from a real
        // one by the result alone.
        QCOMPARE(variableNames().value(QStringLiteral("nosuchname")).category,
                 int(ModelDataType::CategoryNone));
        // "%year%" still works in scripts, as the rows below show, so it is resolved by other
        // means than this table.
        QVERIFY(!variableNames().contains(QStringLiteral("year")));
    }

    // Each row gives a script with its result in text mode and in file-name mode. The values must
    // follow the order of the columns.
    void realFiles_data()
    {
        QTest::addColumn<int>("file"); // 0 the MP3, 1 the FLAC, 2 the six-channel FLAC
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        // File-name mode drops the slash inside a variable's value but keeps the bars, which are
        // the script's own text.
        QTest::newRow("name in any case") << 0 << "%Artist%|%ARTIST%|%artist%"
                                          << "AC/DC|AC/DC|AC/DC"
                                          << "ACDC|ACDC|ACDC";
        QTest::newRow("alias in any case") << 1 << "%AlbumArtist%=%albumartist%"
                                           << "Various Artists=Various Artists"
                                           << "Various Artists=Various Artists";
        // In file-name mode the artist loses its slash and the album ".." becomes empty, while the
        // slashes written in the script stay as level separators. Track 6 is padded to two digits.
        QTest::newRow("naming pattern") << 0 << "%artist%/[%year% - ]%album%/$num(%track%,2) - %title%"
                                        << "AC/DC/1980 - ../06 - Back In Black"
                                        << "ACDC/1980 - /06 - Back In Black";
        // The emptied album leaves two slashes in a row; the empty level itself is not removed.
        QTest::newRow("parent level from a tag") << 0 << "%artist%/%album%/%title%"
                                                 << "AC/DC/../Back In Black"
                                                 << "ACDC//Back In Black";
        QTest::newRow("current level from a tag") << 1 << "%genre%/%title%"
                                                  << "./Hells Bells"
                                                  << "/Hells Bells";
        QTest::newRow("year of a full date") << 1 << "%year%"
                                             << "2005"
                                             << "2005";
        QTest::newRow("date formatted") << 1 << "$date(%releasedate%,dd.MM.yyyy)"
                                        << "07.03.2005"
                                        << "07.03.2005";
        // The parentheses survive although no year is printed, so a missing original year still
        // counts as filled in a conditional.
        QTest::newRow("no original date") << 1 << "[(%origyear%)]"
                                          << "()"
                                          << "()";
        // The tag text "6/10" was split into two numbers; the slash in the result comes from the
        // script and therefore stays in a file name.
        QTest::newRow("number values") << 0 << "%track%/%trackcount%"
                                       << "6/10"
                                       << "6/10";
        QTest::newRow("mono") << 0 << "%_mode%"
                              << "Mono"
                              << "Mono";
        QTest::newRow("stereo") << 1 << "[%_mode%]"
                                << "Stereo"
                                << "Stereo";
        // With six channels the mode has no value, so the conditional vanishes and only the angle
        // brackets remain.
        QTest::newRow("six channels have no mode") << 2 << "<[%_mode%]>"
                                                   << "<>"
                                                   << "<>";
        QTest::newRow("length in seconds") << 2 << "%_length_seconds%"
                                           << "59"
                                           << "59";
        // 59,999 ms are cut to 59 s; rounding would show 01:00.
        QTest::newRow("length shown") << 2 << "%_length%"
                                      << "00:59"
                                      << "00:59";
        // The expected size is that of the PNG on disk. Data functions run after initTestCase(),
        // so the file exists by then; without the encoders it would read 0, but realFiles() skips
        // the row.
        QTest::newRow("cover facts") << 1 << "%_covers% %_cover_width%x%_cover_height% %_cover_size%>0"
                                     << "1 40x30 " + QString::number(QFileInfo(path("cover.png")).size())
                + ">0"
                                     << "1 40x30 " + QString::number(QFileInfo(path("cover.png")).size())
                + ">0";
        QTest::newRow("cover type") << 1 << "%_cover_type%"
                                    << "Front cover"
                                    << "Front cover";
        QTest::newRow("MIME type loses its slash") << 1 << "%_cover_mimetype%"
                                                   << "image/png"
                                                   << "imagepng";
        // Without a picture the width and the count are both 0. Zero is a value, so the
        // conditional keeps its "w", giving "w0" followed by "0".
        QTest::newRow("no cover counts as filled") << 0 << "[w%_cover_width%]%_covers%"
                                                   << "w00"
                                                   << "w00";
        // The variable sits inside a call's argument, yet it still decides whether the conditional
        // is kept.
        QTest::newRow("conditional call with a value") << 0 << "[<$upper(%genre%)>]"
                                                       << "<ROCK>"
                                                       << "<ROCK>";
        QTest::newRow("conditional call without a value") << 2 << "[<$upper(%genre%)>][ (%album%)]"
                                                          << ""
                                                          << "";
        QTest::newRow("unknown name") << 0 << "<%nosuchname%>[x%nosuchname%]"
                                      << "<>"
                                      << "<>";
        QTest::newRow("file name properties") << 0 << "%_filename%.%_extension%"
                                              << "a.mp3"
                                              << "a.mp3";
        // Integer division drops the remainder, so 2047 bytes would read as 1.
        QTest::newRow("file size in KiB")
            << 1 << "%_file_size_kb%" << QString::number(QFileInfo(path("b.flac")).size() / 1024)
            << QString::number(QFileInfo(path("b.flac")).size() / 1024);
        QTest::newRow("tag types of a FLAC") << 1 << "%_tag%"
                                             << "Vorbis comment"
                                             << "Vorbis comment";
        // The slashes are already gone when the function sees the value: file-name mode cleans
        // each variable as it is read, not just the finished text.
        QTest::newRow("folder path loses its slashes") << 1 << "$contains(%_folderpath%,/)"
                                                       << "true"
                                                       << "false";
    }
    void realFiles()
    {
        // One check covers all three files: they are made together, and a failure in
        // initTestCase() keeps the tests from running.
        if (!m_mp3)
            MELO_SKIP_TOOL("lame, flac and metaflac are needed for real files");
        QFETCH(int, file);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        // The order of the list must match the numbers in the "file" column.
        AudioFile *audioFile = QList<AudioFile *>{m_mp3.get(), m_flac.get(), m_surround.get()}.at(file);
        QCOMPARE(textOf(script, audioFile), text);
        QCOMPARE(fileNameOf(script, audioFile), fileName);
    }

    // The sizes of the tags at either end, against the bytes lame wrote.
    void tagSizesOfAnMp3()
    {
        if (!m_mp3)
            MELO_SKIP_TOOL("lame, flac and metaflac are needed for real files");
        const QByteArray bytes = fileBytes(path("a.mp3"));
        QVERIFY(bytes.startsWith("ID3"));
        // ID3v2 stores its size in four bytes of seven bits each and leaves out its own ten-byte
        // header. Bytes 0, 0, 1, 32 mean 128 + 32 = 160, so the tag takes 170 bytes.
        const int id3v2Size = 10
            + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7
               | (bytes[9] & 0x7F));
        // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG".
        QCOMPARE(bytes.mid(bytes.size() - 128, 3), QByteArray("TAG"));
        QCOMPARE(textOf(QStringLiteral("%_tag_size_prepended%/%_tag_size_appended%"), m_mp3.get()),
                 QStringLiteral("%1/128").arg(id3v2Size));
        QCOMPARE(textOf(QStringLiteral("%_tag%"), m_mp3.get()), QStringLiteral("ID3v1, ID3v2"));
    }

    // Each row puts one value of one item type into an otherwise empty combined tag.
    void handMadeValues_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::newRow("rating by an alias with a space")
            << int(TagItemType::Rating) << QVariant(0.5) << "%rating wmp%|%RATING MM%"
            << "0.5|0.5";
        QTest::newRow("original year") << int(TagItemType::OriginalReleaseDate)
                                       << QVariant::fromValue(PartialDateTime(1975)) << "%origyear%"
                                       << "1975";
        // Only year and month are known: the whole date prints just these two parts, and "%year%"
        // only the first.
        QTest::newRow("year alone") << int(TagItemType::ReleaseDate)
                                    << QVariant::fromValue(PartialDateTime(1999, 4)) << "%year%|%releasedate%"
                                    << "1999|1999-04";
        QTest::newRow("no year") << int(TagItemType::Title) << QVariant(QStringLiteral("x"))
                                 << "<%year%>[%year%]"
                                 << "<>";
        // The variant holds an empty string, which is not the same as having no value, so the
        // conditional keeps its "t".
        QTest::newRow("empty text counts as filled")
            << int(TagItemType::Title) << QVariant(QString()) << "[t%title%]"
            << "t";
        // The combined tag is no tag type of a file, so the list of types stays empty.
        QTest::newRow("only the combined tag")
            << int(TagItemType::Title) << QVariant(QStringLiteral("x")) << "<%_tag%>"
            << "<>";
        QTest::newRow("nothing in the combined tag")
            << int(TagItemType::Title) << QVariant(QStringLiteral("x")) << "%_covers%|%_cover_mimetype%"
            << "0|";
        // The length counts UTF-16 units: two for each of the two symbols and one for the slash
        // make 5, though a reader sees 3 characters.
        QTest::newRow("value beyond the BMP")
            << int(TagItemType::Title) << QVariant(QString::fromUtf8("\xF0\x9F\x8E\xB5/\xF0\x9F\x8E\xB6"))
            << "$len(%title%)"
            << "5";
    }
    void handMadeValues()
    {
        QFETCH(int, itemType);
        QFETCH(QVariant, value);
        QFETCH(QString, script);
        QFETCH(QString, text);
        const auto file = handMadeFile({{itemType, value}});
        QCOMPARE(textOf(script, file.get()), text);
    }

    // A file gets the next number when it first asks and keeps it until the counters are reset.
    void counters()
    {
        // Both files have the same path, so the numbers must belong to the objects and not to
        // their names.
        const auto a = handMadeFile({});
        const auto b = handMadeFile({});
        resetScriptCounters();
        QCOMPARE(textOf(QStringLiteral("%_counter%"), a.get()), QStringLiteral("1"));
        QCOMPARE(textOf(QStringLiteral("%_counter%"), b.get()), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("%_counter%"), a.get()), QStringLiteral("1"));
        resetScriptCounters();
        QCOMPARE(textOf(QStringLiteral("%_counter%"), b.get()), QStringLiteral("1"));
        // In a conditional the counter is asked for twice but stays the same.
        QCOMPARE(textOf(QStringLiteral("[#%_counter%]"), a.get()), QStringLiteral("#2"));
    }

    // A file made where a deleted one lived is another file: it does not inherit the old
    // file's number.
    void counterOfAFileAtAFreedAddress()
    {
        // Placement new into one buffer guarantees that both objects share an address, which the
        // heap would not. The buffer needs the alignment of AudioFile, and the destructors have to
        // be called by hand.
        alignas(AudioFile) unsigned char storage[sizeof(AudioFile)];
        resetScriptCounters();
        auto *first = new (storage) AudioFile(QStringLiteral("/nonexistent/first.mp3"));
        QCOMPARE(textOf(QStringLiteral("%_counter%"), first), QStringLiteral("1"));
        first->~AudioFile();
        auto *second = new (storage) AudioFile(QStringLiteral("/nonexistent/second.mp3"));
        QCOMPARE(static_cast<void *>(second), static_cast<void *>(first));
        // A number remembered by address alone would still be 1. The second request below shows
        // that the new number is kept as well.
        QCOMPARE(textOf(QStringLiteral("%_counter%"), second), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("%_counter%"), second), QStringLiteral("2"));
        second->~AudioFile();
    }

    void totalFiles()
    {
        m_window.fileCount = 3;
        QCOMPARE(textOf(QStringLiteral("%_total_files%")), QStringLiteral("3"));
        // Without a main window the variable reads 0; the stub is put back afterwards for the
        // other tests.
        IAppMainWindow::setInstance(nullptr);
        QCOMPARE(textOf(QStringLiteral("%_total_files%")), QStringLiteral("0"));
        IAppMainWindow::setInstance(&m_window);
    }

    void clockVariables()
    {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString date = textOf(QStringLiteral("%_date%"));
        // Midnight may pass between the two readings, so the date may match the day before or
        // after the evaluation.
        QVERIFY(date == today || date == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The time is written with hyphens too, as in "2005-03-07 14-05-09".
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$"))
                    .match(textOf(QStringLiteral("%_datetime%")))
                    .hasMatch());
        const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
        // The clock moves on between the two readings, so a difference of up to 2 s is accepted.
        QVERIFY(qAbs(evaluateScript(QStringLiteral("%_timestamp%")).toLongLong() - now) <= 2);
        // evaluateScript() keeps the type of a lone variable: a 64-bit number comes back, not its
        // text.
        QCOMPARE(evaluateScript(QStringLiteral("%_timestamp%")).metaType().id(), QMetaType::LongLong);
    }

    void fileDatesOfARealFile()
    {
        if (!m_flac)
            MELO_SKIP_TOOL("lame, flac and metaflac are needed for real files");
        const QDateTime modified = QFileInfo(path("b.flac")).lastModified();
        // The raw variable counts whole seconds since the epoch, hence the division of the
        // milliseconds.
        QCOMPARE(textOf(QStringLiteral("%_file_mod_date%|%_file_mod_datetime_raw%"), m_flac.get()),
                 modified.toString(QStringLiteral("yyyy-MM-dd")) + u'|'
                     + QString::number(modified.toMSecsSinceEpoch() / 1000));
        // A file that isn't there has no dates.
        const auto missing = handMadeFile({});
        // The formatted date is empty but the raw one is still a number, 0.
        QCOMPARE(textOf(QStringLiteral("<%_file_mod_date%>%_file_create_datetime_raw%"), missing.get()),
                 QStringLiteral("<>0"));
    }

    // Seeding the process-wide generator again with the same number must bring back the same first
    // value.
    void randomIsSeeded()
    {
        seedProcessRandomGenerator(99);
        const QString a = textOf(QStringLiteral("%_rand%"));
        seedProcessRandomGenerator(99);
        QCOMPARE(textOf(QStringLiteral("%_rand%")), a);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestScriptVariables)
#include "tst_scriptvariables.moc"
