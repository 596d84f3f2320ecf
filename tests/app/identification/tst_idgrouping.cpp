/*
 * Checks how the files of a folder are grouped by the words and numbers in their base names. The
 * words go into a table with one row per file, number candidates are drawn from it, and a chosen
 * sequence becomes one or more track-number groups; words shared between files become default
 * groups, which are then pruned and split. Most tests run one of these steps alone, while folders
 * and numberContinuesSequence run groupBySegmentation as a whole. Groups and words point at each
 * other, so the tests compare the groups as text and also check the words' pointers back. The last
 * test counts the work of several stages to see how it grows with the folder.
 */
#include <QtTest>

#include "app/identification/idwork.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/stages/unifycapitalizationandtypos.h"
#include "app/identification/stages/unifyartistspellings.h"
#include "app/identification/iddefaultgroup.h"
#include "app/identification/stages/groupbysegmentation.h"
#include "app/identification/stages/normalizeidstrings.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idtracknumbers.h"
#include "app/identification/idword.h"

#include "support_identification.h"

namespace {
// A group as text: its words, then per entry the file's index; track-number groups as
// "#disc:" and the numbers.
QString describe(const IdGroup *group, const QList<IdAudioFile *> &files)
{
    // The kind is checked before the static cast, and whatever is no track-number group is read as
    // a default group. A third kind of group would need a branch of its own here.
    QStringList parts;
    if (group->kind() == IdGroup::TrackNumber) {
        const auto *t = static_cast<const IdTrackNumberGroup *>(group);
        QStringList numbers;
        for (int i = 0; i < t->entryCount(); ++i)
            numbers.append(
                QString::number(static_cast<const IdTrackNumberGroupEntry *>(t->entry(i))->number));
        // The disc is -1 where the numbers were not divided into discs, hence texts such as
        // "#-1:1,2,3,4".
        return QStringLiteral("#%1:%2").arg(t->disc).arg(numbers.join(u','));
    }
    const auto *d = static_cast<const IdDefaultGroup *>(group);
    for (int i = 0; i < d->wordCount(); ++i)
        parts.append(d->wordText(i));
    QStringList entries;
    // Entries stay in group order and are shown as positions in the files list; a file not in that
    // list would appear as -1.
    for (int i = 0; i < d->entryCount(); ++i)
        entries.append(QString::number(files.indexOf(d->entry(i)->string()->audioFile())));
    return parts.join(u' ') + u'@' + entries.join(u',');
}

// The order of the groups is kept, so comparing with an expected list also checks the order in
// which they are produced.
QStringList describeAll(const QList<IdGroup *> &groups, const QList<IdAudioFile *> &files)
{
    QStringList result;
    for (const IdGroup *group : groups)
        result.append(describe(group, files));
    return result;
}

// Names of a pattern with a two-digit number (%1) and a title word of its own (%2).
QStringList numbered(const QString &pattern, int from, int to)
{
    static const QStringList titles{"Amber", "Birch", "Cedar",   "Dune", "Ember",  "Fjord",  "Grove",
                                    "Heath", "Inlet", "Juniper", "Kelp", "Lagoon", "Meadow", "Nettle"};
    QStringList names;
    for (int i = from; i <= to; ++i) {
        // The first arg() fills %1 with at least two digits and leaves %2 for later. A pattern
        // starting with "1%1" thus gives 101 for the number 1, which is how the rows make disc
        // numbers.
        QString name = pattern.arg(i, 2, 10, QLatin1Char('0'));
        // Patterns without a title marker skip this step, as arg() on a string without a marker
        // only prints a warning. Titles are counted from the start of the range, so each call
        // begins with "Amber" and repeats after fourteen names.
        if (name.contains(QLatin1String("%2")))
            name = name.arg(titles.at((i - from) % titles.size()));
        names.append(name);
    }
    return names;
}

// The first words of the base names, one row per file.
IdWordTable baseNameTable(const QList<IdAudioFile *> &files)
{
    // Row n belongs to files.at(n). String list 1 is the base name, and it must hold at least one
    // string, because first() is called without a check.
    IdWordTable table;
    for (const IdAudioFile *file : files)
        table.appendRow(file->stringList(1)->strings().first()->realWords());
    return table;
}
} // namespace

// Stage 2: track-number sequences, default groups, pruning and splitting.
class TestIdGrouping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void numberSequences_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("four numbered songs") << numbered("%1 Song", 1, 4) << QStringList{"#-1:1,2,3,4"};
        // Together with the row before, this sets the minimum: four numbers make a sequence, three
        // do not.
        QTest::newRow("three are too few") << numbered("%1 Song", 1, 3) << QStringList();
        // The run 1 to 4 would be long enough alone, but the jump to 9 rejects the whole set
        // instead of just dropping the last file.
        QTest::newRow("a gap too wide") << QStringList{"1 a", "2 b", "3 c", "4 d", "9 e"} << QStringList();
        QTest::newRow("one missing number")
            << QStringList{"1 a", "2 b", "3 c", "5 d", "6 e", "7 f"} << QStringList{"#-1:1,2,3,5,6,7"};
        // All numbers share the same hundred, so there is nothing to tell discs apart and 101 to
        // 112 stay as they are.
        QTest::newRow("one disc as hundreds")
            << numbered("1%1 Song", 1, 12)
            << QStringList{"#-1:101,102,103,104,105,106,107,108,109,110,111,112"};
        // Two hundreds make two discs: 101 becomes number 1 of disc 1 and 201 number 1 of disc 2,
        // each disc in its own group.
        QTest::newRow("two discs as hundreds") << numbered("1%1 Song", 1, 6) + numbered("2%1 Song", 1, 6)
                                               << QStringList{"#1:1,2,3,4,5,6", "#2:1,2,3,4,5,6"};
        // The numbers 1 to 5 are complete, yet the second file with a 2 prevents any group.
        QTest::newRow("a duplicate number")
            << QStringList{"1 a", "2 b", "2 c", "3 d", "4 e", "5 f"} << QStringList();
    }
    void numberSequences()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        const QList<IdTrackNumberGroup *> groups =
            buildTrackNumberGroups(firstNumberCandidates(baseNameTable(files)), &owner);
        QStringList described;
        for (const IdTrackNumberGroup *group : groups) {
            described.append(describe(group, files));
            for (int i = 0; i < group->entryCount(); ++i) {
                const IdWord *word = static_cast<const IdTrackNumberGroupEntry *>(group->entry(i))->word;
                // Building the groups also has to mark what it used: the word points to its group
                // and the word's file is flagged as grouped. The text comparison below would not
                // notice if either were absent.
                QCOMPARE(word->group, group);
                QVERIFY(word->audioFile()->inGroup);
            }
        }
        QCOMPARE(described, expected);
    }

    // Two ways of finding numbers are compared on the same name. One accepts a number only behind
    // a track word, the other takes numbers that stand apart, so the second can offer several for
    // one file.
    void candidateStrategies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("afterTrackWords");
        QTest::addColumn<QList<int>>("isolated");
        QTest::newRow("track word") << "Track 7" << QList<int>{7} << QList<int>{7};
        QTest::newRow("bridge word") << "Track No 7" << QList<int>{7} << QList<int>{7};
        // The bridge word must be followed directly by the number. With "Intro" in between only
        // the isolated search still finds the 7.
        QTest::newRow("no number after the bridge") << "Track No Intro 7" << QList<int>() << QList<int>{7};
        // The number behind the separator word is a total, so 12 is dropped and 1 remains.
        QTest::newRow("a count after a separator word") << "1 of 12" << QList<int>() << QList<int>{1};
        QTest::newRow("two numbers apart") << "03 Intro 05" << QList<int>() << QList<int>{3, 5};
        QTest::newRow("a year is no number") << "Song 1999" << QList<int>() << QList<int>();
    }
    void candidateStrategies()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, afterTrackWords);
        QFETCH(QList<int>, isolated);
        QObject owner;
        const IdWordTable table = baseNameTable(idFiles({name}, &owner));
        const auto numbers = [](const QList<IdNumberCandidate> &candidates) {
            QList<int> result;
            for (const IdNumberCandidate &c : candidates)
                result.append(c.number);
            return result;
        };
        QCOMPARE(numbers(numbersAfterTrackWords(table)), afterTrackWords);
        QCOMPARE(numbers(isolatedNumberCandidates(table)), isolated);
    }

    void fewerCandidatesOfTheFileWin()
    {
        // "03 Intro 05" offers 3 and 5; the file that offers only 5 takes that number.
        QObject owner;
        // If the third file took 5, the number 3 would have no file and "05 d" would be left
        // without a number. Giving 5 to the fifth file lets all six files take part.
        const QList<IdAudioFile *> files =
            idFiles({"01 a", "02 b", "03 Intro 05", "04 c", "05 d", "06 e"}, &owner);
        const QList<IdNumberCandidate> sequence =
            chooseNumberSequence(isolatedNumberCandidates(baseNameTable(files)));
        QCOMPARE(sequence.size(), 6);
        for (const IdNumberCandidate &c : sequence) {
            if (c.number == 5)
                QCOMPARE(c.word->audioFile(), files.at(4));
        }
    }

    // A value must hold more than half of the total and clearly beat the second. In the rows 2 of
    // 4 fails, 6 of 9 fails against a second of 3, and 7 of 10 passes against the same 3. The
    // result -1 means that no value dominates.
    void dominantValues_data()
    {
        QTest::addColumn<QList<int>>("counts"); // value, count pairs
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<int>() << 0 << -1;
        QTest::newRow("alone") << QList<int>{3, 5} << 5 << 3;
        // The counts add up to 3 while the total is 4, so the share is measured against the total
        // passed in and not against the sum of the map.
        QTest::newRow("half is not enough") << QList<int>{3, 2, 4, 1} << 4 << -1;
        QTest::newRow("a strong second") << QList<int>{3, 6, 4, 3} << 9 << -1;
        QTest::newRow("a weak second") << QList<int>{3, 7, 4, 3} << 10 << 3;
    }
    void dominantValues()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, total);
        QFETCH(int, expected);
        QMap<int, int> map;
        for (qsizetype i = 0; i + 1 < counts.size(); i += 2)
            map.insert(counts.at(i), counts.at(i + 1));
        QCOMPARE(dominantValue(map, total), expected);
    }

    // In the expected lists default groups come before track-number groups, and entries are file
    // positions counted from zero.
    void folders_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("band name, number, title")
            << numbered("Band Name - %1 - %2", 1, 12)
            << QStringList{"Band Name@0,1,2,3,4,5,6,7,8,9,10,11", "#-1:1,2,3,4,5,6,7,8,9,10,11,12"};
        // Artist and album are separate blocks, but they occur together in the same eight files,
        // so they form one group.
        QTest::newRow("artist, album, number, title")
            << numbered("Lumens - Northern Lights - %1 - %2", 1, 8)
            << QStringList{"Lumens Northern Lights@0,1,2,3,4,5,6,7", "#-1:1,2,3,4,5,6,7,8"};
        QTest::newRow("numbers first") << numbered("%1 - Quiet Hours - Piece", 1, 6)
                                       << QStringList{"Quiet Hours Piece@0,1,2,3,4,5", "#-1:1,2,3,4,5,6"};
        QTest::newRow("no numbers") << QStringList{"Alpha", "Bravo", "Charlie", "Delta"} << QStringList();
        // The names hold 101 to 105 and 201 to 205. The leading digit becomes a word of its own,
        // shared by the five files of a disc, and the rest becomes the track number.
        QTest::newRow("two discs")
            << numbered("Lumens - 1%1 - %2", 1, 5) + numbered("Lumens - 2%1 - %2", 1, 5)
            // The disc words stay unassigned, so the second search groups them once more.
            << QStringList{"Lumens@0,1,2,3,4,5,6,7,8,9",
                           "1@0,1,2,3,4",
                           "2@5,6,7,8,9",
                           "1@0,1,2,3,4",
                           "2@5,6,7,8,9",
                           "#1:1,2,3,4,5",
                           "#2:1,2,3,4,5"};
    }
    void folders()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        const QList<IdGroup *> groups = groupBySegmentation(files, &owner);
        QCOMPARE(describeAll(groups, files), expected);
        for (const IdGroup *group : groups) {
            // Only track-number groups are checked for pointers back. A disc word lies in two
            // default groups here, and its single group pointer could not match both.
            if (group->kind() != IdGroup::TrackNumber)
                continue;
            for (int i = 0; i < group->entryCount(); ++i) {
                for (const IdWord *word : group->entry(i)->words())
                    QCOMPARE(word->group, group);
            }
        }
    }

    void splitting_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // "Album" occurs in both groups but beside different words, so each group is cut there.
        // The two halves named "Album" stay separate groups, one per file.
        QTest::newRow("a block shared between other neighbours")
            << QStringList{"Artist-Album", "Album-Other"}
            << QStringList{"Artist@0", "Album@0", "Album@1", "Other@1"};
        // The same words with spaces around the dash count as one block, and a block is not cut
        // even though "Album" is shared.
        QTest::newRow("spaced dashes make one block") << QStringList{"Artist - Album", "Album - Other"}
                                                      << QStringList{"Artist Album@0", "Album Other@1"};
        // Groups with equal words give no reason to cut, and splitting does not merge them either.
        QTest::newRow("equal groups stay whole")
            << QStringList{"Artist-Album", "Artist-Album"} << QStringList{"Artist Album@0", "Artist Album@1"};
    }
    void splitting()
    {
        // One group per file, holding all words of its base name.
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        QList<IdGroup *> groups;
        for (const IdAudioFile *file : files) {
            auto *group = new IdDefaultGroup(&owner);
            group->addEntry(
                new IdDefaultGroupEntry(file->stringList(1)->strings().first()->realWords(), group));
            // The words must point to their group before the split, as they would after grouping;
            // the loop at the end checks that they were moved to the new groups.
            group->assignWords(true);
            groups.append(group);
        }
        groups = splitDefaultGroups(groups, &owner);
        QCOMPARE(describeAll(groups, files), expected);
        for (const IdGroup *group : std::as_const(groups)) {
            // Each group started with the one entry of its file, so looking at the first entry is
            // enough.
            for (const IdWord *word : group->entry(0)->words())
                QCOMPARE(word->group, group);
        }
    }

    void pruning()
    {
        // Three files share a default group but sit in a track-number group of twelve: the
        // group is pruned; with a track-number group of four it stays.
        for (const int tracks : {12, 4}) {
            // The owner lives for one round only, so the run with four tracks starts with fresh
            // files and no words tied to the earlier groups.
            QObject owner;
            QStringList names = numbered("%1 Lumens %2", 1, tracks);
            const QList<IdAudioFile *> files = idFiles(names, &owner);
            // The track-number groups have to exist first. Pruning receives only the default
            // group, so it can learn of them only through the files and words of its entries.
            const QList<IdTrackNumberGroup *> trackGroups =
                buildTrackNumberGroups(firstNumberCandidates(baseNameTable(files)), &owner);
            QCOMPARE(trackGroups.size(), 1);
            auto *group = new IdDefaultGroup(&owner);
            // Word 0 is the track number and word 1 is "Lumens", so the group holds that shared
            // word from the first three files. They are a quarter of twelve tracks but three
            // quarters of four.
            for (int i = 0; i < 3; ++i)
                group->addEntry(new IdDefaultGroupEntry(
                    {files.at(i)->stringList(1)->strings().first()->realWords().at(1)}, group));
            group->assignWords(false);
            const QList<IdGroup *> kept = pruneDefaultGroups({group});
            QCOMPARE(kept.size(), tracks == 12 ? 0 : 1);
            // A pruned group is left out of the returned list and emptied, but it is not deleted,
            // so it can still be read here.
            QCOMPARE(group->entryCount(), tracks == 12 ? 0 : 3);
        }
    }

    void numberContinuesSequence()
    {
        // Nine files form a sequence and share "Lumens"; the tenth, numbered 10 and with
        // "Lumens" at another place of its name, joins the default group.
        QObject owner;
        QStringList names = numbered("Lumens - %1 - %2", 1, 9);
        names.append("Kelp Lumens 10");
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        const QList<IdGroup *> groups = groupBySegmentation(files, &owner);
        const QStringList described = describeAll(groups, files);
        // Only this one group matters, so the test looks for it among the others and prints them
        // all if it is missing. Index 9 is the file whose name has a different layout.
        QVERIFY2(described.contains("Lumens@0,1,2,3,4,5,6,7,8,9"), qPrintable(described.join(u' ')));
    }

    void growthWithFolderSize()
    {
        // Stages 0 to 3 over one folder, their work counted in the passes of their inner
        // walks, which a busy machine does not change. Four times the files make about four
        // times the passes; a walk quadratic in the files makes sixteen, so only such a fault
        // passes the bound of ten.
        const auto run = [](int count) {
            // The owner is local to the run, so the files and groups of the small folder are gone
            // before the large one is built.
            QObject owner;
            QStringList names;
            for (int i = 0; i < count; ++i) {
                QString title;
                // The position plus one is written in base 26 with letters, which gives each file
                // a title of its own. Position 0 gives "b" and position 25 gives "ba"; starting at
                // one keeps the first title from being empty.
                for (int n = i + 1; n > 0; n /= 26)
                    title.prepend(QChar(u'a' + n % 26));
                // Track numbers repeat after 20, so with 500 files each number occurs 25 times and
                // the stages have to cope with many duplicates.
                names.append(
                    QStringLiteral("Lumens - Northern Lights - %1 - Song %2").arg(i % 20 + 1).arg(title));
            }
            const QList<IdAudioFile *> files = idFiles(names, &owner);
            // The counter is shared and keeps running, so its value is noted after the files are
            // built and only the difference is returned. Setup work and earlier runs stay out of
            // the result.
            const quint64 before = IdWork::passes;
            // The stages run in this order on the same files, each seeing what the one before left
            // in the names; the last one also needs the groups that the third returns.
            unifyArtistSpellings(files);
            unifyCapitalizationAndTypos(files);
            const QList<IdGroup *> groups = groupBySegmentation(files, &owner);
            normalizeIdStrings(files, groups);
            return std::make_pair(IdWork::passes - before, groups.size() + files.last()->segments().size());
        };
        const auto [small, smallGroups] = run(500);
        const auto [large, largeGroups] = run(2000);
        qInfo() << "stages 0 to 3:" << small << "passes for 500 files," << large << "for 2000";
        // These two checks guard the bound below against an empty success: the stages must have
        // produced groups or segments, and the counter must show more than one pass per file.
        QVERIFY(smallGroups > 0 && largeGroups > 0);
        QVERIFY(small > 500);
        QVERIFY2(large < 10 * small, qPrintable(QStringLiteral("%1 passes, then %2").arg(small).arg(large)));
    }
};

// The guiless main runs the tests without a display, and the moc file is included at the end
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestIdGrouping)
#include "tst_idgrouping.moc"
