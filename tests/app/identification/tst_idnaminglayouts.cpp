#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idmainhandlerthread.h"
#include "app/identification/idsegment.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/taggingsettings.h"
#include "shared/support_tools.h"

#include "support_identification.h"

namespace {

const QList<int> NamedFields{IdField::Artist, IdField::Album, IdField::Title, IdField::TrackNumber,
                             IdField::DiscNumber};

// "artist|album|title|track|disc" (or the fields given) of what a run found for the file.
QString describe(const IdFileFindings &findings, const QList<int> &fields = NamedFields)
{
    QStringList values;
    for (int field : fields) {
        const QVariant value = findings.values.value(field);
        values.append(field == IdField::Artist ? IdArtistName::fromVariant(value).toString(false)
                                               : value.toString());
    }
    return values.join(u'|');
}

const QStringList Titles{"Amber", "Birch", "Cedar", "Dune"};

// The four files of a folder, "%1" the number and "%2" the title in the name pattern; "%1"
// the title and "%2" the number in the expected pattern.
void addFolder(const QString &path, const QString &name, const QString &line, QStringList &paths,
               QStringList &expected, const QStringList &names = Titles)
{
    for (int i = 0; i < 4; ++i) {
        const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        paths.append(path + u'/' + QString(name).replace("%1", number).replace("%2", names.at(i)) + ".mp3");
        expected.append(QString(line).replace("%1", names.at(i)).replace("%2", QString::number(i + 1)));
    }
}

// Identifies the files offline and describes each with the fields.
QStringList identified(const QList<AudioFile *> &files, const QList<int> &fields = NamedFields,
                       const QStringList &libraryRoots = {})
{
    AudioFileSelection selection;
    selection.insert(files, {ModelDataType(TagItemType::Title)});
    ModelUpdateOperation operation(selection);
    QHash<AudioFile *, IdFileFindings> findings;
    IdRunOptions options;
    options.onlineLookup = false;
    options.findings = &findings;
    options.libraryRoots = libraryRoots;
    identifyFiles(files, nullptr, &operation, options);
    QStringList lines;
    for (AudioFile *file : files)
        lines.append(describe(findings.value(file), fields));
    return lines;
}

} // namespace

// Whole offline runs of the identification over files named the ways real collections are:
// numbers with punctuation, disc sub-folders, compilations, scene-style release folders,
// version phrases in titles and the user's music folder above album folders.
class TestIdNamingLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        setUpIdentificationTests();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        TextCatalogue::applyLanguage(english, english);
    }

    void init() { SettingsStore::reset(); }
    void layouts_data()
    {
        // Paths relative to a root: "~" is the user's music folder, otherwise "/music". Each
        // expected line is "artist|album|title|track|disc" of the file of the same row. Every
        // folder holds four files, as few as still tell a shared word from a title.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        const QStringList &titles = Titles;
        const auto row = [&](const char *tag, const QString &path, const QString &name, const QString &line,
                             const QStringList &names = Titles) {
            QStringList paths;
            QStringList expected;
            addFolder(path, name, line, paths, expected, names);
            QTest::newRow(tag) << paths << expected;
        };
        row("NN. Title", "/Lumens/Quiet Hours", "%1. %2", "Lumens|Quiet Hours|%1|%2|");
        row("NN) Title", "/Lumens/Quiet Hours", "%1) %2", "Lumens|Quiet Hours|%1|%2|");
        row("NN - Title", "/Lumens/Quiet Hours", "%1 - %2", "Lumens|Quiet Hours|%1|%2|");
        {
            QStringList paths;
            QStringList expected;
            const QStringList artists{"Lumens", "Orchid Hall", "The Tarns", "Velvet Moss"};
            for (int i = 0; i < 4; ++i) {
                paths.append(QStringLiteral("/Various Artists - Summer Hits/0%1. %2 - %3.mp3")
                                 .arg(i + 1)
                                 .arg(artists.at(i), titles.at(i)));
                expected.append(
                    QStringLiteral("%1|Summer Hits|%2|%3|").arg(artists.at(i), titles.at(i)).arg(i + 1));
            }
            QTest::newRow("NN. Artist - Title compilation") << paths << expected;
        }
        for (const char *disc : {"Disc", "CD"}) {
            QStringList paths;
            QStringList expected;
            addFolder(QStringLiteral("/Lumens/Quiet Hours/%1 1").arg(disc), "%1 - %2",
                      "Lumens|Quiet Hours|%1|%2|1", paths, expected);
            addFolder(QStringLiteral("/Lumens/Quiet Hours/%1 2").arg(disc), "%1 - %2",
                      "Lumens|Quiet Hours|%1|%2|2", paths, expected, {"Ember", "Fjord", "Grove", "Harbour"});
            QTest::newRow(qPrintable(QStringLiteral("%1 N sub-folders").arg(disc))) << paths << expected;
        }
        row("scene-style release folder", "/incoming/lumens-quiet_hours-2004-grp", "%1-lumens-%2",
            "lumens|quiet hours|%1|%2|", {"amber", "birch", "cedar", "dune"});
        row("label - artist - album", "/Northlight - Lumens - Quiet Hours", "%1 - Lumens - %2",
            "Lumens|Quiet Hours|%1|%2|");
        row("version phrases", "/Lumens/Quiet Hours", "%1 - %2", "Lumens|Quiet Hours|%1|%2|",
            {"Northern Lights (Radio Edit)", "Tides (Acoustic Version)", "Harbour", "Ember (Live)"});
        {
            QStringList paths;
            QStringList expected;
            addFolder("~/Lumens - Quiet Hours (2001)", "%1 - %2", "Lumens|Quiet Hours|%1|%2|", paths,
                      expected);
            addFolder("~/Orchid Hall - Low Tide (2003)", "%1 - %2", "Orchid Hall|Low Tide|%1|%2|", paths,
                      expected, {"Ember", "Fjord", "Grove", "Harbour"});
            QTest::newRow("music folder above album folders") << paths << expected;
        }
        row("Cyrillic names", "/Кино/Группа крови", "%1 - %2", "Кино|Группа крови|%1|%2|",
            {"Группа крови", "Закрой за мной дверь", "Война", "Спокойная ночь"});
        row("Japanese names", "/森の音/静かな時間", "%1 - %2", "森の音|静かな時間|%1|%2|",
            {"琥珀", "白樺", "杉", "砂丘"});
    }

    void layouts()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        const QString music = IdAudioFile::musicFolder();
        QVERIFY(!music.isEmpty());
        QObject owner;
        QList<AudioFile *> files;
        for (const QString &path : paths)
            files.append(
                fakeAudioFile(path.startsWith(u'~') ? music + path.mid(1) : "/music" + path, {}, &owner));
        QCOMPARE(identified(files), expected);
    }

    // Downloads and rips as they are kept: real untagged files in album folders named
    // "Artist - Album (Year) [Source]" and the like, under folders of ordinary names, which
    // are no artist; an artist's folder above an album folder still names the artist. Each
    // row is identified from the folder above and from its first album folder alone.
    void parentFolders_data()
    {
        QTest::addColumn<QStringList>("paths");    // under a folder "Shared"
        QTest::addColumn<QStringList>("expected"); // "artist|album|title|track|disc|year"
        const QStringList others{"Ember", "Fjord", "Grove", "Harbour"};
        const auto row = [](const char *tag, const QList<QStringList> &folders) {
            QStringList paths;
            QStringList expected;
            // Each folder: path, name pattern, expected pattern and, where not the usual, titles.
            for (const QStringList &f : folders)
                addFolder(f.at(0), f.at(1), f.at(2), paths, expected, f.size() > 3 ? f.mid(3) : Titles);
            QTest::newRow(tag) << paths << expected;
        };
        row("artist - album (year) [source] under downloads",
            {{"downloads/Pale Signal - Radio Dust (2016) [MP3 320]", "%1 - %2",
              "Pale Signal|Radio Dust|%1|%2||2016"},
             QStringList{"downloads/Moth Orchestra - Night Shift [FLAC]", "%1 - %2",
                         "Moth Orchestra|Night Shift|%1|%2||"}
                 + others});
        row("artist - year - album under rips",
            {{"rips/Moth Orchestra - 2001 - Night Shift", "Track %1 - %2",
              "Moth Orchestra|Night Shift|%1|%2||2001"}});
        row("artist - album (year) under Music",
            {{"Music/Lumens - Quiet Hours (2001)", "%1. %2", "Lumens|Quiet Hours|%1|%2||2001"}});
        row("source and year between dashes under new",
            {{"new/Lumens - Quiet Hours - WEB - 2001", "%1 - %2", "Lumens|Quiet Hours|%1|%2||2001"}});
        row("disc folders under downloads",
            {{"downloads/Lumens - Quiet Hours (2001) [FLAC]/CD1", "%1 - %2",
              "Lumens|Quiet Hours|%1|%2|1|2001"},
             QStringList{"downloads/Lumens - Quiet Hours (2001) [FLAC]/CD2", "%1 - %2",
                         "Lumens|Quiet Hours|%1|%2|2|2001"}
                 + others});
        row("artist folder under downloads",
            {{"downloads/Lumens/Quiet Hours (2001)", "%1 - %2", "Lumens|Quiet Hours|%1|%2||2001"}});
        row("artist folder, year - album, under rips",
            {{"rips/Lumens/2001 - Quiet Hours", "%1 - %2", "Lumens|Quiet Hours|%1|%2||2001"}});
        row("artist folder, album [source]",
            {{"rips/Lumens/Quiet Hours [FLAC]", "%1 - %2", "Lumens|Quiet Hours|%1|%2||"}});
        row("artist folder, artist - album",
            {{"rips/Lumens/Lumens - Quiet Hours", "%1 - %2", "Lumens|Quiet Hours|%1|%2||"}});
        // Known limits: without a year or a release tag the folder above stays the artist, and
        // with one an artist folder above gives way to the album folder's own split.
        row("known limit: artist - album alone under downloads",
            {{"downloads/Lumens - Quiet Hours", "%1 - %2", "downloads|Lumens|%1|%2||"}});
        row("known limit: album - subtitle (year) under an artist folder",
            {{"rips/Lumens/Quiet Hours - Live at Home (2001)", "%1 - %2",
              "Quiet Hours|Live at Home|%1|%2||2001"}});
    }

    void parentFolders()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        if (m_mp3.isEmpty()) {
            QVERIFY(m_dir.isValid());
            const QString mp3 = m_dir.filePath("silence.mp3");
            if (!makeSilentMp3(m_dir.filePath("silence.raw"), mp3))
                MELO_SKIP_TOOL("lame is needed (scripts/setup installs it)");
            m_mp3 = mp3;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QObject owner;
        QList<AudioFile *> files;
        for (const QString &path : paths) {
            const QString absolute = dir.filePath("Shared/" + path);
            QVERIFY(QDir().mkpath(QFileInfo(absolute).path()));
            QVERIFY(QFile::copy(m_mp3, absolute));
            auto *file = new AudioFile(absolute, &owner);
            file->taggingSettings = TaggingSettings::defaults();
            file->readTags(0);
            files.append(file);
        }
        const QList<int> fields{IdField::Artist,      IdField::Album,      IdField::Title,
                                IdField::TrackNumber, IdField::DiscNumber, IdField::ReleaseDate};
        QCOMPARE(identified(files, fields), expected);

        const QString albumFolder = QFileInfo(files.first()->filePath()).path();
        QList<AudioFile *> inAlbum;
        QStringList albumExpected;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (QFileInfo(files.at(i)->filePath()).path() == albumFolder) {
                inAlbum.append(files.at(i));
                albumExpected.append(expected.at(i));
            }
        }
        QCOMPARE(identified(inAlbum, fields), albumExpected);
    }

    // A library's root is never an artist: the same album folders under it read as under the
    // music folder, while under another folder its name becomes the artist where the album
    // folder's name, without a year or a release tag, may be an album with a subtitle.
    void libraryRoot_data()
    {
        QTest::addColumn<bool>("isLibraryRoot");
        QTest::addColumn<QString>("artist");
        QTest::newRow("library root") << true << "Lumens";
        QTest::newRow("other folder") << false << "Collection";
    }

    void libraryRoot()
    {
        QFETCH(bool, isLibraryRoot);
        QFETCH(QString, artist);
        QObject owner;
        QList<AudioFile *> files;
        for (const char *name : {"01 - Amber", "02 - Birch", "03 - Cedar", "04 - Dune"})
            files.append(fakeAudioFile(
                QStringLiteral("/srv/Collection/Lumens - Quiet Hours/%1.mp3").arg(QLatin1String(name)), {},
                &owner));
        const QStringList roots = isLibraryRoot ? QStringList{"/srv/Collection/"} : QStringList();
        QCOMPARE(identified(files, {IdField::Artist}, roots), QStringList(files.size(), artist));
    }

private:
    QTemporaryDir m_dir;
    QString m_mp3; // one untagged file that every file of the layouts copies
};

QTEST_GUILESS_MAIN(TestIdNamingLayouts)
#include "tst_idnaminglayouts.moc"
