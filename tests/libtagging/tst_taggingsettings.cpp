/*
 * Checks how the tagging settings pass between the record in memory and the settings store, and
 * what they fall back to when a stored value is absent or unusable. Small XML documents are
 * written to a temporary directory, loaded as the defaults or as the user's document, read into a
 * record and compared with the expected one. The store is reached through static calls, so its
 * contents outlive a test function; tests that load or save settings therefore first put in
 * documents of their own. The tag type options get the closest look, since they are stored as text
 * that names just the differences from the built-in defaults.
 */
#include <QtTest>

#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/writtentagtypescheck.h"

using Options = TaggingSettings::TagTypeOptions;
// Flat triples of file type, tag type and mode.
using Changes = QList<int>;
// Test columns carry their values as metatypes, and saveWrittenTagTypes_data has a column of this
// type.
Q_DECLARE_METATYPE(Options)

namespace {

// The path of a key follows the nesting of the XML elements below the root, here writtenTagTypes
// inside tagging.
const QString Key = QStringLiteral("tagging/writtenTagTypes");

// Replaces what the file held, so tests can reuse the same two names. The file is closed, and so
// flushed, when the function ends, and a caller can load it at once.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The default options with some modes replaced: {1, 4, 0} sets the mode of tag type 4 under file
// type 1 to 0. A tag type that the file type does not list changes nothing, and an incomplete last
// triple is ignored. The file type must be one the defaults have, since the lookup would otherwise
// add an empty list and the result would no longer match them.
Options withChanges(const Changes &changes)
{
    Options options = TaggingSettings::defaultWrittenTagTypes();
    for (int i = 0; i + 2 < changes.size(); i += 3) {
        for (TagTypeOption &option : options[changes[i]]) {
            if (option.tagType == changes[i + 1])
                option.mode = changes[i + 2];
        }
    }
    return options;
}

// Every stored field away from its default, with values the loaders accept.
TaggingSettings changedSettings()
{
    TaggingSettings s;
    s.writtenTagTypes = withChanges({1, 4, 0, 13, 3, 1});
    s.multiArtistsInExtraField = false;
    s.updateTaggingDate = false;
    s.updateWriteProtectedFiles = true;
    // The numbers from 100 to 111 are each used once, so a size saved or loaded under another
    // field's key fails the comparison.
    s.aiff = {100, 4, 1};
    s.asf = {101, 102, true};
    s.flac = {103, 104};
    s.mp4 = {105, 106};
    s.riff = {107, 2, 0};
    s.opus = {108, 109};
    s.speex.coverArtType = 2;
    s.vorbis.coverArtType = 0;
    s.id3v1.textEncoding = 1;
    // Versions must stay within 2 to 4, ID3v2 encodings within 0 to 6 and ID3v1 encodings within 0
    // to 2; anything else loads as the default and would break the round trip.
    s.id3v2.version = 4;
    s.id3v2.textEncoding = 1;
    s.id3v2.useUnsync = true;
    s.id3v2.iTunesTags = true;
    s.id3v2.preferredPaddingSize = 110;
    s.id3v2.maximumPaddingSize = 111;
    s.vorbisComment.coverArtType = 2;
    return s;
}

// Sorts a copy, so that two sets of options can be compared whatever the order within each file
// type.
Options byTagType(Options options)
{
    for (QList<TagTypeOption> &list : options)
        std::sort(list.begin(), list.end(),
                  [](const TagTypeOption &a, const TagTypeOption &b) { return a.tagType < b.tagType; });
    return options;
}

} // namespace

// The two helpers stand outside the private slots, so QtTest does not run them as tests.
class TestTaggingSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The defaults document and the user's document from the given bodies.
    void setUp(const QByteArray &defaults, const QByteArray &current = QByteArray())
    {
        // An empty body still gives a well-formed document, its root element alone, which
        // displaces whatever an earlier test had loaded.
        const QString defaultsPath = m_dir.filePath("defaults.xml");
        writeAll(defaultsPath, "<settings>" + defaults + "</settings>");
        SettingsStore::loadDefaultsFile(defaultsPath);
        const QString path = m_dir.filePath("current.xml");
        writeAll(path, "<settings>" + current + "</settings>");
        SettingsStore::loadFile(path);
    }

    void loadShippedDefaults()
    {
        SettingsStore::loadDefaultsFile(
            QStringLiteral(MELO_SOURCE_DIR "/app/resources/settings/defaults.xml"));
        // Drops the user's values left by an earlier test: the last row of saveWrittenTagTypes
        // leaves changed options in the store, and the test after it expects plain defaults.
        SettingsStore::reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc")});
    }

    void defaultRecord()
    {
        const TaggingSettings s;
        QVERIFY(s.multiArtistsInExtraField);
        QVERIFY(s.updateTaggingDate);
        QVERIFY(!s.updateWriteProtectedFiles);
        QCOMPARE(s.writtenTagTypes, TaggingSettings::defaultWrittenTagTypes());
        QCOMPARE(s.id3v2.version, 3);
        QCOMPARE(s.vorbisComment.coverArtType, 1);
        QVERIFY(s == TaggingSettings::defaults());
    }

    void defaultWrittenTagTypes()
    {
        const Options &options = TaggingSettings::defaultWrittenTagTypes();
        // Ids whose file type has no default options (0, and 15 which has no type) are left out.
        const QList<int> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
        QCOMPARE(options.keys(), ids);
        for (int id : ids)
            QCOMPARE(options.value(id), FileType::defaultTagTypeOptions(id));
        // Spelled out because other tests rest on this list: tag type 7 is not in it, so the entry
        // 1:7:0 is unusable, and tag type 4 has a mode other than 0, so 1:4:0 is a change.
        const QList<TagTypeOption> mpeg = {{2, TagTypeMode::Write},
                                           {3, TagTypeMode::Write},
                                           {4, TagTypeMode::Remove},
                                           {5, TagTypeMode::Remove}};
        QCOMPARE(options.value(1), mpeg);
    }

    void loadWrittenTagTypes_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Changes>("changes");
        QTest::newRow("absent") << QByteArray() << Changes();
        QTest::newRow("empty") << QByteArray("<tagging><writtenTagTypes/></tagging>") << Changes();
        // Commas part the entries and colons their fields: 1:4:0 is file type 1, tag type 4, mode
        // 0.
        QTest::newRow("two changes") << QByteArray(
            "<tagging><writtenTagTypes>1:4:0,2:6:2</writtenTagTypes></tagging>")
                                     << Changes{1, 4, 0, 2, 6, 2};
        // Empty, not numeric, unknown file type, tag type the type does not list, too short.
        QTest::newRow("malformed entries skipped one by one") << QByteArray(
            "<tagging><writtenTagTypes>1:4:0,,1:5:x,99:2:0,1:7:0,3:6</writtenTagTypes></tagging>")
                                                              << Changes{1, 4, 0};
        // A fourth field spoils the whole entry; its first three are not used, and the entry after
        // it still counts.
        QTest::newRow("too many fields")
            << QByteArray("<tagging><writtenTagTypes>1:4:0:1,1:5:0</writtenTagTypes></tagging>")
            << Changes{1, 5, 0};
        // Modes run from 0 to 2, so 3 and -1 are passed over and only the last entry takes effect.
        QTest::newRow("modes out of range skipped")
            << QByteArray("<tagging><writtenTagTypes>1:2:3,1:3:-1,1:4:1</writtenTagTypes></tagging>")
            << Changes{1, 4, 1};
    }
    void loadWrittenTagTypes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(Changes, changes);
        // The defaults document is empty, so options that are not stored can come only from the
        // built-in ones.
        setUp(QByteArray(), stored);
        QCOMPARE(TaggingSettings::loadWrittenTagTypes(Key), withChanges(changes));
    }

    // The settings store's check names the entries that name no cell or no mode, and keeps
    // the rest; what it keeps reads as the whole did.
    void checkWrittenTagTypes_data()
    {
        // A null text here means that every entry was usable and nothing needs replacing; an empty
        // one means that entries were dropped and none is left.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("named");
        QTest::newRow("usable") << "1:4:0,2:6:2,1:2:0" << QString() << QString();
        // Of nine entries the first alone is usable. The other eight are named in their order,
        // each in quotes, the empty one included; 2:3:0 is among them because file type 2 does not
        // list tag type 3.
        QTest::newRow("garbled")
            << "1:4:0,,1:5:x,99:2:0,1:7:0,3:6,2:3:0,1:2:3,1:4:1:0"
            << "1:4:0"
            << "\"\", \"1:5:x\", \"99:2:0\", \"1:7:0\", \"3:6\", \"2:3:0\", \"1:2:3\", \"1:4:1:0\"";
        QTest::newRow("nothing usable") << "lots"
                                        << ""
                                        << "\"lots\"";
    }
    void checkWrittenTagTypes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(QString, named);
        LogMessage warning;
        const QString used = WrittenTagTypesCheck::check(Key, stored, &warning);
        QCOMPARE(used, kept);
        // Null and empty strings compare equal, so the line above cannot tell "nothing to replace"
        // from "nothing left".
        QCOMPARE(used.isNull(), kept.isNull());
        if (named.isEmpty()) {
            QCOMPARE(warning.level, NoLevel);
            return;
        }
        QCOMPARE(warning.code, quint32(WrittenTagTypesCheck::UnusableEntriesTextId));
        QCOMPARE(warning.arguments, (QVariantList{Key, named}));
        // The text goes into the XML unescaped, so rows must not use characters that have a
        // meaning there.
        setUp(
            QByteArray(),
            QStringLiteral("<tagging><writtenTagTypes>%1</writtenTagTypes></tagging>").arg(stored).toUtf8());
        const Options whole = TaggingSettings::loadWrittenTagTypes(Key);
        // Putting the kept text in place of the stored one must not alter what is loaded: the
        // garbled row gives the change 1:4:0 both times, and "lots" gives the defaults both times.
        QVERIFY(SettingsStore::setValue(Key, used));
        QCOMPARE(TaggingSettings::loadWrittenTagTypes(Key), whole);
    }

    void saveWrittenTagTypes_data()
    {
        QTest::addColumn<Options>("options");
        QTest::addColumn<QString>("stored");
        // The changes are given with file type 2 first, but the stored text follows the order of
        // the map's keys.
        QTest::newRow("two changes") << withChanges({2, 6, 2, 1, 4, 0}) << "1:4:0,2:6:2";
        QTest::newRow("defaults") << TaggingSettings::defaultWrittenTagTypes() << QString();
        // Tag type 7 under file type 1, and file type 0 as a whole, have no default to differ
        // from, so neither is stored.
        Options extra = TaggingSettings::defaultWrittenTagTypes();
        extra[1].append({7, TagTypeMode::Remove});
        extra[0].append({2, TagTypeMode::Remove});
        QTest::newRow("only options outside the defaults") << extra << QString();
        // The defaults list tag types 2, 3, 4, 5; reversed, 5 comes before 2, and the entries are
        // stored in that order.
        Options reordered = withChanges({1, 2, 2, 1, 5, 0});
        std::reverse(reordered[1].begin(), reordered[1].end());
        QTest::newRow("options in the map's order") << reordered << "1:5:0,1:2:2";
    }
    void saveWrittenTagTypes()
    {
        QFETCH(Options, options);
        QFETCH(QString, stored);
        // Starts from an old value, so that a save with no differences is seen to clear the key
        // and not just to leave it alone.
        setUp(QByteArray(), "<tagging><writtenTagTypes>9:9:9</writtenTagTypes></tagging>");
        TaggingSettings::saveWrittenTagTypes(options, Key);
        QCOMPARE(SettingsStore::value(Key), stored);
        QCOMPARE(SettingsStore::isUnset(Key), stored.isEmpty());
        // What was stored reads back, in the defaults' order of options.
        if (!stored.isEmpty())
            QCOMPARE(byTagType(TaggingSettings::loadWrittenTagTypes(Key)), byTagType(options));
    }

    void shippedDefaultsGiveTheRecordDefaults()
    {
        loadShippedDefaults();
        // The defaults live both in the shipped document and in the record's own initial values; a
        // change to one needs the same change in the other.
        QVERIFY(TaggingSettings::load(QStringLiteral("tagging")) == TaggingSettings());
    }

    void keysFoundNowhere()
    {
        // Without the defaults document flags read false and most numbers 0; the ID3v2
        // version and encodings, which the writers cannot do without, fall back.
        setUp(QByteArray());
        const TaggingSettings s = TaggingSettings::load(QStringLiteral("tagging"));
        QCOMPARE(s.writtenTagTypes, TaggingSettings::defaultWrittenTagTypes());
        // This flag is true in a new record, so loading does not keep the record's value for a key
        // it cannot find.
        QVERIFY(!s.multiArtistsInExtraField);
        QVERIFY(!s.updateTaggingDate);
        QVERIFY(!s.updateWriteProtectedFiles);
        QCOMPARE(s.aiff.maximumPaddingSize, 0);
        QCOMPARE(s.asf.preferredPaddingSize, 0);
        QCOMPARE(s.flac.maximumPaddingSize, 0);
        QCOMPARE(s.mp4.preferredPaddingSize, 0);
        QCOMPARE(s.opus.maximumPaddingSize, 0);
        QCOMPARE(s.speex.coverArtType, 0);
        QCOMPARE(s.vorbis.coverArtType, 0);
        QCOMPARE(s.vorbisComment.coverArtType, 0);
        // RIFF and AIFF have an ID3 version and encoding of their own, with the same fallbacks as
        // the ID3v2 group.
        QCOMPARE(s.riff.id3Version, 3);
        QCOMPARE(s.riff.id3TextEncoding, 6);
        QCOMPARE(s.aiff.id3Version, 3);
        QCOMPARE(s.id3v2.version, 3);
        QCOMPARE(s.id3v2.textEncoding, 6);
        QCOMPARE(s.id3v1.textEncoding, 2);
    }

    void id3OptionsOutOfRange_data()
    {
        // The first two rows lie one step outside each range: versions 1 and 5 around 2 to 4,
        // encodings -1 and 7 around 0 to 6, and -1 and 3 around 0 to 2 for ID3v1.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("too small") << QByteArray(
            "<riff><id3Version>1</id3Version><id3TextEncoding>-1</id3TextEncoding></riff>"
            "<aiff><id3Version>1</id3Version><id3TextEncoding>-1</id3TextEncoding></aiff>"
            "<id3v2><version>1</version><textEncoding>-1</textEncoding></id3v2>"
            "<id3v1><textEncoding>-1</textEncoding></id3v1>");
        QTest::newRow("too large") << QByteArray(
            "<riff><id3Version>5</id3Version><id3TextEncoding>7</id3TextEncoding></riff>"
            "<aiff><id3Version>5</id3Version><id3TextEncoding>7</id3TextEncoding></aiff>"
            "<id3v2><version>5</version><textEncoding>7</textEncoding></id3v2>"
            "<id3v1><textEncoding>3</textEncoding></id3v1>");
        QTest::newRow("not numbers") << QByteArray(
            "<riff><id3Version>x</id3Version><id3TextEncoding/></riff>"
            "<aiff><id3Version>v3</id3Version><id3TextEncoding>six</id3TextEncoding></aiff>"
            "<id3v2><version/><textEncoding>?</textEncoding></id3v2>"
            "<id3v1><textEncoding>z</textEncoding></id3v1>");
    }
    void id3OptionsOutOfRange()
    {
        QFETCH(QByteArray, stored);
        // The whole record is compared at the end, so the fields not stored here need the shipped
        // defaults; setUp would replace those with a document of its own.
        loadShippedDefaults();
        const QString path = m_dir.filePath("current.xml");
        writeAll(path, "<settings><tagging>" + stored + "</tagging></settings>");
        SettingsStore::loadFile(path);
        const TaggingSettings s = TaggingSettings::load(QStringLiteral("tagging"));
        QVERIFY(s == TaggingSettings());
    }

    void saveAndLoadEveryField()
    {
        loadShippedDefaults();
        SettingsStore::setValue("tagging/obsolete", "1");
        TaggingSettings changed = changedSettings();
        changed.save(QStringLiteral("tagging"));
        // Saving replaces the whole group.
        QVERIFY(SettingsStore::isUnset("tagging/obsolete"));
        // Only the two changed options are written, as text in the order of their file types.
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("1:4:0,13:3:1"));
        QCOMPARE(SettingsStore::value("tagging/id3v2/useUnsync"), QStringLiteral("true"));
        QCOMPARE(SettingsStore::value("tagging/updateTaggingDate"), QStringLiteral("false"));
        QVERIFY(TaggingSettings::load(QStringLiteral("tagging")) == changed);

        // Fields that are never stored keep their defaults.
        changed.vorbisComment.vendor = QStringLiteral("encoder");
        changed.vorbisComment.framingBit = false;
        changed.id3v2.availableSize = 500;
        changed.save(QStringLiteral("tagging"));
        const TaggingSettings loaded = TaggingSettings::load(QStringLiteral("tagging"));
        // The three fields were changed before the save, yet they come back with their initial
        // values.
        QCOMPARE(loaded.vorbisComment.vendor, QString());
        QVERIFY(loaded.vorbisComment.framingBit);
        QCOMPARE(loaded.id3v2.availableSize, 0);

        // The defaults saved into the user's document read back as the defaults.
        TaggingSettings().save(QStringLiteral("tagging"));
        // With no option away from its default there is nothing to write, and the key stays
        // without a value.
        QVERIFY(SettingsStore::isUnset(Key));
        QVERIFY(TaggingSettings::load(QStringLiteral("tagging")) == TaggingSettings());
    }

    void displayNames_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("named");
        // The order must match that of the function table in displayNames, which is indexed with
        // these numbers.
        enum { CoverArt, Version, Id3v2Encoding, Id3v1Encoding };
        QTest::newRow("cover art 0") << int(CoverArt) << 0 << true;
        QTest::newRow("cover art 2") << int(CoverArt) << 2 << true;
        QTest::newRow("cover art 3") << int(CoverArt) << 3 << false;
        QTest::newRow("cover art -1") << int(CoverArt) << -1 << false;
        QTest::newRow("version 1") << int(Version) << 1 << false;
        QTest::newRow("version 2") << int(Version) << 2 << true;
        QTest::newRow("version 4") << int(Version) << 4 << true;
        QTest::newRow("version 5") << int(Version) << 5 << false;
        QTest::newRow("ID3v2 encoding 0") << int(Id3v2Encoding) << 0 << true;
        QTest::newRow("ID3v2 encoding 6") << int(Id3v2Encoding) << 6 << true;
        QTest::newRow("ID3v2 encoding 7") << int(Id3v2Encoding) << 7 << false;
        QTest::newRow("ID3v1 encoding 2") << int(Id3v1Encoding) << 2 << true;
        QTest::newRow("ID3v1 encoding 3") << int(Id3v1Encoding) << 3 << false;
    }
    void displayNames()
    {
        QFETCH(int, option);
        QFETCH(int, value);
        QFETCH(bool, named);
        using Name = QString (*)(int);
        const Name names[] = {TaggingSettings::coverArtTypeName, TaggingSettings::id3v2VersionName,
                              TaggingSettings::id3v2TextEncodingName, TaggingSettings::id3v1TextEncodingName};
        // A value outside the range gives an empty name, so emptiness is what tells the two kinds
        // of row apart.
        QCOMPARE(!names[option](value).isEmpty(), named);
    }

    void displayNamesDistinct()
    {
        QSet<QString> encodings;
        for (int value = 0; value <= 6; ++value)
            encodings.insert(TaggingSettings::id3v2TextEncodingName(value));
        // Seven values and seven entries in the set: no two encodings share a name.
        QCOMPARE(encodings.size(), 7);
        QCOMPARE(TaggingSettings::id3v1TextEncodingName(0), TaggingSettings::id3v2TextEncodingName(0));
        QCOMPARE(TaggingSettings::id3v1TextEncodingName(1), TaggingSettings::id3v2TextEncodingName(1));
        // The two numberings part here: ID3v1 encoding 2 has the name of ID3v2 encoding 4, so a
        // number cannot be carried from one option to the other.
        QCOMPARE(TaggingSettings::id3v1TextEncodingName(2), TaggingSettings::id3v2TextEncodingName(4));
        QCOMPARE(TaggingSettings::id3v2VersionName(3), QStringLiteral("ID3v2.3"));
    }
};

// The included moc output below is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_GUILESS_MAIN(TestTaggingSettings)
#include "tst_taggingsettings.moc"
