// Naming patterns and library naming settings in the settings store, and the clean-up of
// naming-pattern results.

#include "app/tagscript/librarynamingsettings.h"
#include "app/tagscript/namingpattern.h"
#include "app/tagscript/patterncleanup.h"
#include "libcore/settings/settingsstore.h"

#include <QtTest>

// Checks how texts made from tags turn into file and folder names, and that naming patterns and
// library naming settings survive a trip through the settings store. The name tests are tables: a
// _data function fills the rows and the function of the same name runs once for each. The settings
// tests save under a key, call reload() and compare what is loaded with what was saved. The store
// is reached through static calls and so is shared by the tests, which is why init() resets it
// before each of them.
class TestNamingPatterns : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Wraps the body in the root element, writes it to the temporary directory and makes it the
    // store's defaults. reset() then drops user values left by an earlier test, which could
    // otherwise hide the new defaults; the defaults themselves outlive it, as
    // missingAndDefaultPatterns() reads them right after this call.
    void useDefaults(const QByteArray &body)
    {
        const QString path = m_dir.filePath(QStringLiteral("defaults.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<settings>" + body + "</settings>");
        // QFile buffers its writes, so the file must be closed before the store opens it by name;
        // otherwise the loader could meet an empty or partial document.
        file.close();
        SettingsStore::loadDefaultsFile(path);
        SettingsStore::reset();
    }

    // Writes the user settings to a file and reads them back, as a restart would.
    void reload()
    {
        const QString path = m_dir.filePath(QStringLiteral("settings.xml"));
        SettingsStore::saveFile(path);
        // Without this reset a value that never reached the file would still be found in memory,
        // and the comparison after reload() would prove nothing.
        SettingsStore::reset();
        SettingsStore::loadFile(path);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row. The empty body
    // gives a well-formed document without any values.
    void init() { useDefaults(QByteArray()); }

    // The slashes column says how "/" is read: true for a path, where it parts levels and
    // separators beside it are dropped, false for a single file name, where it is ordinary text.
    void cleanUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("slashes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("doubled hyphen") << "Artist - - Title" << false << "Artist - Title";
        QTest::newRow("many hyphens") << "Artist -  -  - Title" << false << "Artist - Title";
        // A run of underscores and blanks counts as one separator, so the four characters between
        // a and b shrink to one underscore.
        QTest::newRow("underscores") << "a__ _b" << false << "a_b";
        QTest::newRow("empty brackets") << "Title ()" << false << "Title";
        // Removing the inner pair leaves brackets around blanks only, which count as empty too;
        // then the blank after the word goes as well.
        QTest::newRow("nested empty brackets") << "Title ( [ ] )" << false << "Title";
        QTest::newRow("curly brackets") << "a {} b" << false << "a b";
        QTest::newRow("full brackets stay") << "Title (Live)" << false << "Title (Live)";
        QTest::newRow("separators at the ends") << "- Title -" << false << "Title";
        QTest::newRow("only separators") << "_-_" << false << "";
        QTest::newRow("white space") << "a\t \n  b" << false << "a b";
        // The literal is split because a hex escape takes every hex digit that follows: an
        // adjoining b would become part of \xA0.
        QTest::newRow("no-break space") << QString::fromUtf8("a\xC2\xA0\xC2\xA0"
                                                             "b")
                                        << false << "a b";
        QTest::newRow("hyphens between words stay") << "a - b - c" << false << "a - b - c";
        QTest::newRow("around slashes") << "Artist - / - Album" << true << "Artist/Album";
        QTest::newRow("underscore before slash") << "Artist_/Album" << true << "Artist/Album";
        // The same input as in the path row above, but here the slash keeps the two hyphens apart,
        // so they are not a doubled separator and nothing changes.
        QTest::newRow("around slashes kept for a file name")
            << "Artist - / - Album" << false << "Artist - / - Album";
        QTest::newRow("underscore kept for a file name") << "Artist_/Album" << false << "Artist_/Album";
    }
    void cleanUp()
    {
        QFETCH(QString, text);
        QFETCH(bool, slashes);
        QFETCH(QString, expected);
        QCOMPARE(cleanUpPatternResult(text, slashes), expected);
    }

    // Names from tags as they go to disk: never hidden, never longer than the file system
    // takes, cut at a whole character before the suffix.
    void fileNames_data()
    {
        // Each row gives the result for a file, with its suffix, and for a folder level, without
        // one. A name may take 255 bytes of UTF-8 and ".mp3" needs 4 of them, so the file's stem
        // has 251 and the folder level all 255.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("shortened");
        const auto times = [](const QString &unit, int n) { return unit.repeated(n); };
        QTest::newRow("leading dots") << "...And Justice for All"
                                      << "And Justice for All.mp3"
                                      << "And Justice for All" << false;
        QTest::newRow("dots and spaces") << ". .hidden"
                                         << "hidden.mp3"
                                         << "hidden" << false;
        QTest::newRow("inner dots stay") << "Vol. 2...live"
                                         << "Vol. 2...live.mp3"
                                         << "Vol. 2...live" << false;
        // 251 bytes and the suffix make exactly 255, so neither the file nor the folder is cut and
        // the flag stays false.
        QTest::newRow("fits exactly") << times("x", 251) << times("x", 251) + ".mp3" << times("x", 251) << false;
        QTest::newRow("300 bytes") << times("x", 300) << times("x", 251) + ".mp3" << times("x", 255) << true;
        // At 2 bytes a letter, 251 bytes hold 125 letters (250 bytes) and 255 hold 127 (254
        // bytes). The odd byte left over stays unused, as half a letter would be invalid UTF-8.
        QTest::newRow("two-byte letters") << times("é", 200) << times("é", 125) + ".mp3" << times("é", 127)
                                          << true;
        QTest::newRow("three-byte letters") << times("音", 100) << times("音", 83) + ".mp3" << times("音", 85)
                                            << true;
        // Each sign takes 4 bytes in UTF-8 and two QChars in the string: 62 signs (248 bytes) fit
        // before the suffix and 63 (252 bytes) in a folder level. A cut counted in QChars could
        // part a pair.
        QTest::newRow("surrogate pairs") << times("🎵", 100) << times("🎵", 62) + ".mp3" << times("🎵", 63)
                                         << true;
        // e and its accent are one character: 3 bytes each, never parted.
        QTest::newRow("combining accents") << times("e\u0301", 150) << times("e\u0301", 83) + ".mp3"
                                           << times("e\u0301", 85) << true;
        // The file's cut at 251 bytes falls just after the space, which is then trimmed, leaving
        // 250 letters. The folder level has room for 250 + 1 + 4 bytes, so its space is an inner
        // one and stays.
        QTest::newRow("cut before a space") << times("a", 250) + " " + times("b", 50) << times("a", 250) + ".mp3"
                                            << times("a", 250) + " bbbb" << true;
        // The dot goes before the length is measured: cutting first and dropping the dot
        // afterwards would leave 250 letters instead of 251.
        QTest::newRow("dots before a long name") << "." + times("x", 300) << times("x", 251) + ".mp3"
                                                 << times("x", 255) << true;
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(QString, level);
        QFETCH(bool, shortened);
        // Starts as the opposite of the expected value, so the row fails if the function leaves
        // the flag untouched.
        bool cut = !shortened;
        const QString result = patternFileName(name, QStringLiteral("mp3"), &cut);
        QCOMPARE(result, expected);
        QCOMPARE(cut, shortened);
        QVERIFY(result.toUtf8().size() <= MaxFileNameBytes);
        // Folder levels follow the same rules, each on its own.
        bool folderCut = !shortened;
        // The same name on both levels shows that the limit holds for each level and not for the
        // whole path: two levels of 255 bytes and the slash make 511.
        QCOMPARE(usablePatternFolder(name + QStringLiteral("/") + name, &folderCut),
                 level + QStringLiteral("/") + level);
        QCOMPARE(folderCut, shortened);
    }

    // Characters that change how a name reads, or that nobody sees, never reach a name made
    // from tags: "x\u202Egpj.mp3" would show as "x3pm.jpg".
    void hiddenCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The first twelve are Unicode's invisible direction controls; the last four are samples
        // of control characters from below U+0020 and from U+007F to U+009F.
        for (const char16_t c : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
                                 0x200E, 0x200F, 0x061C, 0x0007, 0x007F, 0x0085, 0x009F}) {
            const QString mark(QChar{c});
            QTest::addRow("U+%04X", unsigned(c)) << "x" + mark + "gpj"
                                                 << "xgpj.mp3";
            // Dropping the mark uncovers the space before it, so trailing blanks have to be
            // trimmed after the marks are removed, not before.
            QTest::addRow("U+%04X at the end", unsigned(c)) << "Title " + mark << "Title.mp3";
            // An empty expected text stands for a name of which nothing usable is left.
            QTest::addRow("U+%04X alone", unsigned(c)) << mark << "";
        }
        // Marks that join letters are part of the writing and stay.
        QTest::newRow("zero-width joiner")
            << QStringLiteral("\u0915\u094D\u200D\u0937") << QStringLiteral("\u0915\u094D\u200D\u0937.mp3");
        // Letters written from right to left stay; only the invisible marks that steer direction
        // are dropped.
        QTest::newRow("Hebrew") << QStringLiteral("\u05E9\u05D9\u05E8 1")
                                << QStringLiteral("\u05E9\u05D9\u05E8 1.mp3");
    }
    void hiddenCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The check must agree with the table in both directions. For an unusable name the test
        // ends here, without asking for a file name.
        QCOMPARE(isUsablePatternName(name), !expected.isEmpty());
        if (expected.isEmpty())
            return;
        QCOMPARE(patternFileName(name, QStringLiteral("mp3")), expected);
        // Takes off the 4 characters of ".mp3", as a folder level has no suffix.
        const QString level = expected.chopped(4);
        QCOMPARE(usablePatternFolder(name + QStringLiteral("/a")), level + QStringLiteral("/a"));
    }

    void patternSavedAndLoaded()
    {
        const QString key = QStringLiteral("renameDialog/pattern");
        NamingPattern pattern;
        // A pattern that is missing from the store loads as simple, so only false shows that the
        // flag was really written and read.
        pattern.isSimple = false;
        // The outer list holds the levels of the path, each inner list the parts that are joined
        // to make one level.
        pattern.levels = {{QStringLiteral("%artist%")},
                          {QStringLiteral("%album%"), QStringLiteral(" - "), QStringLiteral("%title%")}};
        saveNamingPattern(pattern, key);
        reload();
        QCOMPARE(loadNamingPattern(key), pattern);

        // Saving fewer levels over it leaves no stale level behind.
        NamingPattern shorter;
        // One level replaces two. If saving only overwrote the first, "%album% - %title%" would
        // come back as a second level.
        shorter.levels = {{QStringLiteral("$num(%track%,2)")}};
        saveNamingPattern(shorter, key);
        reload();
        QCOMPARE(loadNamingPattern(key), shorter);
    }

    void emptyLevelsAndParts()
    {
        const QString key = QStringLiteral("copyMoveDialog/pattern");
        NamingPattern pattern;
        // Three levels go in and two come out, so positions are not kept: the third level returns
        // as the second.
        pattern.levels = {{QStringLiteral("a")}, {}, {QString(), QStringLiteral("b")}};
        saveNamingPattern(pattern, key);
        reload();
        const NamingPattern loaded = loadNamingPattern(key);
        // An empty level has no element to be stored in: it is left out, and an empty part
        // comes back as one space.
        QCOMPARE(loaded.levels,
                 (QList<QStringList>{{QStringLiteral("a")}, {QStringLiteral(" "), QStringLiteral("b")}}));
    }

    void missingAndDefaultPatterns()
    {
        const NamingPattern missing = loadNamingPattern(QStringLiteral("renameDialog/pattern"));
        QVERIFY(missing.isSimple);
        QVERIFY(missing.levels.isEmpty());

        // Shows the stored layout: the flag beside one level element for each level, with a part
        // element for each part. No user value exists at this point, so the load has to fall back
        // to these defaults.
        useDefaults("<renameDialog><pattern><isSimple>false</isSimple>"
                    "<level><part>%title%</part></level></pattern></renameDialog>");
        const NamingPattern fromDefaults = loadNamingPattern(QStringLiteral("renameDialog/pattern"));
        QVERIFY(!fromDefaults.isSimple);
        QCOMPARE(fromDefaults.levels, (QList<QStringList>{{QStringLiteral("%title%")}}));
    }

    void librarySettingsSavedAndLoaded()
    {
        // The subfolder and both patterns are stored below this one key, so the round trip also
        // shows that they do not overwrite each other.
        const QString key = QStringLiteral("libraries/library[0]/pattern/singleArtistAlbums");
        LibraryNamingSettings settings;
        settings.subfolderPath = QStringLiteral("Music/");
        settings.folder.levels = {
            {QStringLiteral("%albumartist%")},
            {QStringLiteral("%year%"), QStringLiteral(" - "), QStringLiteral("%album%")}};
        settings.file.isSimple = false;
        settings.file.levels = {
            {QStringLiteral("$num(%track%,2)"), QStringLiteral(" "), QStringLiteral("%title%")}};
        saveLibraryNamingSettings(settings, key);
        reload();
        const LibraryNamingSettings loaded = loadLibraryNamingSettings(key);
        QCOMPARE(loaded, settings);
        // Levels are joined with a slash and parts with nothing between them, so the blanks around
        // the hyphen come from the part itself. The subfolder already ends in a slash and gets no
        // second one.
        QCOMPARE(loaded.folderPatternText(), QStringLiteral("Music/%albumartist%/%year% - %album%"));
        QCOMPARE(loaded.filePatternText(), QStringLiteral("$num(%track%,2) %title%"));
    }

    void patternTexts_data()
    {
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QList<QStringList>>("levels");
        QTest::addColumn<QString>("folderText");
        QTest::newRow("levels only") << QString() << QList<QStringList>{{"a"}, {"b"}} << "a/b";
        QTest::newRow("no doubled slash") << "x/" << QList<QStringList>{{"a"}} << "x/a";
        QTest::newRow("slash added") << "x" << QList<QStringList>{{"a"}} << "x/a";
        // With no levels the subfolder stands alone and keeps its slash as written.
        QTest::newRow("no levels") << "x/" << QList<QStringList>() << "x/";
    }
    void patternTexts()
    {
        QFETCH(QString, subfolder);
        QFETCH(QList<QStringList>, levels);
        QFETCH(QString, folderText);
        LibraryNamingSettings settings;
        settings.subfolderPath = subfolder;
        settings.folder.levels = levels;
        QCOMPARE(settings.folderPatternText(), folderText);
        // Without file levels the text is null and not merely empty; isNull() is false for an
        // empty string that is not null.
        QVERIFY(settings.filePatternText().isNull());
        // Only the first level counts for a file name; its parts are joined to "ab" and further
        // levels are left out.
        settings.file.levels = {{"a", "b"}, {"ignored"}};
        QCOMPARE(settings.filePatternText(), QStringLiteral("ab"));
    }
};

QTEST_GUILESS_MAIN(TestNamingPatterns)
#include "tst_namingpatterns.moc"
