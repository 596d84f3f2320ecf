/*
 * Checks mapFieldsToGroups(), which assigns fields to the segment groups of a file by their scores
 * and derives values from the result. fileWithGroups() builds a file whose parts and scores are
 * fixed by the test, the mapping runs on an IdScoringContext that points to that file, and
 * describeValues() turns the outcome into one string. The tests for values and track counts run
 * the later pass, which fills the file's values. The last test runs the first pass, which leaves
 * them empty, keeps its results on the file and counts them in a pool.
 */
#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idfieldmapping.h"
#include "app/identification/idinterpretationresult.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idsegment.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtaggingpool.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idword.h"

#include "support_identification.h"

namespace {
// A file whose base name is cut into one segment per part ("|" between parts), each part in
// a group of its own with the scores given ("field:score" joined by ',').
IdAudioFile *fileWithGroups(const QString &parts, const QStringList &scores, QObject *owner)
{
    const QStringList texts = parts.split(u'|');
    IdAudioFile *file = idFiles({texts.join(QString())}, owner, {}, "/").first();
    IdString *string = file->stringList(1)->strings().first();
    const QList<IdWord *> words = string->words();
    QList<IdSegment *> segments;
    QList<IdSegmentGroup *> groups;
    qsizetype word = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QList<IdWord *> own;
        QString text;
        // Collects words until their joined text equals the part, so each "|" has to stand at a
        // word boundary. Otherwise the texts never match and this part takes all the remaining
        // words, leaving none for the next.
        while (text != texts.at(i) && word < words.size()) {
            own.append(words.at(word));
            text += words.at(word++)->text();
        }
        auto *segment = new IdSegment(string, own, file);
        for (const QString &entry : scores.value(i).split(u',', Qt::SkipEmptyParts))
            segment->score(entry.section(u':', 0, 0).toInt()) = entry.section(u':', 1).toInt();
        auto *group = new IdSegmentGroup(file);
        group->add(segment);
        segments.append(segment);
        groups.append(group);
    }
    file->setSegments(segments);
    file->setSegmentGroups(groups);
    return file;
}

// "field=value@confidence" for every identified value, ascending.
QString describeValues(const IdAudioFile *file)
{
    QStringList result;
    for (auto it = file->values().cbegin(); it != file->values().cend(); ++it) {
        const QString value = it.key() == IdField::Artist
            ? IdArtistName::fromVariant(it.value()).toString(false)
            : it.value().toString();
        const int confidence = file->valueConfidences().value(it.key());
        result.append(QStringLiteral("%1=%2@%3").arg(it.key()).arg(value).arg(confidence));
    }
    return result.join(u';');
}

void secondPass(IdAudioFile *file)
{
    IdScoringContext context;
    context.file = file;
    context.firstPass = false;
    mapFieldsToGroups(context);
}
} // namespace

// The last scoring step: fields to segment groups, values and their corrections.
class TestIdFieldMapping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void values_data()
    {
        QTest::addColumn<QString>("parts");
        // Field 1 is the artist, 2 the album, 3 the title, 4 the track number and 6 the disc
        // number. A score of -50 keeps a part away from a field.
        QTest::addColumn<QStringList>("scores");
        QTest::addColumn<QString>("expected");
        // The score decides the confidence behind the '@': 40 gives 3 and 20 gives 2. In rows
        // further down 30 still gives 3 and 10 gives 2.
        QTest::newRow("strong artist, weak title")
            << "Lumens - |Amber" << QStringList{"1:40,3:-20", "1:-20,3:20"} << "1=Lumens@3;3=Amber@2";
        QTest::newRow("-3 still takes a field") << "Amber" << QStringList{"3:-3"} << "3=Amber@1";
        QTest::newRow("-4 loses to no group") << "Amber" << QStringList{"3:-4"} << QString();
        // Artist on the second part and title on the first total 30 + 35 = 65, against 40 + 10 =
        // 50 the other way round, although 40 is the highest single score.
        QTest::newRow("the largest total, not the best single cell")
            << "Lumens - |Amber" << QStringList{"1:40,3:35", "1:30,3:10"} << "1=Amber@3;3=Lumens@3";
        QTest::newRow("a number field needs a number")
            << "Amber - |7" << QStringList{"4:40,3:-50", "4:45,3:-50"} << "4=7@3";
        // The hundreds become the disc and the rest the track. The disc is derived, not scored,
        // and so has confidence 0.
        QTest::newRow("105 is disc 1, track 5") << "105" << QStringList{"4:40"} << "4=5@3;6=1@0";
        // The track is still cut to 5, but the disc from its own part wins over the 1 that 105
        // would give.
        QTest::newRow("105 with a disc of its own")
            << "2 |105" << QStringList{"6:40,4:-50", "4:40,6:-50"} << "4=5@3;6=2@3";
        // Split like 105, this would give track 0, so the number is kept whole.
        QTest::newRow("100 stays") << "100" << QStringList{"4:40"} << "4=100@3";
        QTest::newRow("200 stays") << "200" << QStringList{"4:40"} << "4=200@3";
        QTest::newRow("album equal to the artist stays")
            << "Lumens - |Lumens" << QStringList{"1:40,2:-50", "1:-50,2:10"} << "1=Lumens@3;2=Lumens@2";
        QTest::newRow("album resembling a strong artist goes")
            << "Lumens - |Lumen" << QStringList{"1:40,2:-50", "1:-50,2:10"} << "1=Lumens@3";
        // Same texts as in the row above; only the artist's score falls from 40 to 20, and that is
        // enough to keep the album.
        QTest::newRow("album resembling a weak artist stays")
            << "Lumens - |Lumen" << QStringList{"1:20,2:-50", "1:-50,2:10"} << "1=Lumens@2;2=Lumen@2";
        QTest::newRow("strong album stays")
            << "Lumens - |Lumen" << QStringList{"1:40,2:-50", "1:-50,2:30"} << "1=Lumens@3;2=Lumen@3";
        QTest::newRow("little shared album beside strong artist and title goes")
            << "Lumens - |Quiet - |Amber"
            << QStringList{"1:40,2:-50,3:-50", "1:-50,2:10,3:-50", "1:-50,2:-50,3:40"}
            << "1=Lumens@3;3=Amber@3";
    }
    void values()
    {
        QFETCH(QString, parts);
        QFETCH(QStringList, scores);
        QFETCH(QString, expected);
        QObject owner;
        IdAudioFile *file = fileWithGroups(parts, scores, &owner);
        secondPass(file);
        QCOMPARE(describeValues(file), expected);
        QVERIFY(file->results().isEmpty()); // only the first pass keeps its results
    }

    void trackCountFromTheTrackNumbers_data()
    {
        QTest::addColumn<QString>("count"); // a count in the file name, or none
        QTest::addColumn<bool>("grouped");  // the file has segment groups
        QTest::addColumn<QString>("expected");
        QTest::newRow("no segment groups") << "12" << false << "5=11@0";
        QTest::newRow("a higher count stays") << "12" << true << "5=12@3";
        QTest::newRow("a lower count is replaced") << "9" << true << "5=11@0";
    }
    void trackCountFromTheTrackNumbers()
    {
        // The file's number word is one of a track-number sequence that runs up to 11.
        QFETCH(QString, count);
        QFETCH(bool, grouped);
        QFETCH(QString, expected);
        QObject owner;
        IdAudioFile *file = fileWithGroups(count, {"5:40"}, &owner);
        IdSegment *segment = file->segments().first();
        IdTrackNumberGroup group(&owner);
        // Both entries use the file's one word; what counts is their numbers, of which the
        // highest, 11, is compared with the count in the name.
        group.addEntry(new IdTrackNumberGroupEntry(segment->words().first(), 3));
        group.addEntry(new IdTrackNumberGroupEntry(segment->words().first(), 11));
        segment->group = &group;
        // Clearing the groups leaves the segment and its track number group in place, so the 12 is
        // not read as a count but the 11 is still found.
        if (!grouped)
            file->setSegmentGroups({});
        secondPass(file);
        QCOMPARE(describeValues(file), expected);
    }

    void theFirstPassCountsAndKeepsTheResults()
    {
        QObject owner;
        IdAudioFile *file = fileWithGroups("Lumens - |Quiet Hours", {"1:40,2:-50", "1:-50,2:20"}, &owner);
        IdTaggingPool pool;
        IdScoringContext context;
        context.file = file;
        context.pool = &pool;
        // `firstPass` is left at its initial value, and the pool has to be set because this pass
        // counts in it.
        mapFieldsToGroups(context);
        QVERIFY(file->values().isEmpty());
        QCOMPARE(file->results().keys(), (QList<int>{1, 2}));
        for (const IdInterpretationResult *result : file->results())
            QCOMPARE(result->parent(), file);
        QCOMPARE(file->results().value(2)->value().toString(), QStringLiteral("Quiet Hours"));
        // The artist's score of 40 is counted as strong and the album's 20 as weak, in line with
        // the confidences 3 and 2 in the rows above.
        const IdTaggingPoolItemEntry *artist = pool.entryFor(file->segmentGroups().at(0), 1);
        const IdTaggingPoolItemEntry *album = pool.entryFor(file->segmentGroups().at(1), 2);
        QVERIFY(artist && album);
        QCOMPARE(artist->strongCount, 1);
        QCOMPARE(album->weakCount, 1);
    }
};

QTEST_GUILESS_MAIN(TestIdFieldMapping)
#include "tst_idfieldmapping.moc"
