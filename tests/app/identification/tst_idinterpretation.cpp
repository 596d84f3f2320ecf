/*
 * Runs the early identification stages over invented folders and compares the artist, album,
 * title, track, disc and date they arrive at with what a reader would expect. A table row gives a
 * folder and its entries; folderFiles() turns them into audio files, identify() takes these
 * through the stages in order, and describe() flattens each outcome into one line of text that can
 * be compared. Two further tests use the same path to check progress with cancelling and the
 * growth of the work with the folder size. The latter reads a counter that outlives a single run,
 * so it works with differences.
 */
#include <QtTest>

#include "app/identification/idwork.h"
#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/stages/unifycapitalizationandtypos.h"
#include "app/identification/stages/unifyartistspellings.h"
#include "app/identification/stages/scoreinterpretations.h"
#include "app/identification/idsegment.h"
#include "libcore/progress/linearprogressobject.h"
#include "libtagging/model/tagitem.h"

#include "support_identification.h"
#include "support_idscoring.h"

namespace {
// One file of a folder: its name and its tags, "Artist=..;Album=..;Title=..;Track=..;
// Disc=..;Date=.." (any of them).
struct FolderFile {
    // Holds the bare name, since folderFiles() adds the folder in front and ".mp3" behind.
    QString name;
    // An empty string makes a file without tags. A value cannot contain a semicolon, because that
    // separates the pairs.
    QString tags;
};

QList<IdAudioFile *> folderFiles(const QString &folder, const QList<FolderFile> &entries, QObject *owner)
{
    // A key missing from this map is looked up as type 0 without any message, so a new kind of tag
    // in the rows needs an entry here first.
    static const QMap<QString, int> itemTypes{
        {"Artist", int(TagItemType::Artist)},   {"Album", int(TagItemType::Album)},
        {"Title", int(TagItemType::Title)},     {"Track", int(TagItemType::TrackNumber)},
        {"Disc", int(TagItemType::DiscNumber)}, {"Date", int(TagItemType::ReleaseDate)},
    };
    QList<IdAudioFile *> files;
    for (const FolderFile &entry : entries) {
        QMap<int, QStringList> values;
        // The key ends at the first equals sign and the rest is the value, so "Title=A=B" gives
        // "A=B". A key given twice appends a second value instead of replacing the first.
        for (const QString &pair : entry.tags.split(u';', Qt::SkipEmptyParts))
            values[itemTypes.value(pair.section(u'=', 0, 0))].append(pair.section(u'=', 1));
        files.append(idTaggedFile(folder + u'/' + entry.name + ".mp3", values, owner));
    }
    return files;
}

// Stages 0 to 4 of one folder.
void identify(const QList<IdAudioFile *> &files, QObject *owner, LinearProgressObject *progress = nullptr)
{
    unifyArtistSpellings(files);
    unifyCapitalizationAndTypos(files);
    segmentIdFiles(files, owner);
    // This is the one stage that receives the progress object, so the three calls before it
    // neither report anything nor notice a cancel. Without a progress object, null is passed on.
    scoreInterpretations(files, progress, int(files.size()));
}

// "artist|album|title|track|disc|date @ bands" with the band of each value: s strong, w weak,
// r rejected, - computed without a group.
QString describe(const IdAudioFile *file)
{
    QStringList values;
    QString bands;
    // The order of these numbers fixes the columns of the line, and the rows in golden_data() rely
    // on it: artist, album, title, track, disc, date.
    for (int field : {1, 2, 3, 4, 6, 8}) {
        const QVariant value = file->value(field);
        // The artist is kept as an IdArtistName inside the variant and has to be unpacked first;
        // the other fields convert to text directly.
        values.append(field == IdField::Artist ? IdArtistName::fromVariant(value).toString(false)
                                               : value.toString());
        // A field without a value leaves its column empty and adds no letter, so the letters have
        // to be matched to the filled columns: "Lumens||Amber||| @ ww" rates artist and title. The
        // confidence is used as an index, 0 for the dash up to 3 for s, and must stay in that
        // range.
        if (value.isValid())
            bands += QStringLiteral("-rws").at(file->valueConfidences().value(field));
    }
    return values.join(u'|') + QStringLiteral(" @ ") + bands;
}

QStringList describeAll(const QList<IdAudioFile *> &files)
{
    QStringList result;
    for (const IdAudioFile *file : files)
        result.append(describe(file));
    return result;
}
} // namespace

// QTest stores the entries column as a Qt metatype. The macro has to stand at global scope,
// outside the unnamed namespace that holds FolderFile.
Q_DECLARE_METATYPE(QList<FolderFile>)

// Stage 4 of the identification over whole folders: what a person sees in the names and tags
// is what comes out.
class TestIdInterpretation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }

    // Each row must stream all five columns in the order they are added. Rows with an empty limit
    // are compared with their bands; rows with a limit leave the bands out of both lists, because
    // golden() strips them from the actual lines.
    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QList<FolderFile>>("files");
        QTest::addColumn<QStringList>("expected"); // see describe()
        // Where the algorithm falls short of what a person reads, the person's values (without
        // bands) are expected to fail, with the reason.
        QTest::addColumn<QString>("limit");
        // What those rows give today (without bands), so that a change of them shows.
        QTest::addColumn<QStringList>("current");

        // Artist and album come from the folder name alone and are weak, while title, track and
        // the bracketed year are strong. There are five letters for six columns because no disc is
        // found.
        QTest::newRow("album folder, numbered titles")
            << "/music/Lumens - Quiet Hours (2004)"
            << QList<FolderFile>{{"01 - Amber", ""},    {"02 - Birch Tree", ""}, {"03 - Cedar", ""},
                                 {"04 - Dune Sea", ""}, {"05 - Ember", ""},      {"06 - Fjord", ""}}
            << QStringList{"Lumens|Quiet Hours|Amber|1||2004 @ wwsss",
                           "Lumens|Quiet Hours|Birch Tree|2||2004 @ wwsss",
                           "Lumens|Quiet Hours|Cedar|3||2004 @ wwsss",
                           "Lumens|Quiet Hours|Dune Sea|4||2004 @ wwsss",
                           "Lumens|Quiet Hours|Ember|5||2004 @ wwsss",
                           "Lumens|Quiet Hours|Fjord|6||2004 @ wwsss"}
            << QString() << QStringList();
        // An artist tag lifts the artist from w to s in that file alone. Two album tags among six
        // files leave the album weak, even in the files that carry them. The wrong tags lose to
        // the names: Track=7 gives way to 03, and "Track 4" to Dune Sea.
        QTest::newRow("album folder, partial and wrong tags")
            << "/music/Lumens - Quiet Hours (2004)"
            << QList<FolderFile>{{"01 - Amber", "Artist=Lumens;Title=Amber"},
                                 {"02 - Birch Tree", "Artist=Lumens"},
                                 {"03 - Cedar", "Album=Quiet Hours;Track=7"},
                                 {"04 - Dune Sea", "Title=Track 4"},
                                 {"05 - Ember", "Artist=Lumens;Album=Quiet Hours"},
                                 {"06 - Fjord", ""}}
            << QStringList{"Lumens|Quiet Hours|Amber|1||2004 @ swsss",
                           "Lumens|Quiet Hours|Birch Tree|2||2004 @ swsss",
                           "Lumens|Quiet Hours|Cedar|3||2004 @ wwsss",
                           "Lumens|Quiet Hours|Dune Sea|4||2004 @ wwsss",
                           "Lumens|Quiet Hours|Ember|5||2004 @ swsss",
                           "Lumens|Quiet Hours|Fjord|6||2004 @ wwsss"}
            << QString() << QStringList();
        // A file's own strong tag holds here; making one album of the folder is the next stage's
        // work.
        QTest::newRow("one file's tags name another album")
            << "/music/Lumens - Quiet Hours (2004)"
            << QList<FolderFile>{{"01 - Amber", "Artist=Lumens;Album=Quiet Hours"},
                                 {"02 - Birch Tree", "Artist=Lumens;Album=Quiet Hours"},
                                 {"03 - Cedar", "Artist=Lumens;Album=Greatest Hits"},
                                 {"04 - Dune Sea", "Artist=Lumens;Album=Quiet Hours"}}
            << QStringList{"Lumens|Quiet Hours|Amber|1||2004 @ sssss",
                           "Lumens|Quiet Hours|Birch Tree|2||2004 @ sssss",
                           "Lumens|Greatest Hits|Cedar|3||2004 @ sssss",
                           "Lumens|Quiet Hours|Dune Sea|4||2004 @ sssss"}
            << QString() << QStringList();
        // Each name brings its own artist, and the folder supplies the album. The two lists differ
        // in the album and date columns only, since the year is not split off here as it is from
        // "(2004)".
        QTest::newRow("compilation")
            << "/music/Summer Hits 2010"
            << QList<FolderFile>{{"01 - Lumens - Amber", ""},
                                 {"02 - Fjord Lights - Birch", ""},
                                 {"03 - Grove - Cedar Road", ""},
                                 {"04 - Harbour - Dune", ""},
                                 {"05 - Islay Kin - Ember", ""}}
            << QStringList{"Lumens|Summer Hits|Amber|1||2010", "Fjord Lights|Summer Hits|Birch|2||2010",
                           "Grove|Summer Hits|Cedar Road|3||2010", "Harbour|Summer Hits|Dune|4||2010",
                           "Islay Kin|Summer Hits|Ember|5||2010"}
            << QString("A year written without brackets in a folder name stays part of the album text")
            << QStringList{"Lumens|Summer Hits 2010|Amber|1||", "Fjord Lights|Summer Hits 2010|Birch|2||",
                           "Grove|Summer Hits 2010|Cedar Road|3||", "Harbour|Summer Hits 2010|Dune|4||",
                           "Islay Kin|Summer Hits 2010|Ember|5||"};
        // The folder name Misc must not turn up as an album, so that column stays empty and two
        // letters remain.
        QTest::newRow("loose tracks") << "/music/Misc"
                                      << QList<FolderFile>{{"Lumens - Amber", ""},
                                                           {"Fjord Lights - Birch", ""},
                                                           {"Grove - Cedar Road", ""}}
                                      << QStringList{"Lumens||Amber||| @ ww", "Fjord Lights||Birch||| @ ww",
                                                     "Grove||Cedar Road||| @ ww"}
                                      << QString() << QStringList();
        // The first digit is the disc and the other two are the track, so 204 means disc 2, track
        // 4. The current lines already have that right and lack only the artist.
        QTest::newRow("two discs in one folder")
            << "/music/Lumens - Quiet Hours"
            << QList<FolderFile>{{"101 - Amber", ""}, {"102 - Birch", ""},  {"103 - Cedar", ""},
                                 {"104 - Dune", ""},  {"201 - Ember", ""},  {"202 - Fjord", ""},
                                 {"203 - Grove", ""}, {"204 - Harbour", ""}}
            << QStringList{"Lumens|Quiet Hours|Amber|1|1|", "Lumens|Quiet Hours|Birch|2|1|",
                           "Lumens|Quiet Hours|Cedar|3|1|", "Lumens|Quiet Hours|Dune|4|1|",
                           "Lumens|Quiet Hours|Ember|1|2|", "Lumens|Quiet Hours|Fjord|2|2|",
                           "Lumens|Quiet Hours|Grove|3|2|", "Lumens|Quiet Hours|Harbour|4|2|"}
            << QString("Two track sequences of half the files each halve the sharing value, which pushes "
                       "the folder-name artist below a field left empty")
            << QStringList{"|Quiet Hours|Amber|1|1|", "|Quiet Hours|Birch|2|1|",  "|Quiet Hours|Cedar|3|1|",
                           "|Quiet Hours|Dune|4|1|",  "|Quiet Hours|Ember|1|2|",  "|Quiet Hours|Fjord|2|2|",
                           "|Quiet Hours|Grove|3|2|", "|Quiet Hours|Harbour|4|2|"};
        // At present the digit before the dash is taken as the track and the rest stays in the
        // title: "2-01 Dune" gives track 2, title "01 Dune" and no disc.
        QTest::newRow("two discs, dashed numbers")
            << "/music/Lumens - Quiet Hours"
            << QList<FolderFile>{{"1-01 Amber", ""}, {"1-02 Birch", ""}, {"1-03 Cedar", ""},
                                 {"2-01 Dune", ""},  {"2-02 Ember", ""}, {"2-03 Fjord", ""}}
            << QStringList{"Lumens|Quiet Hours|Amber|1|1|", "Lumens|Quiet Hours|Birch|2|1|",
                           "Lumens|Quiet Hours|Cedar|3|1|", "Lumens|Quiet Hours|Dune|1|2|",
                           "Lumens|Quiet Hours|Ember|2|2|", "Lumens|Quiet Hours|Fjord|3|2|"}
            << QString("Grouping finds no disc-and-track numbers written as 1-01")
            << QStringList{"|Quiet Hours|01 Amber|1||", "|Quiet Hours|02 Birch|1||",
                           "|Quiet Hours|03 Cedar|1||", "|Quiet Hours|01 Dune|2||",
                           "|Quiet Hours|02 Ember|2||", "|Quiet Hours|03 Fjord|2||"};
        // The disc comes from the innermost folder, album and artist from the two above it. The
        // letters look like those of the first row, but the fifth one rates the disc here, not the
        // date.
        QTest::newRow("disc folder") << "/music/Lumens/Quiet Hours/CD2"
                                     << QList<FolderFile>{{"01 - Amber", ""},
                                                          {"02 - Birch", ""},
                                                          {"03 - Cedar", ""},
                                                          {"04 - Dune", ""}}
                                     << QStringList{"Lumens|Quiet Hours|Amber|1|2| @ wwsss",
                                                    "Lumens|Quiet Hours|Birch|2|2| @ wwsss",
                                                    "Lumens|Quiet Hours|Cedar|3|2| @ wwsss",
                                                    "Lumens|Quiet Hours|Dune|4|2| @ wwsss"}
                                     << QString() << QStringList();
        // Neither the folder nor the names say anything useful, so the tags must win: a title such
        // as Amber has to prevail over the file name "track01".
        QTest::newRow("tags hold everything")
            << "/music/Incoming"
            << QList<
                   FolderFile>{{"track01",
                                "Artist=Lumens;Album=Quiet Hours;Title=Amber;Track=1;Disc=1;Date=2004"},
                               {"track02",
                                "Artist=Lumens;Album=Quiet Hours;Title=Birch Tree;Track=2;Disc=1;Date=2004"},
                               {"track03",
                                "Artist=Lumens;Album=Quiet Hours;Title=Cedar;Track=3;Disc=1;Date=2004"}}
            << QStringList{"Lumens|Quiet Hours|Amber|1|1|2004 @ ssssss",
                           "Lumens|Quiet Hours|Birch Tree|2|1|2004 @ ssssss",
                           "Lumens|Quiet Hours|Cedar|3|1|2004 @ ssssss"}
            << QString() << QStringList();
    }
    void golden()
    {
        QFETCH(QString, folder);
        QFETCH(QList<FolderFile>, files);
        QFETCH(QStringList, expected);
        QFETCH(QString, limit);
        QFETCH(QStringList, current);
        QObject owner;
        const QList<IdAudioFile *> idFiles = folderFiles(folder, files, &owner);
        identify(idFiles, &owner);
        QStringList actual = describeAll(idFiles);
        // Segments are printed for rows that should pass. A row with a limit is meant to differ
        // from the expected lines and would only fill the log.
        if (actual != expected && limit.isEmpty()) {
            for (const IdAudioFile *file : idFiles)
                qInfo().noquote() << describe(file) << "\n" << describeIdSegments(file);
        }
        if (!limit.isEmpty()) {
            for (QString &line : actual)
                line = line.section(QStringLiteral(" @ "), 0, 0);
            // This check has to come before QEXPECT_FAIL, which applies to the next comparison;
            // the other way round, a change in today's output would be swallowed as the expected
            // failure. When the stages improve, the row fails here first and its current lines, or
            // the limit itself, need updating.
            QCOMPARE(actual, current);
            // The empty first argument makes this hold for whichever row is running. Should the
            // comparison below succeed after all, QTest reports an unexpected pass, which counts
            // as a failure, so an outdated limit cannot go unnoticed.
            QEXPECT_FAIL("", qPrintable(limit), Continue);
        }
        QCOMPARE(actual, expected);
    }

    void progressAndCancel()
    {
        QObject owner;
        const QList<FolderFile> entries{{"01 - Amber", ""}, {"02 - Birch", ""}, {"03 - Cedar", ""}};
        const QList<IdAudioFile *> files = folderFiles("/music/Lumens - Quiet Hours", entries, &owner);
        LinearProgressObject progress;
        identify(files, &owner, &progress);
        // Three files make six steps, so the maximum is twice the file count that identify()
        // passes on.
        QCOMPARE(progress.maximum(), 6);
        QCOMPARE(progress.value(), 6);

        // A cancel is seen after the first file's steps: nothing else is scored.
        QObject other;
        // New files are needed, because the first set already carries groups, results and values
        // from the full run.
        const QList<IdAudioFile *> again = folderFiles("/music/Lumens - Quiet Hours", entries, &other);
        LinearProgressObject canceled;
        // Cancelled before the run starts, so the outcome does not depend on timing.
        canceled.cancel();
        QVERIFY(canceled.isCanceled());
        identify(again, &other, &canceled);
        // The first file was worked on, as the next two checks show, yet its steps are not counted
        // once the cancel is seen.
        QCOMPARE(canceled.value(), 0);
        QVERIFY(!again.at(0)->segmentGroups().isEmpty());
        QVERIFY(!again.at(0)->results().isEmpty());
        for (const IdAudioFile *file : again.mid(1)) {
            QVERIFY(file->segmentGroups().isEmpty());
            QVERIFY(file->results().isEmpty());
        }
        // Even the first file, which has results, gets no final values: a cancelled run must not
        // leave some files of a folder decided and others not.
        for (const IdAudioFile *file : again)
            QVERIFY(file->values().isEmpty());
    }

    void growthWithFolderSize()
    {
        // One large folder of one album's tracks, by tags and names; stages 0 to 4 must stay
        // near-linear in the number of files. Their work is counted in the passes of their
        // inner walks, which a busy machine does not change: four times the files make about
        // four times the passes, a walk quadratic in the files sixteen, so only such a fault
        // passes the bound of ten.
        const auto run = [](int count) {
            // The files belong to this single run, so the lambda hands back a number and a text
            // instead of pointers to them.
            QObject owner;
            QList<FolderFile> entries;
            for (int i = 0; i < count; ++i) {
                // The numbers run from 01 to 100 and then start again, so the larger folder
                // repeats each of them ten times.
                const QString number = QStringLiteral("%1").arg(i % 100 + 1, 2, 10, QChar(u'0'));
                // The factor gives each file a different title, and the largest product, 999 *
                // 7919 = 7911081, still fits an int. Files with an odd index carry tags as well,
                // the even ones only their name.
                entries.append(
                    {QStringLiteral("%1 - Lumens - Song %2").arg(number).arg(i * 7919),
                     i % 2 ? QStringLiteral("Artist=Lumens;Album=Quiet Hours;Title=Song %1").arg(i * 7919)
                           : QString()});
            }
            const QList<IdAudioFile *> files =
                folderFiles("/music/Lumens - Quiet Hours (2004)", entries, &owner);
            // Read after the files are made, so that building them does not count. The counter
            // keeps running from one call to the next, hence the difference below.
            const quint64 before = IdWork::passes;
            identify(files, &owner);
            // The file at index 1 is the first with tags and has the title "Song 7919" in both
            // folder sizes, so one expected prefix serves both.
            return qMakePair(IdWork::passes - before, describe(files.at(1)));
        };
        const auto small = run(250);
        const auto large = run(1000);
        qInfo() << "stages 0 to 4:" << small.first << "passes for 250 files," << large.first << "for 1000";
        // Only the first three columns are compared. They show that the stages really identified
        // something, as a run that gave up early would also need few passes.
        QVERIFY2(small.second.startsWith("Lumens|Quiet Hours|Song 7919|"), qPrintable(small.second));
        QVERIFY2(large.second.startsWith("Lumens|Quiet Hours|Song 7919|"), qPrintable(large.second));
        // More than one pass per file must have been counted, or the ratio checked next would say
        // nothing about the stages.
        QVERIFY(small.first > 250);
        QVERIFY2(large.first < 10 * small.first,
                 qPrintable(QStringLiteral("%1 passes, then %2").arg(small.first).arg(large.first)));
    }
};

QTEST_GUILESS_MAIN(TestIdInterpretation)
#include "tst_idinterpretation.moc"
