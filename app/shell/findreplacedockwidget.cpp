/*
 * Shows what the search handler is doing and passes the user's commands back to it. The handler's
 * queryChanged signal leads to updateGui, which reads the handler's state, chooses page and title,
 * fills the result table if there is a result, and finishes with updateActions. The selection runs
 * both ways: a row chosen in the table becomes the result's current index, and a new index from
 * the handler selects its row. The command slots leave the query itself to the handler, so this
 * dock holds no copy of it.
 */
#include "app/shell/findreplacedockwidget.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/commands/editactions.h"
#include "app/model/modeldatatype.h"
#include "app/search/searchhandler.h"
#include "app/search/searchquery.h"
#include "app/search/searchresult.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/dockinputkeeper.h"
#include "app/shell/shelltextids.h"
#include "libgui/icons/icons.h"
#include "libgui/widgets/boundedscrollarea.h"
#include "libcore/text/counttext.h"
#include "libcore/io/paths.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/actions/actiontree.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libgui/widgets/taskwidget.h"
#include "libtagging/model/audiofile.h"

namespace {
// These are the indexes in pageStack, so they must match the order of the addWidget calls in the
// constructor.
enum Page { ResultPage = 0, QueryPage = 1, IdlePage = 2 };
// Compared with the plain int from searchHandler->state(), so the numbers have to agree with the
// handler's.
enum HandlerState { NoQuery = 0, FindQuery = 1, FindResult = 2, ReplaceQuery = 3, ReplaceResult = 4 };

QAction *sharedAction(const char *icon, quint32 text)
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), upperCaseFirst(textForId(text)),
                                    QString());
}

QString filled(quint32 id, const QStringList &arguments)
{
    QString text = textForId(id);
    for (const QString &argument : arguments)
        argInPlace(text, argument);
    // Capitalised after the filling, so a text that begins with an argument is covered too.
    return upperCaseFirst(text);
}
} // namespace

QAction *FindReplaceDockWidget::findAllAction()
{
    // Created on the first call and kept until the program ends. Each caller gets the same object,
    // so what updateActions sets on it shows wherever the action has been added. The other action
    // getters below work the same way.
    static QAction *action = sharedAction("list", FindAllTextId);
    return action;
}

QAction *FindReplaceDockWidget::selectAllAction()
{
    static QAction *action = sharedAction("selectAll", SelectAllResultsTextId);
    return action;
}

QAction *FindReplaceDockWidget::replaceAllAction()
{
    static QAction *action = sharedAction("replace", ReplaceAllTextId);
    return action;
}

QAction *FindReplaceDockWidget::removeMatchesAction()
{
    static QAction *action = sharedAction("remove", RemoveMatchesTextId);
    return action;
}

QAction *FindReplaceDockWidget::stopAction()
{
    static QAction *action = sharedAction("exit", StopFindReplaceTextId);
    return action;
}

QAction *FindReplaceDockWidget::refreshAction()
{
    static QAction *action = sharedAction("refresh", RefreshResultTextId);
    return action;
}

FindReplaceDockWidget::FindReplaceDockWidget(SearchHandler *searchHandler, QWidget *parent)
    : ExtDockWidget(parent),
      searchHandler(searchHandler)
{
    connect(searchHandler, &SearchHandler::resultIndexChanged, this,
            &FindReplaceDockWidget::onResultIndexChanged);
    connect(searchHandler, &SearchHandler::queryChanged, this, &FindReplaceDockWidget::updateGui);
    setMinimumSize(100, 150);
    setFeatures(DockWidgetClosable | DockWidgetMovable);
    static const QIcon titleIcon = loadIcon(QStringLiteral("find"));
    icon = titleIcon;
    setObjectName(QString::fromLatin1(metaObject()->className()));

    pageStack = new QStackedWidget();
    pageStack->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Where the screen has no room for the whole page, the window makes it scroll (see
    // AppMainWindow::fitToScreen) rather than push its own bottom out of reach.
    auto *area = new BoundedScrollArea(this);
    area->setWidget(pageStack);
    setWidget(area);

    // A nested main window gives the result page a tool bar area of its own above the table.
    auto *resultWindow = new QMainWindow(pageStack);
    resultWindow->setWindowFlags(Qt::Widget); // a main window is made a window of its own
    // The standard context menu of a main window would offer to hide the tool bar.
    resultWindow->setContextMenuPolicy(Qt::NoContextMenu);
    auto *central = new QWidget();
    resultWindow->setCentralWidget(central);

    ActionTree::connectCommand(findAllAction(), this, &FindReplaceDockWidget::onFindAll);
    ActionTree::connectCommand(selectAllAction(), this, &FindReplaceDockWidget::onSelectAll);
    ActionTree::connectCommand(replaceAllAction(), this, &FindReplaceDockWidget::onReplaceAll);
    ActionTree::connectCommand(removeMatchesAction(), this, &FindReplaceDockWidget::onRemoveMatches);
    ActionTree::connectCommand(stopAction(), this, &FindReplaceDockWidget::onStopFindReplace);
    ActionTree::connectCommand(refreshAction(), this, &FindReplaceDockWidget::onRefreshResult);

    auto *toolBar = new QToolBar(resultWindow);
    toolBar->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setMinimumWidth(300);
    toolBar->addActions({EditActions::previousMatchAction(), EditActions::nextMatchAction(),
                         selectAllAction(), replaceAllAction(), removeMatchesAction(), stopAction(),
                         refreshAction()});
    resultWindow->addToolBar(toolBar);

    // The columns are file name, data type, found text and replacement; updateResultTable fills
    // them by these numbers.
    resultTable = new ExtTableWidget(0, 4, central);
    resultTable->setHorizontalHeaderLabels({upperCaseFirst(filePropertyDisplayName(FileProperty::fileName)),
                                            upperCaseFirst(textForId(ResultDataTypeColumnTextId)),
                                            upperCaseFirst(textForId(ResultTextColumnTextId)),
                                            upperCaseFirst(textForId(ResultReplacementColumnTextId))});
    // Several matches can be selected at once, for onRemoveMatches.
    resultTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resultTable->setFrameStyle(QFrame::NoFrame);
    connect(resultTable, &QTableWidget::itemSelectionChanged, this,
            &FindReplaceDockWidget::onSelectionChanged);
    connect(resultTable, &QTableWidget::cellActivated, this, &FindReplaceDockWidget::onCellActivated);
    central->setLayout(wrapInLayout(resultTable));
    pageStack->addWidget(resultWindow);

    queryPage = new TaskWidget(pageStack);
    queryPage->addActions(
        {EditActions::previousMatchAction(), EditActions::nextMatchAction(), findAllAction(), stopAction()});
    pageStack->addWidget(queryPage);

    idlePage = new TaskWidget(pageStack);
    idlePage->setTitle(upperCaseFirst(textForId(FindReplaceIdleTitleTextId)));
    idlePage->addActions({EditActions::findAction(), EditActions::replaceAction()});
    pageStack->addWidget(idlePage);

    // Takes over the state the handler is already in, without waiting for its next signal. It has
    // to come last, since updateGui uses the pages and the table.
    updateGui();
}

void FindReplaceDockWidget::setVisible(bool visible)
{
    ExtDockWidget::setVisible(visible);
    updateMainWindowActions();
}

bool FindReplaceDockWidget::event(QEvent *event)
{
    // Delete, paste and the like typed in the results act there, never on the table's cells.
    return DockInputKeeper::keepTableCommandKey(event) || ExtDockWidget::event(event);
}

void FindReplaceDockWidget::updateGui()
{
    const int state = searchHandler->state();
    const QString findText = searchHandler->findText();
    const QString replacement = searchHandler->replacementText();
    const QString count = QString::number(searchHandler->resultCount());
    // Find and replace share the query page and the result page; title and replacement column tell
    // them apart.
    switch (state) {
    case FindQuery:
        setWindowTitle(upperCaseFirst(textForId(FindReplaceDockTitleTextId)));
        queryPage->setTitle(filled(FindQueryTitleTextId, {findText}));
        pageStack->setCurrentIndex(QueryPage);
        break;
    case ReplaceQuery:
        setWindowTitle(upperCaseFirst(textForId(FindReplaceDockTitleTextId)));
        queryPage->setTitle(filled(ReplaceQueryTitleTextId, {findText, replacement}));
        pageStack->setCurrentIndex(QueryPage);
        break;
    case FindResult:
        setWindowTitle(
            filled(countTextId(searchHandler->resultCount(), FindResultTitleOneTextId, FindResultTitleTextId),
                   {findText, count}));
        // Filled before the page is raised, so the table never appears with the rows of an earlier
        // result.
        updateResultTable();
        pageStack->setCurrentIndex(ResultPage);
        break;
    case ReplaceResult:
        setWindowTitle(filled(
            countTextId(searchHandler->resultCount(), ReplaceResultTitleOneTextId, ReplaceResultTitleTextId),
            {findText, replacement, count}));
        updateResultTable();
        pageStack->setCurrentIndex(ResultPage);
        break;
    // Takes NoQuery and any value not listed above.
    default:
        setWindowTitle(upperCaseFirst(textForId(FindReplaceDockTitleTextId)));
        pageStack->setCurrentIndex(IdlePage);
        break;
    }
    // Must follow the page change and the table update, because it looks at the current page and
    // at the table's selection.
    updateActions();
}

void FindReplaceDockWidget::updateResultTable()
{
    const int state = searchHandler->state();
    // Rows left from the last result are reused: setItem takes ownership of the new item and
    // deletes the one it replaces.
    resultTable->setRowCount(searchHandler->resultCount());
    // Set before the loop, which asks isColumnHidden(3) to decide whether a replacement is needed
    // at all.
    resultTable->setColumnHidden(3, state != ReplaceResult);
    SearchResult *result = searchHandler->result();
    static const QIcon warningIcon = standardMessageIcon(Warning);
    // Without a result the loop does not run at all.
    for (int i = 0; result && i < resultTable->rowCount(); ++i) {
        const SearchResultEntry *entry = result->entry(i);
        if (!entry)
            continue;
        // QFileInfo finds no file name behind a trailing slash: "Music/Album/" would give an empty
        // cell, "Music/Album" gives "Album".
        const QString fileName = visibleName(QFileInfo(withoutTrailingSlash(entry->file()->filePath())).fileName());
        resultTable->setItem(i, 0, new QTableWidgetItem(fileName));
        const QString typeName = dataTypeDisplayName(entry->dataType());
        resultTable->setItem(i, 1, new QTableWidgetItem(upperCaseFirst(typeName)));
        resultTable->setItem(i, 2, new QTableWidgetItem(entry->text()));
        if (resultTable->isColumnHidden(3))
            continue;
        // The query is used unchecked here: column 3 is visible in the ReplaceResult state only,
        // and the handler must still have its query then.
        if (entry->dataType().isTagItem()) {
            resultTable->setItem(i, 3, new QTableWidgetItem(searchHandler->query()->replacedText(entry)));
        } else {
            // Replace all leaves file and audio properties alone.
            auto *item = new QTableWidgetItem(warningIcon, entry->text());
            item->setData(Qt::ToolTipRole, filled(NotReplaceableTextId, {typeName}));
            resultTable->setItem(i, 3, item);
        }
    }
    // Comes last, as the widths depend on the texts just set.
    fitViewColumnsToContents(resultTable);
}

void FindReplaceDockWidget::updateActions()
{
    // For example, a find result with 3 matches and no selected row enables select all, stop and
    // refresh, disables find all and remove, and hides replace all.
    const int state = searchHandler->state();
    const int count = searchHandler->resultCount();
    // The page counts as well, because the table keeps its rows and selection while another page
    // covers it.
    const bool hasSelection =
        pageStack->currentIndex() == ResultPage && resultTable->selectionModel()->hasSelection();
    findAllAction()->setEnabled(state == FindQuery || state == ReplaceQuery);
    selectAllAction()->setEnabled(state != NoQuery && count > 0);
    // Hidden rather than just disabled, so a plain find shows no replace command; the next line
    // then disables it for an empty result.
    replaceAllAction()->setVisible(state == ReplaceResult);
    replaceAllAction()->setEnabled(state == ReplaceResult && count > 0);
    removeMatchesAction()->setEnabled(state != NoQuery && hasSelection);
    stopAction()->setEnabled(state != NoQuery);
    refreshAction()->setEnabled(state == FindResult || state == ReplaceResult);
}

void FindReplaceDockWidget::onFindAll()
{
    searchHandler->findAll();
}

void FindReplaceDockWidget::onSelectAll()
{
    searchHandler->selectAllResults();
}

void FindReplaceDockWidget::onReplaceAll()
{
    // Read first: replacing clears the query.
    const QString findText = searchHandler->findText();
    const QString replacement = searchHandler->replacementText();
    const int count = searchHandler->replaceAll();
    // QMessageBox detects rich text by itself, and the text contains what the user searched for,
    // so it goes through literalText first.
    QMessageBox::information(this, window()->windowTitle(),
                             literalText(filled(countTextId(count, CellsReplacedOneTextId, CellsReplacedTextId),
                                                {QString::number(count), findText, replacement})),
                             QMessageBox::Ok);
}

void FindReplaceDockWidget::onRemoveMatches()
{
    const int state = searchHandler->state();
    // Outside the two result states the table may still hold the rows of an earlier search, which
    // must not be removed from the handler.
    if (state != FindResult && state != ReplaceResult)
        return;
    QList<int> removed;
    // From the bottom up, so that a removal does not shift rows still to be checked. With rows 1
    // and 3 selected, 3 goes first and the list is {3, 1}, both numbers as they were before any
    // removal. From the top, old row 3 would already be row 2.
    for (int row = resultTable->rowCount() - 1; row >= 0; --row) {
        // True only if the whole row is selected, as onResultIndexChanged does it; single cells do
        // not count.
        if (resultTable->selectionModel()->isRowSelected(row, QModelIndex())) {
            resultTable->removeRow(row);
            removed.append(row);
        }
    }
    searchHandler->removeResults(removed);
    // The selection went with the removed rows and the count may have dropped to 0, so the
    // commands are judged anew.
    updateActions();
}

void FindReplaceDockWidget::onStopFindReplace()
{
    searchHandler->clearQuery();
}

void FindReplaceDockWidget::onRefreshResult()
{
    // Refreshing is the same call as find all: the present query is run again.
    searchHandler->findAll();
}

void FindReplaceDockWidget::onSelectionChanged()
{
    // The selection can also change while there is no result. Without a current cell, currentRow()
    // is -1 and is passed on as such.
    if (SearchResult *result = searchHandler->result())
        result->setCurrentIndex(resultTable->currentRow());
    updateActions();
}

void FindReplaceDockWidget::onCellActivated(int row, int column)
{
    // A row stands for one match, so it does not matter which of its cells was activated.
    Q_UNUSED(column)
    searchHandler->selectResult(row);
}

void FindReplaceDockWidget::onResultIndexChanged(int resultIndex)
{
    QAbstractItemModel *itemModel = resultTable->model();
    // The current cell moves first and the selection stays as it is. The select call below
    // triggers onSelectionChanged, which writes currentRow() into the result; in the other order
    // it would write the old row back. An index of -1 gives invalid model indexes and so leaves
    // nothing selected.
    resultTable->selectionModel()->setCurrentIndex(itemModel->index(resultIndex, 0),
                                                   QItemSelectionModel::NoUpdate);
    // Spans all columns, the hidden one included, so that isRowSelected in onRemoveMatches holds
    // for this row.
    resultTable->selectionModel()->select(
        QItemSelection(itemModel->index(resultIndex, 0),
                       itemModel->index(resultIndex, itemModel->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
}
