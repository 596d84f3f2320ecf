// Random trees of real audio files with random tags, added to libraries with random
// settings: whatever happens, no audio is lost. With moves the audio contents (tags
// stripped) before equal those after plus the files that resolution strategy 3 deleted,
// which the log names; with copies the sources stay as they were.

#include "app/library/duplicategroup.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/library/recordingmatch.h"
#include "app/library/support_library.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/paths.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/support_tools.h"
#include "shared/support_skip.h"

#include <QtTest>

#include <memory>

// Draws trees of tagged audio, adds them to a freshly configured library and compares what lies on
// disk before and after. randomTrees first fills m_pool with encoded files, then each round builds
// the library settings, some files already in the library and the new files from a single random
// generator. The snapshot of audio payloads must be taken after all files are made and before
// prepare and addFiles run. Afterwards the log, the duplicate sets and the folder contents are
// checked against each other.
class TestLibraryProperty : public QObject
{
    Q_OBJECT

    QTemporaryDir m_encoded;
    // Encoded files that the rounds copy from. The pool holds eight, while a round can make up to
    // 13 files (3 in the library, 10 new), so the same audio turns up under several names and
    // gives real duplicates.
    QStringList m_pool;

    // Wraps the text as the single entry of a single level. A slash as in "%artist%/%album%"
    // therefore stays inside that one level's text.
    static NamingPattern pattern(const QString &level)
    {
        NamingPattern result;
        result.isSimple = false;
        result.levels.append(QStringList{level});
        return result;
    }

    // Keys are the folder joined with the relative path, not the relative path alone. That lets
    // the maps of the source and library folders be merged without clashes and be looked up with
    // the paths from the log.
    static QMap<QString, QByteArray> payloads(const QString &folder)
    {
        QMap<QString, QByteArray> all;
        for (const QString &relative : filesBelow(folder))
            all.insert(folder + QLatin1Char('/') + relative,
                       audioPayload(folder + QLatin1Char('/') + relative));
        return all;
    }

private Q_SLOTS:
    void initTestCase()
    {
        loadLibraryTestEnvironment();
        QVERIFY(m_encoded.isValid());
    }

    void randomTrees()
    {
        // Each seed gives one pool member: six mp3 files from seeds 10 to 15, then two flac files
        // from 20 and 21. An empty path means the encoder is not there, and the test is skipped
        // instead of failing.
        for (quint32 seed = 10; seed < 16; ++seed) {
            const QString mp3 = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), seed);
            if (mp3.isEmpty())
                MELO_SKIP_TOOL("lame is needed for real files");
            m_pool.append(mp3);
        }
        for (quint32 seed = 20; seed < 22; ++seed) {
            const QString flac = encodeAudio(m_encoded.path(), QStringLiteral("flac"), seed);
            if (flac.isEmpty())
                MELO_SKIP_TOOL("flac is needed for real files");
            m_pool.append(flac);
        }
        const QStringList artists{"Ann", "Bo"};
        const QStringList albums{"", "One", "Two"};
        const QStringList titles{"a", "b", "c", "d"};
        // The fixed seed makes the draws repeat from run to run, so the round number in a failure
        // message leads back to the same tree. Adding or moving a draw changes the trees that
        // follow it.
        QRandomGenerator random(46);
        QElapsedTimer clock;
        clock.start();
        int round = 0;
        // The time is looked at between rounds, so a round that has begun runs to its end even
        // past 4000 ms. A slow machine does fewer rounds but the same ones.
        for (; round < 40 && clock.elapsed() < 4000; ++round) {
            SettingsStore::reset();
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString src = dir.filePath(QStringLiteral("src"));
            const QString root = dir.filePath(QStringLiteral("lib"));
            QVERIFY(QDir().mkpath(src) && QDir().mkpath(root));

            FsMusicLibrary library;
            library.rootPath = root;
            library.retagFiles = random.bounded(2);
            library.duplicateDetectionStrategy = random.bounded(2);
            library.duplicateResolutionStrategy = random.bounded(4);
            library.duplicateSubfolder = QStringLiteral("Dup");
            // About half the rounds have no condition, which leaves the choice of the kept file to
            // the fallback rule. The preferred number runs from 0 to 5 while tracks get 1 to 5, so
            // a target of 0 matches no file exactly.
            if (random.bounded(2))
                library.duplicateResolutionConditions.append(
                    new DuplicateResolutionCondition(ModelDataType(TagItemType::TrackNumber),
                                                     random.bounded(3), QVariant(qint64(random.bounded(6)))));
            library.singleArtistAlbumsPattern.folder = pattern("%artist%/%album%");
            library.singleArtistAlbumsPattern.file = pattern("%title%");
            library.variousArtistAlbumsPattern.folder = pattern("Various/%album%");
            library.variousArtistAlbumsPattern.file = pattern("%title%");
            library.nonAlbumTracksPattern.folder = pattern("%artist%");
            // Either pattern leaves names unmade or made without some fields for the files that
            // lack them.
            library.nonAlbumTracksPattern.file =
                pattern(random.bounded(2) ? QStringLiteral("%title%") : QStringLiteral("%artist% - %title%"));
            // Draws inside a braced list run from left to right, so the three flags take their
            // values from the generator in a fixed order.
            const LibraryAddOptions options{bool(random.bounded(2)), bool(random.bounded(2)),
                                            bool(random.bounded(2))};

            // The choices are few on purpose of collision: two artists and four titles give eight
            // pairs, so names often meet in the library.
            const auto randomTags = [&]() {
                QMap<int, QVariant> tags{
                    {TagItemType::Artist, artists.at(random.bounded(int(artists.size())))},
                    {TagItemType::Title, titles.at(random.bounded(int(titles.size())))},
                    {TagItemType::TrackNumber, random.bounded(1, 6)}};
                const QString album = albums.at(random.bounded(int(albums.size())));
                // An empty draw, one in three, means no Album tag at all instead of an empty one;
                // such files fall under the pattern for non-album tracks.
                if (!album.isEmpty())
                    tags.insert(TagItemType::Album, album);
                if (random.bounded(4) == 0)
                    tags.insert(TagItemType::PartOfCompilation, true);
                return tags;
            };
            // New files may lack their title, or every tag.
            const auto newTags = [&]() {
                QMap<int, QVariant> tags = randomTags();
                // One file in five loses its title and one in five loses all tags, so their target
                // names lack fields. Draws 2 to 4 leave the tags whole.
                switch (random.bounded(5)) {
                case 0:
                    tags.remove(TagItemType::Title);
                    break;
                case 1:
                    tags.clear();
                    break;
                default:
                    break;
                }
                return tags;
            };
            // Files already in the library, where new ones may collide with them.
            const int existing = random.bounded(4);
            for (int i = 0; i < existing; ++i) {
                const QMap<int, QVariant> tags = randomTags();
                const QString encoded = m_pool.at(random.bounded(int(m_pool.size())));
                // The path has the same artist/title form as the non-album patterns, for example
                // Ann/a.mp3, so a new file by Ann called "a" can want the same place. Two draws
                // may also name the same path here; the snapshot comes later and counts what is on
                // disk by then.
                const QString path =
                    QStringLiteral("%1/%2/%3.%4")
                        .arg(root, tags.value(TagItemType::Artist).toString(),
                             tags.value(TagItemType::Title).toString(), QFileInfo(encoded).suffix());
                QVERIFY(makeTaggedFile(encoded, path, tags));
            }
            // Parent of the round's AudioFile objects. It is declared before data and so destroyed
            // after it, which keeps the file pointers inside data valid for as long as data
            // exists.
            QObject owner;
            QList<AudioFile *> files;
            const int count = random.bounded(2, 11);
            for (int i = 0; i < count; ++i) {
                const QString encoded = m_pool.at(random.bounded(int(m_pool.size())));
                // The index i keeps the names apart whichever of the folders f0 to f2 is drawn, so
                // no new file overwrites another.
                const QString path = QStringLiteral("%1/f%2/%3.%4")
                                         .arg(src)
                                         .arg(random.bounded(3))
                                         .arg(i)
                                         .arg(QFileInfo(encoded).suffix());
                QVERIFY(makeTaggedFile(encoded, path, newTags()));
                auto *file = new AudioFile(path, &owner);
                file->readTags();
                files.append(file);
            }
            if (random.bounded(2)) {
                // No file may have landed in f0.
                QVERIFY(QDir().mkpath(src + QStringLiteral("/f0")));
                QFile cover(src + QStringLiteral("/f0/cover.jpg"));
                QVERIFY(cover.open(QIODevice::WriteOnly)
                        && cover.write(QByteArray(10, char('a' + round % 26))) == 10);
            }

            QMap<QString, QByteArray> before = payloads(src);
            // Taken while before still holds source files alone. After the library's payloads are
            // merged in, this would also demand unchanged bytes of library files, which an add may
            // replace.
            const QMap<QString, QByteArray> sourceBytes = [&] {
                QMap<QString, QByteArray> bytes;
                for (const QString &path : before.keys())
                    bytes.insert(path, fileBytes(path));
                return bytes;
            }();
            before.insert(payloads(root));

            // Must exist before prepare, so that messages from both prepare and addFiles are there
            // for the checks.
            CollectingLogger log;
            MusicLibraryProcessingData data(files);
            data.prepare(&library, nullptr);
            library.addFiles(&data, options, nullptr);

            QMap<QString, QByteArray> after = payloads(src);
            after.insert(payloads(root));
            QList<QByteArray> deleted;
            for (const LogMessage &message : log.messages) {
                // The message's first argument is the file's path before the add, which is why the
                // payload is looked up in before; the file itself is gone by now.
                if (message.code == LibraryFileDeletedTextId || message.code == NewFileDeletedTextId)
                    deleted.append(before.value(message.arguments.value(0).toString()));
            }
            // Files whose targets lack fields are nobody's duplicates: no action touches them,
            // and no library file yields to them.
            QSet<QString> incomplete;
            for (AudioFile *file : std::as_const(data.incompleteFiles))
                incomplete.insert(file->filePath());
            // A file yields only to the same recording, kept by its set; a library file only to
            // a new file whose target is complete.
            QHash<QString, QPair<AudioFile *, AudioFile *>> keptOf;
            // Maps each member of a set to itself and the set's kept file. The kept file is paired
            // with itself, so the test kept != file below catches a winner that was reported as
            // lost.
            for (const DuplicateGroup *group : std::as_const(data.duplicateGroups)) {
                for (const DuplicateSet *set : group->sets) {
                    for (AudioFile *file : set->files)
                        keptOf.insert(file->filePath(), {file, set->keptFile});
                }
            }
            for (const LogMessage &message : log.messages) {
                const QString path = message.arguments.value(0).toString();
                if (message.code == NewFileLostTextId || message.code == NewFileDeletedTextId)
                    QVERIFY2(!incomplete.contains(path), qPrintable(path));
                if (message.code == NewFileLostTextId || message.code == LibraryFileLostTextId) {
                    // A path found in no duplicate set gives two null pointers, so a file that
                    // lost without belonging to a set fails the next check.
                    const auto [file, kept] = keptOf.value(path);
                    QVERIFY2(file && kept && kept != file, qPrintable(path));
                    QVERIFY2(RecordingMatch::isSameRecording(file, kept), qPrintable(path));
                    if (message.code == LibraryFileLostTextId)
                        QVERIFY2(data.targetPaths.contains(kept) && !incomplete.contains(kept->filePath()),
                                 qPrintable(path));
                }
            }
            for (const QString &path : after.keys())
                QVERIFY2(!fileName(path).startsWith(QLatin1Char('.')), qPrintable(path));
            // A deleted file's audio is still there: only a proven copy is deleted.
            for (const QByteArray &payload : std::as_const(deleted))
                QVERIFY(after.values().contains(payload));
            const QString context = QStringLiteral("round %1: strategy %2, move %3, detection %4")
                                        .arg(round)
                                        .arg(library.duplicateResolutionStrategy)
                                        .arg(options.move)
                                        .arg(library.duplicateDetectionStrategy);
            if (options.move) {
                // Sorted lists and not sets, because the number of copies matters. With payloads
                // A, A, B before and one A deleted, after holds A and B, and adding the deleted A
                // gives A, A, B again. Paths play no part, since moves change them.
                QList<QByteArray> expected = before.values();
                QList<QByteArray> found = after.values() + deleted;
                std::sort(expected.begin(), expected.end());
                std::sort(found.begin(), found.end());
                QVERIFY2(found == expected, qPrintable(context));
            } else {
                // Compares whole files, tags included: a copy may be retagged, its source may not.
                for (auto it = sourceBytes.cbegin(); it != sourceBytes.cend(); ++it)
                    QVERIFY2(fileBytes(it.key()) == it.value(),
                             qPrintable(context + QStringLiteral(": ") + it.key()));
                // Copies raise the number of files, so counts cannot be compared as with moves.
                // Instead, each payload from before must still occur somewhere, and the loop after
                // it makes sure that no payload appears that was not there before.
                const QSet<QByteArray> kinds(after.cbegin(), after.cend());
                for (const QByteArray &payload : before) {
                    if (!deleted.contains(payload))
                        QVERIFY2(kinds.contains(payload), qPrintable(context));
                }
                for (const QByteArray &payload : after)
                    QVERIFY2(before.values().contains(payload), qPrintable(context));
            }
            // Neither copying nor saving may leave temporary files behind, in the source folder or
            // in the library.
            for (const QString &path : after.keys())
                QVERIFY2(!path.contains(QStringLiteral(".part-")) && !isSaveTemporaryName(fileName(path)),
                         qPrintable(path));
        }
        qInfo("%d random trees added", round);
        // Guards against a pass that proves little: if the time limit ends the loop after one or
        // two rounds, the test fails.
        QVERIFY(round >= 3);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryProperty)
#include "tst_libraryproperty.moc"
