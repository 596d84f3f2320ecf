// The library record in the settings, the registry of libraries, duplicate resolution
// conditions (their stored form and their comparisons) and the choice of the kept duplicate.

#include "app/library/duplicatefilesgroup.h"
#include "app/library/duplicateresolutioncondition.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/support_library.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/audiofile.h"
#include "shared/support_skip.h"

#include <QtTest>

#include <memory>

// Checks how library settings are stored, read back and used to pick a winner among duplicates.
// The condition tests write below one shared key, send the settings through a file with reload and
// load them again; the comparison tests then feed values straight to compareValues, and resolution
// does the same through real tagged files. Settings are reset before each test and each data row,
// so no row sees another's entries. The registry test is the exception to that independence: its
// map lives as long as the process, so its steps build on each other and must keep their order.
class TestLibraryRecord : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString entry() { return QStringLiteral("test/condition"); }

    // Asks for four known names in a fixed order, so the result can be compared with a literal
    // list whatever order the store uses. Children with other names go unnoticed.
    static QStringList childKeys(const QString &key)
    {
        QStringList names;
        for (const char *name : {"dataType", "type", "preferredValue", "preferredValueType"}) {
            if (SettingsStore::count(key + QLatin1Char('/') + QLatin1String(name)) > 0)
                names.append(QLatin1String(name));
        }
        return names;
    }

    // Sends the settings through a real file. The reset in between matters: without it the values
    // would still be in memory and a fault in writing or reading could go unseen.
    void reload()
    {
        const QString path = m_dir.filePath(QStringLiteral("settings.xml"));
        SettingsStore::saveFile(path);
        SettingsStore::reset();
        SettingsStore::loadFile(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // reload and resolution write their files here, so nothing else makes sense without the
        // folder.
        QVERIFY(m_dir.isValid());
        loadLibraryTestEnvironment();
    }
    // Qt Test calls this before each test function and again before each row of a data-driven one.
    void init() { SettingsStore::reset(); }

    void conditionRoundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QVariant>("readBack");
        // Whole numbers come back as qint64 whatever width went in, so the int 300 is read as
        // qint64 300. The value rows use type 2 because the other types tested here store no
        // value.
        QTest::newRow("integer") << 2 << QVariant(300) << "300"
                                 << "int" << QVariant(qint64(300));
        QTest::newRow("unsigned") << 2 << QVariant(quint32(7)) << "7"
                                  << "int" << QVariant(qint64(7));
        // Doubles are stored with six decimals. The test values 1.5 and 2.25 are exact in binary,
        // so they can be compared for equality, and the float row widens to double without a
        // rounding error.
        QTest::newRow("double") << 2 << QVariant(1.5) << "1.500000"
                                << "double" << QVariant(1.5);
        QTest::newRow("float") << 2 << QVariant(2.25f) << "2.250000"
                               << "double" << QVariant(2.25);
        QTest::newRow("text") << 2 << QVariant(QStringLiteral("x")) << "x"
                              << "string" << QVariant(QStringLiteral("x"));
        // A partial date is written as far as it is known: a year alone gives "2001". The full
        // form ends in a colon and three digits for the milliseconds.
        QTest::newRow("year only") << 2 << QVariant::fromValue(PartialDateTime(2001)) << "2001"
                                   << "date" << QVariant::fromValue(PartialDateTime(2001));
        QTest::newRow("full date") << 2 << QVariant::fromValue(PartialDateTime(2001, 2, 3, 4, 5, 6, 7))
                                   << "2001-02-03T04:05:06:007"
                                   << "date" << QVariant::fromValue(PartialDateTime(2001, 2, 3, 4, 5, 6, 7));
        // The value 5 is dropped on saving because type 1 has no use for it, and loading gives an
        // int 0, not a qint64.
        QTest::newRow("type 1 keeps no value") << 1 << QVariant(5) << ""
                                               << "" << QVariant(0);
        // A type number outside 0 to 2 is stored and read back as it is, without being forced into
        // the range. Like types 0 and 1, it keeps no value.
        QTest::newRow("type 7 kept") << 7 << QVariant(5) << ""
                                     << "" << QVariant(0);
    }
    void conditionRoundTrip()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, storedText);
        QFETCH(QString, storedType);
        QFETCH(QVariant, readBack);
        // A value stored before must not survive a rewrite without one.
        DuplicateResolutionCondition(ModelDataType(FileProperty::fileSize), 2, QVariant(9)).save(entry());
        // Saved over the entry just written with the value 9. For types 1 and 7 the two value
        // children must vanish; for type 2 they must hold the new value.
        DuplicateResolutionCondition(ModelDataType(AudioProperty::audioBitrate), type, value).save(entry());
        QCOMPARE(SettingsStore::value(entry() + "/dataType"), QStringLiteral("audioBitrate"));
        QCOMPARE(SettingsStore::value(entry() + "/type"), QString::number(type));
        if (type == 2) {
            QCOMPARE(childKeys(entry()).size(), 4);
            QCOMPARE(SettingsStore::value(entry() + "/preferredValue"), storedText);
            QCOMPARE(SettingsStore::value(entry() + "/preferredValueType"), storedType);
        } else {
            QCOMPARE(childKeys(entry()), QStringList({"dataType", "type"}));
        }
        // From here on the entry comes from the file, so the checks below cover the text form as
        // well as the save.
        reload();
        const DuplicateResolutionCondition loaded = DuplicateResolutionCondition::load(entry());
        QCOMPARE(loaded.dataType, ModelDataType(AudioProperty::audioBitrate));
        QCOMPARE(loaded.type, type);
        // The type is compared on its own because QVariant treats numbers of different types as
        // equal: int 0 equals qint64 0, and a wrong type would slip through the next check.
        QCOMPARE(loaded.preferredValue.typeId(), readBack.typeId());
        QCOMPARE(loaded.preferredValue, readBack);
    }

    // Entries written with type numbers (by older versions) still read; names in any case.
    void conditionOldTypeNumbers_data()
    {
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // A number in place of a type name picks the reader for the text: "4" with "300" gives the
        // same qint64 as the name "int" would.
        QTest::newRow("4 integer") << "4"
                                   << "300" << QVariant(qint64(300));
        QTest::newRow("2 int") << "2"
                               << "-3" << QVariant(qint64(-3));
        QTest::newRow("6 double") << "6"
                                  << "1.500000" << QVariant(1.5);
        QTest::newRow("135 float") << "135"
                                   << "0.5" << QVariant(0.5);
        QTest::newRow("10 string") << "10"
                                   << "abc" << QVariant(QStringLiteral("abc"));
        // Two different numbers both lead to a date, this one and 65599 in the next row, so
        // entries of either kind stay readable.
        QTest::newRow("Qt 4 user type: a date")
            << "256"
            << "1999-12" << QVariant::fromValue(PartialDateTime(1999, 12));
        QTest::newRow("Qt 6 user type: a date") << "65599"
                                                << "1999" << QVariant::fromValue(PartialDateTime(1999));
        QTest::newRow("name in upper case") << "DATE"
                                            << "2004" << QVariant::fromValue(PartialDateTime(2004));
        // The type is known but the text does not parse, so the result is an empty
        // PartialDateTime. It keeps the date type and does not fall back to int 0.
        QTest::newRow("date that is no date whole")
            << "date"
            << "31/12/2020" << QVariant::fromValue(PartialDateTime());
        // With an unknown type the text is ignored and the result is int 0, the same as for an
        // entry without a value.
        QTest::newRow("unknown name") << "colour"
                                      << "red" << QVariant(0);
        QTest::newRow("unknown number") << "1"
                                        << "true" << QVariant(0);
        // Here the type is known and the text is bad, which gives a qint64 0. The check of the
        // type id tells this case from the unknown type above.
        QTest::newRow("integer not a number") << "int"
                                              << "x" << QVariant(qint64(0));
    }
    void conditionOldTypeNumbers()
    {
        QFETCH(QString, storedType);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The children are written one by one because save writes type names and could not produce
        // these numbers.
        SettingsStore::setValue(entry() + "/dataType", "ReleaseDate");
        SettingsStore::setValue(entry() + "/type", "2");
        SettingsStore::setValue(entry() + "/preferredValue", text);
        SettingsStore::setValue(entry() + "/preferredValueType", storedType);
        const DuplicateResolutionCondition loaded = DuplicateResolutionCondition::load(entry());
        QCOMPARE(loaded.dataType, ModelDataType(TagItemType::ReleaseDate));
        QCOMPARE(loaded.preferredValue.typeId(), expected.typeId());
        QCOMPARE(loaded.preferredValue, expected);
    }

    void conditionDataTypeNames()
    {
        // This spelling is also read as audioBitrate, although save writes "audioBitrate".
        SettingsStore::setValue(entry() + "/dataType", "_BITRATE");
        QCOMPARE(DuplicateResolutionCondition::load(entry()).dataType,
                 ModelDataType(AudioProperty::audioBitrate));
        // An unknown name gives a default ModelDataType, so the condition still loads instead of
        // failing.
        SettingsStore::setValue(entry() + "/dataType", "noSuchThing");
        QCOMPARE(DuplicateResolutionCondition::load(entry()).dataType, ModelDataType());
    }

    // A result of 1 means that a is the better value, -1 that b is, and 0 that the condition does
    // not decide. Type 0 prefers the lowest value, type 1 the highest and type 2 the one closest
    // to the preferred value.
    void compareValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("expected");
        const QVariant none;
        // A missing value loses whatever the direction: here under "highest", in the next row
        // under "lowest", where an absent number might otherwise pass for the smallest.
        QTest::newRow("missing a loses") << 1 << none << none << QVariant(3) << -1;
        QTest::newRow("missing b loses") << 0 << none << QVariant(3) << none << 1;
        QTest::newRow("both missing") << 0 << none << none << none << 0;
        // The number 3 and the text "3" are not converted into each other; values of different
        // types tie.
        QTest::newRow("different types tie")
            << 0 << none << QVariant(3) << QVariant(QStringLiteral("3")) << 0;
        QTest::newRow("lowest integer") << 0 << none << QVariant(3) << QVariant(5) << 1;
        QTest::newRow("highest integer") << 1 << none << QVariant(3) << QVariant(5) << -1;
        QTest::newRow("equal integers") << 1 << none << QVariant(5) << QVariant(5) << 0;
        // 192 is 64 away from 128 and 120 is 8 away, so b wins although it lies below the target.
        QTest::newRow("closest integer")
            << 2 << QVariant(qint64(128)) << QVariant(192) << QVariant(120) << -1;
        QTest::newRow("closest integer, equal distance")
            << 2 << QVariant(qint64(10)) << QVariant(8) << QVariant(12) << 0;
        // A target of another type is not converted. Read as the number 1, it would make a win
        // with distance 0 against 8; as text it leaves a tie.
        QTest::newRow("closest integer, text target")
            << 2 << QVariant(QStringLiteral("1")) << QVariant(1) << QVariant(9) << 0;
        // The distances from 0 are 2^63 for the minimum and 2^63 - 1 for the maximum, so b is
        // closer by one. The first distance does not fit into a qint64, which a change to the
        // distance calculation has to respect.
        QTest::newRow("closest integer, extremes")
            << 2 << QVariant(qint64(0)) << QVariant(std::numeric_limits<qint64>::min())
            << QVariant(std::numeric_limits<qint64>::max()) << -1;
        QTest::newRow("lowest double") << 0 << none << QVariant(1.5) << QVariant(0.5) << -1;
        // 1.5 is 0.5 away from 1.0 and 0.25 is 0.75 away, so a wins. The next row has the same
        // distances but an integer target, which does not count for doubles, and so ties.
        QTest::newRow("closest double") << 2 << QVariant(1.0) << QVariant(1.5) << QVariant(0.25) << 1;
        QTest::newRow("closest double, integer target")
            << 2 << QVariant(1) << QVariant(1.5) << QVariant(0.25) << 0;
        // Flags are ordered with false below true, so "lowest" prefers false and "highest" prefers
        // true. Closeness has no meaning for them and ties.
        QTest::newRow("false first") << 0 << none << QVariant(false) << QVariant(true) << 1;
        QTest::newRow("true first") << 1 << none << QVariant(false) << QVariant(true) << -1;
        QTest::newRow("flag never closest") << 2 << QVariant(1) << QVariant(false) << QVariant(true) << 0;
        QTest::newRow("text first") << 0 << none << QVariant(QStringLiteral("a"))
                                    << QVariant(QStringLiteral("b")) << 1;
        QTest::newRow("text last") << 1 << none << QVariant(QStringLiteral("a"))
                                   << QVariant(QStringLiteral("b")) << -1;
        // Even a text equal to the preferred one gains nothing: type 2 does not decide between
        // texts.
        QTest::newRow("text never closest")
            << 2 << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("a"))
            << QVariant(QStringLiteral("b")) << 0;
        QTest::newRow("earliest partial date") << 0 << none << QVariant::fromValue(PartialDateTime(2001))
                                               << QVariant::fromValue(PartialDateTime(1999, 5)) << -1;
        // A date with a known month sorts before the bare year, so for the earliest date 2001-05
        // beats 2001.
        QTest::newRow("unknown month after known") << 0 << none << QVariant::fromValue(PartialDateTime(2001))
                                                   << QVariant::fromValue(PartialDateTime(2001, 5)) << -1;
        // 1990 is ten years away from 2000 and 2003 is three, so b wins.
        QTest::newRow("closest partial date")
            << 2 << QVariant::fromValue(PartialDateTime(2000)) << QVariant::fromValue(PartialDateTime(1990))
            << QVariant::fromValue(PartialDateTime(2003)) << -1;
        // The integer 2000 is not taken for a year, so there is no target and the values tie.
        QTest::newRow("closest date, integer target")
            << 2 << QVariant(2000) << QVariant::fromValue(PartialDateTime(1990))
            << QVariant::fromValue(PartialDateTime(2003)) << 0;
        QTest::newRow("latest date") << 1 << none << QVariant(QDate(2000, 1, 1))
                                     << QVariant(QDate(2000, 1, 2)) << -1;
        // A plain QDate can be measured against a partial date: 3 January is two days from the
        // target and 31 December one day, so b wins.
        QTest::newRow("closest date") << 2 << QVariant::fromValue(PartialDateTime(2000, 1, 1))
                                      << QVariant(QDate(2000, 1, 3)) << QVariant(QDate(1999, 12, 31)) << -1;
    }
    void compareValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, preferred);
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, expected);
        const DuplicateResolutionCondition condition(ModelDataType(AudioProperty::audioBitrate), type,
                                                     preferred);
        QCOMPARE(condition.compareValues(a, b), expected);
        // Swapping the arguments must flip the sign. Otherwise the kept file would depend on the
        // order in which the files are compared.
        if (expected != 0)
            QCOMPARE(condition.compareValues(b, a), -expected);
    }

    void compareImages()
    {
        // The pixels are never filled in, since the comparison goes by the image's size alone.
        const auto image = [](int width, int height) {
            CodedImage coded(QImage(width, height, QImage::Format_RGB32), QStringLiteral("PNG"));
            return QVariant::fromValue(coded);
        };
        const DuplicateResolutionCondition highest(ModelDataType(TagItemType::Artwork), 1, QVariant(0));
        // Images are ranked by their number of pixels: 360000 against 250000.
        QCOMPARE(highest.compareValues(image(600, 600), image(500, 500)), 1);
        // 300 x 1200 and 600 x 600 both have 360000 pixels, so the shape makes no difference and
        // they tie.
        QCOMPARE(highest.compareValues(image(300, 1200), image(600, 600)), 0);
        // The preferred value is a pixel count as well. 500 x 500 hits 250000 exactly, while 600 x
        // 600 is 110000 away.
        const DuplicateResolutionCondition closest(ModelDataType(TagItemType::Artwork), 2,
                                                   QVariant(qint64(250000)));
        QCOMPARE(closest.compareValues(image(600, 600), image(500, 500)), -1);
    }

    // The first condition that decides wins; on a full tie a library file beats a new one,
    // otherwise the earlier file stays.
    void resolution_data()
    {
        QTest::addColumn<QList<int>>("bitrateOrder"); // condition types, in order; empty: none
        QTest::addColumn<QList<bool>>("isNew");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("kept");
        QTest::newRow("no conditions, new files only")
            << QList<int>() << QList<bool>{true, true} << QList<int>{1, 2} << 0;
        // The first library file, at index 2, wins over the second one at index 3: the earlier
        // file stays among equals, and the values 1 to 4 have no say without a condition.
        QTest::newRow("no conditions, library file wins")
            << QList<int>() << QList<bool>{true, true, false, false} << QList<int>{1, 2, 3, 4} << 2;
        // The library file's advantage counts on ties alone: the new file with 5 beats the
        // library's 3.
        QTest::newRow("highest wins")
            << QList<int>{1} << QList<bool>{true, true, false} << QList<int>{1, 5, 3} << 1;
        QTest::newRow("lowest wins") << QList<int>{0} << QList<bool>{true, true, false} << QList<int>{4, 5, 3}
                                     << 2;
        QTest::newRow("tie goes to library")
            << QList<int>{1} << QList<bool>{true, false} << QList<int>{5, 5} << 1;
        // A value of -1 stands for a file without the tag. It loses to 9 even though the condition
        // asks for the lowest.
        QTest::newRow("missing value loses")
            << QList<int>{0} << QList<bool>{true, true} << QList<int>{-1, 9} << 1;
    }
    void resolution()
    {
        QFETCH(QList<int>, bitrateOrder);
        QFETCH(QList<bool>, isNew);
        QFETCH(QList<int>, values);
        QFETCH(int, kept);
        // Track numbers of files made by hand stand in for any compared value.
        QObject owner;
        const QString mp3 = encodeAudio(m_dir.path(), QStringLiteral("mp3"), 1);
        if (mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        QList<AudioFile *> files;
        QList<AudioFile *> newFiles;
        // Files are made anew for each row under the same names, r0.mp3 and so on, all from the
        // same encoded audio.
        for (int i = 0; i < values.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("r%1.mp3").arg(i));
            QMap<int, QVariant> tags{{TagItemType::Title, QStringLiteral("t")}};
            // No tag is written for a negative value, so the file really lacks the number instead
            // of carrying -1.
            if (values.at(i) >= 0)
                tags.insert(TagItemType::TrackNumber, values.at(i));
            QVERIFY(makeTaggedFile(mp3, path, tags));
            auto *file = new AudioFile(path, &owner);
            file->readTags();
            files.append(file);
            // What is not in newFiles counts as a library file when resolve settles a tie.
            if (isNew.at(i))
                newFiles.append(file);
        }
        QList<DuplicateResolutionCondition *> conditions;
        // value(0) gives 0 for an empty list, so the object can be built even when the row has no
        // condition; it is then left out of the list. The list holds its address, so it has to
        // live until resolve returns.
        DuplicateResolutionCondition c0(ModelDataType(TagItemType::TrackNumber), bitrateOrder.value(0),
                                        QVariant(0));
        if (!bitrateOrder.isEmpty())
            conditions.append(&c0);
        DuplicateFilesGroup group;
        // The set starts without a kept file, and resolve has to fill it in.
        group.sets.append(new DuplicateSet{files, nullptr});
        group.resolve(conditions, newFiles);
        QCOMPARE(group.sets.first()->keptFile, files.at(kept));
        for (int i = 0; i < files.size(); ++i) {
            // The question can be put with the file or with its path, and both must give the same
            // answer for the winner as well as for the others.
            QCOMPARE(group.isDiscarded(files.at(i)), i != kept);
            QCOMPARE(group.isDiscarded(files.at(i)->filePath()), i != kept);
        }
    }

    void actionNames()
    {
        // Strategies 0 to 3 have names, and a number just outside on either side gives an empty
        // text.
        QVERIFY(!duplicateActionName(0).isEmpty());
        QVERIFY(!duplicateActionName(3).isEmpty());
        QVERIFY(duplicateActionName(4).isEmpty());
        QVERIFY(duplicateActionName(-1).isEmpty());
    }

    void recordDefaults()
    {
        // A new record and one loaded from a key without an entry are not the same. The
        // constructor's values are checked first, so that the change made by load shows.
        FsMusicLibrary library;
        QCOMPARE(library.id, -1);
        QVERIFY(library.retagFiles);
        QCOMPARE(library.duplicateDetectionStrategy, 1);
        QCOMPARE(library.duplicateResolutionStrategy, 2);
        QCOMPARE(library.type(), QStringLiteral("fs"));
        // Nothing stored under the key, neither in the user's document nor the defaults.
        library.load(QStringLiteral("nothing/here"));
        // Loading overwrites each of these fields even when nothing is stored: the id goes from -1
        // to 0, retagFiles from true to false and the resolution strategy from 2 to 0. Code that
        // wants the defaults must not load a missing entry.
        QCOMPARE(library.id, 0);
        QVERIFY(!library.retagFiles);
        QVERIFY(library.name.isEmpty() && library.rootPath.isEmpty() && library.duplicateSubfolder.isEmpty());
        QCOMPARE(library.duplicateDetectionStrategy, 0);
        QCOMPARE(library.duplicateResolutionStrategy, 0);
        QVERIFY(library.duplicateResolutionConditions.isEmpty());
    }

    void recordRoundTrip()
    {
        FsMusicLibrary library;
        library.id = 5;
        library.name = QStringLiteral("Jazz");
        library.rootPath = QStringLiteral("/music/jazz");
        library.singleArtistAlbumsPattern.subfolderPath = QStringLiteral("Albums");
        library.singleArtistAlbumsPattern.folder.levels = {{QStringLiteral("%artist%")}};
        library.retagFiles = false;
        // A strategy number without special meaning to this test; it has to come back unchanged
        // and not be cut down to a smaller range.
        library.duplicateDetectionStrategy = 5;
        library.duplicateSubfolder = QStringLiteral("Dup");
        library.duplicateResolutionStrategy = 3;
        // Each condition has its own type, 0 to 2, so the loop after loading checks their order
        // and not just their number.
        for (int i = 0; i < 3; ++i)
            library.duplicateResolutionConditions.append(
                new DuplicateResolutionCondition(ModelDataType(TagItemType::TrackNumber), i, QVariant(i)));
        const QString key = QStringLiteral("test/library");
        // Writes below the key it is given. The registry's store, by contrast, finds the entry by
        // itself.
        library.save(key);
        QCOMPARE(SettingsStore::value(key + "/type"), QStringLiteral("fs"));
        reload();
        FsMusicLibrary loaded;
        loaded.load(key);
        QCOMPARE(loaded.id, 5);
        QCOMPARE(loaded.name, library.name);
        QCOMPARE(loaded.rootPath, library.rootPath);
        QCOMPARE(loaded.singleArtistAlbumsPattern, library.singleArtistAlbumsPattern);
        QVERIFY(!loaded.retagFiles);
        QCOMPARE(loaded.duplicateDetectionStrategy, 5);
        QCOMPARE(loaded.duplicateResolutionStrategy, 3);
        QCOMPARE(loaded.duplicateSubfolder, QStringLiteral("Dup"));
        QCOMPARE(loaded.duplicateResolutionConditions.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(loaded.duplicateResolutionConditions.at(i)->type, i);

        // Saved again with one condition: without clearing the entry the old ones stay behind.
        qDeleteAll(library.duplicateResolutionConditions.mid(1));
        // The two surplus conditions are deleted just before, because shrinking a list of pointers
        // frees no objects.
        library.duplicateResolutionConditions.resize(1);
        library.save(key);
        // save overwrites the first condition and leaves the other two, so the count stays at 3.
        // Clearing the children first brings it down to 1, which is why a caller that rewrites an
        // entry has to do both.
        QCOMPARE(SettingsStore::count(key + "/duplicate/resolution/conditions/condition"), 3);
        SettingsStore::removeChildren(key);
        library.save(key);
        QCOMPARE(SettingsStore::count(key + "/duplicate/resolution/conditions/condition"), 1);

        // Text that is not a number reads as 0, the same as a missing strategy.
        SettingsStore::setValue(key + "/duplicate/detection/strategy", QStringLiteral("on"));
        loaded.load(key);
        QCOMPARE(loaded.duplicateDetectionStrategy, 0);
    }

    // The registry map is built once per process: this one test drives it from the start.
    void registry()
    {
        // The entries must be in place before the first call of libraries(), which reads them into
        // the map; later changes to the settings would not be picked up.
        SettingsStore::setValue("libraries/library[0]/id", "7");
        SettingsStore::setValue("libraries/library[0]/type", "fs");
        SettingsStore::setValue("libraries/library[0]/name", "Seven");
        SettingsStore::setValue("libraries/library[1]/id", "3");
        SettingsStore::setValue("libraries/library[1]/type", "cloud");
        SettingsStore::setValue("libraries/library[2]/id", "2");
        SettingsStore::setValue("libraries/library[2]/type", "fs");
        SettingsStore::setValue("libraries/library[2]/name", "Two");
        SettingsStore::setValue("libraries/nextId", "0");
        CollectingLogger log;
        // The log is set up before this call because the unknown type "cloud" is reported while
        // the map is built.
        const QMap<int, MusicLibrary *> &map = MusicLibrary::libraries();
        // The map is sorted by id, so 2 comes before 7 although it is stored later. The entry with
        // id 3 is left out because its type is unknown.
        QCOMPARE(map.keys(), QList<int>({2, 7}));
        QCOMPARE(map.value(7)->name, QStringLiteral("Seven"));
        QCOMPARE(log.count(UnknownLibraryTypeTextId), 1);
        // The skipped entry stays in the settings untouched, so its data is not lost. It also
        // keeps its index in use, which is why the next new library goes to library[3].
        QCOMPARE(SettingsStore::value("libraries/library[1]/type"), QStringLiteral("cloud"));

        // A "libraries/nextId" below 1 gives id 1.
        auto *first = new FsMusicLibrary(this);
        first->name = QStringLiteral("First");
        first->store();
        // Created with this test as its parent, the library has none after store: the registry has
        // taken it over, and the former parent no longer deletes it.
        QCOMPARE(first->parent(), nullptr);
        QCOMPARE(first->id, 1);
        QCOMPARE(SettingsStore::value("libraries/nextId"), QStringLiteral("2"));
        QCOMPARE(MusicLibrary::settingsKey(1), QStringLiteral("libraries/library[3]"));
        // The library it replaces in the map is the caller's to release.
        std::unique_ptr<MusicLibrary> replaced(MusicLibrary::libraries().value(2));
        // The counter stands at 2 since the first store, so this library takes the id of the
        // loaded "Two" and pushes it out of the map. The old pointer was fetched beforehand
        // because the map could no longer give it.
        auto *second = new FsMusicLibrary;
        second->store();
        QCOMPARE(second->id, 2);
        // Two entries carry id 2 now: the map keeps the later, the key scan finds the earlier.
        QCOMPARE(MusicLibrary::libraries().value(2), second);
        QCOMPARE(MusicLibrary::settingsKey(2), QStringLiteral("libraries/library[2]"));

        // Rewriting in place drops stale children.
        first->duplicateResolutionConditions.append(new DuplicateResolutionCondition);
        first->duplicateResolutionConditions.append(new DuplicateResolutionCondition);
        // Writes two conditions so that the second store has something to remove. Unlike a bare
        // save, store must leave none of them behind.
        first->store();
        qDeleteAll(first->duplicateResolutionConditions);
        first->duplicateResolutionConditions.clear();
        first->store();
        QCOMPARE(SettingsStore::count("libraries/library[3]/duplicate/resolution/conditions/condition"), 0);

        MusicLibrary::setDefaultLibrary(first);
        QCOMPARE(MusicLibrary::defaultLibrary(), first);
        QObject bin;
        // Unregistering takes the library out of the map and its entry out of the settings, and
        // puts the id back to -1 as in a new record.
        first->unregister(&bin);
        QCOMPARE(first->id, -1);
        QVERIFY(!MusicLibrary::libraries().contains(1));
        QCOMPARE(MusicLibrary::settingsKey(1), QString());
        // The setting still names id 1, but no library has that id now, so the result is null.
        // Callers have to expect this even when a default is stored.
        QCOMPARE(MusicLibrary::defaultLibrary(), nullptr);
        QCOMPARE(SettingsStore::value("libraries/defaultLibrary"), QStringLiteral("1"));
        // A null default removes the setting altogether instead of storing an empty value.
        MusicLibrary::setDefaultLibrary(nullptr);
        QCOMPARE(SettingsStore::count("libraries/defaultLibrary"), 0);

        // Ids are never reused.
        auto *third = new FsMusicLibrary;
        // Id 1 is free again, yet the counter goes on to 3. Old references to a removed library
        // therefore do not end up at a new one.
        third->store();
        QCOMPARE(third->id, 3);
    }

    void resetToDefaults()
    {
        FsMusicLibrary library;
        library.resetToDefaults();
        // The reset fills in settings but does not register the library, so it still has no id.
        QCOMPARE(library.id, -1);
        QVERIFY(!library.name.isEmpty());
        QVERIFY(library.rootPath.endsWith(QLatin1Char('/') + library.name));
        QVERIFY(library.retagFiles);
        QCOMPARE(library.duplicateResolutionConditions.size(), 1);

        // A default name in the settings takes effect at the next reset. The colon and the
        // question mark are dropped for the folder, so "Bad: name?" ends up as "Bad name" in the
        // root path.
        SettingsStore::setValue("library/defaultSettings/name", "Bad: name?");
        library.resetToDefaults();
        QVERIFY(library.rootPath.endsWith(QStringLiteral("/Bad name")));
    }
};

// No GUI application is started; the images compared above are plain QImage objects, which need
// none.
QTEST_GUILESS_MAIN(TestLibraryRecord)
#include "tst_libraryrecord.moc"
