/*
 * Turns a tree of commands into a menu bar, tool bars or a ribbon, and puts one shared check ahead
 * of the commands. The trees' children give the menus, bars or pages, and their grandchildren the
 * groups inside. When an action made here is triggered, its first handler runs the check and
 * records a refusal in a shared pointer; the handlers made by connectCommand read that pointer
 * before they run the slot. This depends on Qt calling handlers in the order they were connected,
 * so the check has to be connected when the action is created.
 */
#include "libgui/actions/actiontree.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVariant>

#include "libcore/platform/platformidentity.h"
#include "libgui/actions/mnemonics.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/ribbon/ribbonbutton.h"
#include "libgui/ribbon/ribbongroup.h"
#include "libgui/ribbon/ribbonpage.h"

namespace {

bool isPlatformMac()
{
    // The platform is asked once and the answer kept for later calls.
    static const bool mac = platformId() == PlatformMac;
    return mac;
}

// The "popupMode" property of the action, or -1 when it has none.
int popupModeOf(const QAction *action)
{
    const QVariant mode = action->property("popupMode");
    // 0 is itself a valid popup mode, so a missing property needs a negative value; the builders
    // test for >= 0.
    return mode.isValid() ? mode.toInt() : -1;
}

std::function<bool()> &beforeCommand()
{
    // One function for the whole program, not one per tree. The reference lets setBeforeCommand
    // replace it in place.
    static std::function<bool()> before;
    return before;
}

// The action whose trigger `before` refused, while that is the last trigger.
QPointer<const QAction> &refusedAction()
{
    // The QPointer turns null when the action is deleted, so a later action at the same address is
    // not mistaken for the refused one.
    static QPointer<const QAction> refused;
    return refused;
}

// Shows the tool tip of a tool bar button's command with its shortcut, read when the tip
// opens: the commands change their texts as the selection and the undo steps change.
class CommandToolTipFilter : public QObject
{
public:
    using QObject::QObject;

    // Returning true keeps the button from showing its own tip as well. Other events, and buttons
    // without a default action, go on to their normal handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QToolButton *>(watched);
        if (event->type() != QEvent::ToolTip || !button || !button->defaultAction())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           commandToolTip(button->defaultAction()), button);
        return true;
    }
};

} // namespace

ActionTree::ActionTree(const QString &title, QObject *parent)
    : QObject(parent),
      title(title)
{
    init();
}

// Resets the two display flags; title, actions and child trees stay as they are.
void ActionTree::init()
{
    inToolBar = false;
    applicationMenu = false;
}

void ActionTree::addAction(QAction *action, QObject *receiver, const char *slot)
{
    // The action is listed even without a receiver, and the builders show actions in the order
    // they were added.
    actions.append(action);
    if (receiver && slot)
        connectCommand(action, receiver, slot);
}

void ActionTree::connectCommand(QAction *action, QObject *receiver, const char *slot)
{
    // A SLOT() signature: a code digit, then the slot's signature.
    const QMetaObject *meta = receiver->metaObject();
    // The digit that SLOT() puts in front is skipped, and the rest is normalised because
    // indexOfMethod compares signatures literally.
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(slot + 1).constData());
    if (index < 0 || meta->method(index).parameterCount() != 0) {
        connect(action, SIGNAL(triggered()), receiver, slot); // Qt says what is wrong
        return;
    }
    const QMetaMethod method = meta->method(index);
    // The receiver is the connection's context, so the connection ends when either object is
    // deleted and the captured pointers are not used after that. The direct call runs the slot at
    // once, while the refusal just tested still applies.
    connect(action, &QAction::triggered, receiver, [action, receiver, method] {
        if (!isCommandRefused(action))
            method.invoke(receiver, Qt::DirectConnection);
    });
}

// The tree's own actions are not touched here. An override has to call this version if the child
// trees are to be refreshed too.
void ActionTree::updateActions()
{
    for (ActionTree *child : std::as_const(childTrees))
        child->updateActions();
}

void ActionTree::setBeforeCommand(const std::function<bool()> &before)
{
    // Actions read the function when they are triggered, so a change also takes effect for those
    // created earlier.
    beforeCommand() = before;
}

bool ActionTree::isCommandRefused(const QAction *action)
{
    // The test for null is needed: with no refusal recorded the pointer is null too, and a null
    // action would count as refused.
    return action && refusedAction() == action;
}

QAction *ActionTree::createAction(const QIcon &icon, const QString &text, const QString &whatsThis,
                                  const QKeySequence &shortcut, QObject *parent)
{
    auto *action = new QAction(icon, text, parent);
    // Connected first, so that it comes before the command's own slot.
    connect(action, &QAction::triggered, action, [action] {
        const std::function<bool()> &before = beforeCommand();
        const bool passed = !before || before();
        // Written after the check returns, so commands triggered from within the check cannot
        // leave their own result here. A passed trigger clears an earlier refusal.
        refusedAction() = passed ? nullptr : action;
        if (passed)
            return;
        // A refused toggle leaves the command's state as it was.
        if (action->isCheckable()) {
            // Qt flips the check mark before it emits triggered(), so flipping it again restores
            // the old state. The blocker keeps handlers of toggled() from seeing this as a change.
            const QSignalBlocker blocker(action);
            action->setChecked(!action->isChecked());
        }
    });
    action->setWhatsThis(whatsThis);
    action->setShortcut(shortcut);
    return action;
}

QAction *ActionTree::createCheckableAction(const QIcon &icon, const QString &text, const QString &whatsThis,
                                           const QKeySequence &shortcut, QObject *parent)
{
    QAction *action = createAction(icon, text, whatsThis, shortcut, parent);
    // Setting this after createAction is early enough, because the handler asks isCheckable() when
    // the trigger arrives.
    action->setCheckable(true);
    return action;
}

// The role is final only inside the application menu; createMenuBar resets it to NoRole for
// actions in other menus.
QAction *ActionTree::createRoleAction(QAction::MenuRole role, const QIcon &icon, const QString &text,
                                      const QString &whatsThis, const QKeySequence &shortcut, QObject *parent)
{
    QAction *action = createAction(icon, text, whatsThis, shortcut, parent);
    action->setMenuRole(role);
    return action;
}

QMenuBar *ActionTree::createMenuBar(QWidget *parent)
{
    auto *menuBar = new QMenuBar(parent);
    // Alt and a letter open a menu: the titles get their mnemonics here, not in the texts
    // that tool bars and ribbon pages show too.
    QStringList titles;
    for (const ActionTree *tree : std::as_const(childTrees))
        titles.append(tree->title);
    // The titles go in as one list and are read back by index, so the result has to keep their
    // number and order.
    titles = withMnemonics(titles);
    for (qsizetype i = 0; i < childTrees.size(); ++i) {
        ActionTree *tree = childTrees.at(i);
        QMenu *menu = menuBar->addMenu(titles.at(i));
        // On macOS, Qt moves actions with a role into the system's application menu, so separators
        // are left out for that tree.
        const bool separators = !(isPlatformMac() && tree->applicationMenu);
        for (ActionTree *group : std::as_const(tree->childTrees)) {
            if (separators && !menu->actions().isEmpty())
                menu->addSeparator();
            for (QAction *action : std::as_const(group->actions)) {
                // NoRole stops Qt on macOS from moving a command because of its text. In the
                // application menu an explicit role such as QuitRole is kept, and the rest get a
                // role that moves them as well. Roles are set before the action enters the menu,
                // as Qt asks.
                if (!tree->applicationMenu)
                    action->setMenuRole(QAction::NoRole);
                else if (action->menuRole() == QAction::NoRole
                         || action->menuRole() == QAction::TextHeuristicRole)
                    action->setMenuRole(QAction::ApplicationSpecificRole);
                menu->addAction(action);
            }
        }
    }
    return menuBar;
}

QList<QToolBar *> ActionTree::createToolBars(int iconSize, QWidget *parent)
{
    QList<QToolBar *> bars;
    for (ActionTree *tree : std::as_const(childTrees)) {
        if (tree->inToolBar)
            bars.append(tree->createToolBar(iconSize, parent));
    }
    return bars;
}

QToolBar *ActionTree::createToolBar(int iconSize, QWidget *parent)
{
    auto *bar = new QToolBar(title, parent);
    bar->setFloatable(false);
    bar->setIconSize(QSize(iconSize, iconSize));
    // The name comes from the runtime class, for example "ActionTreeToolbar" for a plain
    // ActionTree. QMainWindow uses object names to recognise bars when it saves and restores their
    // layout.
    bar->setObjectName(QStringLiteral("%1Toolbar").arg(QLatin1String(metaObject()->className())));
    // One filter serves all buttons of the bar and is deleted with it as its child.
    auto *toolTips = new CommandToolTipFilter(bar);
    for (ActionTree *group : std::as_const(childTrees)) {
        // A group needs the flag as well as its tree, so a bar can show part of what the menu
        // holds.
        if (!group->inToolBar)
            continue;
        if (!bar->actions().isEmpty())
            bar->addSeparator();
        for (QAction *action : std::as_const(group->actions)) {
            bar->addAction(action);
            const int popupMode = popupModeOf(action);
            if (popupMode >= 0) {
                // The button exists only once the action has been added, and an action can bring a
                // widget of another kind, hence the checked cast.
                if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
                    button->setPopupMode(QToolButton::ToolButtonPopupMode(popupMode));
            }
            if (isPlatformMac())
                action->setToolTip(richCommandToolTip(action));
            else if (QWidget *button = bar->widgetForAction(action))
                button->installEventFilter(toolTips);
        }
    }
    return bar;
}

RibbonBar *ActionTree::createRibbonBar(QWidget *parent)
{
    auto *ribbon = new RibbonBar(parent);
    for (ActionTree *tree : std::as_const(childTrees)) {
        // This tree fills the menu behind the application button and gets no page. The remaining
        // trees become pages in order, whether or not they are marked for tool bars.
        if (tree->applicationMenu) {
            ribbon->setApplicationButtonText(tree->title);
            QMenu *menu = ribbon->applicationMenu();
            for (ActionTree *group : std::as_const(tree->childTrees)) {
                if (!menu->actions().isEmpty())
                    menu->addSeparator();
                menu->addActions(group->actions);
            }
            continue;
        }
        auto *page = new RibbonPage(tree->title);
        ribbon->insertPage(ribbon->pageCount(), page);
        for (ActionTree *group : std::as_const(tree->childTrees)) {
            auto *ribbonGroup = new RibbonGroup(group->title);
            page->addGroup(ribbonGroup);
            for (QAction *action : std::as_const(group->actions)) {
                auto *button = new RibbonButton(action, 0);
                ribbonGroup->addButton(button);
                // Reads the same property as the tool bars, so a command opens its menu in the
                // same way in both.
                const int popupMode = popupModeOf(action);
                if (popupMode >= 0)
                    button->setPopupMode(QToolButton::ToolButtonPopupMode(popupMode));
            }
        }
        // The groups were added empty; the page's floor must count their buttons.
        page->updateMinimumWidth();
    }
    return ribbon;
}
