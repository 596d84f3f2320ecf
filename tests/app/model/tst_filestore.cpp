/*
 * Checks the model data store that holds audio files, groups them into a browsing tree and serves
 * their cell texts from a cache. The tests build files with chosen tags, hand them to a store of
 * their own and compare the tree, cells, signals, path or clipboard entries with what is expected.
 * Several tests change a file's tag behind the store or hold a guarded pointer to a node or file,
 * because only that tells a cached cell from a fresh one, or a kept object from a rebuilt or
 * deleted one. Table rows describe files as strings split at "|", so the field order in the rows
 * and in the test reading them must stay the same.
 */
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "app/model/audiofilebrowsingnode.h"
#include "app/model/audiofilegroup.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/mimedataentry.h"
#include "app/model/support_model.h"
#include "app/model/variantmimedataentry.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

// The tree below the root as "path: file count" lines in tree order.
QStringList describeTree(const BrowsingNode *node, const QString &prefix = QString())
{
    // Walks the tree depth first, so a node's line comes before those of its children, and a
    // parent's count includes the files below it. The root itself gets no line. The cast is
    // unchecked: it relies on the nodes below the root being AudioFileBrowsingNode objects.
    QStringList lines;
    for (const BrowsingNode *child : node->children()) {
        const QString path = prefix.isEmpty() ? child->name() : prefix + u'/' + child->name();
        lines.append(QStringLiteral("%1: %2").arg(path).arg(
            static_cast<const AudioFileBrowsingNode *>(child)->files().size()));
        lines += describeTree(child, path);
    }
    return lines;
}

const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);

// The items are added in the order given. The parent keeps ownership of the tag after replaceTags,
// since the store puts a copy into the file.
AudioTag *tagOf(const QList<QPair<int, QVariant>> &items, QObject *parent)
{
    auto *tag = new AudioTag(parent);
    for (const auto &[type, value] : items)
        tag->addItem(makeModelItem(type, value));
    return tag;
}

// Makes a distinct, non-null, 16-byte aligned address that must not be dereferenced: 0 gives 16
// and 2 gives 48. The same number gives the same address, so a result can be compared with a newly
// made one.
AudioFile *fakeFile(int n)
{
    return reinterpret_cast<AudioFile *>(quintptr(16 * (n + 1)));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in "_data" supplies the rows for the
// slot of the same name without the ending. A column name must match the QFETCH variable exactly,
// in type as well.
class TestFileStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test.
    void initTestCase() { loadModelTexts(); }

    void grouping_data()
    {
        // Files as "artist|album artist|album|compilation" ("-" for no tag at all).
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("tree");
        // An empty store shows no top nodes at all, not three with a count of 0.
        QTest::newRow("no files") << QStringList() << QStringList();
        // Three files sharing artist and album are one short of an album, so they are listed under
        // their artist without an album level.
        QTest::newRow("three files are loose tracks")
            << QStringList{"A||X|", "A||X|", "A||X|"} << QStringList{"tracks: 3", "tracks/A: 3"};
        QTest::newRow("a fourth makes an album") << QStringList{"A||X|", "A||X|", "A||X|", "A||X|"}
                                                 << QStringList{"single: 4", "single/A: 4", "single/A/X: 4"};
        // The first two files belong to A by their album artist, the last two by their artist, as
        // they have no album artist. Together they make the four files an album needs.
        QTest::newRow("album artist or artist") << QStringList{"B|A|X|", "C|A|X|", "A||X|", "A||X|"}
                                                << QStringList{"single: 4", "single/A: 4", "single/A/X: 4"};
        // Grouping by album artist gives A two files and B two, both too few for an album. As
        // loose tracks the files then go by artist alone: B has the first, third and fourth, C the
        // second.
        QTest::newRow("another artist is another group")
            << QStringList{"B|A|X|", "C|A|X|", "B||X|", "B||X|"}
            << QStringList{"tracks: 4", "tracks/B: 3", "tracks/C: 1"};
        // Blanks around artist or album are trimmed, so the first four files are one album. "X"
        // and "x" stay two albums of four each, which makes eight for A.
        QTest::newRow("blanks ignored, case kept")
            << QStringList{"A||X|", "A|| X |", "A||X |", " A ||X|", "A||x|", "A||x|", "A||x|", "A||x|"}
            << QStringList{"single: 8", "single/A: 8", "single/A/X: 4", "single/A/x: 4"};
        // The four flagged files share an album despite four artists. E's file has the same album
        // name but no flag, so it does not join them.
        QTest::newRow("compilation whatever the artists")
            << QStringList{"A||V|1", "B||V|1", "C||V|1", "D||V|1", "E||V|"}
            << QStringList{"various: 4", "various/V: 4", "tracks: 1", "tracks/E: 1"};
        // The last file has an album artist but no artist, and still gets no node below "tracks":
        // that level uses the artist only. All three are counted in the top node alone.
        QTest::newRow("no tag and no artist: tracks only")
            << QStringList{"-", "||X|", "|AA|Y|"} << QStringList{"tracks: 3"};
        // The input order is b, A, c, C, so the result can't come from insertion order. The top
        // nodes are not alphabetical either: "various" stands before "tracks".
        QTest::newRow("sorted by display text, top nodes in order")
            << QStringList{"b||Z|", "b||Z|", "b||Z|",  "b||Z|",  "A||Y|",  "A||Y|", "A||Y|",
                           "A||Y|", "c||",   "C||V|1", "C||V|1", "C||V|1", "C||V|1"}
            << QStringList{"single: 8",  "single/A: 4",  "single/A/Y: 4", "single/b: 4", "single/b/Z: 4",
                           "various: 4", "various/V: 4", "tracks: 1",     "tracks/c: 1"};
    }

    // Builds one file for each description and checks the grouping twice: through the store's
    // tree, and through the groups made directly from the same files.
    void grouping()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, tree);
        AudioFileFactory factory;
        AudioFileModelData store;
        QList<AudioFile *> audioFiles;
        for (int i = 0; i < files.size(); ++i) {
            const QString path = QStringLiteral("%1.mp3").arg(i);
            if (files.at(i) == "-") {
                audioFiles.append(factory.create(path, {}));
                continue;
            }
            // A row may leave out trailing fields: "c||" splits into three, so the compilation
            // flag is read with value(3), which gives an empty string where at(3) would be out of
            // range.
            const QStringList f = files.at(i).split(u'|');
            audioFiles.append(factory.album(path, f.at(0), f.at(1), f.at(2), f.value(3) == "1"));
        }
        store.addAudioFiles(audioFiles);
        QCOMPARE(describeTree(store.rootNode()), tree);
        // The root counts files without a tag too, so the total must equal the number of rows.
        QCOMPARE(store.rootNode()->files().size(), files.size());

        QObject owner;
        const QList<AudioFileGroup *> groups = AudioFileGroup::createGroups(audioFiles, &owner);
        // The sum of the group sizes must equal the number of files, so a file left out of the
        // groups, or put into two of them, shows up here.
        qsizetype grouped = 0;
        int lastKind = 0;
        for (const AudioFileGroup *group : groups) {
            grouped += group->files().size();
            QVERIFY(group->kind() >= lastKind); // albums, then compilations, then tracks
            lastKind = group->kind();
        }
        QCOMPARE(grouped, files.size());
    }

    void replacingTagsRegroups_data()
    {
        // The four files' new tags as "artist|album artist|album|compilation|title", and the
        // column the change is announced for.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<bool>("rebuilt");
        // The new tag has the same artist and album, so the expected tree is the same and its
        // nodes must survive.
        QTest::newRow("title: tree kept")
            << "A||X||New" << int(TagItemType::Title)
            << QStringList{"single: 4", "single/A: 4", "single/A/X: 4"} << false;
        QTest::newRow("album") << "A||Y||" << int(TagItemType::Album)
                               << QStringList{"single: 4", "single/A: 4", "single/A/Y: 4"} << true;
        QTest::newRow("artist") << "B||X||" << int(TagItemType::Artist)
                                << QStringList{"single: 4", "single/B: 4", "single/B/X: 4"} << true;
        // The artist stays A and only the album artist becomes C, yet the node moves to C, because
        // the album artist takes precedence.
        QTest::newRow("album artist") << "A|C|X||" << int(TagItemType::AlbumArtist)
                                      << QStringList{"single: 4", "single/C: 4", "single/C/X: 4"} << true;
        // Turning the album into a compilation moves it to another top node and drops the artist
        // level.
        QTest::newRow("compilation") << "A||X|1|" << int(TagItemType::PartOfCompilation)
                                     << QStringList{"various: 4", "various/X: 4"} << true;
    }

    // Starts from four files forming the album single/A/X, gives them all the row's tag and checks
    // both the new tree and whether the old nodes were replaced.
    void replacingTagsRegroups()
    {
        QFETCH(QString, tag);
        QFETCH(int, itemType);
        QFETCH(QStringList, tree);
        QFETCH(bool, rebuilt);
        AudioFileFactory factory;
        AudioFileModelData store;
        QList<AudioFile *> files;
        for (int i = 0; i < 4; ++i)
            files.append(factory.album(QStringLiteral("%1.mp3").arg(i), "A", QString(), "X", false));
        store.addAudioFiles(files);
        // The pointer turns null when the node is deleted. That reveals a rebuild even where the
        // new tree reads the same, which the text comparison can't. An empty tree gives null at
        // once and stops the test.
        const QPointer<BrowsingNode> single = store.rootNode()->children().value(0);
        QVERIFY(single);

        const QStringList f = tag.split(u'|');
        QObject owner;
        // This file exists only to have its tag built by the factory. It is never added to the
        // store, and has its own owner.
        AudioFile *source =
            factory.album(QStringLiteral("new.mp3"), f.at(0), f.at(1), f.at(2), f.at(3) == "1", &owner);
        AudioTag *newTag = source->tags().value(0);
        if (!f.at(4).isEmpty())
            newTag->setItemValue(TagItemType::Title, f.at(4));
        // One tag can stand for all four files because each file gets a copy, but the list must
        // still be as long as the list of files. The column is put together from its number, as
        // the table carries it as an int.
        store.replaceTags(files, QList<AudioTag *>(files.size(), newTag),
                          {ModelDataType(ModelDataType::CategoryTagItem, itemType)});
        QCOMPARE(describeTree(store.rootNode()), tree);
        QCOMPARE(single.isNull(), rebuilt);
    }

    void displayTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A displayed text is cut after 128 code points, and "..." is added only when something
        // was cut.
        const QString c128 = QString(128, u'x');
        QTest::newRow("128 code points") << c128 << c128;
        // The 129th character is lost and three dots follow, so the shown text is 131 characters
        // long, longer than the original.
        QTest::newRow("129 code points") << c128 + u'y' << c128 + QStringLiteral("...");
        // Each of these characters takes two UTF-16 units, so 100 of them have a QString size of
        // 200. They must stay whole: a limit counted in units would cut them.
        QString astral;
        for (int i = 0; i < 100; ++i)
            astral += QString::fromUcs4(U"\U0001F3B5");
        QTest::newRow("100 astral characters") << astral << astral;
        QString astral130;
        for (int i = 0; i < 130; ++i)
            astral130 += QString::fromUcs4(U"\U0001F3B5");
        // 130 characters are 260 units. Keeping 128 characters means keeping 256 units, which also
        // ends between two surrogate pairs and not inside one.
        QTest::newRow("130 astral characters") << astral130 << astral130.left(256) + QStringLiteral("...");
        // Only the line feed is replaced by a visible sign; the carriage return before it stays.
        QTest::newRow("line feeds") << QStringLiteral("a\nb\r\nc") << QStringLiteral("a\u23CEb\r\u23CEc");
    }

    // Shortening and replacing apply to the display role alone. The raw and sort values must
    // return the full text, or sorting and copying would work on the cut one.
    void displayTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        AudioFileFactory factory;
        AudioFileModelData store;
        AudioFile *file = factory.create(QStringLiteral("a.mp3"), {{TagItemType::Comment, text}});
        store.addAudioFiles({file});
        const ModelDataType comment(TagItemType::Comment);
        QCOMPARE(store.data(file, comment, Qt::DisplayRole).toString(), shown);
        QCOMPARE(store.data(file, comment, RawValueRole).toString(), text);
        QCOMPARE(store.data(file, comment, SortValueRole).toString(), text);
        QVERIFY(!store.data(file, comment, Qt::DecorationRole).isValid());
        QVERIFY(!store.data(file, comment, Qt::EditRole).isValid());
    }

    // Shows that replaceTags clears cached cells by the columns it is given, not by what differs
    // between the tags. A caller must therefore name every column that changed.
    void replaceTagsDropsOnlyTheNamedColumns()
    {
        AudioFileFactory factory;
        AudioFileModelData store;
        QObject owner;
        AudioFile *file = factory.create(
            QStringLiteral("a.mp3"),
            {{TagItemType::Title, QStringLiteral("T1")}, {TagItemType::Artist, QStringLiteral("A1")}});
        store.addAudioFiles({file});
        // These two reads put the cells into the cache. Without them the later read of the artist
        // would find "A2" in the new tag.
        QCOMPARE(store.data(file, Title, Qt::DisplayRole).toString(), QStringLiteral("T1"));
        QCOMPARE(store.data(file, Artist, Qt::DisplayRole).toString(), QStringLiteral("A1"));
        AudioTag *tag =
            tagOf({{TagItemType::Title, QStringLiteral("T2")}, {TagItemType::Artist, QStringLiteral("A2")}},
                  &owner);
        // Created after the file was added, so it counts only the signals of the replacement.
        QSignalSpy changed(&store, &AudioFileModelData::dataChanged);
        store.replaceTags({file}, {tag}, {Title});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.data(file, Title, Qt::DisplayRole).toString(), QStringLiteral("T2"));
        QCOMPARE(store.data(file, Artist, Qt::DisplayRole).toString(),
                 QStringLiteral("A1"));        // still the cached cell
        QVERIFY(file->tags().value(0) != tag); // the file got a copy

        // A null tag removes the file's tag. Both columns are named this time, so the cached
        // artist goes as well.
        store.replaceTags({file}, {nullptr}, {Title, Artist});
        QVERIFY(file->tags().isEmpty());
        QVERIFY(!store.data(file, Title, Qt::DisplayRole).isValid());
    }

    // The cache keeps the cells of the files read last: a file read before a walk over more
    // files than the cache holds is read afresh, and one read again meanwhile is served from
    // the cache; replacing a tag drops the cells wherever the cache keeps them.
    void cellCacheIsBounded()
    {
        AudioFileModelData store;
        const auto fileWithTitle = [&store](int n, const QString &title) {
            auto *file = new AudioFile(QStringLiteral("/nowhere/%1.mp3").arg(n), &store);
            auto *tag = new AudioTag;
            tag->addItem(makeModelItem(TagItemType::Title, title));
            file->setTag(tag, 0);
            return file;
        };
        // One file more than two full generations, so that walking over them pushes out a cell
        // that is not read again. Three files are added in front for the cases to compare. With a
        // generation of 100 the walk would be 201 files and the list 204.
        const qsizetype walk = 2 * AudioFileModelData::CachedFilesPerGeneration + 1;
        QList<AudioFile *> files;
        for (int n = 0; n < walk + 3; ++n)
            files.append(fileWithTitle(n, QStringLiteral("old")));
        store.addAudioFiles(files);
        AudioFile *dropped = files.at(0);
        AudioFile *kept = files.at(1);
        AudioFile *replaced = files.at(2);
        // The first read caches "old", then the tag is changed without telling the store. From
        // here on "old" means the cell came from the cache and "changed behind" that it was read
        // from the file.
        for (AudioFile *file : {dropped, kept, replaced}) {
            QCOMPARE(store.data(file, Title, Qt::DisplayRole).toString(), QStringLiteral("old"));
            file->combinedTag()->setItemValue(TagItemType::Title, QStringLiteral("changed behind"));
        }
        QObject owner;
        for (qsizetype i = 3; i < files.size(); ++i) {
            store.data(files.at(i), Title, Qt::DisplayRole);
            // Reading this file again every half generation keeps its cells among the recent ones.
            // With a generation of 100 that happens at 50, 100, 150 and 200.
            if (i % (AudioFileModelData::CachedFilesPerGeneration / 2) == 0)
                store.data(kept, Title, Qt::DisplayRole);
            // Late enough that its cells went to the older generation.
            if (i == AudioFileModelData::CachedFilesPerGeneration + 10) {
                store.replaceTags({replaced}, {tagOf({{TagItemType::Title, QStringLiteral("new")}}, &owner)},
                                  {Title});
                // "old" here would mean that the replacement missed cells in the older generation.
                QCOMPARE(store.data(replaced, Title, Qt::DisplayRole).toString(), QStringLiteral("new"));
            }
        }
        QCOMPARE(store.data(dropped, Title, Qt::DisplayRole).toString(), QStringLiteral("changed behind"));
        QCOMPARE(store.data(kept, Title, Qt::DisplayRole).toString(), QStringLiteral("old"));
    }

    // Both calls must fail before anything is changed: afterwards the first file still has its
    // title and no change was signalled.
    void replaceTagsFailures()
    {
        AudioFileFactory factory;
        AudioFileModelData store;
        QObject owner;
        AudioFile *a = factory.create(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("A")}});
        AudioFile *b = factory.create(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("B")}});
        store.addAudioFiles({a, b});
        AudioTag *tag = tagOf({{TagItemType::Title, QStringLiteral("new")}}, &owner);
        QSignalSpy changed(&store, &AudioFileModelData::dataChanged);
        try {
            store.replaceTags({a, b}, {tag}, {Title});
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TagCountMismatch));
            // The arguments are the number of files, then the number of tags.
            QCOMPARE(e.arguments, QVariantList({2, 1}));
        }
        // The file is never added to the store. It comes second in the list, so a store that
        // checked and replaced file by file would already have changed the first.
        AudioFile *foreign = factory.create(QStringLiteral("c.mp3"), {}, &owner);
        try {
            store.replaceTags({a, foreign}, {tag, tag}, {Title});
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(FileNotInStore));
        }
        QCOMPARE(a->tags().value(0)->itemText(TagItemType::Title), QStringLiteral("A"));
        QCOMPARE(changed.size(), 0);
    }

    // Removing a file only takes it out of the loaded files; the store still owns it, so that an
    // undone removal can bring it back. It is deleted by releaseUnusedAudioFiles, once the list of
    // files still in use no longer names it.
    void fileLifecycle()
    {
        AudioFileFactory factory;
        AudioFileModelData store;
        QSignalSpy loaded(&store, &AudioFileModelData::audioFileLoaded);
        QSignalSpy deleted(&store, &AudioFileModelData::audioFileAboutToBeDeleted);
        // Turns null when the store deletes the file, so the checks below can see it without
        // touching freed memory.
        QPointer<AudioFile> file = factory.create(QStringLiteral("a.mp3"), {});
        store.addAudioFiles({file});
        store.removeAudioFiles({file}); // an insert undone
        store.addAudioFiles({file});    // and redone
        // Adding the file again after a removal does not announce it as loaded a second time.
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(store.displayedFiles(), QList<AudioFile *>({file}));

        store.removeAudioFiles({file});
        QVERIFY(store.loadedFiles().isEmpty());
        store.releaseUnusedAudioFiles({file}); // still referenced by an operation
        QVERIFY(file);
        QCOMPARE(deleted.size(), 0);
        store.releaseUnusedAudioFiles({});
        QVERIFY(!file);
        QCOMPARE(deleted.size(), 1);
        QVERIFY(store.ownedFiles().isEmpty());
    }

    // The five files start as the album single/A/X with four files and one loose track of B.
    void browsePath()
    {
        AudioFileFactory factory;
        AudioFileModelData store;
        QList<AudioFile *> album;
        for (int i = 0; i < 4; ++i)
            album.append(factory.album(QStringLiteral("%1.mp3").arg(i), "A", "", "X"));
        AudioFile *loose = factory.album(QStringLiteral("loose.mp3"), "B", "", "");
        store.addAudioFiles(album + QList<AudioFile *>{loose});
        QCOMPARE(store.displayedFiles().size(), 5);

        QSignalSpy pathChanged(&store, &AudioFileModelData::pathChanged);
        // Setting the current path again succeeds but sends no signal.
        QVERIFY(store.setPath(store.path()));
        QCOMPARE(pathChanged.size(), 0);
        // A path must start with the root's name and lead through existing nodes. Both refused
        // paths must also send no signal, which the count of 1 after the next valid path confirms.
        QVERIFY(!store.setPath({QStringLiteral("other"), QStringLiteral("single")}));
        QVERIFY(!store.setPath({AudioFileModelData::rootName(), QStringLiteral("nothing")}));
        QVERIFY(store.setPath({AudioFileModelData::rootName(), "single", "A", "X"}));
        QCOMPARE(pathChanged.size(), 1);
        QCOMPARE(store.displayedFiles().size(), 4);

        // Removing one of the album's files: the other three become loose tracks of A beside
        // A's loose track, so no node holds exactly the displayed files and the path empties.
        store.addAudioFiles({factory.album(QStringLiteral("looseA.mp3"), "A", "", "")});
        QVERIFY(store.setPath({AudioFileModelData::rootName(), "single", "A", "X"}));
        store.removeAudioFiles({album.at(0)});
        QCOMPARE(store.displayedFiles().size(), 3);
        QCOMPARE(store.path(), QStringList());

        // Removing B's track from the tracks node: the panel follows the remaining files to
        // the deepest node that holds exactly them.
        QVERIFY(store.setPath({AudioFileModelData::rootName(), "tracks"}));
        // The three files left of the album, A's loose track and B's.
        QCOMPARE(store.displayedFiles().size(), 5);
        store.removeAudioFiles({loose});
        // After the removal the root, "tracks" and "tracks/A" all hold the same four files, and
        // the deepest of them is chosen.
        QCOMPARE(store.path(), QStringList({AudioFileModelData::rootName(), "tracks", "A"}));
        QCOMPARE(store.displayedFiles().size(), 4);
        pathChanged.clear();

        // The empty path keeps the displayed files.
        QVERIFY(store.setPath({}));
        QCOMPARE(pathChanged.size(), 1);
        QCOMPARE(pathChanged.last().first().toStringList(), QStringList());
        QCOMPARE(store.displayedFiles().size(), 4);
        QVERIFY(store.isValidPath({}));
    }

    // Removes every second of 100,000 files. Searching the whole list for each of the 50,000
    // removed would take billions of comparisons and exceed the limit. The addresses are made up,
    // so this works only while the store removes displayed files without dereferencing them.
    void removingIsLinear()
    {
        AudioFileModelData store;
        QList<AudioFile *> displayed;
        QList<AudioFile *> removed;
        for (int i = 0; i < 100000; ++i) {
            displayed.append(fakeFile(i));
            if (i % 2)
                removed.append(fakeFile(i));
        }
        store.setDisplayedFiles(displayed);
        QElapsedTimer timer;
        timer.start();
        store.removeAudioFiles(removed);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(store.displayedFiles().size(), 50000);
        // The even numbers remain, so index 1 holds number 2.
        QCOMPARE(store.displayedFiles().at(1), fakeFile(2)); // order kept
    }

    // A column with several values gives an entry with one column for each, here two artists in
    // one row. A column without a value gives null instead of an empty entry, so callers must
    // check the result.
    void clipboardEntries()
    {
        AudioFileFactory factory;
        AudioFileModelData store;
        QObject owner;
        AudioFile *file = factory.create(
            QStringLiteral("a.mp3"),
            {{TagItemType::Artist, QStringLiteral("A")}, {TagItemType::Artist, QStringLiteral("B")}});
        store.addAudioFiles({file});
        MimeDataEntry *artists = store.createMimeDataEntry(file, Artist, &owner);
        QVERIFY(artists);
        QCOMPARE(artists->rows(), 1);
        QCOMPARE(artists->columns(), 2);
        QCOMPARE(artists->data(MimeFormat::PlainText, 1).toString(), QStringLiteral("A"));
        QCOMPARE(store.createMimeDataEntry(file, Title, &owner), nullptr);
        // The cast gives null for an entry of another type, so the check after it must come before
        // the value is read.
        auto *name = qobject_cast<VariantMimeDataEntry *>(
            store.createMimeDataEntry(file, ModelDataType(FileProperty::fileName), &owner));
        QVERIFY(name);
        QCOMPARE(name->value().toString(), QStringLiteral("a.mp3"));
        QCOMPARE(store.createMimeDataEntry(file, ModelDataType(AudioProperty::audioSampleSize), &owner),
                 nullptr);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included here,
// after the class.
QTEST_MAIN(TestFileStore)
#include "tst_filestore.moc"
