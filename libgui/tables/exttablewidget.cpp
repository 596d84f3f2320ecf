/*
 * Sets up a row-selecting table and adds signals for the edit key and for a finished double click.
 * Both constructors go through setUp(), which also installs the table as event filter on its
 * viewport, where mouse events arrive. eventFilter() keeps doubleClickPending between events, and
 * each key or mouse event still goes on to QTableWidget.
 */
#include "libgui/tables/exttablewidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "libcore/platform/platformidentity.h"

bool isEditKey(int key)
{
    if (platformId() == PlatformMac)
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    return key == Qt::Key_F2;
}

ExtTableWidget::ExtTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setUp();
}

ExtTableWidget::ExtTableWidget(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    setUp();
}

void ExtTableWidget::setUp()
{
    doubleClickPending = false;
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setHighlightSections(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The style's smallest row height plus 4 pixels; with the Fixed mode above, the user cannot
    // drag it.
    rows->setDefaultSectionSize(rows->minimumSectionSize() + 4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table opens no cell editors by itself; an owner that wants them sets its own triggers
    // afterwards, as TableEditorWidget does.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->installEventFilter(this);
}

void ExtTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (isEditKey(event->key())) {
        const QModelIndex index = currentIndex();
        if (index.isValid()) {
            Q_EMIT cellEditKeyPressed(index.row(), index.column());
            // An empty cell without an item raises only the cell signal.
            if (QTableWidgetItem *it = item(index.row(), index.column()))
                Q_EMIT itemEditKeyPressed(it);
        }
    }
    QTableWidget::keyPressEvent(event);
}

bool ExtTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        const QEvent::Type type = event->type();
        // Tested before the flag is updated below, which would clear it on this very release.
        if (type == QEvent::MouseButtonRelease && doubleClickPending
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            const QModelIndex index = indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (index.isValid()) {
                Q_EMIT cellDoubleClickReleased(index.row(), index.column());
                if (QTableWidgetItem *it = item(index.row(), index.column()))
                    Q_EMIT itemDoubleClickReleased(it);
            }
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove) {
            // Only a left double click sets the flag; any other press, release or move clears it.
            // Press, release, double click, release therefore signals once, at the last release,
            // and a drag after the double click cancels it.
            doubleClickPending = type == QEvent::MouseButtonDblClick
                && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}
