/*
 * Builds the log dock: a tool bar of actions above a table of the logger's messages. The level and
 * order actions lead to refresh(), which passes their checked states to the table, so the actions
 * themselves hold that choice. Saving and copying take their text from messagesText(), which reads
 * the logger and not the table, so filters, order and row limit don't touch them. Clearing and the
 * row limit act on the logger and the table directly, after a dialog has been answered.
 */
#include "app/shell/logdockwidget.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolBar>

#include "app/shell/appmainwindow.h"
#include "app/shell/shelltextids.h"
#include "libgui/icons/icons.h"
#include "libcore/io/paths.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/text/utf8textcodec.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logtablewidget.h"

namespace {
// Bounds only what the dialog accepts. It is no cap on the table, since the dialog also takes 0,
// which lifts the limit.
constexpr int MaximumRowCountLimit = 1000;

QAction *makeAction(const QIcon &icon, quint32 text, QObject *parent)
{
    return new QAction(icon, upperCaseFirst(textForId(text)), parent);
}
} // namespace

LogDockWidget::LogDockWidget(BufferedLogger *logger, QWidget *parent)
    : ExtDockWidget(parent),
      logger(logger)
{
    setWindowTitle(upperCaseFirst(textForId(LogDockTitleTextId)));
    setFeatures(DockWidgetClosable | DockWidgetMovable);
    static const QIcon titleIcon = loadIcon(QStringLiteral("list"));
    icon = titleIcon;
    // QMainWindow::saveState() and restoreState() tell docks apart by object name, so after a
    // renaming of the class a layout saved earlier no longer matches this dock.
    setObjectName(QString::fromLatin1(metaObject()->className()));

    // The static icons are loaded when the first dock is built and shared by later ones.
    static const QIcon errorIcon = standardMessageIcon(Error);
    static const QIcon warningIcon = standardMessageIcon(Warning);
    static const QIcon infoIcon = standardMessageIcon(Info);
    static const QIcon ascendingIcon = loadIcon(QStringLiteral("sortAscending"));
    static const QIcon descendingIcon = loadIcon(QStringLiteral("sortDescending"));
    static const QIcon saveIcon = loadIcon(QStringLiteral("save"));
    static const QIcon copyIcon = loadIcon(QStringLiteral("copy"));
    static const QIcon removeIcon = loadIcon(QStringLiteral("remove"));
    static const QIcon listIcon = loadIcon(QStringLiteral("list"));

    errorsAction = makeAction(errorIcon, LogErrorsTextId, this);
    warningsAction = makeAction(warningIcon, LogWarningsTextId, this);
    infosAction = makeAction(infoIcon, LogInfosTextId, this);
    // The connection is to triggered and not to toggled: setChecked() doesn't emit triggered, so
    // refresh() can't run from here, while logTable doesn't exist yet.
    for (QAction *action : {errorsAction, warningsAction, infosAction}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, &LogDockWidget::refresh);
    }
    // An action group is exclusive by default: checking one order unchecks the other. That is why
    // refresh() need only ask sortAscendingAction.
    auto *sortGroup = new QActionGroup(this);
    sortAscendingAction = makeAction(ascendingIcon, SortAscendingTextId, this);
    sortDescendingAction = makeAction(descendingIcon, SortDescendingTextId, this);
    for (QAction *action : {sortAscendingAction, sortDescendingAction}) {
        action->setCheckable(true);
        sortGroup->addAction(action);
        connect(action, &QAction::triggered, this, &LogDockWidget::refresh);
    }
    sortDescendingAction->setChecked(true);
    saveAction = makeAction(saveIcon, LogSaveTextId, this);
    connect(saveAction, &QAction::triggered, this, &LogDockWidget::onSave);
    copyAction = makeAction(copyIcon, LogCopyTextId, this);
    connect(copyAction, &QAction::triggered, this, &LogDockWidget::onCopy);
    clearAction = makeAction(removeIcon, LogClearTextId, this);
    connect(clearAction, &QAction::triggered, this, &LogDockWidget::onClear);
    rowCountLimitAction = makeAction(listIcon, LogRowLimitTextId, this);
    connect(rowCountLimitAction, &QAction::triggered, this, &LogDockWidget::onSetRowCountLimit);

    auto *stack = new QStackedWidget(this);
    stack->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setWidget(stack);
    innerWindow = new QMainWindow(stack);
    // A main window is always made a window of its own, whatever its flags: as that it
    // would stand apart from the dock and leave the dock empty.
    innerWindow->setWindowFlags(Qt::Widget);
    // A main window's own context menu can hide its tool bars. With this policy the inner window
    // leaves a right click to its parent instead.
    innerWindow->setContextMenuPolicy(Qt::NoContextMenu);
    stack->addWidget(innerWindow);

    auto *toolBar = new QToolBar(innerWindow);
    toolBar->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setMinimumWidth(150);
    toolBar->addActions({errorsAction, warningsAction, infosAction});
    toolBar->addSeparator();
    toolBar->addActions({sortAscendingAction, sortDescendingAction});
    toolBar->addSeparator();
    toolBar->addActions({saveAction, copyAction, clearAction});
    toolBar->addSeparator();
    toolBar->addAction(rowCountLimitAction);
    innerWindow->addToolBar(toolBar);

    logTable = new LogTableWidget(logger, innerWindow);
    logTable->setFrameStyle(QFrame::NoFrame);
    logTable->setSizeFollowsRows(false);
    logTable->setMaximumRowCount(rowCountLimit);
    innerWindow->setCentralWidget(logTable);
    // Needs both the actions and the table, so it comes last. The table starts with all three
    // levels shown, in descending order.
    refresh();
}

void LogDockWidget::setVisible(bool visible)
{
    // The base goes first, so that updateMainWindowActions() runs with the new visibility in
    // force.
    ExtDockWidget::setVisible(visible);
    updateMainWindowActions();
}

void LogDockWidget::refresh()
{
    logTable->setLevelShown(Error, errorsAction->isChecked());
    logTable->setLevelShown(Warning, warningsAction->isChecked());
    logTable->setLevelShown(Info, infosAction->isChecked());
    logTable->setSortOrder(sortAscendingAction->isChecked() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString LogDockWidget::messagesText() const
{
    // Each message is followed by a line end, the last one too, so two messages give two complete
    // lines. An empty log gives an empty string.
    QString text;
    const QString lineEnd = lineEndingString(LineEnding::Native);
    for (const LogMessage &message : logger->messages())
        text += formatLogLine(message, true, true, true) + lineEnd;
    return text;
}

void LogDockWidget::onSave()
{
    QString path = QFileDialog::getSaveFileName(
        this, upperCaseFirst(textForId(LogSaveCaptionTextId)), QString(),
        upperCaseFirst(textForId(LogTextFilesTextId) + QStringLiteral(" (*.txt)")));
    // A path such as C:\logs\run.txt goes on as C:/logs/run.txt. A cancelled dialog returns an
    // empty string, which has nothing to replace and ends the save at the check below.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = withoutTrailingSlash(path);
    if (path.isEmpty())
        return;
    // Created before the write and outside the try block, so that the handler can still hand it to
    // the dialog. The exception itself is not read.
    BufferedLogger saveLogger;
    try {
        writeTextFile(path, messagesText(), Utf8TextCodec::instance());
    } catch (const Exception &) {
        showLogMessageDialog(&saveLogger, this);
    }
}

void LogDockWidget::onCopy()
{
    // This mode is the one an ordinary paste reads; the mouse selection of X11 stays as it is.
    QApplication::clipboard()->setText(messagesText(), QClipboard::Clipboard);
}

void LogDockWidget::onClear()
{
    // Yes is the default button, so Enter clears the log. Escape or closing the box counts as No.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, window()->windowTitle(), upperCaseFirst(textForId(LogClearQuestionTextId)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The logger is emptied first, so that the table finds nothing left to show. The refresh()
    // called here is the table's own, not the slot of this class, which passes on only levels and
    // order.
    logger->clear();
    logTable->refresh();
}

void LogDockWidget::onSetRowCountLimit()
{
    bool ok = false;
    // The returned number can't tell a cancel from an answer, as 0 is a valid limit and the old
    // value may be confirmed unchanged; only ok can.
    const int value = QInputDialog::getInt(this, rowCountLimitAction->text(),
                                           upperCaseFirst(textForId(LogRowLimitLabelTextId)), rowCountLimit,
                                           0, MaximumRowCountLimit, 1, &ok);
    if (!ok)
        return;
    // Kept as the value the next dialog starts from; the table has to be told separately.
    rowCountLimit = value;
    logTable->setMaximumRowCount(value);
}
