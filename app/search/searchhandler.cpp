/*
 * Runs find and replace over the audio file table for one query at a time, which it owns. When the
 * query has a result list, stepping walks that list; otherwise each find starts at the table's
 * current cell, and a hit that can be selected becomes the current cell, so the next search goes
 * on from there. Replacements are collected in an update operation that goes to the queue, which
 * makes them undoable. Model changes refresh the query before listeners are told.
 */
#include "app/search/searchhandler.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchquery.h"
#include "app/search/searchresult.h"
#include "app/services/iappmainwindow.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

namespace {

QTableView *tableView()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    return window ? window->tableView() : nullptr;
}

// The update operation of a replacement: made for the table's selection, described, and
// selecting the cells it changes.
ModelUpdateOperation *newReplaceOperation(IAudioFileModel *model)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    // Without a window or a selection, one made from the model alone stands in. The caller owns
    // the operation until it hands it to the queue.
    auto *operation = new ModelUpdateOperation(window && window->selection() ? *window->selection()
                                                                             : AudioFileSelection(model));
    operation->setDescription(textForId(ReplaceOperationTextId));
    operation->selectChangedCells = true;
    return operation;
}

} // namespace

SearchHandler::SearchHandler(IAudioFileModel *model, OperationQueue *queue, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_queue(queue)
{
    // Connected by name, so a renamed signal or slot still compiles and fails only at run time.
    if (m_model && m_model->itemModel())
        connect(m_model->itemModel(), SIGNAL(modelChanged()), this, SLOT(onModelChanged()));
}

void SearchHandler::setQuery(SearchQuery *query)
{
    if (query == m_query)
        return;
    if (!query) {
        clearQuery();
        return;
    }
    // The old query is gone before queryChanged is emitted, so listeners must not keep pointers to
    // it. The check for the same pointer above keeps a query that is set twice from being deleted
    // and then used.
    delete m_query;
    m_query = query;
    m_query->setParent(this);
    Q_EMIT queryChanged();
}

void SearchHandler::clearQuery()
{
    if (!m_query)
        return;
    delete m_query;
    m_query = nullptr;
    Q_EMIT queryChanged();
}

int SearchHandler::state() const
{
    return m_query ? m_query->state() : NoQuery;
}

QString SearchHandler::findText() const
{
    if (!m_query)
        return QString();
    const QVariant value = m_query->value();
    if (value.metaType() == QMetaType::fromType<SearchPattern>())
        return value.value<SearchPattern>().pattern();
    return value.toString();
}

QString SearchHandler::replacementText() const
{
    // Empty both without a query and without a replacement, so an empty string alone does not tell
    // these from a replacement by nothing.
    return m_query && m_query->hasReplacement() ? m_query->replacementText() : QString();
}

SearchResult *SearchHandler::result() const
{
    return m_query ? m_query->result() : nullptr;
}

int SearchHandler::resultCount() const
{
    const SearchResult *r = result();
    return r ? r->count() : 0;
}

void SearchHandler::selectResults(const QList<SearchResultEntry *> &entries)
{
    if (!m_model)
        return;
    if (AudioFileModelData *store = m_model->modelData()) {
        const QList<AudioFile *> displayed = store->displayedFiles();
        const QSet<AudioFile *> shown(displayed.cbegin(), displayed.cend());
        for (const SearchResultEntry *entry : entries) {
            if (entry && !shown.contains(entry->file())) {
                // One file that is not displayed is enough to go back to the root path. This comes
                // before the cells are turned into indexes, which a change of the displayed files
                // could leave stale.
                store->setPath({AudioFileModelData::rootName()});
                break;
            }
        }
    }
    AudioFileSelection cells(m_model);
    for (const SearchResultEntry *entry : entries) {
        if (entry)
            cells.insertCell(entry->file(), entry->dataType());
    }
    const QItemSelection selection = m_model->itemSelection(cells);
    QTableView *view = tableView();
    QItemSelectionModel *selectionModel = view ? view->selectionModel() : nullptr;
    if (selection.isEmpty() || !selectionModel)
        return;
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made. findInScope and
    // replace take their position from this cell.
    selectionModel->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void SearchHandler::selectAllResults()
{
    if (const SearchResult *r = result(); r && r->count() > 0)
        selectResults(r->entries());
}

void SearchHandler::selectResult(int index)
{
    const SearchResult *r = result();
    if (!r || index < 0 || index >= r->count() || !r->entry(index))
        return;
    selectResults({r->entry(index)});
}

void SearchHandler::removeResults(QList<int> indexes)
{
    SearchResult *r = result();
    if (!r)
        return;
    // Highest first, so that a removal never shifts an index still to come; an index given
    // twice removes one entry, not its neighbour as well.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    // Only neighbouring duplicates are dropped here, so this relies on the sort: 2, 5, 2 becomes
    // 5, 2, 2 and then 5, 2.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int index : std::as_const(indexes))
        r->removeEntry(index);
    Q_EMIT queryChanged();
}

void SearchHandler::findPrevious()
{
    find(false);
}

void SearchHandler::findNext()
{
    find(true);
}

int SearchHandler::findAll()
{
    if (!m_query)
        return 0;
    const int count = m_query->run();
    Q_EMIT queryChanged();
    return count;
}

void SearchHandler::replacePrevious()
{
    replace(false);
}

void SearchHandler::replaceNext()
{
    replace(true);
}

int SearchHandler::replaceAll()
{
    if (!m_query)
        return 0;
    // Over thousands of files this takes a moment: the window shows it is busy.
    const BusyCursorScope busy;
    // A search run here has just read every cell it replaces in.
    const bool justFound = m_query->state() == SearchQuery::ReplacementOnly;
    // justFound is read before this run because the run can change the state. A query that already
    // had its results passes false to replaceAll below.
    if (justFound)
        m_query->run();
    if (m_query->state() != SearchQuery::ResultAndReplacement)
        return 0;
    ModelUpdateOperation *operation = newReplaceOperation(m_model);
    const int count = m_query->replaceAll(operation, justFound);
    // The queue takes over the operation it is given; one that never gets there must be deleted
    // here.
    if (count > 0 && m_queue)
        m_queue->apply(operation);
    else
        delete operation;
    // The query ends here even when the count is 0, whereas the early return above leaves it in
    // place.
    clearQuery();
    return count;
}

void SearchHandler::onModelChanged()
{
    if (!m_query)
        return;
    m_query->updateForModel();
    Q_EMIT queryChanged();
    if (const SearchResult *r = m_query->result())
        Q_EMIT resultIndexChanged(r->currentIndex());
}

void SearchHandler::find(bool forward)
{
    if (!m_query)
        return;
    const int state = m_query->state();
    if (state == SearchQuery::ResultOnly || state == SearchQuery::ResultAndReplacement) {
        SearchResult *r = m_query->result();
        if (r->count() == 0) {
            reportNotFound();
            return;
        }
        if (forward)
            r->stepForward(m_query->wrapAround());
        else
            r->stepBack(m_query->wrapAround());
        Q_EMIT resultIndexChanged(r->currentIndex());
        // An index outside the list is ignored by selectResult, so the selection then stays as it
        // is, although the signal has gone out.
        selectResult(r->currentIndex());
        return;
    }
    findInScope(forward);
}

void SearchHandler::findInScope(bool forward)
{
    if (!m_query)
        return;
    QAbstractItemModel *items = m_model ? m_model->itemModel() : nullptr;
    QTableView *view = tableView();
    QModelIndex index = view ? view->currentIndex() : QModelIndex();
    // An index of another model, such as a proxy, must not be passed to m_model, so the search
    // then starts at the first cell as if there were no current one.
    if (index.model() != items)
        index = QModelIndex();
    bool includeCurrent = false;
    if (!index.isValid()) {
        if (!items || items->rowCount() == 0 || items->columnCount() == 0) {
            reportNotFound();
            return;
        }
        index = items->index(0, 0);
        // No search has rested on this first cell yet, so it is included; otherwise a match in it
        // would be passed over.
        includeCurrent = true;
    }
    // m_model cannot be null here: without it items is null, and the branch above has returned.
    m_query->scope().setPosition(m_model->audioFile(index), m_model->dataType(index));
    QObject found;
    SearchResultEntry *entry = forward ? m_query->findForward(includeCurrent, &found)
                                       : m_query->findBackward(includeCurrent, &found);
    if (entry)
        selectResults({entry});
    else
        reportNotFound();
}

// Replaces in the current cell, then searches on in either case. When replaceCurrent returns
// false, the operation is deleted and the call only moves to the next hit.
void SearchHandler::replace(bool forward)
{
    if (!m_query || m_query->state() != SearchQuery::ReplacementOnly)
        return;
    QTableView *view = tableView();
    const QModelIndex index = view ? view->currentIndex() : QModelIndex();
    // Only the cell the user has in front of them: when the current cell has no place in the
    // scope's grid, the cell the cursor rested on before is not replaced instead.
    if (index.isValid() && m_model && index.model() == m_model->itemModel()
        && m_query->scope().setPosition(m_model->audioFile(index), m_model->dataType(index)) >= 0) {
        ModelUpdateOperation *operation = newReplaceOperation(m_model);
        if (m_query->replaceCurrent(operation) && m_queue)
            m_queue->apply(operation);
        else
            delete operation;
    }
    // Reads m_query and the table's current index afresh, since applying the operation may have
    // changed them.
    findInScope(forward);
}

void SearchHandler::reportNotFound()
{
    QString text = textForId(NothingFoundTextId);
    argInPlace(text, findText());
    // Without a main window the failed search goes unreported.
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showInformation(upperCaseFirst(text));
}
