/*
 * Lays out the ribbon and makes it usable from the keyboard. The tab widget fills the bar, while
 * the application button and the quick-access tool bar are placed by hand over its tab row, so
 * updateGui() runs again when a text, an entry, the current page or the size changes. It also
 * installs the bar as event filter on its tab bar and tool buttons, whose key presses go through
 * eventFilter() to handleKey(). That moves the focus along lists built anew for each key.
 * rememberReturnFocus() and giveFocusBack() share the pointer to the widget outside the ribbon
 * that had the focus.
 */
#include "libgui/ribbon/ribbonbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "libgui/actions/mnemonics.h"
#include "libgui/layout/layoututil.h"
#include "libgui/ribbon/ribbonbutton.h"
#include "libgui/ribbon/ribbongroup.h"
#include "libgui/ribbon/ribbonpage.h"

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(tabBarHeight());
    // The dot before the class name limits the rule to RibbonBar itself, so the background is not
    // passed on to the widgets inside it.
    setStyleSheet(QStringLiteral(".RibbonBar {background-color: $baseColor;}")
                      .replace(QStringLiteral("$baseColor"), baseColorName()));

    applicationButton = new QToolButton(this);
    applicationButton->setPopupMode(QToolButton::InstantPopup);
    applicationButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    applicationButton->setStyleSheet(QStringLiteral(
        "QToolButton {border: 1px solid #416abd;border-bottom: none;color: #ffffff;"
        "padding-left: 12px;padding-right: 26px;background: qlineargradient(x1: 0, y1: 0, "
        "x2: 0, y2: 1,stop: 0 #457CBC,stop: 0.5 #2B60AE,stop: 0.5 #1A4088,stop: 1 #419ACF);}"
        "QToolButton:hover {background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 "
        "#457CBC,stop: 0.5 #2B60AE,stop: 0.5 #114EAF,stop: 1 #80E1FF);}"
        "QToolButton::menu-indicator {subcontrol-position: right center;width: 14px;right: 12px;}"
        // The sheet draws the whole button, so the keyboard's focus needs a look of its own.
        "QToolButton:focus {border: 2px solid #ffd24d;border-bottom: none;}"));
    // The menu starts empty and belongs to the button; callers fill it through applicationMenu().
    applicationButton->setMenu(new QMenu(applicationButton));

    quickAccessToolBar = new QToolBar(this);
    const int barHeight = tabBarHeight();
    // The icons follow the bar's height: a font 16 pixels high gives a bar of 28 and icons of 24,
    // and a bar of 32 or more gets icons of 32.
    const int iconSize = barHeight < 24 ? 16 : (barHeight < 32 ? 24 : 32);
    quickAccessToolBar->setIconSize(QSize(iconSize, iconSize));
    quickAccessToolBar->setStyleSheet(QStringLiteral(
        "QToolBar {border: none;background: transparent;padding: 0px;margin: 0px;spacing: 8px;}"));

    tabWidget = new QTabWidget();
    setLayout(wrapInLayout(tabWidget));
    // The page heights that count and the place of the quick-access bar are worked out from the
    // current page and the tabs, so a change of page needs a new pass.
    connect(tabWidget, &QTabWidget::currentChanged, this, &RibbonBar::updateGui);
    // The tab widget became a child last and would cover these two where they lie over its tab
    // row.
    applicationButton->raise();
    quickAccessToolBar->raise();
    updateGui();
}

QString RibbonBar::baseColorName() const
{
    return palette().color(QPalette::Base).name();
}

int RibbonBar::tabBarHeight() const
{
    return fontMetrics().height() + 12;
}

QMenu *RibbonBar::applicationMenu() const
{
    return applicationButton->menu();
}

QString RibbonBar::applicationButtonText() const
{
    return applicationButton->text();
}

// The button's width decides where the tabs and the quick-access bar begin, so a new text needs
// updateGui(); an equal text returns early and saves that pass.
void RibbonBar::setApplicationButtonText(const QString &text)
{
    if (text == applicationButton->text())
        return;
    applicationButton->setText(text);
    updateGui();
}

int RibbonBar::quickAccessActionCount() const
{
    return int(quickAccessToolBar->actions().size());
}

// The tool bar's own entries are wrappers that it made for the button widgets, not the actions
// handed in. The caller's action is therefore read back from the button as its default action. An
// index out of range gives null.
QAction *RibbonBar::quickAccessAction(int index) const
{
    const QList<QAction *> entries = quickAccessToolBar->actions();
    if (index < 0 || index >= entries.size())
        return nullptr;
    auto *button = qobject_cast<QToolButton *>(quickAccessToolBar->widgetForAction(entries.at(index)));
    return button ? button->defaultAction() : nullptr;
}

void RibbonBar::addQuickAccessAction(QAction *action)
{
    // Mode 3 asks for the small icon alone; an action without an icon still shows its text, since
    // RibbonButton then falls back to mode 2.
    quickAccessToolBar->addWidget(new RibbonButton(action, 3));
    updateGui();
}

void RibbonBar::insertQuickAccessAction(int index, QAction *action)
{
    const QList<QAction *> entries = quickAccessToolBar->actions();
    // An index outside the entries appends: with three entries, 3 and -1 both put the new button
    // at the end, while 1 puts it before the second.
    if (index < 0 || index >= entries.size())
        quickAccessToolBar->addWidget(new RibbonButton(action, 3));
    else
        quickAccessToolBar->insertWidget(entries.at(index), new RibbonButton(action, 3));
    updateGui();
}

void RibbonBar::removeQuickAccessAction(int index)
{
    const QList<QAction *> entries = quickAccessToolBar->actions();
    if (index >= 0 && index < entries.size()) {
        QAction *entry = entries.at(index);
        // The widget must be looked up before the entry is removed, as the tool bar can no longer
        // match the two afterwards. Only the button is deleted, never the command it showed.
        QWidget *widget = quickAccessToolBar->widgetForAction(entry);
        quickAccessToolBar->removeAction(entry);
        delete widget;
    }
    updateGui();
}

int RibbonBar::pageCount() const
{
    return tabWidget->count();
}

RibbonPage *RibbonBar::page(int index) const
{
    return qobject_cast<RibbonPage *>(tabWidget->widget(index));
}

void RibbonBar::insertPage(int index, RibbonPage *page)
{
    // This title only holds the place: updateTabTexts() rewrites every tab, because a new page can
    // change which letters the other tabs get.
    tabWidget->insertTab(index, page, QStringLiteral(" %1 ").arg(page->title()));
    updateTabTexts();
}

void RibbonBar::removePage(int index)
{
    tabWidget->removeTab(index);
    updateTabTexts();
}

void RibbonBar::updateTabTexts()
{
    // Alt and a letter choose a tab: each title gets a mnemonic of its own.
    QStringList titles;
    // A tab that is not a RibbonPage gets an empty title rather than being skipped, so that the
    // titles keep the same indexes as the tabs.
    for (int i = 0; i < pageCount(); ++i)
        titles.append(page(i) ? page(i)->title() : QString());
    titles = withMnemonics(titles);
    for (int i = 0; i < pageCount(); ++i)
        tabWidget->setTabText(i, QStringLiteral(" %1 ").arg(titles.at(i)));
}

void RibbonBar::focusTabs()
{
    // This has to come before the focus moves, or the widget to return to would be lost.
    rememberReturnFocus();
    tabWidget->tabBar()->setFocus(Qt::ShortcutFocusReason);
}

bool RibbonBar::hasKeyboardFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void RibbonBar::rememberReturnFocus()
{
    QWidget *focus = QApplication::focusWidget();
    // Focus already inside the ribbon is not recorded, so moving between tabs and buttons keeps
    // the widget the user came from.
    if (focus && !isAncestorOf(focus))
        returnFocus = focus;
}

void RibbonBar::giveFocusBack()
{
    // The guarded pointer turns null when the widget is deleted. If it is gone, hidden or
    // disabled, the window takes the focus instead, unless the ribbon is itself the window.
    if (returnFocus && returnFocus->isVisible() && returnFocus->isEnabled())
        returnFocus->setFocus(Qt::OtherFocusReason);
    else if (QWidget *top = window(); top != this)
        top->setFocus(Qt::OtherFocusReason);
}

// Collects the visible and enabled buttons of the current page, group by group. The list is empty
// when no page is current, so callers must check before they take its first item.
QList<QWidget *> RibbonBar::pageButtons() const
{
    QList<QWidget *> buttons;
    auto *current = qobject_cast<RibbonPage *>(tabWidget->currentWidget());
    if (!current)
        return buttons;
    for (int i = 0; i < current->groupCount(); ++i) {
        RibbonGroup *group = current->group(i);
        for (int j = 0; group && j < group->buttonCount(); ++j) {
            RibbonButton *button = group->button(j);
            if (button && button->isVisible() && button->isEnabled())
                buttons.append(button);
        }
    }
    return buttons;
}

QList<QWidget *> RibbonBar::keyboardStops() const
{
    QList<QWidget *> stops;
    if (applicationButton->isVisible() && applicationButton->isEnabled())
        stops.append(applicationButton);
    stops.append(tabWidget->tabBar());
    for (QAction *entry : quickAccessToolBar->actions()) {
        QWidget *button = quickAccessToolBar->widgetForAction(entry);
        if (button && button->isVisible() && button->isEnabled())
            stops.append(button);
    }
    stops += pageButtons();
    return stops;
}

bool RibbonBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::Shortcut && widget == tabWidget->tabBar()) {
        // Alt and a tab's letter: the tab comes to the front and takes the focus, so that
        // the arrow keys go on from there.
        rememberReturnFocus();
        // The event is handed straight to the tab bar, past this filter, so that the tab changes
        // before the focus is set. Going through QObject gives access to event(), which is
        // protected in QWidget. Returning true then keeps Qt from delivering the shortcut a second
        // time.
        static_cast<QObject *>(widget)->event(event);
        widget->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (event->type() == QEvent::KeyPress)
        return handleKey(widget, static_cast<QKeyEvent *>(event));
    return false;
}

// Returns true when the key was used up here, and false to let the widget handle it itself. Tab
// and Escape work on every filtered widget, the remaining keys only without Shift.
bool RibbonBar::handleKey(QWidget *widget, QKeyEvent *event)
{
    // Keys of the number pad carry a modifier of their own; without this mask its Enter and arrows
    // would be turned away as modified keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    QTabBar *tabs = tabWidget->tabBar();
    const QList<QWidget *> stops = keyboardStops();
    const QList<QWidget *> buttons = pageButtons();
    const auto step = [widget](const QList<QWidget *> &list, int by) {
        if (list.isEmpty())
            return;
        const qsizetype at = list.indexOf(widget);
        // Wraps at both ends. With five stops, a step of -1 from index 0 gives (0 - 1 + 5) % 5 =
        // 4; adding the size keeps the left side from going negative. A widget that is not in the
        // list enters it at the first item going forward and at the last going back.
        const qsizetype next =
            at < 0 ? (by > 0 ? 0 : list.size() - 1) : (at + by + list.size()) % list.size();
        list.at(next)->setFocus(by > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    };
    switch (event->key()) {
    case Qt::Key_Tab:
        step(stops, modifiers == Qt::ShiftModifier ? -1 : 1);
        return true;
    // Shift+Tab usually arrives as this key of its own, so it steps back whatever the modifiers
    // say.
    case Qt::Key_Backtab:
        step(stops, -1);
        return true;
    case Qt::Key_Escape:
        giveFocusBack();
        return true;
    default:
        break;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    if (widget == tabs) {
        // Left and Right change the tab (the tab bar's own keys); Down and Return go into the page.
        if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !buttons.isEmpty()) {
            buttons.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Left and Right must reach the tab bar unhandled, since it changes the tab itself.
        return false;
    }
    auto *button = qobject_cast<QToolButton *>(widget);
    if (!button)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Down opens the menu of a button that has one, as a click on its arrow does.
        if (event->key() == Qt::Key_Down
            && (button->menu() || (button->defaultAction() && button->defaultAction()->menu()))) {
            button->showMenu();
            return true;
        }
        const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        // The application button and the quick-access buttons are not on the page, so arrows move
        // them along all stops. Within the page, Up on the first button goes to the tabs, and the
        // other moves go round the page's buttons: with three, Right on the last gives (2 + 1 + 3)
        // % 3 = 0, the first.
        if (!buttons.contains(button)) {
            step(stops, forward ? 1 : -1);
        } else if (event->key() == Qt::Key_Up && buttons.indexOf(button) == 0) {
            tabs->setFocus(Qt::BacktabFocusReason);
        } else {
            step(buttons, forward ? 1 : -1);
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        QAction *action = button->defaultAction();
        // A button that only opens a menu has no command to run, so the focus stays in the ribbon
        // while its menu is open.
        const bool menuOnly = button->popupMode() == QToolButton::InstantPopup
            && (button->menu() || (action && action->menu()));
        if (menuOnly) {
            button->showMenu();
            return true;
        }
        // The command acts where the user was: the focus goes back first, so that what the
        // command opens returns it there too.
        giveFocusBack();
        button->click();
        return true;
    }
    default:
        return false;
    }
}

void RibbonBar::setPageHeightTolerance(int tolerance)
{
    pageHeightTolerance = tolerance;
    updateGui();
}

// Brings everything derived up to date: page size policies, shared actions, event filters,
// geometry and the tab sheet. It may run any number of times, as Qt neither doubles an action
// already added nor a filter already installed. Widgets added to a page later are only reached by
// the next run.
void RibbonBar::updateGui()
{
    if (QWidget *current = tabWidget->currentWidget()) {
        const int h0 = current->sizeHint().height();
        for (int i = 0; i < tabWidget->count(); ++i) {
            QWidget *w = tabWidget->widget(i);
            // With a tolerance of 10 and a current page 90 high, a page of 98 counts and one of
            // 110 does not. The current page differs from itself by 0, so it counts at any
            // tolerance from 0 up. Ignored makes the layout disregard the page's height hint.
            const bool counts =
                pageHeightTolerance == -1 || qAbs(w->sizeHint().height() - h0) <= pageHeightTolerance;
            w->setSizePolicy(QSizePolicy::Preferred, counts ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
    }
    // The bar carries every button's action, so their shortcuts work on any page; its tabs
    // and buttons take their keys here.
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants) {
        addActions(widget->actions());
        if (qobject_cast<QToolButton *>(widget) || qobject_cast<QTabBar *>(widget))
            widget->installEventFilter(this);
    }

    const int barHeight = tabBarHeight();
    // The button starts at x = 2, and right() is the last pixel inside it: a width of 100 gives
    // 101. The tabs then begin at 105, and with a tab bar 300 wide the quick-access bar begins at
    // 101 + 300 + 16 = 417, clear of the last tab.
    applicationButton->setGeometry(2, 0, qMax(applicationButton->sizeHint().width(), 100), barHeight);
    const int right = applicationButton->geometry().right();
    quickAccessToolBar->setGeometry(right + tabWidget->tabBar()->sizeHint().width() + 16, 0,
                                    quickAccessToolBar->sizeHint().width(), barHeight);

    QString sheet = QStringLiteral(
        "QTabBar::tab {border: 1px solid transparent;border-bottom: 1px solid #bac9db;"
        "border-top-left-radius: 3px;border-top-right-radius: 3px;padding-left: 12px;"
        "padding-right: 12px;margin-left: 3px;margin-right: 3px;height: $tabBarHeight;}"
        "QTabBar::tab:hover {border-color: #bac9db;}QTabBar::tab:selected {border-color: #bac9db;"
        "border-bottom-color: $baseColor;}QTabBar::tab:focus {border: 2px solid #1a4088;}QTabWidget::pane "
        "{border: 1px solid #bac9db;"
        "border-radius: 3px;top: -1px;}QTabWidget::tab-bar {left: $tabBarLeft;}");
    sheet.replace(QStringLiteral("$tabBarHeight"), QStringLiteral("%1px").arg(barHeight - 1));
    sheet.replace(QStringLiteral("$tabBarLeft"), QStringLiteral("%1px").arg(right + 4));
    sheet.replace(QStringLiteral("$baseColor"), baseColorName());
    // Setting an equal sheet would re-polish every page on each resize.
    if (tabWidget->styleSheet() != sheet)
        tabWidget->setStyleSheet(sheet);
}

void RibbonBar::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass does not paint its style sheet background by itself; without this
    // the rule set in the constructor would have no effect.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void RibbonBar::resizeEvent(QResizeEvent *)
{
    updateGui();
}
