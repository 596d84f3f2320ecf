/*
 * Checks a selection of table cells, each a pair of an audio file and a data type, which is kept
 * as two maps: data types by file and files by data type. The helpers turn small numbers into
 * files, types and models, and cells() turns a selection back into sorted "file:type" texts while
 * checking that both maps agree. The tests compare these texts after inserts, removals and set
 * operations, including on selections whose sets share storage. The last ones walk a selection
 * with its Iterator, where the first step taken decides whether files or data types form the outer
 * loop.
 */
#include <QTest>

#include "app/operations/audiofileselection.h"

namespace {

// The selection never dereferences its files: plain addresses stand for them.
AudioFile *file(int n)
{
    // Numbers map to addresses that cells() can divide back: file(2) is 0x2000, and 0x2000 /
    // 0x1000 gives 2 again. Use numbers from 1 up, since 0 would give a null pointer.
    return reinterpret_cast<AudioFile *>(quintptr(0x1000 * n));
}

ModelDataType type(int n)
{
    return ModelDataType(ModelDataType::CategoryTagItem, n);
}

IAudioFileModel *model(int n)
{
    // Just an address to compare, like the files; nothing here may call a method on it.
    return reinterpret_cast<IAudioFileModel *>(quintptr(0x10 * n));
}

// "file:type" texts, sorted; checks on the way that both maps hold the same cells and no
// key maps to an empty set.
QStringList cells(const AudioFileSelection &selection)
{
    // A broken rule is returned as a one-entry list with a message instead of failing here, so the
    // caller's QCOMPARE prints that message next to the cells it expected.
    QStringList byFile;
    for (auto it = selection.dataTypesByFile().cbegin(); it != selection.dataTypesByFile().cend(); ++it) {
        if (it.value().isEmpty())
            return {QStringLiteral("empty file entry")};
        for (const ModelDataType &t : it.value())
            byFile.append(QStringLiteral("%1:%2").arg(quintptr(it.key()) / 0x1000).arg(t.id));
    }
    QStringList byType;
    for (auto it = selection.filesByDataType().cbegin(); it != selection.filesByDataType().cend(); ++it) {
        if (it.value().isEmpty())
            return {QStringLiteral("empty data type entry")};
        for (AudioFile *f : it.value())
            byType.append(QStringLiteral("%1:%2").arg(quintptr(f) / 0x1000).arg(it.key().id));
    }
    // The maps have no useful order, so both lists are sorted before they are compared. The order
    // is that of text, not of numbers: "10:1" comes before "2:1", and expected lists must be
    // written that way.
    byFile.sort();
    byType.sort();
    if (byFile != byType)
        return {QStringLiteral("maps differ")};
    return byFile;
}

// A selection of "file:type" cells.
AudioFileSelection selectionOf(const QStringList &texts, IAudioFileModel *m = nullptr)
{
    AudioFileSelection selection(m);
    for (const QString &text : texts) {
        const QStringList parts = text.split(u':');
        // "1:2" becomes file 1 with data type 2. Inserting one cell at a time also makes this the
        // plain reference that blocks() measures block inserts against.
        selection.insertCell(file(parts.at(0).toInt()), type(parts.at(1).toInt()));
    }
    return selection;
}

} // namespace

class TestAudioFileSelection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void insert()
    {
        AudioFileSelection s(model(1));
        // A cell needs both a file and a type, so an insert with either side empty adds nothing
        // and must not leave a key with an empty set in either map.
        s.insert({}, {type(1)});
        s.insert({file(1)}, {});
        QVERIFY(s.isEmpty());
        QVERIFY(s.dataTypesByFile().isEmpty());
        QVERIFY(s.filesByDataType().isEmpty());

        // Two files with two types give four cells; the repeated 1:3 below must leave the count at
        // 4.
        s.insert({file(1), file(2)}, {type(3), type(4)});
        s.insertCell(file(1), type(3)); // already there
        QCOMPARE(cells(s), QStringList({"1:3", "1:4", "2:3", "2:4"}));
        QCOMPARE(s.cellCount(), 4);
        QVERIFY(s.contains(file(2), type(4)));
        QVERIFY(!s.contains(file(3), type(4)));
        QCOMPARE(s.model(), model(1));
    }

    void setOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("expected");
        const QStringList a{"1:1", "1:2", "2:1"};
        QTest::newRow("unite into empty") << "unite" << QStringList() << a << a;
        QTest::newRow("unite with empty") << "unite" << a << QStringList() << a;
        QTest::newRow("unite overlapping") << "unite" << a << QStringList{"2:1", "2:2", "3:5"}
                                           << QStringList{"1:1", "1:2", "2:1", "2:2", "3:5"};
        QTest::newRow("intersect with empty") << "intersect" << a << QStringList() << QStringList();
        QTest::newRow("intersect empty") << "intersect" << QStringList() << a << QStringList();
        // Both sides have file 2, but with type 1 on the left and type 2 on the right, so it drops
        // out: cells are matched, not files. Of the left side only 1:2 is on both.
        QTest::newRow("intersect overlapping")
            << "intersect" << a << QStringList{"1:2", "2:2", "3:1"} << QStringList{"1:2"};
        // File 2 and type 2 lose their last cells here, so their keys have to go from the maps
        // too; cells() reports them if they stay.
        QTest::newRow("intersect drops emptied entries")
            << "intersect" << a << QStringList{"1:1"} << QStringList{"1:1"};
        QTest::newRow("subtract empty") << "subtract" << a << QStringList() << a;
        QTest::newRow("subtract from empty") << "subtract" << QStringList() << a << QStringList();
        // 9:9 isn't in the left side and is simply passed over.
        QTest::newRow("subtract overlapping")
            << "subtract" << a << QStringList{"1:1", "2:1", "9:9"} << QStringList{"1:2"};
        QTest::newRow("subtract everything") << "subtract" << a << a << QStringList();
    }

    void setOperations()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, expected);
        // The two sides get different models, so an operation that took over the right side's
        // model would show in the check of l.model().
        AudioFileSelection l = selectionOf(left, model(1));
        const AudioFileSelection r = selectionOf(right, model(2));
        const AudioFileSelection before = r;
        if (operation == "unite")
            l.unite(r);
        else if (operation == "intersect")
            l.intersect(r);
        else
            l.subtract(r);
        QCOMPARE(cells(l), expected);
        QCOMPARE(l.model(), model(1)); // the set operations never change the model
        QCOMPARE(cells(r), cells(before));
    }

    // Here the argument is the very object being changed, so an operation that walks its argument
    // while altering itself would skip cells or use a stale iterator. Subtracting must end empty,
    // the other two must change nothing.
    void selfOperations()
    {
        AudioFileSelection s = selectionOf({"1:1", "2:2"});
        s.unite(s);
        QCOMPARE(cells(s), QStringList({"1:1", "2:2"}));
        s.intersect(s);
        QCOMPARE(cells(s), QStringList({"1:1", "2:2"}));
        s.subtract(s);
        QVERIFY(s.isEmpty());
    }

    // Files inserted together start with the same data types; changing one file's cells
    // leaves the others' alone.
    void filesInsertedTogetherChangeAlone()
    {
        AudioFileSelection s(model(1));
        // The three files may share one set {1} after this. Adding type 2 to file 1 and type 3 to
        // file 2 must split that set, leaving 1:1, 1:2, 2:1 and 2:3 once file 3 is removed.
        s.insert({file(1), file(2), file(3)}, {type(1)});
        s.insertCell(file(1), type(2));
        s.insert({file(2)}, {type(3)});
        s.removeAudioFile(file(3));
        QCOMPARE(cells(s), QStringList({"1:1", "1:2", "2:1", "2:3"}));
        s.removeDataType(type(1));
        QCOMPARE(cells(s), QStringList({"1:2", "2:3"}));
        QCOMPARE(s.filesByDataType().value(type(2)), QSet<AudioFile *>({file(1)}));
    }

    // Both sides are changed after the copy, so sharing would show in either direction: b must
    // keep 1:1 although a loses it, and a must not receive 2:2.
    void copiesAreIndependent()
    {
        AudioFileSelection a = selectionOf({"1:1"});
        AudioFileSelection b = a;
        b.insertCell(file(2), type(2));
        a.removeAudioFile(file(1));
        QVERIFY(a.isEmpty());
        QCOMPARE(cells(b), QStringList({"1:1", "2:2"}));
    }

    void removal()
    {
        AudioFileSelection s = selectionOf({"1:1", "1:2", "2:2"});
        // Removing a file that isn't selected is allowed and changes nothing.
        s.removeAudioFile(file(9));
        QCOMPARE(cells(s), QStringList({"1:1", "1:2", "2:2"}));
        s.removeAudioFile(file(1)); // the only file of type 1: its entry goes too
        QCOMPARE(cells(s), QStringList({"2:2"}));
        QVERIFY(!s.filesByDataType().contains(type(1)));
        s.removeDataType(type(2));
        QVERIFY(s.isEmpty());
        QVERIFY(s.dataTypesByFile().isEmpty());

        s = selectionOf({"1:1", "1:2"}, model(3));
        // Clearing takes the cells but keeps the model the selection belongs to.
        s.clear();
        QVERIFY(s.isEmpty());
        QCOMPARE(s.model(), model(3));
    }

    // Blocks of rows: files 1-3 with types 1-2, then files 4-5 with types 2-3. Each change
    // must give what the same change gives on a selection built cell by cell (no set
    // shared between files, or data types, must change with another's), and the files of
    // one block keep sharing one set of data types.
    void blocks_data()
    {
        // "other" holds the operand as cells. Operations that need one half of a cell ignore the
        // other half, which is written as 0: "2:0" removes file 2 and "0:2" removes data type 2.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"1:1", "1:2", "2:1", "2:2", "3:1", "3:2", "4:2", "4:3", "5:2", "5:3"};
        QTest::newRow("unchanged") << "none" << QStringList() << all;
        QTest::newRow("insert cell") << "insertCell" << QStringList{"2:3"}
                                     << QStringList{"1:1", "1:2", "2:1", "2:2", "2:3", "3:1",
                                                    "3:2", "4:2", "4:3", "5:2", "5:3"};
        QTest::newRow("remove file") << "removeAudioFile" << QStringList{"2:0"}
                                     << QStringList{"1:1", "1:2", "3:1", "3:2", "4:2", "4:3", "5:2", "5:3"};
        QTest::newRow("remove data type")
            << "removeDataType" << QStringList{"0:2"} << QStringList{"1:1", "2:1", "3:1", "4:3", "5:3"};
        QTest::newRow("subtract a cell")
            << "subtract" << QStringList{"3:1"}
            << QStringList{"1:1", "1:2", "2:1", "2:2", "3:2", "4:2", "4:3", "5:2", "5:3"};
        // Leaves file 5 but not file 4, so the final check that these two share a set is passed
        // over for this row.
        QTest::newRow("intersect") << "intersect" << QStringList{"1:1", "2:1", "2:2", "5:3", "9:9"}
                                   << QStringList{"1:1", "2:1", "2:2", "5:3"};
        QTest::newRow("unite") << "unite" << QStringList{"1:3", "6:1"}
                               << QStringList{"1:1", "1:2", "1:3", "2:1", "2:2", "3:1",
                                              "3:2", "4:2", "4:3", "5:2", "5:3", "6:1"};
    }

    void blocks()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, other);
        QFETCH(QStringList, expected);
        // Gives the address of a set's first element, which is equal for two sets only while they
        // share storage. The set is taken as const so that looking at it doesn't detach it, and it
        // must not be empty, since the first element is dereferenced.
        const auto storage = [](const auto &set) { return static_cast<const void *>(&*set.cbegin()); };
        AudioFileSelection blocks;
        blocks.insert({file(1), file(2), file(3)}, {type(1), type(2)});
        QCOMPARE(storage(blocks.dataTypesByFile()[file(1)]), storage(blocks.dataTypesByFile()[file(3)]));
        // Types 1 and 2 were inserted for the same three files, so their file sets are one as
        // well.
        QCOMPARE(storage(blocks.filesByDataType()[type(1)]), storage(blocks.filesByDataType()[type(2)]));
        // Type 2 now covers files 1 to 5 while type 1 stays at 1 to 3, so the set these two types
        // shared has to split without type 1 gaining files 4 and 5.
        blocks.insert({file(4), file(5)}, {type(2), type(3)});
        AudioFileSelection cellByCell =
            selectionOf({"1:1", "1:2", "2:1", "2:2", "3:1", "3:2", "4:2", "4:3", "5:2", "5:3"});
        QCOMPARE(blocks, cellByCell);
        const AudioFileSelection copy = blocks; // shares everything until one side changes
        const QStringList before = cells(copy);

        // Run on both selections, so the one with shared sets and the one built cell by cell go
        // through the same change. The row "none" has no operand and matches no branch; value(0)
        // then gives an empty string where at(0) would be out of range.
        const auto apply = [&](AudioFileSelection &s) {
            const QStringList parts = other.value(0).split(u':');
            if (operation == "insertCell")
                s.insertCell(file(parts.at(0).toInt()), type(parts.at(1).toInt()));
            else if (operation == "removeAudioFile")
                s.removeAudioFile(file(parts.at(0).toInt()));
            else if (operation == "removeDataType")
                s.removeDataType(type(parts.at(1).toInt()));
            else if (operation == "subtract")
                s.subtract(selectionOf(other));
            else if (operation == "intersect")
                s.intersect(selectionOf(other));
            else if (operation == "unite")
                s.unite(selectionOf(other));
        };
        apply(blocks);
        apply(cellByCell);
        QCOMPARE(cells(blocks), expected);
        QCOMPARE(cells(cellByCell), expected);
        // The copy was taken before the change and shares its sets with "blocks", so a change made
        // in place without detaching would appear here.
        QCOMPARE(cells(copy), before);
        // Files changed alike (or not at all) still share one set.
        if (blocks.dataTypesByFile().contains(file(4)) && blocks.dataTypesByFile().contains(file(5)))
            QCOMPARE(storage(blocks.dataTypesByFile()[file(4)]), storage(blocks.dataTypesByFile()[file(5)]));
    }

    void emptyWalks()
    {
        const AudioFileSelection s;
        AudioFileSelection::Iterator it(s);
        QVERIFY(!it.hasNextFile());
        QVERIFY(!it.hasNextDataType());
        QVERIFY(!it.hasPreviousFile());
        QVERIFY(it.files().isEmpty());
    }

    void fileMajorWalk()
    {
        const AudioFileSelection s = selectionOf({"1:1", "1:2", "2:3", "3:1", "3:3"});
        AudioFileSelection::Iterator it(s);
        QStringList seen;
        QList<AudioFile *> order;
        while (it.hasNextFile()) {
            AudioFile *f = it.nextFile();
            order.append(f);
            // Once a file has been taken as the outer step, the data types on offer are narrowed
            // to that file's own: for file 2 just type 3, although the selection has three types.
            QCOMPARE(it.dataTypes(), s.dataTypesByFile().value(f)); // only this file's data types
            while (it.hasNextDataType()) {
                const ModelDataType t = it.nextDataType();
                QVERIFY(s.contains(f, t));
                seen.append(QStringLiteral("%1:%2").arg(quintptr(f) / 0x1000).arg(t.id));
                QCOMPARE(it.currentFile(), f);
            }
        }
        QVERIFY(!it.hasNextFile());
        seen.sort();
        QCOMPARE(seen, cells(s));
        QCOMPARE(order.size(), 3);
        // After the walk files() still gives all three, as files were the outer level and were
        // never narrowed.
        QCOMPARE(it.files().size(), 3);

        // Backwards from the end: the same files in the opposite order, each inner walk forwards.
        it.toBack();
        QList<AudioFile *> backwards;
        while (it.hasPreviousFile()) {
            // Prepending turns the backward visits into forward order, so the list can be compared
            // with "order" directly. It also makes first() below the file just visited.
            backwards.prepend(it.previousFile());
            int inner = 0;
            while (it.hasNextDataType()) {
                it.nextDataType();
                ++inner;
            }
            QCOMPARE(inner, s.dataTypesByFile().value(backwards.first()).size());
        }
        QCOMPARE(backwards, order);
    }

    void dataTypeMajorWalk()
    {
        const AudioFileSelection s = selectionOf({"1:1", "1:2", "2:3", "3:1", "3:3"});
        AudioFileSelection::Iterator it(s);
        QStringList seen;
        while (it.hasNextDataType()) {
            const ModelDataType t = it.nextDataType();
            // The mirror of the walk by file: with a data type taken first, the files are narrowed
            // to those that have it, so type 1 offers files 1 and 3.
            QCOMPARE(it.files(), s.filesByDataType().value(t));
            while (it.hasNextFile()) {
                AudioFile *f = it.nextFile();
                seen.append(QStringLiteral("%1:%2").arg(quintptr(f) / 0x1000).arg(t.id));
            }
        }
        seen.sort();
        QCOMPARE(seen, cells(s));
        QCOMPARE(it.dataTypes().size(), 3);

        // toFront lets the next walk choose again.
        it.toFront();
        // The walk before went by data type; after toFront() it can go by file, and the count of 3
        // shows that no narrowing is left from the last type.
        int files = 0;
        while (it.hasNextFile()) {
            it.nextFile();
            ++files;
        }
        QCOMPARE(files, 3);

        // The selection assigned here is a temporary that is gone after this statement, so the
        // iterator has to hold its own copy of the cells for the next two checks.
        it = selectionOf({"7:7"});
        QVERIFY(it.hasNextDataType());
        QCOMPARE(it.nextDataType(), type(7));
    }

    void changesDuringAWalkDoNotShow()
    {
        AudioFileSelection s = selectionOf({"1:1", "2:1", "3:1"});
        AudioFileSelection::Iterator it(s);
        int visited = 0;
        while (it.hasNextFile()) {
            AudioFile *f = it.nextFile();
            s.removeAudioFile(f);
            // Adds files 10, 11 and 12 while removing 1, 2 and 3. The iterator keeps to the cells
            // it was made with, so it visits three files; if it followed the live selection, each
            // step would give it another file to visit.
            s.insertCell(file(10 + visited), type(1));
            ++visited;
        }
        QCOMPARE(visited, 3);
        QCOMPARE(cells(s), QStringList({"10:1", "11:1", "12:1"}));
    }
};

// A guiless main is enough, because the selection works on addresses and needs no window or image.
QTEST_GUILESS_MAIN(TestAudioFileSelection)
#include "tst_audiofileselection.moc"
