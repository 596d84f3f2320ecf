/*
 * Checks how the segments of one audio file are gathered into groups, how a title bonus is dealt
 * out among them, and how neighbouring groups are merged. Each test builds a file from a path and
 * tag values, segments it, and hands it to the steps through an IdScoringContext. The groups are
 * built before any later step is run, and the results are read back from the file and its
 * segments. Some tests overwrite scores or group sizes by hand before building, so that one small
 * file can stand for one in a large folder.
 */
#include <QtTest>

#include "app/identification/idaudiofile.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idsegment.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idsegmentgroupsteps.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtexttests.h"
#include "libtagging/model/tagitem.h"

#include "support_identification.h"
#include "support_idscoring.h"

namespace {
IdAudioFile *segmentedFile(const QString &path, const QMap<int, QStringList> &values, QObject *owner)
{
    auto *file = idTaggedFile(path, values, owner);
    segmentIdFiles({file}, owner);
    return file;
}

// The index counts from 0 among the segments of the given kind alone. In these tests kind 1 is the
// base name, 3 the album tag and 4 the title tag. The result is null when too few segments match,
// and callers dereference it at once, so they must ask for a segment the file has.
IdSegment *segmentOf(const IdAudioFile *file, int kind, int index = 0)
{
    int n = 0;
    for (IdSegment *s : file->segments()) {
        // The kind is tested first so that n rises on a match alone: with index 1 the first match
        // takes n from 0 to 1 and the second is returned.
        if (s->sourceKind() == kind && n++ == index)
            return s;
    }
    return nullptr;
}

// The texts of each group's segments, '+' between them.
QStringList groupTexts(const IdAudioFile *file)
{
    QStringList result;
    for (const IdSegmentGroup *group : file->segmentGroups()) {
        QStringList texts;
        for (const IdSegment *s : group->segments())
            texts.append(trimSpacesAndDashes(s->text()));
        result.append(texts.join(u'+'));
    }
    return result;
}
} // namespace

// The scoring steps that build, score and merge a file's segment groups.
class TestIdGroupSteps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void segmentsSayingTheSameThingShareAGroup()
    {
        QObject owner;
        const QMap<int, QStringList> tags{{int(TagItemType::Artist), {"Lumens"}},
                                          {int(TagItemType::Title), {"Amber"}}};
        // Lumens stands in the base name, a folder and the artist tag, Amber in the base name and
        // the title tag, and Quiet Hours in one folder, hence groups of three, two and one.
        IdAudioFile *file = segmentedFile("/Lumens/Quiet Hours/Lumens - Amber.mp3", tags, &owner);
        IdScoringContext context;
        context.file = file;
        buildSegmentGroups(context);
        // Base name first, then the folders (the farthest first), then the tags.
        QCOMPARE(groupTexts(file), (QStringList{"Lumens+Lumens+Lumens", "Amber+Amber", "Quiet Hours"}));
        for (IdSegmentGroup *group : file->segmentGroups()) {
            QCOMPARE(group->parent(), file);
            for (const IdSegment *s : group->segments())
                QCOMPARE(s->segmentGroup, group);
        }

        // Built afresh: a second run gives the same groups.
        for (IdSegment *s : file->segments())
            s->reset();
        // Context and file are the same as before, so a build that added to the old list would
        // show six entries instead of three.
        buildSegmentGroups(context);
        QCOMPARE(groupTexts(file), (QStringList{"Lumens+Lumens+Lumens", "Amber+Amber", "Quiet Hours"}));
    }

    void aWidelySharedSegmentStaysOutOfTheOnlyTitle()
    {
        QObject owner;
        IdAudioFile *file = segmentedFile("/Amber.mp3", {{int(TagItemType::Title), {"Amber"}}}, &owner);
        segmentOf(file, 1)->score(IdField::Title) = 10;
        IdSegment *tag = segmentOf(file, 4);
        IdScoringContext context;
        context.file = file;
        buildSegmentGroups(context);
        QCOMPARE(groupTexts(file), QStringList{"Amber+Amber"});

        for (IdSegment *s : file->segments())
            s->reset();
        segmentOf(file, 1)->score(IdField::Title) = 10;
        // With the title score put back after the reset, this size is the input that differs from
        // the first build, and it keeps the tag out of the base name's group.
        tag->groupSize = 5;
        buildSegmentGroups(context);
        QCOMPARE(groupTexts(file), (QStringList{"Amber", "Amber"}));
    }

    void titleGroupBonus_data()
    {
        QTest::addColumn<QList<int>>("groupSizes"); // of the parts of "Amber - Birch - Cedar"
        QTest::addColumn<QList<int>>("titleScores");
        QTest::newRow("one least shared part") << QList<int>{5, 1, 9} << QList<int>{0, 40, 0};
        QTest::newRow("first on a tie, next too close") << QList<int>{2, 2, 9} << QList<int>{0, 0, 0};
        QTest::newRow("two against three is too close") << QList<int>{2, 3, 9} << QList<int>{0, 0, 0};
        QTest::newRow("two against four") << QList<int>{2, 4, 9} << QList<int>{40, 0, 0};
        QTest::newRow("three against six") << QList<int>{3, 6, 9} << QList<int>{18, 0, 0};
        QTest::newRow("three against twelve is capped") << QList<int>{3, 12, 12} << QList<int>{40, 0, 0};
        // A gap of two is enough for a size of two (2 against 4 gives 40) but not for three (3
        // against 5 gives nothing); 3 against 6 and 4 against 7 pass with a gap of three.
        QTest::newRow("three against five") << QList<int>{3, 5, 9} << QList<int>{0, 0, 0};
        QTest::newRow("four against seven") << QList<int>{4, 7, 9} << QList<int>{27, 0, 0};
        QTest::newRow("four against thirteen") << QList<int>{4, 13, 13} << QList<int>{43, 0, 0};
        QTest::newRow("five is too shared") << QList<int>{5, 9, 9} << QList<int>{0, 0, 0};
    }
    void titleGroupBonus()
    {
        QFETCH(QList<int>, groupSizes);
        QFETCH(QList<int>, titleScores);
        QObject owner;
        IdAudioFile *file = segmentedFile("/Amber - Birch - Cedar.mp3", {}, &owner);
        QCOMPARE(file->segments().size(), 3);
        // The sizes must be in place before the groups are built, since grouping depends on them
        // too.
        for (int i = 0; i < 3; ++i)
            file->segments().at(i)->groupSize = groupSizes.at(i);
        IdScoringContext context;
        context.file = file;
        buildSegmentGroups(context);
        applyTitleGroupEvidence(context);
        QList<int> scores;
        for (const IdSegment *s : file->segments()) {
            scores.append(s->fieldScore(IdField::Title));
            // The flag has to go with the bonus: a part that got no title score must not be marked
            // as preferred.
            QCOMPARE(s->preferred, s->fieldScore(IdField::Title) != 0);
        }
        QCOMPARE(scores, titleScores);
    }

    void aSingleTitleOfThree()
    {
        // Without a second candidate a part shared by three files is a title all the same.
        QObject owner;
        IdAudioFile *file = segmentedFile("/Amber.mp3", {}, &owner);
        file->segments().first()->groupSize = 3;
        IdScoringContext context;
        context.file = file;
        buildSegmentGroups(context);
        applyTitleGroupEvidence(context);
        QCOMPARE(file->segments().first()->fieldScore(IdField::Title), 40);
    }

    void consultingThePoolWaitsForTheSecondPass()
    {
        QObject owner;
        IdAudioFile *file = segmentedFile("/Amber.mp3", {}, &owner);
        IdScoringContext context;
        context.file = file; // no pool: the first pass must not touch it
        buildSegmentGroups(context);
        consultTaggingPool(context);
        QCOMPARE(file->segmentGroups().first()->score(IdField::Artist), 0);
    }

    void neighboursThatAgreeAreLinked()
    {
        QObject owner;
        IdAudioFile *file = segmentedFile("/Amber Birch.mp3", {{int(TagItemType::Album), {"Cedar"}}}, &owner);
        IdString *string = file->stringList(1)->strings().first();
        const QList<IdWord *> words = string->words(); // Amber, ' ', Birch
        // The space goes to the first half, so the two segments cover the words without a gap and
        // the merged text can read "Amber Birch" again.
        auto *first = new IdSegment(string, words.mid(0, 2), file);
        auto *second = new IdSegment(string, words.mid(2), file);
        file->setSegments({first, second, segmentOf(file, 3)});
        // Equal title scores on both halves are what makes these neighbours agree.
        first->score(IdField::Title) = 40;
        second->score(IdField::Title) = 40;
        IdScoringContext context;
        context.file = file;
        buildSegmentGroups(context);
        QCOMPARE(file->segmentGroups().size(), 3);
        IdSegmentGroup *taker = file->segmentGroups().first();
        IdSegmentGroup *taken = file->segmentGroups().at(1);
        mergeLinkedSegmentGroups(context);
        QCOMPARE(file->segmentGroups().size(), 2);
        QCOMPARE(file->segmentGroups().first(), taker);
        // The group taken over leaves the file's list but stays reachable through next(), so it
        // must not be deleted by the merge.
        QCOMPARE(taker->next(), taken);
        QCOMPARE(taker->text(), QStringLiteral("Amber Birch"));
        QCOMPARE(file->segmentGroups().last()->segments().first()->sourceKind(), 3);

        // Nothing links any more: nothing is removed.
        mergeLinkedSegmentGroups(context);
        QCOMPARE(file->segmentGroups().size(), 2);
    }
};

// Needs no GUI application. The moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestIdGroupSteps)
#include "tst_idgroupsteps.moc"
