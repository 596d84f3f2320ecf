/*
 * Checks how a data type becomes the content of a table cell, from single values up to whole audio
 * files. The first tests cover the types themselves and the formatting of plain values by role and
 * format. The following ones go through tag items, file properties and audio properties
 * separately, and the last ones ask for all three through one call on files made from fixtures.
 * Throughout, an invalid variant means an empty cell, which is kept apart from a valid empty text.
 * The tests expect the C locale as default, so one that changes it has to put it back.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTest>

#include "app/model/datatypevalues.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "libcore/image/codedimage.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/text/formatting.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audioproperties.h"
#include "libtagging/model/tagitem.h"

namespace {

// Pictures of the same size come out identical, so the size alone decides whether two of them are
// equal. The fill is needed because a new QImage holds uninitialised pixels.
CodedImage pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return CodedImage(image, QStringLiteral("PNG"));
}

// Gives a full set of usable properties, from which a test can take away one at a time. The two
// sizes differ by 1000 bytes, which is the metadata size expected later.
AudioProperties someProperties()
{
    AudioProperties p;
    p.valid = true;
    p.channels = 2;
    p.bitrate = 128000;
    p.sampleRate = 44100;
    p.bitsPerSample = 16;
    p.duration = 61000;
    p.fileSize = 5000;
    p.audioSize = 4000;
    p.container = AudioContainer::None;
    p.codecName = QStringLiteral("MP3");
    p.codecFullName = QStringLiteral("MPEG-1 Layer 3");
    p.bitrateType = BitrateType::Constant;
    p.compression = CompressionType::Lossy;
    return p;
}

} // namespace

class TestDataTypeValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        loadModelTexts();
        // The C locale fixes the decimal point, so "44.1 kHz" does not depend on the machine's
        // settings.
        QLocale::setDefault(QLocale::c());
    }

    void dataTypeBasics()
    {
        // Equal values compare equal also inside variants, and order by category first.
        const ModelDataType title(TagItemType::Title);
        // The one-argument form for a tag item must equal the spelled-out pair with category 0.
        QCOMPARE(QVariant::fromValue(title), QVariant::fromValue(ModelDataType(0, TagItemType::Title)));
        QVERIFY(QVariant::fromValue(title) != QVariant::fromValue(ModelDataType(FileProperty::fileName)));
        // The highest tag item id still sorts before a file property, because the id counts only
        // within equal categories.
        QVERIFY(ModelDataType(0, 125) < ModelDataType(FileProperty::filePath));
        QCOMPARE(ModelDataType().category, int(ModelDataType::CategoryNone));
        // The hash is taken from one number with the category in the top byte and the id below:
        // category 2 and id 5 give 0x02000005.
        QCOMPARE(qHash(ModelDataType(2, 5), 0), qHash(quint32(0x02000005), 0));

        // The categories are given out of order, with one repeated and one empty. The result must
        // still hold each type once, in category order.
        const QList<ModelDataType> list =
            dataTypesOfCategories({ModelDataType::CategoryAudioProperty, ModelDataType::CategoryNone,
                                   ModelDataType::CategoryTagItem, ModelDataType::CategoryAudioProperty});
        // 126 tag item types and 12 audio properties; the repeated category adds nothing.
        QCOMPARE(list.size(), 126 + 12);
        QCOMPARE(list.first(), ModelDataType(TagItemType::Id(0)));
        QCOMPARE(list.at(125), ModelDataType(TagItemType::Id(125)));
        // Tag items fill the indexes 0 to 125, so the first audio property follows at 126.
        QCOMPARE(list.at(126), ModelDataType(AudioProperty::audioChannels));
        QCOMPARE(list.last(), ModelDataType(AudioProperty::audioIsLossy));
        // The file properties add 11 to the 138 above, which makes 149.
        QCOMPARE(allDataTypes().size(), 149);

        const QList<ModelDataType> general = dataTypesOfItemCategories({TagItemCategory::General});
        QCOMPARE(general.size(), TagItem::typesOfCategory(TagItemCategory::General).size());
        QVERIFY(dataTypesOfItemCategories({TagItemCategory::None}).isEmpty());
    }

    void displayNames_data()
    {
        QTest::addColumn<ModelDataType>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("tag item") << ModelDataType(TagItemType::Title)
                                  << TagItem::typeName(TagItemType::Title);
        QTest::newRow("file property")
            << ModelDataType(FileProperty::fileSuffix) << QStringLiteral("file extension");
        QTest::newRow("audio property")
            << ModelDataType(AudioProperty::audioSampleRate) << QStringLiteral("sample rate");
        // The ids of file properties run from 0 to 10, so 11 is the first one outside. The audio
        // and tag item rows below probe the same edge at 12 and 126.
        QTest::newRow("file id past the table") << ModelDataType(1, 11) << QString();
        QTest::newRow("audio id past the table") << ModelDataType(2, 12) << QString();
        QTest::newRow("negative id") << ModelDataType(1, -1) << QString();
        QTest::newRow("tag id past the table") << ModelDataType(0, 126) << QString();
        QTest::newRow("none") << ModelDataType() << QString();
        QTest::newRow("unknown category") << ModelDataType(7, 0) << QString();
    }

    void displayNames()
    {
        QFETCH(ModelDataType, type);
        QFETCH(QString, name);
        // Without loaded texts both sides of the title row would be empty and still match, so this
        // makes sure that there is a name to compare.
        QVERIFY(!TagItem::typeName(TagItemType::Title).isEmpty());
        const QString actual = dataTypeDisplayName(type);
        QCOMPARE(actual, name);
        QVERIFY(!actual.isNull()); // an empty text, never a null one
    }

    void formatValue_data()
    {
        QTest::addColumn<QVariant>("value");
        // Role 0 is Qt::DisplayRole. The formats appear as plain numbers: 0 plain, 1 byte size, 2
        // bitrate, 3 duration, 4 sample rate, 5 rating and 6 image.
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("format");
        QTest::addColumn<QVariant>("expected");

        const PartialDateTime full(2021, 3, 4, 5, 6, 7, 8);
        const PartialDateTime year(1999);
        const QDateTime dateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6));
        const QString stars1(1, QChar(0x2605));

        // The raw role hands the value back with its type, whatever format is asked for.
        QTest::newRow("raw keeps a date")
            << QVariant::fromValue(full) << int(RawValueRole) << 0 << QVariant::fromValue(full);
        QTest::newRow("raw keeps a number under a byte format")
            << QVariant(2048) << int(RawValueRole) << 1 << QVariant(2048);
        QTest::newRow("invalid stays invalid") << QVariant() << 0 << 0 << QVariant();
        // Roles other than raw, sort and display give nothing, even for a value that could be
        // shown.
        QTest::newRow("decoration role")
            << QVariant(QStringLiteral("x")) << int(Qt::DecorationRole) << 0 << QVariant();
        QTest::newRow("edit role") << QVariant(5) << int(Qt::EditRole) << 0 << QVariant();

        // The display text has a space between date and time and the sort text has a T. Both write
        // the milliseconds as three digits after a colon.
        QTest::newRow("full date display")
            << QVariant::fromValue(full) << 0 << 0 << QVariant(QStringLiteral("2021-03-04 05:06:07:008"));
        QTest::newRow("full date sort") << QVariant::fromValue(full) << int(SortValueRole) << 0
                                        << QVariant(QStringLiteral("2021-03-04T05:06:07:008"));
        // A partial date prints just the parts it has, so a bare year gets no month or day.
        QTest::newRow("year display")
            << QVariant::fromValue(year) << 0 << 0 << QVariant(QStringLiteral("1999"));
        QTest::newRow("year sort") << QVariant::fromValue(year) << int(SortValueRole) << 0
                                   << QVariant(QStringLiteral("1999"));
        QTest::newRow("QDateTime display")
            << QVariant(dateTime) << 0 << 0 << QVariant(QStringLiteral("2020-01-02 03:04:05:006"));
        // Unlike a partial date, which sorts by its text, a QDateTime keeps its own type for
        // sorting.
        QTest::newRow("QDateTime sort unchanged")
            << QVariant(dateTime) << int(SortValueRole) << 0 << QVariant(dateTime);
        QTest::newRow("QDate display")
            << QVariant(QDate(2020, 1, 2)) << 0 << 0 << QVariant(QStringLiteral("2020-01-02"));
        QTest::newRow("QTime display")
            << QVariant(QTime(3, 4, 5, 6)) << 0 << 0 << QVariant(QStringLiteral("03:04:05:006"));

        QTest::newRow("int plain") << QVariant(42) << 0 << 0 << QVariant(QStringLiteral("42"));
        // Sorting ignores the format: under the bitrate format the number stays 42 and is compared
        // as a number, not as text.
        QTest::newRow("int sort unchanged") << QVariant(42) << int(SortValueRole) << 2 << QVariant(42);
        // The expected text comes from the formatting function itself, so these rows check that
        // the format selects the right function and not how that function writes.
        QTest::newRow("byte size 0") << QVariant(qint64(0)) << 0 << 1 << QVariant(formatByteSize(0));
        QTest::newRow("byte size") << QVariant(qint64(3 * 1024 * 1024)) << 0 << 1
                                   << QVariant(formatByteSize(3 * 1024 * 1024));
        QTest::newRow("bitrate") << QVariant(128000) << 0 << 2 << QVariant(formatBitrate(128000));
        // 61500 ms are 61 whole seconds, that is 1 minute and 1 second; the remaining 500 ms are
        // cut off.
        QTest::newRow("duration drops ms") << QVariant(61500) << 0 << 3 << QVariant(QStringLiteral("01:01"));
        // From 1000 Hz on the value is shown in kHz with one decimal, 44100 / 1000 = 44.1, and at
        // 1000000 Hz in MHz with two. 999 stays in Hz.
        QTest::newRow("44100 Hz") << QVariant(44100) << 0 << 4 << QVariant(QStringLiteral("44.1 kHz"));
        QTest::newRow("8000 Hz") << QVariant(8000) << 0 << 4 << QVariant(QStringLiteral("8.0 kHz"));
        QTest::newRow("999 Hz") << QVariant(999) << 0 << 4 << QVariant(QStringLiteral("999 Hz"));
        QTest::newRow("1 MHz") << QVariant(1000000) << 0 << 4 << QVariant(QStringLiteral("1.00 MHz"));
        // A format that does not fit the type of the number gives an empty cell instead of falling
        // back to plain text.
        QTest::newRow("int as rating") << QVariant(1) << 0 << 5 << QVariant();
        QTest::newRow("int as image") << QVariant(1) << 0 << 6 << QVariant();

        // The rating rows fit four equal steps plus one star: 0.25 * 4 + 1 = 2, and 0.99 * 4 + 1 =
        // 4.96, cut to 4. The fifth star therefore needs exactly 1.
        QTest::newRow("rating 0") << QVariant(0.0) << 0 << 5 << QVariant(stars1);
        QTest::newRow("rating 0.25") << QVariant(0.25) << 0 << 5 << QVariant(QString(2, QChar(0x2605)));
        QTest::newRow("rating 0.99") << QVariant(0.99) << 0 << 5 << QVariant(QString(4, QChar(0x2605)));
        QTest::newRow("rating 1") << QVariant(1.0) << 0 << 5 << QVariant(QString(5, QChar(0x2605)));
        // A negative rating gives a valid but empty text, not the invalid variant that marks a
        // format of the wrong kind.
        QTest::newRow("rating below range") << QVariant(-0.5) << 0 << 5 << QVariant(QString());
        QTest::newRow("double plain") << QVariant(0.5) << 0 << 0 << QVariant(QStringLiteral("0.5"));
        QTest::newRow("double as byte size") << QVariant(0.5) << 0 << 1 << QVariant();
        QTest::newRow("double as image") << QVariant(0.5) << 0 << 6 << QVariant();
        QTest::newRow("double sort unchanged") << QVariant(0.5) << int(SortValueRole) << 5 << QVariant(0.5);

        // Text passes through unchanged, line break included, even where the format is meant for
        // numbers.
        QTest::newRow("text under any format")
            << QVariant(QStringLiteral("a\nb")) << 0 << 5 << QVariant(QStringLiteral("a\nb"));
        QTest::newRow("bool shows its text") << QVariant(true) << 0 << 0 << QVariant(QStringLiteral("true"));
    }

    void formatValue()
    {
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(int, format);
        QFETCH(QVariant, expected);
        // The leading colons are needed: inside this class the plain name would find the test slot
        // instead of the function being tested.
        const QVariant actual = ::formatValue(value, role, ValueFormat(format));
        // Validity is compared on its own first, so a mix-up of an empty cell and an empty text is
        // reported as such.
        QCOMPARE(actual.isValid(), expected.isValid());
        QCOMPARE(actual, expected);
    }

    void sampleRateUsesTheLocale()
    {
        // The default locale belongs to the whole process. It is restored before the comparison
        // because a failing QCOMPARE returns at once, and the later tests would then run with
        // German number formats.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QVariant text = ::formatValue(44100, Qt::DisplayRole, SampleRateFormat);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text.toString(), QStringLiteral("44,1 kHz"));
    }

    void images()
    {
        const CodedImage image = pngImage(64, 32);
        const QVariant value = QVariant::fromValue(image);
        QCOMPARE(::formatValue(value, RawValueRole, ImageFormat), value);
        // Equal pictures sort together, by their size first, without their bytes; none first.
        const auto sortKey = [](const CodedImage &image) {
            return ::formatValue(QVariant::fromValue(image), SortValueRole, ImageFormat).toByteArray();
        };
        // The two pictures are made separately, so the keys have to agree by content and not
        // because they share one object.
        QCOMPARE(sortKey(pngImage(64, 32)), sortKey(image));
        QVERIFY(sortKey(pngImage(64, 33)) != sortKey(image));
        // A missing picture has an empty key, which sorts before any key that has bytes.
        QCOMPARE(sortKey(CodedImage()), QByteArray());
        QVERIFY(sortKey(CodedImage()) < sortKey(image));
        const QImage thumbnail = ::formatValue(value, Qt::DisplayRole, ImageFormat).value<QImage>();
        // The image format shrinks the picture to fit 32 by 32 and keeps its proportions: 64 x 32
        // is halved to 32 x 16. The plain format below leaves the size alone.
        QCOMPARE(thumbnail.size(), QSize(32, 16));
        QCOMPARE(::formatValue(value, Qt::DisplayRole, PlainFormat).value<QImage>().size(), QSize(64, 32));
        QVERIFY(!::formatValue(value, Qt::DisplayRole, RatingFormat).isValid());
    }

    void tagItems_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("title display") << int(TagItemType::Title) << QVariant(QStringLiteral("Song")) << 0
                                       << QVariant(QStringLiteral("Song"));
        // No format is passed for tag items, so the stars here come from the type of the item
        // alone.
        QTest::newRow("rating 0") << int(TagItemType::Rating) << QVariant(0.0) << 0
                                  << QVariant(QString(1, QChar(0x2605)));
        QTest::newRow("rating 0.99") << int(TagItemType::Rating) << QVariant(0.99) << 0
                                     << QVariant(QString(4, QChar(0x2605)));
        QTest::newRow("rating 1") << int(TagItemType::Rating) << QVariant(1.0) << 0
                                  << QVariant(QString(5, QChar(0x2605)));
        // Sorting uses the number because the stars would merge different ratings: 0 and 0.2 both
        // lie below the second star.
        QTest::newRow("rating sorts by number")
            << int(TagItemType::Rating) << QVariant(0.5) << int(SortValueRole) << QVariant(0.5);
        QTest::newRow("date sorts by text")
            << int(TagItemType::ReleaseDate) << QVariant::fromValue(PartialDateTime(2001, 2))
            << int(SortValueRole) << QVariant(QStringLiteral("2001-02"));
    }

    void tagItems()
    {
        QFETCH(int, itemType);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        // The item is made without a parent, so the scoped pointer has to delete it.
        QScopedPointer<TagItem> item(makeModelItem(itemType, value));
        // makeModelItem() gives null when the value does not convert, and the next line
        // dereferences the item.
        QVERIFY(item);
        QCOMPARE(tagItemValue(*item, role), expected);
    }

    void artworkItem()
    {
        QScopedPointer<TagItem> item(
            makeModelItem(TagItemType::Artwork, QVariant::fromValue(pngImage(10, 40))));
        QVERIFY(item);
        // The longer side is brought to 32: 40 * 0.8 = 32 and 10 * 0.8 = 8.
        QCOMPARE(tagItemValue(*item, Qt::DisplayRole).value<QImage>().size(), QSize(8, 32));
        // The raw role still gives the full picture, not the thumbnail.
        QCOMPARE(tagItemValue(*item, RawValueRole).value<CodedImage>(), pngImage(10, 40));
    }

    void fileProperties_data()
    {
        QTest::addColumn<int>("property");
        QTest::addColumn<int>("role");
        // The temporary folder does not exist yet when the rows are built, so <root> and <size>
        // are filled in by fileProperties().
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << int(FileProperty::fileName) << 0 << QStringLiteral("01. Intro.mp3");
        QTest::newRow("name without suffix")
            << int(FileProperty::fileNameWithoutSuffix) << 0 << QStringLiteral("01. Intro");
        // The name has two dots; the suffix begins after the last one, and the name without suffix
        // keeps the first.
        QTest::newRow("suffix after the last dot")
            << int(FileProperty::fileSuffix) << 0 << QStringLiteral("mp3");
        QTest::newRow("folder name") << int(FileProperty::folderName) << 0 << QStringLiteral("Album");
        QTest::newRow("parent folder name")
            << int(FileProperty::parentFolderName) << 0 << QStringLiteral("Artist");
        QTest::newRow("folder path") << int(FileProperty::folderPath) << 0
                                     << QStringLiteral("<root>/Artist/Album");
        QTest::newRow("parent folder path")
            << int(FileProperty::parentFolderPath) << 0 << QStringLiteral("<root>/Artist");
        QTest::newRow("path, display")
            << int(FileProperty::filePath) << 0 << QStringLiteral("<root>/Artist/Album/01. Intro.mp3");
        QTest::newRow("path, sort") << int(FileProperty::filePath) << int(SortValueRole)
                                    << QStringLiteral("<root>/Artist/Album/01. Intro.mp3");
        // For the path the decoration role gives the path text, whereas formatValue() gives
        // nothing for that role.
        QTest::newRow("path, decoration") << int(FileProperty::filePath) << int(Qt::DecorationRole)
                                          << QStringLiteral("<root>/Artist/Album/01. Intro.mp3");
        QTest::newRow("size") << int(FileProperty::fileSize) << 0 << QStringLiteral("<size>");
        // A null expected text stands for an invalid value, in contrast to a valid empty one.
        QTest::newRow("id past the table") << 11 << 0 << QString();
    }

    void fileProperties()
    {
        QFETCH(int, property);
        QFETCH(int, role);
        QFETCH(QString, expected);
        // The factory has to stay alive through the whole test, since its temporary folder is
        // removed together with it.
        AudioFileFactory factory;
        const QString path = factory.copyFixture(QStringLiteral("Artist/Album/01. Intro.mp3"));
        expected.replace(QStringLiteral("<root>"), factory.folder());
        expected.replace(QStringLiteral("<size>"), formatByteSize(QFileInfo(path).size()));
        const QVariant value = filePropertyValue(path, FileProperty::Id(property), role);
        // The check for null, not for emptiness, is what carries the meaning of the last row.
        QCOMPARE(value.isValid(), !expected.isNull());
        QCOMPARE(value.toString(), expected);
    }

    void filePropertyRawValues()
    {
        AudioFileFactory factory;
        const QString path = factory.copyFixture(QStringLiteral("a.b.mp3"));
        QCOMPARE(filePropertyValue(path, FileProperty::fileSuffix, RawValueRole).toString(),
                 QStringLiteral("mp3"));
        // Only the last suffix is cut off, so "a.b.mp3" keeps "a.b".
        QCOMPARE(filePropertyValue(path, FileProperty::fileNameWithoutSuffix, RawValueRole).toString(),
                 QStringLiteral("a.b"));
        QCOMPARE(filePropertyValue(path, FileProperty::fileSize, RawValueRole),
                 QVariant(QFileInfo(path).size()));
        // The raw date keeps its type, while the display role below turns it into text starting
        // with the year.
        QCOMPARE(filePropertyValue(path, FileProperty::fileDateModified, RawValueRole).typeId(),
                 int(QMetaType::QDateTime));
        QVERIFY(filePropertyValue(path, FileProperty::fileDateModified, Qt::DisplayRole)
                    .toString()
                    .startsWith(QString::number(QDate::currentDate().year())));
    }

    void missingFileGivesEmptyCells()
    {
        // Set up before the questions are asked, so that the error logged by them can be read at
        // the end.
        BufferedLogger logger;
        const QString path = QDir::tempPath() + QStringLiteral("/no such folder/x.mp3");
        QVERIFY(!filePropertyValue(path, FileProperty::fileSize, Qt::DisplayRole).isValid());
        QVERIFY(!filePropertyValue(path, FileProperty::fileDateCreated, SortValueRole).isValid());
        // The name is taken from the path text, so it is known even though there is no such file.
        QCOMPARE(filePropertyValue(path, FileProperty::fileName, Qt::DisplayRole).toString(),
                 QStringLiteral("x.mp3"));
        QCOMPARE(int(logger.lastError().level), 2); // what the file system question logged
    }

    void audioProperties_data()
    {
        QTest::addColumn<int>("property");
        // Each row spoils at most one field of an otherwise complete set, so the result can be
        // traced to that field.
        QTest::addColumn<QString>("field"); // the field set to zero or empty
        QTest::addColumn<bool>("valid");
        QTest::newRow("no channels") << int(AudioProperty::audioChannels) << "channels" << false;
        QTest::newRow("no bitrate") << int(AudioProperty::audioBitrate) << "bitrate" << false;
        QTest::newRow("no sample rate") << int(AudioProperty::audioSampleRate) << "sampleRate" << false;
        QTest::newRow("no sample size") << int(AudioProperty::audioSampleSize) << "bitsPerSample" << false;
        QTest::newRow("no duration") << int(AudioProperty::playDuration) << "duration" << false;
        QTest::newRow("no codec") << int(AudioProperty::audioCodec) << "codecName" << false;
        QTest::newRow("no full codec name")
            << int(AudioProperty::audioCodecFullName) << "codecFullName" << false;
        // Zero means unknown for channels, rates and duration, but a size of zero is a real answer
        // and is shown.
        QTest::newRow("audio size 0 still shows") << int(AudioProperty::audioSize) << "audioSize" << true;
        // Equal sizes make the metadata size 0, which is also a real answer.
        QTest::newRow("no metadata") << int(AudioProperty::audioMetaDataSize) << "fileSize=audioSize" << true;
        // An empty field name changes nothing; this row shows that the channels are present when
        // they are not cleared.
        QTest::newRow("channels set") << int(AudioProperty::audioChannels) << "" << true;
        // The properties are complete here, so only the id can be the reason for the empty cell.
        QTest::newRow("id past the table") << 12 << "" << false;
    }

    void audioProperties()
    {
        QFETCH(int, property);
        QFETCH(QString, field);
        QFETCH(bool, valid);
        // A fresh set for each row keeps a field cleared in one row from affecting the next.
        AudioProperties p = someProperties();
        if (field == "channels")
            p.channels = 0;
        if (field == "bitrate")
            p.bitrate = 0;
        if (field == "sampleRate")
            p.sampleRate = 0;
        if (field == "bitsPerSample")
            p.bitsPerSample = 0;
        if (field == "duration")
            p.duration = 0;
        if (field == "codecName")
            p.codecName.clear();
        if (field == "codecFullName")
            p.codecFullName.clear();
        if (field == "audioSize")
            p.audioSize = 0;
        if (field == "fileSize=audioSize")
            p.fileSize = p.audioSize;
        // The three roles have to agree, otherwise a cell could look empty and still sort as if it
        // had a value.
        for (int role : {int(Qt::DisplayRole), int(RawValueRole), int(SortValueRole)})
            QCOMPARE(audioPropertyValue(p, AudioProperty::Id(property), role).isValid(), valid);
        if (field == "audioSize")
            QCOMPARE(audioPropertyValue(p, AudioProperty::audioSize, Qt::DisplayRole).toString(),
                     formatByteSize(0));
        // The valid flag overrides the fields: even rows that gave a value above must now give
        // none. It is cleared last because the checks before it need it set.
        p.valid = false;
        QVERIFY(!audioPropertyValue(p, AudioProperty::Id(property), RawValueRole).isValid());
    }

    void audioPropertyTexts()
    {
        const AudioProperties p = someProperties();
        // The metadata size is what remains of the file beside the audio: 5000 - 4000 = 1000.
        QCOMPARE(audioPropertyValue(p, AudioProperty::audioMetaDataSize, RawValueRole),
                 QVariant(qint64(1000)));
        QCOMPARE(audioPropertyValue(p, AudioProperty::audioSampleRate, Qt::DisplayRole).toString(),
                 QStringLiteral("44.1 kHz"));
        // 61000 ms are 1 minute and 1 second.
        QCOMPARE(audioPropertyValue(p, AudioProperty::playDuration, Qt::DisplayRole).toString(),
                 QStringLiteral("01:01"));
        const QString lossy = audioPropertyValue(p, AudioProperty::audioIsLossy, Qt::DisplayRole).toString();
        // The wording is left open and just the capital first letter is required. The text must
        // not be empty, because at(0) needs a character to read.
        QVERIFY(!lossy.isEmpty());
        QVERIFY(lossy.at(0).isUpper());
        QVERIFY(audioPropertyValue(p, AudioProperty::audioBitrateType, Qt::DisplayRole)
                    .toString()
                    .at(0)
                    .isUpper());
    }

    void cellsOfRealFiles()
    {
        AudioFileFactory factory;
        // Declared after the factory and so destroyed before it: the audio files are deleted while
        // their folder still exists.
        QObject owner;
        AudioFile *file = factory.create(QStringLiteral("Artist/Album/01. Intro.mp3"),
                                         {{TagItemType::Title, QStringLiteral("Intro")},
                                          {TagItemType::Artist, QStringLiteral("A")},
                                          {TagItemType::Artist, QStringLiteral("B")}},
                                         &owner);
        QCOMPARE(dataTypeValue(file, ModelDataType(TagItemType::Title), Qt::DisplayRole).toString(),
                 QStringLiteral("Intro"));
        // The tag holds the artists A and B in this order, and the cell shows the first one.
        QCOMPARE(dataTypeValue(file, ModelDataType(TagItemType::Artist), Qt::DisplayRole).toString(),
                 QStringLiteral("A"));
        // The tag has no album item, so the cell is empty and not an empty text.
        QVERIFY(!dataTypeValue(file, ModelDataType(TagItemType::Album), Qt::DisplayRole).isValid());
        QCOMPARE(dataTypeValue(file, ModelDataType(FileProperty::fileSuffix), Qt::DisplayRole).toString(),
                 QStringLiteral("mp3"));
        // The rate comes from the audio stream of the copied fixture; nothing in the tag items
        // given above mentions it.
        QCOMPARE(dataTypeValue(file, ModelDataType(AudioProperty::audioSampleRate), RawValueRole).toInt(),
                 16000);
        QVERIFY(!dataTypeValue(file, ModelDataType(), Qt::DisplayRole).isValid());
        // MPEG audio has no sample size: an empty cell, not "0".
        QVERIFY(
            !dataTypeValue(file, ModelDataType(AudioProperty::audioSampleSize), Qt::DisplayRole).isValid());
        // The exact size depends on the fixture, so the test asks just for a valid number that is
        // not negative.
        QVERIFY(
            dataTypeValue(file, ModelDataType(AudioProperty::audioMetaDataSize), RawValueRole).toLongLong()
            >= 0);

        // An odd sample rate read from a real stream.
        AudioFile *wavPack = new AudioFile(
            factory.copyFixture(QStringLiteral("odd.wv"), QStringLiteral("plain/rate37800.wv")), &owner);
        // 37800 / 1000 = 37.8, so a less common rate is shown as it is and not rounded to a
        // familiar one.
        QCOMPARE(
            dataTypeValue(wavPack, ModelDataType(AudioProperty::audioSampleRate), Qt::DisplayRole).toString(),
            QStringLiteral("37.8 kHz"));
    }

    void unreadableAudioGivesEmptyCells()
    {
        AudioFileFactory factory;
        const QString path = factory.copyFixture(QStringLiteral("broken.mp3"));
        QFile file(path);
        // Truncating drops the MP3 data and leaves 64 equal bytes under the old name. The open
        // succeeds because copyFixture() makes its copies writable.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(64, 'x'));
        // Closing writes out the buffered bytes, so the audio file below reads the new content.
        file.close();
        QObject owner;
        AudioFile *audio = new AudioFile(path, &owner);
        BufferedLogger logger;
        // Covers every audio property, including the sizes, which would be shown even as 0 if the
        // properties were valid.
        for (int id = 0; id < AudioProperty::Count; ++id)
            QVERIFY(!dataTypeValue(audio, ModelDataType(AudioProperty::Id(id)), Qt::DisplayRole).isValid());
        // The failed reading has to be logged as well, not just shown as empty cells.
        QCOMPARE(int(logger.lastError().level), 2);
        // File properties do not depend on the audio data, so the name is still shown.
        QCOMPARE(dataTypeValue(audio, ModelDataType(FileProperty::fileName), Qt::DisplayRole).toString(),
                 QStringLiteral("broken.mp3"));
    }
};

// The test slots run in the order of their declaration, after initTestCase() has loaded the texts
// and set the locale.
QTEST_MAIN(TestDataTypeValues)
#include "tst_datatypevalues.moc"
