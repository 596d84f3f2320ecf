/*
 * Shows a snapshot of a logger's messages as table rows. Setters store an option and call
 * refresh() at once, while the logger's changed signal goes through a timer first. refresh()
 * counts the rows, adjusts the items, fills them from the newest message backwards and then sizes
 * the columns. It ends by caching the size hint that sizeHint() returns, so layouts never cause a
 * measurement.
 */
#include "libgui/logviews/logtablewidget.h"

#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>

#include <utility>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"

namespace {

// Up to and including this many rows the heights follow the wrapped text. The default row limit of
// 250 stays below it, so it matters only once that limit is raised or lifted.
constexpr int MaximumWrappedRows = 1000;

} // namespace

QBrush logLevelBackground(int level)
{
    switch (level) {
    case Warning:
        return QBrush(QColor(254, 243, 218));
    case Error:
        return QBrush(QColor(254, 231, 224));
    default:
        return QBrush();
    }
}

LogTableWidget::LogTableWidget(BufferedLogger *logger, QWidget *parent)
    : ExtTableWidget(parent),
      logger(logger)
{
    // Without a logger the table stays empty, as refresh() then works on an empty list.
    if (logger)
        connect(logger, &BufferedLogger::changed, this, &LogTableWidget::onLoggerChanged);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(500);
    connect(&refreshTimer, &QTimer::timeout, this, &LogTableWidget::refresh);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setColumnCount(4);
    setHorizontalHeaderLabels(
        {upperCaseFirst(textForId(LogTableLevelTextId)), upperCaseFirst(textForId(LogTableCodeTextId)),
         upperCaseFirst(textForId(LogTableTimeTextId)), upperCaseFirst(textForId(LogTableMessageTextId))});
    refresh();
}

// Zero or a negative count lifts the limit.
void LogTableWidget::setMaximumRowCount(int count)
{
    if (count == maximumRowCount)
        return;
    maximumRowCount = count;
    refresh();
}

void LogTableWidget::setLevelShown(LogLevel level, bool shown)
{
    // Besides saving a rebuild, this keeps each level in the list at most once.
    if (shownLevels.contains(level) == shown)
        return;
    if (shown)
        shownLevels.append(level);
    else
        shownLevels.removeAll(level);
    refresh();
}

void LogTableWidget::setSortOrder(Qt::SortOrder order)
{
    if (order == sortOrder)
        return;
    sortOrder = order;
    refresh();
}

QSize LogTableWidget::sizeHint() const
{
    return cachedSizeHint;
}

void LogTableWidget::onLoggerChanged()
{
    // Starting a running timer restarts it: changes at 0, 300 and 600 ms give one refresh at 1100
    // ms.
    refreshTimer.start();
}

void LogTableWidget::refresh()
{
    // The pointer turns null when the logger is destroyed, and the next refresh then clears the
    // table.
    const QList<LogMessage> messages = logger ? logger->messages() : QList<LogMessage>();
    int rows = 0;
    for (const LogMessage &message : messages) {
        // Only the number of rows matters here; which messages fill them is decided by the
        // backward pass below.
        if (maximumRowCount > 0 && rows >= maximumRowCount)
            break;
        if (shownLevels.contains(message.level))
            ++rows;
    }
    const int oldRows = rowCount();
    setRowCount(rows);
    // Rows that remain keep their items and shrinking deletes the surplus ones, so only added rows
    // need new items. After this loop item() is non-null for every cell filled below.
    for (int r = oldRows; r < rows; ++r) {
        for (int c = 0; c < 4; ++c)
            setItem(r, c, new QTableWidgetItem());
    }

    const bool descending = sortOrder == Qt::DescendingOrder;
    int filled = 0;
    // Going from the newest message back means that a row limit drops the oldest ones, whatever
    // the sort order.
    for (auto it = messages.crbegin(); it != messages.crend() && filled < rows; ++it) {
        const LogMessage &message = *it;
        if (!shownLevels.contains(message.level))
            continue;
        // With 3 rows the newest message lands in row 0 when descending and in row 2 when
        // ascending, the next ones in rows 1 and 0.
        const int row = descending ? filled : rows - 1 - filled;
        ++filled;
        item(row, 0)->setData(Qt::DecorationRole, standardMessageIcon(message.level));
        // Hexadecimal, padded to eight digits: 255 shows as 000000ff.
        item(row, 1)->setText(QStringLiteral("%1").arg(message.code, 8, 16, QLatin1Char('0')));
        item(row, 2)->setText(QDateTime::fromMSecsSinceEpoch(message.time)
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")));
        item(row, 3)->setText(message.text());
        // Set for every level, since a reused item may still carry the colour of an earlier
        // warning or error.
        const QBrush background = logLevelBackground(message.level);
        for (int c = 0; c < 4; ++c)
            item(row, c)->setBackground(background);
    }

    int wanted = 0;
    if (wrapsMessages) {
        // The message column takes the width the others leave; asked for, it wants what the
        // longest message needs up to a line a reader takes in at once.
        for (int c = 0; c < 3; ++c) {
            resizeColumnToContents(c);
            wanted += columnWidth(c);
        }
        wanted += qMin(sizeHintForColumn(3), fontMetrics().averageCharWidth() * 80);
        // Each row measured for its wrapped text: in a report of thousands of messages that
        // would take seconds at every resize, so there each keeps one line.
        const bool measured = rows <= MaximumWrappedRows;
        setWordWrap(measured);
        verticalHeader()->setSectionResizeMode(measured ? QHeaderView::ResizeToContents
                                                        : QHeaderView::Interactive);
    } else {
        fitViewColumnsToContents(this);
        wanted = horizontalHeader()->length();
    }
    const QSize base = QAbstractScrollArea::sizeHint();
    // The 100 pixels leave room around the cells: a wanted width of 900 gives 1000, unless the
    // base is wider, and 1700 is held at 1600.
    const QSize hint = sizeFollowsRows
        ? QSize(qMin(qMax(base.width(), wanted + 100), 1600),
                qMin(qMax(base.height(), verticalHeader()->length() + 100), 1200))
        : base;
    // Stores the new hint and compares it with the previous one, so the layout is disturbed only
    // when the size really changed.
    if (hint == std::exchange(cachedSizeHint, hint))
        return;
    updateGeometry();
}

void LogTableWidget::setWrapsMessages(bool wraps)
{
    if (wraps == wrapsMessages)
        return;
    wrapsMessages = wraps;
    setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // A stretched last section keeps at least the width it had; a section of its own mode
    // Stretch takes just what the others leave.
    horizontalHeader()->setStretchLastSection(!wraps);
    horizontalHeader()->setSectionResizeMode(3, wraps ? QHeaderView::Stretch : QHeaderView::Interactive);
    // refresh() sets the row mode only while wrapping, so the way back has to be made here.
    if (!wraps)
        verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    refresh();
}

void LogTableWidget::setSizeFollowsRows(bool follows)
{
    if (follows == sizeFollowsRows)
        return;
    sizeFollowsRows = follows;
    refresh();
}
