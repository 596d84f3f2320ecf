/*
 * Checks SettingsStore and SettingsValueCheck through their static functions, using small XML
 * documents written to a temporary directory. The store is shared by the whole process, so a test
 * normally starts with setUp, which loads a defaults document and then either resets the current
 * document or loads one. Values then go in through setValue or a file, and come back through
 * value, count or the raw bytes of a saved file. Warnings are observed by a logger that gathers
 * message codes. Tests of two program instances fork a child, which begins with a copy of the
 * store's memory and meets the parent again only in the file on disk.
 */
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libcore/xml/xmlutil.h"

namespace {

// Registers itself on construction, so it has to exist before the call whose messages a test wants
// to see. It keeps the codes in order of arrival and drops texts and arguments.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// A file that cannot be opened gives the same empty result as an empty file, so a test that must
// tell them apart compares with non-empty bytes or asks QFileInfo.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The QFile closes on return, so the bytes are on disk before the
// store reads them. A failed QVERIFY marks the test as failed but returns from this helper, not
// from the test that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the work in a child process, a second instance with the store as this one has it;
// whether it ended without an exception.
template<typename Work>
bool inOtherInstance(Work work)
{
    // The child gets a copy of the parent's memory, so what the work does to the store stays in
    // the child. The parent can see the effect only through files.
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
            // An exception must not unwind out of the child into the test framework, which would
            // then run the remaining tests in a second process; it becomes exit status 1.
            _exit(1);
        }
        // _exit runs no destructors and no exit handlers, so the child neither removes the
        // temporary directory the parent still uses nor writes out test output buffered before the
        // fork.
        _exit(0);
    }
    int status = 0;
    // A failed fork gives -1 and therefore false. WIFEXITED is asked first because the exit status
    // has a meaning only for a child that ended normally; one killed by a signal also gives false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The temporary directory lives as long as the test object, so files stay from one test to the
// next. Tests therefore use file names of their own, apart from defaults.xml and current.xml,
// which setUp overwrites.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes the defaults document and the current document from the given bodies.
    void setUp(const QByteArray &defaults, const QByteArray &current = QByteArray())
    {
        const QString defaultsPath = m_dir.filePath("defaults.xml");
        writeAll(defaultsPath, "<settings>" + defaults + "</settings>");
        SettingsStore::loadDefaultsFile(defaultsPath);
        // Null and empty differ here: the omitted argument is null and resets the store, while ""
        // is empty but not null and loads a file holding a bare settings element.
        if (current.isNull()) {
            SettingsStore::reset();
        } else {
            const QString path = m_dir.filePath("current.xml");
            writeAll(path, "<settings>" + current + "</settings>");
            SettingsStore::loadFile(path);
        }
    }

private Q_SLOTS:
    // Runs once before the tests. The two names become part of the path userFile expects, and the
    // version is the one expected in the saved files.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Org");
        QCoreApplication::setApplicationName("App");
        QCoreApplication::setApplicationVersion("9.8.7");
    }

    // A number that cannot be read counts as index 0, empty brackets give -1 with the insert flag,
    // and a star asks for insertion at the number after it. A bracket that is never closed stays
    // in the name, so "library[2" is a name and not entry 2.
    void keySteps_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("insert");
        QTest::newRow("plain") << "library"
                               << "library" << 0 << false;
        QTest::newRow("index") << "library[3]"
                               << "library" << 3 << false;
        QTest::newRow("not a number") << "library[x]"
                                      << "library" << 0 << false;
        QTest::newRow("append") << "library[]"
                                << "library" << -1 << true;
        QTest::newRow("insert") << "library[*2]"
                                << "library" << 2 << true;
        QTest::newRow("unclosed") << "library[2"
                                  << "library[2" << 0 << false;
        QTest::newRow("empty") << ""
                               << "" << 0 << false;
    }

    void keySteps()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(bool, insert);
        const SettingsStore::KeyStep parsed = SettingsStore::parseKeyStep(step);
        QCOMPARE(parsed.name, name);
        QCOMPARE(parsed.index, index);
        QCOMPARE(parsed.insert, insert);
    }

    // Key indexes count from 0 and XPath positions from 1, so b[2] becomes b[3], and a step
    // without an index gets [1]. The second argument decides whether a last step without an index
    // gets a position too: without one the path matches every c, with [1] just the first.
    void keyPaths()
    {
        QCOMPARE(SettingsStore::keyToXPath("a/b[2]/c", false), QStringLiteral("settings/a[1]/b[3]/c"));
        QCOMPARE(SettingsStore::keyToXPath("a/b[2]/c", true), QStringLiteral("settings/a[1]/b[3]/c[1]"));
        // Appending parses to index -1, which turns into position 0. No XPath node has that
        // position, so such a step never matches an existing element. The star form keeps its
        // number: *1 becomes 2.
        QCOMPARE(SettingsStore::keyToXPath("a[]/b[*1]", true), QStringLiteral("settings/a[0]/b[2]"));
    }

    // A key found in neither document reads as a null string, counts as 0 entries and is false as
    // a flag.
    void emptyStore()
    {
        setUp("");
        QVERIFY(SettingsStore::value("a/b").isNull());
        QCOMPARE(SettingsStore::count("a/b"), 0);
        QVERIFY(!SettingsStore::boolValue("a/b"));
    }

    void defaultsFallBack()
    {
        setUp("<a><b>5</b></a>");
        QCOMPARE(SettingsStore::value("a/b"), QStringLiteral("5"));
        QVERIFY(SettingsStore::setValue("a/b", "7"));
        QCOMPARE(SettingsStore::value("a/b"), QStringLiteral("7"));
        // For reading, a last step without an index means the first entry, so both spellings reach
        // the same element.
        QCOMPARE(SettingsStore::value("a/b[0]"), QStringLiteral("7"));
        // Removing takes away the user's element and leaves the defaults document alone, which is
        // why 5 shows through again.
        QVERIFY(SettingsStore::remove("a/b"));
        QCOMPARE(SettingsStore::value("a/b"), QStringLiteral("5"));
        QCOMPARE(SettingsStore::defaultValue("a/b[0]"), QStringLiteral("5"));
    }

    void changesAreCounted()
    {
        setUp("<a><b>5</b></a>");
        quint64 count = SettingsStore::changeCount();
        SettingsStore::value("a/b");
        QCOMPARE(SettingsStore::changeCount(), count); // reading changes nothing
        // Each call compares with the count seen by the call before and then makes the new count
        // the baseline, so it has to run after every single change. It tests for a difference
        // only, leaving open by how much the counter moves.
        const auto moved = [&count] {
            const bool result = SettingsStore::changeCount() != count;
            count = SettingsStore::changeCount();
            return result;
        };
        QVERIFY(SettingsStore::setValue("a/b", "7"));
        QVERIFY(moved());
        QVERIFY(SettingsStore::remove("a/b"));
        QVERIFY(moved());
        SettingsStore::reset();
        QVERIFY(moved());
    }

    // A snapshot is a copy: later changes do not reach it, and it can be put back twice.
    void snapshots()
    {
        setUp("<a><b>5</b></a>");
        SettingsStore::setValue("a/b", "7");
        SettingsStore::setValue("c", "w", 0);
        SettingsStore::setValue("c", "x", 1);
        // Copies of a QDomDocument share their nodes, so this holds its values only if the store
        // hands out a deep copy.
        const QDomDocument snapshot = SettingsStore::snapshot();
        // The second round covers the way back: had restoring given the store the snapshot's own
        // nodes, writing "8" in round two would change the snapshot as well, and 7 would not
        // return.
        for (int round = 0; round < 2; ++round) {
            SettingsStore::setValue("a/b", "8");
            SettingsStore::remove("c");
            const quint64 count = SettingsStore::changeCount();
            SettingsStore::restoreSnapshot(snapshot);
            QVERIFY(SettingsStore::changeCount() != count); // readers re-read
            QCOMPARE(SettingsStore::value("a/b"), QStringLiteral("7"));
            QCOMPARE(SettingsStore::value("c", 1), QStringLiteral("x"));
        }
    }

    // An element that is present but empty is a value in its own right: the default 5 shows only
    // when the user's element is absent.
    void emptyElementHidesDefault()
    {
        setUp("<a><b>5</b></a>", "<a><b/></a>");
        const QString v = SettingsStore::value("a/b");
        QVERIFY(v.isEmpty());
        QVERIFY(SettingsStore::setValue("a/b", "")); // setting an empty text hides it too
        QVERIFY(SettingsStore::value("a/b").isEmpty());
    }

    // The fallback works on the whole list and not entry by entry. One entry of the user's own
    // hides all three defaults, so the count is 1 and index 2 finds nothing although the defaults
    // have a d2 there.
    void lists()
    {
        const QByteArray defaults = "<libraries><library>d0</library><library>d1</library>"
                                    "<library>d2</library></libraries>";
        setUp(defaults, "<libraries><library>u0</library></libraries>");
        QCOMPARE(SettingsStore::count("libraries/library"), 1);
        QCOMPARE(SettingsStore::value("libraries/library", 0), QStringLiteral("u0"));
        QVERIFY(SettingsStore::value("libraries/library", 2).isNull()); // not the default entry

        setUp(defaults);
        QCOMPARE(SettingsStore::count("libraries/library"), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(SettingsStore::value("libraries/library", i), QStringLiteral("d%1").arg(i));
        // An index written in the key wins over the argument: [1] gives d1, where the argument 2
        // would have given d2.
        QCOMPARE(SettingsStore::value("libraries/library[1]", 2), QStringLiteral("d1")); // index ignored
    }

    void settingListEntries()
    {
        setUp("", "<list><item>a</item><item>b</item></list>");
        // The list holds a and b, so index 2 equals the count and adds an entry. The list then has
        // 3, and index 4 would leave a gap, so it is refused, as is a negative index.
        QVERIFY(SettingsStore::setValue("list/item", "c", 2));
        QVERIFY(!SettingsStore::setValue("list/item", "x", 4));
        QVERIFY(!SettingsStore::setValue("list/item[-2]", "x"));
        // From a, b, c the list becomes a, b, c, d; inserting at 0 gives first, a, b, c, d.
        // Position 5 is then the count, so "last" goes to the end. The plain [1] replaces a by A
        // without moving anything.
        QVERIFY(SettingsStore::setValue("list/item[]", "d"));
        QVERIFY(SettingsStore::setValue("list/item[*0]", "first"));
        QVERIFY(SettingsStore::setValue("list/item[*5]", "last")); // at the end: appends
        QVERIFY(SettingsStore::setValue("list/item[1]", "A"));
        QCOMPARE(SettingsStore::count("list/item"), 6);
        QStringList values;
        for (int i = 0; i < 6; ++i)
            values.append(SettingsStore::value("list/item", i));
        QCOMPARE(values, (QStringList{"first", "A", "b", "c", "d", "last"}));
    }

    // Blanks around the word and its letter case do not matter. A flag is a matter of known words,
    // not of being non-zero, so "2" is false.
    void boolValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("blank yes") << " Yes " << true;
        QTest::newRow("ON") << "ON" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("empty") << "" << false;
    }

    void boolValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // Each row starts from empty documents, so no earlier row's flag can be read by mistake.
        setUp("");
        QVERIFY(SettingsStore::setValue("flag", text));
        QCOMPARE(SettingsStore::boolValue("flag"), expected);
    }

    // Option records read through the typed pair: what is no number or flag word falls back.
    void typedOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("flagWhenTrueFallback");
        // The last column uses a fallback of true, so false there proves that the text itself was
        // understood as a flag word, while true may come from the fallback.
        QTest::newRow("number") << "2048" << 2048 << true;
        QTest::newRow("blanks around") << " 7 " << 7 << true;
        QTest::newRow("negative") << "-3" << -3 << true;
        QTest::newRow("zero is false") << "0" << 0 << false;
        // "off" is no number, so the number falls back to -1, yet it is a flag word and beats the
        // fallback of true.
        QTest::newRow("word") << "off" << -1 << false;
        // The whole text has to be a number: reading 12 from the leading digits would be wrong, so
        // -1 is expected.
        QTest::newRow("garbage") << "12kb" << -1 << true;
        QTest::newRow("empty") << "" << -1 << true;
    }

    void typedOptions()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(bool, flagWhenTrueFallback);
        setUp("");
        QVERIFY(SettingsStore::setValue("format/size", text));
        QCOMPARE(SettingsStore::option<int>("format", "size", -1), number);
        QCOMPARE(SettingsStore::option<bool>("format", "size", true), flagWhenTrueFallback);
        // With no fallback given, the bool option has to agree with boolValue for the same text,
        // so both ways of reading a flag stay interchangeable.
        QCOMPARE(SettingsStore::option<bool>("format", "size"), SettingsStore::boolValue("format/size"));

        QVERIFY(SettingsStore::setOption("format", "size", 300));
        QCOMPARE(SettingsStore::value("format/size"), QStringLiteral("300"));
        QVERIFY(SettingsStore::setOption("format", "flag", false));
        // A bool is written as a word and not as 0, and the stored "false" is then read as false
        // in spite of the fallback of true.
        QCOMPARE(SettingsStore::value("format/flag"), QStringLiteral("false"));
        QCOMPARE(SettingsStore::option<bool>("format", "flag", true), false);
    }

    // A value the program cannot use is put right as the defaults document declares its
    // setting, and named once with what is used instead.
    void checkValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::addColumn<quint32>("code");
        // Code 0 marks a row whose value is fine: no warning is expected for its key and the text
        // stays as stored.
        const quint32 none = 0;
        // A usable value is not tidied up: the blanks around the word remain.
        QTest::newRow("flag word") << "flag"
                                   << " Yes "
                                   << " Yes " << none;
        QTest::newRow("flag, maybe") << "flag"
                                     << "maybe"
                                     << "true" << quint32(SettingNotFlagTextId);
        QTest::newRow("flag, empty") << "flag"
                                     << ""
                                     << "true" << quint32(SettingNotFlagTextId);
        QTest::newRow("size in range") << "size"
                                       << "16777216"
                                       << "16777216" << none;
        // A number outside the range moves to the nearest limit, not to the default: 104857600
        // becomes the maximum 16777216, and -5 in the next row becomes the minimum 0.
        QTest::newRow("size above") << "size"
                                    << "104857600"
                                    << "16777216" << quint32(SettingOutOfRangeTextId);
        QTest::newRow("size below") << "size"
                                    << "-5"
                                    << "0" << quint32(SettingOutOfRangeTextId);
        QTest::newRow("size, a word") << "size"
                                      << "lots"
                                      << "2048" << quint32(SettingNotNumberTextId);
        // This number does not fit a 32-bit int, so it is treated like a word and gives the
        // default 2048 instead of being cut to the maximum.
        QTest::newRow("size beyond an int") << "size"
                                            << "99999999999"
                                            << "2048" << quint32(SettingNotNumberTextId);
        QTest::newRow("choice") << "group/version"
                                << "4"
                                << "4" << none;
        QTest::newRow("choice, a word") << "group/version"
                                        << "abc"
                                        << "3" << quint32(SettingNotNumberTextId);
        // Among choices there is no nearest value, so a number that is not offered gives the
        // default 3.
        QTest::newRow("choice, not offered") << "group/version"
                                             << "99"
                                             << "3" << quint32(SettingNotChoiceTextId);
        // The code is one the test's own check sets, which shows that a warning from such a check
        // reaches the logger unchanged.
        QTest::newRow("kind of its own") << "list"
                                         << "a,bad,b"
                                         << "a,b" << quint32(0xC4EC);
        QTest::newRow("kind of its own, fine") << "list"
                                               << "a,b"
                                               << "a,b" << none;
        QTest::newRow("colour") << "tint"
                                << "#123456"
                                << "#123456" << none;
        QTest::newRow("colour by its name") << "tint"
                                            << "red"
                                            << "red" << none;
        QTest::newRow("colour, a word") << "tint"
                                        << "blueish"
                                        << "#fff59d" << quint32(SettingNotColorTextId);
        // Five hex digits match no colour notation, so the leading # alone is not enough.
        QTest::newRow("colour, a digit short") << "tint"
                                               << "#12345"
                                               << "#fff59d" << quint32(SettingNotColorTextId);
        // Neither the key's name nor its default #fff makes it a colour; without a kind attribute
        // the text is accepted as it is.
        QTest::newRow("text") << "colour"
                              << "anything"
                              << "anything" << none;
        // A default that looks like a number declares no range, so the value x is left alone.
        QTest::newRow("number without a declared range") << "count"
                                                         << "x"
                                                         << "x" << none;
    }

    void checkValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QFETCH(quint32, code);
        // The attributes on the defaults declare what is allowed, while flag and other are flags
        // by their default words alone. The current document gives "other" an unusable value, so
        // every row has one correction besides its own.
        setUp("<flag>true</flag><size min=\"0\" max=\"16777216\">2048</size>"
              "<group><version values=\"2,3,4\">3</version></group><list kind=\"letters\"/>"
              "<colour>#fff</colour><tint kind=\"color\">#fff59d</tint><count>1</count><other>false</other>",
              "<other>nonsense</other>");
        QVERIFY(SettingsStore::setValue(key, stored));
        // The check of a kind of its own leaves out what it cannot use.
        const SettingsValueCheck::KindCheck letters = [](const QString &k, const QString &value,
                                                         LogMessage *warning) {
            // A check answers with a null string when the value can stay. Otherwise it fills in
            // the warning and returns the replacement: "a,bad,b" splits into three parts, loses
            // one and is joined to "a,b".
            QStringList parts = value.split(u',');
            if (parts.removeAll(QStringLiteral("bad")) == 0)
                return QString();
            *warning = LogMessage(0xC4EC, Warning, {k});
            return parts.join(u',');
        };
        CollectingLogger logger;
        // The result is the number of values put right: 2 when the row's value is unusable,
        // counting "other", and 1 when just "other" is.
        QCOMPARE(SettingsValueCheck::checkValues({{QStringLiteral("letters"), letters}}), code ? 2 : 1);
        QCOMPARE(SettingsStore::value(key), used);
        QList<quint32> expected{SettingNotFlagTextId};
        if (code)
            expected.prepend(code);
        // Sorting both lists keeps the test independent of the order in which the settings are
        // visited.
        std::sort(expected.begin(), expected.end());
        std::sort(logger.codes.begin(), logger.codes.end());
        QCOMPARE(logger.codes, expected);
        QCOMPARE(SettingsStore::value("other"), QStringLiteral("false"));
        // Put right, nothing is named again.
        logger.codes.clear();
        // The replacements were written into the store, so a second pass finds usable values and
        // reports 0.
        QCOMPARE(SettingsValueCheck::checkValues({{QStringLiteral("letters"), letters}}), 0);
        QVERIFY(logger.codes.isEmpty());
    }

    // The program's own declarations name the sizes, versions and encodings of the tagging
    // settings.
    void applicationDeclarations()
    {
        // Another test registers the same package, and this one may also run alone, so it
        // registers the resource only if the document is not there yet.
        if (!QFile::exists(QStringLiteral(":/app/settings/defaults.xml")))
            QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/melotaxonic.rcc",
                                                QStringLiteral(":/app")));
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
        SettingsStore::reset();
        // Each pair holds the unusable text to store and the text expected after the check. Sizes
        // move to a limit, for example -5 to 0, while words and choices that are not offered go
        // back to the default.
        const QMap<QString, std::pair<QString, QString>> values{
            {"tagging/flac/maximumPaddingSize", {"104857600", "16777216"}},
            {"tagging/id3v2/preferredPaddingSize", {"-5", "0"}},
            {"tagging/mp4/preferredPaddingSize", {"lots", "2048"}},
            {"tagging/id3v2/version", {"abc", "3"}},
            {"tagging/id3v2/textEncoding", {"99", "6"}},
            {"tagging/aiff/id3Version", {"5", "3"}},
            {"tagging/id3v1/textEncoding", {"3", "2"}},
            {"tagging/vorbis/coverArtType", {"-1", "1"}},
            {"tagging/multiArtistsInExtraField", {"maybe", "true"}},
            {"tagging/asf/writeCountSeparately", {"sure", "false"}},
            {"colors/modified", {"pinkish", "#ffcdd2"}},
            {"colors/searchResult", {"#fff59", "#fff59d"}},
        };
        for (auto it = values.begin(); it != values.end(); ++it)
            QVERIFY(SettingsStore::setValue(it.key(), it.value().first));
        CollectingLogger logger;
        // Equality also proves that the check changes nothing beyond the values set here, so the
        // untouched defaults satisfy their own declarations.
        QCOMPARE(SettingsValueCheck::checkValues(), int(values.size()));
        QCOMPARE(logger.codes.size(), values.size());
        for (auto it = values.begin(); it != values.end(); ++it)
            QCOMPARE(SettingsStore::value(it.key()), it.value().second);
        // The settings pages offer what the declarations allow.
        QCOMPARE(SettingsValueCheck::declaration("tagging/id3v2/version", "values"), QStringLiteral("2,3,4"));
        QCOMPARE(SettingsValueCheck::declaration("tagging/flac/maximumPaddingSize", "max"),
                 QStringLiteral("16777216"));
        // An attribute that was not declared and a key that does not exist both give a null
        // string, so a caller can tell "no limit" from a declared one.
        QVERIFY(SettingsValueCheck::declaration("tagging/flac/maximumPaddingSize", "values").isNull());
        QVERIFY(SettingsValueCheck::declaration("no/such/key", "min").isNull());
        SettingsStore::reset();
    }

    void removing()
    {
        const QByteArray doc = "<a><b>1</b><b>2</b><b>3</b></a><a><b>x</b></a>";
        setUp("", doc);
        // With an index, one entry goes and the later ones move up: after 2 is removed, 3 is entry
        // 1.
        QVERIFY(SettingsStore::remove("a/b[1]"));
        QCOMPARE(SettingsStore::count("a/b"), 2);
        QCOMPARE(SettingsStore::value("a/b", 1), QStringLiteral("3"));
        // Without an index on the last step, removing takes every b and not just the first, unlike
        // reading. The step before it still means the first a, so the b below the second a
        // remains.
        QVERIFY(SettingsStore::remove("a/b"));
        QCOMPARE(SettingsStore::count("a/b"), 0);
        QCOMPARE(SettingsStore::value("a[1]/b"), QStringLiteral("x")); // below the second a
        // Removing what is not there counts as success.
        QVERIFY(SettingsStore::remove("no/such"));

        setUp("", "<a>text<b>1</b><c/></a>");
        // The text goes together with the child elements while the element itself stays, so a
        // still counts as one entry although its value is null.
        QVERIFY(SettingsStore::removeChildren("a"));
        QCOMPARE(SettingsStore::count("a"), 1);
        QVERIFY(SettingsStore::value("a").isNull());
        QCOMPARE(SettingsStore::count("a/b"), 0);
    }

    void nestedKeysAndSavedLayout()
    {
        setUp("");
        // The missing elements a and b are created on the way to c.
        QVERIFY(SettingsStore::setValue("a/b/c", "x"));
        const QString path = m_dir.filePath("saved.xml");
        SettingsStore::saveFile(path);
        // The comparison is byte for byte, so it fixes the XML declaration, the version attribute
        // on the root, one tab per level and the final newline.
        QCOMPARE(readAll(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<settings version=\"9.8.7\">\n"
                            "\t<a>\n\t\t<b>\n\t\t\t<c>x</c>\n\t\t</b>\n\t</a>\n"
                            "</settings>\n"));
    }

    void versionStampedOnSave()
    {
        setUp("", "");
        const QString path = m_dir.filePath("old.xml");
        writeAll(path, "<settings version=\"1.0.0\"><k>v</k></settings>");
        SettingsStore::loadFile(path);
        QCOMPARE(SettingsStore::version(), QStringLiteral("1.0.0"));
        // Without a change nothing is written, not even the version.
        SettingsStore::saveFile(path);
        // The single-line layout is still there too; a rewrite would have indented it.
        QCOMPARE(readAll(path), QByteArray("<settings version=\"1.0.0\"><k>v</k></settings>"));
        QVERIFY(SettingsStore::setValue("other", "x"));
        SettingsStore::saveFile(path);
        // Saving stamps the version on the document in memory as well as in the file.
        QCOMPARE(SettingsStore::version(), QStringLiteral("9.8.7"));
        // Dropping the document first makes sure that the values below come from the file.
        SettingsStore::reset();
        SettingsStore::loadFile(path);
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("v"));
        QCOMPARE(SettingsStore::version(), QStringLiteral("9.8.7"));
    }

    void brokenFileKeepsDocument()
    {
        setUp("", "<k>kept</k>");
        const QString broken = m_dir.filePath("broken.xml");
        writeAll(broken, "<settings><k>");
        CollectingLogger logger;
        // The text breaks off inside an element, so parsing throws, and this has to happen before
        // the current document is replaced for "kept" to survive.
        QVERIFY_THROWS_EXCEPTION(Exception, SettingsStore::loadFile(broken));
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("kept"));
        QCOMPARE(logger.codes.last(), quint32(XmlLoadFileFailedTextId));
    }

    void otherRootReadsDefaults()
    {
        setUp("<k>default</k>");
        const QString path = m_dir.filePath("other.xml");
        writeAll(path, "<other><k>mine</k></other>");
        // Well-formed XML with another root loads without an exception. Keys are looked up below a
        // settings root, so "mine" is not found and the default is read.
        SettingsStore::loadFile(path);
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("default"));
        // There is no settings root to hang a new element on, so the write is refused instead of
        // altering a foreign document.
        QVERIFY(!SettingsStore::setValue("k", "x"));
        SettingsStore::saveFile(path);
        QVERIFY(!readAll(path).contains("version="));
    }

    void unreadableFileKeptOnSave()
    {
        setUp("<k>default</k>");
        const QString path = m_dir.filePath("user/settings.xml");
        QVERIFY(QDir().mkpath(m_dir.filePath("user")));
        // The file breaks off inside a tag. Its "precious" text stands for user data that a later
        // save must not destroy.
        const QByteArray damaged = "<settings><k>precious</k><half";
        writeAll(path, damaged);
        CollectingLogger logger;
        QVERIFY_THROWS_EXCEPTION(Exception, SettingsStore::loadFile(path));
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("default"));

        QVERIFY(SettingsStore::setValue("k", "new"));
        // This save follows a failed load of the same path, so it first sets the unreadable file
        // aside under the .broken name and logs that, and then writes the new document.
        SettingsStore::saveFile(path);
        QCOMPARE(readAll(path + ".broken"), damaged);
        QVERIFY(logger.codes.contains(quint32(SettingsStoreBrokenFileKeptTextId)));
        SettingsStore::loadFile(path);
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("new"));

        // Saving again makes no further copy; a second damaged file gets its own copy.
        SettingsStore::saveFile(path);
        // After the successful save and load the file is the store's own and readable, so there is
        // nothing to set aside.
        QVERIFY(!QFileInfo::exists(path + ".broken.1"));
        writeAll(path, "damaged again");
        QVERIFY_THROWS_EXCEPTION(Exception, SettingsStore::loadFile(path));
        // No value has changed since the last save, but the failed load alone is enough for the
        // damaged file to be kept. The name .broken is taken, so this copy gets .broken.1 and the
        // first one is not overwritten.
        SettingsStore::saveFile(path);
        QCOMPARE(readAll(path + ".broken"), damaged);
        QCOMPARE(readAll(path + ".broken.1"), QByteArray("damaged again"));
    }

    void failedSaveLeavesFileWhole()
    {
        setUp("");
        QVERIFY(SettingsStore::setValue("k", "before"));
        const QString path = m_dir.filePath("whole.xml");
        SettingsStore::saveFile(path);
        const QByteArray before = readAll(path);

        // A file-size limit makes the write fail part way, as a full disk would.
        QVERIFY(SettingsStore::setValue("big", QString(200000, u'x')));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the store can turn into an exception.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // The document has over 200000 bytes, so 65536 stops the write part way. Lowering just the
        // soft limit allows it to be raised again afterwards.
        limited.rlim_cur = 65536;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        bool thrown = false;
        try {
            SettingsStore::saveFile(path);
        } catch (const Exception &) {
            thrown = true;
        }
        // The limit and the handler go back before any check that could leave the test early;
        // otherwise later tests would run under them. That is why the outcome is held in a
        // variable until then.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(thrown);
        QCOMPARE(readAll(path), before);
        // Listing hidden files and everything that begins with the file's name shows that the
        // failed save left no temporary or lock file beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({"whole.xml*"}, QDir::Files | QDir::Hidden),
                 QStringList{"whole.xml"});
    }

    void userFile()
    {
        QTemporaryDir config;
        // Points the user's configuration at a temporary directory, so the test neither reads nor
        // overwrites the real settings of whoever runs it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString path = SettingsStore::filePath(0);
        QCOMPARE(path, config.path() + "/Org/App/config/settings.xml");

        setUp("");
        QVERIFY(SettingsStore::setValue("k", "saved"));
        // The directory starts out empty, so saving has to create the folders on the way to the
        // file.
        SettingsStore::save(0);
        QVERIFY(QFileInfo::exists(path));
        SettingsStore::reset();
        SettingsStore::load(0);
        QCOMPARE(SettingsStore::value("k"), QStringLiteral("saved"));

        QVERIFY(QFile::remove(path));
        // When the user's file is missing, loading can turn to the machine's directories. A
        // directory that does not exist keeps a settings file installed on the test machine out of
        // the result.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath("nowhere")));
        SettingsStore::load(0);
        // A load that finds no file must not leave the earlier "saved" value in memory.
        QVERIFY(SettingsStore::value("k").isNull());
    }

    void applicationDefaults()
    {
        // The application's package carries the defaults document the store starts from.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/melotaxonic.rcc",
                                            QStringLiteral(":/app")));
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
        SettingsStore::reset();
        // A key the real defaults do not contain reads as null, just as with an empty defaults
        // document.
        QVERIFY(SettingsStore::value("no/such/key").isNull());
    }

    // Two instances of the program on one settings file: each save puts the keys its own
    // process changed onto the file as it is then. The other instance is a child process that
    // read the file as this one did.
    void twoStoresOnOneFile()
    {
        setUp("<net><allow>false</allow><proxy>none</proxy></net><list><i>default</i></list>");
        const QString path = m_dir.filePath("shared/settings.xml");
        QVERIFY(QDir().mkpath(m_dir.filePath("shared")));
        writeAll(path,
                 "<settings><net><allow>false</allow></net><list><i>a</i></list><mine>1</mine></settings>");
        SettingsStore::loadFile(path);

        // The child turns the flag on and adds b to the list on disk. This process still has the
        // flag as false and the list as a alone.
        QVERIFY(inOtherInstance([&] {
            SettingsStore::setValue("net/allow", "true");
            SettingsStore::setValue("list/i[]", "b");
            SettingsStore::saveFile(path);
        }));
        const QByteArray afterOther = readAll(path);
        QVERIFY(afterOther.contains("<allow>true</allow>"));

        // What this instance shows and writes back unchanged, defaults included, is no change.
        QVERIFY(SettingsStore::setValue("net/allow", "false"));
        // The file has no proxy element, and "none" is the default this instance reads, so nothing
        // has to be written.
        QVERIFY(SettingsStore::setValue("net/proxy", "none"));
        QVERIFY(SettingsStore::setValue("list/i", "a"));
        SettingsStore::saveFile(path);
        QCOMPARE(readAll(path), afterOther);
        // The lock file lasts no longer than the save.
        QVERIFY(!QFileInfo::exists(path + ".lock"));

        // A change of its own goes onto the other's, which this instance now reads too.
        QVERIFY(SettingsStore::setValue("net/proxy", "socks"));
        QVERIFY(SettingsStore::remove("mine"));
        // The save takes the file as it is now, puts the new proxy and the removal of "mine" onto
        // it, and keeps the result in memory. That is why the flag reads true and the list has 2
        // entries before any reload.
        SettingsStore::saveFile(path);
        QCOMPARE(SettingsStore::value("net/allow"), QStringLiteral("true"));
        QCOMPARE(SettingsStore::count("list/i"), 2);
        // Loading afresh shows that the merged state is in the file and not just in memory.
        SettingsStore::reset();
        SettingsStore::loadFile(path);
        QCOMPARE(SettingsStore::value("net/allow"), QStringLiteral("true"));
        QCOMPARE(SettingsStore::value("net/proxy"), QStringLiteral("socks"));
        QCOMPARE(SettingsStore::value("list/i", 1), QStringLiteral("b"));
        QVERIFY(SettingsStore::value("mine").isNull());
        QCOMPARE(SettingsStore::version(), QStringLiteral("9.8.7"));

        // A list is one setting: the one that saves last replaces it whole.
        QVERIFY(inOtherInstance([&] {
            // The list holds a and b at this point, so index 1 replaces b and the child saves a
            // and c.
            SettingsStore::setValue("list/i", "c", 1);
            SettingsStore::saveFile(path);
        }));
        QVERIFY(SettingsStore::removeChildren("list"));
        QVERIFY(SettingsStore::setValue("list/i[]", "d"));
        SettingsStore::saveFile(path);
        // Merging entry by entry would have left a or c from the other's list beside d; the count
        // of 1 rules that out.
        QCOMPARE(SettingsStore::count("list/i"), 1);
        QCOMPARE(SettingsStore::value("list/i"), QStringLiteral("d"));

        // An export gets the whole document and leaves the store's own file as it is.
        const QString exported = m_dir.filePath("exported.xml");
        SettingsStore::saveFile(exported);
        QVERIFY(readAll(exported).contains("<mine") == false);
        QVERIFY(readAll(exported).contains("<proxy>socks</proxy>"));
        // After an export the store still tracks its changes against its own file, so a later save
        // there carries the new proxy.
        QVERIFY(SettingsStore::setValue("net/proxy", "http"));
        SettingsStore::saveFile(path);
        QVERIFY(readAll(path).contains("<proxy>http</proxy>"));
    }

    // The other instance saving at the same moment: the lock file makes this save wait until
    // it has written, and read the file after that. On a first start both instances found no
    // user's file (and maybe read the machine's): the one that saves second still keeps the
    // first one's keys.
    void saveWaitsForTheOtherInstance_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("file loaded") << "loaded";
        QTest::newRow("first start") << "first";
        QTest::newRow("first start over the machine's file") << "machine";
    }
    void saveWaitsForTheOtherInstance()
    {
        QFETCH(QString, start);
        QTemporaryDir config;
        // Both the user's and the machine's directories lie in a temporary place, so the three
        // rows depend on the files made here and on nothing installed.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path() + "/user"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.path() + "/machine"));
        setUp("");
        QString path = m_dir.filePath("locked.xml");
        if (start == u"loaded") {
            writeAll(path, "<settings><theirs>old</theirs></settings>");
            SettingsStore::loadFile(path);
        } else {
            path = SettingsStore::filePath(0);
            // The child creates its lock file beside the settings file before this instance has
            // saved, so the folder has to exist already.
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (start == u"machine") {
                QVERIFY(QDir().mkpath(QFileInfo(SettingsStore::filePath(1)).path()));
                writeAll(SettingsStore::filePath(1), "<settings><machine>set</machine></settings>");
            }
            SettingsStore::load(0);
            // The value is there just in the row that wrote a machine's file, which proves that
            // loading fell back to that file when the user had none.
            QCOMPARE(SettingsStore::value("machine").isNull(), start != u"machine");
        }
        QVERIFY(SettingsStore::setValue("ours", "new"));

        // The pipe is the starting signal: the parent waits in read until the child holds the
        // lock. Without it the parent might save first, and the test would prove nothing.
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            QLockFile lock(path + ".lock");
            // The result travels both as the byte sent to the parent and as the exit status, so a
            // child that never got the lock fails the test instead of passing unnoticed.
            const bool locked = lock.tryLock(5000);
            char byte = locked ? 1 : 0;
            (void)!write(ready[1], &byte, 1);
            // Keeps the lock long enough for the parent to reach its save while the file is still
            // the old one. A save that ignored the lock would write "ours" now and lose it when
            // the child truncates the file.
            QThread::msleep(400);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write("<settings><theirs>changed</theirs></settings>");
            // Closing writes out the buffered bytes, which has to happen before the unlock, since
            // the waiting save reads the file as soon as it gets the lock.
            file.close();
            lock.unlock();
            _exit(locked ? 0 : 1);
        }
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        QCOMPARE(byte, char(1));
        // Waits for the child's lock, then reads the file with "changed" in it and adds "ours" to
        // that.
        SettingsStore::saveFile(path);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(ready[0]);
        ::close(ready[1]);
        const QByteArray saved = readAll(path);
        // Both keys are needed: a missing "theirs" means the save worked from what it had read
        // earlier, a missing "ours" that it did not wait. On failure the saved file is printed.
        QVERIFY2(saved.contains("<theirs>changed</theirs>") && saved.contains("<ours>new</ours>"),
                 saved.constData());
        qunsetenv("XDG_CONFIG_DIRS");
    }

    void concurrentUse()
    {
        setUp("<n>0</n>");
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The loop variable is captured by value because it moves on while the thread runs.
            // Each thread writes below its own element, so the threads compete for the shared
            // document but never for one value.
            threads.append(QThread::create([t] {
                for (int i = 0; i < 200; ++i) {
                    SettingsStore::setValue(QStringLiteral("t%1/v").arg(t), QString::number(i));
                    SettingsStore::value(QStringLiteral("t%1/v").arg(t));
                    // Reads a default while other threads add elements, so lookups that fall back
                    // run alongside changes.
                    SettingsStore::value("n");
                }
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // The time limit turns a deadlock in the store into a failed test instead of a run
            // that never ends.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        // The last write of each thread is 199; any other value would mean that a write was lost
        // or that concurrent changes damaged the tree.
        for (int t = 0; t < 4; ++t)
            QCOMPARE(SettingsStore::value(QStringLiteral("t%1/v").arg(t)), QStringLiteral("199"));
    }
};

// Supplies a QCoreApplication, which applicationDirPath needs, without requiring a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
