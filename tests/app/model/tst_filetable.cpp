/*
 * Tests the audio file table as a chain: a store holds the files, a table model shows them as rows
 * and columns, and a proxy over that model sorts them. Insert, remove and update operations are
 * built on a selection that names a model of the chain, then applied, undone and redone, while
 * signal spies count what the models announce. Expected cells are written as rectangles in proxy
 * coordinates, so a selection can be compared as plain geometry. Data-driven tests take their rows
 * from the function of the same name ending in _data. Settings, the default locale and the editor
 * registry are shared by the whole process, so they are set up or restored around the tests that
 * depend on them.
 */
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <numeric>

#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/image/codedimage.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/util/partialdatetime.h"
#include "libgui/editing/tageditorregistry.h"
#include "libgui/itemviews/colors.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libtagging/model/audiotag.h"

namespace {

// Short names for the columns used throughout; SampleRate is not in the default layout of Table,
// so tests that need it set their own columns.
const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType FileName(FileProperty::fileName);
const ModelDataType SampleRate(AudioProperty::audioSampleRate);

// The store, the table model over it and the sorting proxy over that, as the main window
// chains them, with Qt's model checks running over both models all the time.
struct Table {
    // The order of these members matters: model takes a pointer to store and proxy a pointer to
    // model, and since members are destroyed in reverse, the testers go first and the store last.
    AudioFileModelData store;
    AudioFileModel model{&store};
    AudioFileProxyModel proxy{&model};
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;

    // Qt's tester wants a text for the display role, so a table with an artwork column (whose
    // cells show images) runs without it.
    explicit Table(bool withTesters = true)
    {
        // The testers are attached before the columns are set, so they also watch the change made
        // by setDataTypes(). In QtTest mode a broken model rule is reported as a failure of the
        // running test.
        if (withTesters) {
            const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
            modelTester = std::make_unique<QAbstractItemModelTester>(&model, mode);
            proxyTester = std::make_unique<QAbstractItemModelTester>(&proxy, mode);
        }
        // Tests address these columns by number: 0 is the title, 1 the artist and 2 the file name.
        model.setDataTypes({Title, Artist, FileName});
    }

    // Adds the files through an insert operation, as loading does.
    void insert(const QList<AudioFile *> &files)
    {
        // The operation ends with this call, so an insert made here cannot be undone; tests that
        // need undo or redo build their own operation and keep it.
        ModelInsertOperation operation{AudioFileSelection(&proxy)};
        operation.files = files;
        operation.apply();
    }

    // Reads through the proxy, so the texts come in the order shown and not in the order of the
    // store.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < proxy.rowCount(); ++row)
            texts.append(proxy.index(row, column).data().toString());
        return texts;
    }
};

// Gives one rectangle per range and keeps the order of the ranges. A comparison therefore also
// checks how a selection is split and in which order its parts come, not just which cells it
// covers.
QList<QRect> rectsOf(const QItemSelection &selection)
{
    QList<QRect> rects;
    for (const QItemSelectionRange &range : selection)
        rects.append(selectionRangeBounds(range));
    return rects;
}

// Both corners are included, and x is the column while y is the row: cells(0, 0, 2, 1) means three
// columns by two rows.
QRect cells(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// The test slots build their own Table, so no rows carry over from one to the next. Where a
// factory is used it is declared before the table and so outlives it.
class TestFileTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        loadModelTexts();
        // Texts sort by this locale's collation.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Pure yellow and pure blue, so that highlights() can compare the painted colours with
        // Qt::yellow and Qt::blue.
        SettingsStore::setValue(QStringLiteral("colors/searchResult"), QStringLiteral("#ffff00"));
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#0000ff"));
    }

    void headersAndFlags()
    {
        AudioFileFactory factory;
        Table table;
        // Replaces the default columns before any file is added; the sample rate is then column 2,
        // which the checks below rely on.
        table.model.setDataTypes({Title, FileName, SampleRate});
        table.insert({factory.album("a.mp3", "A", "", ""), factory.album("b.mp3", "B", "", "")});
        QCOMPARE(table.model.headerData(0, Qt::Horizontal).toString(), upperCaseFirstText(Title));
        QCOMPARE(table.proxy.headerData(1, Qt::Horizontal).toString(), QStringLiteral("File name"));
        // Only the proxy numbers the rows, counting from 1. The model has no vertical header, as
        // its own row order is not what the user sees.
        QVERIFY(!table.model.headerData(0, Qt::Vertical).isValid());
        QCOMPARE(table.proxy.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(table.proxy.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
        // Only the tag column carries the editable flag; the file name and the sample rate can be
        // selected but not edited.
        QVERIFY(table.model.flags(table.model.index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(table.model.flags(table.model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(table.model.flags(table.model.index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(table.model.flags(table.model.index(0, 2)) & Qt::ItemIsSelectable);
        // RawValueRole gives the number itself, here 16000, and not a text made for display.
        QCOMPARE(table.proxy.index(0, 2).data(RawValueRole).toInt(), 16000);
    }

    void settingTheSameColumnsDoesNothing()
    {
        Table table;
        // The spies start after the constructor of Table has set its columns, so that first change
        // is not counted.
        QSignalSpy changed(&table.model, SIGNAL(modelChanged()));
        QSignalSpy reset(&table.model, &QAbstractItemModel::modelReset);
        table.model.setDataTypes({Title, Artist, FileName});
        QCOMPARE(changed.size(), 0);
        QCOMPARE(reset.size(), 0);
        // Columns set on the proxy reach the model below it: the spy on the model sees exactly one
        // change, and the proxy then has the new column count.
        table.proxy.setDataTypes({Title});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(table.proxy.columnCount(), 1);
    }

    void editability()
    {
        AudioFileFactory factory;
        Table table;
        AudioFile *one = factory.create("one.mp3", {{TagItemType::Artist, QStringLiteral("A")}});
        AudioFile *two = factory.create(
            "two.mp3",
            {{TagItemType::Artist, QStringLiteral("A")}, {TagItemType::Artist, QStringLiteral("B")}});
        table.insert({one, two});
        // Finds the row by file, so the checks hold whatever order the proxy shows the files in.
        const auto cell = [&](AudioFile *file, int column) {
            return table.proxy.index(int(table.proxy.audioFiles().indexOf(file)), column);
        };
        // The registry is static and shared by all tables. It is emptied first so that the "no
        // editor" case is real, and emptied again at the end so that later tests do not see this
        // editor.
        TagEditorRegistry::clear();
        QVERIFY(!table.proxy.isEditable(cell(one, 1))); // no editor registered yet
        TagEditorRegistry::registerDataTypeEditor(TagItemDataType::String, {TagEditorRegistry::InTableMode});
        QVERIFY(table.proxy.isEditable(cell(one, 1)));
        QVERIFY(table.proxy.isEditable(cell(one, 0)));  // no item yet: editable
        QVERIFY(!table.proxy.isEditable(cell(two, 1))); // two artists in one cell
        QVERIFY(!table.proxy.isEditable(cell(one, 2))); // file property
        TagEditorRegistry::clear();
    }

    void highlights()
    {
        AudioFileFactory factory;
        Table table;
        table.insert({factory.album("a.mp3", "A", "", ""), factory.album("b.mp3", "B", "", "")});
        // Three cells for three cases: row 0, column 0 will get two kinds of highlight, row 0,
        // column 1 only one, and row 1, column 1 none.
        const QModelIndex both = table.proxy.index(0, 0);
        const QModelIndex modified = table.proxy.index(0, 1);
        const QModelIndex none = table.proxy.index(1, 1);
        // Watches the model and not the proxy, so the indexes in the recorded signals belong to
        // the model and have to be compared with mapped ones.
        QSignalSpy dataChanged(&table.model, &QAbstractItemModel::dataChanged);
        table.proxy.setHighlightedCells(HighlightKind::SearchResultHighlight, QItemSelection(both, both));
        table.proxy.setHighlightedCells(HighlightKind::ModifiedHighlight, QItemSelection(both, modified));
        // One signal for each call, although the second call covers two cells.
        QCOMPARE(dataChanged.size(), 2);

        // A cell with two highlights shows the average of their colours, here of yellow and blue,
        // and the text colour is then chosen to contrast with that mix, not with either colour
        // alone.
        const QColor mix = both.data(Qt::BackgroundRole).value<QBrush>().color();
        QCOMPARE(mix, averageColor({QColor(Qt::yellow), QColor(Qt::blue)}));
        QCOMPARE(both.data(Qt::ForegroundRole).value<QBrush>().color(), contrastColor(mix));
        QCOMPARE(modified.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::blue));
        QCOMPARE(modified.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
        QVERIFY(!none.data(Qt::BackgroundRole).isValid());
        QVERIFY(!none.data(Qt::ForegroundRole).isValid());

        // The same cells again repaint nothing; a change repaints only the changed cells.
        dataChanged.clear();
        table.proxy.setHighlightedCells(HighlightKind::ModifiedHighlight, QItemSelection(both, modified));
        QCOMPARE(dataChanged.size(), 0);
        table.proxy.setHighlightedCells(HighlightKind::ModifiedHighlight, QItemSelection(modified, modified));
        QCOMPARE(dataChanged.size(), 1);
        // The old set was columns 0 and 1, the new one is column 1 alone, so only column 0
        // differs. Top left and bottom right are therefore the same cell, and column 1, which is
        // in both sets, is not repainted.
        QCOMPARE(dataChanged.first().at(0).toModelIndex(), table.proxy.mapToSource(both));
        QCOMPARE(dataChanged.first().at(1).toModelIndex(), table.proxy.mapToSource(both));

        // A changed colour setting shows at the next paint.
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#ffffff"));
        // No highlight is set again between writing the setting and reading the cell, so the
        // colour has to be looked up when the cell is read. The text colour follows it, from white
        // on blue to black on white.
        QCOMPARE(modified.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        QCOMPARE(modified.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        // Puts the shared setting back for whatever runs later, and checks in passing that the
        // change works in this direction too.
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#0000ff"));
        QCOMPARE(modified.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::blue));

        // No colour was set for this kind in the test, so only the presence of a background is
        // checked and not its value.
        table.proxy.setHighlightedCells(HighlightKind::PaletteHighlight, QItemSelection(none, none));
        QVERIFY(none.data(Qt::BackgroundRole).isValid());

        // A reset drops every highlight: after it the same row and column hold another cell.
        table.model.setDataTypes({Artist, Title, FileName});
        // The indexes taken above are no longer valid after the reset, so fresh ones are asked
        // for. Column 0 now shows the artist and column 1 the title, which is why kept positions
        // would mark the wrong cells.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column)
                QVERIFY(!table.proxy.index(row, column).data(Qt::BackgroundRole).isValid());
        }
        // Highlighting again after the reset repaints the highlighted cells.
        dataChanged.clear();
        table.proxy.setHighlightedCells(HighlightKind::ModifiedHighlight,
                                        QItemSelection(table.proxy.index(1, 1), table.proxy.index(1, 1)));
        QCOMPARE(dataChanged.size(), 1);
        QVERIFY(table.proxy.index(1, 1).data(Qt::BackgroundRole).isValid());
    }

    void insertUndoRedo()
    {
        AudioFileFactory factory;
        Table table;
        QList<AudioFile *> files{factory.album("a.mp3", "A", "", ""), factory.album("b.mp3", "B", "", "")};
        // The spies below are created after the operation but before it is applied, so their
        // counts cover exactly apply, undo and redo.
        ModelInsertOperation operation{AudioFileSelection(&table.proxy)};
        operation.files = files;
        QSignalSpy selected(&table.proxy, SIGNAL(selectionChanged(QItemSelection)));
        QSignalSpy changed(&table.proxy, SIGNAL(modelChanged()));
        QSignalSpy updated(&table.proxy, SIGNAL(selectionUpdated()));

        operation.apply();
        QCOMPARE(table.proxy.rowCount(), 2);
        QCOMPARE(selected.size(), 1);
        // Both new rows are selected over all three columns, merged into a single range.
        QCOMPARE(rectsOf(selected.last().first().value<QItemSelection>()), QList<QRect>({cells(0, 0, 2, 1)}));
        // selectionUpdated comes exactly once for each step, which the counts 1, 2 and 3 in this
        // test follow. For modelChanged only a lower limit is required.
        QVERIFY(updated.size() == 1 && changed.size() >= 1);

        operation.undo();
        QCOMPARE(table.proxy.rowCount(), 0);
        QCOMPARE(selected.size(), 1); // undoing an insert selects nothing
        QCOMPARE(updated.size(), 2);
        // Undoing takes the files out of the rows but not out of the store's ownership; the
        // operation still holds these pointers and needs them alive to put the files back.
        QCOMPARE(table.store.ownedFiles().size(), 2); // kept for redo

        operation.redo();
        QCOMPARE(table.proxy.rowCount(), 2);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(updated.size(), 3);
    }

    // The mirror image of an insert: removing leaves the selection alone, and undoing the removal
    // selects the rows that came back.
    void removeUndoRedo()
    {
        AudioFileFactory factory;
        Table table;
        QList<AudioFile *> files{factory.album("a.mp3", "A", "", ""), factory.album("b.mp3", "B", "", ""),
                                 factory.album("c.mp3", "C", "", "")};
        table.insert(files);
        ModelRemoveOperation operation{AudioFileSelection(&table.proxy)};
        operation.files = {files.at(1)};
        QSignalSpy selected(&table.proxy, SIGNAL(selectionChanged(QItemSelection)));
        operation.apply();
        QCOMPARE(table.proxy.rowCount(), 2);
        QVERIFY(!table.proxy.audioFiles().contains(files.at(1)));
        QCOMPARE(selected.size(), 0);
        operation.undo();
        QCOMPARE(table.proxy.rowCount(), 3);
        QCOMPARE(selected.size(), 1);
        const QItemSelection rows = selected.last().first().value<QItemSelection>();
        // Compares the selected files and not row numbers, so the check does not depend on where
        // the file returns.
        QCOMPARE(table.proxy.cellSelection(rows).dataTypesByFile().keys(), QList<AudioFile *>({files.at(1)}));
        operation.redo();
        QCOMPARE(table.proxy.rowCount(), 2);
        // While the file is out of the table the operation still names it as one it refers to,
        // which shows that it is still needed for a later undo.
        QCOMPARE(operation.referencedAudioFiles(), QSet<AudioFile *>({files.at(1)}));
    }

    void updateUndoRedo()
    {
        AudioFileFactory factory;
        Table table;
        AudioFile *a = factory.create("a.mp3", {{TagItemType::Title, QStringLiteral("Old")}});
        AudioFile *b = factory.create("b.mp3", {});
        table.insert({a, b});
        // The edits go into working tags and reach the files only in apply(). Each file gets a
        // different item, so the operation changes two cells that do not touch: the title of a and
        // the artist of b.
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        operation.workingTag(a)->setItemValue(TagItemType::Title, QStringLiteral("New"));
        operation.workingTag(b)->setItemValue(TagItemType::Artist, QStringLiteral("Someone"));
        QSignalSpy selected(&table.proxy, SIGNAL(selectionChanged(QItemSelection)));
        QSignalSpy dataChanged(&table.proxy, &QAbstractItemModel::dataChanged);

        operation.apply();
        // Asks the store by file and data type, so neither the row order nor the columns affect
        // the result.
        const auto text = [&](AudioFile *file, const ModelDataType &type) {
            return table.store.data(file, type, Qt::DisplayRole).toString();
        };
        QCOMPARE(text(a, Title), QStringLiteral("New"));
        QCOMPARE(text(b, Artist), QStringLiteral("Someone"));
        QCOMPARE(selected.size(), 0); // the first apply selects only when asked to
        QVERIFY(dataChanged.size() >= 1);

        operation.undo();
        QCOMPARE(text(a, Title), QStringLiteral("Old"));
        QVERIFY(b->tags().isEmpty()); // a file without a tag before is without one again
        QCOMPARE(selected.size(), 1);
        // Undo selects the changed cells and not whole rows: the title of a and the artist of b
        // make two.
        QCOMPARE(table.proxy.cellSelection(selected.last().first().value<QItemSelection>()).cellCount(), 2);

        operation.redo();
        QCOMPARE(text(a, Title), QStringLiteral("New"));
        QCOMPARE(selected.size(), 2);

        // A second operation on the same file starts from the value the first one left, and with
        // selectChangedCells set its first apply selects as well.
        ModelUpdateOperation selecting{AudioFileSelection(&table.proxy)};
        selecting.selectChangedCells = true;
        selecting.workingTag(a)->setItemValue(TagItemType::Title, QStringLiteral("Newer"));
        selecting.apply();
        QCOMPARE(selected.size(), 3);
        // Only the title of a was changed by this operation, so one cell is selected even though
        // the earlier operation touched two.
        QCOMPARE(table.proxy.cellSelection(selected.last().first().value<QItemSelection>()).cellCount(), 1);
    }

    void selectionInSortedOrder_data()
    {
        // Source ranges as "<title><column>" for one cell, "*<column>" for a whole column and
        // "<title>*" for a whole row; sorted by title the rows show a, b, c, d.
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QList<QRect>>("shown");
        QTest::newRow("nothing") << QStringList() << QList<QRect>();
        QTest::newRow("one cell") << QStringList{"a1"} << QList<QRect>{cells(1, 0, 1, 0)};
        // Titles b and d are shown in rows 1 and 3; row 2 lies between them, so the result stays
        // two ranges.
        QTest::newRow("rows apart") << QStringList{"b0", "d0"}
                                    << QList<QRect>{cells(0, 1, 0, 1), cells(0, 3, 0, 3)};
        // Four single cells, given out of order, fill columns 0 and 1 of rows 0 and 1 and have to
        // come back as one rectangle.
        QTest::newRow("cells that meet")
            << QStringList{"b1", "a0", "b0", "a1"} << QList<QRect>{cells(0, 0, 1, 1)};
        QTest::newRow("whole column") << QStringList{"*0"} << QList<QRect>{cells(0, 0, 0, 3)};
        // The source names c before a, but the result runs from top to bottom: row 0 for a, then
        // row 2 for c.
        QTest::newRow("whole rows apart")
            << QStringList{"c*", "a*"} << QList<QRect>{cells(0, 0, 2, 0), cells(0, 2, 2, 2)};
        QTest::newRow("every row") << QStringList{"b*", "d*", "a*", "c*"} << QList<QRect>{cells(0, 0, 2, 3)};
        // The cell of c in column 0 is in both source ranges. The result must not contain it
        // twice: the column stays whole, and row 2 keeps only columns 1 and 2.
        QTest::newRow("overlapping ranges")
            << QStringList{"*0", "c*"} << QList<QRect>{cells(0, 0, 0, 3), cells(1, 2, 2, 2)};
    }

    void selectionInSortedOrder()
    {
        QFETCH(QStringList, source);
        QFETCH(QList<QRect>, shown);
        AudioFileFactory factory;
        Table table;
        // The values of a hash come in no fixed order, so the files enter the model in an
        // arbitrary order. The proxy therefore really has to sort, and model rows must be looked
        // up by file.
        QHash<QString, AudioFile *> byTitle;
        for (const char *title : {"b", "d", "a", "c"}) {
            // Uses the size of the hash before the insertion as the file name, giving 0.mp3 to
            // 3.mp3, so the name says nothing about the title.
            const QString path = QStringLiteral("%1.mp3").arg(byTitle.size());
            byTitle.insert(QString::fromLatin1(title),
                           factory.create(path, {{TagItemType::Title, QString::fromLatin1(title)}}));
        }
        table.insert(byTitle.values());
        table.proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(table.column(0), QStringList({"a", "b", "c", "d"}));

        const int lastRow = table.model.rowCount() - 1;
        const int lastColumn = table.model.columnCount() - 1;
        QItemSelection selection;
        AudioFileSelection cellsOfFiles(&table.model);
        for (const QString &range : source) {
            // -1 stands for "all rows" here and for "all columns" below; otherwise the row is the
            // current place of that title's file in the model.
            const int row = range.at(0) == u'*'
                ? -1
                : int(table.model.audioFiles().indexOf(byTitle.value(range.left(1))));
            const int column = range.at(1) == u'*' ? -1 : range.mid(1).toInt();
            const QRect rect(QPoint(column < 0 ? 0 : column, row < 0 ? 0 : row),
                             QPoint(column < 0 ? lastColumn : column, row < 0 ? lastRow : row));
            selection.append(QItemSelectionRange(table.model.index(rect.top(), rect.left()),
                                                 table.model.index(rect.bottom(), rect.right())));
            // Records the same cells a second time as pairs of file and data type, which do not
            // depend on any row order. Where ranges overlap a cell is inserted twice, and the
            // expected result still has it once.
            for (int r = rect.top(); r <= rect.bottom(); ++r) {
                for (int c = rect.left(); c <= rect.right(); ++c)
                    cellsOfFiles.insertCell(table.model.audioFiles().at(r), table.model.dataTypes().at(c));
            }
        }
        QSignalSpy selected(&table.proxy, SIGNAL(selectionChanged(QItemSelection)));
        // The signal is sent by hand from the model; the proxy has to translate it into its own
        // order and send it on exactly once, even when the selection is empty.
        Q_EMIT table.model.selectionChanged(selection);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(rectsOf(selected.last().first().value<QItemSelection>()), shown);
        // Qt's own mapping, merged, agrees; so does the proxy's view of the same cells.
        QCOMPARE(rectsOf(normalizeSelection(table.proxy.mapSelectionFromSource(selection))), shown);
        QCOMPARE(rectsOf(table.proxy.itemSelection(cellsOfFiles)), shown);
    }

    void updateOfHiddenFilesShowsAllFiles()
    {
        AudioFileFactory factory;
        Table table;
        QList<AudioFile *> album;
        for (int i = 0; i < 4; ++i)
            album.append(factory.album(QStringLiteral("%1.mp3").arg(i), "A", "", "X"));
        AudioFile *loose = factory.album("loose.mp3", "B", "", "");
        table.insert(album + QList<AudioFile *>{loose});
        // Browsing to artist B leaves one row, so the four files of artist A are still in the
        // store but not shown.
        QVERIFY(table.store.setPath({AudioFileModelData::rootName(), "tracks", "B"}));
        QCOMPARE(table.proxy.rowCount(), 1);

        // A selection of files and types may name cells that have no row at the moment; turning it
        // into an item selection drops them, here leaving nothing.
        AudioFileSelection hidden(&table.proxy);
        hidden.insert({album.first()}, {Title});
        QVERIFY(table.proxy.itemSelection(hidden).isEmpty());

        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        operation.workingTag(album.first())->setItemValue(TagItemType::Title, QStringLiteral("Changed"));
        operation.apply();
        // The operation changed a file that the chosen node hides, so the store goes back to the
        // root and all five files are shown.
        QCOMPARE(table.store.path(), QStringList({AudioFileModelData::rootName()}));
        QCOMPARE(table.proxy.rowCount(), 5);
    }

    void operationsOfAnotherStore()
    {
        AudioFileFactory factory;
        Table table;
        Table other;
        AudioFile *file = factory.create("a.mp3", {{TagItemType::Title, QStringLiteral("Old")}});
        table.insert({file});
        // The file is in one table, but the operation is built on the proxy of the other, and this
        // mismatch is what has to be refused.
        ModelUpdateOperation operation{AudioFileSelection(&other.proxy)};
        operation.workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("New"));
        try {
            table.proxy.applyUpdateOperation(&operation, ApplyMode::Apply);
            // Reached only if the call returns normally, so a missing exception fails the test and
            // does not pass unnoticed.
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(UpdateOperationOfAnotherStore));
        }
        // The refusal comes before anything is written: the file still has its old title.
        QCOMPARE(file->tags().value(0)->itemText(TagItemType::Title), QStringLiteral("Old"));
        ModelInsertOperation insert{AudioFileSelection(&other.proxy)};
        try {
            table.model.applyInsertOperation(&insert, ApplyMode::Apply);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(InsertOperationOfAnotherStore));
        }
        // A selection without any model belongs to no store and is refused in the same way as one
        // from another table.
        ModelRemoveOperation remove{AudioFileSelection(nullptr)};
        try {
            table.model.applyRemoveOperation(&remove, ApplyMode::Apply);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(RemoveOperationOfAnotherStore));
        }
    }

    void sorting_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QList<int>>("order"); // the files' positions in ascending order
        // By character code "B" would come before "a"; by the locale it comes between "a" and "c".
        // The file without a title, at position 1, goes first, which gives 1, 2, 0, 3.
        QTest::newRow("texts, locale-aware, empty first")
            << int(TagItemType::Title)
            << QVariantList{QStringLiteral("B"), QVariant(), QStringLiteral("a"), QStringLiteral("c")}
            << QList<int>{1, 2, 0, 3};
        // Compared as texts, "100" would come before "20" and "9". As numbers the order is 9, 20,
        // 100, after the file without a value.
        QTest::newRow("numbers") << int(TagItemType::Bpm) << QVariantList{100, 9, QVariant(), 20}
                                 << QList<int>{2, 1, 3, 0};
        QTest::newRow("ratings") << int(TagItemType::Rating) << QVariantList{0.5, 1.0, 0.0}
                                 << QList<int>{2, 0, 1};
        // A date may be only a year. 1999 comes first, then February 2001 and December 2001, so
        // the months are compared as numbers.
        QTest::newRow("dates in date order")
            << int(TagItemType::ReleaseDate)
            << QVariantList{QVariant::fromValue(PartialDateTime(2001, 12, 1)),
                            QVariant::fromValue(PartialDateTime(1999)),
                            QVariant::fromValue(PartialDateTime(2001, 2, 1))}
            << QList<int>{1, 2, 0};
        QImage red(2, 2, QImage::Format_RGB32);
        red.fill(QColor(200, 0, 0));
        QImage dark(2, 2, QImage::Format_RGB32);
        dark.fill(QColor(10, 0, 0));
        const CodedImage a(red, QStringLiteral("PNG"));
        const CodedImage b(dark, QStringLiteral("BMP"));
        // By their size, then the digest of their head: a sort reads no picture.
        const bool aFirst = std::pair(a.size(), a.headDigest()) < std::pair(b.size(), b.headDigest());
        QTest::newRow("artwork by size")
            << int(TagItemType::Artwork)
            << QVariantList{QVariant::fromValue(b), QVariant(), QVariant::fromValue(a)}
            << QList<int>{1, aFirst ? 2 : 0, aFirst ? 0 : 2};
    }

    void sorting()
    {
        QFETCH(int, itemType);
        QFETCH(QVariantList, values);
        QFETCH(QList<int>, order);
        AudioFileFactory factory;
        // An artwork column shows images, so that case runs without Qt's testers.
        Table table(itemType != TagItemType::Artwork);
        table.model.setDataTypes({ModelDataType(ModelDataType::CategoryTagItem, itemType), FileName});
        QList<AudioFile *> files;
        for (int i = 0; i < values.size(); ++i) {
            QList<QPair<int, QVariant>> items;
            // An invalid value means that the file is created without the item at all, which is
            // different from an item holding an empty value.
            if (values.at(i).isValid())
                items.append({itemType, values.at(i)});
            files.append(factory.create(QStringLiteral("%1.mp3").arg(i), items));
        }
        table.insert(files);
        QSignalSpy changed(&table.proxy, SIGNAL(modelChanged()));
        table.proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(changed.size(), 1);
        QList<AudioFile *> expected;
        for (int i : order)
            expected.append(files.at(i));
        QCOMPARE(table.proxy.audioFiles(), expected);
        // The row numbers belong to the places and not to the files: the first row shown is "1"
        // after either sort.
        QCOMPARE(table.proxy.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        table.proxy.sort(0, Qt::DescendingOrder);
        // The plain reverse is a correct expectation only because no two values in a data row are
        // equal. It also means that files without a value come last in descending order.
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(table.proxy.audioFiles(), expected);
        QCOMPARE(table.proxy.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    }

    void sortingByAudioAndFileProperties()
    {
        AudioFileFactory factory;
        Table table;
        table.model.setDataTypes({FileName, ModelDataType(FileProperty::fileSize), SampleRate});
        AudioFile *small = new AudioFile(factory.copyFixture("z.mp3", "plain/cbr-info.mp3"));
        AudioFile *large = new AudioFile(factory.copyFixture("y.wv", "plain/rate37800.wv"));
        AudioFile *mid = new AudioFile(factory.copyFixture("x.wv", "plain/lossless.wv"));
        table.insert({small, large, mid});
        table.proxy.sort(0);
        QCOMPARE(table.column(0), QStringList({"x.wv", "y.wv", "z.mp3"}));
        table.proxy.sort(2);
        // The file names alone would give the order mid, large, small, so this result can only
        // come from the sample rates.
        QCOMPARE(table.proxy.audioFiles(), QList<AudioFile *>({small, mid, large})); // 16, 22.05, 37.8 kHz
        table.proxy.sort(1);
        // Reads the sizes from disk in the order shown, so the test needs no fixed fixture sizes;
        // files of equal size would pass in either order.
        QList<qint64> sizes;
        for (AudioFile *file : table.proxy.audioFiles())
            sizes.append(QFileInfo(file->filePath()).size());
        QVERIFY(std::is_sorted(sizes.begin(), sizes.end()));
    }

    void sortedRowsStayUntilSortedAgain()
    {
        AudioFileFactory factory;
        Table table;
        AudioFile *a = factory.create("a.mp3", {{TagItemType::Title, QStringLiteral("a")}});
        AudioFile *b = factory.create("b.mp3", {{TagItemType::Title, QStringLiteral("b")}});
        table.insert({a, b});
        table.proxy.sort(0);
        QCOMPARE(table.column(0), QStringList({"a", "b"}));
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        operation.workingTag(a)->setItemValue(TagItemType::Title, QStringLiteral("c"));
        operation.apply();
        QCOMPARE(table.column(0), QStringList({"c", "b"})); // not moved by the edit
        table.proxy.sort(0);
        QCOMPARE(table.column(0), QStringList({"b", "c"}));
        // New files (a reset) are laid out by the chosen sort column.
        table.insert({factory.create("d.mp3", {{TagItemType::Title, QStringLiteral("a")}})});
        QCOMPARE(table.column(0), QStringList({"a", "b", "c"}));
    }

    // Adding and removing files, undoing either and choosing a browse node reset the table;
    // the rows come back in the order of the sort column every time, ties in the files'
    // order, also after a value changed in between.
    void sortedOrderAfterResets_data()
    {
        QTest::addColumn<int>("category");
        // An id names a data type only together with its category, so both are passed on as
        // numbers and put together again in the test.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("order");
        const int tag = ModelDataType::CategoryTagItem;
        const int file = ModelDataType::CategoryFileProperty;
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const char *up = order == Qt::AscendingOrder ? "ascending" : "descending";
            QTest::addRow("title, %s", up) << tag << int(TagItemType::Title) << int(order);
            QTest::addRow("bpm, %s", up) << tag << int(TagItemType::Bpm) << int(order);
            QTest::addRow("file size, %s", up) << file << int(FileProperty::fileSize) << int(order);
            QTest::addRow("date modified, %s", up)
                << file << int(FileProperty::fileDateModified) << int(order);
        }
    }

    void sortedOrderAfterResets()
    {
        QFETCH(int, category);
        QFETCH(int, id);
        QFETCH(int, order);
        const ModelDataType sortType(ModelDataType::Category(category), id);
        AudioFileFactory factory;
        Table table;
        // The sorted type comes first, so sorting and reading back the sort values can use column
        // 0 for every data row.
        table.model.setDataTypes({sortType, Title, Artist});
        // Texts differing in case and by locale, numbers as texts, empty values and ties.
        const QStringList titles{"b", "B", "", "\u00e4", "10", "a", "9", "b"};
        const QList<int> bpms{100, 9, 0, 20, 9, 7, 100, 0};
        const QList<int> extraBytes{300, 0, 300, 100, 5, 0, 7000, 12};
        const QList<int> years{2001, 1999, 2001, 2010, 1970, 2001, 1999, 2020};
        QList<AudioFile *> files;
        for (int i = 0; i < titles.size(); ++i) {
            QList<QPair<int, QVariant>> items{{TagItemType::Artist, QStringLiteral("x")}};
            if (!titles.at(i).isEmpty())
                items.append({TagItemType::Title, titles.at(i)});
            // A 0 in the list means that the file gets no tempo item, which adds empty values to
            // the sort.
            if (bpms.at(i) > 0)
                items.append({TagItemType::Bpm, bpms.at(i)});
            AudioFile *audio = factory.create(QStringLiteral("%1.mp3").arg(i), items);
            QFile onDisk(audio->filePath());
            QVERIFY(onDisk.open(QIODevice::Append));
            QCOMPARE(onDisk.write(QByteArray(extraBytes.at(i), 'x')), qint64(extraBytes.at(i)));
            // Qt can set the time only while the file is open, so this has to come before close().
            QVERIFY(onDisk.setFileTime(QDateTime(QDate(years.at(i), 3, 1), QTime(12, 0), Qt::UTC),
                                       QFileDevice::FileModificationTime));
            onDisk.close();
            files.append(audio);
        }
        // Works out the order from the model's present rows and values on each call, so it follows
        // edits, removals and the chosen browse node. It uses the proxy's own comparison function:
        // what is tested here is that a reset lays the rows out again, while sorting() covers the
        // comparison itself.
        const auto expected = [&] {
            QList<AudioFile *> rows = table.model.audioFiles();
            QVariantList values;
            for (int row = 0; row < rows.size(); ++row)
                values.append(table.model.index(row, 0).data(SortValueRole));
            QList<int> positions(rows.size());
            std::iota(positions.begin(), positions.end(), 0);
            std::stable_sort(positions.begin(), positions.end(), [&](int l, int r) {
                // Swapping the arguments, and not reversing the result, keeps ties in the files'
                // order in both directions. Two equal rows 1 and 4 come out as 1, 4 either way,
                // where reversing an ascending result would give 4, 1.
                if (order == Qt::DescendingOrder)
                    std::swap(l, r);
                return ExtSortFilterProxyModel::variantLessThan(values.at(l), values.at(r), true,
                                                                Qt::CaseSensitive);
            });
            QList<AudioFile *> sorted;
            for (int position : positions)
                sorted.append(rows.at(position));
            return sorted;
        };
        // Six files first, so that the sort is chosen on a filled table and the last two files
        // arrive after it.
        table.insert(files.mid(0, 6));
        table.proxy.sort(0, Qt::SortOrder(order));
        QCOMPARE(table.proxy.audioFiles(), expected());
        table.insert(files.mid(6)); // added
        QCOMPARE(table.proxy.rowCount(), files.size());
        QCOMPARE(table.proxy.audioFiles(), expected());

        // The order is not compared right after this edit, because an edit alone does not move
        // rows. The next reset has to use the new values: the title goes from "ä" to "A" and the
        // tempo from 20 to 8.
        ModelUpdateOperation update{AudioFileSelection(&table.proxy)};
        update.workingTag(files.at(3))->setItemValue(TagItemType::Title, QStringLiteral("A"));
        update.workingTag(files.at(3))->setItemValue(TagItemType::Bpm, 8);
        update.apply();
        ModelRemoveOperation remove{AudioFileSelection(&table.proxy)};
        remove.files = {files.at(1), files.at(6)};
        remove.apply(); // removed
        QCOMPARE(table.proxy.rowCount(), files.size() - 2);
        QCOMPARE(table.proxy.audioFiles(), expected());
        remove.undo(); // removing undone
        QCOMPARE(table.proxy.rowCount(), files.size());
        QCOMPARE(table.proxy.audioFiles(), expected());

        ModelInsertOperation insert{AudioFileSelection(&table.proxy)};
        // Chosen to tie with files already there: titles 0 and 7 are also "b", and files 1 and 4
        // also have the tempo 9. Its artist "y" differs from the "x" of all the others.
        insert.files = {factory.create("late.mp3",
                                       {{TagItemType::Title, QStringLiteral("b")},
                                        {TagItemType::Artist, QStringLiteral("y")},
                                        {TagItemType::Bpm, 9}})};
        insert.apply();
        QCOMPARE(table.proxy.audioFiles(), expected());
        insert.undo(); // adding undone
        QCOMPARE(table.proxy.rowCount(), files.size());
        QCOMPARE(table.proxy.audioFiles(), expected());
        // Brings the late file back, so that the browse node below has something to hide.
        insert.redo();

        QVERIFY(table.store.setPath({AudioFileModelData::rootName(), "tracks", "x"})); // a browse node
        // The eight files by "x" remain and the late one by "y" is hidden; back at the root the
        // count is nine.
        QCOMPARE(table.proxy.rowCount(), files.size());
        QCOMPARE(table.proxy.audioFiles(), expected());
        QVERIFY(table.store.setPath({AudioFileModelData::rootName()}));
        QCOMPARE(table.proxy.rowCount(), files.size() + 1);
        QCOMPARE(table.proxy.audioFiles(), expected());
    }

    void selectionsThroughTheProxy()
    {
        AudioFileFactory factory;
        Table table;
        QList<AudioFile *> files;
        // The files are added as d, b, c, a and shown as a, b, c, d, so files.at(1) is b and
        // files.at(2) is c in the checks below.
        for (const char *title : {"d", "b", "c", "a"})
            files.append(factory.create(QStringLiteral("%1.mp3").arg(title),
                                        {{TagItemType::Title, QString::fromLatin1(title)}}));
        table.insert(files);
        table.proxy.sort(0);
        // Proxy rows 1 and 2 (b, c), columns 0 and 1.
        const QItemSelection block(table.proxy.index(1, 0), table.proxy.index(2, 1));
        const AudioFileSelection cells = table.proxy.cellSelection(block);
        QCOMPARE(cells.model(), static_cast<IAudioFileModel *>(&table.proxy));
        QCOMPARE(cells.cellCount(), 4);
        QVERIFY(cells.contains(files.at(1), Title) && cells.contains(files.at(2), Artist));
        // The local variable has the same name as the helper function, so the helper needs the
        // leading colons here.
        QCOMPARE(rectsOf(table.proxy.itemSelection(cells)), QList<QRect>({::cells(0, 1, 1, 2)}));

        // In the wrapped model the same cells are not one block.
        const AudioFileSelection modelCells =
            table.model.cellSelection(table.proxy.mapSelectionToSource(block));
        QCOMPARE(modelCells.model(), static_cast<IAudioFileModel *>(&table.model));
        // The two selections name different models and are still equal: the comparison looks at
        // the cells, that is files and data types, and not at the model.
        QCOMPARE(modelCells, cells);

        // A data type without a column and a file that is not shown are dropped.
        AudioFileSelection extra = cells;
        // The album has no column in this table, so the additional cell cannot be shown and the
        // rectangle stays the same.
        extra.insertCell(files.at(0), ModelDataType(TagItemType::Album));
        QCOMPARE(rectsOf(table.proxy.itemSelection(extra)), QList<QRect>({::cells(0, 1, 1, 2)}));
    }

    // Few results are checked by hand; the test is mainly there to drive many resets and changes
    // past the testers, which report a broken model rule themselves.
    void manyFilesThroughTheTesters()
    {
        // Insert, update and remove a larger set while Qt's testers watch both models.
        AudioFileFactory factory;
        Table table;
        QList<AudioFile *> files;
        for (int i = 0; i < 24; ++i)
            files.append(factory.album(QStringLiteral("%1.mp3").arg(i),
                                       QStringLiteral("Artist %1").arg(i % 3), "",
                                       QStringLiteral("Album %1").arg(i % 2)));
        // The sort is chosen while the table is still empty, so both inserts have to apply it.
        // With the artist taken from i % 3, eight files share each value.
        table.proxy.sort(1);
        table.insert(files.mid(0, 12));
        table.insert(files.mid(12));
        QCOMPARE(table.proxy.rowCount(), 24);
        ModelUpdateOperation update{AudioFileSelection(&table.proxy)};
        for (AudioFile *file : files.mid(0, 6))
            update.workingTag(file)->setItemValue(TagItemType::Artist, QStringLiteral("Other"));
        update.apply();
        update.undo();
        update.redo();
        ModelRemoveOperation remove{AudioFileSelection(&table.proxy)};
        // Files 3 to 12: some of them edited above and some not, and from both inserts. Ten of 24
        // are taken out, which leaves 14.
        remove.files = files.mid(3, 10);
        remove.apply();
        QCOMPARE(table.proxy.rowCount(), 14);
        remove.undo();
        QCOMPARE(table.proxy.rowCount(), 24);
        table.proxy.sort(0, Qt::DescendingOrder);
        // Shrinks the table to one column while a sort is active, so the sort column 0 now holds
        // another data type.
        table.model.setDataTypes({FileName});
        QCOMPARE(table.proxy.columnCount(), 1);
    }

private:
    // Builds the header text expected in headersAndFlags(): the display name with a capital first
    // letter. It stands outside the private slots, so Qt Test does not run it as a test.
    static QString upperCaseFirstText(const ModelDataType &type)
    {
        QString name = dataTypeDisplayName(type);
        // An empty name has no first character to change, so it is returned as it is.
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        return name;
    }
};

QTEST_MAIN(TestFileTable)
#include "tst_filetable.moc"
