/*
 * Builds actions by hand, arranges them in ActionTree hierarchies and checks the menus, tool bars,
 * ribbon parts and task rows made from them. One tree of commands goes through several builders,
 * and the builders share its QAction objects, so what one builder leaves on an action is seen by
 * the next. The ribbon tests then work on buttons, groups and the bar directly: icon sizes choose
 * the button modes, groups collapse by those modes, and the bar's width decides how many groups
 * collapse. The tests of keyboard, resizing and drawing need a shown window, and wait for it
 * before they measure anything.
 */
#include <QApplication>
#include <QDockWidget>
#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "libgui/actions/actiontree.h"
#include "libgui/actions/mnemonics.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/ribbon/ribbonbutton.h"
#include "libgui/ribbon/ribbongroup.h"
#include "libgui/ribbon/ribbonpage.h"
#include "libgui/support_gui.h"
#include "libgui/widgets/extdockwidget.h"
#include "libgui/widgets/exttreewidget.h"
#include "libgui/widgets/taskwidget.h"

namespace {

// Adds one pixmap for each size, so the list decides whether the icon offers a 32-pixel image. An
// empty list leaves the icon null, which is how the tests make a command without an icon.
QIcon makeIcon(QList<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        // A new QPixmap starts with undefined content; the fill gives it definite pixels.
        pixmap.fill(Qt::darkBlue);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A command tree that counts its refreshes and disables its action on the second one.
class CountingTree : public ActionTree
{
    Q_OBJECT
public:
    using ActionTree::ActionTree;
    // The count rises before the base call hands the pass on to the child trees. Without that base
    // call a CountingTree further down would stay at 0.
    void updateActions() override
    {
        ++updates;
        // A tree may hold child trees and no actions, as the File tree below does, and first()
        // needs a filled list. Pass 1 gives 1 < 2 and enables the action, pass 2 gives 2 < 2 and
        // disables it.
        if (!actions.isEmpty())
            actions.first()->setEnabled(updates < 2);
        ActionTree::updateActions();
    }
    int updates = 0;
};

// Counts the commands it is given, by slot name and by member function alike.
class CommandCounter : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // Every connection to this slot adds one, so an action connected twice adds two for a single
    // trigger.
    void onCommand() { ++commands; }

public:
    int commands = 0;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once for each row.
class tst_CommandBars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, ahead of the first test, so the packages are set up for the whole
    // run.
    void initTestCase() { initGuiTestPackages(); }

    // What runs before every command may refuse it: then no command connected through the
    // tree runs, by its slot's name or a member function, and a toggle keeps its state; the
    // next trigger that passes runs them all.
    void beforeCommandRefuses()
    {
        bool pass = false;
        int asked = 0;
        // The hook holds references to pass and asked: changing pass later changes its answer
        // without setting it again, but it must not outlive these two variables.
        ActionTree::setBeforeCommand([&] {
            ++asked;
            return pass;
        });
        // The hook is static and would stay on for later tests. Declared after the variables the
        // hook refers to, the guard runs before they go, also when a failed check returns early.
        const auto reset = qScopeGuard([] { ActionTree::setBeforeCommand({}); });
        // Declared ahead of the tree that names it as parent, so the tree is destroyed first. The
        // other way round the parent would delete an object that lives on the stack.
        QWidget owner;
        ActionTree tree(QString(), &owner);
        CommandCounter counter;
        QAction *plain = ActionTree::createAction(QIcon(), QStringLiteral("Plain"), QString(), QKeySequence(), &owner);
        QAction *toggle =
            ActionTree::createCheckableAction(QIcon(), QStringLiteral("Toggle"), QString(), QKeySequence(), &owner);
        // The plain action gets two connections, one by slot name and one by member function, and
        // the toggle gets one: three commands for one trigger of both.
        tree.addAction(plain, &counter, SLOT(onCommand()));
        ActionTree::connectCommand(plain, &counter, &CommandCounter::onCommand);
        tree.addAction(toggle, &counter, SLOT(onCommand()));

        plain->trigger();
        toggle->trigger();
        // Two triggers ask twice although three commands are connected: the question belongs to
        // the trigger, not to the single connection.
        QCOMPARE(asked, 2);
        QCOMPARE(counter.commands, 0);
        QVERIFY(ActionTree::isCommandRefused(toggle));
        // QAction flips a checkable action before it emits triggered, so an unchecked toggle here
        // means that the refusal turned it back.
        QVERIFY(!toggle->isChecked());

        pass = true;
        plain->trigger();
        toggle->trigger();
        // The counters run on from the refused round: asked goes from 2 to 4, and commands from 0
        // to 3, two from plain and one from toggle.
        QCOMPARE(asked, 4);
        QCOMPARE(counter.commands, 3);
        // A trigger that passes clears the mark of the earlier refusal, so the answer describes
        // the latest trigger.
        QVERIFY(!ActionTree::isCommandRefused(toggle));
        QVERIFY(toggle->isChecked());
    }

    // Takes one tree through update, menu bar, tool bars and ribbon, in that order. The steps
    // depend on each other through the shared actions: their enabled state, menu role and popup
    // mode carry over.
    void actionTreeBuilders()
    {
        QWidget owner;
        ActionTree root(QString(), &owner);
        auto *file = new CountingTree(QStringLiteral("File"), &owner);
        auto *app = new ActionTree(QStringLiteral("Application"), &owner);
        app->applicationMenu = true;
        root.childTrees = {app, file};
        auto *open = new CountingTree(QStringLiteral("Open"), &owner);
        auto *empty = new ActionTree(QStringLiteral("Empty"), &owner);
        auto *save = new ActionTree(QStringLiteral("Save"), &owner);
        open->inToolBar = true;
        save->inToolBar = true;
        file->inToolBar = true;
        file->childTrees = {open, empty, save};
        // Commands sit two levels below the root, in a group inside a tree, so the application
        // tree needs a group even for its single command. The group has no title.
        auto *settingsGroup = new ActionTree(QString(), &owner);
        app->childTrees = {settingsGroup};

        // The three File commands differ in their icons on purpose: 16 and 32 pixels, 16 only, and
        // none. The ribbon part at the end reads its button sizes from this.
        QAction *openAction =
            ActionTree::createAction(makeIcon({16, 32}), QStringLiteral("Open"),
                                     QStringLiteral("Opens files."), QKeySequence::Open, &owner);
        QAction *menuAction =
            ActionTree::createAction(makeIcon({16}), QStringLiteral("Recent"), QString(), {}, &owner);
        // QAction has no popup mode, so the wish travels as a dynamic property. It is set before
        // the builders run, and both the tool bar and the ribbon turn it into the mode of their
        // button.
        menuAction->setProperty("popupMode", int(QToolButton::InstantPopup));
        QAction *saveAction =
            ActionTree::createCheckableAction(QIcon(), QStringLiteral("Save"), QString(), {}, &owner);
        QAction *prefs = ActionTree::createRoleAction(QAction::PreferencesRole, QIcon(),
                                                      QStringLiteral("Settings"), QString(), {}, &owner);
        QVERIFY(saveAction->isCheckable());
        QCOMPARE(openAction->shortcut(), QKeySequence(QKeySequence::Open));
        // The spy and the counting lambda are connected before any builder runs, so the single
        // count at the end also shows that building the bars triggers nothing.
        QSignalSpy triggered(openAction, &QAction::triggered);
        int slotCalls = 0;
        QObject receiver;
        connect(openAction, &QAction::triggered, &receiver, [&] { ++slotCalls; });
        open->addAction(openAction, &owner, SLOT(update()));
        open->addAction(menuAction);
        save->addAction(saveAction);
        save->addAction(prefs); // the same action in two trees
        settingsGroup->addAction(prefs);

        // Two passes are needed: the first leaves the Open command enabled, the second disables
        // it.
        root.updateActions();
        root.updateActions();
        QCOMPARE(file->updates, 2);
        QCOMPARE(open->updates, 2); // the pass reaches the groups
        QVERIFY(!openAction->isEnabled());
        // A disabled QAction ignores trigger(), and the last step of this test triggers this one.
        openAction->setEnabled(true);

        // Menus: no separator before the first group, one before every later one, empty groups too.
        std::unique_ptr<QMenuBar> menuBar(root.createMenuBar(nullptr));
        // One menu for each child of the root: in a menu bar the application tree is a menu like
        // the other, unlike in the ribbon.
        QCOMPARE(menuBar->actions().size(), 2);
        // Each menu title has its own letter for Alt.
        QCOMPARE(menuBar->actions().at(0)->text(), QStringLiteral("&Application"));
        QCOMPARE(menuBar->actions().at(1)->text(), QStringLiteral("&File"));
        QMenu *fileMenu = menuBar->actions().at(1)->menu();
        QStringList entries;
        // Flattens the menu into a list of texts with "|" for a separator, so order and separators
        // are compared in one go.
        for (QAction *a : fileMenu->actions())
            entries.append(a->isSeparator() ? QStringLiteral("|") : a->text());
        // Traced by group: Open and Recent come without a separator, the empty group adds the
        // first "|" and nothing else, and Save with Settings adds the second.
        QCOMPARE(entries, (QStringList{"Open", "Recent", "|", "|", "Save", "Settings"}));
        // The application menu tree was built first and kept the role; the file tree cleared it.
        QCOMPARE(prefs->menuRole(), QAction::NoRole);
        QCOMPARE(openAction->menuRole(), QAction::NoRole);
        // The same application tree under a root of its own, so that no later tree can clear the
        // role of the shared action.
        ActionTree appOnly(QString(), &owner);
        appOnly.childTrees = {app};
        // The first menu bar left this role at NoRole, so it is set again to see whether building
        // an application menu keeps it.
        prefs->setMenuRole(QAction::PreferencesRole);
        std::unique_ptr<QMenuBar> appBar(appOnly.createMenuBar(nullptr));
        QCOMPARE(prefs->menuRole(), QAction::PreferencesRole);

        // Tool bars: only trees with inToolBar, only their groups with inToolBar.
        open->inToolBar = true;
        empty->inToolBar = false;
        const QList<QToolBar *> bars = root.createToolBars(24, nullptr);
        QCOMPARE(bars.size(), 1);
        // The bars are built without a parent, so the test owns the one it gets; the same holds
        // for the menu bars and the ribbon.
        std::unique_ptr<QToolBar> bar(bars.first());
        // The object name is the tree's class name with "Toolbar" after it, not its title.
        // QMainWindow saves and restores tool bar positions by this name, so renaming a tree class
        // loses them.
        QCOMPARE(bar->objectName(), QStringLiteral("CountingTreeToolbar"));
        QCOMPARE(bar->windowTitle(), QStringLiteral("File"));
        QCOMPARE(bar->iconSize(), QSize(24, 24));
        QVERIFY(!bar->isFloatable());
        QStringList tools;
        for (QAction *a : bar->actions())
            tools.append(a->isSeparator() ? QStringLiteral("|") : a->text());
        // The empty group lacks the flag and leaves no trace here, so one separator remains where
        // the menu had two.
        QCOMPARE(tools, (QStringList{"Open", "Recent", "|", "Save", "Settings"}));
        auto *recentButton = qobject_cast<QToolButton *>(bar->widgetForAction(menuAction));
        auto *openButton = qobject_cast<QToolButton *>(bar->widgetForAction(openAction));
        QCOMPARE(recentButton->popupMode(), QToolButton::InstantPopup);
        // The Open command has no popupMode property, so its button stays at QToolButton's own
        // default.
        QCOMPARE(openButton->popupMode(), QToolButton::DelayedPopup);
        // Linux keeps the actions' own tool tips.
        QCOMPARE(openAction->toolTip(), QStringLiteral("Open"));

        // Ribbon: the application tree fills the application menu, every other tree a page.
        std::unique_ptr<RibbonBar> ribbon(root.createRibbonBar(nullptr));
        QCOMPARE(ribbon->applicationButtonText(), QStringLiteral("Application"));
        // The lists compare pointers: the menu shows the very action of the tree, not a copy.
        QCOMPARE(ribbon->applicationMenu()->actions(), (QList<QAction *>{prefs}));
        QCOMPARE(ribbon->pageCount(), 1);
        RibbonPage *page = ribbon->page(0);
        // The tab text is the title with its marked letter and a space on both sides.
        QCOMPARE(ribbon->tabWidget->tabText(0), QStringLiteral(" &File "));
        // The empty group counts here, unlike in the tool bar, so the Save group is found at index
        // 2.
        QCOMPARE(page->groupCount(), 3);
        QCOMPARE(page->group(0)->buttonCount(), 2);
        // A 32-pixel image lets the button keep the large mode 0; the two checks of mode 2 below
        // show the fall-back for an icon with 16 pixels only and for no icon.
        QCOMPARE(page->group(0)->button(0)->sizeMode(), 0);
        QCOMPARE(page->group(0)->button(1)->sizeMode(), 2); // no 32-pixel image
        QCOMPARE(page->group(0)->button(1)->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(page->group(2)->button(0)->sizeMode(), 2); // no icon

        // The action now has places in the menu, the tool bar and the ribbon, and one trigger
        // still reports once.
        openAction->trigger();
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(slotCalls, 1);
    }

    // Menu titles and ribbon tabs get a letter each: word beginnings first, then any letter
    // not taken; ampersands of the text stay text.
    void mnemonics_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("distinct") << QStringList{"File", "Edit", "View"}
                                  << QStringList{"&File", "&Edit", "&View"};
        // Edit takes E. Exit has E taken and no second word, so it goes on to x. Extra finds E and
        // x taken and gets t.
        QTest::newRow("taken first letter")
            << QStringList{"Edit", "Exit", "Extra"} << QStringList{"&Edit", "E&xit", "Ex&tra"};
        // Letters are compared without case: the T of Tools also blocks the t of tag. The next
        // word's O is then tried before the inner a.
        QTest::newRow("word start before inner letter")
            << QStringList{"Tools", "tag Overview"} << QStringList{"&Tools", "tag &Overview"};
        // Qt reads a single ampersand as a mark, so the one in the text is doubled and the added
        // one stands before R.
        QTest::newRow("ampersand") << QStringList{"R&B"} << QStringList{"&R&&B"};
        // The first two titles use up a and b; the third has no other letter and stays unmarked
        // rather than share one.
        QTest::newRow("all taken") << QStringList{"ab", "ba", "a"} << QStringList{"&ab", "&ba", "a"};
        QTest::newRow("empty") << QStringList{""} << QStringList{""};
    }

    // The titles go in as one list because the letter of a title depends on those taken by the
    // titles before it.
    void mnemonics()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, marked);
        QCOMPARE(withMnemonics(titles), marked);
    }

    void richToolTip_data()
    {
        QTest::addColumn<QString>("whatsThis");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<QString>("tip");
        QTest::newRow("plain") << "" << false << "<b>Cut</b>";
        // The shortcut goes in brackets inside the bold part and the help follows as a paragraph;
        // the plain row shows that both vanish when they are not set, without empty brackets.
        QTest::newRow("everything") << "Moves it." << true
                                    << "<b>Cut (Ctrl+X)</b><p style='margin-left:10px;'>Moves it.</p>";
    }

    void richToolTip()
    {
        QFETCH(QString, whatsThis);
        QFETCH(bool, shortcut);
        QFETCH(QString, tip);
        QAction action(QStringLiteral("Cut"));
        action.setWhatsThis(whatsThis);
        if (shortcut)
            action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
        QCOMPARE(richCommandToolTip(&action), tip);
    }

    // As the rows show, modes 0 and 1 use a 32-pixel icon, 2 and 3 a 16-pixel one, and the even
    // modes show text. Requested is what the constructor gets, mode what the icon allows, and
    // compactMode what compact() makes of it.
    void buttonSizeModes_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("compactMode");
        QTest::addColumn<int>("iconSize");
        QTest::addColumn<int>("buttonStyle");
        // Compacting mode 0 drops the text and keeps the large icon, giving 1. The other modes
        // with an icon end at 3, the smallest.
        QTest::newRow("large with text")
            << QList<int>{16, 32} << 0 << 0 << 1 << 32 << int(Qt::ToolButtonTextUnderIcon);
        QTest::newRow("large icon only")
            << QList<int>{16, 32} << 1 << 1 << 3 << 32 << int(Qt::ToolButtonIconOnly);
        QTest::newRow("small with text")
            << QList<int>{16, 32} << 2 << 2 << 3 << 16 << int(Qt::ToolButtonTextBesideIcon);
        QTest::newRow("small icon only")
            << QList<int>{16, 32} << 3 << 3 << 3 << 16 << int(Qt::ToolButtonIconOnly);
        // Without a 32-pixel image the size drops but the choice about text stays: 0 becomes 2,
        // and 1 becomes 3 in the next row.
        QTest::newRow("16 only falls back from 0")
            << QList<int>{16} << 0 << 2 << 3 << 16 << int(Qt::ToolButtonTextBesideIcon);
        QTest::newRow("16 only falls back from 1")
            << QList<int>{16} << 1 << 3 << 3 << 16 << int(Qt::ToolButtonIconOnly);
        // An empty list makes a null icon. Icon-only would then leave a blank button, so the text
        // stays, in normal and in compact state.
        QTest::newRow("no icon is always 2")
            << QList<int>{} << 3 << 2 << 2 << 16 << int(Qt::ToolButtonTextBesideIcon);
    }

    void buttonSizeModes()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, requested);
        QFETCH(int, mode);
        QFETCH(int, compactMode);
        QFETCH(int, iconSize);
        QFETCH(int, buttonStyle);
        QAction action(makeIcon(sizes), QStringLiteral("Command"));
        RibbonButton button(&action, requested);
        QCOMPARE(button.sizeMode(), mode);
        QCOMPARE(button.iconSize(), QSize(iconSize, iconSize));
        QCOMPARE(int(button.toolButtonStyle()), buttonStyle);
        button.compact();
        QCOMPARE(button.sizeMode(), compactMode);
        // Asked while the button is compact: the normal mode is kept apart from the current one,
        // and restoreSizeMode() goes back to it.
        QCOMPARE(button.normalSizeMode(), mode);
        button.restoreSizeMode();
        QCOMPARE(button.sizeMode(), mode);
        // The pressed content does not move.
        QCOMPARE(button.style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal), 0);
    }

    void longTextTakesTwoLines()
    {
        QAction action(makeIcon({16, 32}), QStringLiteral("Remove every selected tag from the files"));
        RibbonButton button(&action, 0);
        // At most one line break here and at least one in the next check: together exactly two
        // lines.
        QVERIFY(button.text().count(QLatin1Char('\n')) <= 1);
        QVERIFY(button.text().contains(QLatin1Char('\n')));
        // The button follows later changes of its action's text and breaks the new text afresh; a
        // short one gets no second line.
        action.setText(QStringLiteral("Go"));
        QCOMPARE(button.text(), QStringLiteral("Go"));
    }

    // Buttons fill a column downwards before the next column starts. With three rows, index 2 is
    // column 0, row 2; with two rows it is column 2 / 2 = 1, row 2 % 2 = 0.
    void groupLayout()
    {
        RibbonGroup group(QStringLiteral("Edit"));
        QList<QAction *> actions;
        for (int i = 0; i < 3; ++i) {
            actions.append(new QAction(makeIcon({16, 32}), QStringLiteral("Act %1").arg(i), &group));
            group.addButton(new RibbonButton(actions.last(), 2));
        }
        auto *grid = group.findChild<QGridLayout *>();
        // Gives the column as x and the row as y, while getItemPosition() reports the row first;
        // the expected points below are read column first.
        auto cellOf = [grid](QWidget *button) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
            return QPoint(column, row);
        };
        QCOMPARE(cellOf(group.button(2)), QPoint(0, 2));
        QVERIFY(!group.isCollapsed());
        // The shrinkable width is what the group would give up by collapsing, from its size hint
        // to its minimum.
        QCOMPARE(group.minimumWidth() + group.shrinkableWidth(), group.sizeHint().width());
        group.collapse();
        // Collapsed, the three small buttons stand side by side in the first row, so index 2 moves
        // to column 2, row 0.
        QCOMPARE(cellOf(group.button(2)), QPoint(2, 0));
        QCOMPARE(group.button(0)->sizeMode(), 3);
        QCOMPARE(group.shrinkableWidth(), 0);
        // The counterpart for a collapsed group: the expandable width leads from the current hint
        // up to the maximum, while nothing is left to shrink.
        QCOMPARE(group.sizeHint().width() + group.expandableWidth(), group.maximumWidth());
        group.expand();
        QCOMPARE(group.button(0)->sizeMode(), 2);
        group.setRowsPerColumn(2);
        QCOMPARE(cellOf(group.button(2)), QPoint(1, 0));
        // An icon-less button stays stacked with its text in a collapsed group.
        auto *textOnly = new QAction(QStringLiteral("Text"), &group);
        // Asks for mode 0, but without an icon the button gets 2. Inserted at the front, it pushes
        // the three others back by one.
        group.insertButton(0, new RibbonButton(textOnly, 0));
        group.collapse();
        QCOMPARE(group.button(0)->sizeMode(), 2);
        group.removeButton(0);
        // An index past the end is ignored: four buttons less the one at index 0 leaves three.
        group.removeButton(7);
        QCOMPARE(group.buttonCount(), 3);
    }

    // Changes the width of a shown ribbon and counts its collapsed groups: none at full width, one
    // when slightly too narrow, three at the minimum, and none again once there is room.
    void ribbonShrinksAndGrows()
    {
        QWidget owner;
        ActionTree root(QString(), &owner);
        auto *tree = new ActionTree(QStringLiteral("Home"), &owner);
        root.childTrees = {tree};
        for (int g = 0; g < 3; ++g) {
            auto *group = new ActionTree(QStringLiteral("Group %1").arg(g), &owner);
            for (int i = 0; i < 3; ++i)
                group->addAction(
                    new QAction(makeIcon({16, 32}), QStringLiteral("Command %1").arg(i), &owner));
            tree->childTrees.append(group);
        }
        std::unique_ptr<RibbonBar> ribbon(root.createRibbonBar(nullptr));
        RibbonPage *page = ribbon->page(0);
        // Wide enough for the three groups to stay expanded, which gives the widths measured below
        // a known start.
        ribbon->resize(1400, ribbon->sizeHint().height());
        ribbon->show();
        QVERIFY(QTest::qWaitForWindowExposed(ribbon.get()));
        // Reads the groups anew at each call, so QTRY_COMPARE can poll it while the event loop
        // handles the resize.
        auto collapsed = [page] {
            QList<bool> states;
            for (int i = 0; i < page->groupCount(); ++i)
                states.append(page->group(i)->isCollapsed());
            return states;
        };
        QCOMPARE(collapsed(), (QList<bool>{false, false, false}));
        const int wide = page->width();
        const int shrink = page->group(0)->shrinkableWidth();
        // Takes away the page's spare width and then half of what one group can give. Say the page
        // is 1300 wide, its hint 900 and the shrinkable width 200: it loses 400 + 100, and
        // collapsing one group wins back more than the missing 100.
        ribbon->resize(ribbon->width() - (wide - page->sizeHint().width()) - shrink / 2, ribbon->height());
        QTRY_COMPARE(collapsed().count(true), 1);
        ribbon->resize(ribbon->minimumSizeHint().width(), ribbon->height());
        QTRY_COMPARE(collapsed().count(true), 3);
        QVERIFY(page->width() >= page->minimumWidth());
        ribbon->resize(1400, ribbon->height());
        QTRY_COMPARE(collapsed().count(true), 0);
    }

    void ribbonBarParts()
    {
        RibbonBar ribbon;
        // The height follows the font, so a larger font gives a taller tab bar.
        QCOMPARE(ribbon.tabBarHeight(), ribbon.fontMetrics().height() + 12);
        QVERIFY(ribbon.styleSheet().contains(ribbon.palette().color(QPalette::Base).name()));
        QAction save(makeIcon({16}), QStringLiteral("Save"));
        QAction undo(makeIcon({16}), QStringLiteral("Undo"));
        undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        // The list grows as Save; Undo, Save; then Undo, Save, Save. Index 9 lies past the end and
        // appends, and the same action may be there twice.
        ribbon.addQuickAccessAction(&save);
        ribbon.insertQuickAccessAction(0, &undo);
        ribbon.insertQuickAccessAction(9, &save);
        QCOMPARE(ribbon.quickAccessActionCount(), 3);
        QCOMPARE(ribbon.quickAccessAction(0), &undo);
        QCOMPARE(ribbon.quickAccessAction(3), nullptr);
        // Removes the second Save; the next call has no button at index 5 and changes nothing, so
        // two remain.
        ribbon.removeQuickAccessAction(2);
        ribbon.removeQuickAccessAction(5);
        QCOMPARE(ribbon.quickAccessActionCount(), 2);
        // The bar carries its buttons' actions, and with them their shortcuts.
        QVERIFY(ribbon.actions().contains(&undo));

        QSignalSpy unchanged(ribbon.tabWidget, &QTabWidget::currentChanged);
        auto *first = new RibbonPage(QStringLiteral("A"));
        auto *second = new RibbonPage(QStringLiteral("B"));
        ribbon.insertPage(0, first);
        // Inserting at 0 again puts B in front of A, so page 0 is the second page.
        ribbon.insertPage(0, second);
        QCOMPARE(ribbon.page(0), second);
        QCOMPARE(ribbon.page(5), nullptr);
        ribbon.removePage(0);
        QCOMPARE(ribbon.pageCount(), 1);
        // removePage() takes the page out of the bar without deleting it, so whoever removes a
        // page owns it from then on.
        delete second;

        ribbon.setApplicationButtonText(QStringLiteral("File"));
        // Read after the text is set: the button's width depends on its text, and the style sheet
        // places the tabs 4 pixels past the button's right edge.
        const QString sheet = ribbon.tabWidget->styleSheet();
        QVERIFY(sheet.contains(
            QStringLiteral("left: %1px").arg(ribbon.applicationButton->geometry().right() + 4)));
        // A short text such as File does not make the button narrower than 100 pixels; a longer
        // one widens it to its size hint.
        QCOMPARE(ribbon.applicationButton->width(), qMax(100, ribbon.applicationButton->sizeHint().width()));
    }

    // The application button is a stop of the ribbon's Tab round both ways, looks otherwise
    // with the focus than without, and Space or Return opens its menu as on any button;
    // Escape then gives the keyboard back to where it was before the ribbon.
    void applicationButtonByKeys()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *ribbon = new RibbonBar;
        auto *document = new QLineEdit;
        layout->addWidget(ribbon);
        layout->addWidget(document);
        QAction settings(QStringLiteral("Settings"));
        ribbon->applicationMenu()->addAction(&settings);
        ribbon->setApplicationButtonText(QStringLiteral("Application"));
        QAction save(makeIcon({16}), QStringLiteral("Save"));
        ribbon->addQuickAccessAction(&save);
        auto *page = new RibbonPage(QStringLiteral("File"));
        auto *group = new RibbonGroup(QStringLiteral("Files"));
        QAction open(makeIcon({16, 32}), QStringLiteral("Open"));
        QAction close(makeIcon({16}), QStringLiteral("Close"));
        group->addButton(new RibbonButton(&open, 0));
        group->addButton(new RibbonButton(&close, 2));
        page->addGroup(group);
        ribbon->insertPage(0, page);
        window.resize(800, 300);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() is null as long as no window of the program is active, so
        // nothing about focus can be checked earlier.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Must come before focusTabs(): this is the place that Escape returns to at the end. The
        // image taken next shows the button without focus and is the reference for both later
        // comparisons.
        document->setFocus();
        QToolButton *button = ribbon->applicationButton;
        const QImage unfocused = button->grab().toImage();

        ribbon->focusTabs();
        QTabBar *tabs = ribbon->tabWidget->tabBar();
        QCOMPARE(QApplication::focusWidget(), tabs);
        // Forward: the tabs, the quick-access button, the page's two buttons, then round to
        // the application button and on to the tabs.
        QList<QWidget *> forward;
        // QTest sends a key to the widget it is given and not to the focus, so the receiver is
        // looked up again for every press.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward.append(QApplication::focusWidget());
        }
        QCOMPARE(forward.at(3), static_cast<QWidget *>(button));
        QCOMPARE(forward.at(4), static_cast<QWidget *>(tabs));
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        QVERIFY(button->grab().toImage() != unfocused);

        for (const int opening : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
            // The menu runs an event loop of its own: it is looked at and closed from inside.
            QWidget *opened = nullptr;
            // Set up before the key press, because keyClick() does not return until the menu has
            // closed; the timer fires inside the menu's own loop.
            QTimer::singleShot(0, this, [&opened] {
                QTRY_VERIFY(QApplication::activePopupWidget());
                opened = QApplication::activePopupWidget();
                QTest::keyClick(opened, Qt::Key_Escape);
            });
            QTest::keyClick(button, Qt::Key(opening));
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QCOMPARE(opened, static_cast<QWidget *>(ribbon->applicationMenu()));
            // The offscreen platform leaves the closed menu the active window: the window's
            // own focus is what comes back.
            QCOMPARE(window.focusWidget(), static_cast<QWidget *>(button));
        }
        // The earlier Escapes went to the menu and closed it. This one reaches the button itself
        // and leaves the ribbon.
        QTest::keyClick(button, Qt::Key_Escape);
        QCOMPARE(window.focusWidget(), static_cast<QWidget *>(document));
        QCOMPARE(button->grab().toImage(), unfocused);
    }

    // Adds actions that differ in one property each and compares the rows: which actions get one,
    // which text it shows, and whether it is a link.
    void taskWidgetRows()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *disabledParent = new QWidget(&window);
        // Serves as parent for one action: the action itself stays enabled, yet its row is
        // switched off because the parent widget is.
        disabledParent->setEnabled(false);
        auto *tasks = new TaskWidget();
        layout->addWidget(tasks);
        tasks->setTitle(QStringLiteral("Tasks"));

        auto *link = new QAction(makeIcon({16}), QStringLiteral("Link"), &window);
        auto *invisible = new QAction(QStringLiteral("Invisible"), &window);
        invisible->setVisible(false);
        auto *nameless = new QAction(&window);
        // Help text that is rich text is passed over and the action's own text is shown; the plain
        // help of the next action replaces its short text.
        auto *rich = new QAction(QStringLiteral("Plain"), &window);
        rich->setWhatsThis(QStringLiteral("<b>rich</b>"));
        auto *helpful = new QAction(QStringLiteral("Short"), &window);
        helpful->setWhatsThis(QStringLiteral("The longer help"));
        auto *disabled = new QAction(QStringLiteral("Disabled"), &window);
        disabled->setEnabled(false);
        auto *underDisabled = new QAction(QStringLiteral("Under disabled"), disabledParent);
        auto *blocked = new QAction(QStringLiteral("Blocked"), &window);
        // An action with blocked signals could not answer a click, so its row is text without a
        // link, though not greyed like a disabled one.
        blocked->blockSignals(true);
        const QList<QAction *> all{link,    invisible, nameless,      rich,
                                   helpful, disabled,  underDisabled, blocked};
        tasks->addActions(all);

        QStringList texts;
        for (const QLabel *label : tasks->findChildren<QLabel *>()) {
            // Labels with a pixmap are the icons of the rows; leaving them out keeps the list to
            // the title and the texts.
            if (label->pixmap().isNull())
                texts.append(QStringLiteral("%1%2").arg(
                    label->text(), label->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
        // Six rows for eight actions, after the title: the invisible one and the one without text
        // get none.
        QCOMPARE(texts,
                 (QStringList{"Tasks", "<a href='.'>Link</a>", "<a href='.'>Plain</a>",
                              "<a href='.'>The longer help</a>", "Disabled (off)", "Under disabled (off)",
                              "Blocked"}));
        QSignalSpy triggered(link, &QAction::triggered);
        QLabel *first = nullptr;
        for (QLabel *label : tasks->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral(">Link<")))
                first = label;
        }
        // Emitting the label's signal stands for a click on the link, so the window need not be
        // shown.
        Q_EMIT first->linkActivated(QStringLiteral("."));
        QCOMPARE(triggered.count(), 1);

        // Without laid-out ancestors adding actions does not rebuild; updateTasks does.
        QWidget holder;
        auto *loose = new TaskWidget(&holder);
        loose->addAction(link);
        // One label is there from the start. updateTasks() then adds two for the row, its icon and
        // its text, which makes three.
        QCOMPARE(loose->findChildren<QLabel *>().size(), 1);
        loose->updateTasks();
        QCOMPARE(loose->findChildren<QLabel *>().size(), 3);
    }

    void treeWidgetDefaults()
    {
        ExtTreeWidget tree;
        QVERIFY(tree.header()->isHidden());
        // With uniform heights the view measures one row and uses the result for the others, so
        // rows of differing height would be drawn wrongly with this default.
        QVERIFY(tree.uniformRowHeights());
        QCOMPARE(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void dockTitleWithIcon()
    {
        // The same dock drawn with and without an icon: the title moves right by the icon.
        QMainWindow window;
        auto *dock = new ExtDockWidget(&window);
        dock->setObjectName(QStringLiteral("ExtDockWidget"));
        dock->setWindowTitle(QStringLiteral("Tags"));
        dock->setWidget(new QLabel(QStringLiteral("content")));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage plain = dock->grab().toImage();
        // Pure red is the marker: the scan below looks for exactly this colour.
        QPixmap red(32, 32);
        red.fill(Qt::red);
        // The icon is a plain field, so assigning it repaints nothing by itself; update() asks for
        // that.
        dock->icon = QIcon(red);
        dock->update();
        const QImage withIcon = dock->grab().toImage();
        // The icon's box in the title bar, then the title's first column of dark pixels in the
        // rows beside it, drawn without and with the icon.
        QRect icon;
        // Grows the box by single pixels, starting from a null rectangle, which adds nothing to a
        // union. The limit of 40 rows keeps the scan near the title bar.
        for (int y = 0; y < qMin(withIcon.height(), 40); ++y) {
            for (int x = 0; x < withIcon.width(); ++x) {
                if (withIcon.pixelColor(x, y) == QColor(Qt::red))
                    icon |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(icon.isValid());
        // Goes column by column, so the first hit is the leftmost. Dark means that the strongest
        // channel is below 128; the red icon has 255 there and is not taken for text. Without a
        // hit the result is -1.
        auto titleStart = [&icon](const QImage &image) {
            for (int x = 0; x < image.width(); ++x) {
                for (int y = icon.top(); y <= icon.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    if (qMax(c.red(), qMax(c.green(), c.blue())) < 128)
                        return x;
                }
            }
            return -1;
        };
        const int before = titleStart(plain);
        const int after = titleStart(withIcon);
        QVERIFY(before >= 0);
        QVERIFY2(after > icon.right(),
                 qPrintable(QStringLiteral("title at %1, icon up to %2").arg(after).arg(icon.right())));
        // With an icon 16 pixels wide, a title that began at 6 must now begin at 22 or later.
        QVERIFY2(after - before >= icon.width(),
                 qPrintable(QStringLiteral("title moved from %1 to %2, icon %3 wide")
                                .arg(before)
                                .arg(after)
                                .arg(icon.width())));
        // Makes sure that the red was not there before, so the box found is that of the icon.
        QVERIFY(plain.pixelColor(icon.center()) != QColor(Qt::red));
        QVERIFY(qobject_cast<ExtDockWidgetStyle *>(dock->style()));
    }
};

QTEST_MAIN(tst_CommandBars)
#include "tst_commandbars.moc"
