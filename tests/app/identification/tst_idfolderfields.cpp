/*
 * Checks how name parts of a path earn the fields artist, album and title: folder names through
 * applyFolderLevelEvidence and the parts of the base name through alignBaseNameFields. Paths
 * become tagged files, the files are cut into segments, and a scoring context pointing at one file
 * goes into the step. The steps return nothing, so the results are read back from the segments of
 * that file as field scores and preferred fields. Files of one track-number group share their
 * field orders through that group: a first pass counts them, dominantFieldPattern picks a clear
 * winner, and a later pass follows it.
 */
#include <QtTest>

#include "app/identification/idaudiofile.h"
#include "app/identification/identificationtextids.h"
#include "app/identification/idfolderlevelsteps.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idsegment.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "libcore/log/bufferedlogger.h"
#include "libtagging/model/tagitem.h"

#include "support_identification.h"
#include "support_idscoring.h"

namespace {
// The files' segments after stages 2 and 3, every file at the path with the artist values.
QList<IdAudioFile *> segmentedFiles(const QStringList &paths, const QStringList &artists, QObject *owner)
{
    QList<IdAudioFile *> files;
    for (const QString &path : paths) {
        QMap<int, QStringList> values;
        // Without artists the map stays empty, so the file carries no artist entry at all rather
        // than an entry with an empty list.
        if (!artists.isEmpty())
            values.insert(int(TagItemType::Artist), artists);
        files.append(idTaggedFile(path, values, owner));
    }
    segmentIdFiles(files, owner);
    return files;
}

// Keeps the order of file->segments(), on which the expected lists rely. The tests ask for kind 0
// to get folder names and for kind 1 to get the parts of the base name.
QList<IdSegment *> segmentsOfKind(const IdAudioFile *file, int kind)
{
    QList<IdSegment *> result;
    for (IdSegment *s : file->segments()) {
        if (s->sourceKind() == kind)
            result.append(s);
    }
    return result;
}

// "text:artist/album" for every folder-name segment, nearest folder first.
QStringList folderScores(const IdAudioFile *file)
{
    QStringList result;
    for (const IdSegment *s : segmentsOfKind(file, 0)) {
        // Each arg() fills the lowest marker still in the string, so the text goes in first and a
        // folder name in the test rows must not contain a percent marker itself.
        result.append(QStringLiteral("%1:%2/%3")
                          .arg(s->text().trimmed())
                          .arg(s->fieldScore(IdField::Artist))
                          .arg(s->fieldScore(IdField::Album)));
    }
    return result;
}
} // namespace

// The folder-level step and the step that gives the parts of the file base name their fields.
class TestIdFolderFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void folderLevels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<bool>("multipleArtists");
        QTest::addColumn<QStringList>("expected");
        // With no match the position decides by a single point: the nearest folder is the album,
        // the next one the artist, and a folder above both gets -30 for either field.
        QTest::newRow("nothing matches: album folder, artist folder, a level above")
            << "/Collection/Lumens/Quiet Hours/Amber.mp3" << QStringList() << false
            << QStringList{"Quiet Hours:0/1", "Lumens:1/0", "Collection:-30/-30"};
        // A match of the artist folder also lifts the album folder below it: both go from 1 to 33.
        // The next row has one more match and expects 30, so the score does not simply grow with
        // the number of matches.
        QTest::newRow("artist folder matches the tag and the file name")
            << "/Collection/Lumens/Quiet Hours/Lumens - Amber.mp3" << QStringList{"Lumens"} << false
            << QStringList{"Quiet Hours:0/33", "Lumens:33/0", "Collection:-30/-30"};
        QTest::newRow("three matches")
            << "/Collection/Lumens/Quiet Hours/Lumens - Amber Lumens.mp3" << QStringList{"Lumens", "Lumens"}
            << false << QStringList{"Quiet Hours:0/30", "Lumens:30/0", "Collection:-30/-30"};
        // Path and tag are those of the row with 33. The flag alone moves the artist folder to one
        // album point and takes the points from the nearest folder.
        QTest::newRow("several artists: never the artist")
            << "/Collection/Lumens/Quiet Hours/Lumens - Amber.mp3" << QStringList{"Lumens"} << true
            << QStringList{"Quiet Hours:0/0", "Lumens:0/1", "Collection:-30/-30"};
        // Here the second folder is treated like a level above, with -30 for both fields, where
        // one artist would have made it the artist folder.
        QTest::newRow("several artists, nothing matches")
            << "/Lumens/Quiet Hours/Amber.mp3" << QStringList() << true
            << QStringList{"Quiet Hours:0/1", "Lumens:-30/-30"};
        // A lone folder is taken as the artist, although the nearest of two folders would be the
        // album. One match leaves it at 1, far from the 33 of the rows above.
        QTest::newRow("one folder, matched once")
            << "/Lumens/Amber.mp3" << QStringList{"Lumens"} << false << QStringList{"Lumens:1/0"};
        QTest::newRow("one folder of two parts") << "/Lumens - Quiet Hours/Amber.mp3" << QStringList()
                                                 << false << QStringList{"Lumens:1/0", "Quiet Hours:0/1"};
        // A folder named as downloads and rips are names both; the folder above is no artist.
        QTest::newRow("artist and album with a year and a source tag, under another folder")
            << "/downloads/Pale Signal - Radio Dust (2016) [MP3 320]/01 - Slow Fire.mp3" << QStringList()
            << false
            << QStringList{"Pale Signal:1/0", "Radio Dust:0/1", "2016:0/0", "[MP3 320]:0/0",
                           "downloads:-30/-30"};
        // The year between the names gets no score and does not shift the order: the part before
        // it is the artist, the part after it the album.
        QTest::newRow("artist, year and album, under another folder")
            << "/rips/Moth Orchestra - 2001 - Night Shift/Track 01 - Seven Bridges.mp3" << QStringList()
            << false << QStringList{"Moth Orchestra:1/0", "2001:0/0", "Night Shift:0/1", "rips:-30/-30"};
        // The upper folder has the same text as the artist part, yet it gets -30, because the
        // lower folder already names both artist and album.
        QTest::newRow("artist and album under the artist's folder")
            << "/Lumens/Lumens - Quiet Hours/Amber.mp3" << QStringList() << false
            << QStringList{"Lumens:1/0", "Quiet Hours:0/1", "Lumens:-30/-30"};
        // A year in front is not taken for an artist, so the role stays free and the folder above
        // receives it.
        QTest::newRow("year and album under the artist's folder")
            << "/Lumens/2001 - Quiet Hours/Amber.mp3" << QStringList() << false
            << QStringList{"2001:0/0", "Quiet Hours:0/1", "Lumens:1/0"};
        // Two parts in a folder are not in every case artist and album. Here the first is the
        // album, the second stays at zero and the artist comes from the folder above.
        QTest::newRow("album and subtitle under the artist's folder")
            << "/Lumens/Quiet Hours - Live/Amber.mp3" << QStringList() << false
            << QStringList{"Quiet Hours:0/1", "Live:0/0", "Lumens:1/0"};
    }
    void folderLevels()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, artists);
        QFETCH(bool, multipleArtists);
        QFETCH(QStringList, expected);
        QObject owner;
        IdAudioFile *file = segmentedFiles({path}, artists, &owner).first();
        IdScoringContext context;
        context.file = file;
        context.multipleArtists = multipleArtists;
        // The step writes its scores to the segments of context.file, which is why the check reads
        // the file and not the context.
        applyFolderLevelEvidence(context);
        QCOMPARE(folderScores(file), expected);
    }

    // One segment that lies too deep stops the whole step: a single message is logged, and the two
    // ordinary folders also keep 0/0, where they would otherwise get 0/1 and 1/0.
    void aFolderBeyondThreeLevelsEndsTheStep()
    {
        QObject owner;
        IdAudioFile *file = segmentedFiles({"/Lumens/Quiet Hours/Amber.mp3"}, {}, &owner).first();
        IdStringList deeper({"One", "Two", "Three", "Four"}, 0, file);
        // Index 3 is the fourth level counted from zero, and the same 3 is expected as the
        // argument of the logged message.
        IdString *fourth = deeper.strings().at(3);
        auto *stray = new IdSegment(fourth, fourth->words(), file);
        // setSegments takes a complete list, so the present segments are repeated with the stray
        // one at the end. That puts "Four" last in the expected scores.
        file->setSegments(QList<IdSegment *>(file->segments()) << stray);
        // The logger is handed to nobody; its existence is enough to collect messages, so it has
        // to be created before the step runs.
        BufferedLogger log;
        IdScoringContext context;
        context.file = file;
        applyFolderLevelEvidence(context);
        QCOMPARE(log.messages().size(), 1);
        QCOMPARE(log.messages().first().code, FolderLevelTextId);
        QCOMPARE(log.messages().first().arguments, QVariantList{3});
        QCOMPARE(folderScores(file), (QStringList{"Quiet Hours:0/0", "Lumens:0/0", "Four:0/0"}));
    }

    // Fields are written as numbers: 1 is the artist, 2 the album and 3 the title. A field given
    // by position alone scores 2.
    void defaultFieldsOfTheFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("titleScore"); // given to the last part beforehand
        QTest::addColumn<bool>("multipleArtists");
        QTest::addColumn<QStringList>("expected"); // "text:field+score"
        QTest::newRow("artist, album, title") << "Lumens - Quiet Hours - Amber" << 0 << false
                                              << QStringList{"Lumens:1+2", "Quiet Hours:2+2", "Amber:3+2"};
        QTest::newRow("two parts: artist and title")
            << "Lumens - Amber" << 0 << false << QStringList{"Lumens:1+2", "Amber:3+2"};
        QTest::newRow("one part is the title") << "Amber" << 0 << false << QStringList{"Amber:3+2"};
        // The title keeps its 40 and gets no 2 on top, while the part before it still receives the
        // default for the artist.
        QTest::newRow("a marked title leaves artist and album")
            << "Lumens - Amber" << 40 << false << QStringList{"Lumens:1+2", "Amber:3+40"};
        QTest::newRow("several artists change nothing for less shared words")
            << "Lumens - Quiet Hours - Amber" << 0 << true
            << QStringList{"Lumens:1+2", "Quiet Hours:2+2", "Amber:3+2"};
    }
    void defaultFieldsOfTheFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, titleScore);
        QFETCH(bool, multipleArtists);
        QFETCH(QStringList, expected);
        QObject owner;
        IdAudioFile *file = segmentedFiles({"/" + name + ".mp3"}, {}, &owner).first();
        const QList<IdSegment *> words = segmentsOfKind(file, 1);
        if (titleScore != 0)
            words.last()->score(IdField::Title) = titleScore;
        IdScoringContext context;
        context.file = file;
        context.multipleArtists = multipleArtists;
        alignBaseNameFields(context);
        QStringList result;
        // The field number is read only after the part is known to be preferred, and the score
        // shown is the one for that very field.
        for (const IdSegment *s : words) {
            QVERIFY(s->preferred);
            result.append(QStringLiteral("%1:%2+%3")
                              .arg(trimSpacesAndDashes(s->text()))
                              .arg(s->preferredField)
                              .arg(s->fieldScore(s->preferredField)));
        }
        QCOMPARE(result, expected);
    }

    void widelySharedWordsTakeArtistThenAlbum()
    {
        // Shared by many files: the first such word is the artist, the second the album.
        QObject owner;
        IdAudioFile *file = segmentedFiles({"/Lumens - Quiet Hours - Amber.mp3"}, {}, &owner).first();
        const QList<IdSegment *> words = segmentsOfKind(file, 1);
        QCOMPARE(words.size(), 3);
        // Only one file is loaded, so the wide sharing is set by hand. The result 1, 2, 3 equals
        // the default order; the second half of the test is the one that tells the rules apart.
        words.at(0)->groupSize = 9;
        words.at(1)->groupSize = 9;
        IdScoringContext context;
        context.file = file;
        alignBaseNameFields(context);
        QCOMPARE(words.at(0)->preferredField, 1);
        QCOMPARE(words.at(1)->preferredField, 2);
        QCOMPARE(words.at(2)->preferredField, 3);

        // With several artists a widely shared word is the album.
        for (IdSegment *s : words)
            s->reset();
        // Only the second word is narrowed again, so the first is the one widely shared word. It
        // becomes the album and pushes the artist to second place.
        words.at(1)->groupSize = 1;
        context.multipleArtists = true;
        alignBaseNameFields(context);
        QCOMPARE(words.at(0)->preferredField, 2);
        QCOMPARE(words.at(1)->preferredField, 1);
        QCOMPARE(words.at(2)->preferredField, 3);
    }

    // The rows mark out two conditions. Counts of 7 and 2 win with a lead of five, while 6 and 2
    // fail with a lead of four. Counts of 20 and 5 fail despite a lead of fifteen, because the
    // runner-up is too strong.
    void dominantPattern_data()
    {
        QTest::addColumn<QList<int>>("counts"); // of the patterns {1,3}, {2,3}, {3}, in turn
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one pattern is none") << QList<int>{9} << QList<int>();
        QTest::newRow("clear winner") << QList<int>{7, 2} << QList<int>{1, 3};
        QTest::newRow("later clear winner") << QList<int>{1, 6, 1} << QList<int>{2, 3};
        QTest::newRow("lead of four is not enough") << QList<int>{6, 2} << QList<int>();
        QTest::newRow("runner-up of five") << QList<int>{20, 5} << QList<int>();
        QTest::newRow("tie") << QList<int>{3, 3} << QList<int>();
    }
    void dominantPattern()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, expected);
        const QList<QList<int>> patterns{{1, 3}, {2, 3}, {3}};
        IdTrackNumberGroup group;
        // Counts are matched to patterns by position and may be fewer: {7, 2} records {1,3} seven
        // times and {2,3} twice, and {3} is absent.
        for (qsizetype i = 0; i < counts.size(); ++i)
            group.fieldPatterns.append({patterns.at(i), counts.at(i)});
        QCOMPARE(dominantFieldPattern(&group), expected);
    }

    // Three files run through the step one after another and share one group, so their orders add
    // up there. The context is left in its default state, which is the first pass.
    void firstPassRecordsTheFieldOrder()
    {
        QObject owner;
        IdTrackNumberGroup group;
        for (const QString &name : {"Lumens - Amber", "Lumens - Birch", "Amber"}) {
            IdAudioFile *file = segmentedFiles({"/" + name + ".mp3"}, {}, &owner).first();
            IdScoringContext context;
            context.file = file;
            context.trackSegment = file->segments().first();
            // The step reaches the group only through the track segment. These names hold no
            // number, so the first segment stands in for it and is tied to the group by hand.
            context.trackSegment->group = &group;
            alignBaseNameFields(context);
        }
        // A repeated order raises the count of its entry instead of adding another: two names with
        // artist and title give {1,3} twice, the lone title gives {3} once.
        QCOMPARE(group.fieldPatterns.size(), 2);
        QCOMPARE(group.fieldPatterns.at(0).pattern, (QList<int>{1, 3}));
        QCOMPARE(group.fieldPatterns.at(0).count, 2);
        QCOMPARE(group.fieldPatterns.at(1).pattern, QList<int>{3});
        QCOMPARE(group.fieldPatterns.at(1).count, 1);
    }

    void secondPassFollowsTheDominantOrder_data()
    {
        QTest::addColumn<QList<int>>("pattern");  // dominant, 7 files against 1
        QTest::addColumn<bool>("titleMarked");    // the last part is marked as the title
        QTest::addColumn<QList<int>>("expected"); // fields of the parts
        // By position alone two parts would be artist and title. The expected album therefore
        // shows that the order stored in the group has been used.
        QTest::newRow("album then title") << QList<int>{2, 3} << true << QList<int>{2, 3};
        QTest::newRow("artist then title") << QList<int>{1, 3} << true << QList<int>{1, 3};
        // The pattern has fewer fields than the name has parts, so its last field, the title, is
        // repeated for the third part.
        QTest::newRow("two fields for three parts widen at the title")
            << QList<int>{1, 3} << false << QList<int>{1, 3, 3};
        // The pattern is longer than the name, and the middle field is the one dropped, so artist
        // and title stay at the two ends.
        QTest::newRow("three fields for two parts lose the album")
            << QList<int>{1, 2, 3} << true << QList<int>{1, 3};
    }
    void secondPassFollowsTheDominantOrder()
    {
        QFETCH(QList<int>, pattern);
        QFETCH(bool, titleMarked);
        QFETCH(QList<int>, expected);
        QObject owner;
        // The length of the expected list picks the name, so a row with three fields tests three
        // parts and the others test two.
        const QString name = expected.size() == 3 ? "Lumens - Quiet Hours - Amber" : "Lumens - Amber";
        IdAudioFile *file = segmentedFiles({"/" + name + ".mp3"}, {}, &owner).first();
        const QList<IdSegment *> words = segmentsOfKind(file, 1);
        if (titleMarked)
            words.last()->score(IdField::Title) = 40;
        IdTrackNumberGroup group;
        // The second entry is needed, since a single pattern is never dominant. With 7 against 1
        // the lead is six and the runner-up is small, so the row's pattern wins.
        group.fieldPatterns = {{pattern, 7}, {{3}, 1}};
        IdScoringContext context;
        context.file = file;
        context.firstPass = false;
        context.trackSegment = words.first();
        words.first()->group = &group;
        alignBaseNameFields(context);
        QList<int> fields;
        // A part left without a preference shows up as 0, which no row expects, so it fails the
        // comparison.
        for (const IdSegment *s : words)
            fields.append(s->preferred ? s->preferredField : 0);
        QCOMPARE(fields, expected);
        QCOMPARE(group.fieldPatterns.size(), 2); // the second pass records nothing
    }
};

// The guiless main starts no graphical application, so the tests run without a display. The moc
// file has to follow because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestIdFolderFields)
#include "tst_idfolderfields.moc"
