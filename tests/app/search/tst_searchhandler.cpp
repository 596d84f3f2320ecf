/*
 * Drives the search handler through a real table view, model and operation queue, and checks what
 * a user would notice: current cell, selection, titles, messages, undo steps and signals. Each
 * test builds its own session from a list of titles, hands the handler a query and then calls its
 * find, replace or result methods. Stepping has two modes: with only a query set it walks the
 * cells of the scope from the view's current cell, and after a find-all it walks the entries of
 * the result list instead. The order of calls therefore matters, as the same find or replace call
 * behaves differently before and after the list exists.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchquery.h"
#include "app/search/searchresult.h"
#include "app/shell/headlessmainwindow.h"
#include "libtagging/model/audiofile.h"

namespace {

const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);

using Cell = QPair<int, int>; // row, column; (-1, -1) for none

// The main window's services with a real table view that is never shown. Rows are the
// files in the order given: file i has title titles[i] and artist "artist i".
struct Window {
    // The declaration order matters. The two references are initialised from the window and so
    // must follow it, and destruction in reverse order takes the view down before the window whose
    // model it shows, with the factory last.
    AudioFileFactory factory;
    HeadlessMainWindow window;
    QTableView view;
    SearchHandler &handler = *window.searchHandler();
    OperationQueue &queue = *window.operationQueue();
    QList<AudioFile *> files;

    explicit Window(const QStringList &titles)
    {
        // Fixes column 0 as the title and column 1 as the artist; the cells named in the tests
        // rely on this order.
        window.tableModel()->setDataTypes({Title, Artist});
        view.setModel(window.proxyModel()->itemModel());
        // The handler gets no view of its own from the tests; this is how its steps come to read
        // and move the current cell of this one.
        window.setTableView(&view);
        for (int i = 0; i < titles.size(); ++i)
            files.append(factory.create(QStringLiteral("f%1.mp3").arg(i),
                                        {{TagItemType::Title, titles.at(i)},
                                         {TagItemType::Artist, QStringLiteral("artist %1").arg(i)}}));
        // Loading the files is itself one operation on the undo stack, so a test that counts undo
        // steps has to count from there. Without titles nothing is applied and the stack stays
        // empty.
        if (!files.isEmpty()) {
            auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
            insert->files = files;
            queue.apply(insert);
            window.store()->setDisplayedFiles(files);
        }
        // Resets the current index as well as the selection, so each test starts with no current
        // cell unless it sets one.
        view.selectionModel()->clear();
    }

    // A query over every loaded file's titles (or the data types given).
    SearchQuery *query(const QString &pattern, int comparison = ComparisonOperator::Contains,
                       const QList<ModelDataType> &types = {Title})
    {
        // The scope covers the loaded files of the model, not just the rows displayed, so a query
        // can match a file that the table hides.
        SearchScope scope(window.model());
        scope.setAllFiles(types);
        // The new query is meant for setQuery(): from then on the handler holds it and deletes it
        // when another query takes its place. Matching is case-sensitive, so "x" does not find
        // "X".
        return new SearchQuery(SearchPattern(pattern, SearchPattern::FixedString, Qt::CaseSensitive), scope,
                               comparison);
    }

    void setCurrent(const Cell &cell)
    {
        // Makes the cell current and also the only selected one, as a click on it would.
        view.selectionModel()->setCurrentIndex(view.model()->index(cell.first, cell.second),
                                               QItemSelectionModel::ClearAndSelect);
    }

    Cell current() const
    {
        const QModelIndex index = view.currentIndex();
        return index.isValid() ? Cell(index.row(), index.column()) : Cell(-1, -1);
    }

    QList<Cell> selected() const
    {
        QList<Cell> cells;
        for (const QModelIndex &index : view.selectionModel()->selectedIndexes())
            cells.append({index.row(), index.column()});
        // The selection model promises no order for its indexes; sorting by row, then column, lets
        // tests compare against a fixed list.
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Reads through the displayed model, so the row is the one on screen after sorting and
    // filtering, not the position in files.
    QString title(int row) const { return window.proxyModel()->itemModel()->index(row, 0).data().toString(); }

    QStringList titles() const
    {
        QStringList result;
        for (int row = 0; row < window.proxyModel()->itemModel()->rowCount(); ++row)
            result.append(title(row));
        return result;
    }
};

QStringList entryTexts(const SearchResult *result)
{
    QStringList texts;
    for (const SearchResultEntry *entry : result->entries())
        texts.append(entry->text());
    return texts;
}

} // namespace

// Lets test data columns and QFETCH carry a Cell. The macro specialises a Qt template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Cell)

class TestSearchHandler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadModelTexts(); }

    // Find next and previous step through the scope from the table's current cell, select
    // what they find and make it current; nothing found shows the message and moves nothing.
    void findInScope_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<Cell>("current");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<Cell>("found");

        const QStringList xax{"x", "a", "x"};
        // The search includes cell (0, 0) here. Were that cell taken as the current one, the
        // search would start after it and find (2, 0).
        QTest::newRow("no current cell: the first cell counts")
            << xax << Cell(-1, -1) << true << true << Cell(0, 0);
        QTest::newRow("after the current cell") << xax << Cell(0, 0) << true << true << Cell(2, 0);
        // Only titles are searched, yet the artist cell (0, 1) still serves as a starting point:
        // the next title is "a" in row 1, which does not match, then "x" in row 2.
        QTest::newRow("from a column outside the scope") << xax << Cell(0, 1) << true << true << Cell(2, 0);
        QTest::newRow("backwards") << xax << Cell(2, 0) << false << true << Cell(0, 0);
        QTest::newRow("wraps forwards") << xax << Cell(2, 0) << true << true << Cell(0, 0);
        QTest::newRow("wraps backwards") << xax << Cell(0, 0) << false << true << Cell(2, 0);
        // A found cell of (-1, -1) tells the test to expect the message and an unmoved current
        // cell.
        QTest::newRow("no wrap: nothing after") << xax << Cell(2, 0) << true << false << Cell(-1, -1);
        QTest::newRow("no match anywhere")
            << QStringList{"a", "b"} << Cell(1, 0) << true << true << Cell(-1, -1);
        QTest::newRow("empty table") << QStringList{} << Cell(-1, -1) << true << true << Cell(-1, -1);
    }

    void findInScope()
    {
        QFETCH(QStringList, titles);
        QFETCH(Cell, current);
        QFETCH(bool, forward);
        QFETCH(bool, wrap);
        QFETCH(Cell, found);
        Window w(titles);
        SearchQuery *query = w.query(QStringLiteral("x"));
        query->setWrapAround(wrap);
        w.handler.setQuery(query);
        // A negative row keeps the state the constructor left, with no current cell.
        if (current.first >= 0)
            w.setCurrent(current);

        forward ? w.handler.findNext() : w.handler.findPrevious();
        if (found.first < 0) {
            QCOMPARE(w.window.informations, QStringList{QStringLiteral("No cell matches \"x\".")});
            QCOMPARE(w.current(), current);
            return;
        }
        QVERIFY(w.window.informations.isEmpty());
        QCOMPARE(w.current(), found);
        // The found cell replaces the earlier selection instead of adding to it.
        QCOMPARE(w.selected(), QList<Cell>{found});
    }

    // Repeated find next walks on from the found cell.
    void findWalksOn()
    {
        Window w({"x1", "a", "x2", "x3"});
        w.handler.setQuery(w.query(QStringLiteral("x")));
        QStringList found;
        // Four steps over three matches: the fourth returns to "x1", which also shows that a query
        // wraps around unless told otherwise.
        for (int i = 0; i < 4; ++i) {
            w.handler.findNext();
            found.append(w.title(w.current().first));
        }
        QCOMPARE(found, (QStringList{"x1", "x2", "x3", "x1"}));
    }

    // After find all, find next and previous step through the result list and announce it.
    void resultStepping()
    {
        Window w({"x1", "a", "x2", "x3"});
        w.handler.setQuery(w.query(QStringLiteral("x")));
        QSignalSpy changed(&w.handler, &SearchHandler::queryChanged);
        QSignalSpy index(&w.handler, &SearchHandler::resultIndexChanged);
        // The list holds entries 0, 1 and 2 for rows 0, 2 and 3. The signal carries the entry
        // index, while the current cell shows the row, so the two numbers differ below.
        QCOMPARE(w.handler.findAll(), 3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(w.handler.state(), int(SearchQuery::ResultOnly));

        w.handler.findNext(); // from no current entry to the first
        QCOMPARE(index.takeLast().at(0).toInt(), 0);
        QCOMPARE(w.current(), Cell(0, 0));
        w.handler.findPrevious(); // wraps
        QCOMPARE(index.takeLast().at(0).toInt(), 2);
        QCOMPARE(w.current(), Cell(3, 0));
        // Takes effect on the query in use. At the last entry there is nowhere to go without
        // wrapping, so the index announced is still 2.
        w.handler.query()->setWrapAround(false);
        w.handler.findNext();
        QCOMPARE(index.takeLast().at(0).toInt(), 2);

        // The selection of all results, of one, and of one out of range.
        w.handler.selectAllResults();
        QCOMPARE(w.selected(), (QList<Cell>{{0, 0}, {2, 0}, {3, 0}}));
        w.handler.selectResult(1);
        QCOMPARE(w.selected(), QList<Cell>{Cell(2, 0)});
        // The valid indexes are 0 to 2, so 3 leaves the selection of entry 1 alone. Selecting
        // results does not move the current entry either, which stays at 2 from the stepping
        // above.
        w.handler.selectResult(3);
        QCOMPARE(w.selected(), QList<Cell>{Cell(2, 0)});
        QCOMPARE(w.handler.result()->currentIndex(), 2);
    }

    void emptyResultReportsNothingFound()
    {
        Window w({"a", "b"});
        w.handler.setQuery(w.query(QStringLiteral("x")));
        QSignalSpy index(&w.handler, &SearchHandler::resultIndexChanged);
        QCOMPARE(w.handler.findAll(), 0);
        w.handler.findNext();
        // One message for both calls together: finding all just returns 0, and the step through
        // the empty list reports it without announcing an index.
        QCOMPARE(w.window.informations.size(), 1);
        QCOMPARE(index.size(), 0);
    }

    // Replace next replaces the current cell as one undo step and goes on to the next match.
    void replaceNext()
    {
        Window w({"x1", "a", "x2"});
        SearchQuery *query = w.query(QStringLiteral("x"));
        query->setReplacementText(QStringLiteral("y"));
        w.handler.setQuery(query);
        // The replacement acts on the current cell, so it has to be set first. "x1" becomes "y1",
        // then the search skips "a" and stops at row 2.
        w.setCurrent({0, 0});
        w.handler.replaceNext();
        QCOMPARE(w.titles(), (QStringList{"y1", "a", "x2"}));
        QCOMPARE(w.current(), Cell(2, 0));
        QCOMPARE(w.queue.undoOperation()->description(), QStringLiteral("replace text"));

        // A current cell outside the scope is not replaced, nor the cell found before.
        w.setCurrent({2, 1});
        // This call only moves: from (2, 1) the search wraps, passes "y1", which no longer
        // matches, and reaches (2, 0).
        w.handler.replaceNext();
        QCOMPARE(w.titles(), (QStringList{"y1", "a", "x2"}));
        QCOMPARE(w.current(), Cell(2, 0));

        // The move above made (2, 0) current, so this call does replace it.
        w.handler.replacePrevious();
        QCOMPARE(w.titles(), (QStringList{"y1", "a", "y2"}));
        // Takes back only the last replacement; "y1" stays because each replaced cell is a step of
        // its own.
        w.queue.undo();
        QCOMPARE(w.titles(), (QStringList{"y1", "a", "x2"}));

        // With a result list, replace next does nothing.
        w.handler.findAll();
        w.setCurrent({2, 0});
        // Comparing the top operation by address shows that nothing new was applied, which equal
        // titles alone would not prove.
        const Operation *before = w.queue.undoOperation();
        w.handler.replaceNext();
        QCOMPARE(w.queue.undoOperation(), before);
        QCOMPARE(w.titles(), (QStringList{"y1", "a", "x2"}));
    }

    // Replace all finds first when needed, replaces every match as one undo step and clears
    // the query; with no match it applies nothing.
    void replaceAll_data()
    {
        QTest::addColumn<bool>("findFirst");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("after find all") << true << "x" << 2 << QStringList{"y1", "a", "y2"};
        QTest::newRow("without find all") << false << "x" << 2 << QStringList{"y1", "a", "y2"};
        // Even with nothing replaced the query is cleared, as the shared checks below expect for
        // each row.
        QTest::newRow("no match") << false << "z" << 0 << QStringList{"x1", "a", "x2"};
    }

    void replaceAll()
    {
        QFETCH(bool, findFirst);
        QFETCH(QString, pattern);
        QFETCH(int, count);
        QFETCH(QStringList, after);
        Window w({"x1", "a", "x2"});
        SearchQuery *query = w.query(pattern);
        query->setReplacementText(QStringLiteral("y"));
        w.handler.setQuery(query);
        if (findFirst)
            w.handler.findAll();
        const int undoable = int(w.queue.undoStack().size());
        // Created after the optional find-all, so that the signal of that call is not counted.
        QSignalSpy changed(&w.handler, &SearchHandler::queryChanged);

        QCOMPARE(w.handler.replaceAll(), count);
        QCOMPARE(w.titles(), after);
        QCOMPARE(w.handler.state(), int(SearchHandler::NoQuery));
        QVERIFY(changed.size() >= 1);
        // Two replaced cells add a single step, and one undo brings both titles back.
        QCOMPARE(int(w.queue.undoStack().size()), undoable + (count > 0 ? 1 : 0));
        if (count > 0) {
            w.queue.undo();
            QCOMPARE(w.titles(), (QStringList{"x1", "a", "x2"}));
        }
        // Nothing to replace without a query.
        QCOMPARE(w.handler.replaceAll(), 0);
    }

    // A result in a file that the browse path hides: the path goes back to every file.
    void selectingHiddenResultShowsAllFiles()
    {
        Window w({"x1", "a", "x2"});
        AudioFileModelData &store = *w.window.store();
        // Narrows the table to the file whose artist is "artist 1", which is the one titled "a";
        // "x2" stays loaded but hidden.
        QVERIFY(store.setPath({AudioFileModelData::rootName(), "tracks", "artist 1"}));
        QCOMPARE(w.titles(), QStringList{"a"});
        w.handler.setQuery(w.query(QStringLiteral("x2")));
        w.handler.findNext();
        QCOMPARE(store.path(), QStringList{AudioFileModelData::rootName()});
        QCOMPARE(w.selected().size(), 1);
        QCOMPARE(w.title(w.current().first), QStringLiteral("x2"));
    }

    void removeResults_data()
    {
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QStringList>("remaining");
        // Indexes refer to the list before the call. Removing entry 1 first and then index 3 of
        // the shortened list would drop "x4" instead of "x3"; this row and the next pin the same
        // outcome for both orders.
        QTest::newRow("ascending") << QList<int>{1, 3} << QStringList{"x0", "x2", "x4"};
        QTest::newRow("descending") << QList<int>{3, 1} << QStringList{"x0", "x2", "x4"};
        // A repeated index counts once; a second removal at index 1 would also take "x2".
        QTest::newRow("twice the same") << QList<int>{1, 1} << QStringList{"x0", "x2", "x3", "x4"};
        // The values just outside the range 0 to 4 are ignored.
        QTest::newRow("out of range") << QList<int>{-1, 5} << QStringList{"x0", "x1", "x2", "x3", "x4"};
    }

    void removeResults()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(QStringList, remaining);
        Window w({"x0", "x1", "x2", "x3", "x4"});
        w.handler.setQuery(w.query(QStringLiteral("x")));
        QCOMPARE(w.handler.findAll(), 5);
        QSignalSpy changed(&w.handler, &SearchHandler::queryChanged);
        w.handler.removeResults(indexes);
        QCOMPARE(entryTexts(w.handler.result()), remaining);
        // One announcement for the whole batch, also when no index was valid.
        QCOMPARE(changed.size(), 1);
        // The highlighted cells follow.
        QCOMPARE(w.handler.result()->cells().cellCount(), remaining.size());
    }

    // Sorting the table re-sorts the result list and announces where the current entry went.
    void resultFollowsSorting()
    {
        Window w({"xc", "xa", "xb"});
        w.handler.setQuery(w.query(QStringLiteral("x")));
        w.handler.findAll();
        w.handler.findNext(); // entry 0, "xc"
        QSignalSpy index(&w.handler, &SearchHandler::resultIndexChanged);
        QSignalSpy changed(&w.handler, &SearchHandler::queryChanged);
        w.window.proxyModel()->sort(0);
        QCOMPARE(entryTexts(w.handler.result()), (QStringList{"xa", "xb", "xc"}));
        QVERIFY(changed.size() >= 1);
        // The current entry is followed by its cell, not its number: "xc" moves from index 0 to
        // index 2, so the step back below lands on "xb".
        QCOMPARE(index.last().at(0).toInt(), 2);
        w.handler.findPrevious();
        QCOMPARE(w.title(w.current().first), QStringLiteral("xb"));
    }

    void queryLifetime()
    {
        Window w({"x"});
        QSignalSpy changed(&w.handler, &SearchHandler::queryChanged);
        QCOMPARE(w.handler.findText(), QString());
        // The guarded pointer turns null on deletion, which is how the test sees that the handler
        // dropped the replaced query.
        QPointer<SearchQuery> first = w.query(QStringLiteral("pattern"));
        w.handler.setQuery(first);
        // Setting the same query again neither deletes it nor announces a change.
        w.handler.setQuery(first);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(w.handler.findText(), QStringLiteral("pattern"));
        SearchScope scope(w.window.model());
        // A query can compare numbers instead of text; its find text is then the number written
        // out.
        w.handler.setQuery(new SearchQuery(qint64(42), scope, ComparisonOperator::LessThan));
        QVERIFY(first.isNull());
        QCOMPARE(w.handler.findText(), QStringLiteral("42"));
        QCOMPARE(w.handler.replacementText(), QString());
        w.handler.setQuery(nullptr);
        QCOMPARE(w.handler.state(), int(SearchHandler::NoQuery));
        // The three changes are the text query, the number query and the null one; clearing when
        // no query is set adds none.
        QCOMPARE(changed.size(), 3);
        w.handler.clearQuery();
        QCOMPARE(changed.size(), 3);
        QCOMPARE(w.handler.findAll(), 0);
    }
};

// The table view is a widget and needs the application object that this macro creates before the
// tests run.
QTEST_MAIN(TestSearchHandler)
#include "tst_searchhandler.moc"
