/*
 * Checks how the words of a name get their categories and how names are then cut into segments.
 * The earlier tests take one IdString, standing alone or belonging to a file from idFiles, run the
 * marking steps on it and compare the short picture that marks draws of the result. Number phrases
 * are marked first, in a pass with true and a pass with false, so the later steps for years,
 * lists, addresses and source tags meet words that may already carry a category. The last tests
 * run normalizeIdStrings over whole files and compare the texts of the segments.
 */
#include <QtTest>

#include "app/identification/idaudiofile.h"
#include "app/identification/stages/groupbysegmentation.h"
#include "app/identification/stages/normalizeidstrings.h"
#include "app/identification/idsegment.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idword.h"

#include "support_identification.h"

namespace {
// List 1 holds the base name. It must contain at least one string, because first() may not be
// called on an empty list.
IdString *baseName(const IdAudioFile *file)
{
    return file->stringList(1)->strings().first();
}

// The stretches between segment ends that hold words: their words, and the category of the
// first when it is not plain ("Track:13|03:3").
QString marks(const IdString *string)
{
    QStringList stretches;
    QStringList words;
    int category = 0;
    const QList<IdWord *> all = string->words();
    for (qsizetype k = 0; k < all.size(); ++k) {
        const IdWord *word = all.at(k);
        if (word->kind() == IdWordKind::Word) {
            // Only the first word of a stretch supplies the category. A later word with another
            // category in the same stretch leaves no trace in the result, so an expected value
            // proves the mark of the first word alone.
            if (words.isEmpty())
                category = word->category;
            words.append(word->text());
        }
        // Separators are tested for a boundary as well as words. The last entry closes the final
        // stretch even without one, and the check for collected words keeps two ends in a row from
        // adding an empty stretch.
        if ((word->boundary == 2 || k + 1 == all.size()) && !words.isEmpty()) {
            stretches.append(
                words.join(u' ')
                + (category != IdWordCategory::PlainWord ? u':' + QString::number(category) : QString()));
            words.clear();
        }
    }
    return stretches.join(u'|');
}

// The kind uses the same numbers as stringList(), 1 being the base name. Texts are not trimmed, so
// the spaces beside a cut are part of what the tests compare.
QStringList segmentTexts(const IdAudioFile *file, int kind)
{
    QStringList texts;
    for (const IdSegment *segment : file->segments()) {
        if (segment->sourceKind() == kind)
            texts.append(segment->text());
    }
    return texts;
}
} // namespace

// Stage 3: marks on the words of one string, the marks across strings, and the segments.
class TestIdNormalization : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void stringSteps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Each of the four words ends up in a stretch of its own: the keyword 13, its number 3,
        // the joining "of" 14 and the count 4. The leading zero stays, as the text of the word is
        // not changed.
        QTest::newRow("track of count") << "Track 03 of 12"
                                        << "Track:13|03:3|of:14|12:4";
        QTest::newRow("disc count first") << "CD 3/2"
                                          << "CD:9|3:6|2:5";
        // A rising pair stays plain and in one stretch, while the same years in falling order, in
        // the next row, are cut apart and both marked 8.
        QTest::newRow("rising years") << "1999 - 2001"
                                      << "1999 2001";
        QTest::newRow("falling years") << "2001 - 1999"
                                       << "2001:8|1999:8";
        QTest::newRow("a word before the year") << "Live 1999"
                                                << "Live 1999";
        QTest::newRow("a bracketed year") << "Title (1999) Live"
                                          << "Title|1999:8|Live";
        // Six numbers in brackets are enough to be marked as one list; the next row has five,
        // which stay plain and are not even cut off from the word before them.
        QTest::newRow("six bracketed numbers") << "A (1 2 3 4 5 6)"
                                               << "A|1 2 3 4 5 6:14";
        QTest::newRow("five bracketed numbers") << "A (1 2 3 4 5)"
                                                << "A 1 2 3 4 5";
        QTest::newRow("a web address") << "Song (www.example.com)"
                                       << "Song|www example com:14";
        QTest::newRow("http without a colon") << "http example"
                                              << "http example";
    }
    void stringSteps()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        IdString text(name);
        IdString *string = &text;
        string->setSectionBreaks(9);
        // Both passes have to come before the years and lists, as in the other tests of this
        // class, so that a number belonging to a keyword is already taken when the later steps
        // run.
        markNumberPhrases(string, true);
        markNumberPhrases(string, false);
        markYears(string);
        markBracketedNumberLists(string);
        markWebAddresses(string);
        QCOMPARE(marks(string), expected);
    }

    // Release and encoding tags of folder names are cut off as ignored words; a file name
    // keeps them, and so does a folder name with too little else to name artist and album.
    void sourceTags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Words split where letters meet digits, so "MP3 320" is read as the three words MP, 3 and
        // 320. The bracket is still one stretch and shows its category once.
        QTest::newRow("bracketed, after a year") << 0 << "Pale Signal - Radio Dust (2016) [MP3 320]"
                                                 << "Pale Signal Radio Dust|2016:8|MP 3 320:14";
        QTest::newRow("bracketed format") << 0 << "Quiet Hours [FLAC]"
                                          << "Quiet Hours|FLAC:14";
        QTest::newRow("units after numbers") << 0 << "Quiet Hours (24bit-96kHz) [320kbps]"
                                             << "Quiet Hours|24 bit 96 kHz:14|320 kbps:14";
        // Cutting off WEB leaves two parts, Lumens and Quiet Hours, for artist and album. In the
        // next row only Lumens would be left, so Vinyl stays a plain word.
        QTest::newRow("between dashes after artist and album") << 0 << "Lumens - Quiet Hours - WEB - 2001"
                                                               << "Lumens Quiet Hours|WEB:14|2001:8";
        QTest::newRow("between dashes after one part") << 0 << "Lumens - Vinyl"
                                                       << "Lumens Vinyl";
        // The number passes have already marked CD and 2 as 9 and 5 when markSourceTags runs, and
        // it must leave those marks alone although CD may also name a source.
        QTest::newRow("a disc number stays one") << 0 << "Quiet Hours (CD 2)"
                                                 << "Quiet Hours|CD:9|2:5";
        QTest::newRow("numbers alone") << 0 << "Quiet Hours [320]"
                                       << "Quiet Hours 320";
        QTest::newRow("other words in the bracket") << 0 << "Quiet Hours (Deluxe CD)"
                                                    << "Quiet Hours Deluxe CD";
        QTest::newRow("a file name") << 1 << "01 - Amber [FLAC]"
                                     << "01 Amber FLAC";
    }
    void sourceTags()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QObject owner;
        // For kind 0 the tested name is the folder directly under the root and the file has a
        // neutral name; for kind 1 it is the file name itself. The same number then picks the
        // string list.
        const QList<IdAudioFile *> files =
            kind == 0 ? idFiles({"Amber"}, &owner, {}, "/" + name) : idFiles({name}, &owner, {}, "/music");
        IdString *string = files.first()->stringList(kind)->strings().first();
        markNumberPhrases(string, true);
        markNumberPhrases(string, false);
        markYears(string);
        markSourceTags(string);
        QCOMPARE(marks(string), expected);
    }

    // In a folder name "Track 3" stays plain, while "CD 2" is marked as in a file name. A folder
    // holds many files, so a track number there says nothing about one of them.
    void trackKeywordInFolderNames()
    {
        QObject owner;
        const QList<IdAudioFile *> files = idFiles({"Song"}, &owner, {}, "/music/Track 3 CD 2");
        IdString *folder = files.first()->stringList(0)->strings().first();
        markNumberPhrases(folder, true);
        markNumberPhrases(folder, false);
        QCOMPARE(marks(folder), QStringLiteral("Track 3|CD:9|2:5"));
    }

    void trackNumbers()
    {
        QObject owner;
        // One phrase gives its number, 5. Two phrases contradict each other and give -1, the same
        // answer as for a name without one, so callers cannot tell these cases apart.
        const QList<IdAudioFile *> files = idFiles({"Track 5 Song", "Track 5 Track 6", "Song"}, &owner);
        for (IdAudioFile *file : files)
            markNumberPhrases(baseName(file), true);
        QCOMPARE(trackNumberOf(files.at(0)), 5);
        QCOMPARE(trackNumberOf(files.at(1)), -1);
        QCOMPARE(trackNumberOf(files.at(2)), -1);
    }

    void folders_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("firstSegments"); // of the first file's base name
        // The dashes between the parts belong to no segment, but the spaces around them do: the
        // number comes out as " 01 " and not as "01".
        QTest::newRow("band, number, title")
            << QStringList{"Band Name - 01 - Amber", "Band Name - 02 - Birch", "Band Name - 03 - Cedar",
                           "Band Name - 04 - Dune", "Band Name - 05 - Ember"}
            << QStringList{"Band Name ", " 01 ", " Amber"};
        // The number has no dash behind it, yet it is cut from the artist, and its segment keeps
        // the space that follows.
        QTest::newRow("numbers with a shared dash")
            << QStringList{"01 Lumens - Amber", "02 Quiet - Birch", "03 Hours - Cedar", "04 Fjord - Dune",
                           "05 Grove - Ember"}
            << QStringList{"01 ", "Lumens ", " Amber"};
        QTest::newRow("no numbers") << QStringList{"Amber", "Birch"} << QStringList{"Amber"};
    }
    void folders()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, firstSegments);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        const QList<IdGroup *> groups = groupBySegmentation(files, &owner);
        normalizeIdStrings(files, groups);
        QCOMPARE(segmentTexts(files.first(), 1), firstSegments);
        for (const IdAudioFile *file : files) {
            // Segments must be children of their file, so that they are deleted along with it and
            // with no other file.
            for (const IdSegment *segment : file->segments())
                QCOMPARE(segment->parent(), file);
        }
    }

    void repeatedSections()
    {
        // The artist of the folder name recurs in the file name, cut off by a short hyphen: it
        // becomes a segment of its own.
        QObject owner;
        const QList<IdAudioFile *> files = idFiles({"Lumens-Amber"}, &owner, {}, "/music/Lumens");
        // No groups are passed, so the cut can come only from the folder name recurring in the
        // file name, not from a pattern shared by several files.
        normalizeIdStrings(files, {});
        QCOMPARE(segmentTexts(files.first(), 1), (QStringList{"Lumens", "Amber"}));
    }
};

QTEST_GUILESS_MAIN(TestIdNormalization)
#include "tst_idnormalization.moc"
