/*
 * Runs the first two identification stages on small made-up folders and compares the rewritten
 * texts. Most cases are tables: a _data() function supplies base names and artist values, and the
 * test of the same name builds the files with idFiles(), calls the stage and reads the result back
 * from the same IdAudioFile objects, which the stages change in place. Two further cases test the
 * counting and voting helpers directly. The last one runs both stages in sequence, stage 0 first,
 * on 2000 files.
 */
#include <QtTest>

#include "app/identification/idaudiofile.h"
#include "app/identification/stages/unifycapitalizationandtypos.h"
#include "app/identification/stages/unifyartistspellings.h"
#include "app/identification/idsection.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "libcore/progress/linearprogressobject.h"

#include "support_identification.h"

namespace {
QList<QStringList> perFile(const QStringList &artistValues)
{
    // One inner list per file. An empty text must become an empty list, because split() would turn
    // it into a list holding one empty value. "Lumens/Quiet Hours" gives two values, "" gives
    // none.
    QList<QStringList> result;
    for (const QString &values : artistValues)
        result.append(values.isEmpty() ? QStringList() : values.split(u'/'));
    return result;
}
} // namespace

// Stage 0 (consistent artist spellings) and stage 1 (capitalisation and typos) on small folders.
class TestIdStages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    void artistSpellings_data()
    {
        QTest::addColumn<QStringList>("names");         // base names
        QTest::addColumn<QStringList>("artists");       // artist values per file, '/' between values
        // Spaces belong to the sections: "Lumens |-| Alpha" stands for "Lumens ", "-" and "
        // Alpha".
        QTest::addColumn<QStringList>("expectedNames"); // sections joined by '|'
        QTest::addColumn<QStringList>("expectedArtists");
        // One name with the article and one without is no majority, so the article goes.
        QTest::newRow("one article in two names is dropped")
            << QStringList{"The Lumens - Alpha", "Lumens - Bravo"} << QStringList()
            << QStringList{"Lumens |-| Alpha", "Lumens |-| Bravo"} << QStringList();
        // Two of three names carry the article, so the third one gains it as well.
        QTest::newRow("the majority's article goes to the end")
            << QStringList{"The Lumens - Alpha", "The Lumens - Bravo", "Lumens - Charlie"} << QStringList()
            << QStringList{"Lumens, The |-| Alpha", "Lumens, The |-| Bravo", "Lumens, The |-| Charlie"}
            << QStringList();
        // With a single spelling there is nothing to unify, and the article stays in front.
        QTest::newRow("identical sections stay")
            << QStringList{"The Lumens - Alpha", "The Lumens - Bravo", "The Lumens - Charlie"}
            << QStringList()
            << QStringList{"The Lumens |-| Alpha", "The Lumens |-| Bravo", "The Lumens |-| Charlie"}
            << QStringList();
        // Both names have the article, but the spellings differ in case and stand at one each, so
        // neither wins.
        QTest::newRow("a tie of spellings drops the article")
            << QStringList{"the Lumens - Alpha", "The Lumens - Bravo"} << QStringList()
            << QStringList{"Lumens |-| Alpha", "Lumens |-| Bravo"} << QStringList();
        // The form with the comma in one file shows which word is the surname; "John Smith" alone
        // would not tell.
        QTest::newRow("a first name moves behind the surname")
            << QStringList{"Smith, John - Alpha", "John Smith - Bravo"} << QStringList()
            << QStringList{"Smith, John |-| Alpha", "Smith, John |-| Bravo"} << QStringList();
        // The Lumens is the third section of one name and Lumens the first of the other, so they
        // never meet.
        QTest::newRow("other positions are not compared")
            << QStringList{"Alpha - The Lumens", "Lumens - Bravo"} << QStringList()
            << QStringList{"Alpha |-| The Lumens", "Lumens |-| Bravo"} << QStringList();
        // The first column has the article in two of three values and gets "Lumens, The"; the
        // second has it in one of two and loses it. The last file has no values, so five texts are
        // expected for four files.
        QTest::newRow("artist values column by column")
            << QStringList{"Alpha", "Bravo", "Charlie", "Delta"}
            << QStringList{"The Lumens", "Lumens/The Quiet Hours", "Lumens, The/Quiet Hours", ""}
            << QStringList{"Alpha", "Bravo", "Charlie", "Delta"}
            << QStringList{"Lumens, The", "Lumens, The", "Quiet Hours", "Lumens, The", "Quiet Hours"};
    }
    void artistSpellings()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, expectedNames);
        QFETCH(QStringList, expectedArtists);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner, perFile(artists));
        unifyArtistSpellings(files);
        QCOMPARE(sectionTexts(files, 1), expectedNames);
        QCOMPARE(sectionTexts(files, 2), expectedArtists);
        // Holds for names of one section, such as Alpha, as well as for those of three, so the
        // value does not follow the number of sections.
        for (const IdAudioFile *file : files)
            QCOMPARE(file->stringList(1)->strings().first()->sectionBreaks(), 3u);
    }

    void capitalizationAndTypos_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("expectedNames"); // the whole base names
        // Each letter is voted on by itself: t, T, T gives T, while h, h, H gives h. The result
        // need not be one of the given spellings.
        QTest::newRow("majority per letter")
            << QStringList{"the lumens - Alpha", "The Lumens - Bravo", "THE LUMENS - Charlie"}
            << QStringList()
            << QStringList{"The Lumens - Alpha", "The Lumens - Bravo", "The Lumens - Charlie"};
        QTest::newRow("a tie goes upper case")
            << QStringList{"Lumens - Alpha", "LUMENS - Bravo"} << QStringList()
            << QStringList{"LUMENS - Alpha", "LUMENS - Bravo"};
        // Four against one is enough to rewrite the rare spelling; the next row shows that two
        // against one is not.
        QTest::newRow("a rare typo in a column")
            << QStringList{"Lumens - Alpha", "Lumens - Bravo", "Lumens - Charlie", "Lumens - Delta",
                           "Lumnes - Echo"}
            << QStringList()
            << QStringList{"Lumens - Alpha", "Lumens - Bravo", "Lumens - Charlie", "Lumens - Delta",
                           "Lumens - Echo"};
        QTest::newRow("too few to correct")
            << QStringList{"Lumens - Alpha", "Lumens - Bravo", "Lumnes - Charlie"} << QStringList()
            << QStringList{"Lumens - Alpha", "Lumens - Bravo", "Lumnes - Charlie"};
        // The misspelt name occurs once among the base names, where nothing could correct it; the
        // artist value of its own file does.
        QTest::newRow("corrected by the same file's artist")
            << QStringList{"Alpha", "Bravo", "Charlie", "The Lumnes - Delta"}
            << QStringList{"The Lumens", "The Lumens", "The Lumens", "The Lumens"}
            << QStringList{"Alpha", "Bravo", "Charlie", "The Lumens - Delta"};
        // Differs from the row above only in the last file's artist, now empty. The values of the
        // three other files do not reach its name.
        QTest::newRow("not corrected by other files")
            << QStringList{"Alpha", "Bravo", "Charlie", "The Lumnes - Delta"}
            << QStringList{"The Lumens", "The Lumens", "The Lumens", ""}
            << QStringList{"Alpha", "Bravo", "Charlie", "The Lumnes - Delta"};
    }
    void capitalizationAndTypos()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, expectedNames);
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner, perFile(artists));
        LinearProgressObject progress;
        unifyCapitalizationAndTypos(files, &progress);
        QStringList result;
        for (const IdAudioFile *file : files)
            result.append(file->stringList(1)->strings().first()->text());
        QCOMPARE(result, expectedNames);
        // The stage has to report completion in every row, also where it rewrites nothing.
        QCOMPARE(progress.progress(), 1.0);
    }

    void frequentTextIsNoTypo()
    {
        // Seven occurrences are never rewritten, however many the other spelling has.
        QStringList names;
        for (int i = 0; i < 14; ++i)
            names.append(QStringLiteral("Lumens - %1").arg(i + 1));
        // Numbers 20 to 26 do not overlap with 1 to 14 above, and the last file is "Lumnes - 26",
        // the one checked.
        for (int i = 0; i < 7; ++i)
            names.append(QStringLiteral("Lumnes - %1").arg(i + 20));
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner);
        unifyCapitalizationAndTypos(files);
        QCOMPARE(files.last()->stringList(1)->strings().first()->text(), QString("Lumnes - 26"));
    }

    void folderNamesCountOncePerLevel()
    {
        QObject owner;
        QStringList names;
        for (int i = 0; i < 10; ++i)
            names.append(QStringLiteral("Song %1").arg(i));
        const QList<IdAudioFile *> files = idFiles(names, &owner, {}, "/music/Quiet Hours");
        // Filled by hand here, so that the counting is tested without running the stage.
        IdCapsAndTypoEntry entry;
        for (const IdAudioFile *file : files)
            entry.add(file->stringList(0)->strings().first()->sections().first());
        QCOMPARE(entry.sections.size(), 10);
        // Ten sections, but all from the same folder level, so they count once. Otherwise a folder
        // name would gain weight with each file inside the folder.
        QCOMPARE(entry.count(), 1);
        // The file is already in the entry; its section still raises the count because it comes
        // from another level.
        entry.add(files.first()->stringList(0)->strings().at(1)->sections().first()); // level 1
        QCOMPARE(entry.count(), 2);
    }

    void majorityCase_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("result");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one") << QStringList{"lUmens"} << "lUmens";
        QTest::newRow("three") << QStringList{"the lumens", "The Lumens", "THE LUMENS"} << "The Lumens";
        QTest::newRow("tie") << QStringList{"Lumens", "LUMENS"} << "LUMENS";
        // Only spellings that differ in nothing but case can be voted on; other letters give a
        // null string.
        QTest::newRow("other letters") << QStringList{"Lumens", "Lumnes"} << QString();
        // A tie between an upper-case and a title-case letter also goes to upper case. The escape
        // takes exactly four hex digits, so the final a is a letter of its own.
        QTest::newRow("title-case letter") << QStringList{"\u01C4a", "\u01C5a"} << "\u01C4a";
        // a, A, a gives a and b, B, B gives B. Digits, hyphen and space have no case and pass
        // through, while the accented letter is voted on like the others.
        QTest::newRow("uncased characters")
            << QStringList{"ab-12 \u00e9", "AB-12 \u00c9", "aB-12 \u00e9"} << "aB-12 \u00e9";
    }
    void majorityCase()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, result);
        QCOMPARE(majorityCaseText(texts), result);
        // QString compares null and empty as equal, so the check above cannot tell "no result"
        // from an empty text.
        QCOMPARE(majorityCaseText(texts).isNull(), result.isNull());
    }

    void twoThousandFilesOfOneFolder()
    {
        // Every file name is unique but for the artist and the album; the stage must stay
        // near-linear in the number of files.
        QStringList names;
        QList<QStringList> artists;
        for (int i = 0; i < 2000; ++i) {
            // True for i = 0, 997 and 1994, so three files carry the typo, the first one among
            // them.
            const QString artist = i % 997 == 0 ? QStringLiteral("the lumnes") : QStringLiteral("The Lumens");
            names.append(
                QStringLiteral("%1 - Best Of - %2 - Song %3").arg(artist).arg(i % 100 + 1).arg(i * 7919));
            // Two of three values are in mixed case, which lets that spelling win the vote over
            // the capitals.
            artists.append({i % 3 ? QStringLiteral("The Lumens") : QStringLiteral("THE LUMENS")});
        }
        QObject owner;
        const QList<IdAudioFile *> files = idFiles(names, &owner, artists, "/music/The Lumens - Best Of");
        QElapsedTimer timer;
        // Started after the files are built, so only the two stages are measured.
        timer.start();
        unifyArtistSpellings(files);
        unifyCapitalizationAndTypos(files);
        qInfo() << "stages 0 and 1 on 2000 files:" << timer.elapsed() << "ms";
        // Two minutes is a wide limit: ordinary differences between machines pass, runaway growth
        // with the number of files does not.
        QVERIFY(timer.elapsed() < 120000);
        // This file began as "the lumnes", so typo and case were both corrected. The article stays
        // in front because the correctly spelt names all agree.
        QCOMPARE(files.first()->stringList(1)->strings().first()->sections().first()->text(),
                 QString("The Lumens "));
        // The artist values came in two spellings, so here the article was moved to the end,
        // unlike in the base names.
        QCOMPARE(files.first()->stringList(2)->strings().first()->text(), QString("Lumens, The"));
    }
};

QTEST_GUILESS_MAIN(TestIdStages)
#include "tst_idstages.moc"
