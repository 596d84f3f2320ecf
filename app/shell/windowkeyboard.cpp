/*
 * Handles window-wide keyboard navigation through an event filter on the application. The window
 * is divided into regions (table, docks, status bar), and each region into focus stops, both
 * worked out afresh on every key so that hidden or moved widgets need no tracking. Key presses
 * choose a region or stop and turn the frame on; a mouse press turns it off. Focus changes record
 * the last focused widget per region, which is where a later return to that region lands.
 */
#include "app/shell/windowkeyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "app/shell/appmainwindow.h"
#include "libgui/ribbon/ribbonbar.h"

namespace {

constexpr int FrameWidth = 2;

// The widget's rectangle in the coordinates of its ancestor.
QRect rectIn(QWidget *widget, QWidget *ancestor)
{
    // QWidget::mapTo needs the second widget to be a parent, direct or indirect, of the first.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Sorted as lines of text are read: top to bottom by rows of widgets that share the height of
// the row's first one, left to right within a row.
void sortInReadingOrder(QList<QWidget *> &widgets, QWidget *ancestor)
{
    QList<QPair<QRect, QWidget *>> placed;
    for (QWidget *widget : std::as_const(widgets))
        placed.append({rectIn(widget, ancestor), widget});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first.top() < b.first.top(); });
    QList<QWidget *> sorted;
    qsizetype rowStart = 0;
    while (rowStart < placed.size()) {
        // A row is measured by its first widget alone. With a top of 0 and a height of 20 the
        // middle is 9, so a widget starting at 9 joins the row and one starting at 10 begins the
        // next.
        const int rowMiddle = placed.at(rowStart).first.center().y();
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < placed.size() && placed.at(rowEnd).first.top() <= rowMiddle)
            ++rowEnd;
        std::stable_sort(placed.begin() + rowStart, placed.begin() + rowEnd,
                         [](const auto &a, const auto &b) { return a.first.left() < b.first.left(); });
        for (qsizetype i = rowStart; i < rowEnd; ++i)
            sorted.append(placed.at(i).second);
        rowStart = rowEnd;
    }
    widgets = sorted;
}

// A scroll area that only holds other widgets shows no sign of the focus and does nothing
// with the keys: the keyboard passes it by.
bool isPlainScrollArea(QWidget *widget)
{
    return qobject_cast<QScrollArea *>(widget) != nullptr;
}

} // namespace

// The frame lies on top of live widgets, so it lets mouse events through and refuses the focus;
// otherwise it would block the very part it marks.
FocusFrame::FocusFrame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("keyboardFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusFrame::frame(QWidget *region)
{
    m_region = region;
    if (!region || !parentWidget()) {
        hide();
        return;
    }
    const QRect area = rectIn(region, parentWidget());
    setGeometry(area);
    // Only the border strip covers the part: what lies inside stays the part's own.
    const QRect inside = rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
    // For a region of 100 by 40 the inner rectangle is 96 by 36, which leaves a strip of 2 on each
    // side.
    setMask(QRegion(rect()).subtracted(QRegion(inside)));
    // Siblings created or raised since the last call would otherwise cover the frame.
    raise();
    show();
    update();
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills everything, since the mask already cuts the painting down to the border. The active
    // colour group keeps the colour the same while the window is inactive.
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

WindowKeyboard::WindowKeyboard(AppMainWindow *window)
    : QObject(window),
      m_window(window),
      m_frame(new FocusFrame(window))
{
    // The application filter sees events for all widgets, including those of dialogs, which is why
    // the key handling checks inWindow first.
    qApp->installEventFilter(this);
    // When the focus leaves the application the new widget is null: nothing is recorded and the
    // frame is hidden until the focus returns.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (QWidget *region = regionOf(now))
            m_lastFocus.insert(region, now);
        updateFrame();
    });
}

bool WindowKeyboard::inWindow(QObject *object) const
{
    // Key events also reach the filter addressed to the native window object, which is no widget.
    // The cast rejects it, so a press is not handled there as well as at the focused widget.
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && widget->window() == m_window;
}

QList<QWidget *> WindowKeyboard::focusRegions() const
{
    QList<QWidget *> regions;
    if (m_window->tableView())
        regions.append(m_window->tableView());
    QList<QWidget *> docks;
    for (QDockWidget *dock : m_window->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A dock behind another's tab counts as visible but is moved out of the window, where
        // nothing of it can be seen; a floating one is a window of its own.
        if (dock->isVisible() && !dock->visibleRegion().isEmpty() && !dock->isFloating()
            && !focusStops(dock).isEmpty())
            docks.append(dock);
    }
    // Docks at (0,300), (800,0) and (0,0) come out as (0,0), (0,300), (800,0): a column is
    // finished before the next one starts.
    std::stable_sort(docks.begin(), docks.end(), [](QWidget *a, QWidget *b) {
        const QPoint pa = a->pos();
        const QPoint pb = b->pos();
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    regions += docks;
    // The status bar, when it offers a button (showing every file again after a filter).
    if (QStatusBar *bar = statusBar(); bar && bar->isVisible() && !focusStops(bar).isEmpty())
        regions.append(bar);
    return regions;
}

QStatusBar *WindowKeyboard::statusBar() const
{
    // QMainWindow::statusBar would make one where there is none.
    return m_window->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *WindowKeyboard::regionOf(QWidget *widget) const
{
    if (!widget)
        return nullptr;
    QWidget *table = m_window->tableView();
    QWidget *bar = statusBar();
    // Climbs from the widget towards the window, so the nearest enclosing region wins. A floating
    // or nested dock ends the search with null.
    for (QWidget *w = widget; w && w != m_window; w = w->parentWidget()) {
        if (w == table || w == bar)
            return w;
        if (auto *dock = qobject_cast<QDockWidget *>(w))
            return dock->parentWidget() == m_window && !dock->isFloating() ? dock : nullptr;
    }
    return nullptr;
}

QList<QWidget *> WindowKeyboard::focusStops(QWidget *region) const
{
    QList<QWidget *> stops;
    if (!region)
        return stops;
    // The table counts as one stop; its child widgets are not listed.
    if (region == m_window->tableView())
        return {region};
    for (QWidget *widget : region->findChildren<QWidget *>()) {
        // A tool bar's buttons take no focus of their own, but the keyboard must reach them.
        const bool toolBarButton =
            qobject_cast<QToolButton *>(widget) && qobject_cast<QToolBar *>(widget->parentWidget());
        // A widget with a focus proxy passes the focus on to another widget, so listing it too
        // could give one place two stops.
        if (!widget->isVisible() || !widget->isEnabled()
            || (!(widget->focusPolicy() & Qt::TabFocus) && !toolBarButton) || widget->focusProxy()
            || isPlainScrollArea(widget))
            continue;
        // The in-place editors of a list belong to the list.
        bool insideView = false;
        for (QWidget *p = widget->parentWidget(); p && p != region; p = p->parentWidget())
            insideView = insideView || qobject_cast<QAbstractItemView *>(p);
        if (!insideView)
            stops.append(widget);
    }
    sortInReadingOrder(stops, region);
    return stops;
}

void WindowKeyboard::focusRegion(QWidget *region, Qt::FocusReason reason)
{
    QWidget *target = m_lastFocus.value(region);
    const QList<QWidget *> stops = focusStops(region);
    // The remembered widget may have been deleted, hidden or disabled since, so it is used only
    // while it is still a stop; otherwise the first stop is taken.
    if (!target || !stops.contains(target))
        target = stops.value(0);
    if (!target)
        return;
    m_showFrame = true;
    target->setFocus(reason);
    // Needed besides the focusChanged handler: if the target already had the focus, no signal
    // comes and the frame would not appear.
    updateFrame();
}

void WindowKeyboard::moveToRegion(int by)
{
    const QList<QWidget *> regions = focusRegions();
    if (regions.isEmpty())
        return;
    const qsizetype at = regions.indexOf(regionOf(QApplication::focusWidget()));
    qsizetype next = 0;
    // Adding the size keeps the index from going negative: from region 0 of 3, a step of -1 gives
    // (0 - 1 + 3) % 3 = 2.
    if (at >= 0)
        next = (at + by + regions.size()) % regions.size();
    else if (by < 0)
        next = regions.size() - 1;
    focusRegion(regions.at(next), by > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool WindowKeyboard::focusNextInRegion(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *region = regionOf(focus);
    if (!region)
        return false;
    // The table has no second stop to move to, so Tab leaves it for the neighbouring region.
    if (region == m_window->tableView()) {
        moveToRegion(next ? 1 : -1);
        return true;
    }
    const QList<QWidget *> stops = focusStops(region);
    if (stops.isEmpty())
        return false;
    // The widget inside a stop (the line of a spin box) counts as that stop.
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i) {
        if (stops.at(i) == focus || stops.at(i)->isAncestorOf(focus))
            at = i;
    }
    // Wraps at both ends: with 4 stops, Tab from index 3 gives 0 and Shift+Tab from 0 gives 3. If
    // the focus is on no stop, Tab starts at the first and Shift+Tab at the last.
    const qsizetype to =
        at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : -1) + stops.size()) % stops.size();
    QWidget *target = stops.at(to);
    m_showFrame = true;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scroll areas can be nested, so each one between the stop and the region is scrolled.
    for (QWidget *p = target->parentWidget(); p && p != region; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(target);
    }
    updateFrame();
    return true;
}

void WindowKeyboard::openMenus()
{
    if (RibbonBar *ribbon = m_window->ribbonBar()) {
        ribbon->focusTabs();
        return;
    }
    QMenuBar *bar = m_window->classicMenuBar();
    if (!bar)
        return;
    for (QAction *menu : bar->actions()) {
        if (menu->isVisible() && menu->isEnabled() && !menu->isSeparator()) {
            bar->setActiveAction(menu);
            return;
        }
    }
}

void WindowKeyboard::updateFrame()
{
    QWidget *region = m_showFrame ? regionOf(QApplication::focusWidget()) : nullptr;
    m_frame->frame(region);
}

bool WindowKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!inWindow(watched))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // Any other key pressed while Alt is down clears the flag, so releasing Alt after a
        // shortcut such as Alt+F does not open the menus.
        m_altAlone = key->key() == Qt::Key_Alt && (modifiers & ~Qt::AltModifier) == Qt::NoModifier;
        if (key->key() == Qt::Key_F6 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            moveToRegion(modifiers == Qt::ShiftModifier ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
            openMenus();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Alt || !m_altAlone || !inWindow(watched))
            break;
        m_altAlone = false;
        // A menu bar whose style navigates by Alt takes the key itself.
        QMenuBar *bar = m_window->classicMenuBar();
        if (bar && bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar))
            break;
        if ((key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier)
            openMenus();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::FocusOut:
        // A click or a loss of focus while Alt is held, as when switching windows, means that the
        // coming release is no longer Alt alone.
        m_altAlone = false;
        if (event->type() == QEvent::MouseButtonPress && m_showFrame && inWindow(watched)) {
            m_showFrame = false;
            updateFrame();
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
        // Placing the frame sends resize and move events to the frame itself; checking the watched
        // object keeps those from triggering another update.
        if (m_frame->isVisible() && (watched == m_frame->framedRegion() || watched == m_window))
            updateFrame();
        break;
    default:
        break;
    }
    return false;
}
