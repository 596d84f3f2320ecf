/*
 * Checks the shared parts of scoring: the pool that counts which artists and albums files chose,
 * the matrix that assigns rows to columns, and the two numbers that weigh the pool. Pool tests
 * first fill it through addGroup with one group per pretended file, then look up, compare or raise
 * candidate groups against those counts. Matrix tests compare fromWeights with fixed answers and
 * with a slow reference search written here. Fields are plain numbers, 1 for the artist, 2 for the
 * album and 3 for the title, and -1 in a weight matrix forbids a cell.
 */
#include <QtTest>

#include <QRandomGenerator>

#include "app/identification/idaudiofile.h"
#include "app/identification/idmappingmatrix.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idsegment.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtaggingpool.h"
#include "app/identification/idword.h"

#include "support_identification.h"

namespace {
using Weights = QList<QList<int>>;
using Scores = QMap<int, int>;

// A segment over the whole first string of the kind of a new file: 0 a folder name, 1 the
// base name, 2 the artist tag.
IdSegment *segmentOf(const QString &text, int kind, const Scores &scores, QObject *owner)
{
    // The defaults fill the part that is not under test, so the text occurs in just one place of
    // the file and the source of the segment is unambiguous.
    QString folder = QStringLiteral("/music/Folder");
    QString name = QStringLiteral("Name");
    QList<QStringList> artists;
    if (kind == 0)
        folder = "/music/" + text;
    else if (kind == 1)
        name = text;
    else
        artists.append({text});
    IdAudioFile *file = idFiles({name}, owner, artists, folder).first();
    IdString *string = file->stringList(kind)->strings().first();
    auto *segment = new IdSegment(string, string->words(), owner);
    // score() gives a reference that is written through. Fields absent from the map keep the score
    // a new segment starts with.
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        segment->score(it.key()) = it.value();
    return segment;
}

// The group holds a single segment, so its source is wholly the given kind: with kind 0 it is a
// folder-only group, which the pool treats differently from one out of a file name or tag.
IdSegmentGroup *groupOf(const QString &text, int kind, const Scores &scores, QObject *owner)
{
    auto *group = new IdSegmentGroup(owner);
    group->add(segmentOf(text, kind, scores, owner));
    return group;
}

// The counts are set directly, without a pool, so the rules of one entry can be tested at exact
// limits. The order strong, weak, rejected is also that of the lists in entryDominates_data.
IdTaggingPoolItemEntry *entryWith(int strong, int weak, int rejected, QObject *owner)
{
    auto *entry = new IdTaggingPoolItemEntry(owner);
    entry->strongCount = strong;
    entry->weakCount = weak;
    entry->rejectedCount = rejected;
    return entry;
}

// The search as the straightforward description has it: classes merged by comparing every
// extension with every later one.
QList<int> referenceAssignment(const Weights &w, bool minimise)
{
    const int n = int(w.size());
    // The width is taken from the first row and used for all of them, so the weights must be
    // rectangular. Matrices with short rows are tested only against fixed answers.
    const int m = n ? int(w.first().size()) : 0;
    const auto better = [minimise](qint64 a, qint64 b) { return minimise ? a < b : a > b; };
    QList<int> rowAllowed(n), columnAllowed(m);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < m; ++c)
            if (w[r][c] != -1)
                ++rowAllowed[r], ++columnAllowed[c];
    QList<bool> rowDone(n), columnDone(m);
    for (int r = 0; r < n; ++r)
        rowDone[r] = rowAllowed[r] == 0;
    for (int c = 0; c < m; ++c)
        columnDone[c] = columnAllowed[c] == 0;
    // A row and a column that have only each other are paired up front and left out of the search.
    // In {{-1, 90, -1}, {50, -1, 40}, {60, -1, 10}} this takes row 0 with column 1, and the search
    // then weighs 40 + 60 against 50 + 10 for the other two rows.
    QList<int> forced(n, -1);
    for (int r = 0; r < n; ++r) {
        if (rowAllowed[r] != 1)
            continue;
        const int c =
            int(std::find_if(w[r].cbegin(), w[r].cend(), [](int x) { return x != -1; }) - w[r].cbegin());
        if (columnAllowed[c] == 1)
            rowDone[r] = columnDone[c] = true, forced[r] = c;
    }
    // Forced pairs are not in the sum. They are the same for every assignment compared, so leaving
    // them out changes no decision.
    const auto total = [&w](const QList<int> &p) {
        qint64 sum = 0;
        for (int r = 0; r < p.size(); ++r)
            if (p[r] != -1)
                sum += w[r][p[r]];
        return sum;
    };
    // The search starts from one empty assignment, and each level gives one more row a column. All
    // assignments of a level therefore have the same number of rows mapped, which makes their
    // totals comparable.
    QList<QList<int>> current{QList<int>(n, -1)};
    for (int level = 0; level < n; ++level) {
        QList<QList<int>> ext;
        for (const QList<int> &p : current)
            for (int r = 0; r < n; ++r) {
                if (p[r] != -1 || rowDone[r])
                    continue;
                // A row is offered only its best free column, not every free one, and on a tie the
                // leftmost, as the comparison is strict. With {{60, 40}, {55, 10}} both rows first
                // want column 0; the path that starts with row 1 leaves 40 for row 0 and reaches
                // 95, the other only 70.
                int best = -1;
                for (int c = 0; c < m; ++c)
                    if (w[r][c] != -1 && !columnDone[c] && !p.contains(c)
                        && (best == -1 || better(w[r][c], w[r][best])))
                        best = c;
                if (best != -1) {
                    QList<int> q = p;
                    q[r] = best;
                    ext.append(q);
                }
            }
        // When nothing can be extended, the last level that worked is kept. Mapping more rows thus
        // comes before a better total, also when minimising, and current is never empty for the
        // choice below.
        if (ext.isEmpty())
            break;
        // Assignments that map the same set of rows form one class, whatever their columns, and
        // only the best of a class goes on to the next level. This bounds a level by the number of
        // row sets: with 8 rows at most 70, the ways to pick 4 of them.
        QList<bool> merged(ext.size());
        QList<QList<int>> next;
        for (int i = 0; i < ext.size(); ++i) {
            if (merged[i])
                continue;
            merged[i] = true;
            QList<int> rep = ext[i];
            for (int j = i + 1; j < ext.size(); ++j) {
                bool same = !merged[j];
                for (int r = 0; same && r < n; ++r)
                    same = (ext[j][r] == -1) == (ext[i][r] == -1);
                if (!same)
                    continue;
                merged[j] = true;
                // The strict comparison keeps the earlier assignment when totals are equal. The
                // matrix has to break ties the same way, or the random comparison fails although
                // both totals agree.
                if (better(total(ext[j]), total(rep)))
                    rep = ext[j];
            }
            next.append(rep);
        }
        current = next;
    }
    QList<int> chosen = current.first();
    for (const QList<int> &p : current)
        if (better(total(p), total(chosen)))
            chosen = p;
    // The forced rows were done before the search and are still -1 in the chosen assignment, so
    // writing them in overwrites nothing.
    for (int r = 0; r < n; ++r)
        if (forced[r] != -1)
            chosen[r] = forced[r];
    return chosen;
}

// Gives the column of each row in the same form as the reference search, with -1 for an unmapped
// row, so both can be compared directly.
QList<int> assignmentOf(const IdMappingMatrix *matrix)
{
    QList<int> columns;
    for (int row = 0; row < matrix->rowCount(); ++row)
        columns.append(matrix->columnOfRow(row));
    return columns;
}
} // namespace

// The tagging pool, the mapping matrix and what the scoring steps of a run share.
class TestIdScoringBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void poolKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("same");
        // For an artist, an article moved behind a comma makes no difference to the key. The last
        // row has the same two texts as albums, where the keys must differ.
        QTest::newRow("article in front and behind") << "The Lumens"
                                                     << "Lumens, The" << 1 << true;
        QTest::newRow("album punctuation and case") << "Night & Day!"
                                                    << "night day" << 2 << true;
        QTest::newRow("different artists") << "The Lumens"
                                           << "Lumen" << 1 << false;
        QTest::newRow("an album keeps its article") << "The Lumens"
                                                    << "Lumens, The" << 2 << false;
    }
    void poolKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, field);
        QFETCH(bool, same);
        QCOMPARE(IdTaggingPool::poolKey(a, field) == IdTaggingPool::poolKey(b, field), same);
    }

    void entryTargetScore_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("strong");
        QTest::addColumn<int>("expected");
        // The rows fit one rule: a negative score counts as 0, 3 is added, and with a strong count
        // the result is at least 30. So -10 gives 3 without strong choices and 30 with one, and
        // from 27 on the added 3 alone reaches 30.
        QTest::newRow("rejected, no strong") << -10 << 0 << 3;
        QTest::newRow("rejected, strong") << -10 << 1 << 30;
        QTest::newRow("26 strong") << 26 << 1 << 30;
        QTest::newRow("26 weak") << 26 << 0 << 29;
        QTest::newRow("27 weak") << 27 << 0 << 30;
        QTest::newRow("27 strong") << 27 << 2 << 30;
        QTest::newRow("28") << 28 << 0 << 31;
        QTest::newRow("0 weak") << 0 << 0 << 3;
    }
    void entryTargetScore()
    {
        QFETCH(int, current);
        QFETCH(int, strong);
        QFETCH(int, expected);
        QObject owner;
        QCOMPARE(entryWith(strong, 0, 0, &owner)->targetScore(current), expected);
    }

    void entryDominates_data()
    {
        QTest::addColumn<QList<int>>("mine");   // strong, weak, rejected
        QTest::addColumn<QList<int>>("theirs"); // empty for none
        QTest::addColumn<bool>("dominates");
        QTest::newRow("over none") << QList<int>{0, 0, 0} << QList<int>() << true;
        // A lead of one strong choice is too little, and the 50 weak ones do not make up for it.
        // With a lead of two, in the next row, no weak choices are needed as long as the other
        // side has no more than 30.
        QTest::newRow("2 strong against 1") << QList<int>{2, 50, 0} << QList<int>{1, 0, 0} << false;
        QTest::newRow("3 strong against 1 and weak 30")
            << QList<int>{3, 0, 0} << QList<int>{1, 30, 0} << true;
        // Once the other side has 31 weak choices, the strong lead no longer suffices by itself.
        // The own weak count must be well ahead too: 45, a lead of 14, fails, and 46 passes in the
        // next row.
        QTest::newRow("3 strong against weak 31, own 45")
            << QList<int>{3, 45, 0} << QList<int>{1, 31, 0} << false;
        QTest::newRow("3 strong against weak 31, own 46")
            << QList<int>{3, 46, 0} << QList<int>{1, 31, 0} << true;
        // Without strong choices on either side a lead of 3 is not enough and a lead of 4 is. The
        // last row reaches that lead as 2 weak plus 4 rejected, 6 against 2.
        QTest::newRow("weak only, within 3") << QList<int>{0, 5, 0} << QList<int>{0, 2, 0} << false;
        QTest::newRow("weak only, clear") << QList<int>{0, 6, 0} << QList<int>{0, 2, 0} << true;
        QTest::newRow("rejected counts to the weak total")
            << QList<int>{0, 2, 4} << QList<int>{0, 2, 0} << true;
    }
    void entryDominates()
    {
        QFETCH(QList<int>, mine);
        QFETCH(QList<int>, theirs);
        QFETCH(bool, dominates);
        QObject owner;
        // An empty list stands for no rival and becomes a null pointer, which dominates() must
        // accept; even an entry with all counts at 0 wins against it.
        const IdTaggingPoolItemEntry *other =
            theirs.isEmpty() ? nullptr : entryWith(theirs.at(0), theirs.at(1), theirs.at(2), &owner);
        QCOMPARE(entryWith(mine.at(0), mine.at(1), mine.at(2), &owner)->dominates(other), dominates);
    }

    void poolCountsAndLookUp()
    {
        QObject owner;
        IdTaggingPool pool;
        // The score decides the counter: 40 counts as strong, 10 as weak and -5 as rejected. The
        // three spellings share one key, so the pool ends up with a single entry.
        pool.addGroup(groupOf("The Lumens", 2, {{1, 40}}, &owner), 1);
        pool.addGroup(groupOf("Lumens, The", 2, {{1, 10}}, &owner), 1);
        pool.addGroup(groupOf("Lumens", 2, {{1, -5}}, &owner), 1);
        pool.addGroup(groupOf("Lumens", 2, {{3, 50}}, &owner), 3); // not counted
        pool.addGroup(nullptr, 1);
        QCOMPARE(pool.entries().size(), 1);
        IdTaggingPoolItemEntry *entry = pool.entryFor(groupOf("LUMENS", 2, {}, &owner), 1);
        QVERIFY(entry);
        QCOMPARE(entry->strongCount, 1);
        QCOMPARE(entry->weakCount, 1);
        QCOMPARE(entry->rejectedCount, 1);
        QCOMPARE(entry->weakTotal(), 2);
        // The album entry of the key exists but was never counted.
        QCOMPARE(pool.entryFor(groupOf("Lumens", 2, {}, &owner), 2)->strongCount, 0);
        // A lookup gives null for the title field, for a text that was not added and for a missing
        // group, so callers have to check the result.
        QVERIFY(!pool.entryFor(groupOf("Lumens", 2, {}, &owner), 3));
        QVERIFY(!pool.entryFor(groupOf("Other", 2, {}, &owner), 1));
        QVERIFY(!pool.entryFor(nullptr, 1));

        // A folder-only group looked up last leaves the rejected count out.
        QCOMPARE(pool.entryFor(groupOf("Lumens", 0, {}, &owner), 1), entry);
        QCOMPARE(entry->weakTotal(), 1);
        // Only the effect of the lookup matters here, so its result is dropped. entryFor changes
        // the entry it returns: after a group from a file name, weakTotal() is 1 weak plus 1
        // rejected again, where the folder-only lookup had left 1. The total is therefore valid
        // only for the latest lookup.
        pool.entryFor(groupOf("Lumens", 1, {}, &owner), 1);
        QCOMPARE(entry->weakTotal(), 2);
    }

    void poolBestGroup()
    {
        QObject owner;
        IdTaggingPool pool;
        // Alpha and Bravo get equal counts, two weak choices each, to force a tie; Charlie has a
        // single strong one, which must outrank both.
        for (int i = 0; i < 2; ++i)
            pool.addGroup(groupOf("Alpha", 2, {{1, 10}}, &owner), 1);
        for (int i = 0; i < 2; ++i)
            pool.addGroup(groupOf("Bravo", 2, {{1, 10}}, &owner), 1);
        pool.addGroup(groupOf("Charlie", 2, {{1, 40}}, &owner), 1);
        IdSegmentGroup *unknown = groupOf("Delta", 2, {}, &owner);
        IdSegmentGroup *alpha = groupOf("Alpha", 1, {}, &owner);
        IdSegmentGroup *bravo = groupOf("Bravo", 1, {}, &owner);
        IdSegmentGroup *charlie = groupOf("Charlie", 0, {}, &owner);
        // A candidate whose text the pool has not counted cannot be the best, even when it is the
        // only one, so the result may hold a null group.
        QCOMPARE(pool.bestGroup({unknown}, 1, false).group, nullptr);
        QCOMPARE(pool.bestGroup({unknown, alpha, bravo}, 1, false).group, alpha); // the earlier on a tie
        QCOMPARE(pool.bestGroup({alpha, bravo, charlie}, 1, false).group, charlie);
        QCOMPARE(pool.bestGroup({alpha, bravo, charlie}, 1, true).group, alpha); // folder-only skipped
    }

    void poolRaisesAgreedGroups_data()
    {
        QTest::addColumn<int>("kind");         // of the candidate group "Lumens"
        QTest::addColumn<QList<int>>("files"); // files that chose Lumens as artist strongly, weakly;
                                               // Lumens as album strongly; Song as artist strongly
        QTest::addColumn<int>("score");        // the candidate's own artist score
        QTest::addColumn<int>("titleScore");
        QTest::addColumn<int>("songScore"); // the artist score of the other group, "Song"
        QTest::addColumn<bool>("raised");
        QTest::addColumn<int>("expected"); // the candidate's artist score afterwards
        using F = QList<int>;
        QTest::newRow("never counted") << 1 << F{0, 0, 0, 0} << 5 << 0 << 0 << false << 5;
        // Three strong choices lift the score from 5 to the strong target of 30. Four weak ones,
        // in the next row, add just 3 and give 8, and three weak ones are too few to change
        // anything.
        QTest::newRow("strong agreement") << 1 << F{3, 0, 0, 0} << 5 << 0 << 0 << true << 30;
        QTest::newRow("weak agreement") << 1 << F{0, 4, 0, 0} << 5 << 0 << 0 << true << 8;
        QTest::newRow("too few weak") << 1 << F{0, 3, 0, 0} << 5 << 0 << 0 << false << 5;
        // The title score of 40 on the candidate itself speaks against reading it as an artist and
        // outweighs two strong choices in the pool.
        QTest::newRow("title evidence as strong") << 1 << F{2, 0, 0, 0} << 5 << 40 << 0 << false << 5;
        // The same three strong choices as above would give 30, but a group that comes only from
        // the folder name is held at 15.
        QTest::newRow("folder only, capped") << 0 << F{3, 0, 0, 0} << 5 << 0 << 0 << true << 15;
        // The artist count must clearly beat the album count of the same text. Three against two
        // is a lead of one, too little by the rule that entryDominates tests.
        QTest::newRow("counted as album too") << 1 << F{3, 0, 2, 0} << 5 << 0 << 0 << false << 5;
        // Song leads with 20 but was not counted in the pool, so one strong choice is enough to
        // pass it. Once Song is counted, the lead decides: three against one raises Lumens, three
        // against two does not.
        QTest::newRow("beats an uncounted top") << 1 << F{1, 0, 0, 0} << 5 << 0 << 20 << true << 30;
        QTest::newRow("dominates the top") << 1 << F{3, 0, 0, 1} << 5 << 0 << 20 << true << 30;
        QTest::newRow("does not dominate the top") << 1 << F{3, 0, 0, 2} << 5 << 0 << 20 << false << 5;
    }
    void poolRaisesAgreedGroups()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, files);
        QFETCH(int, score);
        QFETCH(int, titleScore);
        QFETCH(int, songScore);
        QFETCH(bool, raised);
        QFETCH(int, expected);
        QObject owner;
        IdTaggingPool pool;
        // Every round adds a group from a new file with the text in its artist tag, as if that
        // many files had made the same choice. A score of 40 makes the choice strong and 10 weak.
        const auto count = [&](int times, const QString &text, int field, int groupScore) {
            for (int i = 0; i < times; ++i)
                pool.addGroup(groupOf(text, 2, {{field, groupScore}}, &owner), field);
        };
        count(files.at(0), "Lumens", 1, 40);
        count(files.at(1), "Lumens", 1, 10);
        count(files.at(2), "Lumens", 2, 40);
        count(files.at(3), "Song", 1, 40);
        IdSegmentGroup *group = groupOf("Lumens", kind, {{1, score}, {3, titleScore}}, &owner);
        IdSegmentGroup *other = groupOf("Song", 1, {{1, songScore}}, &owner);
        // The rival comes first in the list, so the candidate has to be found by its counts and
        // not by its position. The return value tells whether a group was raised.
        QCOMPARE(pool.applyToGroups({other, group}, 1, false), raised);
        QCOMPARE(group->score(1), expected);
        QCOMPARE(other->score(1), songScore);
        // A raise also sets the preferred flag of the segment, and without a raise it must stay
        // unset. This is checked for candidates out of the file name only.
        if (kind == 1)
            QCOMPARE(group->segments().first()->preferred, raised);
    }

    // With little sharing the artist is looked at again after the album was raised: an
    // artist raised the first time must not fall back below its target.
    void poolSecondArtistRaiseKeepsTheFirst()
    {
        QObject owner;
        IdTaggingPool pool;
        // Three strong choices each make both names clear winners in their own field, and neither
        // is counted in the field of the other.
        for (int i = 0; i < 3; ++i) {
            pool.addGroup(groupOf("Lumens", 2, {{1, 40}}, &owner), 1);
            pool.addGroup(groupOf("Night Songs", 2, {{2, 40}}, &owner), 2);
        }
        IdSegmentGroup *artist = groupOf("Lumens", 1, {{1, 5}, {2, -10}}, &owner);
        IdSegmentGroup *album = groupOf("Night Songs", 1, {{1, -10}, {2, 5}}, &owner);
        pool.apply({artist, album}, true, true);
        QCOMPARE(artist->score(1), 33); // raised to 30, then 3 more
        QCOMPARE(album->score(2), 30);
        // An empty list of groups has to be accepted. Nothing is compared afterwards; the call
        // only has to return.
        pool.apply({}, true, true);
    }

    void matrixSearch_data()
    {
        QTest::addColumn<Weights>("weights");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<QList<int>>("columns"); // per row, -1 unmapped
        // Row 0 in column 1 and row 1 in column 0 give 40 + 55 = 95, the other order 60 + 10 = 70.
        // The next row minimises the same weights and so gets the opposite order.
        QTest::newRow("the better of two orders") << Weights{{60, 40}, {55, 10}} << false << QList<int>{1, 0};
        QTest::newRow("minimising") << Weights{{60, 40}, {55, 10}} << true << QList<int>{0, 1};
        QTest::newRow("equal totals keep the first class")
            << Weights{{10, 10}, {10, 10}} << false << QList<int>{0, 1};
        QTest::newRow("forced pair outside the search")
            << Weights{{-1, 90, -1}, {50, -1, 40}, {60, -1, 10}} << false << QList<int>{1, 2, 0};
        QTest::newRow("row without allowed cells") << Weights{{-1, -1}, {5, 7}} << false << QList<int>{-1, 1};
        // Both rows may use only column 0, so one stays unmapped; the higher weight, 9 against 5,
        // decides that it is row 0.
        QTest::newRow("no column left") << Weights{{5, -1}, {9, -1}} << false << QList<int>{-1, 0};
        // Cells missing at the end of a row count as forbidden. Row 1 can take only column 0, and
        // row 0 takes its highest weight, 3, in column 2.
        QTest::newRow("short row") << Weights{{1, 2, 3}, {4}} << false << QList<int>{2, 0};
        QTest::newRow("empty") << Weights{} << false << QList<int>{};
        QTest::newRow("no columns") << Weights{{}, {}} << false << QList<int>{-1, -1};
    }
    void matrixSearch()
    {
        QFETCH(Weights, weights);
        QFETCH(bool, minimise);
        QFETCH(QList<int>, columns);
        QObject owner;
        IdMappingMatrix *matrix = IdMappingMatrix::fromWeights(weights, minimise, &owner);
        QCOMPARE(matrix->parent(), &owner);
        QCOMPARE(matrix->rowCount(), int(weights.size()));
        QCOMPARE(assignmentOf(matrix), columns);
        // Each mapped row sets exactly one cell, so the number of set cells must equal the number
        // of rows that have a column.
        QCOMPARE(matrix->setCount(),
                 int(std::count_if(columns.cbegin(), columns.cend(), [](int c) { return c >= 0; })));
    }

    void matrixSetCount()
    {
        IdMappingMatrix matrix(2, 3);
        // The count follows changes of a cell, not calls: setting a set cell or clearing an empty
        // one leaves it as it was. Positions outside the 2 by 3 matrix are ignored when written
        // and read as not set.
        matrix.set(0, 1, true);
        matrix.set(0, 1, true);
        QCOMPARE(matrix.setCount(), 1);
        matrix.set(1, 1, false);
        matrix.set(5, 0, true);
        matrix.set(-1, 0, true);
        QCOMPARE(matrix.setCount(), 1);
        QVERIFY(!matrix.isSet(9, 9));
        matrix.set(0, 1, false);
        QCOMPARE(matrix.setCount(), 0);
    }

    // The merge by row masks gives what comparing every pair of extensions gives.
    void matrixMergeEqualsPairwise()
    {
        // The fixed seed gives the same 300 matrices on every run, so a failure can be repeated.
        // Adding or reordering random calls below changes all the matrices that follow.
        QRandomGenerator random(28);
        QObject owner;
        for (int round = 0; round < 300; ++round) {
            // bounded() excludes its limit, so there are 1 to 8 rows and 1 to 10 columns. Every
            // row gets the same width, which the reference search relies on, and more rows would
            // quickly make its pairwise merging slow.
            const int n = 1 + random.bounded(8);
            const int m = 1 + random.bounded(10);
            Weights weights(n, QList<int>(m));
            for (QList<int> &row : weights) {
                for (int &cell : row)
                    cell = random.bounded(4) == 0 ? -1 : random.bounded(6) * 20; // many ties
            }
            const bool minimise = round % 5 == 0;
            QCOMPARE(assignmentOf(IdMappingMatrix::fromWeights(weights, minimise, &owner)),
                     referenceAssignment(weights, minimise));
        }
    }

    void poolWeight_data()
    {
        QTest::addColumn<int>("sharing");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("weight");
        QTest::newRow("10 files sharing everything") << 100 << 10 << 1000;
        // At equal sharing the loss grows with the square of the file count: 90 for 10 files, 360
        // for 20. For 40 files it would be 1440, more than the full 1000, so the weight stops at
        // 0.
        QTest::newRow("10 files, 50") << 50 << 10 << 910;
        QTest::newRow("20 files, 50") << 50 << 20 << 640;
        QTest::newRow("40 files, 50: never negative") << 50 << 40 << 0;
        QTest::newRow("no files") << 0 << 0 << 1000;
        // The square of this count does not fit in 32 bits. An overflow could turn the loss
        // negative and the weight high, where 0 is expected.
        QTest::newRow("huge count") << 0 << 2000000000 << 0;
    }
    void poolWeight()
    {
        QFETCH(int, sharing);
        QFETCH(int, files);
        QFETCH(int, weight);
        QCOMPARE(computePoolWeight(sharing, files), weight);
    }

    void sharingValue_data()
    {
        QTest::addColumn<QList<int>>("nameSegments"); // base-name segments per file
        QTest::addColumn<QList<int>>("groupSizes");   // largest word group size per file
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<int>("sharing");
        QTest::newRow("no files") << QList<int>() << QList<int>() << 0 << 0;
        QTest::newRow("one file, nothing shared") << QList<int>{2} << QList<int>{1} << 1 << 100;
        // Three of the four files have fewer than two segments, and that alone gives full sharing.
        // The group sizes, all 1, would give only 25.
        QTest::newRow("three of four with few segments")
            << QList<int>{1, 0, 1, 2} << QList<int>{1, 1, 1, 1} << 4 << 100;
        // The mean group size is 7 / 4 = 1.75; as a share of 4 files that is 43.75 percent, cut to
        // 43. The next row would come to 450 and is held at 100.
        QTest::newRow("mean group size") << QList<int>{2, 2, 2, 1} << QList<int>{2, 2, 2, 1} << 4 << 43;
        QTest::newRow("capped") << QList<int>{2, 2} << QList<int>{9, 9} << 2 << 100;
    }
    void sharingValue()
    {
        QFETCH(QList<int>, nameSegments);
        QFETCH(QList<int>, groupSizes);
        QFETCH(int, fileCount);
        QFETCH(int, sharing);
        QObject owner;
        QList<IdAudioFile *> files;
        for (qsizetype i = 0; i < nameSegments.size(); ++i) {
            IdAudioFile *file = idFiles({"Alpha Bravo"}, &owner).first();
            IdString *name = file->stringList(1)->strings().first();
            // "Alpha Bravo" has three entries, as the space between the words is one too. The
            // words are therefore at 0 and 2, which is why segments are built from index 2 * k and
            // a file can have at most two of them.
            const QList<IdWord *> words = name->words();
            words.at(2)->groupSize = groupSizes.at(i);
            QList<IdSegment *> segments;
            for (int k = 0; k < nameSegments.at(i); ++k)
                segments.append(new IdSegment(name, {words.at(2 * k)}, file));
            // The list may be empty, as for the second file of the row with few segments; such a
            // file still counts as one of the files.
            file->setSegments(segments);
            files.append(file);
        }
        QCOMPARE(computeSharingValue(files, fileCount), sharing);
    }
};

QTEST_GUILESS_MAIN(TestIdScoringBase)
#include "tst_idscoringbase.moc"
