/*
 * Builds the file store, its models, the undo queue, the search handler and the tracker, and
 * connects them to each other. A change of the queue releases unused files and image data, while
 * changes of the query or of the modified cells become highlights in the table model. Messages,
 * questions and hints end up in public lists instead of dialogs, for the owner to read.
 */
#include "app/shell/headlessmainwindow.h"

#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/operations/operation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchresult.h"
#include "libcore/image/codedimage.h"
#include "libcore/log/bufferedlogger.h"

// Members are initialised in the order of their declaration in the class, so m_proxy has to stay
// declared before m_selection, which is built on it.
HeadlessMainWindow::HeadlessMainWindow(QObject *parent)
    : QObject(parent),
      m_store(new AudioFileModelData(this)),
      m_tableModel(new AudioFileModel(m_store, this)),
      m_proxy(new AudioFileProxyModel(m_tableModel, this)),
      m_selection(m_proxy),
      m_queue(new OperationQueue(this))
{
    // The order of the main window: the queue's own listener first, then the search
    // handler, then the tracker.
    connect(m_queue, &OperationQueue::changed, this, &HeadlessMainWindow::onOperationQueueChanged);
    // Qt calls the slots of a signal in the order they were connected, so moving this construction
    // changes who hears of a queue change first.
    m_searchHandler = new SearchHandler(m_proxy, m_queue, this);
    connect(m_searchHandler, &SearchHandler::queryChanged, this, &HeadlessMainWindow::onQueryChanged);
    m_tracker = new ModifiedSelectionTracker(m_proxy, m_queue, this);
    connect(m_tracker, &ModifiedSelectionTracker::modifiedSelectionChanged, this,
            &HeadlessMainWindow::onModifiedSelectionChanged);
    // Registered last, when the services behind the getters exist.
    IAppMainWindow::setInstance(this);
}

HeadlessMainWindow::~HeadlessMainWindow()
{
    // Another instance may have been registered since; that one stays.
    if (IAppMainWindow::instance() == this)
        IAppMainWindow::setInstance(nullptr);
    // The operations and the tracker go before the store whose files they name.
    delete m_tracker;
    // Left to QObject, the children would be deleted in the order they were added, the store
    // first.
    delete m_searchHandler;
    delete m_queue;
}

IAudioFileModel *HeadlessMainWindow::model() const
{
    return m_proxy;
}

void HeadlessMainWindow::showLogMessages(BufferedLogger *logger)
{
    shownMessages.append(logger->messages());
}

void HeadlessMainWindow::showLateMessages(const BufferedLogger &logger)
{
    lateMessages.append(logger.messages());
}

QMessageBox::StandardButton HeadlessMainWindow::askQuestion(const QString &text,
                                                            QMessageBox::StandardButtons buttons,
                                                            QMessageBox::StandardButton defaultButton)
{
    questions.append(text);
    // An answer the question does not offer is passed over: Yes to a question with Ok and Cancel
    // gives the default button.
    if (answer != QMessageBox::NoButton && buttons.testFlag(answer))
        return answer;
    return defaultButton;
}

void HeadlessMainWindow::onOperationQueueChanged()
{
    m_store->releaseUnusedAudioFiles(m_queue);
    CodedImage::releaseUnusedData();
}

void HeadlessMainWindow::onModifiedSelectionChanged()
{
    m_tableModel->setHighlightedCells(HighlightKind::ModifiedHighlight,
                                      m_tableModel->itemSelection(m_tracker->modifiedSelection()));
}

void HeadlessMainWindow::onQueryChanged()
{
    SearchResult *result = m_searchHandler->result();
    // Without a result an empty selection is set, so the cells of the last search do not stay
    // marked.
    m_tableModel->setHighlightedCells(HighlightKind::SearchResultHighlight,
                                      result ? m_tableModel->itemSelection(result->cells())
                                             : QItemSelection());
}

void HeadlessMainWindow::showHint(const QString &text, const std::function<void(bool showAgain)> &answered)
{
    if (showsHints) {
        IAppMainWindow::showHint(text, answered);
        return;
    }
    hints.append(text);
    // Called before showHint returns. An empty std::function would throw when called, hence the
    // test.
    if (answered)
        answered(true);
}
