/*
 * Checks the scoring steps that give each segment of an audio file's texts its points per field.
 * The helpers at the top build files from made-up paths and tags, then either let segmentIdFiles
 * cut them or cut them by hand with chosen categories and group sizes. A test puts the segments
 * into the file, makes a context, runs one step or the whole chain, and compares the scores or the
 * context's values. Qt Test runs a test once per row of the function with the same name plus
 * "_data". Expected scores are exact numbers, so a changed weight in a step shows up here.
 */
#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idbasicevidence.h"
#include "app/identification/idgroup.h"
#include "app/identification/idinterpretationresult.h"
#include "app/identification/idnumberevidence.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idscoringgroupcache.h"
#include "app/identification/idsegment.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idversionitem.h"
#include "app/identification/idword.h"
#include "app/services/builddate.h"
#include "libtagging/model/tagitem.h"

#include "support_identification.h"
#include "support_idscoring.h"

namespace {
using Values = QMap<int, QStringList>;
using Marks = QList<QPair<int, int>>;

// A segment over the words numbered first to last (all words, separators included) of the
// string, which take the category and the group size.
IdSegment *cut(IdString *string, int first, int last, int category = IdWordCategory::PlainWord,
               int groupSize = 1)
{
    // Separators count in the numbering. "Night Songs" has the words 0 "Night", 1 " " and 2
    // "Songs", so the whole name is first 0, last 2, and the second real word is at 2, not 1.
    const QList<IdWord *> all = string->words();
    const QList<IdWord *> words = all.mid(first, last - first + 1);
    // The marks are written to the string's own word objects before the segment is built from
    // them. A later cut over the same words therefore overwrites their category and group size.
    for (IdWord *word : words) {
        word->category = category;
        word->groupSize = groupSize;
    }
    return new IdSegment(string, words, string->audioFile());
}

// The index picks one value of a tag that has several, as versionEvidence does with its two
// titles. It must exist, since QList::at does no fallback.
IdString *stringOf(const IdAudioFile *file, int kind, int index = 0)
{
    return file->stringList(kind)->strings().at(index);
}

// One segment per word of the base name, with these categories and group sizes.
QList<IdSegment *> nameWords(IdAudioFile *file, const QList<QPair<int, int>> &marks)
{
    QList<IdSegment *> segments;
    IdString *name = stringOf(file, 1);
    const QList<IdWord *> all = name->words();
    int next = 0;
    // Separators use up no mark, so the nth mark goes to the nth real word. The loop ends when
    // either side runs out: two marks on "Alpha Bravo Charlie" give two segments and leave
    // "Charlie" without one.
    for (qsizetype k = 0; k < all.size() && next < marks.size(); ++k) {
        if (all.at(k)->kind() != IdWordKind::Word)
            continue;
        segments.append(cut(name, int(k), int(k), marks.at(next).first, marks.at(next).second));
        ++next;
    }
    return segments;
}

// Returns a complete file path rather than a folder: "01 - Alpha" becomes "/music/Lumens/Night
// Songs/01 - Alpha.mp3". The nearest folder is thus "Night Songs" for files made through it.
QString albumFolder(const QString &name)
{
    return "/music/Lumens/Night Songs/" + name + ".mp3";
}

// An album of numbered files "NN - Title", of which the first `tagged` have artist, album
// and title tags.
QList<IdAudioFile *> numberedAlbum(int count, int tagged, QObject *owner)
{
    QList<IdAudioFile *> files;
    const QStringList titles{"Alpha", "Bravo", "Charlie", "Delta",   "Echo", "Foxtrot",
                             "Golf",  "Hotel", "India",   "Juliett", "Kilo", "Lima"};
    // Titles start again after the twelfth, so a larger count would give files that share a title.
    // The modulo keeps the index in range for both the tag and the name.
    for (int i = 0; i < count; ++i) {
        Values values;
        if (i < tagged)
            values = {{int(TagItemType::Artist), {"Lumens"}},
                      {int(TagItemType::Album), {"Night Songs"}},
                      {int(TagItemType::Title), {titles.at(i % titles.size())}}};
        // The number is padded to two digits, so i = 0 gives "01 - Alpha" and i = 9 gives "10 -
        // Juliett". The title in the name is the one in the tag.
        files.append(idTaggedFile(albumFolder(QStringLiteral("%1 - %2")
                                                  .arg(i + 1, 2, 10, QLatin1Char('0'))
                                                  .arg(titles.at(i % titles.size()))),
                                  values, owner));
    }
    // The files are segmented in one call, because group sizes tell how many files share a
    // pattern. tagCoverageOfTheTrackGroup relies on this when it expects the number's group size
    // to equal the file count.
    segmentIdFiles(files, owner);
    return files;
}

// Runs the steps that fill the context, in the order the tests depend on. Scores are cleared
// first, so a file can go through several contexts without adding up old points. The track-number
// segment is looked up before coverage and artists, which are judged over its group. Evidence
// steps such as applySourceEvidence come after this.
void runContextSteps(IdScoringContext &context)
{
    resetSegmentScores(context);
    computeTitleShareOffset(context);
    findTrackNumberSegment(context);
    computeTagCoverage(context);
    detectMultipleArtists(context);
}

IdAudioFile *nameFile(const QString &baseName, QObject *owner, const Values &values = {})
{
    return idTaggedFile(albumFolder(baseName), values, owner);
}
// A file whose text of the kind (0 folder, 1 base name, 2 artist, 5 track number, 6 disc
// number, 7 release date) is the text.
IdAudioFile *fileWithText(int kind, const QString &text, QObject *owner)
{
    // Maps the text kinds that live in tags to their tag item. Kinds 0 and 1 are missing because
    // their text goes into the path. A kind that is in neither place, such as 4, would give a file
    // that does not contain the text at all.
    static const QHash<int, int> itemTypes{{2, int(TagItemType::Artist)},
                                           {5, int(TagItemType::TrackNumber)},
                                           {6, int(TagItemType::DiscNumber)},
                                           {7, int(TagItemType::ReleaseDate)}};
    // Exactly one part of the path takes the text, and the other parts keep neutral names. For
    // kind 0 the text becomes the nearest folder, as in "/music/Night Songs (1999)/Song.mp3".
    const QString folder = kind == 0 ? "/music/" + text : QStringLiteral("/music/Folder");
    const QString name = kind == 1 ? text : QStringLiteral("Song");
    Values values;
    if (itemTypes.contains(kind))
        values.insert(itemTypes.value(kind), {text});
    return idTaggedFile(folder + "/" + name + ".mp3", values, owner);
}

// Keeps the order of the segments, so that albumNeighbours can compare the result position by
// position with its row.
QList<int> albumScores(const QList<IdSegment *> &segments)
{
    QList<int> scores;
    for (IdSegment *s : segments)
        scores.append(s->score(IdField::Album));
    return scores;
}
} // namespace

// The scoring steps that fill a file's context and add the basic and the number evidence.
class TestIdScoringSteps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }
    // Runs after each test row. plainNumbers moves the current date to the year of its row, and
    // without this reset the tests after it would judge years against that date.
    void cleanup() { setCurrentDateForTesting(QDate(2026, 6, 1)); }

    void tagCoverageOfTheTrackGroup_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("tagged");
        QTest::addColumn<int>("coverage");
        QTest::newRow("all of ten") << 10 << 10 << 45;
        QTest::newRow("none of ten") << 10 << 0 << 1;
        QTest::newRow("half of ten") << 10 << 5 << 27; // 88 * 8 / 10 = 70
        // Four files with one tagged expect the same 45 as ten fully tagged ones, so in a group
        // this small the missing tags do not lower the coverage.
        QTest::newRow("one of four") << 4 << 1 << 45;
    }
    void tagCoverageOfTheTrackGroup()
    {
        QFETCH(int, files);
        QFETCH(int, tagged);
        QFETCH(int, coverage);
        QObject owner;
        const QList<IdAudioFile *> album = numberedAlbum(files, tagged, &owner);
        // The last file is the one without tags whenever fewer than all are tagged. In the row
        // "half of ten" it still expects 27, which shows that coverage belongs to the group and
        // not to the file being scored.
        IdScoringContext context = idScoringContext(album.last(), album);
        runContextSteps(context);
        QVERIFY(context.trackSegment);
        QCOMPARE(context.trackSegment->sourceKind(), 1); // the name's number comes first
        QCOMPARE(context.trackSegment->groupSize, files);
        // numberedAlbum writes artist, album and title together or not at all, so the three
        // coverages must agree and their average is the same number.
        QCOMPARE(context.artistCoverage, coverage);
        QCOMPARE(context.albumCoverage, coverage);
        QCOMPARE(context.titleCoverage, coverage);
        QCOMPARE(context.averageCoverage, coverage);
    }

    void noTrackGroup()
    {
        QObject owner;
        IdAudioFile *file = nameFile("Alpha", &owner);
        segmentIdFiles({file}, &owner);
        IdScoringContext context = idScoringContext(file, {file});
        // Set to true beforehand to prove that the steps write false. A step that merely left the
        // value alone would pass with a fresh context but fail here.
        context.multipleArtists = true;
        runContextSteps(context);
        QVERIFY(!context.trackSegment);
        // Without a track group there are no files to count over, and the coverage takes 45, the
        // value a fully tagged group gets.
        QCOMPARE(context.averageCoverage, 45);
        QVERIFY(!context.multipleArtists);
        // Without a track-number segment the album step leaves the scores alone.
        applyAlbumShareEvidence(context);
        for (const IdSegment *s : file->segments())
            QVERIFY(s->scores().isEmpty());
    }

    // A run's cache gives every file what walking its group gives, in both passes.
    void groupCacheEqualsWalking()
    {
        QObject owner;
        // Half of the six files are tagged, so the coverage depends on counting the group. The
        // files carry the numbers 01 to 06, while the second folder repeats 01 to 04.
        QList<IdAudioFile *> files = numberedAlbum(6, 3, &owner);
        // A compilation in a second folder: "Night Songs - NN - Artist - Title".
        const QStringList artists{"Lumens", "Quiet Hours", "Lumens", "Echo Park"};
        QList<IdAudioFile *> second;
        for (int i = 0; i < artists.size(); ++i)
            second.append(idTaggedFile(QStringLiteral("/music/Mix/Night Songs - %1 - %2 - Song %3.mp3")
                                           .arg(i + 1, 2, 10, QLatin1Char('0'))
                                           .arg(artists.at(i))
                                           .arg(QChar(u'A' + i)),
                                       {}, &owner));
        // Each folder is segmented in a call of its own, and the contexts below then get the ten
        // files together. The steps have to find the right group among them.
        segmentIdFiles(second, &owner);
        // First-pass artists for the second pass's test.
        for (int i = 0; i < second.size(); ++i)
            second.at(i)->setResults(
                {{1, new IdInterpretationResult(nullptr, IdArtistName(artists.at(i)).toVariant())}});
        files += second;
        // One cache serves both folders and both passes. If a value kept for one group or pass
        // were handed to another, the cached context would differ from the plain one.
        IdScoringGroupCache cache;
        for (const bool firstPass : {true, false}) {
            for (IdAudioFile *file : std::as_const(files)) {
                IdScoringContext plain = idScoringContext(file, files, firstPass);
                // Copied before any step has run, so the two contexts differ in nothing but the
                // cache. Both point to the same file, and the reset at the start of
                // runContextSteps keeps the first run's scores out of the second.
                IdScoringContext cached = plain;
                cached.groupCache = &cache;
                runContextSteps(plain);
                runContextSteps(cached);
                QCOMPARE(cached.averageCoverage, plain.averageCoverage);
                QCOMPARE(cached.artistCoverage, plain.artistCoverage);
                QCOMPARE(cached.multipleArtists, plain.multipleArtists);
            }
        }
        // Equal results could also come from two contexts that both found nothing. This makes sure
        // that the compilation really has a track segment and several artists when the cache is
        // used.
        IdScoringContext context = idScoringContext(second.first(), files, false);
        context.groupCache = &cache;
        runContextSteps(context);
        QVERIFY(context.trackSegment);
        QVERIFY(context.multipleArtists);
    }

    void titleShareOffset_data()
    {
        QTest::addColumn<Marks>("words"); // category and group size per name word
        QTest::addColumn<int>("offset");
        using W = QList<QPair<int, int>>;
        // The offset is one more than the smallest group size of the plain words, as long as that
        // size is 3 to 6 in these rows: sizes 5, 3 and 4 give 3 + 1 = 4, and sizes 9 and 6 give 7.
        QTest::newRow("smallest 3") << W{{1, 5}, {1, 3}, {1, 4}} << 4;
        QTest::newRow("smallest 6") << W{{1, 9}, {1, 6}} << 7;
        // Sizes outside that range fall back to 1: a smallest size of 7 here, and a size of 2 in
        // the next row.
        QTest::newRow("smallest 7") << W{{1, 9}, {1, 7}} << 1;
        QTest::newRow("a rare word") << W{{1, 5}, {1, 2}, {1, 3}} << 1;
        // The word of category 13 turns the offset back to 1, although the plain word's size of 3
        // would give 4 by itself.
        QTest::newRow("not a title") << W{{1, 3}, {13, 5}} << 1;
        QTest::newRow("no plain word") << W{{3, 5}} << 1;
    }
    void titleShareOffset()
    {
        QFETCH(Marks, words);
        QFETCH(int, offset);
        QObject owner;
        IdAudioFile *file = nameFile("Alpha Bravo Charlie", &owner);
        // The group sizes come from the row and not from comparing files, so a context with a
        // single file is enough to play a shared word.
        file->setSegments(nameWords(file, words));
        IdScoringContext context = idScoringContext(file, {file});
        computeTitleShareOffset(context);
        QCOMPARE(context.titleShareOffset, offset);
    }

    void folderNameEvidence()
    {
        QObject owner;
        IdAudioFile *file = nameFile("Alpha", &owner);
        // String 0 of the folder kind is the nearest folder, "Night Songs", not "Lumens" or
        // "music" further up the path. The text check below guards this assumption.
        file->setSegments({cut(stringOf(file, 0), 0, 2, IdWordCategory::PlainWord, 1)});
        IdSegment *folder = file->segments().first();
        QCOMPARE(folder->text(), QStringLiteral("Night Songs"));
        IdScoringContext context = idScoringContext(file, {file});
        // Artist and album are the fields where these two context values matter. With both at 0
        // the folder loses 17, and with 900 and 750 the loss shrinks to 2.
        context.poolWeight = 0;
        context.sharingTimesTen = 0;
        applySourceEvidence(context);
        QCOMPARE(folder->score(IdField::Artist), -17);
        QCOMPARE(folder->score(IdField::Album), -17);
        QCOMPARE(folder->score(IdField::Title), -50);
        QCOMPARE(folder->score(IdField::TrackNumber), -50);

        // Removes the points of the first round. Otherwise the second round would start from -17
        // and the expected -2 could not be compared.
        folder->reset();
        context.poolWeight = 900;
        context.sharingTimesTen = 750;
        applySourceEvidence(context);
        QCOMPARE(folder->score(IdField::Artist), -2);
        QCOMPARE(folder->score(IdField::Album), -2);
    }

    void fileNameEvidence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Marks>("words");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<int>>("titles");  // title score per word
        QTest::addColumn<QList<int>>("artists"); // artist score per word
        using W = QList<QPair<int, int>>;
        using S = QList<int>;
        // A shared word (5 files) loses 9 per file beyond the offset; the rarest word gains the
        // title bonus, 40 when the next is clearly more shared.
        QTest::newRow("shared word, offset 1")
            << "Lumens Alpha" << W{{1, 5}, {1, 1}} << 1 << S{-36, 40} << S{0, 0};
        // The loss is 9 * (group size - offset). With offset 4 the word shared by 5 files loses 9
        // * 1 = 9, where the row above with offset 1 loses 9 * 4 = 36.
        QTest::newRow("shared word, offset 4")
            << "Lumens Alpha" << W{{1, 5}, {1, 1}} << 4 << S{-9, 40} << S{0, 0};
        // A number at the start of the name loses 50 as artist and gets no title points, and the
        // bonus of 40 goes to the word after it. The next row has the number behind the word,
        // where the artist loss does not apply.
        QTest::newRow("leading number") << "01 Alpha" << W{{1, 1}, {1, 1}} << 1 << S{0, 40} << S{-50, 0};
        QTest::newRow("number after a word") << "Alpha 01" << W{{1, 1}, {1, 1}} << 1 << S{40, 0} << S{0, 0};
        // The number is the rarest word by far, yet it gets 10 and not 40, since a bare number is
        // a weak title. "Lumens" loses 9 * (9 - 1) = 72.
        QTest::newRow("rarest word is a number: at most 10")
            << "Lumens 01" << W{{1, 9}, {1, 1}} << 1 << S{-72, 10} << S{0, 0};
        // Sizes 1 and 2 are too close to tell which word is the title, so neither gets the bonus.
        // The word of size 2 stays at 0 as well, although it lies one above the offset.
        QTest::newRow("two rare words, no bonus")
            << "Alpha Bravo" << W{{1, 1}, {1, 2}} << 1 << S{0, 0} << S{0, 0};
        // The second word loses 9 * (4 - 1) = 27 and gets no bonus, even though it is less shared
        // than the first.
        QTest::newRow("rarest of 4 alone")
            << "Lumens Alpha" << W{{13, 9}, {1, 4}} << 1 << S{-72, -27} << S{0, 0};
        // The sum is written out to show both parts: size 3 loses 9 * 2 = 18 and wins a bonus of
        // 18, which is smaller than the 40 for a word found in one file. Size 6 loses 9 * 5 = 45.
        QTest::newRow("3 against 6") << "Alpha Bravo" << W{{1, 3}, {1, 6}} << 1 << S{-18 + 18, -45}
                                     << S{0, 0};
        // The word shared by 12 files gets 5 as artist on top of its title loss of 9 * 11 = 99.
        // The middle word, shared by 4, gets no artist points.
        QTest::newRow("most shared is the artist")
            << "Lumens Night Alpha" << W{{1, 12}, {1, 4}, {1, 1}} << 1 << S{-99, -27, 40} << S{5, 0, 0};
    }
    void fileNameEvidence()
    {
        QFETCH(QString, name);
        QFETCH(Marks, words);
        QFETCH(int, offset);
        QFETCH(QList<int>, titles);
        QFETCH(QList<int>, artists);
        QObject owner;
        IdAudioFile *file = nameFile(name, &owner);
        file->setSegments(nameWords(file, words));
        IdScoringContext context = idScoringContext(file, {file});
        // Set by hand, without computeTitleShareOffset, so that a row can pair an offset with
        // group sizes that the step itself would not give.
        context.titleShareOffset = offset;
        applySourceEvidence(context);
        // Scores are collected first and compared as lists, so a failure is reported with its
        // position in the name.
        QList<int> titleScores;
        QList<int> artistScores;
        for (IdSegment *s : file->segments()) {
            titleScores.append(s->score(IdField::Title));
            artistScores.append(s->score(IdField::Artist));
        }
        QCOMPARE(titleScores, titles);
        QCOMPARE(artistScores, artists);
    }

    void tagEvidence()
    {
        QObject owner;
        IdAudioFile *file = nameFile("Alpha", &owner,
                                     {{int(TagItemType::Artist), {"Lumens"}},
                                      {int(TagItemType::Title), {"Alpha"}},
                                      {int(TagItemType::TrackNumber), {"3"}}});
        IdSegment *artist = cut(stringOf(file, 2), 0, 0, IdWordCategory::PlainWord, 7);
        IdSegment *title = cut(stringOf(file, 4), 0, 0);
        IdSegment *track = cut(stringOf(file, 5), 0, 0);
        file->setSegments({artist, title, track});
        IdScoringContext context = idScoringContext(file, {file});
        // Three different coverages show which one a tag uses: the artist tag takes 20 and the
        // title tag 30. The track number has no coverage of its own and takes the average, 25.
        context.artistCoverage = 20;
        context.titleCoverage = 30;
        context.averageCoverage = 25;
        applySourceEvidence(context);
        QCOMPARE(artist->score(IdField::Artist), 20);
        // The loss per file is the same as for words of the name: 9 * (7 - 1) = 54.
        QCOMPARE(artist->score(IdField::Title), -54); // shared by 7 files
        QCOMPARE(artist->score(IdField::TrackNumber), -6);
        QCOMPARE(title->score(IdField::Title), 30);
        QCOMPARE(track->score(IdField::TrackNumber), 25);
        QCOMPARE(track->score(IdField::Artist), -50);
    }

    void versionEvidence()
    {
        QObject owner;
        // One title tag with two values, so the kind has two strings: index 0 has a version part
        // inside a longer text, and index 1 is nothing but a version word.
        IdAudioFile *file =
            nameFile("Alpha", &owner, {{int(TagItemType::Title), {"Alpha feat Bravo", "Remix"}}});
        IdSegment *featuring = cut(stringOf(file, 4, 0), 0, 4);
        IdSegment *only = cut(stringOf(file, 4, 1), 0, 0);
        file->setSegments({featuring, only});
        // Checks the precondition: without a recognised version part the step would have nothing
        // to score in this segment.
        QVERIFY(featuring->versionItem()->hasVersion());
        IdScoringContext context = idScoringContext(file, {file});
        applyVersionEvidence(context);
        // The words after "feat" name an artist, so the version item suggests that field. It gets
        // 5 points, and the title is neither raised nor lowered.
        QCOMPARE(featuring->versionItem()->suggestedField(), int(IdField::Artist));
        QCOMPARE(featuring->score(IdField::Artist), 5);
        QCOMPARE(featuring->score(IdField::Title), 0);
        // A text that is just a version word cannot stand for a field by itself. The loss sits in
        // the base score, and Title shows the same -150 though the step has nothing to say about
        // titles in particular.
        QCOMPARE(only->score(IdField::Title), -150);
        QCOMPARE(only->baseScore(), -150);
    }

    void albumShareEvidence_data()
    {
        QTest::addColumn<bool>("multipleArtists");
        QTest::addColumn<QList<int>>("sizes"); // group sizes of the name words; the track group has 12
        QTest::addColumn<QList<int>>("albums");
        using S = QList<int>;
        // The expected loss is the squared distance to the track group's size of 12: size 12 gives
        // 0, and size 11 gives 1 * 1 = 1.
        QTest::newRow("shared by all") << false << S{12, 11} << S{0, -1};
        // Size 9 gives 3 * 3 = 9. Size 1 would give 11 * 11 = 121, but the loss stops at 100.
        QTest::newRow("far fewer") << false << S{9, 1} << S{-9, -100};
        // With several artists, a single word shared by nearly the whole group is probably the
        // album and gains 30: 30 - 2 * 2 = 26 for size 10.
        QTest::newRow("compilation, one nearly shared") << true << S{10, 1} << S{26, -100};
        // Two such words leave open which is the album, so the bonus is not given and the plain
        // losses remain: 2 * 2 = 4 for size 10, and 0 for size 12.
        QTest::newRow("compilation, two nearly shared") << true << S{10, 12} << S{-4, 0};
    }
    void albumShareEvidence()
    {
        QFETCH(bool, multipleArtists);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, albums);
        QObject owner;
        IdAudioFile *file = nameFile("01 Alpha Bravo", &owner);
        // The number comes first with the track group's size of 12, and the row's sizes go to
        // "Alpha" and "Bravo". The first segment then serves as the context's track segment.
        QList<IdSegment *> segments = nameWords(file, {{3, 12}, {1, sizes.at(0)}, {1, sizes.at(1)}});
        IdSegment *folder = cut(stringOf(file, 0), 0, 2, IdWordCategory::PlainWord, 1);
        file->setSegments(segments + QList<IdSegment *>{folder});
        IdScoringContext context = idScoringContext(file, {file});
        context.trackSegment = segments.first();
        context.multipleArtists = multipleArtists;
        applyAlbumShareEvidence(context);
        QCOMPARE(QList<int>({segments.at(1)->score(IdField::Album), segments.at(2)->score(IdField::Album)}),
                 albums);
        // The folder has group size 1 and would lose 100 if it were treated like a word of the
        // name. The step has to leave segments of other kinds untouched.
        QVERIFY(folder->scores().isEmpty());
    }

    void categoryAndTextPenalties()
    {
        QObject owner;
        // The words are 0 "Alpha", 1 " ", 2 "-", 3 " " and 4 "Disc", which is why the cuts below
        // use 0, 2 and 4.
        IdAudioFile *file = nameFile("Alpha - Disc", &owner);
        QList<IdSegment *> segments{cut(stringOf(file, 1), 0, 0), cut(stringOf(file, 1), 2, 2),
                                    cut(stringOf(file, 1), 4, 4, IdWordCategory::DiscKeyword)};
        // Starting points for an ordinary word and for a keyword. The first must keep its 40, and
        // the second must lose 69 from it, 40 - 69 = -29, which shows that the penalty is added to
        // earlier evidence and does not replace it.
        segments.at(0)->score(IdField::Title) = 40;
        segments.at(2)->score(IdField::Title) = 40;
        file->setSegments(segments);
        IdScoringContext context = idScoringContext(file, {file});
        applyCategoryAndTextPenalties(context);
        QCOMPARE(segments.at(0)->score(IdField::Title), 40);
        QCOMPARE(segments.at(1)->text(), QStringLiteral("-"));
        // A segment without letters or digits loses a little in its base score, so the loss is not
        // tied to one field.
        QCOMPARE(segments.at(1)->baseScore(), -3);
        QCOMPARE(segments.at(2)->score(IdField::Title), -29);
    }

    void titleTagEvidence_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // group sizes of the title tag's words
        QTest::addColumn<QList<int>>("artists");
        QTest::addColumn<QList<int>>("albums");
        using S = QList<int>;
        // With three rare words the first gets 3 as artist and the second 3 as album, which leaves
        // the last as the title, as in "Artist Album Title".
        QTest::newRow("three rare") << S{1, 1, 1} << S{3, 0, 0} << S{0, 3, 0};
        // Size 2 still counts as rare. With two words there is room for an artist and a title but
        // not for an album.
        QTest::newRow("two rare: the first only") << S{1, 2} << S{3, 0} << S{0, 0};
        QTest::newRow("one rare") << S{1} << S{0} << S{0};
        // A shared word is a better artist than a rare one. In the next row the words of sizes 5
        // and 4 become artist and album, and the rare word between them is passed over.
        QTest::newRow("one shared") << S{5, 1} << S{3, 0} << S{0, 0};
        QTest::newRow("two shared") << S{5, 1, 4} << S{3, 0, 0} << S{0, 0, 3};
    }
    void titleTagEvidence()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, artists);
        QFETCH(QList<int>, albums);
        QObject owner;
        IdAudioFile *file = nameFile("Alpha", &owner, {{int(TagItemType::Title), {"Alpha Bravo Charlie"}}});
        QList<IdSegment *> segments;
        for (int i = 0; i < sizes.size(); ++i)
            segments.append(cut(stringOf(file, 4), 2 * i, 2 * i, IdWordCategory::PlainWord, sizes.at(i)));
        // A number in the title takes no part.
        IdSegment *number = cut(stringOf(file, 4), 4, 4);
        // Word 4 is free only when the row has fewer than three sizes. The segment counts as a
        // number because of its track-number score, not its text "Charlie". If it took part, the
        // row "two rare" would have three candidates and its second word would get album points.
        if (sizes.size() < 3) {
            number->score(IdField::TrackNumber) = 5;
            segments.append(number);
        }
        file->setSegments(segments);
        IdScoringContext context = idScoringContext(file, {file});
        applyTitleTagEvidence(context);
        for (int i = 0; i < sizes.size(); ++i) {
            QCOMPARE(segments.at(i)->score(IdField::Artist), artists.at(i));
            QCOMPARE(segments.at(i)->score(IdField::Album), albums.at(i));
            // What a segment gains as artist or album it loses as title, so 3 as artist means -3
            // as title, and a segment without a gain stays at 0.
            QCOMPARE(segments.at(i)->score(IdField::Title), -artists.at(i) - albums.at(i));
        }
        if (sizes.size() < 3)
            QCOMPARE(number->score(IdField::Artist), 0);
    }

    void multipleArtistsByNames_data()
    {
        QTest::addColumn<QString>("pattern"); // of the names: {n} the number, {a} the artist, {t} the title
        QTest::addColumn<bool>("multiple");
        // For the first file the two patterns give "01 - Alpha" and "Night Songs - 01 - Lumens -
        // Alpha". In the second, the album is the same in each name while both artist and title
        // vary.
        QTest::newRow("album") << "{n} - {t}" << false;
        QTest::newRow("compilation") << "Night Songs - {n} - {a} - {t}" << true;
    }
    void multipleArtistsByNames()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, multiple);
        QObject owner;
        const QStringList artists{"Lumens", "Quiet Hours", "Echo Park", "Slow Rivers"};
        const QStringList titles{"Alpha", "Bravo", "Charlie", "Delta"};
        QList<IdAudioFile *> files;
        for (int i = 0; i < 4; ++i) {
            // A fresh copy for each file, because QString::replace changes the string in place and
            // the placeholders would be gone after the first one.
            QString name = pattern;
            name.replace("{n}", QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')))
                .replace("{a}", artists.at(i))
                .replace("{t}", titles.at(i));
            files.append(idTaggedFile("/music/Mix/" + name + ".mp3", {}, &owner));
        }
        segmentIdFiles(files, &owner);
        for (IdAudioFile *file : std::as_const(files)) {
            IdScoringContext context = idScoringContext(file, files);
            runContextSteps(context);
            // The answer is read from the track group, so a missing segment would make the
            // comparison below meaningless. The message lists the segments to show how the names
            // were cut.
            QVERIFY2(context.trackSegment, qPrintable(describeIdSegments(file)));
            QCOMPARE(context.multipleArtists, multiple);
        }
    }

    // Here a single file without a track number is enough, as the text itself tells. A
    // various-artists phrase, marked by its category, and a "feat" in the artist tag both mean
    // several artists, while "and" does not, since it is often part of one artist's name.
    void multipleArtistsByPhrases()
    {
        QObject owner;
        IdAudioFile *various = fileWithText(1, "Various Artists", &owner);
        various->setSegments({cut(stringOf(various, 1), 0, 2, IdWordCategory::VariousArtistsPhrase)});
        IdAudioFile *featuring = fileWithText(2, "Alpha feat Bravo", &owner);
        featuring->setSegments({cut(stringOf(featuring, 2), 0, 4)});
        IdAudioFile *plain = fileWithText(2, "Alpha and Bravo", &owner);
        plain->setSegments({cut(stringOf(plain, 2), 0, 4)});
        // The first element spells out std::pair so that the list's type can be deduced; the other
        // braces are then converted to it.
        for (const auto &[file, multiple] : {std::pair{various, true}, {featuring, true}, {plain, false}}) {
            IdScoringContext context = idScoringContext(file, {file});
            runContextSteps(context);
            QCOMPARE(context.multipleArtists, multiple);
        }
    }

    // In the second pass, an album whose files chose different artists in the first pass.
    void multipleArtistsByFirstPass_data()
    {
        QTest::addColumn<QStringList>("artists"); // first-pass artist per file; "-" a text value
        QTest::addColumn<bool>("secondPass");
        QTest::addColumn<bool>("multiple");
        // The row counts the three spellings of "Lumens" as one artist. Three of five files is too
        // small a share for a common artist, while four of five in the next row is enough.
        QTest::newRow("three of five")
            << QStringList{"Lumens", "The Lumens", "Lumens, The", "Quiet", "Echo"} << true << true;
        QTest::newRow("four of five")
            << QStringList{"Lumens", "Lumens", "Lumens", "Lumens", "Echo"} << true << false;
        // The leading artist has just two of five files here, which would count as several artists
        // in the second pass. The first pass must ignore earlier results.
        QTest::newRow("first pass") << QStringList{"Lumens", "Lumens", "Quiet", "Quiet", "Echo"} << false
                                    << false;
        QTest::newRow("no artist read") << QStringList{"-", "-", "-", "-", "-"} << true << false;
        // The share is taken over the five files and not over those with a readable artist: one of
        // five is small, so the answer is true. With no artist read at all, as in the row above,
        // there is nothing to judge and it stays false.
        QTest::newRow("one artist read") << QStringList{"Lumens", "-", "-", "-", "-"} << true << true;
    }
    void multipleArtistsByFirstPass()
    {
        QFETCH(QStringList, artists);
        QFETCH(bool, secondPass);
        QFETCH(bool, multiple);
        QObject owner;
        // The files have no tags, and names like "01 - Alpha" do not point to several artists by
        // themselves, so a true result must come from the first-pass results set below.
        const QList<IdAudioFile *> files = numberedAlbum(int(artists.size()), 0, &owner);
        for (int i = 0; i < artists.size(); ++i) {
            // The "-" stands for a result whose value is a plain string and not an IdArtistName.
            // Its text is "Lumens" too, so the step must go by the type of the value.
            const QVariant value = artists.at(i) == "-" ? QVariant(QStringLiteral("Lumens"))
                                                        : IdArtistName(artists.at(i)).toVariant();
            files.at(i)->setResults({{IdField::Artist, new IdInterpretationResult(nullptr, value)}});
        }
        // The last argument says whether this is the first pass, hence the negation.
        IdScoringContext context = idScoringContext(files.first(), files, !secondPass);
        runContextSteps(context);
        QCOMPARE(context.multipleArtists, multiple);
    }

    void categoryEvidence_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("score");
        // Fields are given as numbers. A word of the track group gets 55, clearly more than the 30
        // for a number that is merely marked as a track number.
        QTest::newRow("track group word") << int(IdWordCategory::TrackGroupWord) << 4 << 55;
        QTest::newRow("track number") << int(IdWordCategory::TrackNumberValue) << 4 << 30;
        QTest::newRow("track count") << int(IdWordCategory::TrackCountValue) << 5 << 30;
        QTest::newRow("disc number") << int(IdWordCategory::DiscNumberValue) << 6 << 40;
        QTest::newRow("disc count") << int(IdWordCategory::DiscCountValue) << 7 << 30;
        QTest::newRow("disc from track number") << int(IdWordCategory::DiscFromTrackNumber) << 6 << 40;
        QTest::newRow("year") << int(IdWordCategory::YearWord) << 8 << 40;
    }
    void categoryEvidence()
    {
        QFETCH(int, category);
        QFETCH(int, field);
        QFETCH(int, score);
        QObject owner;
        // The text is "12" in each row, even for the year, so the score can come from nothing but
        // the category.
        IdAudioFile *file = fileWithText(1, "12", &owner);
        IdSegment *segment = cut(stringOf(file, 1), 0, 0, category);
        file->setSegments({segment});
        IdScoringContext context = idScoringContext(file, {file});
        applyNumberEvidence(context);
        QCOMPARE(segment->score(field), score);
        // The base loss of 50 holds back the fields that the category does not name, and the key
        // check below makes sure that no other field has an entry of its own.
        QCOMPARE(segment->baseScore(), -50);
        QCOMPARE(segment->scores().keys(), QList<int>{field});
    }

    void plainNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");          // the current year
        QTest::addColumn<QList<int>>("scores"); // track number, release date, disc number, artist
        QTest::addColumn<int>("preferred");
        using S = QList<int>;
        // The latest year accepted is one after the current year or the build year, whichever is
        // later. With a build year of 2026 this is 2027, so 2027 is a release date and 2028 is
        // not. Taking buildYear() into account keeps the rows valid when the tests are built in a
        // later year.
        const int later = qMax(buildYear(), 2026) + 1;
        QTest::newRow("name: track") << 1 << "12" << 2026 << S{2, -100, -50, -5} << 4;
        QTest::newRow("name: year") << 1 << "1999" << 2026 << S{-100, 5, -50, -5} << 8;
        QTest::newRow("name: next year") << 1 << QString::number(later) << 2026 << S{-100, 5, -50, -5} << 8;
        QTest::newRow("name: beyond next year")
            << 1 << QString::number(later + 1) << 2026 << S{-100, -100, -50, 0} << 0;
        // The same number as in the row above, but now the current date is in that year, so it
        // becomes a release date.
        QTest::newRow("name: a later current year")
            << 1 << QString::number(later + 1) << later + 1 << S{-100, 5, -50, -5} << 8;
        // Zero, a word and a number too large for a 32-bit int are treated alike: they get the
        // full losses as track, date and disc. The artist score stays 0, because the loss of 5 is
        // for usable numbers.
        QTest::newRow("name: zero") << 1 << "0" << 2026 << S{-100, -100, -50, 0} << 0;
        QTest::newRow("name: word") << 1 << "Alpha" << 2026 << S{-100, -100, -50, 0} << 0;
        QTest::newRow("name: too large") << 1 << "99999999999" << 2026 << S{-100, -100, -50, 0} << 0;
        // A folder may give the year but never becomes the preferred segment, and a small number
        // in a folder is no track number, unlike the same "12" in the name.
        QTest::newRow("folder: year") << 0 << "1999" << 2026 << S{-100, 5, -50, -5} << 0;
        QTest::newRow("folder: small number") << 0 << "12" << 2026 << S{-100, -100, -50, 0} << 0;
        // A tag's own field is neither raised nor lowered here, so it reads 0; its points come
        // from applySourceEvidence. The other number fields lose as usual, except that the disc
        // tag's "2" is also a possible track number and gets 2.
        QTest::newRow("track tag") << 5 << "7" << 2026 << S{0, -100, -50, -5} << 0;
        QTest::newRow("year tag") << 7 << "1999" << 2026 << S{-100, 0, -50, -5} << 0;
        QTest::newRow("disc tag") << 6 << "2" << 2026 << S{2, -100, 0, -5} << 0;
    }
    void plainNumbers()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(QList<int>, scores);
        QFETCH(int, preferred);
        // Must come before the step runs, as the step compares years with the current date.
        // cleanup() puts the usual date back.
        setCurrentDateForTesting(QDate(year, 6, 1));
        QObject owner;
        IdAudioFile *file = fileWithText(kind, text, &owner);
        IdString *string = stringOf(file, kind);
        // The cut covers the whole string, however many words it has, and the text check after it
        // confirms that nothing was lost.
        IdSegment *segment = cut(string, 0, int(string->words().size()) - 1);
        QCOMPARE(segment->text(), text);
        file->setSegments({segment});
        IdScoringContext context = idScoringContext(file, {file});
        applyNumberEvidence(context);
        QCOMPARE(QList<int>({segment->score(IdField::TrackNumber), segment->score(IdField::ReleaseDate),
                             segment->score(IdField::DiscNumber), segment->score(IdField::Artist)}),
                 scores);
        // preferredField is read only when the flag is set; 0 in the rows means that no field is
        // preferred.
        QCOMPARE(segment->preferred ? segment->preferredField : 0, preferred);
    }

    void discNumberInTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");   // of the number; the track-number segment's is 8
        QTest::addColumn<bool>("leads"); // the number comes first
        QTest::addColumn<int>("disc");
        // The number must lead the name, have the track segment's group size and be at most 10.
        // Each of the other rows breaks one of these conditions and falls back to -50.
        QTest::newRow("leading disc") << "2 Alpha" << 8 << true << 10;
        QTest::newRow("after a word") << "Alpha 2" << 8 << false << -50;
        QTest::newRow("other group size") << "2 Alpha" << 7 << true << -50;
        QTest::newRow("above 10") << "11 Alpha" << 8 << true << -50;
    }
    void discNumberInTheName()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, leads);
        QFETCH(int, disc);
        QObject owner;
        IdAudioFile *file = fileWithText(1, name, &owner);
        // Puts the row's size on the number and 1 on the word, whichever comes first, since marks
        // are handed out in the order of the words.
        const QList<IdSegment *> words = nameWords(file, {{1, leads ? size : 1}, {1, leads ? 1 : size}});
        IdSegment *number = words.at(leads ? 0 : 1);
        // The track-number segment itself comes from another list here.
        IdAudioFile *other = fileWithText(1, "07", &owner);
        IdSegment *track = cut(stringOf(other, 1), 0, 0, IdWordCategory::TrackGroupWord, 8);
        file->setSegments(words);
        IdScoringContext context = idScoringContext(file, {file});
        context.trackSegment = track;
        applyNumberEvidence(context);
        QCOMPARE(number->score(IdField::DiscNumber), disc);
    }

    // The word run beside a bracketed year of a folder name or a disc number may be the album.
    void albumNeighbours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("cuts");   // first word, last word, category, group size per segment
        QTest::addColumn<QList<int>>("albums"); // album score per segment, the number's left out (-1)
        using S = QList<int>;
        const int year = IdWordCategory::YearWord;
        const int disc = IdWordCategory::DiscNumberValue;
        const int key = IdWordCategory::DiscKeyword;
        // Brackets are words of their own: 0 to 3 is "Night Songs " with its trailing space, and 4
        // to 6 is "(", "1999" and ")". The run next to the bracketed year gets 10 as album.
        QTest::newRow("year after the album")
            << 0 << "Night Songs (1999)" << S{0, 3, 1, 1, 4, 6, year, 1} << S{10, -1};
        QTest::newRow("year before the album")
            << 0 << "(1999) Night Songs" << S{0, 2, year, 1, 3, 6, 1, 1} << S{-1, 10};
        QTest::newRow("year without brackets")
            << 0 << "Night Songs 1999" << S{0, 3, 1, 1, 4, 4, year, 1} << S{0, -1};
        // The same text in the base name gives nothing, because a bracketed year counts for this
        // only in a folder name.
        QTest::newRow("year of the name")
            << 1 << "Night Songs (1999)" << S{0, 3, 1, 1, 4, 6, year, 1} << S{0, -1};
        // Both neighbours are plain words of group size 1, so neither is the better album and
        // neither gets points. Two rows down, size 3 against 1 decides it.
        QTest::newRow("no winner") << 0 << "Alpha (1999) Bravo" << S{0, 1, 1, 1, 2, 4, year, 1, 5, 6, 1, 1}
                                   << S{0, -1, 0};
        QTest::newRow("the word beats a number")
            << 0 << "Alpha (1999) 12" << S{0, 1, 1, 1, 2, 4, year, 1, 5, 6, 1, 1} << S{10, -1, 0};
        QTest::newRow("the shared one")
            << 0 << "Alpha (1999) Bravo" << S{0, 1, 1, 1, 2, 4, year, 1, 5, 6, 1, 3} << S{0, -1, 10};
        // The left segment is "Alpha - ", and its dash separates it from the year. This leaves
        // "Bravo" as the sole neighbour, so the tie of the earlier row does not arise.
        QTest::newRow("not across a dash")
            << 0 << "Alpha - (1999) Bravo" << S{0, 3, 1, 1, 4, 6, year, 1, 7, 8, 1, 1} << S{0, -1, 10};
        // The keyword between the album and the disc number is stepped over, and the run before it
        // gets the points. Unlike the year, a disc number has this effect in the base name.
        QTest::newRow("disc after keyword")
            << 1 << "Night Songs Disc 2" << S{0, 3, 1, 1, 4, 5, key, 1, 6, 6, disc, 1} << S{10, 0, -1};
    }
    void albumNeighbours()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QList<int>, cuts);
        QFETCH(QList<int>, albums);
        QObject owner;
        IdAudioFile *file = fileWithText(kind, text, &owner);
        QList<IdSegment *> segments;
        // Takes four numbers per segment. The bound i + 3 stops before an incomplete group at the
        // end, so the reads stay in range.
        for (qsizetype i = 0; i + 3 < cuts.size(); i += 4)
            segments.append(
                cut(stringOf(file, kind), cuts.at(i), cuts.at(i + 1), cuts.at(i + 2), cuts.at(i + 3)));
        file->setSegments(segments);
        IdScoringContext context = idScoringContext(file, {file});
        applyNumberEvidence(context);
        QList<int> actual = albumScores(segments);
        // Overwrites the number's own album score with the row's marker, so that this position
        // always matches and the test speaks only about the neighbours.
        for (qsizetype i = 0; i < albums.size(); ++i) {
            if (albums.at(i) == -1)
                actual[i] = -1;
        }
        QCOMPARE(actual, albums);
    }

    // The steps in their order over an album folder leave the evidence a person expects.
    void stepsOverAnAlbum()
    {
        QObject owner;
        QList<IdAudioFile *> files;
        const QStringList titles{"Alpha", "Bravo Charlie", "Delta", "Echo", "Foxtrot"};
        for (int i = 0; i < titles.size(); ++i)
            files.append(idTaggedFile(QStringLiteral("/music/Lumens/Night Songs (1999)/%1 - %2.mp3")
                                          .arg(i + 1, 2, 10, QLatin1Char('0'))
                                          .arg(titles.at(i)),
                                      {{int(TagItemType::Artist), {"Lumens"}}}, &owner));
        segmentIdFiles(files, &owner);
        IdScoringGroupCache cache;
        // The second pass starts with cleared scores, so the checks at the end see the evidence of
        // that pass alone and not the sum of two.
        for (const bool firstPass : {true, false}) {
            for (IdAudioFile *file : std::as_const(files)) {
                IdScoringContext context = idScoringContext(file, files, firstPass);
                context.groupCache = &cache;
                runContextSteps(context);
                applyVersionEvidence(context);
                applySourceEvidence(context);
                applyAlbumShareEvidence(context);
                applyNumberEvidence(context);
                applyCategoryAndTextPenalties(context);
                applyTitleTagEvidence(context);
            }
        }
        // The second file has a title of two words, which tests that "Bravo Charlie" stays
        // together as one segment.
        IdAudioFile *file = files.at(1);
        const QString segments = describeIdSegments(file);
        // A segment that was not cut as expected gives -1000, so a check that asks for more than
        // 29 points fails with the list of segments instead of reading through a null pointer.
        const auto scoreOf = [file](int kind, const QString &text, int field) {
            IdSegment *segment = idSegmentOf(file, kind, text);
            return segment ? segment->score(field) : -1000;
        };
        // The texts include the spaces around the dash, since "02 - Bravo Charlie" is cut into "02
        // ", the dash and " Bravo Charlie". The lookup has to use the text exactly as cut.
        QVERIFY2(scoreOf(1, "02 ", IdField::TrackNumber) > 29, qPrintable(segments));
        QVERIFY2(scoreOf(1, " Bravo Charlie", IdField::Title) > 29, qPrintable(segments));
        QVERIFY2(scoreOf(0, "1999", IdField::ReleaseDate) > 29, qPrintable(segments));
        QVERIFY2(scoreOf(2, "Lumens", IdField::Artist) > 29, qPrintable(segments));
        QVERIFY2(scoreOf(0, "music", IdField::Artist) < 0, qPrintable(segments));
    }
};

// Creates a QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestIdScoringSteps)
#include "tst_idscoringsteps.moc"
