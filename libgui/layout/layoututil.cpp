/*
 * Collects helpers for layouts, item views, text and top-level windows; they keep no state between
 * calls. The layout functions walk nested layouts recursively and take the item count from
 * layoutItemCount(), which shields a main window's own layout. Row and column removal share one
 * routine that also handles spans. The window functions build on each other: the usable screen
 * area, less the frame margins, gives the largest window size, and the same area limits where a
 * window may stand.
 */
#include "libgui/layout/layoututil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSpacerItem>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include "libcore/text/codepoint.h"
#include "libcore/text/codepointiterator.h"

QSize minimumButtonSizeHint(const QAbstractButton *button)
{
    // A temporary button without text supplies the smallest width the style gives this kind, while
    // the height comes from the real button. Other button classes get a width of 0.
    int width = 0;
    if (qobject_cast<const QCheckBox *>(button))
        width = QCheckBox().minimumSizeHint().width();
    else if (qobject_cast<const QPushButton *>(button))
        width = QPushButton().minimumSizeHint().width();
    else if (qobject_cast<const QRadioButton *>(button))
        width = QRadioButton().minimumSizeHint().width();
    else if (qobject_cast<const QToolButton *>(button))
        width = QToolButton().minimumSizeHint().width();
    return QSize(width, button->sizeHint().height());
}

int layoutItemCount(const QLayout *layout)
{
    // The main window's layout is a private Qt class, so it can be recognised only by name.
    // Reporting no items keeps the recursive functions away from its toolbars, docks and central
    // widget.
    if (qstrcmp(layout->metaObject()->className(), "QMainWindowLayout") == 0)
        return 0;
    return layout->count();
}

void deleteLayoutItemWidgets(QLayoutItem *item)
{
    if (!item)
        return;
    // Only widgets are deleted here. The items and nested layouts remain for the caller to delete,
    // as removeGridCells() and clearLayout() do after taking the item out of its layout.
    if (QLayout *layout = item->layout()) {
        for (int i = 0; i < layoutItemCount(layout); ++i)
            deleteLayoutItemWidgets(layout->itemAt(i));
    }
    // An item without a widget returns null here, and deleting null does nothing.
    delete item->widget();
}

void removeGridCells(QGridLayout *grid, int row, int column, bool deleteWidgets)
{
    // Runs backwards because taking an item out shifts the indexes of those behind it.
    for (int i = grid->count() - 1; i >= 0; --i) {
        int r = 0, c = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &r, &c, &rowSpan, &columnSpan);
        // A negative row or column switches that test off. An item that merely spans the line is
        // removed whole: one starting at row 1 with a span of 2 goes when row 2 is removed, since
        // 2 < 1 + 2.
        const bool inRow = row >= 0 && row >= r && row < r + rowSpan;
        const bool inColumn = column >= 0 && column >= c && column < c + columnSpan;
        if (!inRow && !inColumn)
            continue;
        // takeAt() hands over ownership of the item. When widgets are kept, they stay with their
        // parent widget but are no longer laid out.
        QLayoutItem *item = grid->takeAt(i);
        if (deleteWidgets)
            deleteLayoutItemWidgets(item);
        delete item;
    }
}

void removeGridRow(QGridLayout *grid, int row, bool deleteWidgets)
{
    removeGridCells(grid, row, -1, deleteWidgets);
    // The grid keeps its row count and later rows do not move up, so a leftover minimum height or
    // stretch would still claim space for the empty row.
    grid->setRowMinimumHeight(row, 0);
    grid->setRowStretch(row, 0);
}

void removeGridColumn(QGridLayout *grid, int column, bool deleteWidgets)
{
    removeGridCells(grid, -1, column, deleteWidgets);
    grid->setColumnMinimumWidth(column, 0);
    grid->setColumnStretch(column, 0);
}

void invalidateLayoutTree(QLayout *layout)
{
    if (!layout)
        return;
    // Nested layouts are handled before the one that holds them, so the outer layout is activated
    // when its children's cached sizes have already been discarded.
    for (int i = 0; i < layoutItemCount(layout); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *nested = item->layout())
            invalidateLayoutTree(nested);
        else
            item->invalidate();
    }
    layout->invalidate();
    layout->activate();
}

QLayout *findLayoutContaining(const QWidget *widget, QLayout *layout)
{
    if (!widget || !layout)
        return nullptr;
    for (int i = 0; i < layoutItemCount(layout); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return layout;
        // The result is the innermost layout that holds the widget directly, not the one the
        // search started from. An item without a nested layout passes null and ends that branch.
        if (QLayout *found = findLayoutContaining(widget, item->layout()))
            return found;
    }
    return nullptr;
}

QLayout *parentLayoutOf(const QWidget *widget)
{
    // A widget without a parent, or whose parent has no layout, has no layout to find.
    if (!widget || !widget->parentWidget())
        return nullptr;
    return findLayoutContaining(widget, widget->parentWidget()->layout());
}

void addGridSpacer(QGridLayout *grid, bool horizontal)
{
    // QGridLayout reports one row and one column even when empty, so using the count alone would
    // put the first spacer at position 1 instead of 0.
    const bool empty = grid->count() == 0;
    if (horizontal)
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                      empty ? 0 : grid->columnCount());
    else
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      empty ? 0 : grid->rowCount(), 0);
}

void clearLayout(QLayout *layout, bool deleteWidgets)
{
    if (!layout)
        return;
    // Takes from the end so that the remaining indexes stay valid. A main window's layout reports
    // no items here and is left as it is.
    for (int i = layoutItemCount(layout) - 1; i >= 0; --i) {
        QLayoutItem *item = layout->takeAt(i);
        if (!item)
            continue;
        if (deleteWidgets)
            deleteLayoutItemWidgets(item);
        delete item;
    }
    // An emptied grid remembers its minimum sizes and stretches, which would distort whatever is
    // placed in it next.
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            grid->setRowMinimumHeight(r, 0);
            grid->setRowStretch(r, 0);
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            grid->setColumnMinimumWidth(c, 0);
            grid->setColumnStretch(c, 0);
        }
    }
}

QVBoxLayout *wrapInLayout(QWidget *widget)
{
    // The layout is returned without a parent; the caller has to install it on a widget or add it
    // to another layout.
    auto *layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return layout;
}

void refreshWidgetLayouts(QWidget *widget)
{
    if (!widget)
        return;
    // Inner widgets come first, so that their sizes are up to date when the layout around them is
    // calculated.
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            refreshWidgetLayouts(static_cast<QWidget *>(child));
    }
    if (widget->layout())
        invalidateLayoutTree(widget->layout());
    // Tells the layout this widget sits in that its size hint may have changed.
    widget->updateGeometry();
}

void setLayoutWidgetsEnabled(QLayout *layout, bool enabled)
{
    if (!layout)
        return;
    for (int i = 0; i < layoutItemCount(layout); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            w->setEnabled(enabled);
        else if (QLayout *nested = item->layout())
            setLayoutWidgetsEnabled(nested, enabled);
    }
}

void setWidgetConcealed(QWidget *widget, bool conceal)
{
    if (!widget || widget->isWindow())
        return;
    if (conceal) {
        // WA_DontShowOnScreen doubles as a mark that the widget was hidden before it was
        // concealed. Revealing such a widget only clears the mark and leaves it hidden, while one
        // hidden by this function is shown again. Calls must come in pairs, because a second
        // conceal finds the widget hidden and sets the mark too.
        if (widget->testAttribute(Qt::WA_WState_Hidden)) {
            widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        } else {
            widget->setAttribute(Qt::WA_WState_Visible, false);
            widget->setVisible(false);
        }
    } else if (widget->testAttribute(Qt::WA_DontShowOnScreen)) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    } else {
        widget->setVisible(true);
    }
}

QMargins layoutMargins()
{
    QStyle *style = QApplication::style();
    return QMargins(
        style->pixelMetric(QStyle::PM_LayoutLeftMargin), style->pixelMetric(QStyle::PM_LayoutTopMargin),
        style->pixelMetric(QStyle::PM_LayoutRightMargin), style->pixelMetric(QStyle::PM_LayoutBottomMargin));
}

QMargins radioButtonIndent()
{
    QStyle *style = QApplication::style();
    // The left margin is the distance from the button's edge to its label: a 16 pixel indicator
    // with 6 pixels of spacing gives 22.
    return QMargins(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                        + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                    0, 0, 0);
}

QMargins checkBoxIndent()
{
    QStyle *style = QApplication::style();
    return QMargins(style->pixelMetric(QStyle::PM_IndicatorWidth)
                        + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                    0, 0, 0);
}

void fitViewColumnsToContents(QWidget *view)
{
    if (!view)
        return;
    if (auto *table = qobject_cast<QTableView *>(view)) {
        QHeaderView *header = table->horizontalHeader();
        const bool stretch = header->stretchLastSection();
        // A stretched section would keep the viewport's width instead of its contents'.
        header->setStretchLastSection(false);
        table->resizeColumnsToContents();
        if (stretch) {
            // Visual positions are searched because moved columns can make the last one on screen
            // differ from the last logical one, and hidden columns are passed over. The column
            // found is set one pixel wider than its contents, 80 becoming 81, before stretching is
            // switched on again.
            for (int visual = header->count() - 1; visual >= 0; --visual) {
                const int logical = header->logicalIndex(visual);
                if (header->isSectionHidden(logical))
                    continue;
                table->setColumnWidth(logical, table->columnWidth(logical) + 1);
                break;
            }
            header->setStretchLastSection(true);
        }
    } else if (auto *tree = qobject_cast<QTreeView *>(view)) {
        tree->header()->resizeSections(QHeaderView::ResizeToContents);
    } else if (auto *header = qobject_cast<QHeaderView *>(view)) {
        header->resizeSections(QHeaderView::ResizeToContents);
    }
}

namespace {

bool isInWidgetChain(const QWidget *target, const QWidget *widget, QSet<const QWidget *> &visited)
{
    // Follows the focus proxies from the widget and, for each widget met, its parents with their
    // proxies. If A has parent B and B has focus proxy C, the search from A meets A, B and then C.
    for (const QWidget *current = widget; current; current = current->focusProxy()) {
        // A widget met before has been searched or is being searched further up the recursion, so
        // stopping here loses nothing and ends cycles between parents and proxies.
        if (visited.contains(current))
            return false;
        if (current == target)
            return true;
        visited.insert(current);
        // A parent that is not a widget casts to null and ends that branch.
        if (isInWidgetChain(target, qobject_cast<const QWidget *>(current->parent()), visited))
            return true;
    }
    return false;
}

} // namespace

bool isInWidgetChain(const QWidget *target, const QWidget *widget)
{
    if (!target)
        return false;
    // One set serves the whole recursion, so branches do not repeat each other's work.
    QSet<const QWidget *> visited;
    return isInWidgetChain(target, widget, visited);
}

QLineEdit *lineEditOf(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line;
    // Covers composite editors, such as editable combo boxes, whose line edit is a direct child;
    // deeper ones are not found.
    return widget ? widget->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString wrapText(const QString &text, const QFontMetrics &metrics, int width)
{
    return wrapText(
        text, [&metrics](const QString &s) { return metrics.horizontalAdvance(s); }, width);
}

QString wrapText(const QString &text, const std::function<int(const QString &)> &measure, int width)
{
    if (width <= 0)
        return text;
    QString result;
    QString line;
    QString word;
    // Moves the collected word into the line, or ends the line first if the word does not fit.
    // Measured in characters with a width of 10, "alpha beta gamma" fills the line with "alpha
    // beta", exactly 10, and then breaks before "gamma".
    auto flushWord = [&] {
        if (word.isEmpty())
            return;
        // The first word of a line is taken without measuring, so a word wider than the limit gets
        // a line of its own instead of being split.
        if (line.isEmpty()) {
            line = word;
        } else if (measure(line + word.trimmed()) > width) {
            // The word was measured without its trailing space, which may therefore hang over the
            // limit; trimming removes it from the finished line.
            result += line.trimmed() + QLatin1Char('\n');
            line = word;
        } else {
            line += word;
        }
        word.clear();
    };
    CodePointIterator it(text);
    while (it.hasNext()) {
        const int start = it.position;
        const CodePoint cp = it.next();
        // Text is copied by code point, which keeps surrogate pairs together. The separator stays
        // with its word, so a hyphen ends the line it breaks.
        word += QStringView(text).mid(start, it.position - start);
        if (cp.isSpace() || cp.value() == '-')
            flushWord();
    }
    // The last word usually has no separator after it that would have flushed it.
    flushWord();
    result += line.trimmed();
    return result.trimmed();
}

void ensureWidgetVisible(QScrollArea *area, QWidget *widget, int xMargin, int yMargin)
{
    if (!area || !widget || !area->widget())
        return;
    // Sent directly rather than posted, so the area brings its scroll range up to date before the
    // positions are used.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
    const QPoint bottomRight = widget->mapTo(area->widget(), QPoint(widget->width(), widget->height()));
    area->ensureVisible(bottomRight.x(), bottomRight.y(), xMargin, yMargin);
    // The top left corner comes second so that it wins when the widget is larger than the visible
    // part.
    const QPoint topLeft = widget->mapTo(area->widget(), QPoint(0, 0));
    area->ensureVisible(topLeft.x(), topLeft.y(), xMargin, yMargin);
}

QString literalText(const QString &text)
{
    // Text that Qt would take for rich text is converted to escaped markup and so displays its
    // characters as typed; other text passes unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel *createIconLabel(const QIcon &icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QIcon may return a smaller pixmap than the size asked for, but not a larger one.
    label->setPixmap(icon.pixmap(QSize(size, size), QIcon::Normal, QIcon::Off));
    return label;
}

void sendMouseMoveEvent(QWidget *widget)
{
    if (!widget)
        return;
    // Two moves are delivered, first to the widget's origin and then to the real cursor position,
    // so the widget sees movement although the mouse may be still. sendEvent() returns after
    // delivery, which allows events on the stack.
    const QPointF origin(0, 0);
    QMouseEvent first(QEvent::MouseMove, origin, widget->mapToGlobal(origin), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &first);
    const QPointF cursor = widget->mapFromGlobal(QPointF(QCursor::pos()));
    QMouseEvent second(QEvent::MouseMove, cursor, QPointF(QCursor::pos()), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &second);
}

// A length of 5 gives 15 * 0.25 = 3.75 and so 4; 1080 gives 810.
int threeQuarters(int length)
{
    // QSize * qreal rounds after each multiplication.
    return qRound(qRound(length * 3.0) * 0.25);
}

QSize firstShowDialogSize(const QSize &hint, const QSize &screen)
{
    const QSize bound(threeQuarters(screen.width()), threeQuarters(screen.height()));
    // The screen bound is applied last and overrides the minimum of 200. On a 240 by 1000 screen
    // the bound is 180 by 750, so a hint of 100 by 100 grows to 200 by 200 and ends as 180 by 200.
    return hint.expandedTo(QSize(200, 200)).boundedTo(bound);
}

QRect availableScreenArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // An empty rectangle means that there is no screen at all, and callers test for it.
    return screen ? screen->availableGeometry() : QRect();
}

QMargins windowFrameMargins(const QWidget *window)
{
    if (!window)
        return QMargins();
    window = window->window();
    // A window that has not been shown has no measured frame yet, so the margins may be borrowed
    // from another visible window. The order sets the preference: the window itself, its parent's
    // window, then the remaining top-level widgets. Duplicates in the list only repeat a check.
    QList<const QWidget *> candidates{window};
    if (const QWidget *parent = window->parentWidget())
        candidates.append(parent->window());
    for (const QWidget *other : QApplication::topLevelWidgets())
        candidates.append(other);
    for (const QWidget *candidate : std::as_const(candidates)) {
        const QWindow *handle = candidate->windowHandle();
        if (!handle || !candidate->isVisible() || candidate->windowType() == Qt::Popup
            || candidate->windowType() == Qt::ToolTip)
            continue;
        const QMargins margins = handle->frameMargins();
        // Null margins can belong to a frameless window and say nothing about the usual frame, so
        // the search goes on.
        if (!margins.isNull())
            return margins;
    }
    // With no window to measure, the style's title bar height stands in at the top and the other
    // sides count as 0.
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

QSize availableWindowSize(const QWidget *window)
{
    const QRect area = availableScreenArea(window);
    if (area.isEmpty())
        return QSize();
    const QMargins frame = windowFrameMargins(window);
    // An area of 1920 by 1040 with margins of 31 at the top and 8 elsewhere leaves 1904 by 1001.
    // The lower limit of 0 prevents negative sizes when the frame exceeds the area.
    return area.size().shrunkBy(frame).expandedTo(QSize(0, 0));
}

void keepWindowOnScreen(QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMaximized()
        || window->isFullScreen())
        return;
    const QRect area = availableScreenArea(window);
    if (area.isEmpty())
        return;
    // A frame larger than the area keeps its top left corner in it.
    const QRect frame = window->frameGeometry();
    // QRect's right edge is inclusive, hence the + 1. In an area from 0 to 1919, a frame 800 wide
    // at 1500 moves to 1120. One 2000 wide would get -80, which the outer maximum lifts to 0.
    const int x = qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width()));
    const int y = qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height()));
    // move() positions the frame, not the client area, so the frame's coordinates can be passed as
    // they are.
    if (x != frame.left() || y != frame.top())
        window->move(x, y);
}
