/*
 * Checks how a path becomes a row of tag parts. fileNameLevels cuts it into levels, the base name
 * first and then the folders outwards; a separator, split expression, pattern or match expression
 * then turns the levels into parts, in the opposite order, outermost folder first. Each _data
 * function supplies the rows for the test of the same name. The automatic tests hand over whole
 * lists of files instead of single paths. The parts go through trimFileNameParts, which changes
 * the lists in place, before they are compared.
 */
#include <QTest>

#include "app/dialogs/filenamesplitting.h"
#include "app/model/support_model.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"

// Splitting of file and folder names into the file tagger's parts, by every method, over
// names as they occur in real collections.
class tst_FileNameSplitting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before all tests, so the tag item types are registered when patterns look up names such
    // as %title%.
    void initTestCase()
    {
        loadModelTexts();
        registerTagItemTypes();
    }

    // Index 0 is the base name and higher indexes lead towards the root, which gives no level of
    // its own. The level numbers of match failures count the same way.
    void nameLevels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("file in folders")
            << "/music/Artist - Album/01 - Title.mp3" << QStringList{"01 - Title", "Artist - Album", "music"};
        // "a.b.mp3" keeps "a.b": a dot inside the name is not taken for the start of the suffix.
        QTest::newRow("only the last suffix goes") << "/m/a.b.mp3" << QStringList{"a.b", "m"};
        QTest::newRow("doubled slashes") << "//m//x/t.flac" << QStringList{"t", "x", "m"};
        QTest::newRow("no suffix") << "/m/README" << QStringList{"README", "m"};
        QTest::newRow("below the root") << "/t.ogg" << QStringList{"t"};
    }
    void nameLevels()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, levels);
        QCOMPARE(fileNameLevels(path), levels);
    }

    // Separators and split expressions over the base name and at most three folders.
    void split_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        const int S = FileNameSplitMethod::Separator, E = FileNameSplitMethod::SplitExpression;
        // The cut at "-" leaves "Artist " and " Album"; the spaces around a part are then trimmed.
        QTest::newRow("dash separator") << "/Music/Artist - Album/01 - Title.mp3" << S << "-"
                                        << QStringList{"Music", "Artist", "Album", "01", "Title"};
        // The text is a set of characters, not a string to find whole. "A - B" holds three of
        // them, space, dash and space, so it gives four parts, two of them empty.
        QTest::newRow("each separator character on its own keeps empty parts")
            << "/Music/A - B/01 - T.mp3" << S << " -"
            << QStringList{"Music", "A", "", "", "B", "01", "", "", "T"};
        // The separator's characters are ^, ], [ and a backslash. Each has a meaning in an
        // expression and must be escaped to cut at itself.
        QTest::newRow("regex characters in a separator are literal")
            << "/x/a^b]c[d\\e.mp3" << S << "^][\\" << QStringList{"x", "a", "b", "c", "d", "e"};
        QTest::newRow("empty separator keeps levels whole")
            << "/Music/A - B/01 - T.mp3" << S << "" << QStringList{"Music", "A - B", "01 - T"};
        // The file name and its three nearest folders count: of six levels, a and b are left out.
        QTest::newRow("four levels at most")
            << "/a/b/c/d/e/f.mp3" << S << "-" << QStringList{"c", "d", "e", "f"};
        // "_[" is one run and cuts once. The "]" at the end of the folder name cuts again and
        // leaves an empty part behind "Homogenic", which is kept.
        QTest::newRow("brackets and Unicode") << "/Musik/Björk_[Homogenic]/03_Jóga.flac" << E << "[_\\[\\]]+"
                                              << QStringList{"Musik", "Björk", "Homogenic", "", "03", "Jóga"};
        QTest::newRow("greedy expression")
            << "/m/01 --- Title.mp3" << E << "\\s*-+\\s*" << QStringList{"m", "01", "Title"};
        // The parenthesis is never closed, so the expression cannot be compiled and each level
        // stays in one piece.
        QTest::newRow("invalid expression splits nothing")
            << "/m/01 - Title.mp3" << E << "(-" << QStringList{"m", "01 - Title"};
        // The first character lies outside the basic plane and takes two QChars, which have to
        // stay together.
        QTest::newRow("surrogate pairs survive")
            << "/m/\U0001D11E-x.mp3" << S << "-" << QStringList{"m", "\U0001D11E", "x"};
    }
    void split()
    {
        QFETCH(QString, path);
        QFETCH(int, method);
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        // A separator is turned into an expression first, so both methods share splitNameLevels
        // from here on.
        const QString expression =
            method == FileNameSplitMethod::Separator ? separatorExpression(text) : text;
        // trimFileNameParts works on a list of files, so the one row is wrapped in a list. For a
        // single file the count it returns is the size of that row.
        QList<QStringList> all{splitNameLevels(fileNameLevels(path), expression)};
        QCOMPARE(trimFileNameParts(all), int(parts.size()));
        QCOMPARE(all.first(), parts);
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expressions");
        QTest::addColumn<QList<int>>("itemTypes");
        using T = TagItemType::Id;
        // The number may be empty but takes digits only, the title takes anything, and the text
        // between them is escaped to match literally.
        QTest::newRow("number and title") << "%tracknumber% - %title%" << QStringList{"(\\d*)\\ \\-\\ (.*)"}
                                          << QList<int>{T::TrackNumber, T::Title};
        // Either slash ends a level. The expressions stand outermost first, the reverse of
        // fileNameLevels.
        QTest::newRow("levels, both slashes")
            << "%artist%/%album%\\%title%" << QStringList{"(.*)", "(.*)", "(.*)"}
            << QList<int>{T::Artist, T::Album, T::Title};
        // Each of the three becomes ".*" without a group. Since they capture nothing, the only
        // group belongs to the only item type, the title.
        QTest::newRow("file property, unknown name and %% take no part")
            << "%filename%-%nosuchname%-%%-%title%" << QStringList{".*\\-.*\\-.*\\-(.*)"}
            << QList<int>{T::Title};
        // The slash lies between two percent signs, so "ti/tle" is read as one unknown variable
        // and the pattern keeps a single level.
        QTest::newRow("slash inside a variable does not end a level")
            << "%ti/tle%x" << QStringList{".*x"} << QList<int>{};
        QTest::newRow("open variable dropped") << "a%title" << QStringList{"a"} << QList<int>{};
        QTest::newRow("upper-case variable") << "%TITLE%" << QStringList{"(.*)"} << QList<int>{T::Title};
        QTest::newRow("empty") << "" << QStringList{""} << QList<int>{};
    }
    void pattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expressions);
        QFETCH(QList<int>, itemTypes);
        // Item types and capture groups pair up by position, counted over all levels: in the first
        // row group 1 is the track number and group 2 the title.
        const FileNamePattern result = fileNamePattern(pattern);
        QCOMPARE(result.levelExpressions, expressions);
        QCOMPARE(result.itemTypes, itemTypes);
    }

    void matchExpression_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("levels");
        // After C++ unescaping the text is (.*)/(\d+)\\(.*). The doubled backslash separates
        // levels, while the one in \d belongs to its expression.
        QTest::newRow("slash and escaped backslash separate")
            << "(.*)/(\\d+)\\\\(.*)" << QStringList{"(.*)", "(\\d+)", "(.*)"};
        QTest::newRow("slash in a class stays") << "([^/]+) - (.*)" << QStringList{"([^/]+) - (.*)"};
        QTest::newRow("escaped slash stays") << "a\\/b" << QStringList{"a\\/b"};
        // Were the escaped parenthesis counted as an opening one, the slash would seem to lie
        // inside a group and no cut would be made.
        QTest::newRow("escaped bracket keeps the depth") << "\\((.*)/(.*)" << QStringList{"\\((.*)", "(.*)"};
        QTest::newRow("trailing lone backslash dropped") << "(.*)\\" << QStringList{"(.*)"};
        // A closing parenthesis without an opening one must not disturb the depth, or the slash
        // after it would be missed.
        QTest::newRow("unbalanced closing") << "a)/b" << QStringList{"a)", "b"};
    }
    void matchExpression()
    {
        QFETCH(QString, expression);
        QFETCH(QStringList, levels);
        QCOMPARE(matchExpressionLevels(expression), levels);
    }

    // Patterns and match expressions over real names: unanchored, level by level from the
    // file name up, the outermost level first. A path that does not fit every level gives
    // nothing at all, with the reason: parts of the levels that did match would otherwise
    // move under the items of the ones that did not.
    void match_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("failedLevel");
        const int P = FileNameSplitMethod::Pattern, M = FileNameSplitMethod::MatchExpression;
        const int fits = NameMatchFailure::None, missing = NameMatchFailure::MissingLevel,
                  noMatch = NameMatchFailure::NoMatch;
        // Expressions are lined up from the file name: the last one meets "03 - Talisman", the one
        // before it "Moon Safari". Folders further out are not looked at.
        QTest::newRow("pattern over two levels")
            << "/music/Air/Moon Safari/03 - Talisman.mp3" << P << "%album%/%tracknumber% - %title%"
            << QStringList{"Moon Safari", "03", "Talisman"} << fits << -1;
        // Three levels are asked for and the file has only level 0, so level 1 is the first one
        // missing.
        QTest::newRow("pattern with more levels than the file")
            << "/Song - Name.mp3" << P << "%artist%/%album%/%artist% - %title%" << QStringList{} << missing << 1;
        QTest::newRow("folder level without match")
            << "/m/Album/Title.mp3" << P << "%album% [%year%]/%title%" << QStringList{} << noMatch << 1;
        // The name alone would fit, with an empty number before " - " and "Hoot" as the title, but
        // "Singles" at level 1 has no " - ", so the whole row is given up.
        QTest::newRow("folder without the separator shifts nothing")
            << "/music/Singles/Grey Owl - Hoot.flac" << P << "%artist% - %album%/%trackNumber% - %title%"
            << QStringList{} << noMatch << 1;
        // The file name is tried first, so level 0 is reported although the folder would have
        // matched.
        QTest::newRow("name without the separator")
            << "/music/Air - Moon Safari/Remember.mp3" << P << "%artist% - %album%/%trackNumber% - %title%"
            << QStringList{} << noMatch << 0;
        QTest::newRow("number of a name without one is empty")
            << "/m/Intro.mp3" << P << "%tracknumber%%title%" << QStringList{"", "Intro"} << fits << -1;
        // No parts, yet no failure either: the levels fit but nothing is captured. Callers have to
        // tell this from a mismatch by the failure kind.
        QTest::newRow("pattern naming no tag item")
            << "/m/a - b.mp3" << P << "%filename% - %nothing%" << QStringList{} << fits << -1;
        QTest::newRow("empty pattern") << "/m/a.mp3" << P << "" << QStringList{} << fits << -1;
        QTest::newRow("match expression with captures")
            << "/m/Björk/1997 - Homogenic/01. Hunter.flac" << M << "(\\d{4}) - (.*)/(\\d+)\\. (.*)"
            << QStringList{"1997", "Homogenic", "01", "Hunter"} << fits << -1;
        QTest::newRow("unanchored") << "/m/xx 12 yy.mp3" << M << "(\\d+)" << QStringList{"12"} << fits << -1;
        // A broken expression is not reported as a mismatch: the kind stays None, although there
        // are no parts.
        QTest::newRow("invalid expression matches nothing") << "/m/a.mp3" << M << "(a" << QStringList{} << fits << -1;
        // The unused group still gives an empty part, which keeps "Title" in second place and so
        // under its own item.
        QTest::newRow("optional group that took no part")
            << "/m/Title.mp3" << M << "(\\d+ - )?(.*)" << QStringList{"", "Title"} << fits << -1;
        // A line break in a name is part of the value, not its end.
        QTest::newRow("pattern over a name with a line break")
            << "/m/Air\nLive/03 - Two\nLines.mp3" << P << "%album%/%tracknumber% - %title%"
            << QStringList{"Air\nLive", "03", "Two\nLines"} << fits << -1;
        // The dot has to match line breaks as well, otherwise the title would end at "Hunter".
        QTest::newRow("match expression over a name with a line break")
            << "/m/01. Hunter\n(Live).flac" << M << "(\\d+)\\. (.*)" << QStringList{"01", "Hunter\n(Live)"}
            << fits << -1;
    }
    void match()
    {
        QFETCH(QString, path);
        QFETCH(int, method);
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QFETCH(int, failure);
        QFETCH(int, failedLevel);
        // Both methods are reduced to one expression for each level, so matchNameLevels does not
        // need to know which was chosen.
        const QStringList expressions = method == FileNameSplitMethod::Pattern
            ? fileNamePattern(text).levelExpressions
            : matchExpressionLevels(text);
        // Filled in by the match. When all levels fit it reads None with level -1.
        NameMatchFailure why;
        QList<QStringList> all{matchNameLevels(fileNameLevels(path), expressions, &why)};
        QCOMPARE(trimFileNameParts(all), int(parts.size()));
        QCOMPARE(all.first(), parts);
        QCOMPARE(int(why.kind), failure);
        QCOMPARE(why.level, failedLevel);
    }

    // The identification engine's segments: folders first, then the base name, trimmed of
    // dashes; tag values play no part.
    void automatic()
    {
        // Parent of the files, which are deleted with it when the test ends.
        QObject owner;
        QList<AudioFile *> files;
        for (const QString &name : {"01 - Hunter", "02 - Jóga", "03 - Unravel"})
            files.append(new AudioFile(QStringLiteral("/music/Björk/Homogenic/%1.mp3").arg(name), &owner));
        // Takes all files together and returns one row for each, in the order given.
        QList<QStringList> parts = automaticFileNameParts(files);
        QCOMPARE(parts.size(), 3);
        trimFileNameParts(parts);
        QCOMPARE(parts.at(0), (QStringList{"music", "Björk", "Homogenic", "01", "Hunter"}));
        QCOMPARE(parts.at(1), (QStringList{"music", "Björk", "Homogenic", "02", "Jóga"}));
    }

    // A folder's own parts keep their order, left to right, after the folders above it.
    void automaticFolderOrder()
    {
        QObject owner;
        QList<AudioFile *> files;
        for (const QString &name : {"01 - Dawn", "02 - Noon", "03 - Dusk"})
            files.append(new AudioFile(QStringLiteral("/music/Paper Moon - Bright Side/%1.flac").arg(name), &owner));
        QList<QStringList> parts = automaticFileNameParts(files);
        trimFileNameParts(parts);
        QCOMPARE(parts.at(2), (QStringList{"music", "Paper Moon", "Bright Side", "03", "Dusk"}));
    }

    // How a file's name is cut never depends on what else is selected: each folder's files
    // come out as they do when that folder is selected alone, in a mix of many folders whose
    // names share words with it.
    void automaticIndependentOfSelection()
    {
        QObject owner;
        QList<QList<AudioFile *>> folders;
        // Appends one folder's files as a group of their own, so the groups can later be split
        // singly and joined.
        const auto folder = [&](const QString &path, const QStringList &names, const char *suffix) {
            QList<AudioFile *> files;
            for (const QString &name : names)
                files.append(new AudioFile(path + u'/' + name + QLatin1String(suffix), &owner));
            folders.append(files);
        };
        folder(QStringLiteral("/music/Paper Moon - Bright Side"),
               {"01 - winter road", "02 - winter road", "03 - winter road"}, ".flac");
        // Twelve albums of twelve tracks make 144 files. Every third track is called "road song"
        // and the others "song", so "winter" and "road" recur across the folders.
        for (int album = 1; album <= 12; ++album) {
            QStringList names;
            for (int track = 1; track <= 12; ++track)
                names.append(QStringLiteral("%1 - winter %2").arg(track, 2, 10, QLatin1Char('0')).arg(track % 3 ? "song" : "road song"));
            folder(QStringLiteral("/music/Artist %1/Album %1").arg(album), names, album % 2 ? ".flac" : ".m4a");
        }
        // Names without a number, with "Grey Owl" once behind the dash instead of before it.
        folder(QStringLiteral("/music/Singles"), {"Grey Owl - Hoot", "Grey Owl - winter", "road - Grey Owl"}, ".m4a");

        QList<AudioFile *> all;
        QList<QStringList> alone;
        // Both lists grow in the same folder order, so index i is the same file in both results.
        for (const QList<AudioFile *> &files : std::as_const(folders)) {
            all += files;
            alone += automaticFileNameParts(files);
        }
        QList<QStringList> together = automaticFileNameParts(all);
        // The separately split rows are trimmed as one joined list, just like the others, so any
        // difference left comes from the splitting.
        trimFileNameParts(together);
        trimFileNameParts(alone);
        QCOMPARE(together.size(), alone.size());
        for (int i = 0; i < together.size(); ++i)
            QCOMPARE(together.at(i), alone.at(i));
        // Fixes one row to known parts, since two equally wrong results would also pass the
        // comparison.
        QCOMPARE(together.first(), (QStringList{"music", "Paper Moon", "Bright Side", "01", "winter road"}));
    }
};

// The tests use no widgets or other GUI classes, so an application object without GUI is enough.
QTEST_GUILESS_MAIN(tst_FileNameSplitting)
#include "tst_filenamesplitting.moc"
