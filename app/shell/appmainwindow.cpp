#include "app/shell/appmainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "app/artwork/artworktageditorwidget.h"
#include "app/commands/commandtrees.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/browsingnode.h"
#include "app/model/audiofileloading.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operation.h"
#include "libtagging/model/audiotag.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchresult.h"
#include "app/shell/application.h"
#include "app/shell/audiofiletabledelegate.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/tageditordockwidget.h"
#include "app/shell/windowkeyboard.h"
#include "app/shell/windowmanagerclosefilter.h"
#include "app/tageditors/tageditorwidget.h"
#include "app/tageditors/tageditorwidgeteventfilter.h"
#include "app/shell/shelltextids.h"
#include "app/tagscript/scriptvariables.h"
#include "libcore/text/counttext.h"
#include "libcore/image/codedimage.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/layout/layoututil.h"
#include "libgui/widgets/boundedscrollarea.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/progress/leftwork.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/texttable.h"
#include "libcore/util/base64.h"
#include "libgui/actions/actiontree.h"
#include "libgui/dialogs/messageboxmnemonics.h"
#include "libgui/ribbon/ribbonbar.h"

namespace {
AppMainWindow *g_window = nullptr;
bool g_setUpStarted = false;
// The docks skipped a selection while the edits of fields the user left were applied.
bool g_docksBehind = false;

void loadDocks(AppMainWindow *window)
{
    window->multiTagEditorDock()->setSelection(*window->selection());
    if (TagEditorDockWidget *artwork = window->artworkDock())
        artwork->setSelection(*window->selection());
}

// Applies what the user typed and has not applied yet, in the table's cell editor or in a
// dock, as leaving it would: every command and the close question go through here. False
// when an editor holds a value it cannot take, which it explains: the command or the close
// does not go on, so that the value typed is neither lost nor left behind unsaid.
bool commitPendingEdits(const AudioFileTableView *table)
{
    // The cell editor first: an edit applied from a dock would load the cell's value into it
    // over what was typed.
    if (auto *delegate = table ? dynamic_cast<AudioFileTableDelegate *>(table->itemDelegate()) : nullptr) {
        if (!delegate->commitOpenEditor())
            return false;
    }
    return TagEditorWidgetEventFilter::instance()->applyCurrentEdit();
}
} // namespace

AppMainWindow *AppMainWindow::instance()
{
    if (!g_window)
        g_window = new AppMainWindow();
    if (!g_setUpStarted) {
        // Raised first: what set-up calls may ask for the window under construction.
        g_setUpStarted = true;
        g_window->setUp();
    }
    return g_window;
}

AppMainWindow *AppMainWindow::existingInstance()
{
    return g_window;
}

AppMainWindow::AppMainWindow()
    : QMainWindow(nullptr, {})
{
    setWindowTitleAndIcon();
    IAppMainWindow::setInstance(this);
    MessageBoxMnemonics::install();
    // The window manager's close button during a save reaches closeEvent as well, and so do
    // the Quit keys pressed in the save's progress.
    new WindowManagerCloseFilter(this, [] { return isSaving() || runningProgressDialog(); });
    ProgressDialog::setQuitRequest([this] { close(); });
}

void AppMainWindow::setWindowTitleAndIcon()
{
    setWindowTitle(QApplication::applicationName());
    setWindowIcon(QApplication::windowIcon());
}

void AppMainWindow::setUp()
{
    createModels();
    createServices();
    createGui();
    // A first start shows the default layout without the log; later starts bring back the
    // layout stored at the last close.
    if (SettingsStore::boolValue(QStringLiteral("firstStart")))
        m_logDock->setVisible(false);
    else
        restoreWindowState();
    onSettingsChanged();
    onSelectionUpdated();
    onOperationQueueChanged();
}

void AppMainWindow::restoreWindowState()
{
    const QByteArray state = fromBase64Url(SettingsStore::value(QStringLiteral("appMainWindow/windowState")));
    if (!state.isEmpty())
        restoreState(state, WindowStateVersion);
}

void AppMainWindow::createModels()
{
    auto *data = new AudioFileModelData(this);
    auto *tableModel = new AudioFileModel(data, this);
    auto *proxy = new AudioFileProxyModel(tableModel, this);
    m_model = proxy;
    connect(proxy, &AudioFileProxyModel::selectionUpdated, this, &AppMainWindow::onSelectionUpdated);
    connect(data, &AudioFileModelData::audioFileLoaded, this, [this] { m_filesLoaded = true; });
    connect(proxy, &AudioFileProxyModel::selectionUpdated, this, &AppMainWindow::focusTableAfterLoad);
    m_selection = AudioFileSelection(m_model);
}

void AppMainWindow::createServices()
{
    m_logger = new BufferedLogger(this);
    // The log dock shows the whole run, what work left behind a Cancel logs late included.
    m_logger->setTakesLateMessages(true);
    m_operationQueue = new OperationQueue(this);
    connect(m_operationQueue, &OperationQueue::changed, this, &AppMainWindow::onOperationQueueChanged);
    m_searchHandler = new SearchHandler(m_model, m_operationQueue, this);
    connect(m_searchHandler, &SearchHandler::queryChanged, this, &AppMainWindow::onSearchQueryChanged);
    m_modifiedSelectionTracker = new ModifiedSelectionTracker(m_model, m_operationQueue, this);
    connect(m_modifiedSelectionTracker, &ModifiedSelectionTracker::modifiedSelectionChanged, this,
            &AppMainWindow::onModifiedSelectionChanged);
}

void AppMainWindow::createGui()
{
    createDocks();
    createTableView();
    createFindReplaceDialog();
    createActionTree();
    createCommandBars();
    createStatusBar();
    m_windowKeyboard = new WindowKeyboard(this);
}

void AppMainWindow::createDocks()
{
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    m_multiTagEditorDock = new MultiTagEditorDockWidget(m_operationQueue, this);
    addDockWidget(Qt::LeftDockWidgetArea, m_multiTagEditorDock);
    m_displayFilterDock = new DisplayFilterDockWidget(this);
    m_displayFilterDock->addBrowsable(m_model->modelData());
    m_displayFilterDock->updateTree();
    m_displayFilterDock->setPath({AudioFileModelData::rootName()});
    addDockWidget(Qt::LeftDockWidgetArea, m_displayFilterDock);
    // The artwork dock needs the artwork editor; without it there is no dock to show.
    if (TagEditorWidget::hasEditor(TagItemType::Artwork, TagEditorWidget::SingleValueMode)) {
        m_artworkDock = new TagEditorDockWidget(TagItemType::Artwork, m_operationQueue, this);
        addDockWidget(Qt::LeftDockWidgetArea, m_artworkDock);
    }
    tabifyDockWidget(m_multiTagEditorDock, m_displayFilterDock);
    m_multiTagEditorDock->raise();
    // The tag editors keep the items of the selected files' tags: they let go of them when a
    // file is deleted or its tag replaced (the replaced one goes to the operation, which may
    // be deleted soon after), not only when the selection that follows arrives.
    connect(m_model->modelData(), &AudioFileModelData::audioFileAboutToBeDeleted, this,
            &AppMainWindow::releaseTagEditorItems);
    connect(m_model->modelData(), &AudioFileModelData::combinedTagsAboutToBeReplaced, this,
            &AppMainWindow::releaseReplacedTagEditorItems);
    // The selection the docks skipped while the fields left were applied one by one.
    connect(TagEditorWidgetEventFilter::instance(), &TagEditorWidgetEventFilter::leftEditorsFinished, this,
            [this] {
                if (std::exchange(g_docksBehind, false))
                    loadDocks(this);
            });

    m_findReplaceDock = new FindReplaceDockWidget(m_searchHandler, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_findReplaceDock);
    m_logDock = new LogDockWidget(m_logger, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_logDock);
    tabifyDockWidget(m_findReplaceDock, m_logDock);
    m_findReplaceDock->raise();
    for (QDockWidget *dock : findChildren<QDockWidget *>())
        m_dockMinimums.insert(dock, dock->minimumSize());
}

void AppMainWindow::releaseTagEditorItems(AudioFile *file)
{
    // Files outside the selection are none of the docks' business: emptying the docks for
    // them (the files of an undone load, deleted when a later change drops the undo step that
    // held them) would leave the docks blank over a selection no update follows.
    if (!m_selection.dataTypesByFile().contains(file))
        return;
    const AudioFileSelection none(m_model);
    m_multiTagEditorDock->setSelection(none);
    if (m_artworkDock)
        m_artworkDock->setSelection(none);
}

void AppMainWindow::releaseReplacedTagEditorItems(const QList<AudioFile *> &files,
                                                  const QList<ModelDataType> &dataTypes)
{
    const auto &selected = m_selection.dataTypesByFile();
    if (std::none_of(files.cbegin(), files.cend(), [&](AudioFile *file) { return selected.contains(file); }))
        return;
    // Editors of the fields the update leaves as they were keep their load: an undo of the
    // album of thousands of files reads them again for one editor, not for every one.
    QSet<int> itemTypes;
    for (const ModelDataType &dataType : dataTypes) {
        if (dataType.isTagItem())
            itemTypes.insert(dataType.id);
    }
    m_multiTagEditorDock->releaseItems(itemTypes);
    if (m_artworkDock)
        m_artworkDock->releaseItems(itemTypes);
}

void AppMainWindow::createTableView()
{
    m_tableView = new AudioFileTableView(m_operationQueue, m_model, this);
    // The table is the window's purpose: when the window shrinks, the docks give way before
    // it shows fewer than a handful of rows.
    m_tableView->setMinimumHeight(m_tableView->horizontalHeader()->sizeHint().height()
                                  + 8 * m_tableView->verticalHeader()->defaultSectionSize());
    setCentralWidget(m_tableView);
    connect(m_tableView, &AudioFileTableView::selectionChanged, this, &AppMainWindow::onSelectionUpdated,
            Qt::QueuedConnection);
    connect(m_tableView, &AudioFileTableView::dragAndDrop, this, &AppMainWindow::onDragAndDrop);
}

void AppMainWindow::createFindReplaceDialog()
{
    // Created hidden; the find and replace commands show it. It follows the query (the
    // dock's Stop drops it) and, through onSelectionUpdated, the selection.
    m_findReplaceDialog = new FindReplaceDialog(m_model, m_searchHandler, this);
    connect(m_searchHandler, &SearchHandler::queryChanged, m_findReplaceDialog,
            &FindReplaceDialog::updateGui);
}

void AppMainWindow::showFindReplaceDock()
{
    m_findReplaceDock->setVisible(true);
    m_findReplaceDock->raise();
}

void AppMainWindow::createActionTree()
{
    m_actionTree = new ActionTree(QString(), this);
    ActionTree::setBeforeCommand([this] { return commitPendingEdits(m_tableView); });
    // The artwork commands act on the artwork dock's editor, which follows the selection
    // whether the dock is shown or not: they work from the menu or ribbon with the dock closed.
    ActionTree *artworkTree = nullptr;
    if (m_artworkDock) {
        if (auto *editor = qobject_cast<ArtworkTagEditorWidget *>(m_artworkDock->editor()))
            artworkTree = editor->actionTree();
    }
    addCommandTrees(m_actionTree, this, artworkTree);
}

void AppMainWindow::createCommandBars()
{
    if (SettingsStore::boolValue(QStringLiteral("appMainWindow/useRibbonBar"))) {
        createRibbon();
        m_classicMenuBar = nullptr;
        m_toolBars.clear();
    } else {
        m_ribbonBar = nullptr;
        createMenuBar();
        createToolBars();
    }
}

void AppMainWindow::createMenuBar()
{
    m_classicMenuBar = m_actionTree->createMenuBar(this);
    setMenuBar(m_classicMenuBar);
}

void AppMainWindow::createToolBars()
{
    m_toolBars = m_actionTree->createToolBars(defaultIconSize(), this);
    for (QToolBar *bar : std::as_const(m_toolBars))
        addToolBar(Qt::TopToolBarArea, bar);
}

void AppMainWindow::createRibbon()
{
    m_ribbonBar = m_actionTree->createRibbonBar(this);
    addQuickAccessCommands(m_ribbonBar);
    setMenuWidget(m_ribbonBar);
}

void AppMainWindow::createStatusBar()
{
    setStatusBar(new QStatusBar(this));
    // A permanent widget: the status tips of menus and buttons replace the bar's message,
    // and the count would be gone until the selection changes.
    m_selectionCountLabel = new QLabel(statusBar());
    m_selectionCountLabel->setObjectName(QStringLiteral("selectionCount"));
    // A filter chosen in the browse dock stays in force while the dock is closed or behind
    // another tab: the count of the files shown says so beside the selection count.
    m_displayFilterLabel = new QLabel(statusBar());
    m_displayFilterLabel->setTextFormat(Qt::PlainText);
    m_displayFilterLabel->setObjectName(QStringLiteral("displayFilter"));
    m_showAllFilesButton = new QToolButton(statusBar());
    m_showAllFilesButton->setObjectName(QStringLiteral("showAllFiles"));
    m_showAllFilesButton->setText(upperCaseFirst(textForId(ShowAllFilesTextId)));
    m_showAllFilesButton->setAutoRaise(true);
    m_showAllFilesButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_showAllFilesButton, &QToolButton::clicked, this, &AppMainWindow::showAllFiles);
    statusBar()->addPermanentWidget(m_displayFilterLabel);
    statusBar()->addPermanentWidget(m_showAllFilesButton);
    statusBar()->addPermanentWidget(m_selectionCountLabel);
    AudioFileModelData *data = m_model->modelData();
    connect(data, &AudioFileModelData::displayedFilesChanged, this,
            &AppMainWindow::updateDisplayFilterStatus);
    connect(data, &AudioFileModelData::pathChanged, this, &AppMainWindow::updateDisplayFilterStatus);
    connect(data, &AudioFileModelData::dataChanged, this, &AppMainWindow::updateDisplayFilterStatus);
    updateDisplayFilterStatus();
}

void AppMainWindow::updateDisplayFilterStatus()
{
    if (!m_displayFilterLabel)
        return;
    AudioFileModelData *data = m_model->modelData();
    const QStringList path = data->path();
    const QList<BrowsingNode *> roots = data->rootNodes();
    BrowsingNode *node = !path.isEmpty() && !roots.isEmpty() && path.first() == roots.first()->name()
        ? roots.first()->descendant(path.mid(1))
        : nullptr;
    const qsizetype loaded = data->loadedFiles().size();
    const qsizetype shown = data->displayedFiles().size();
    // A node that holds every loaded file (all of them loose tracks, say) narrows nothing.
    if (shown >= loaded) {
        // A button that disappears under the keyboard leaves the focus nowhere.
        if (m_showAllFilesButton->hasFocus() && m_tableView)
            m_tableView->setFocus(Qt::OtherFocusReason);
        m_displayFilterLabel->hide();
        m_showAllFilesButton->hide();
        return;
    }
    QString text = node
        ? textForCount(loaded, DisplayFilterShownOneTextId, DisplayFilterShownTextId)
        : textForCount(loaded, DisplayFilterShownUnnamedOneTextId, DisplayFilterShownUnnamedTextId);
    argInPlace(text, QString::number(shown));
    argInPlace(text, QString::number(loaded));
    if (node)
        argInPlace(text, node->displayText());
    m_displayFilterLabel->setText(upperCaseFirst(text));
    m_displayFilterLabel->show();
    m_showAllFilesButton->show();
}

void AppMainWindow::showAllFiles()
{
    AudioFileModelData *data = m_model->modelData();
    const bool hadFocus = m_showAllFilesButton && m_showAllFilesButton->hasFocus();
    data->setPath({AudioFileModelData::rootName()});
    if (hadFocus && m_tableView)
        m_tableView->setFocus(Qt::OtherFocusReason);
}

QString AppMainWindow::settingsFilePath() const
{
    return ::settingsFilePath();
}

void AppMainWindow::setBusyCursor(bool busy)
{
    if (busy) {
        if (m_busyCursorDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyCursorDepth > 0 && --m_busyCursorDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

QMessageBox::StandardButton AppMainWindow::askQuestion(const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(this, windowTitle(), literalText(text), buttons, defaultButton);
}

void AppMainWindow::onSelectionUpdated()
{
    // What the user typed into a dock goes to the files it was typed for, before the docks
    // load the new ones.
    TagEditorWidgetEventFilter *filter = TagEditorWidgetEventFilter::instance();
    filter->finishLeftEditors();
    if (!m_tableView)
        return;
    m_selection = m_model->cellSelection(m_tableView->normalizedSelection());
    m_actionTree->updateActions();
    updateStatusBar();
    // While the edits of several fields the user left are applied one after the other, the
    // docks load after the last: a load in between would drop what the others still hold.
    g_docksBehind = filter->isFinishingLeftEditors();
    if (!g_docksBehind)
        loadDocks(this);
    m_findReplaceDialog->updateGui();
}

void AppMainWindow::focusTableAfterLoad()
{
    if (!m_filesLoaded || !m_tableView)
        return;
    m_filesLoaded = false;
    // The first of the new files' cells becomes current, so that F2 and the arrow keys start
    // there; the focus would otherwise stay wherever the file dialog left it (a dock).
    const QItemSelection selection = m_tableView->normalizedSelection();
    const QModelIndex current = m_tableView->currentIndex();
    if (!current.isValid() || !selection.contains(current)) {
        if (const QModelIndex first = firstSelectedCell(selection); first.isValid())
            m_tableView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
    m_tableView->setFocus(Qt::OtherFocusReason);
}

void AppMainWindow::updateStatusBar()
{
    if (!m_selectionCountLabel)
        return;
    // Every file has a row: no list of thousands of files for their count.
    const int files = m_model->itemModel()->rowCount();
    QString text = textForCount(files, StatusBarOneTextId, StatusBarTextId);
    argInPlace(text, QString::number(selectionFileCount()));
    argInPlace(text, QString::number(files));
    m_selectionCountLabel->setText(upperCaseFirst(text));
}

void AppMainWindow::onDragAndDrop(const QStringList &paths, const QList<QByteArray> &undecodablePaths)
{
    openPaths(paths, true, undecodablePaths);
}

void AppMainWindow::onOperationQueueChanged()
{
    if (m_actionTree)
        m_actionTree->updateActions();
    m_model->modelData()->releaseUnusedAudioFiles(m_operationQueue);
    CodedImage::releaseUnusedData();
}

void AppMainWindow::onSearchQueryChanged()
{
    SearchResult *result = m_searchHandler->result();
    highlightCells(HighlightKind::SearchResultHighlight,
                   result ? result->cells() : AudioFileSelection(m_model));
}

void AppMainWindow::onModifiedSelectionChanged()
{
    highlightCells(HighlightKind::ModifiedHighlight, m_modifiedSelectionTracker->modifiedSelection());
}

void AppMainWindow::highlightCells(int kind, const AudioFileSelection &cells)
{
    if (auto *proxy = qobject_cast<AudioFileProxyModel *>(m_model->itemModel()))
        proxy->highlightCells(kind, cells);
    else
        m_model->setHighlightedCells(kind, m_model->itemSelection(cells));
}

void AppMainWindow::onSettingsChanged()
{
    const bool useRibbon = SettingsStore::boolValue(QStringLiteral("appMainWindow/useRibbonBar"));
    if ((m_ribbonBar != nullptr) != useRibbon) {
        // The new bars are measured before the window takes their size (fitToScreen).
        if (isVisible())
            setMinimumSize(1, 1);
        setMenuWidget(nullptr);
        m_ribbonBar = nullptr;
        m_classicMenuBar = nullptr;
        for (QToolBar *bar : std::as_const(m_toolBars)) {
            removeToolBar(bar);
            delete bar;
        }
        m_toolBars.clear();
        createCommandBars();
    }
    const QString key = QStringLiteral("appMainWindow/columns/column");
    const int count = SettingsStore::count(key);
    QList<ModelDataType> columns;
    for (int i = 0; i < count; ++i)
        columns.append(variableNames().value(SettingsStore::value(key, i).trimmed().toLower()));
    m_model->setDataTypes(columns);
    // The highlight colours are read while painting.
    if (m_tableView)
        m_tableView->viewport()->update();
    // The ribbon and the menus with tool bars take different heights.
    if (isVisible())
        fitToScreen();
}

void AppMainWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        fitToScreen();
        QMainWindow::setVisible(visible);
        if (QWindow *handle = windowHandle())
            connect(handle, &QWindow::screenChanged, this, &AppMainWindow::fitToScreen, Qt::UniqueConnection);
        return;
    }
    QMainWindow::setVisible(visible);
}

// The docks' minimum sizes were made for larger screens and smaller fonts: where the window
// could not become as small as the screen, the scrolling parts of its docks (the artwork
// editor, the find results) give way, the tallest first, so that maximised it shows the
// status bar and every dock's bottom.
void AppMainWindow::fitToScreen()
{
    if (m_fitting)
        return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    QList<BoundedScrollArea *> areas;
    for (BoundedScrollArea *area : findChildren<BoundedScrollArea *>()) {
        if (area->window() == this && m_dockMinimums.contains(area->parentWidget()))
            areas.append(area);
    }
    const auto settle = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layout()->invalidate();
        layout()->activate();
    };
    const auto limit = [this](BoundedScrollArea *area, int height) {
        area->setLimit(QSize(QWIDGETSIZE_MAX, height));
        // A dock keeps the largest minimum size its content ever had: it starts again from
        // the one it was made with.
        area->parentWidget()->setMinimumSize(m_dockMinimums.value(area->parentWidget()));
    };
    // Measured at their full size, the docks must not make the window grow past the screen.
    setMinimumSize(1, 1);
    for (BoundedScrollArea *area : std::as_const(areas))
        limit(area, QWIDGETSIZE_MAX);
    settle();
    const int room = availableWindowSize(this).height();
    std::sort(areas.begin(), areas.end(), [](const BoundedScrollArea *a, const BoundedScrollArea *b) {
        return a->minimumSizeHint().height() > b->minimumSizeHint().height();
    });
    // A cut may leave a little over where the parts beside it count too: another round.
    for (int round = 0; round < 3 && room > 0; ++round) {
        bool cut = false;
        for (BoundedScrollArea *area : std::as_const(areas)) {
            const int before = minimumSizeHint().height();
            const int excess = before - room;
            if (excess <= 0)
                break;
            // A few lines stay, to scroll through.
            const int floor = 4 * area->fontMetrics().height();
            const int height = area->minimumSizeHint().height();
            if (height <= floor)
                continue;
            const int previous = area->limit().height();
            limit(area, qMax(floor, height - excess));
            settle();
            // A dock beside the part that sets the window's height gains nothing by scrolling.
            if (minimumSizeHint().height() >= before) {
                limit(area, previous);
                settle();
            } else {
                cut = true;
            }
        }
        if (!cut)
            break;
    }
    // The minimum is the layout's again.
    setMinimumSize(0, 0);
    settle();
    // The dock areas keep the heights their docks had: a dock that now scrolls is given the
    // height it asks for, so that the one beside it makes room.
    QList<QDockWidget *> cut;
    QList<int> heights;
    for (BoundedScrollArea *area : std::as_const(areas)) {
        auto *dock = static_cast<QDockWidget *>(area->parentWidget());
        if (area->limit().height() < QWIDGETSIZE_MAX && dock->isVisible() && !dock->isFloating()) {
            cut.append(dock);
            heights.append(dock->minimumSizeHint().height());
        }
    }
    if (!cut.isEmpty())
        resizeDocks(cut, heights, Qt::Vertical);
    m_fittedHeights = {minimumSizeHint().height(), room};
    // A maximised window that grew past the screen meanwhile (new command bars, a dock's new
    // content) comes back within it.
    const QSize fitting = availableWindowSize(this);
    if (isVisible() && isMaximized() && fitting.isValid()
        && (width() > fitting.width() || height() > fitting.height()))
        resize(size().boundedTo(fitting).expandedTo(minimumSize()));
}

bool AppMainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // A dock whose content grew (the editors of a new selection) may have made the window
    // taller than the screen again.
    if (event->type() == QEvent::LayoutRequest && isVisible() && !m_fitting) {
        // Once for each new minimum: one the docks cannot scroll away is left as it is.
        const std::pair<int, int> now{minimumSizeHint().height(), availableWindowSize(this).height()};
        if (now.first > now.second && now != m_fittedHeights)
            fitToScreen();
    }
    return handled;
}

void AppMainWindow::closeEvent(QCloseEvent *event)
{
    // A save going on would otherwise meet the question about its own files and a second save
    // of them; closing under it would leave them half done.
    if (isSaving() || runningProgressDialog()) {
        event->ignore();
        closeAfterWork();
        return;
    }
    m_quitLeavingWork.clear();
    // What the user typed and has not applied yet is one of the changes asked about.
    if (!commitPendingEdits(m_tableView)) {
        event->ignore();
        return;
    }
    // Work that a Cancel left running may still change files; waited for, what it made is in
    // the table before the question about unsaved changes.
    if (!waitForLeftWork()) {
        event->ignore();
        return;
    }
    const QSet<AudioFile *> loaded = m_model->modelData()->loadedFiles();
    QList<AudioFile *> unsaved;
    const AudioFileSelection modifiedCells = m_modifiedSelectionTracker->modifiedSelection();
    const auto &modified = modifiedCells.dataTypesByFile();
    for (auto it = modified.cbegin(); it != modified.cend(); ++it) {
        if (loaded.contains(it.key()))
            unsaved.append(it.key());
    }
    std::sort(unsaved.begin(), unsaved.end(), audioFilePathLessThan);
    if (!unsaved.isEmpty()) {
        QString text = textForCount(unsaved.size(), CloseQuestionOneTextId, CloseQuestionTextId);
        argInPlace(text, QString::number(unsaved.size()));
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, windowTitle(), upperCaseFirst(text),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) {
            if (!saveAudioFiles(unsaved, false)) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
    }
    SettingsStore::setValue(QStringLiteral("appMainWindow/windowState"),
                            toBase64String(saveState(WindowStateVersion)));
    // Named at the next start: what the work left running was doing may be half done. Only a
    // close that goes on notes it; one the user took back leaves nothing for the next start.
    SettingsStore::remove(LeftWorkSettingsKey);
    if (!m_quitLeavingWork.isEmpty()) {
        QStringList natives;
        for (int i = 0; i < m_quitLeavingWork.size(); ++i) {
            SettingsStore::setValue(LeftWorkSettingsKey, m_quitLeavingWork.at(i), i);
            natives.append(QDir::toNativeSeparators(m_quitLeavingWork.at(i)));
        }
        Logger::warning(LeftWorkQuitLoggedTextId,
                        {natives.size(), joinedWithin(natives, LogMessage::MaxArgumentLength)});
    }
    try {
        SettingsStore::saveFile(::settingsFilePath());
    } catch (const Exception &) {
        Logger::error(CloseSaveSettingsFailedTextId);
    }
    QMainWindow::closeEvent(event);
}

bool AppMainWindow::waitForLeftWork()
{
    QStringList paths = LeftWork::paths();
    if (paths.isEmpty())
        return true;
    QStringList names;
    for (const QString &path : std::as_const(paths))
        names.append(visiblePath(path));
    QString text = textForCount(paths.size(), LeftWorkQuestionOneTextId, LeftWorkQuestionTextId);
    text = fillPlaceholders(text, {QString::number(paths.size()), joinedWithin(names, LogMessage::MaxArgumentLength)});
    QMessageBox question(QMessageBox::Question, windowTitle(), literalText(upperCaseFirst(text)), QMessageBox::NoButton,
                         this);
    QPushButton *wait = question.addButton(upperCaseFirst(textForId(LeftWorkWaitTextId)), QMessageBox::AcceptRole);
    QPushButton *quit = question.addButton(upperCaseFirst(textForId(LeftWorkQuitTextId)), QMessageBox::DestructiveRole);
    question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(wait);
    question.exec();
    if (question.clickedButton() == quit) {
        m_quitLeavingWork = paths;
        return true;
    }
    if (question.clickedButton() != wait)
        return false;
    // Until every such work has ended and the window has taken what it made, or a Cancel.
    LinearProgressObject waiting;
    waiting.setStatusText(upperCaseFirst(fillPlaceholders(
        textForCount(paths.size(), LeftWorkWaitingOneTextId, LeftWorkWaitingTextId), {QString::number(paths.size())})));
    QTimer poll;
    connect(&poll, &QTimer::timeout, &waiting, [&waiting] {
        if (LeftWork::paths().isEmpty())
            waiting.finish();
    });
    poll.start(100);
    runProgressDialog(&waiting, false, this);
    return waiting.isFinished();
}

void AppMainWindow::closeAfterWork()
{
    if (ProgressDialog *progress = runningProgressDialog())
        progress->setNote(upperCaseFirst(textForId(CloseAfterWorkTextId)));
    if (m_closeAfterWork)
        return;
    m_closeAfterWork = new QTimer(this);
    m_closeAfterWork->setInterval(100);
    connect(m_closeAfterWork, &QTimer::timeout, this, [this] {
        // The report of a save that failed comes first; closing asks about what it left unsaved.
        if (isSaving() || runningProgressDialog() || QApplication::activeModalWidget()
            || QApplication::activePopupWidget())
            return;
        delete std::exchange(m_closeAfterWork, nullptr);
        close();
    });
    m_closeAfterWork->start();
}

bool AppMainWindow::focusNextPrevChild(bool next)
{
    // Tab stays within the table's or a dock's part of the window, instead of wandering
    // through every hidden page and bar.
    if (m_windowKeyboard && m_windowKeyboard->focusNextInRegion(next))
        return true;
    return QMainWindow::focusNextPrevChild(next);
}

void updateMainWindowActions()
{
    AppMainWindow *window = AppMainWindow::existingInstance();
    if (window && window->actionTree())
        window->actionTree()->updateActions();
}
