// Planning an addition to a folder library and carrying it out on real files made by
// Debian's encoders: targets by album kind, duplicates by each strategy, related files,
// emptied folders, copy and move, retagging, and the failures that must lose nothing (a
// read-only target, a write failing part-way, a cancel in the middle, another file system).

#include "app/library/addtolibrarycreatepreviewthread.h"
#include "app/library/addtolibraryworkerthread.h"
#include "app/library/audioproof.h"
#include "app/library/duplicategroup.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryfiletransfer.h"
#include "app/library/libraryrelocationrecovery.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/library/recordingmatch.h"
#include "app/library/support_library.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/io/trash.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/support_tools.h"
#include "shared/support_mount.h"
#include "shared/support_pipewatchdog.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"

#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Tags = QMap<int, QVariant>;

// Writes the bytes as a new file at the path, its folder made first.
static bool writeWithFolder(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class TestLibraryAddition : public QObject
{
    Q_OBJECT

    QTemporaryDir m_encoded;
    QString m_mp3;
    QString m_mp3b;
    QString m_flac;
    QString m_mp3c;
    // Five seconds and more, long enough for the fingerprint calculator: by seed.
    QMap<int, QString> m_long;
    QString m_longFlac;
    QString m_longFlacTwin; // the same audio as m_longFlac, encoded again: other bytes

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_src;
    QString m_root;
    std::unique_ptr<QObject> m_owner;
    std::unique_ptr<FsMusicLibrary> m_library;

    static Tags track(const QString &artist, const QString &album, const QString &title, int number = 0)
    {
        Tags tags{{TagItemType::Artist, artist}, {TagItemType::Title, title}};
        if (!album.isEmpty())
            tags.insert(TagItemType::Album, album);
        if (number > 0)
            tags.insert(TagItemType::TrackNumber, number);
        return tags;
    }

    // A field that tells no recordings apart, for choosing among duplicates.
    static Tags withBpm(Tags tags, int bpm)
    {
        tags.insert(TagItemType::Bpm, bpm);
        return tags;
    }

    // A file of the source tree, loaded as the file list would hold it.
    AudioFile *source(const QString &relative, const Tags &tags, const QString &encoded = QString())
    {
        const QString path = m_src + QLatin1Char('/') + relative;
        if (!makeTaggedFile(encoded.isEmpty() ? m_mp3 : encoded, path, tags))
            return nullptr;
        auto *file = new AudioFile(path, m_owner.get());
        file->readTags();
        return file;
    }

    // A file already in the library, made directly on disk.
    QString libraryFile(const QString &relative, const Tags &tags, const QString &encoded = QString())
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        return makeTaggedFile(encoded.isEmpty() ? m_mp3 : encoded, path, tags) ? path : QString();
    }

    static NamingPattern pattern(const QList<QString> &levels)
    {
        NamingPattern result;
        result.isSimple = false;
        for (const QString &level : levels)
            result.levels.append(QStringList{level});
        return result;
    }

    // The bytes of every file below both trees, by content: what an addition must keep.
    QMultiMap<QByteArray, QString> contents() const
    {
        QMultiMap<QByteArray, QString> all;
        for (const QString &folder : {m_src, m_root}) {
            for (const QString &relative : filesBelow(folder))
                all.insert(audioPayload(folder + QLatin1Char('/') + relative), relative);
        }
        return all;
    }

    std::unique_ptr<MusicLibraryProcessingData> plan(const QList<AudioFile *> &files)
    {
        auto data = std::make_unique<MusicLibraryProcessingData>(files);
        data->prepare(m_library.get(), nullptr);
        return data;
    }

    QString rel(const QString &path) const { return QDir(m_root).relativeFilePath(path); }

private Q_SLOTS:
    void initTestCase()
    {
        loadLibraryTestEnvironment();
        QVERIFY(m_encoded.isValid());
        m_mp3 = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 1);
        m_mp3b = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 2);
        m_flac = encodeAudio(m_encoded.path(), QStringLiteral("flac"), 3);
        m_mp3c = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 4);
        for (int seed = 11; seed <= 24; ++seed)
            m_long.insert(seed, encodeAudio(m_encoded.path(), QStringLiteral("mp3"), seed, 50));
        m_long.insert(25, encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 25, 80));
        m_longFlac = encodeAudio(m_encoded.path(), QStringLiteral("flac"), 26, 50);
        m_longFlacTwin = m_encoded.filePath(QStringLiteral("twin.flac"));
        if (!m_longFlac.isEmpty()
            && !run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", m_longFlac, "-compression_level", "0",
                                              m_longFlacTwin}))
            m_longFlacTwin.clear();
    }

    void init()
    {
        if (m_mp3.isEmpty() || m_mp3b.isEmpty() || m_flac.isEmpty() || m_mp3c.isEmpty()
            || m_long.values().contains(QString()) || m_longFlacTwin.isEmpty())
            MELO_SKIP_TOOL("lame, flac and ffmpeg are needed for real files");
        SettingsStore::reset();
        QDir(parentPath(trashedFilesFolder())).removeRecursively();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_src = m_dir->filePath(QStringLiteral("src"));
        m_root = m_dir->filePath(QStringLiteral("lib"));
        QVERIFY(QDir().mkpath(m_src) && QDir().mkpath(m_root));
        m_owner = std::make_unique<QObject>();
        m_library = std::make_unique<FsMusicLibrary>();
        m_library->rootPath = m_root;
        m_library->retagFiles = false;
        m_library->singleArtistAlbumsPattern.folder = pattern({"%artist%", "%album%"});
        m_library->singleArtistAlbumsPattern.file = pattern({"$num(%trackNumber%,2) %title%"});
        m_library->variousArtistAlbumsPattern.subfolderPath = QStringLiteral("Compilations");
        m_library->variousArtistAlbumsPattern.folder = pattern({"%album%"});
        m_library->variousArtistAlbumsPattern.file = pattern({"%artist% - %title%"});
        m_library->nonAlbumTracksPattern.subfolderPath = QStringLiteral("Tracks");
        m_library->nonAlbumTracksPattern.folder = pattern({"%artist%"});
        m_library->nonAlbumTracksPattern.file = pattern({"%title%"});
        m_library->duplicateSubfolder = QStringLiteral("Dup");
    }

    void cleanup()
    {
        m_library.reset();
        m_owner.reset();
        m_dir.reset();
    }

    void planning_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("compilation");
        QTest::addColumn<QString>("first");
        QTest::newRow("four tracks: an album") << 4 << false << "Art/Alb/01 Song 1.mp3";
        QTest::newRow("three tracks: loose") << 3 << false << "Tracks/Art/Song 1.mp3";
        QTest::newRow("compilation of four") << 4 << true << "Compilations/Alb/Art 1 - Song 1.mp3";
    }
    void planning()
    {
        QFETCH(int, count);
        QFETCH(bool, compilation);
        QFETCH(QString, first);
        QList<AudioFile *> files;
        for (int i = 1; i <= count; ++i) {
            Tags tags = track(compilation ? QStringLiteral("Art %1").arg(i) : QStringLiteral("Art"), "Alb",
                              QStringLiteral("Song %1").arg(i), i);
            if (compilation)
                tags.insert(TagItemType::PartOfCompilation, true);
            files.append(source(QStringLiteral("in/%1.MP3").arg(i), tags));
            QVERIFY(files.last());
        }
        const auto data = plan(files);
        QCOMPARE(data->targetPaths.size(), count);
        QCOMPARE(rel(data->targetPaths.value(files.first())), first);
    }

    void planningEdges()
    {
        // A folder pattern that yields nothing leaves no empty level; a "\" makes a level;
        // tags cannot lead out of the root.
        m_library->nonAlbumTracksPattern.subfolderPath.clear();
        m_library->nonAlbumTracksPattern.folder = pattern({"%album%", "%artist%"});
        AudioFile *plain = source("a.mp3", track("A\\B", QString(), "T"));
        AudioFile *escape = source("b.mp3", track("..", QString(), "../../x"));
        m_library->nonAlbumTracksPattern.file = pattern({"%title%"});
        const auto data = plan({plain, escape});
        QCOMPARE(rel(data->targetPaths.value(plain)), QStringLiteral("AB/T.mp3"));
        QVERIFY(data->targetPaths.value(escape).startsWith(m_root + QLatin1Char('/')));
        QVERIFY(!data->targetPaths.value(escape).split(QLatin1Char('/')).contains(QStringLiteral("..")));

        // A pattern that does not parse places nothing of its group.
        m_library->nonAlbumTracksPattern.file = pattern({"$if("});
        QVERIFY(plan({plain})->targetPaths.isEmpty());

        // A relative root places nothing at all.
        m_library->nonAlbumTracksPattern.file = pattern({"%title%"});
        m_library->rootPath = QStringLiteral("relative/root");
        CollectingLogger log;
        QVERIFY(plan({plain})->targetPaths.isEmpty());
        QCOMPARE(log.count(LibraryRootNotAbsoluteTextId), 1);
    }

    void detection()
    {
        AudioFile *mp3 = source("x/Song.mp3", track("Art", QString(), "Song"));
        AudioFile *flac = source("y/Song.flac", track("Art", QString(), "Song"), m_flac);
        auto data = plan({mp3, flac});
        QCOMPARE(data->duplicateGroups.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->label, QStringLiteral("Tracks/Art"));
        QCOMPARE(data->duplicateGroups.first()->sets.first()->files, QList<AudioFile *>({mp3, flac}));
        QCOMPARE(data->duplicatesOf(mp3), QList<AudioFile *>({flac}));
        QCOMPARE(data->effectiveTargets().size(), 1);

        m_library->duplicateDetectionStrategy = 0;
        QVERIFY(plan({mp3, flac})->duplicateGroups.isEmpty());

        // A library file added again is nobody's duplicate, not even of another suffix in the
        // library: nothing of it is new. A new file of the name meets both.
        m_library->duplicateDetectionStrategy = 1;
        libraryFile("Tracks/Art/Again.flac", track("Art", QString(), "Again"), m_flac);
        const QString again = libraryFile("Tracks/Art/Again.mp3", track("Art", QString(), "Again"));
        auto *inPlace = new AudioFile(again, m_owner.get());
        inPlace->readTags();
        data = plan({inPlace});
        QVERIFY(data->duplicateGroups.isEmpty());
        AudioFile *third = source("z/Again.mp3", track("Art", QString(), "Again"));
        data = plan({inPlace, third});
        QCOMPARE(data->duplicateGroups.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->sets.first()->files.size(), 3);
        QCOMPARE(data->duplicateGroups.first()->sets.first()->files.first(), inPlace);
    }

    // One library file and two new files collide; the condition keeps the new MP3.
    void strategies_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("added");
        QTest::newRow("0 move") << 0 << true << QStringList{"Tracks/Art/Song.mp3"}
                                << QStringList{"a/Song.mp3", "b/Song.flac"} << 1;
        QTest::newRow("1 move") << 1 << true
                                << QStringList{"Dup/Song (2).mp3", "Dup/Song.flac", "Dup/Song.mp3",
                                               "Tracks/Art/Song.mp3"}
                                << QStringList() << 2;
        QTest::newRow("1 copy") << 1 << false
                                << QStringList{"Dup/Song (2).mp3", "Dup/Song.flac", "Dup/Song.mp3",
                                               "Tracks/Art/Song.mp3"}
                                << QStringList{"a/Song.mp3", "b/Song.flac"} << 2;
        QTest::newRow("2 move") << 2 << true
                                << QStringList{"Dup/Tracks/Art/Song.flac", "Dup/Tracks/Art/Song.mp3",
                                               "Tracks/Art/Song.mp3"}
                                << QStringList() << 2;
        // Three recordings by their audio: none is deleted, the losers are set aside.
        QTest::newRow("3 move") << 3 << true
                                << QStringList{"Dup/Tracks/Art/Song.flac", "Dup/Tracks/Art/Song.mp3",
                                               "Tracks/Art/Song.mp3"}
                                << QStringList() << 2;
        QTest::newRow("3 copy") << 3 << false
                                << QStringList{"Dup/Tracks/Art/Song.mp3", "Tracks/Art/Song.mp3"}
                                << QStringList{"a/Song.mp3", "b/Song.flac"} << 2;
    }
    void strategies()
    {
        QFETCH(int, strategy);
        QFETCH(bool, move);
        QFETCH(QStringList, library);
        QFETCH(QStringList, sources);
        QFETCH(int, added);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        // The 1-strategy rows also meet a set-aside file of the same name already there.
        if (strategy == 1)
            libraryFile("Dup/Song.mp3", track("Other", QString(), "Old"), m_mp3b);
        const QString old = libraryFile("Tracks/Art/Song.mp3", [] {
            Tags t = withBpm(track("Art", QString(), "Song"), 1);
            return t;
        }());
        QVERIFY(!old.isEmpty());
        AudioFile *winner = source("a/Song.mp3", withBpm(track("Art", QString(), "Song"), 9), m_mp3b);
        AudioFile *loser = source("b/Song.flac", withBpm(track("Art", QString(), "Song"), 5), m_flac);
        const QMultiMap<QByteArray, QString> before = contents();

        auto data = plan({winner, loser});
        QCOMPARE(data->duplicateGroups.first()->sets.first()->keptFile, winner);
        // The question names what goes into the duplicates folder, the replaced library file
        // included: as many as the run puts there.
        const int setAside = int(std::count_if(library.cbegin(), library.cend(),
                                               [](const QString &path) { return path.startsWith("Dup/"); }))
            - (strategy == 1 ? 1 : 0);
        QCOMPARE(int(data->plannedSetAside(m_library.get(), move).size()), setAside);
        CollectingLogger log;
        const QList<AudioFile *> result =
            m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
        QCOMPARE(result.size(), added);
        QCOMPARE(m_library->addReport.setAside, setAside);
        QCOMPARE(filesBelow(m_root), library);
        QCOMPARE(filesBelow(m_src), sources);

        // Nothing lost: deleting needs audio proven the same, and these are other audio.
        const QMultiMap<QByteArray, QString> expected = before;
        const QMultiMap<QByteArray, QString> after = contents();
        QCOMPARE(log.count(LibraryFileDeletedTextId), 0);
        QCOMPARE(log.count(NewFileDeletedTextId), 0);
        QCOMPARE(m_library->addReport.notProven, strategy == 3 ? (move ? 2 : 1) : 0);
        if (strategy == 0)
            QCOMPARE(log.count(FileFailedTextId), 1);
        QCOMPARE(QSet<QByteArray>(after.keyBegin(), after.keyEnd()),
                 QSet<QByteArray>(expected.keyBegin(), expected.keyEnd()));
        QCOMPARE(after.size(), expected.size() + (move ? 0 : added - (strategy == 3 ? 1 : 0)));
    }

    // Two recordings that the patterns give one name (an album of one file is named without
    // its album) are no duplicates: under every action both arrive, byte for byte, one under
    // a numbered name; a true duplicate beside them is resolved by the action as before.
    void differentRecordings_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("studioInLibrary");
        for (int strategy = 0; strategy < 4; ++strategy) {
            QTest::addRow("action %d, move, both new", strategy) << strategy << true << false;
            QTest::addRow("action %d, move, one in the library", strategy) << strategy << true << true;
        }
        QTest::newRow("delete, copy, both new") << 3 << false << false;
        QTest::newRow("delete, copy, one in the library") << 3 << false << true;
    }
    void differentRecordings()
    {
        QFETCH(int, strategy);
        QFETCH(bool, move);
        QFETCH(bool, studioInLibrary);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->nonAlbumTracksPattern.subfolderPath.clear();
        m_library->nonAlbumTracksPattern.folder = pattern({"%artist%"});
        m_library->nonAlbumTracksPattern.file = pattern({"%artist% - %title%"});
        const auto anthem = [](const QString &album, int year) {
            Tags tags = track("Anthem Band", album, "Anthem");
            tags.insert(TagItemType::ReleaseDate, QVariant::fromValue(PartialDateTime(year)));
            return tags;
        };
        QList<AudioFile *> files;
        const QString studioAtHome = m_root + QStringLiteral("/Anthem Band/Anthem Band - Anthem.mp3");
        if (studioInLibrary)
            QCOMPARE(libraryFile("Anthem Band/Anthem Band - Anthem.mp3", anthem("Studio", 2000)),
                     studioAtHome);
        else
            files.append(source("studio/01.mp3", anthem("Studio", 2000)));
        AudioFile *live = source("live/01.mp3", anthem("Live at Home", 2002), m_mp3b);
        files.append(live);
        // The same recording in another format beside the library's copy.
        const Tags hymn = track("Anthem Band", "Hymns", "Hymn");
        const QString hymnAtHome = libraryFile("Anthem Band/Anthem Band - Hymn.mp3", hymn, m_mp3c);
        AudioFile *hymnFlac = source("hymn/Hymn.flac", hymn, m_flac);
        files.append(hymnFlac);
        QVERIFY(!files.contains(nullptr) && !hymnAtHome.isEmpty());

        auto data = plan(files);
        QCOMPARE(data->separatedFiles.size(), 1);
        QCOMPARE(data->duplicateGroups.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->sets.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->sets.first()->files.size(), 2);
        QVERIFY(data->duplicatesOf(live).isEmpty());
        CollectingLogger log;
        const QList<AudioFile *> result =
            m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
        QCOMPARE(result.size(), files.size());
        QCOMPARE(m_library->addReport.numbered, 1);
        QCOMPARE(log.count(LibraryFileDeletedTextId), 0);
        QCOMPARE(log.count(LibraryFileLostTextId), 0);

        QStringList expected{"Anthem Band/Anthem Band - Anthem (2).mp3",
                             "Anthem Band/Anthem Band - Anthem.mp3", "Anthem Band/Anthem Band - Hymn.mp3"};
        if (strategy == 1)
            expected.append("Dup/Hymn.flac");
        // Under "delete it" too: its audio is not the library copy's.
        if (strategy == 2 || (strategy == 3 && move))
            expected.append("Dup/Anthem Band/Anthem Band - Hymn.flac");
        expected.sort();
        QCOMPARE(filesBelow(m_root), expected);
        // Both recordings, byte for byte; the one that was there kept its place.
        const QSet<QByteArray> anthems{audioPayload(studioAtHome),
                                       audioPayload(m_root + "/Anthem Band/Anthem Band - Anthem (2).mp3")};
        QCOMPARE(anthems, (QSet<QByteArray>{audioPayload(m_mp3), audioPayload(m_mp3b)}));
        if (studioInLibrary)
            QCOMPARE(audioPayload(studioAtHome), audioPayload(m_mp3));
        QCOMPARE(QFile::exists(live->filePath()), !move);
        // The true duplicate: the library's copy wins the tie and stays.
        QCOMPARE(audioPayload(hymnAtHome), audioPayload(m_mp3c));
        QCOMPARE(QFile::exists(hymnFlac->filePath()), strategy == 0 || !move);
        QCOMPARE(log.count(NewFileDeletedTextId), 0);
    }

    // Which fields tell two recordings apart; a version is one also where only one file has it.
    void recordingFields_data()
    {
        QTest::addColumn<Tags>("a");
        QTest::addColumn<Tags>("b");
        QTest::addColumn<bool>("same");
        const Tags song{{TagItemType::Title, QStringLiteral("Static Bloom")}};
        const auto with = [&song](int type, const QVariant &value) {
            Tags tags = song;
            tags.insert(type, value);
            return tags;
        };
        const auto titled = [](const QString &title) { return Tags{{TagItemType::Title, title}}; };
        QTest::newRow("equal") << song << song << true;
        QTest::newRow("title letter case and spaces") << song << titled("static  bloom ") << true;
        QTest::newRow("subtitle on one") << with(TagItemType::Subtitle, "Live") << song << false;
        QTest::newRow("subtitles differ") << with(TagItemType::Subtitle, "Live")
                                          << with(TagItemType::Subtitle, "Demo") << false;
        QTest::newRow("version suffix on one") << titled("Static Bloom (Live)") << song << false;
        QTest::newRow("radio edit in brackets") << titled("Static Bloom [Radio Edit]") << song << false;
        QTest::newRow("suffix and subtitle say the same")
            << titled("Static Bloom (Live)") << with(TagItemType::Subtitle, "live") << true;
        QTest::newRow("other titles") << song << titled("Lanterns") << false;
        QTest::newRow("no title on one") << song << Tags{} << true;
        QTest::newRow("album") << with(TagItemType::Album, "A") << with(TagItemType::Album, "B") << false;
        QTest::newRow("disc") << with(TagItemType::DiscNumber, 1) << with(TagItemType::DiscNumber, 2) << false;
    }
    void recordingFields()
    {
        QFETCH(Tags, a);
        QFETCH(Tags, b);
        QFETCH(bool, same);
        AudioFile *x = source("a.mp3", a);
        AudioFile *y = source("b.mp3", b);
        QVERIFY(x && y);
        QCOMPARE(RecordingMatch::isSameRecording(x, y), same);
        QCOMPARE(RecordingMatch::isSameRecording(y, x), same);
    }

    // Pairs of one name in the library that differ by one field that tells recordings apart,
    // beside pairs of the same tags (one with other audio, two true duplicates): under every
    // action nothing is deleted but a proven duplicate, and every other recording stays in a
    // visible file with its decoded audio unchanged. Then the library's own files added again
    // move nothing, and a later copy of a numbered recording meets that recording only.
    void recordings_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("setAside");
        const QStringList byName{"Dup/Echo.mp3", "Dup/Lossless.flac", "Dup/Twin.mp3"};
        const QStringList byPath{"Dup/Tracks/Art/09.flac", "Dup/Tracks/Art/07.mp3", "Dup/Tracks/Art/08.mp3"};
        QTest::newRow("leave it") << 0 << true << QStringList();
        QTest::newRow("by file name") << 1 << true << byName;
        QTest::newRow("keep its path") << 2 << true << byPath;
        QTest::newRow("by file name, copy") << 1 << false << byName;
        // Only the duplicate with other audio is set aside: the others are deleted.
        QTest::newRow("delete it") << 3 << true << QStringList{"Dup/Tracks/Art/07.mp3"};
        QTest::newRow("delete it, copy") << 3 << false << QStringList();
    }
    void recordings()
    {
        QFETCH(int, strategy);
        QFETCH(bool, move);
        QFETCH(QStringList, setAside);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->nonAlbumTracksPattern.file = pattern({"$num(%trackNumber%,2)"});
        const auto tags = [](int number, const QString &title) {
            return Tags{{TagItemType::Artist, QStringLiteral("Art")},
                        {TagItemType::Title, title},
                        {TagItemType::TrackNumber, number}};
        };
        const auto with = [](Tags tags, int type, const QVariant &value) {
            tags.insert(type, value);
            return tags;
        };
        const auto year = [](int y) { return QVariant::fromValue(PartialDateTime(y)); };
        struct Pair {
            QString name;
            Tags library;
            QString libraryAudio;
            Tags added;
            QString addedAudio;
        };
        const QList<Pair> pairs{
            {"Static Bloom.mp3", with(tags(1, "Static Bloom"), TagItemType::Subtitle, "Live"), m_long[11],
             tags(1, "Static Bloom"), m_long[12]},
            {"Glow.mp3", tags(2, "Glow (Radio Edit)"), m_long[13], tags(2, "Glow"), m_long[14]},
            {"Lanterns.mp3", with(tags(3, "Lanterns"), TagItemType::Album, "Single"), m_long[15],
             with(tags(3, "Lanterns"), TagItemType::Album, "Collected"), m_long[16]},
            {"Harbor.mp3", with(tags(4, "Harbor"), TagItemType::ReleaseDate, year(2001)), m_long[17],
             with(tags(4, "Harbor"), TagItemType::ReleaseDate, year(2011)), m_long[18]},
            {"Tide.mp3", tags(5, "Tide"), m_long[19], tags(5, "Tide"), m_long[25]},
            {"Plough.mp3", with(tags(6, "Plough"), TagItemType::DiscNumber, 1), m_long[20],
             with(tags(6, "Plough"), TagItemType::DiscNumber, 2), m_long[21]},
            // The same tags over other audio: what tags alone took for a duplicate.
            {"Twin.mp3", tags(7, "Twin"), m_long[22], tags(7, "Twin"), m_long[23]},
            // True duplicates: one encoding with another tag, one master encoded twice.
            {"Echo.mp3", tags(8, "Echo"), m_long[24], withBpm(tags(8, "Echo"), 120), m_long[24]},
            {"Lossless.flac", tags(9, "Lossless"), m_longFlac, tags(9, "Lossless"), m_longFlacTwin},
        };
        QList<AudioFile *> added;
        QSet<QByteArray> recordings;
        for (const Pair &pair : pairs) {
            const QString suffix = pair.name.section(QLatin1Char('.'), -1);
            const QString at = QStringLiteral("Tracks/Art/%1.%2")
                                   .arg(pair.library.value(TagItemType::TrackNumber).toInt(), 2, 10, QLatin1Char('0'))
                                   .arg(suffix);
            QVERIFY(!libraryFile(at, pair.library, pair.libraryAudio).isEmpty());
            added.append(source(QStringLiteral("new/") + pair.name, pair.added, pair.addedAudio));
            QVERIFY(added.last());
            recordings << decodedAudioMd5(pair.libraryAudio) << decodedAudioMd5(pair.addedAudio);
        }
        QCOMPARE(recordings.size(), 16);
        QVERIFY(!recordings.contains(QByteArray()));
        const QString echo = added.at(7)->filePath();
        const QString lossless = added.at(8)->filePath();

        // Every recording in a visible file of either tree, decoded as it was.
        const auto visibleRecordings = [this] {
            QSet<QByteArray> found;
            for (const QString &folder : {m_src, m_root}) {
                for (const QString &relative : filesBelow(folder)) {
                    if (!relative.split(QLatin1Char('/')).last().startsWith(QLatin1Char('.')))
                        found.insert(decodedAudioMd5(folder + QLatin1Char('/') + relative));
                }
            }
            return found;
        };

        CollectingLogger log;
        auto data = plan(added);
        QCOMPARE(data->separatedFiles.size(), 6);
        const QStringList deletions = data->plannedDeletions(m_library.get(), move);
        const QStringList expectedDeletions =
            strategy == 3 && move ? QStringList{echo, lossless} : QStringList();
        QCOMPARE(QSet<QString>(deletions.cbegin(), deletions.cend()),
                 QSet<QString>(expectedDeletions.cbegin(), expectedDeletions.cend()));
        // The question names as many files for the duplicates folder as the run puts there.
        QCOMPARE(data->plannedSetAside(m_library.get(), move).size(), setAside.size());
        QCOMPARE(m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr).size(),
                 added.size());
        QCOMPARE(m_library->addReport.setAside, int(setAside.size()));
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(m_library->addReport.numbered, 6);
        QCOMPARE(m_library->addReport.deleted.size(), expectedDeletions.size());
        QCOMPARE(m_library->addReport.notProven, strategy == 3 && move ? 1 : 0);
        QCOMPARE(log.count(LibraryFileDeletedTextId), 0);
        QCOMPARE(visibleRecordings(), recordings);

        QStringList expected{"Tracks/Art/07.mp3", "Tracks/Art/08.mp3", "Tracks/Art/09.flac"};
        for (int number = 1; number <= 6; ++number)
            expected << QStringLiteral("Tracks/Art/%1.mp3").arg(number, 2, 10, QLatin1Char('0'))
                     << QStringLiteral("Tracks/Art/%1 (2).mp3").arg(number, 2, 10, QLatin1Char('0'));
        expected += setAside;
        expected.sort();
        QCOMPARE(filesBelow(m_root), expected);
        QCOMPARE(decodedAudioMd5(m_root + "/Tracks/Art/01.mp3"), decodedAudioMd5(m_long[11]));
        QCOMPARE(decodedAudioMd5(m_root + "/Tracks/Art/01 (2).mp3"), decodedAudioMd5(m_long[12]));

        // The library's own files, added again, set aside ones included: nothing moves.
        const QMap<QString, QByteArray> before = bytesBelow(m_root);
        QList<AudioFile *> own;
        for (const QString &relative : filesBelow(m_root)) {
            own.append(new AudioFile(m_root + QLatin1Char('/') + relative, m_owner.get()));
            own.last()->readTags();
        }
        data = plan(own);
        QVERIFY(data->plannedDeletions(m_library.get(), true).isEmpty());
        QVERIFY(data->plannedSetAside(m_library.get(), true).isEmpty());
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, true}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(m_library->addReport.setAside, 0);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        const QMap<QString, QByteArray> after = bytesBelow(m_root);
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);

        // A later copy of the numbered recording meets it, not the recording of the plain name.
        AudioFile *again = source("later/Static Bloom.mp3", tags(1, "Static Bloom"), m_long[12]);
        QVERIFY(again);
        data = plan({again});
        QCOMPARE(rel(data->targetPaths.value(again)), QStringLiteral("Tracks/Art/01 (2).mp3"));
        QCOMPARE(data->duplicatesOf(again).size(), 1);
        QCOMPARE(rel(data->duplicatesOf(again).first()->filePath()), QStringLiteral("Tracks/Art/01 (2).mp3"));
        QVERIFY(data->isDiscardedDuplicate(again));
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.deleted.size(), strategy == 3 ? 1 : 0);
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(decodedAudioMd5(m_root + "/Tracks/Art/01.mp3"), decodedAudioMd5(m_long[11]));
        QCOMPARE(decodedAudioMd5(m_root + "/Tracks/Art/01 (2).mp3"), decodedAudioMd5(m_long[12]));
        QVERIFY(!QFile::exists(m_root + "/Tracks/Art/01 (3).mp3"));
    }

    // Entries of one file are never each other's duplicates, whatever the action: a link or a
    // hard link into the library stays where it is, with the cover beside it, as does a link
    // beside its file when both are added; nothing is deleted or set aside, and every file
    // keeps its bytes.
    void sameFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("strategy");
        QTest::newRow("link into the library, delete it") << "link" << 3;
        QTest::newRow("link into the library, keep its path") << "link" << 2;
        QTest::newRow("hard link into the library") << "hardlink" << 3;
        QTest::newRow("link beside its file, both added") << "favourite" << 3;
        QTest::newRow("library entry links to the added file") << "librarylink" << 3;
    }
    void sameFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, strategy);
        m_library->duplicateResolutionStrategy = strategy;
        const Tags tags = track("Art", QString(), "Song");
        const QString home = m_root + QStringLiteral("/Tracks/Art/Song.mp3");
        const QString real = m_src + QStringLiteral("/a/Song.mp3");
        const QString entry = m_src + QStringLiteral("/fav/Song.mp3");
        QVERIFY(QDir().mkpath(m_src + QStringLiteral("/fav")));
        QList<AudioFile *> added;
        QString file; // the file all entries lead to
        if (kind == QLatin1String("librarylink")) {
            QVERIFY(source("a/Song.mp3", tags));
            QVERIFY(QDir().mkpath(parentPath(home)) && QFile::link(real, home));
            file = real;
            added.append(new AudioFile(real, m_owner.get()));
        } else if (kind == QLatin1String("favourite")) {
            QVERIFY(source("a/Song.mp3", tags));
            QVERIFY(QFile::link(real, entry));
            file = real;
            added << new AudioFile(entry, m_owner.get()) << new AudioFile(real, m_owner.get());
        } else {
            QVERIFY(!libraryFile("Tracks/Art/Song.mp3", tags).isEmpty());
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(home, entry));
            else
                QVERIFY(::link(QFile::encodeName(home).constData(), QFile::encodeName(entry).constData())
                        == 0);
            file = home;
            added.append(new AudioFile(entry, m_owner.get()));
        }
        for (AudioFile *each : std::as_const(added))
            each->readTags();
        const QByteArray bytes = fileBytes(file);
        // A cover beside the entry that stays.
        const QString cover = (kind == QLatin1String("librarylink") ? parentPath(real) : parentPath(entry))
            + QStringLiteral("/cover.jpg");
        QFile coverFile(cover);
        QVERIFY(coverFile.open(QIODevice::WriteOnly) && coverFile.write("cover") > 0);
        coverFile.close();

        CollectingLogger log;
        auto data = plan(added);
        QVERIFY(data->duplicateGroups.isEmpty());
        QVERIFY(data->plannedDeletions(m_library.get(), true).isEmpty());
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, false}, nullptr);
        QVERIFY(QFile::exists(cover));
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(m_library->addReport.setAside, 0);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        QCOMPARE(log.count(SameFileStaysTextId), 1);
        QVERIFY(!filesBelow(m_root).contains(QStringLiteral("Dup"), Qt::CaseInsensitive));
        if (kind == QLatin1String("favourite")) {
            // The file itself moved in; its link, left behind, is still a link.
            QCOMPARE(fileBytes(home), bytes);
            QVERIFY(QFileInfo(entry).isSymLink());
            QCOMPARE(filesBelow(m_root), QStringList{"Tracks/Art/Song.mp3"});
        } else {
            // Both entries where they were, one file with its bytes.
            QCOMPARE(fileBytes(file), bytes);
            const QString other = kind == QLatin1String("librarylink") ? home : entry;
            QCOMPARE(fileIdentity(other), fileIdentity(file));
        }
    }

    // The library added again through a link, to its root or to its duplicates folder, under
    // every action that moves, sets aside or deletes: each entry is the file it leads to, so
    // nothing is deleted, set aside, numbered or moved, and the plan and its preview name each
    // file once.
    void reAddedThroughLink_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<int>("strategy");
        for (int strategy : {1, 2, 3}) {
            QTest::addRow("link to the root, action %d", strategy) << QString() << strategy;
            QTest::addRow("link to the duplicates folder, action %d", strategy) << QStringLiteral("Dup") << strategy;
        }
    }
    void reAddedThroughLink()
    {
        QFETCH(QString, linked);
        QFETCH(int, strategy);
        m_library->duplicateResolutionStrategy = strategy;
        const Tags song = track("Art", QString(), "Song");
        QVERIFY(!libraryFile("Tracks/Art/Song.mp3", song).isEmpty());
        // Other recordings of the same tags that earlier additions set aside, by path and by name.
        QVERIFY(!libraryFile("Dup/Tracks/Art/Song.mp3", song, m_mp3b).isEmpty());
        QVERIFY(!libraryFile("Dup/Song.mp3", song, m_mp3c).isEmpty());
        // Untagged files keep their own names, one of them numbered beside the other.
        QVERIFY(!libraryFile("Tracks/clip.mp3", Tags(), m_mp3b).isEmpty());
        QVERIFY(!libraryFile("Tracks/clip (2).mp3", Tags(), m_mp3c).isEmpty());
        QFile cover(m_root + QStringLiteral("/Tracks/Art/cover.jpg"));
        QVERIFY(cover.open(QIODevice::WriteOnly) && cover.write("cover") > 0);
        cover.close();
        const QMap<QString, QByteArray> before = bytesBelow(m_root);

        const QString link = m_dir->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(linked.isEmpty() ? m_root : m_root + QLatin1Char('/') + linked, link));
        QList<AudioFile *> added;
        for (const QString &relative : filesBelow(link)) {
            if (relative.endsWith(QLatin1String(".mp3"))) {
                added.append(new AudioFile(link + QLatin1Char('/') + relative, m_owner.get()));
                added.last()->readTags();
            }
        }
        QCOMPARE(added.size(), linked.isEmpty() ? 5 : 2);

        CollectingLogger log;
        auto data = plan(added);
        QVERIFY(data->separatedFiles.isEmpty());
        QVERIFY(data->plannedDeletions(m_library.get(), true).isEmpty());
        for (const QString &target : std::as_const(data->targetPaths))
            QVERIFY2(!target.contains(QLatin1String(" (3)")), qPrintable(target));
        AddToLibraryCreatePreviewThread preview(m_library.get(), added);
        preview.start();
        QVERIFY(preview.wait(60000));
        const QStringList listed = preview.takeResult().libraryPaths;
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), listed.size());

        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(m_library->addReport.setAside, 0);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        const QMap<QString, QByteArray> after = bytesBelow(m_root);
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QDir(trashedFilesFolder()).isEmpty());
    }

    // The entry of a file in the trash: its lines, and the trashed file's bytes.
    static QStringList trashInfo(const QString &trash, const QString &name)
    {
        QFile file(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    // What a trash entry must hold: the header, the original path escaped (relative to the
    // disk's top folder in a trash of that disk) and the local time of deletion, every line
    // ended.
    static void checkTrashInfo(const QStringList &lines, const QByteArray &path)
    {
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("[Trash Info]"));
        QCOMPARE(lines.at(1), QString::fromLatin1("Path=" + path));
        static const QRegularExpression date(QStringLiteral("^DeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)$"));
        const QRegularExpressionMatch match = date.match(lines.at(2));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(2)));
        const QDateTime when = QDateTime::fromString(match.captured(1), Qt::ISODate);
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 600);
        QCOMPARE(lines.at(3), QString());
    }

    // Under "delete it": a song in the library, and a byte copy of it among the new files,
    // which the addition proves a second copy. Returns the copy; null when it cannot be made.
    AudioFile *provenCopyOfLibraryFile()
    {
        m_library->duplicateResolutionStrategy = 3;
        const Tags tags = track("Art", QString(), "Song");
        if (libraryFile("Tracks/Art/Song.mp3", tags).isEmpty())
            return nullptr;
        return source("new/Song.mp3", tags);
    }

    // The reason a message gives for a file no trash took.
    static QString notTrashedReason(const CollectingLogger &log)
    {
        for (const LogMessage &message : log.messages) {
            if (message.code == NotTrashedTextId && message.arguments.size() == 2)
                return message.arguments.at(1).toString();
        }
        return QString();
    }

    // "Delete it" moves a proven second copy into the desktop's trash, whence the user can put
    // it back, with an entry that says where it was; where no trash takes it, the copy is set
    // aside in the duplicates folder, the reason in the log, nothing left in the trash.
    void trash_data()
    {
        QTest::addColumn<QString>("trash");
        QTest::addColumn<int>("reason");
        QTest::newRow("into the trash") << "usable" << 0;
        QTest::newRow("no trash: set aside") << "under a file" << ENOTDIR;
        QTest::newRow("trash read-only: set aside") << "unwritable" << (geteuid() == 0 ? EROFS : EACCES);
    }
    void trash()
    {
        QFETCH(QString, trash);
        QFETCH(int, reason);
        AudioFile *copy = provenCopyOfLibraryFile();
        QVERIFY(copy);
        const QString home = m_root + QStringLiteral("/Tracks/Art/Song.mp3");
        const QByteArray bytes = fileBytes(copy->filePath());
        const QString copyPath = copy->filePath();
        // A data folder under a file: no trash can be made there.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
        if (trash == QLatin1String("under a file")) {
            QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/share")));
        }
        const QString trashFolder = parentPath(trashedFilesFolder());
        std::shared_ptr<void> unwritable;
        if (trash == QLatin1String("unwritable")) {
            // The trash is there, with both its folders, but nothing can be written to it.
            QVERIFY(QDir().mkpath(trashFolder + QStringLiteral("/files"))
                    && QDir().mkpath(trashFolder + QStringLiteral("/info")));
            QString why;
            unwritable = makeUnwritable(trashFolder + QStringLiteral("/info"), &why);
            if (!unwritable)
                MELO_SKIP_TOOL(why);
        }

        auto data = plan({copy});
        QCOMPARE(data->plannedDeletions(m_library.get(), true), QStringList{copyPath});
        QCOMPARE(Trash::trashFor(copyPath).isEmpty(), reason != 0);
        CollectingLogger log;
        QElapsedTimer timer;
        timer.start();
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QVERIFY(timer.elapsed() < 30000);
        QCOMPARE(m_library->addReport.failed, 0);
        QVERIFY(!QFile::exists(copyPath));
        QCOMPARE(fileBytes(home), bytes);
        if (reason == 0) {
            QCOMPARE(m_library->addReport.deleted, QStringList{QDir::toNativeSeparators(copyPath)});
            QCOMPARE(m_library->addReport.trashOf.value(QDir::toNativeSeparators(copyPath)),
                     QDir::toNativeSeparators(trashFolder));
            QCOMPARE(fileBytes(trashedFilesFolder() + QStringLiteral("/Song.mp3")), bytes);
            checkTrashInfo(trashInfo(trashFolder, QStringLiteral("Song.mp3")), QFile::encodeName(copyPath));
            QCOMPARE(filesBelow(m_root), QStringList{"Tracks/Art/Song.mp3"});
            QCOMPARE(log.count(TrashedTextId), 1);
            QCOMPARE(log.count(NotTrashedTextId), 0);
        } else {
            QVERIFY(m_library->addReport.deleted.isEmpty());
            QCOMPARE(m_library->addReport.setAside, 1);
            QCOMPARE(m_library->addReport.notTrashed, 1);
            QCOMPARE(log.count(NotTrashedTextId), 1);
            const QString why = notTrashedReason(log);
            QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(reason))), qPrintable(why));
            QCOMPARE(fileBytes(m_root + QStringLiteral("/Dup/Tracks/Art/Song.mp3")), bytes);
            QVERIFY(filesBelow(trashFolder).isEmpty());
        }
    }

    // A file on another disk goes to the trash of that disk, never copied to the home trash:
    // the shared trash where it is a real folder with the sticky bit, else the user's own,
    // made private; on a full disk, or where the trash cannot be written, the file is set
    // aside, and no entry stays behind that would restore nothing.
    void trashOfTheDisk_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("used");
        QTest::addColumn<int>("reason");
        const QString own = QStringLiteral(".Trash-%1").arg(getuid());
        QTest::newRow("own trash made") << "" << own << 0;
        QTest::newRow("shared trash") << "sticky" << QStringLiteral(".Trash/%1").arg(getuid()) << 0;
        QTest::newRow("shared trash without sticky bit") << "not sticky" << own << 0;
        QTest::newRow("shared trash a link") << "link" << own << 0;
        QTest::newRow("full disk") << "" << own << ENOSPC;
        // The entry cannot even be created: one try, not one name after another.
        QTest::newRow("no file can be made") << "inodes" << own << ENOSPC;
        QTest::newRow("trash read-only") << "" << own << EROFS;
        // The entry is written, then the file cannot move there (its "files" is a mount of its
        // own, which a rename cannot reach): the entry goes again, and nothing is copied.
        QTest::newRow("trash's files on another mount") << "files" << own << EXDEV;
    }
    void trashOfTheDisk()
    {
        QFETCH(QString, shared);
        QFETCH(QString, used);
        QFETCH(int, reason);
        const QString disk = m_dir->filePath(QStringLiteral("disk"));
        const auto tmpfs =
            TestMount::tmpfs(disk, shared == QLatin1String("inodes") ? QStringLiteral("4m,nr_inodes=100")
                                                                     : QStringLiteral("4m"));
        if (!tmpfs->mounted())
            MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs as another disk: %1").arg(tmpfs->reason()));
        m_root = disk + QStringLiteral("/lib");
        m_src = disk + QStringLiteral("/src");
        m_library->rootPath = m_root;
        AudioFile *copy = provenCopyOfLibraryFile();
        QVERIFY(copy);
        const QString home = m_root + QStringLiteral("/Tracks/Art/Song.mp3");
        const QByteArray bytes = fileBytes(copy->filePath());
        const QString copyPath = copy->filePath();
        const QByteArray sharedTrash = QFile::encodeName(disk + QStringLiteral("/.Trash"));
        const QByteArray elsewhere = QFile::encodeName(disk + QStringLiteral("/elsewhere"));
        if (shared == QLatin1String("sticky") || shared == QLatin1String("not sticky")) {
            QVERIFY(::mkdir(sharedTrash.constData(), 0777) == 0);
            QVERIFY(::chmod(sharedTrash.constData(), shared == QLatin1String("sticky") ? 01777 : 0777) == 0);
        } else if (shared == QLatin1String("link")) {
            // A sticky folder, but reached through a link.
            QVERIFY(::mkdir(elsewhere.constData(), 0777) == 0 && ::chmod(elsewhere.constData(), 01777) == 0);
            QVERIFY(::symlink("elsewhere", sharedTrash.constData()) == 0);
        }
        const QString trash = disk + QLatin1Char('/') + used;
        std::shared_ptr<void> unwritable;
        if (reason != 0) {
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + QStringLiteral("/info")));
            if (shared == QLatin1String("inodes")) {
                // The folder it is set aside in is there; then no new file fits.
                QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Dup/Tracks/Art")));
                for (int i = 0; QFile(disk + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly); ++i)
                    QVERIFY(i < 1000);
            } else if (reason == ENOSPC) {
                QVERIFY(fillUp(disk + QStringLiteral("/filler")));
            } else if (reason == EXDEV) {
                const std::shared_ptr<TestMount> bound = TestMount::bind(trash + QStringLiteral("/files"), false);
                if (!bound->mounted())
                    MELO_SKIP_TOOL(QStringLiteral("cannot bind a folder onto itself: %1").arg(bound->reason()));
                unwritable = bound;
            } else {
                QString why;
                unwritable = makeUnwritable(trash + QStringLiteral("/info"), &why);
                if (!unwritable)
                    MELO_SKIP_TOOL(why);
            }
        }

        auto data = plan({copy});
        QCOMPARE(Trash::trashFor(copyPath), reason == EROFS ? QString() : trash);
        CollectingLogger log;
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QVERIFY(!QFile::exists(copyPath));
        QCOMPARE(fileBytes(home), bytes);
        // Nothing went to the home trash.
        QVERIFY(filesBelow(parentPath(trashedFilesFolder())).isEmpty());
        if (reason == 0) {
            QCOMPARE(m_library->addReport.trashOf.value(QDir::toNativeSeparators(copyPath)),
                     QDir::toNativeSeparators(trash));
            QCOMPARE(fileBytes(trash + QStringLiteral("/files/Song.mp3")), bytes);
            checkTrashInfo(trashInfo(trash, QStringLiteral("Song.mp3")), "src/new/Song.mp3");
            struct stat status;
            QVERIFY(::stat(QFile::encodeName(trash).constData(), &status) == 0);
            QCOMPARE(status.st_mode & 0777, mode_t(0700));
            QCOMPARE(status.st_uid, getuid());
            if (shared == QLatin1String("link"))
                QVERIFY(QDir(disk + QStringLiteral("/elsewhere")).isEmpty());
        } else {
            QCOMPARE(m_library->addReport.notTrashed, 1);
            QCOMPARE(fileBytes(m_root + QStringLiteral("/Dup/Tracks/Art/Song.mp3")), bytes);
            const QString why = notTrashedReason(log);
            QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(reason))), qPrintable(why));
            // No entry without its file, and no file without its entry.
            QVERIFY(QDir(trash + QStringLiteral("/info")).isEmpty());
            QVERIFY(QDir(trash + QStringLiteral("/files")).isEmpty());
        }
    }

    // A cancelled run stops the trash's steps: the file stays where it was, nothing of it in
    // the trash.
    void trashAnswersCancel()
    {
        AudioFile *copy = source("new/Song.mp3", track("Art", QString(), "Song"));
        QVERIFY(copy);
        LinearProgressObject progress;
        progress.cancel();
        const Trash::Result result = Trash::moveToTrash(copy->filePath(), &progress);
        QVERIFY(!result.trashed && result.cancelled);
        QVERIFY(QFile::exists(copy->filePath()));
        QVERIFY(filesBelow(parentPath(trashedFilesFolder())).isEmpty());
    }

    // Names with "%", blanks and letters beyond ASCII come back where they were through
    // another program that reads the trash: Debian's trash-cli lists them and puts them back,
    // from the home trash and from the trash of another disk.
    void trashRestoredByTrashCli_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("home trash") << false;
        QTest::newRow("trash of another disk") << true;
    }
    void trashRestoredByTrashCli()
    {
        QFETCH(bool, otherDisk);
        if (!hasTool(QStringLiteral("trash-list")) || !hasTool(QStringLiteral("trash-restore")))
            MELO_SKIP_TOOL("trash-cli is needed to read the trash");
        std::unique_ptr<TestMount> tmpfs;
        if (otherDisk) {
            tmpfs = TestMount::tmpfs(m_dir->filePath(QStringLiteral("disk")), QStringLiteral("4m"));
            if (!tmpfs->mounted())
                MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs as another disk: %1").arg(tmpfs->reason()));
            m_src = m_dir->filePath(QStringLiteral("disk/src"));
        }
        QCOMPARE(Trash::escapedPath(QStringLiteral("/a b/100%41 Ü.mp3")), QByteArray("/a%20b/100%2541%20%C3%9C.mp3"));
        const QStringList names{QStringLiteral("100%41 Paper copy.mp3"), QStringLiteral("50% off.mp3"),
                                QStringLiteral("Größe – 日本の歌.mp3"), QStringLiteral("Song.mp3")};
        QMap<QString, QByteArray> before;
        for (const QString &name : names) {
            // Twice the same name: the second takes another name in the trash.
            const QString folder = name == QLatin1String("Song.mp3") ? QStringLiteral("b") : QStringLiteral("a");
            AudioFile *file = source(folder + QStringLiteral("/") + name, track("Art", QString(), name));
            QVERIFY(file);
            before.insert(file->filePath(), fileBytes(file->filePath()));
        }
        AudioFile *again = source(QStringLiteral("a/Song.mp3"), track("Art", QString(), "Other"));
        QVERIFY(again);
        before.insert(again->filePath(), fileBytes(again->filePath()));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const Trash::Result result = Trash::moveToTrash(it.key());
            QVERIFY2(result.trashed, qPrintable(result.reason));
            QVERIFY(!QFile::exists(it.key()));
        }
        QByteArray listed;
        QVERIFY(run(QStringLiteral("trash-list"), {}, &listed));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(listed.contains(" " + QFile::encodeName(it.key()) + "\n"), listed.constData());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QProcess restore;
            restore.start(QStringLiteral("trash-restore"), {it.key()});
            QVERIFY(restore.waitForStarted());
            restore.write("0\n");
            restore.closeWriteChannel();
            QVERIFY(restore.waitForFinished(60000));
            QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
            QCOMPARE(fileBytes(it.key()), it.value());
        }
        QVERIFY(run(QStringLiteral("trash-list"), {}, &listed));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(!listed.contains(QFile::encodeName(it.key())), listed.constData());
    }

    // A symbolic link set aside or placed still leads to the file it led to: a relative one is
    // written anew from its new folder, an absolute one kept.
    void linksMoved_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("libraryLink");
        QTest::newRow("new link set aside by path, relative") << 2 << true << false;
        QTest::newRow("new link set aside by name, relative") << 1 << true << false;
        QTest::newRow("new link set aside by path, absolute") << 2 << false << false;
        QTest::newRow("library link set aside, relative") << 2 << true << true;
        QTest::newRow("library link not proven under delete it, relative") << 3 << true << true;
    }
    void linksMoved()
    {
        QFETCH(int, strategy);
        QFETCH(bool, relative);
        QFETCH(bool, libraryLink);
        m_library->duplicateResolutionStrategy = strategy;
        // The new file always wins: its BPM is higher.
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        const Tags loser = withBpm(track("Art", QString(), "Song"), 1);
        const Tags winner = withBpm(track("Art", QString(), "Song"), 9);
        // The file a link leads to lies outside both trees.
        const QString real = m_dir->filePath(QStringLiteral("store/real.mp3"));
        QVERIFY(makeTaggedFile(m_mp3b, real, loser));
        const QString entry = libraryLink ? m_root + QStringLiteral("/Tracks/Art/Song.mp3")
                                          : m_src + QStringLiteral("/links/Song.mp3");
        QVERIFY(QDir().mkpath(parentPath(entry)));
        const QString text = relative ? QDir(parentPath(entry)).relativeFilePath(real) : real;
        QVERIFY(QFile::link(text, entry));
        QList<AudioFile *> added;
        if (libraryLink) {
            added.append(source("new/Song.mp3", winner));
        } else {
            QVERIFY(!libraryFile("Tracks/Art/Song.mp3", winner).isEmpty());
            added.append(new AudioFile(entry, m_owner.get()));
            added.last()->readTags();
        }
        const std::optional<FileIdentity> identity = fileIdentity(real);

        auto data = plan(added);
        QCOMPARE(data->duplicateGroups.size(), 1);
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(m_library->addReport.setAside, 1);
        const QString aside = m_root
            + (strategy == 1 ? QStringLiteral("/Dup/Song.mp3") : QStringLiteral("/Dup/Tracks/Art/Song.mp3"));
        QVERIFY(QFileInfo(aside).isSymLink());
        QCOMPARE(fileIdentity(aside), identity);
        QCOMPARE(QFileInfo(aside).symLinkTarget(), real);
        char linkText[4096];
        const ssize_t length = ::readlink(QFile::encodeName(aside).constData(), linkText, sizeof linkText);
        QVERIFY(length > 0);
        QCOMPARE(linkText[0] == '/', !relative);
        QVERIFY(QFile::exists(real));
    }

    // The same audio under other tags is proven by the audio's own bytes, in every format
    // whose tags lie apart from its audio: a copy too short for a fingerprint, moved under
    // "delete it", goes; other audio of the same length in bytes does not.
    void tagOnlyDifferences_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("sameAudio");
        QTest::newRow("MP3") << "mp3" << true;
        QTest::newRow("FLAC") << "flac" << true;
        QTest::newRow("WAV") << "wav" << true;
        QTest::newRow("AIFF") << "aiff" << true;
        QTest::newRow("M4A") << "m4a" << true;
        QTest::newRow("MP3, other audio of one size") << "mp3" << false;
    }
    void tagOnlyDifferences()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, sameAudio);
        m_library->duplicateResolutionStrategy = 3;
        QString audio = suffix == QLatin1String("flac") ? m_flac : m_mp3;
        QString other = m_mp3b;
        if (suffix == QLatin1String("wav") || suffix == QLatin1String("aiff")
            || suffix == QLatin1String("m4a")) {
            audio = m_encoded.filePath(QStringLiteral("pcm.") + suffix);
            if (!QFile::exists(audio))
                QVERIFY(run(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=0.2:r=22050:seed=7", audio}));
        }
        const QString home = libraryFile(QStringLiteral("Tracks/Art/Song.") + suffix,
                                         withBpm(track("Art", QString(), "Song"), 100), audio);
        QVERIFY(!home.isEmpty());
        Tags tags = withBpm(track("Art", QString(), "Song"), 128);
        tags.insert(TagItemType::Comment, QStringLiteral("ripped again, with a longer tag than before"));
        AudioFile *copy = source(QStringLiteral("new/Song.") + suffix, tags, sameAudio ? audio : other);
        QVERIFY(copy);
        QVERIFY(fileBytes(home) != fileBytes(copy->filePath()));
        if (!sameAudio)
            QCOMPARE(audioPayload(copy->filePath()).size(), audioPayload(home).size());
        const QByteArray homeBytes = fileBytes(home);
        const QString copyPath = copy->filePath();

        auto data = plan({copy});
        QCOMPARE(data->plannedDeletions(m_library.get(), true),
                 sameAudio ? QStringList{copyPath} : QStringList());
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.deleted.size(), sameAudio ? 1 : 0);
        QCOMPARE(m_library->addReport.notProven, sameAudio ? 0 : 1);
        QCOMPARE(fileBytes(home), homeBytes);
        QCOMPARE(filesBelow(m_root).size(), sameAudio ? 1 : 2);
    }

    // Other bytes of lossless audio are the same audio only by equal decoded samples with
    // equal stream parameters. What a fingerprint of the whole audio takes for one recording
    // (stereo with other tones in each channel folded to mono, its channels swapped, 6 dB
    // quieter, a 7 kHz tone mixed in, another rate) is set aside under "delete it", never
    // deleted; so is a FLAC copy cut short or with a damaged frame, whose stream information
    // still names the whole. The same samples encoded again (FLAC, WAV, AIFF) go.
    void sameSamples_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("same");
        QTest::newRow("FLAC encoded again") << "again" << "flac" << true;
        QTest::newRow("the WAV it was made of") << "wav" << "wav" << true;
        QTest::newRow("AIFF of its samples") << "aiff" << "aiff" << true;
        QTest::newRow("mono fold-down") << "mono" << "flac" << false;
        QTest::newRow("channels swapped") << "swap" << "flac" << false;
        QTest::newRow("6 dB quieter") << "quieter" << "flac" << false;
        QTest::newRow("7 kHz tone added") << "tone" << "flac" << false;
        QTest::newRow("resampled to 44.1 kHz") << "rate" << "flac" << false;
        QTest::newRow("FLAC cut at 70 %") << "cut" << "flac" << false;
        QTest::newRow("FLAC with a damaged frame") << "damaged" << "flac" << false;
        QTest::newRow("WAV with other samples, 6 dB quieter") << "quieter" << "wav" << false;
    }
    void sameSamples()
    {
        QFETCH(QString, variant);
        QFETCH(QString, suffix);
        QFETCH(bool, same);
        const QString left = QStringLiteral("0.3*sin(2*PI*(440+110*floor(mod(t\\,4)))*t)");
        const QString right = QStringLiteral("0.3*sin(2*PI*(330+55*floor(mod(2*t\\,3)))*t)");
        const auto source = [](const QString &exprs) {
            return QStringLiteral("aevalsrc=exprs=%1:s=22050:d=3").arg(exprs);
        };
        const QString wav = m_encoded.filePath(QStringLiteral("stereo.wav"));
        const QString flac = m_encoded.filePath(QStringLiteral("stereo.flac"));
        if (!QFile::exists(flac)) {
            QVERIFY(run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   source(left + "|" + right), "-c:a", "pcm_s16le", wav}));
            QVERIFY(run(QStringLiteral("flac"), {"--silent", "-f", wav, "-o", flac}));
        }
        const QString made = m_dir->filePath(QStringLiteral("variant.") + suffix);
        const QString madeWav = m_dir->filePath(QStringLiteral("variant.wav"));
        const auto ffmpeg = [](const QStringList &arguments) {
            return run(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
        };
        const QStringList filters{"mono", "swap", "quieter", "tone", "rate"};
        if (variant == QLatin1String("again")) {
            QVERIFY(run(QStringLiteral("flac"), {"--silent", "-f", "-0", wav, "-o", made}));
        } else if (variant == QLatin1String("wav")) {
            QVERIFY(QFile::copy(wav, made));
        } else if (variant == QLatin1String("aiff")) {
            QVERIFY(ffmpeg({"-i", wav, "-c:a", "pcm_s16be", made}));
        } else if (filters.contains(variant)) {
            QStringList arguments{"-i", wav};
            if (variant == QLatin1String("mono"))
                arguments << "-ac" << "1";
            else if (variant == QLatin1String("swap"))
                arguments << "-af" << "pan=stereo|c0=c1|c1=c0";
            else if (variant == QLatin1String("quieter"))
                arguments << "-af" << "volume=0.5";
            else if (variant == QLatin1String("rate"))
                arguments << "-ar" << "44100";
            if (variant == QLatin1String("tone"))
                arguments = QStringList{"-f", "lavfi", "-i",
                                        source(left + "+0.05*sin(2*PI*7000*t)|" + right + "+0.05*sin(2*PI*7000*t)")};
            QVERIFY(ffmpeg(arguments + QStringList{"-c:a", "pcm_s16le", madeWav}));
            if (suffix == QLatin1String("flac"))
                QVERIFY(run(QStringLiteral("flac"), {"--silent", "-f", madeWav, "-o", made}));
        } else {
            QByteArray bytes = fileBytes(flac);
            if (variant == QLatin1String("cut"))
                bytes.truncate(bytes.size() * 7 / 10);
            else
                bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x10);
            QFile out(made);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }

        m_library->duplicateResolutionStrategy = 3;
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        const QString home = libraryFile(QStringLiteral("Tracks/Art/Song.flac"),
                                         withBpm(track("Art", QString(), "Song"), 9), flac);
        AudioFile *added = this->source(QStringLiteral("new/Song.") + suffix,
                                        withBpm(track("Art", QString(), "Song"), 1), made);
        QVERIFY(!home.isEmpty() && added);
        const QByteArray homeBytes = fileBytes(home);
        const QByteArray addedBytes = fileBytes(added->filePath());
        auto data = plan({added});
        QCOMPARE(data->duplicateGroups.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->sets.first()->keptFile->filePath(), home);
        QCOMPARE(data->plannedDeletions(m_library.get(), true).size(), same ? 1 : 0);
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QCOMPARE(fileBytes(home), homeBytes);
        QCOMPARE(m_library->addReport.deleted.size(), same ? 1 : 0);
        QCOMPARE(m_library->addReport.notProven, same ? 0 : 1);
        const QString kept = same ? trashedFilesFolder() + QStringLiteral("/Song.") + suffix
                                  : m_root + QStringLiteral("/Dup/Tracks/Art/Song.") + suffix;
        QCOMPARE(fileBytes(kept), addedBytes);
        if (same)
            QFile::remove(kept);
    }

    // A copy cut short meets its intact file in the duplicates' review whatever its format,
    // also where the cut shortens its measured duration (Ogg, whose last page then does not
    // end the stream): it is not put into the library as a numbered second recording, and
    // under "delete it" it is set aside, never taken for a copy.
    void damagedCopies_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("Ogg Vorbis") << "ogg";
        QTest::newRow("MP3 with its Xing header") << "mp3";
        QTest::newRow("FLAC") << "flac";
    }
    void damagedCopies()
    {
        QFETCH(QString, suffix);
        const QString wav = m_encoded.filePath(QStringLiteral("dawn.wav"));
        const QString encoded = m_encoded.filePath(QStringLiteral("dawn.") + suffix);
        if (!QFile::exists(wav))
            QVERIFY(run(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                                   "anoisesrc=d=10:c=pink:r=22050:seed=3", wav}));
        if (!QFile::exists(encoded)) {
            if (suffix == QLatin1String("ogg"))
                QVERIFY(run(QStringLiteral("oggenc"), {"--quiet", "-q", "0", wav, "-o", encoded}));
            else if (suffix == QLatin1String("mp3"))
                QVERIFY(run(QStringLiteral("lame"), {"--quiet", "-V", "9", wav, encoded}));
            else
                QVERIFY(run(QStringLiteral("flac"), {"--silent", "-f", wav, "-o", encoded}));
        }
        m_library->duplicateResolutionStrategy = 3;
        const Tags tags = track("Art", QString(), "Dawn");
        const QString home = libraryFile(QStringLiteral("Tracks/Art/Dawn.") + suffix, tags, encoded);
        AudioFile *whole = source(QStringLiteral("rip/01 Dawn.") + suffix, tags, encoded);
        QVERIFY(!home.isEmpty() && whole);
        const QString path = whole->filePath();
        QByteArray bytes = fileBytes(path);
        bytes.truncate(bytes.size() * 7 / 10);
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(bytes) == bytes.size());
        cut.close();
        auto *copy = new AudioFile(path, m_owner.get());
        copy->readTags();
        QCOMPARE(copy->combinedTag()->item(TagItemType::Title)->toString(), QStringLiteral("Dawn"));

        auto data = plan({copy});
        QVERIFY(data->separatedFiles.isEmpty());
        QCOMPARE(data->duplicateGroups.size(), 1);
        QVERIFY(data->plannedDeletions(m_library.get(), true).isEmpty());
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.failed, 0);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        QCOMPARE(m_library->addReport.notProven, 1);
        QCOMPARE(filesBelow(m_root).size(), 2);
        QVERIFY(QFile::exists(m_root + QStringLiteral("/Dup/Tracks/Art/Dawn.") + suffix));
    }

    // A proof needs audio in both files: two recordings never finished (a WAV whose header
    // was never fixed: RIFF size 36, data size 0, the samples behind it; an AIFF with an empty
    // sound chunk) prove nothing, though their byte copies still do. MP4 files are what they
    // play: two trims of the same samples (the edit list, the media or the track header's
    // duration) differ, while times of creation do not.
    void proofNeedsAudio_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("same");
        QTest::newRow("unfinished WAVs, other samples behind") << "unfinished" << false;
        QTest::newRow("unfinished WAV and its byte copy") << "unfinished copy" << true;
        QTest::newRow("AIFFs with empty sound data") << "empty aiff" << false;
        QTest::newRow("M4A, creation time differs") << "mdhd ctime" << true;
        QTest::newRow("M4A, media duration differs") << "mdhd duration" << false;
        QTest::newRow("M4A, track duration differs") << "tkhd duration" << false;
        QTest::newRow("M4A, edit list differs") << "elst" << false;
    }
    void proofNeedsAudio()
    {
        QFETCH(QString, kind);
        QFETCH(bool, same);
        const QString a = m_dir->filePath(QStringLiteral("a.") + (kind.startsWith(QLatin1String("unfinished")) ? "wav" : kind == QLatin1String("empty aiff") ? "aiff" : "m4a"));
        const QString b = m_dir->filePath(QStringLiteral("b.") + a.section(QLatin1Char('.'), -1));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        const auto le32 = [](quint32 value) {
            QByteArray bytes(4, '\0');
            qToLittleEndian(value, bytes.data());
            return bytes;
        };
        const auto be32 = [](quint32 value) {
            QByteArray bytes(4, '\0');
            qToBigEndian(value, bytes.data());
            return bytes;
        };
        const auto patch32 = [](QByteArray &bytes, const char *box, int offset, qint32 delta) {
            const qsizetype at = bytes.indexOf(box);
            if (at < 0 || bytes.indexOf(box, at + 1) >= 0)
                return false;
            char *field = bytes.data() + at + 4 + offset;
            qToBigEndian<quint32>(qFromBigEndian<quint32>(field) + quint32(delta), field);
            return true;
        };
        if (kind.startsWith(QLatin1String("unfinished"))) {
            // 16-bit mono at 8 kHz; the samples lie behind a data chunk of nothing.
            const QByteArray format = QByteArray("fmt ") + le32(16) + QByteArray::fromHex("01000100401f0000803e000002001000");
            const QByteArray header = QByteArray("RIFF") + le32(36) + "WAVE" + format + "data" + le32(0);
            QVERIFY(write(a, header + QByteArray(4000, 'a')));
            QVERIFY(write(b, header + QByteArray(4000, kind == QLatin1String("unfinished copy") ? 'a' : 'b')));
        } else if (kind == QLatin1String("empty aiff")) {
            const QByteArray common = QByteArray("COMM") + be32(18) + QByteArray::fromHex("0001000000000010400CFA00000000000000");
            const QByteArray sound = QByteArray("SSND") + be32(8) + QByteArray(8, '\0');
            const QByteArray form = "AIFF" + common + sound;
            QVERIFY(write(a, QByteArray("FORM") + be32(quint32(form.size())) + form + QByteArray(100, 'a')));
            QVERIFY(write(b, QByteArray("FORM") + be32(quint32(form.size())) + form + QByteArray(100, 'b')));
        } else {
            const QString m4a = m_encoded.filePath(QStringLiteral("noise.m4a"));
            if (!QFile::exists(m4a))
                QVERIFY(run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                       "anoisesrc=d=0.5:r=22050:seed=7", "-c:a", "aac", m4a}));
            QVERIFY(QFile::copy(m4a, a));
            QByteArray bytes = fileBytes(a);
            // Each box's fields after its version and flags (4 bytes).
            if (kind == QLatin1String("mdhd ctime"))
                QVERIFY(patch32(bytes, "mdhd", 4, 1000));
            else if (kind == QLatin1String("mdhd duration"))
                QVERIFY(patch32(bytes, "mdhd", 16, -1000));
            else if (kind == QLatin1String("tkhd duration"))
                QVERIFY(patch32(bytes, "tkhd", 20, -1000));
            else
                QVERIFY(patch32(bytes, "elst", 12, -1000));
            QVERIFY(write(b, bytes));
        }
        QVERIFY(fileBytes(a) != fileBytes(b) || same);
        AudioFile first(a);
        AudioFile second(b);
        AudioProof proof;
        proof.prove({{&first, &second}}, nullptr);
        QCOMPARE(proof.isSameAudio(&first, &second), same);
    }

    // The fingerprint covers the whole audio and the duration as decoded: two files that agree
    // for more than the calculator's first two minutes and declare one length in their headers
    // (other last seconds; a download cut short whose header keeps the whole length) are not
    // proven the same, and the intact library file is set aside, not deleted, even when the
    // user keeps the other one. Lossy audio of other bytes is another encoding, never proven.
    void lateDifferences_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("cut");
        QTest::newRow("other last seconds, FLAC") << "flac" << false;
        QTest::newRow("cut short, header keeps the length, FLAC") << "flac" << true;
        QTest::newRow("cut short, header keeps the length, MP3") << "mp3" << true;
    }
    void lateDifferences()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, cut);
        if (!hasTool(QStringLiteral("fpcalc")))
            MELO_SKIP_TOOL("fpcalc is needed for fingerprints");
        // 130 seconds of noise, then six of a tone; mono at 11.025 kHz keeps it small.
        const auto make = [this](const QString &name, int tone) {
            const QString wav = m_dir->filePath(name + QStringLiteral(".wav"));
            return run(QStringLiteral("ffmpeg"),
                       {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=130:c=pink:r=11025:seed=5", "-f",
                        "lavfi", "-i", QStringLiteral("sine=f=%1:d=6:r=11025").arg(tone), "-filter_complex",
                        "[0][1]concat=n=2:v=0:a=1", wav})
                ? wav
                : QString();
        };
        const QString a = make(QStringLiteral("a"), 440);
        const QString b = cut ? a : make(QStringLiteral("b"), 1000);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const QString intact = m_dir->filePath(QStringLiteral("intact.") + suffix);
        const QString other = m_dir->filePath(QStringLiteral("other.") + suffix);
        // FLAC's stream information and lame's Info header count every sample or frame: a
        // copy cut at 126 seconds still declares 136.
        const auto encode = [&suffix](const QString &wav, const QString &out) {
            return suffix == QLatin1String("mp3")
                ? run(QStringLiteral("lame"), {"--quiet", "-b", "32", wav, out})
                : run(QStringLiteral("flac"), {"--silent", "-f", wav, "-o", out});
        };
        QVERIFY(encode(a, intact));
        if (cut) {
            const QByteArray whole = fileBytes(intact);
            QFile part(other);
            QVERIFY(part.open(QIODevice::WriteOnly));
            QVERIFY(part.write(whole.left(whole.size() * 126 / 136)) > 0);
        } else {
            QVERIFY(encode(b, other));
        }
        // What a proof over the first two minutes and the declared length took for the same.
        QByteArray first;
        QByteArray second;
        run(QStringLiteral("fpcalc"), {intact}, &first);
        run(QStringLiteral("fpcalc"), {other}, &second);
        QVERIFY(first.contains("FINGERPRINT="));
        QCOMPARE(first, second);

        m_library->duplicateResolutionStrategy = 3;
        const Tags tags = track("Art", QString(), "Song");
        const QString home = libraryFile(QStringLiteral("Tracks/Art/Song.") + suffix, tags, intact);
        AudioFile *added = source(QStringLiteral("new/Song.") + suffix, tags, other);
        QVERIFY(!home.isEmpty() && added);
        const QByteArray intactAudio = decodedAudioMd5(home);
        auto data = plan({added});
        QCOMPARE(data->duplicateGroups.size(), 1);
        // The user keeps the added file: the library's would go if it were proven the same.
        data->duplicateGroups.first()->sets.first()->keptFile = added;
        QVERIFY(data->plannedDeletions(m_library.get(), true).isEmpty());
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        QCOMPARE(m_library->addReport.notProven, 1);
        QCOMPARE(decodedAudioMd5(m_root + QStringLiteral("/Dup/Tracks/Art/Song.") + suffix), intactAudio);
    }

    // A losing file whose very bytes an earlier addition set aside is not set aside again:
    // moved, it leaves its source, as it would have; copied, it stays; the duplicate folder
    // keeps one copy.
    void setAsideOnce_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("keep its path, move") << 2 << true << false;
        QTest::newRow("keep its path, copy") << 2 << false << false;
        QTest::newRow("by file name, move") << 1 << true << false;
        QTest::newRow("delete it, not proven") << 3 << true << false;
        // A copy that another user owns may be changed or removed by them: the file is set
        // aside once more instead of going to the trash.
        QTest::newRow("keep its path, move, another user's copy") << 2 << true << true;
    }
    void setAsideOnce()
    {
        QFETCH(int, strategy);
        QFETCH(bool, move);
        QFETCH(bool, foreign);
        if (foreign && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        m_library->duplicateResolutionStrategy = strategy;
        const Tags tags = track("Art", QString(), "Song");
        QVERIFY(!libraryFile("Tracks/Art/Song.mp3", tags).isEmpty());
        const QString aside = m_root
            + (strategy == 1 ? QStringLiteral("/Dup/Song.mp3") : QStringLiteral("/Dup/Tracks/Art/Song.mp3"));
        // The same download, added twice: the second time its very bytes.
        AudioFile *first = source(QStringLiteral("run0/Song.mp3"), tags, m_mp3b);
        QVERIFY(first);
        const QByteArray bytes = fileBytes(first->filePath());
        for (int run = 0; run < 2; ++run) {
            const QString path = m_src + QStringLiteral("/run%1/Song.mp3").arg(run);
            if (run > 0) {
                QVERIFY(QDir().mkpath(parentPath(path)));
                QFile again(path);
                QVERIFY(again.open(QIODevice::WriteOnly) && again.write(bytes) == bytes.size());
            }
            auto *copy = new AudioFile(path, m_owner.get());
            copy->readTags();
            CollectingLogger log;
            auto data = plan({copy});
            QVERIFY(data->isDiscardedDuplicate(copy));
            m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
            QCOMPARE(m_library->addReport.failed, 0);
            QCOMPARE(QFile::exists(path), !move);
            QCOMPARE(log.count(move ? AlreadySetAsideRemovedTextId : AlreadySetAsideTextId),
                     foreign ? 0 : run);
            QCOMPARE(log.count(SetAsideCopyNotOwnTextId), foreign ? run : 0);
            if (foreign && run == 0)
                QVERIFY(::chown(QFile::encodeName(aside).constData(), 65534, 65534) == 0);
        }
        QCOMPARE(filesBelow(m_root).size(), foreign ? 3 : 2);
        QCOMPARE(fileBytes(aside), bytes);
    }

    // The library's file leaves only once the file that replaces it has arrived: a transfer
    // or a setting aside that fails leaves the library as it was and the new file at its
    // source; a losing new file stays when the file kept in its place could not be placed.
    void replacementFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::newRow("delete, source vanished, move") << "vanished" << 3 << true;
        QTest::newRow("delete, source vanished, copy") << "vanished" << 3 << false;
        QTest::newRow("set aside, duplicate folder blocked, move") << "dupblocked" << 1 << true;
        QTest::newRow("set aside, duplicate folder blocked, copy") << "dupblocked" << 2 << false;
        QTest::newRow("delete, kept file's folder blocked") << "targetblocked" << 3 << true;
    }
    void replacementFailures()
    {
        QFETCH(QString, failure);
        QFETCH(int, strategy);
        QFETCH(bool, move);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        const bool targetBlocked = failure == QLatin1String("targetblocked");
        const QString old = targetBlocked
            ? QString()
            : libraryFile("Tracks/Art/Song.mp3", withBpm(track("Art", QString(), "Song"), 1));
        AudioFile *winner = source("a/Song.mp3", withBpm(track("Art", QString(), "Song"), 9), m_mp3b);
        AudioFile *loser = targetBlocked
            ? source("b/Song.flac", withBpm(track("Art", QString(), "Song"), 5), m_flac)
            : nullptr;
        QList<AudioFile *> files{winner};
        if (loser)
            files.append(loser);
        auto data = plan(files);
        QCOMPARE(data->duplicateGroups.size(), 1);
        QCOMPARE(data->duplicateGroups.first()->sets.first()->keptFile, winner);
        const QByteArray winnerBytes = fileBytes(winner->filePath());
        const QByteArray loserBytes = loser ? fileBytes(loser->filePath()) : QByteArray();
        const auto blockWith = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
        };
        if (failure == QLatin1String("vanished"))
            QVERIFY(QFile::remove(winner->filePath()));
        else if (failure == QLatin1String("dupblocked"))
            QVERIFY(blockWith(m_root + "/Dup"));
        else
            QVERIFY(QDir().mkpath(m_root + "/Tracks") && blockWith(m_root + "/Tracks/Art"));

        CollectingLogger log;
        m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
        QCOMPARE(log.count(FileFailedTextId), 1);
        QCOMPARE(m_library->addReport.failed, 1);
        QVERIFY(m_library->addReport.deleted.isEmpty());
        if (!old.isEmpty()) {
            QCOMPARE(audioPayload(old), audioPayload(m_mp3));
            QCOMPARE(log.count(LibraryFileDeletedTextId), 0);
        }
        if (failure != QLatin1String("vanished"))
            QCOMPARE(fileBytes(winner->filePath()), winnerBytes);
        if (loser) {
            QCOMPARE(fileBytes(loser->filePath()), loserBytes);
            QCOMPARE(log.count(NewFileDeletedTextId), 0);
            QCOMPARE(log.count(DuplicateKeptTextId), 1);
        }
        // Nothing of the new files in the library, no temporary file left behind.
        QStringList expected;
        if (!old.isEmpty())
            expected.append("Tracks/Art/Song.mp3");
        if (failure == QLatin1String("dupblocked"))
            expected.append("Dup");
        if (targetBlocked)
            expected.append("Tracks/Art");
        expected.sort();
        QCOMPARE(filesBelow(m_root), expected);
    }

    // Files that lack fields their library names are made of keep distinct, visible names and
    // are never each other's duplicates, nor those of a library file, whatever the action.
    void incompleteFiles_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("artistOnly");
        QTest::addColumn<QStringList>("library");
        const QStringList untagged{"Tracks/Take 2.flac", "Tracks/take1 (2).mp3", "Tracks/take1 (3).mp3",
                                   "Tracks/take1.mp3"};
        const QStringList artistOnly{"Tracks/Art/Art (2).mp3", "Tracks/Art/Art (3).mp3",
                                     "Tracks/Art/Art.flac", "Tracks/Art/Art.mp3"};
        for (int strategy = 0; strategy < 4; ++strategy) {
            QTest::addRow("untagged, action %d, move", strategy) << strategy << true << false << untagged;
            QTest::addRow("artist only, action %d, move", strategy) << strategy << true << true << artistOnly;
        }
        QTest::newRow("untagged, delete, copy") << 3 << false << false << untagged;
    }
    void incompleteFiles()
    {
        QFETCH(int, strategy);
        QFETCH(bool, move);
        QFETCH(bool, artistOnly);
        QFETCH(QStringList, library);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->nonAlbumTracksPattern.file = pattern({"%artist% - %title%"});
        const Tags tags = artistOnly ? Tags{{TagItemType::Artist, QStringLiteral("Art")}} : Tags();
        // Added before, with the same missing fields.
        QVERIFY(!libraryFile(artistOnly ? "Tracks/Art/Art.mp3" : "Tracks/take1.mp3", tags, m_mp3b).isEmpty());
        AudioFile *a = source("x/take1.mp3", tags);
        AudioFile *b = source("y/take1.mp3", tags, m_mp3b);
        AudioFile *c = source("y/Take 2.flac", tags, m_flac);
        QVERIFY(a && b && c);
        const QMultiMap<QByteArray, QString> before = contents();
        const QList<QByteArray> sourcePayloads{audioPayload(a->filePath()), audioPayload(b->filePath()),
                                               audioPayload(c->filePath())};

        auto data = plan({a, b, c});
        QVERIFY(data->duplicateGroups.isEmpty());
        QCOMPARE(data->incompleteFiles.size(), 3);
        QCOMPARE(data->ownNameFiles.size(), artistOnly ? 0 : 3);
        CollectingLogger log;
        const QList<AudioFile *> result =
            m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
        QCOMPARE(result.size(), 3);
        QCOMPARE(m_library->addReport.placed, 3);
        for (quint32 code : {NewFileLostTextId, LibraryFileLostTextId, NewFileDeletedTextId,
                             LibraryFileDeletedTextId, FileFailedTextId})
            QCOMPARE(log.count(code), 0);
        QCOMPARE(filesBelow(m_root), library);
        for (const QString &path : filesBelow(m_root))
            QVERIFY2(!fileName(path).startsWith(QLatin1Char('.'))
                         && !fileName(path).startsWith(QLatin1Char(' ')),
                     qPrintable(path));
        // Every recording is there, byte for byte; copies add to the sources.
        QList<QByteArray> expected = before.keys();
        if (!move)
            expected += sourcePayloads;
        QList<QByteArray> found = contents().keys();
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        QVERIFY(found == expected);
    }

    // A name that comes out blank or only dots is no name either; a folder level that does
    // is left out.
    void unusableNames_data()
    {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dots") << "Art"
                              << ".."
                              << "Tracks/Art/in.mp3";
        QTest::newRow("blank") << "Art"
                               << "   "
                               << "Tracks/Art/in.mp3";
        QTest::newRow("dots and blanks") << "Art"
                                         << ". . ."
                                         << "Tracks/Art/in.mp3";
        QTest::newRow("dotted folder") << "..."
                                       << "Song"
                                       << "Tracks/Song.mp3";
        // Usable, without the leading dots that would hide the file.
        QTest::newRow("usable") << "Art"
                                << "...Song"
                                << "Tracks/Art/Song.mp3";
        QTest::newRow("dot-leading folder") << ".hidden"
                                            << "Song"
                                            << "Tracks/hidden/Song.mp3";
    }
    void unusableNames()
    {
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        AudioFile *file = source("in.mp3", track(artist, QString(), title));
        QVERIFY(file);
        QCOMPARE(rel(plan({file})->targetPaths.value(file)), expected);
    }

    // Albums and compilations whose tracks lack fields: no duplicates, distinct names.
    void incompleteAlbums_data()
    {
        QTest::addColumn<bool>("compilation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("album without titles")
            << false
            << QStringList{"Art/Alb/01 (2).mp3", "Art/Alb/01.mp3", "Art/Alb/02.mp3", "Art/Alb/03.mp3"};
        QTest::newRow("compilation without artists or titles")
            << true
            << QStringList{"Compilations/Alb/t1.mp3", "Compilations/Alb/t2.mp3", "Compilations/Alb/t3.mp3",
                           "Compilations/Alb/t4.mp3"};
    }
    void incompleteAlbums()
    {
        QFETCH(bool, compilation);
        QFETCH(QStringList, expected);
        QList<AudioFile *> files;
        const QList<int> numbers{1, 1, 2, 3};
        for (int i = 0; i < 4; ++i) {
            Tags tags{{TagItemType::Album, QStringLiteral("Alb")}, {TagItemType::TrackNumber, numbers.at(i)}};
            if (compilation)
                tags.insert(TagItemType::PartOfCompilation, true);
            else
                tags.insert(TagItemType::Artist, QStringLiteral("Art"));
            files.append(source(QStringLiteral("in/t%1.mp3").arg(i + 1), tags, i % 2 ? m_mp3b : m_mp3));
            QVERIFY(files.last());
        }
        const auto data = plan(files);
        QVERIFY(data->duplicateGroups.isEmpty());
        QStringList targets;
        for (const QString &target : std::as_const(data->targetPaths))
            targets.append(rel(target));
        targets.sort();
        QCOMPARE(targets, expected);
    }

    void numberedCollisions()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(!libraryFile(QStringLiteral("src%1/Name.mp3").arg(i),
                                 track("A", QString(), QString::number(i)))
                         .isEmpty());
        QStringList used;
        for (int i = 0; i < 3; ++i)
            used.append(rel(m_library->transferToDuplicateFolder(
                m_root + QStringLiteral("/src%1/Name.mp3").arg(i), "Name.mp3", true)));
        QCOMPARE(used, QStringList({"Dup/Name.mp3", "Dup/Name (2).mp3", "Dup/Name (3).mp3"}));
    }

    void retag_data()
    {
        QTest::addColumn<bool>("retag");
        QTest::addColumn<bool>("move");
        QTest::newRow("retag, move") << true << true;
        QTest::newRow("retag, copy") << true << false;
        QTest::newRow("no retag, move") << false << true;
        QTest::newRow("no retag, copy") << false << false;
    }
    void retag()
    {
        QFETCH(bool, retag);
        QFETCH(bool, move);
        m_library->retagFiles = retag;
        AudioFile *file = source("in/t.mp3", track("Art", QString(), "Title"));
        const QByteArray original = fileBytes(file->filePath());
        // An edit the file list holds but has not saved.
        file->combinedTag()->setItems(TagItemType::Comment, {});
        TagItem *comment = TagItem::create(TagItemType::Comment);
        QVERIFY(comment->fromVariant(QStringLiteral("unsaved edit")));
        file->combinedTag()->addItem(comment);
        auto data = plan({file});
        const QString target = data->targetPaths.value(file);
        QCOMPARE(m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr).size(), 1);
        QCOMPARE(QFile::exists(file->filePath()), !move);
        if (!move)
            QCOMPARE(fileBytes(file->filePath()), original);
        if (!retag) {
            QCOMPARE(fileBytes(target), original);
            return;
        }
        QCOMPARE(audioPayload(target), audioPayload(m_mp3));
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            MELO_SKIP_TOOL("python3-mutagen is needed to read the tags back");
        const QStringList tags = mutagenTags(target);
        QVERIFY2(tags.contains(QStringLiteral("title=Title")), qPrintable(tags.join(',')));
        QVERIFY2(tags.contains(QStringLiteral("artist=Art")), qPrintable(tags.join(',')));
    }

    void relatedFiles()
    {
        AudioFile *file = source("alb/t.mp3", track("Art", QString(), "T"));
        QVERIFY(writeWithFolder(m_src + "/alb/cover.jpg", "same bytes"));
        QVERIFY(writeWithFolder(m_src + "/alb/rip.log", "the new log"));
        QVERIFY(writeWithFolder(m_src + "/alb/notes.cue", "cue"));
        QVERIFY(writeWithFolder(m_src + "/alb/readme.xyz", "not related"));
        // Already in the library: the same cover, and a log of the same size but other bytes.
        QVERIFY(writeWithFolder(m_root + "/Tracks/Art/cover.jpg", "same bytes"));
        QVERIFY(writeWithFolder(m_root + "/Tracks/Art/rip.log", "the old log"));
        auto data = plan({file});
        QCOMPARE(data->relatedFiles.size(), 3);
        CollectingLogger log;
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        QCOMPARE(filesBelow(m_src), QStringList({"alb/readme.xyz"}));
        QCOMPARE(filesBelow(m_root),
                 QStringList({"Tracks/Art/T.mp3", "Tracks/Art/cover.jpg", "Tracks/Art/notes.cue",
                              "Tracks/Art/rip (2).log", "Tracks/Art/rip.log"}));
        QCOMPARE(fileBytes(m_root + "/Tracks/Art/rip (2).log"), QByteArray("the new log"));
        QCOMPARE(fileBytes(m_root + "/Tracks/Art/rip.log"), QByteArray("the old log"));
        QCOMPARE(log.count(RelatedFileSameTextId), 1);
        QCOMPARE(log.count(RelatedFileKeptBothTextId), 1);
        // The folder still holds a file that is not related: it stays.
        QVERIFY(QFileInfo::exists(m_src + "/alb"));
    }

    // A file of the same bytes at a related file's place stands in for it only when it is the
    // user's: another user's may be changed or removed by them, so the user's file stays where
    // it is, and the log says why.
    void relatedFileOfAnotherUserStandsInForNothing()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        AudioFile *file = source("alb/t.mp3", track("Art", QString(), "T"));
        QVERIFY(writeWithFolder(m_src + "/alb/cover.jpg", "same bytes"));
        const QString planted = m_root + "/Tracks/Art/cover.jpg";
        QVERIFY(writeWithFolder(planted, "same bytes"));
        QVERIFY(::chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
        auto data = plan({file});
        CollectingLogger log;
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        QCOMPARE(fileBytes(m_src + "/alb/cover.jpg"), QByteArray("same bytes"));
        QCOMPARE(filesBelow(m_root), QStringList({"Tracks/Art/T.mp3", "Tracks/Art/cover.jpg"}));
        QCOMPARE(log.count(RelatedFileSameTextId), 0);
        QCOMPARE(log.count(RelatedFileNotOwnTextId), 1);
        for (const LogMessage &message : std::as_const(log.messages)) {
            if (message.code == RelatedFileNotOwnTextId)
                QCOMPARE(message.arguments,
                         QVariantList({QDir::toNativeSeparators(m_src + "/alb/cover.jpg"),
                                       QDir::toNativeSeparators(planted), userName(65534)}));
        }
    }

    // Pipes beside the files added, and among the library's files of the same name, are
    // neither opened nor taken along: the addition neither waits nor moves them.
    void pipesBesideTheFilesAreNeverOpened()
    {
        AudioFile *file = source("alb/t.mp3", track("Art", QString(), "T"));
        const QString related = m_src + "/alb/back.jpg";
        const QString sibling = m_root + "/Tracks/Art/T (2).mp3";
        QVERIFY(QDir().mkpath(parentPath(sibling)));
        for (const QString &pipe : {related, sibling})
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        PipeWatchdog relatedWatchdog(related, 30000);
        PipeWatchdog siblingWatchdog(sibling, 30000);
        auto data = plan({file});
        QVERIFY(data->relatedFiles.isEmpty());
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        QVERIFY2(!relatedWatchdog.stop() && !siblingWatchdog.stop(), "the addition waited for a pipe");
        QCOMPARE(m_library->addReport.placed, 1);
        QVERIFY(QFileInfo::exists(m_root + "/Tracks/Art/T.mp3"));
        struct stat status { };
        QVERIFY(::lstat(QFile::encodeName(related).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
    }

    // A file a stopped addition left hidden beside its place may be the only copy of its
    // recording: the next addition into that folder names it once and leaves it, and nothing
    // else of a similar name.
    void arrivalLeftovers()
    {
        AudioFile *a = source("a.mp3", track("Art", QString(), "A"));
        AudioFile *b = source("b.mp3", track("Art", QString(), "B"));
        const QString folder = m_root + "/Tracks/Art";
        QVERIFY(QDir().mkpath(folder));
        const QStringList planted{".x.mp3.part-0123abcd", ".y.mp3.part-0123", ".z.mp3.part-0123ABCD",
                                  "x.mp3.part-0123abcd"};
        for (const QString &name : planted) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) == name.size());
        }
        QVERIFY(QFile::link(m_mp3, folder + "/.w.mp3.part-89abcdef"));
        auto data = plan({a, b});
        CollectingLogger log;
        m_library->addFiles(data.get(), LibraryAddOptions{true, false, false}, nullptr);
        QCOMPARE(m_library->addReport.placed, 2);
        for (const QString &name : planted)
            QCOMPARE(fileBytes(folder + u'/' + name), name.toUtf8());
        QVERIFY(QFileInfo(folder + "/.w.mp3.part-89abcdef").isSymLink());
        QCOMPARE(log.count(ArrivalLeftTextId), 1);
        for (const LogMessage &message : std::as_const(log.messages)) {
            if (message.code == ArrivalLeftTextId) {
                QCOMPARE(message.arguments,
                         QVariantList({folder + "/.x.mp3.part-0123abcd", folder + "/x.mp3"}));
                QVERIFY(message.text().contains(QStringLiteral("it is kept")));
            }
        }
    }

    void relatedFilesOfSplitFolder()
    {
        AudioFile *a = source("mix/a.mp3", track("One", QString(), "A"));
        AudioFile *b = source("mix/b.mp3", track("Two", QString(), "B"));
        QFile cover(m_src + "/mix/cover.jpg");
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.close();
        QVERIFY(plan({a, b})->relatedFiles.isEmpty());
    }

    void emptiedFolders_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("copy") << false;
    }
    void emptiedFolders()
    {
        QFETCH(bool, move);
        AudioFile *file = source("deep/inner/t.mp3", track("Art", QString(), "T"));
        auto data = plan({file});
        m_library->addFiles(data.get(), LibraryAddOptions{move, true, true}, nullptr);
        QCOMPARE(QFileInfo::exists(m_src + "/deep/inner"), !move);
        // Only the source folders themselves, never their parents.
        QVERIFY(QFileInfo::exists(m_src + "/deep"));
    }

    void emptiedFoldersOfAShareGo_data()
    {
        QTest::addColumn<bool>("hideRemoved");
        QTest::newRow("removed at once") << false;
        // As on sshfs: a file removed while the share still holds it open stays as
        // .fuse_hidden… in its folder until the share has closed it.
        QTest::newRow("removed once closed") << true;
    }
    // Files moved off a network share into the library leave their folders empty on the share:
    // those go as well, the folder added stays.
    void emptiedFoldersOfAShareGo()
    {
        QFETCH(bool, hideRemoved);
        TestShare share;
        share.setHideRemoved(hideRemoved);
        QVERIFY(QDir().mkpath(share.backing(QStringLiteral("src"))));
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        share.setDelay(1);
        m_src = share.path(QStringLiteral("src"));
        AudioFile *a = source("One/Album/a.mp3", track("A", QString(), "One"));
        AudioFile *b = source("Two/Album/Disc 2/b.mp3", track("B", QString(), "Two"));
        QVERIFY(a && b);
        auto data = plan({a, b});
        // The share closes a file some time after the program did, as sshfs does while the
        // server closes its handle.
        if (hideRemoved)
            share.stall(QStringLiteral("release"), QStringLiteral("/a.mp3"), 2);
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        QCOMPARE(filesBelow(m_root).size(), 2);
        for (const char *gone : {"src/One", "src/Two"})
            QVERIFY2(!QFileInfo::exists(share.backing(QLatin1String(gone))),
                     qPrintable(filesBelow(share.backing(QStringLiteral("src"))).join(u' ')));
        QVERIFY(QFileInfo::exists(share.backing(QStringLiteral("src"))));
    }

    // Moving files of two subtrees of one added folder removes every folder the move left
    // empty up to that folder; a folder that still holds something stays, and so does the
    // added folder itself.
    void emptiedParents()
    {
        AudioFile *a = source("Twins/Live/a.mp3", track("A", QString(), "One"));
        AudioFile *b = source("Backup/old/2001/b.mp3", track("B", QString(), "Two"));
        AudioFile *c = source("Keep/inner/c.mp3", track("C", QString(), "Three"));
        QFile note(m_src + "/Keep/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        auto data = plan({a, b, c});
        m_library->addFiles(data.get(), LibraryAddOptions{true, true, true}, nullptr);
        for (const char *gone : {"/Twins", "/Backup", "/Keep/inner"})
            QVERIFY2(!QFileInfo::exists(m_src + gone), gone);
        QVERIFY(QFileInfo::exists(m_src + "/Keep/notes.txt"));
        QVERIFY(QFileInfo::exists(m_src));
        QCOMPARE(filesBelow(m_root).size(), 3);
    }

    void removeFiles()
    {
        AudioFile *a = source("r/a.mp3", track("A", QString(), "T"));
        AudioFile *b = source("r/b.mp3", track("A", QString(), "U"));
        QFile cover(m_src + "/r/cover.jpg");
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.close();
        const QList<AudioFile *> removed = m_library->removeFiles({a, b}, RemoveOptions{true, true}, nullptr);
        QCOMPARE(removed.size(), 2);
        QVERIFY(!QFileInfo::exists(m_src + "/r"));
    }

    // Each of these leaves every file once, at its source or complete at its target.
    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("read-only target") << "readonly";
        QTest::newRow("write fails part-way") << "filesize";
        QTest::newRow("cancel in the middle") << "cancel";
        QTest::newRow("another file system") << "otherfs";
    }
    void failures()
    {
        QFETCH(QString, failure);
        std::unique_ptr<QTemporaryDir> otherRoot;
        if (failure == QLatin1String("otherfs")) {
            if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
                MELO_SKIP_TOOL("no second file system is writable");
            otherRoot = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/melo-library-XXXXXX"));
            QVERIFY(otherRoot->isValid());
            m_root = otherRoot->path();
            m_library->rootPath = m_root;
        }
        QList<AudioFile *> files;
        for (int i = 1; i <= 6; ++i)
            files.append(source(QStringLiteral("f/%1.mp3").arg(i),
                                track("Art", QString(), QStringLiteral("T%1").arg(i)),
                                i % 2 ? m_mp3 : m_mp3b));
        QFile extra(m_src + "/f/cover.jpg");
        QVERIFY(extra.open(QIODevice::WriteOnly) && extra.write(QByteArray(100, 'c')) == 100);
        extra.close();
        QMap<QString, QByteArray> originals;
        for (AudioFile *file : files)
            originals.insert(fileName(file->filePath()), fileBytes(file->filePath()));
        auto data = plan(files);
        LibraryAddOptions options{true, true, true};
        // What a move killed before left in the library folder goes with the next addition there.
        QString stopped;
        if (failure == QLatin1String("otherfs")) {
            const QString folder = parentPath(data->targetPaths.value(files.first()));
            QVERIFY(QDir().mkpath(folder));
            stopped = folder + QStringLiteral("/.T1.mp3.melotaxonic-save-k1ll3d");
            const int fd = ::open(QFile::encodeName(stopped).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const bool made = fd >= 0 && ::write(fd, "cut", 3) == 3 && markAsSaveTemporary(fd);
            ::close(fd);
            QVERIFY(made);
        }

        bool immutable = false;
        struct rlimit oldLimit;
        if (failure == QLatin1String("readonly")) {
            QVERIFY(QFile::setPermissions(m_root, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(m_root + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                // Running as root: permissions don't stop it; the immutable flag does.
                probe.close();
                probe.remove();
                immutable = run(QStringLiteral("chattr"), {"+i", m_root});
                if (!immutable)
                    MELO_SKIP_TOOL("cannot make a folder read-only for this user");
            }
        } else if (failure == QLatin1String("filesize")) {
            // A copy can only write 1 KB: every file is larger, so each copy fails part-way.
            options.move = false;
            for (AudioFile *file : files)
                QVERIFY(QFileInfo(file->filePath()).size() > 1024);
            std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
            struct rlimit limit = oldLimit;
            limit.rlim_cur = 1024;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
        }

        CollectingLogger log;
        AddToLibraryWorkerThread thread(m_library.get(), data.get(), options, int(files.size()));
        std::unique_ptr<LibraryCancellingLogger> canceller;
        if (failure == QLatin1String("cancel"))
            canceller =
                std::make_unique<LibraryCancellingLogger>(thread.progressObject(), FileMovedTextId, 3);
        thread.start();
        QVERIFY(thread.wait(60000));
        canceller.reset();
        if (failure == QLatin1String("filesize"))
            QVERIFY(setrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
        if (immutable)
            QVERIFY(run(QStringLiteral("chattr"), {"-i", m_root}));
        QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Every file exactly once, byte-identical, at its source or its target; no
        // temporary copy left behind.
        int atTarget = 0;
        for (AudioFile *file : files) {
            const QString name = fileName(file->filePath());
            const QString target = data->targetPaths.value(file);
            const bool atSource = QFile::exists(file->filePath());
            const bool placed = QFile::exists(target);
            QVERIFY2(atSource != placed || (!options.move && atSource), qPrintable(name));
            if (placed) {
                QCOMPARE(fileBytes(target), originals.value(name));
                ++atTarget;
            }
            if (atSource)
                QCOMPARE(fileBytes(file->filePath()), originals.value(name));
        }
        for (const QString &path : filesBelow(m_root))
            QVERIFY2(!path.contains(QStringLiteral(".part-")) && !isSaveTemporaryName(fileName(path)),
                     qPrintable(path));
        QVERIFY(QFile::exists(m_src + "/f/cover.jpg") || QFile::exists(m_root + "/Tracks/Art/cover.jpg"));

        if (failure == QLatin1String("cancel")) {
            QCOMPARE(atTarget, 3);
            QCOMPARE(log.count(FileLeftAtSourceTextId), 3);
            QCOMPARE(log.count(AdditionCancelledTextId), 1);
            QCOMPARE(thread.addedFiles.size(), 3);
        } else if (failure == QLatin1String("otherfs")) {
            QCOMPARE(atTarget, 6);
            QCOMPARE(log.count(AllFilesAddedTextId), 1);
            QVERIFY(!QFileInfo::exists(m_src + "/f"));
            QVERIFY(!QFileInfo::exists(stopped));
            QCOMPARE(log.count(SaveLeftoversRemovedTextId), 1);
        } else {
            QCOMPARE(atTarget, 0);
            QCOMPARE(log.count(FileFailedTextId), 6);
            QCOMPARE(log.count(NoFileAddedTextId), 1);
        }
    }

    void previewThread()
    {
        libraryFile("Tracks/Art/Old.mp3", track("Art", QString(), "Old"));
        AudioFile *a = source("p/a.mp3", track("Art", QString(), "New"));
        AudioFile *b = source("p/b.mp3", track("Fresh", QString(), "Song"));
        QFile cover(m_src + "/p/cover.jpg");
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.close();
        AddToLibraryCreatePreviewThread thread(m_library.get(), {a, b});
        // The thread works on its own copy: edits of the record meanwhile don't reach it.
        m_library->rootPath = QStringLiteral("/elsewhere");
        thread.start();
        QVERIFY(thread.wait(60000));
        const AddToLibraryPreviewResult result = thread.takeResult();
        QStringList library = result.libraryPaths;
        library.sort();
        QCOMPARE(library, QStringList({"Tracks/Art/New.mp3", "Tracks/Art/Old.mp3", "Tracks/Fresh/Song.mp3"}));
        QVERIFY(result.relatedPaths.isEmpty()); // the source folder's files go apart
        QStringList added = result.newPaths;
        added.sort();
        QCOMPARE(added, QStringList({"Tracks/Art/New.mp3", "Tracks/Fresh", "Tracks/Fresh/Song.mp3"}));
        QVERIFY(result.deletedPaths.isEmpty());
        QVERIFY(thread.libraryPaths.isEmpty());
        QObject owner;
        MusicLibraryProcessingData *data = thread.takeProcessingData(&owner);
        QVERIFY(data);
        QCOMPARE(data->parent(), &owner);
        QCOMPARE(thread.takeProcessingData(&owner), nullptr);
    }

    // The summary tells each outcome, never "all" when some files went elsewhere.
    void workerSummary_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << 1 << 1 << false << quint32(AllFilesAddedOneTextId) << int(Info)
                             << "1 file was put into the library";
        QTest::newRow("one not planned")
            << 2 << 1 << false << quint32(AdditionSummaryTextId) << int(Info)
            << "1 of 2 files were put into the library. 1 was left where it was.";
        QTest::newRow("duplicates folder") << 2 << 1 << true << quint32(AdditionSummaryTextId) << int(Info)
                                           << "1 of 2 files were put into the library. 1 was put into the "
                                              "duplicates folder, <dup>.";
        // Deleted only as a copy of the same audio (the "same" rows); other audio is set aside.
        QTest::newRow("deleted, same")
            << 2 << 3 << true << quint32(AdditionSummaryTextId) << int(Info)
            << "1 of 2 files were put into the library. 1 went to the trash <trash> as a "
               "proven copy of a file kept: %1.";
        QTest::newRow("no trash, same") << 2 << 3 << true << quint32(AdditionSummaryTextId) << int(Info)
                                        << "1 of 2 files were put into the library. 1 was put into the "
                                           "duplicates folder, <dup>. Of these, 1 "
                                           "was a second copy that no trash could take.";
        QTest::newRow("not deleted") << 2 << 3 << true << quint32(AdditionSummaryTextId) << int(Info)
                                     << "1 of 2 files were put into the library. 1 was put into the "
                                        "duplicates folder, <dup>. Of these, 1 "
                                        "would have been deleted, but its audio could not be proven the same "
                                        "as that of the file kept.";
        QTest::newRow("left") << 2 << 0 << true << quint32(AdditionSummaryTextId) << int(Info)
                              << "1 of 2 files were put into the library. 1 was left where it was.";
        // Its reason is in the details, which the box shows below the summary.
        QTest::newRow("one failed") << 2 << 1 << false << quint32(AdditionSummaryTextId) << int(Warning)
                                    << "1 of 2 files were put into the library. 1 could not be put into the "
                                       "library, named in the details.";
    }
    void workerSummary()
    {
        QFETCH(int, selected);
        QFETCH(int, strategy);
        QFETCH(bool, duplicate);
        QFETCH(quint32, code);
        QFETCH(int, level);
        QFETCH(QString, text);
        m_library->duplicateResolutionStrategy = strategy;
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        const bool same = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String(", same"));
        AudioFile *file = source("w/a.mp3", withBpm(track("Art", QString(), "New"), 9), same ? m_long[24] : m_mp3);
        QList<AudioFile *> files{file};
        if (duplicate)
            files.append(source(same ? "v/a.mp3" : "v/a.flac", withBpm(track("Art", QString(), "New"), 2),
                                same ? m_long[24] : m_flac));
        // A second file, gone from its folder before the addition reaches it.
        const bool failing = QLatin1String(QTest::currentDataTag()) == QLatin1String("one failed");
        AudioFile *gone = failing ? source("w/b.mp3", withBpm(track("Art", QString(), "Other"), 9), m_mp3) : nullptr;
        if (gone)
            files.append(gone);
        auto data = plan(files);
        if (gone) {
            QVERIFY(QFile::remove(gone->filePath()));
            files.removeOne(gone);
        }
        // A data folder under a file: no trash can be made there.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("no trash"))) {
            QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/share")));
        }
        CollectingLogger log;
        AddToLibraryWorkerThread thread(m_library.get(), data.get(), LibraryAddOptions{}, selected);
        thread.start();
        QVERIFY(thread.wait(60000));
        QCOMPARE(log.count(code), 1);
        const LogMessage summary = log.messages.last();
        QCOMPARE(summary.code, code);
        QCOMPARE(int(summary.level), level);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(QDir::toNativeSeparators(files.last()->filePath()));
        text.replace(QLatin1String("<dup>"), QDir::toNativeSeparators(m_root + QStringLiteral("/Dup")));
        text.replace(QLatin1String("<trash>"), QDir::toNativeSeparators(parentPath(trashedFilesFolder())));
        QCOMPARE(summary.text(), text);
        QCOMPARE(QSet<AudioFile *>(thread.addedFiles.cbegin(), thread.addedFiles.cend()),
                 QSet<AudioFile *>(files.cbegin(), files.cend()));
    }

    // Proven copies on three disks and one of other audio: the summary's every count and path
    // is what the disks hold afterwards. One copy goes to the home trash, one to the trash of
    // its own disk, one whose disk's trash cannot be written is set aside, as is the one of
    // other audio; the trashed files get no error line.
    void summaryMatchesDisk()
    {
        const auto diskA = TestMount::tmpfs(m_dir->filePath(QStringLiteral("diskA")), QStringLiteral("4m"));
        const auto diskB = TestMount::tmpfs(m_dir->filePath(QStringLiteral("diskB")), QStringLiteral("4m"));
        if (!diskA->mounted() || !diskB->mounted())
            MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs as another disk: %1").arg(diskA->reason()));
        m_library->duplicateResolutionStrategy = 3;
        m_library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(ModelDataType(TagItemType::Bpm), 1, QVariant(0)));
        const QString lockedTrash = m_dir->filePath(QStringLiteral("diskB/.Trash-%1").arg(getuid()));
        QVERIFY(QDir().mkpath(lockedTrash + QStringLiteral("/files")) && QDir().mkpath(lockedTrash + QStringLiteral("/info")));
        QString why;
        const std::shared_ptr<void> locked = makeUnwritable(lockedTrash + QStringLiteral("/info"), &why);
        if (!locked)
            MELO_SKIP_TOOL(why);
        const Tags tags = track("Art", QString(), "New");
        const auto at = [&](const QString &path, int bpm, const QString &encoded) -> AudioFile * {
            if (!makeTaggedFile(encoded, path, withBpm(tags, bpm)))
                return nullptr;
            auto *file = new AudioFile(path, m_owner.get());
            file->readTags();
            return file;
        };
        const QList<AudioFile *> files{
            at(m_src + QStringLiteral("/w/a.mp3"), 9, m_long[24]),
            at(m_src + QStringLiteral("/v/a.mp3"), 2, m_long[24]),
            at(m_dir->filePath(QStringLiteral("diskA/x/a.mp3")), 3, m_long[24]),
            at(m_dir->filePath(QStringLiteral("diskB/y/a.mp3")), 4, m_long[24]),
            at(m_src + QStringLiteral("/u/a.mp3"), 5, m_long[23]),
        };
        QVERIFY(!files.contains(nullptr));
        auto data = plan(files);
        CollectingLogger log;
        AddToLibraryWorkerThread thread(m_library.get(), data.get(), LibraryAddOptions{true, false, false},
                                        int(files.size()));
        thread.start();
        QVERIFY(thread.wait(60000));
        QCOMPARE(log.messages.last().code, quint32(AdditionSummaryTextId));
        const QString summary = log.messages.last().text();
        for (const LogMessage &message : std::as_const(log.messages))
            QVERIFY2(message.level != Error, qPrintable(message.text()));

        // "k of n files were put into the library": the library holds k of them.
        static const QRegularExpression placed(QStringLiteral("^(\\d+) of (\\d+) files were put into the library\\. "));
        QRegularExpressionMatch match = placed.match(summary);
        QVERIFY2(match.hasMatch(), qPrintable(summary));
        QCOMPARE(match.captured(2).toInt(), int(files.size()));
        QStringList inLibrary = filesBelow(m_root);
        const QStringList setAside = filesBelow(m_root + QStringLiteral("/Dup"));
        inLibrary.removeIf([](const QString &path) { return path.startsWith(QLatin1String("Dup/")); });
        QCOMPARE(inLibrary.size(), match.captured(1).toInt());
        QCOMPARE(inLibrary.size(), 1);
        // "m were put into the duplicates folder, F. Of these, a ..., and b ...": F holds m,
        // and a and b add up to m.
        static const QRegularExpression dup(
            QStringLiteral("(\\d+) were put into the duplicates folder, ([^ ]+)\\. Of these, (\\d+) would "
                           "have been deleted, [^,]+, "
                           "and (\\d+) was a proven second copy that no trash could take\\."));
        match = dup.match(summary);
        QVERIFY2(match.hasMatch(), qPrintable(summary));
        QCOMPARE(match.captured(2), QDir::toNativeSeparators(m_root + QStringLiteral("/Dup")));
        QCOMPARE(setAside.size(), match.captured(1).toInt());
        QCOMPARE(match.captured(3).toInt() + match.captured(4).toInt(), setAside.size());
        QCOMPARE(setAside.size(), 2);
        // "k went to the trash T as a proven copy of a file kept: P": T holds P's file, with an
        // entry that names P, and P is gone.
        static const QRegularExpression trashed(
            QStringLiteral("(\\d+) went to the trash ([^ ]+) as a proven copy of a file kept: ([^ ]+)\\."));
        QStringList trashes;
        for (QRegularExpressionMatchIterator it = trashed.globalMatch(summary); it.hasNext();) {
            match = it.next();
            QCOMPARE(match.captured(1).toInt(), 1);
            const QString trash = match.captured(2);
            const QString path = match.captured(3);
            trashes.append(trash);
            QVERIFY(!QFile::exists(path));
            QCOMPARE(filesBelow(trash + QStringLiteral("/files")), QStringList{"a.mp3"});
            const QStringList info = trashInfo(trash, QStringLiteral("a.mp3"));
            QVERIFY(!info.isEmpty());
            const QByteArray stored = QByteArray::fromPercentEncoding(info.at(1).mid(5).toUtf8());
            QVERIFY2(path.endsWith(QFile::decodeName(stored)), qPrintable(path));
        }
        trashes.sort();
        QStringList expected{QDir::toNativeSeparators(parentPath(trashedFilesFolder())),
                             QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("diskA/.Trash-%1").arg(getuid())))};
        expected.sort();
        QCOMPARE(trashes, expected);
        QVERIFY(QDir(lockedTrash + QStringLiteral("/info")).isEmpty());
    }

    // An addition killed after its second file leaves its record; the next start names it:
    // how many of its files are in the library, still where they were, in both places or in
    // neither, as the disk has them. Said once, the record goes. A copy's files placed are in
    // both places.
    void additionKilledIsNamedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("counts");
        QTest::newRow("move") << true
                              << "in the library 2, still where they were 2, in both places 0, in neither 0.";
        QTest::newRow("copy") << false
                              << "in the library 0, still where they were 2, in both places 2, in neither 0.";
    }

    void additionKilledIsNamedAtTheNextStart()
    {
        QFETCH(bool, move);
        QFETCH(QString, counts);
        QList<AudioFile *> files;
        for (int i = 1; i <= 4; ++i) {
            files.append(source(QStringLiteral("in/%1.mp3").arg(i), track("Art", "Alb", QStringLiteral("T%1").arg(i), i)));
            QVERIFY(files.last());
        }
        m_library->name = QStringLiteral("Main");
        const auto data = plan(files);
        QCOMPARE(data->targetPaths.size(), 4);
        QVERIFY(killedInChild([&] {
            // Logged as each file begins: the third is not reached.
            KillingLogger killer(move ? FileMovedTextId : FileCopiedTextId, 3);
            m_library->addFiles(data.get(), LibraryAddOptions{move, false, false}, nullptr);
        }));
        QCOMPARE(filesBelow(m_root).size(), 2);
        QCOMPARE(filesBelow(m_src).size(), move ? 2 : 4);

        HeadlessMainWindow window;
        resumeStoppedRelocations();
        QCOMPARE(window.shownMessages.size(), 1);
        const LogMessage said = window.shownMessages.first().last();
        QCOMPARE(said.code, quint32(AdditionStoppedTextId));
        QVERIFY2(said.text().contains(QStringLiteral("\"Main\" (%1)").arg(QDir::toNativeSeparators(m_root)))
                     && said.text().contains(QStringLiteral("Of the 4 files it was adding: ") + counts),
                 qPrintable(said.text()));
        // The files in both places are named.
        const QList<LogMessage> details = window.shownMessages.first();
        QCOMPARE(std::count_if(details.cbegin(), details.cend(),
                               [](const LogMessage &message) {
                                   return message.code == AdditionFileCopiedTextId
                                       || message.code == AdditionFileInBothTextId;
                               }),
                 move ? 0 : 2);
        resumeStoppedRelocations();
        QCOMPARE(window.shownMessages.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLibraryAddition)
#include "tst_libraryaddition.moc"
