#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/commands/viewactions.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/support_shell.h"
#include "app/shell/tageditordockwidget.h"
#include "app/shell/windowkeyboard.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/ribbon/ribbonbutton.h"
#include "libgui/ribbon/ribbongroup.h"
#include "libgui/ribbon/ribbonpage.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

// The main window by keyboard alone: the menus and the ribbon, the parts of the window one
// after the other, Tab within a dock, the commands' keys and tool tips, and the table's
// selection keys.
class TestKeyboard : public QObject
{
    Q_OBJECT
    AppMainWindow *w = nullptr;
    AudioFileFactory *factory = nullptr;
    QList<AudioFile *> files;

    // Where the keyboard's keys go: an open menu, else the focus.
    static QWidget *keyTarget()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup;
        return QApplication::focusWidget();
    }
    static void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *target = keyTarget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // What the key posted is done before the next one, as between the keys of a user.
        QCoreApplication::processEvents();
    }
    static QWidget *focus() { return QApplication::focusWidget(); }

    void useRibbon(bool ribbon)
    {
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"),
                                ribbon ? QStringLiteral("true") : QStringLiteral("false"));
        w->onSettingsChanged();
        QCoreApplication::processEvents();
    }

    // From the ribbon's tabs, Down and then Right up to the page's button of the command.
    static bool focusPageButtonOf(QAction *command)
    {
        const auto reached = [command] {
            auto *button = qobject_cast<QToolButton *>(focus());
            return button && button->defaultAction() == command;
        };
        key(Qt::Key_Down);
        for (int i = 0; i < 30 && !reached(); ++i)
            key(Qt::Key_Right);
        return reached();
    }

    QAbstractItemModel *items() const { return w->model()->itemModel(); }

    // The table with the focus and its first cell current and selected.
    void focusTable()
    {
        // A closed menu or dialog leaves no window active on the offscreen platform.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->tableView()->setFocus();
        const QModelIndex first = items()->index(0, 0);
        w->tableView()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        QTRY_COMPARE(focus(), w->tableView());
    }

    QDockWidget *dockOf(QWidget *widget) const
    {
        for (QWidget *p = widget; p; p = p->parentWidget()) {
            if (auto *dock = qobject_cast<QDockWidget *>(p))
                return dock;
        }
        return nullptr;
    }

    QLineEdit *titleInput() const
    {
        for (TagEditorWidget *editor : w->multiTagEditorDock()->editor->tagEditors()) {
            auto *line = qobject_cast<LineTagEditorWidget *>(editor);
            if (line && editor->itemType() == TagItemType::Title && line->rowWidgets(0))
                return qobject_cast<QLineEdit *>(line->rowWidgets(0)->input);
        }
        return nullptr;
    }

    QList<RibbonButton *> pageButtons(RibbonPage *page) const
    {
        QList<RibbonButton *> buttons;
        for (int i = 0; i < page->groupCount(); ++i) {
            for (int j = 0; j < page->group(i)->buttonCount(); ++j) {
                RibbonButton *button = page->group(i)->button(j);
                if (button->isVisible() && button->isEnabled())
                    buttons.append(button);
            }
        }
        return buttons;
    }

    // The widget as drawn, with the text of its line edits painted over: a focused line edit
    // shows its caret and selects its text, which says nothing of the style's focus frame.
    static QImage pictureOutsideText(QWidget *widget)
    {
        QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&picture);
        QList<QLineEdit *> lines = widget->findChildren<QLineEdit *>();
        if (auto *own = qobject_cast<QLineEdit *>(widget))
            lines.append(own);
        for (QLineEdit *line : std::as_const(lines)) {
            QRect text(line->mapTo(widget, QPoint()), line->size());
            // The frame of the line edit itself stays in the picture.
            if (line == widget)
                text.adjust(3, 3, -3, -3);
            painter.fillRect(text, Qt::magenta);
        }
        return picture;
    }

    // The line of a spin box or combo box is framed by the box.
    static QWidget *framedPart(QWidget *stop)
    {
        while (qobject_cast<QComboBox *>(stop->parentWidget()) || qobject_cast<QAbstractSpinBox *>(stop->parentWidget()))
            stop = stop->parentWidget();
        return stop;
    }

    // Tab from the focus round the stops until the first comes again, at most `limit` times;
    // each stop is pictured with the focus and again once the focus has left it (a lone stop
    // keeps it: then its picture in `without`, taken before), and every stop whose two
    // pictures are the same is named in `unseen`.
    static QList<QWidget *> tabRound(int limit, QStringList *unseen, bool backward = false,
                                     const QHash<QWidget *, QImage> &without = {})
    {
        QList<QWidget *> visited;
        for (int i = 0; i < limit && focus() && !visited.contains(focus()); ++i) {
            QWidget *stop = focus();
            visited.append(stop);
            QWidget *shown = framedPart(stop);
            const QImage focused = pictureOutsideText(shown);
            key(Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
            const QImage other =
                focus() == stop && without.contains(shown) ? without.value(shown) : pictureOutsideText(shown);
            if (other == focused)
                unseen->append(QStringLiteral("%1 \"%2\"").arg(QLatin1String(stop->metaObject()->className()),
                                                               stop->objectName().isEmpty()
                                                                   ? stop->property("text").toString()
                                                                   : stop->objectName()));
        }
        return visited;
    }

private Q_SLOTS:
    void initTestCase()
    {
        w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("title"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("artist"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[2]"), QStringLiteral("album"));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->multiTagEditorDock()->show();
        w->multiTagEditorDock()->raise();
        QVERIFY(w->artworkDock());
        w->artworkDock()->show();
        w->findReplaceDock()->show();
        w->findReplaceDock()->raise();

        factory = new AudioFileFactory();
        for (int i = 0; i < 6; ++i) {
            files.append(factory->create(QStringLiteral("album/track%1.mp3").arg(i),
                                         {{TagItemType::Title, QStringLiteral("title %1").arg(i)},
                                          {TagItemType::Artist, QStringLiteral("artist")}}));
        }
        auto *insert = new ModelInsertOperation(AudioFileSelection(w->model()));
        insert->files = files;
        w->operationQueue()->apply(insert);
        QCoreApplication::processEvents();
        QCOMPARE(items()->rowCount(), 6);
    }

    void cleanupTestCase() { delete factory; }

    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        useRibbon(true);
    }

    // With the classic menus F10, Alt alone and Alt with a menu's letter open a menu; the
    // arrow keys and Return run one of its commands.
    void menusByKeys_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("menu");
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "Melotaxonic";
        QTest::newRow("Alt") << int(Qt::Key_Alt) << 0 << "Melotaxonic";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << "Edit";
        QTest::newRow("Alt+T") << int(Qt::Key_T) << int(Qt::AltModifier) << "Tools";
    }

    void menusByKeys()
    {
        QFETCH(int, pressed);
        QFETCH(int, modifiers);
        QFETCH(QString, menu);
        useRibbon(false);
        focusTable();
        QMenuBar *bar = w->classicMenuBar();
        QVERIFY(bar);
        QMenu *expected = nullptr;
        for (QAction *action : bar->actions()) {
            if (action->text().remove(u'&') == menu)
                expected = action->menu();
        }
        QVERIFY2(expected, qPrintable(menu));
        if (pressed == Qt::Key_Alt) {
            // Alt alone puts the keyboard on the menu bar's titles; Down opens the menu.
            QTest::keyPress(focus(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focus(), Qt::Key_Alt, Qt::AltModifier);
            QTRY_COMPARE(focus(), bar);
            key(Qt::Key_Down);
        } else {
            QTest::keyClick(focus(), Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));
        }
        QTRY_COMPARE(QApplication::activePopupWidget(), expected);
        // Left and Right go on to the neighbouring menus; Escape closes them.
        key(Qt::Key_Right);
        QTRY_VERIFY(QApplication::activePopupWidget() && QApplication::activePopupWidget() != expected);
        key(Qt::Key_Left);
        QTRY_COMPARE(QApplication::activePopupWidget(), expected);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!expected->isVisible());
    }

    // Alt+V, the arrows and Return run a command of the View menu: the log dock comes.
    void menuCommandByKeys()
    {
        useRibbon(false);
        focusTable();
        w->logDock()->hide();
        key(Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const qsizetype index = menu->actions().indexOf(ViewActions::logDockAction());
        QVERIFY(index >= 0);
        for (int i = 0; i < 40 && menu->activeAction() != ViewActions::logDockAction(); ++i)
            key(Qt::Key_Down);
        QCOMPARE(menu->activeAction(), ViewActions::logDockAction());
        key(Qt::Key_Return);
        QTRY_VERIFY(w->logDock()->isVisible());
        QTRY_VERIFY(!menu->isVisible());
        w->logDock()->hide();
    }

    // In the ribbon F10 puts the focus on the tabs; Right changes the page, Down enters it,
    // the arrows and Tab reach every button that can act, Escape gives the focus back.
    void ribbonByKeys_data()
    {
        QTest::addColumn<bool>("alt");
        QTest::newRow("F10") << false;
        QTest::newRow("Alt") << true;
    }

    void ribbonByKeys()
    {
        QFETCH(bool, alt);
        RibbonBar *ribbon = w->ribbonBar();
        QVERIFY(ribbon);
        focusTable();
        ribbon->tabWidget->setCurrentIndex(0);
        if (alt) {
            QTest::keyPress(focus(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focus(), Qt::Key_Alt, Qt::AltModifier);
        } else {
            key(Qt::Key_F10);
        }
        QTabBar *tabs = ribbon->tabWidget->tabBar();
        QTRY_COMPARE(focus(), tabs);
        for (int page = 0; page < ribbon->pageCount(); ++page) {
            if (page > 0) {
                key(Qt::Key_Right);
                QCOMPARE(ribbon->tabWidget->currentIndex(), page);
            }
            QCOMPARE(focus(), tabs);
            const QList<RibbonButton *> buttons = pageButtons(ribbon->page(page));
            if (buttons.isEmpty())
                continue;
            key(Qt::Key_Down);
            QList<QWidget *> reached;
            while (focus() != tabs && !reached.contains(focus()) && reached.size() <= buttons.size()) {
                reached.append(focus());
                key(Qt::Key_Right);
            }
            QCOMPARE(reached.size(), buttons.size());
            for (RibbonButton *button : buttons)
                QVERIFY2(reached.contains(button), qPrintable(button->defaultAction()->text()));
            QCOMPARE(focus(), buttons.first()); // round again
            key(Qt::Key_Up);
            QCOMPARE(focus(), tabs);
        }
        // Tab and Shift+Tab go round the tabs, the buttons of the page and the quick-access bar.
        key(Qt::Key_Tab);
        QVERIFY(ribbon->isAncestorOf(focus()));
        QVERIFY(focus() != tabs);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus(), tabs);
        key(Qt::Key_Escape);
        QCOMPARE(focus(), w->tableView());
    }

    // While the "Did you know?" hint shows over the window, the menu bar in its keyboard mode
    // and the ribbon's tabs and buttons keep Return and Escape: the menu opens, the page's
    // first button takes the focus, the command runs, the focus goes back; the hint stays.
    void hintLeavesMenuBarAndRibbonTheirKeys_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("pressed");
        QTest::newRow("menu bar, return") << "menu bar" << int(Qt::Key_Return);
        QTest::newRow("menu bar, escape") << "menu bar" << int(Qt::Key_Escape);
        QTest::newRow("ribbon tabs, return") << "ribbon tabs" << int(Qt::Key_Return);
        QTest::newRow("ribbon tabs, escape") << "ribbon tabs" << int(Qt::Key_Escape);
        QTest::newRow("ribbon button, return") << "ribbon button" << int(Qt::Key_Return);
        QTest::newRow("ribbon button, escape") << "ribbon button" << int(Qt::Key_Escape);
    }

    void hintLeavesMenuBarAndRibbonTheirKeys()
    {
        QFETCH(QString, place);
        QFETCH(int, pressed);
        const bool menuBar = place == QLatin1String("menu bar");
        useRibbon(!menuBar);
        const auto back = qScopeGuard([this] { useRibbon(true); });
        focusTable();
        w->logDock()->hide();
        int answers = 0;
        w->showHint(QStringLiteral("a hint for this test"), [&answers](bool) { ++answers; });
        QPointer<QWidget> hint;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->inherits("DidYouKnowDialog") && window->isVisible())
                hint = window;
        }
        QVERIFY(hint);
        QTest::qWait(50);
        const auto closeHint = qScopeGuard([&hint] {
            if (hint)
                QMetaObject::invokeMethod(hint, "reject");
        });
        focusTable();

        QWidget *expectedFocus = w->tableView();
        if (menuBar) {
            QTest::keyPress(focus(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focus(), Qt::Key_Alt, Qt::AltModifier);
            QTRY_COMPARE(focus(), w->classicMenuBar());
            key(pressed);
            if (pressed == Qt::Key_Return) {
                QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
                key(Qt::Key_Escape);
                QTRY_VERIFY(!QApplication::activePopupWidget());
                // Back on the titles, Escape leaves them as well.
                if (focus() == w->classicMenuBar())
                    key(Qt::Key_Escape);
            }
        } else {
            RibbonBar *ribbon = w->ribbonBar();
            QVERIFY(ribbon);
            key(Qt::Key_V, Qt::AltModifier);
            QTRY_COMPARE(focus(), ribbon->tabWidget->tabBar());
            if (place == QLatin1String("ribbon button")) {
                QVERIFY(focusPageButtonOf(ViewActions::logDockAction()));
                key(pressed);
                if (pressed == Qt::Key_Return)
                    QTRY_VERIFY(w->logDock()->isVisible());
            } else {
                key(pressed);
                if (pressed == Qt::Key_Return) {
                    expectedFocus = pageButtons(ribbon->page(ribbon->tabWidget->currentIndex())).value(0);
                    QVERIFY(expectedFocus);
                }
            }
        }
        if (expectedFocus)
            QTRY_COMPARE(focus(), expectedFocus);
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(answers, 0);
        w->logDock()->hide();
    }

    // Alt and a page's letter bring the page; Return on a button runs its command and the
    // focus goes back to the table.
    void ribbonCommandByKeys()
    {
        RibbonBar *ribbon = w->ribbonBar();
        focusTable();
        w->logDock()->hide();
        key(Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(focus(), ribbon->tabWidget->tabBar());
        QCOMPARE(ribbon->page(ribbon->tabWidget->currentIndex())->title(), QStringLiteral("View"));
        QVERIFY(focusPageButtonOf(ViewActions::logDockAction()));
        key(Qt::Key_Return);
        QTRY_VERIFY(w->logDock()->isVisible());
        QCOMPARE(focus(), w->tableView());
        w->logDock()->hide();

        // Every command of the ribbon has an entry in the classic menus too.
        QSet<QAction *> ribbonCommands;
        for (int page = 0; page < ribbon->pageCount(); ++page) {
            for (int i = 0; i < ribbon->page(page)->groupCount(); ++i) {
                RibbonGroup *group = ribbon->page(page)->group(i);
                for (int j = 0; j < group->buttonCount(); ++j)
                    ribbonCommands.insert(group->button(j)->defaultAction());
            }
        }
        useRibbon(false);
        QSet<QAction *> menuCommands;
        for (QAction *menu : w->classicMenuBar()->actions()) {
            for (QAction *entry : menu->menu()->actions())
                menuCommands.insert(entry);
        }
        for (QAction *command : std::as_const(ribbonCommands))
            QVERIFY2(menuCommands.contains(command), qPrintable(command->text()));
    }

    // F6 takes the focus from the table to each shown dock and round again, Shift+F6 the
    // other way; Tab from the table goes where F6 goes; the part with the focus is framed.
    void partsByF6()
    {
        focusTable();
        const QList<QWidget *> regions = w->windowKeyboard()->focusRegions();
        QVERIFY(regions.contains(w->multiTagEditorDock()));
        QVERIFY(regions.contains(w->artworkDock()));
        QVERIFY(regions.contains(w->findReplaceDock()));
        QCOMPARE(regions.first(), w->tableView());
        FocusFrame *frame = w->windowKeyboard()->focusFrame();
        QList<QWidget *> forward;
        for (int i = 0; i < regions.size(); ++i) {
            key(Qt::Key_F6);
            QWidget *region = w->windowKeyboard()->regionOf(focus());
            QVERIFY(region);
            forward.append(region);
            QVERIFY(frame->isVisible());
            QCOMPARE(frame->framedRegion(), region);
            QCOMPARE(frame->geometry(), QRect(region->mapTo(w, QPoint(0, 0)), region->size()));
        }
        QCOMPARE(forward.last(), w->tableView());
        QCOMPARE(QSet<QWidget *>(forward.begin(), forward.end()),
                 QSet<QWidget *>(regions.begin(), regions.end()));
        QList<QWidget *> backward;
        for (int i = 0; i < regions.size(); ++i) {
            key(Qt::Key_F6, Qt::ShiftModifier);
            backward.prepend(w->windowKeyboard()->regionOf(focus()));
        }
        // From the table back to the table, through the same parts the other way.
        QCOMPARE(backward, QList<QWidget *>{w->tableView()} + forward.mid(0, forward.size() - 1));
        key(Qt::Key_Tab);
        QCOMPARE(w->windowKeyboard()->regionOf(focus()), forward.first());
        // A mouse click takes the frame away.
        QTest::mouseClick(w->tableView()->viewport(), Qt::LeftButton, {},
                          w->tableView()->visualRect(items()->index(1, 0)).center());
        QVERIFY(!frame->isVisible());
    }

    // Tab goes round the tag dock's fields in reading order and never leaves the dock;
    // typing there and Return sets the tag of the selected file.
    void tabWithinDock()
    {
        focusTable();
        QWidget *dock = w->multiTagEditorDock();
        for (int i = 0; i < 8 && w->windowKeyboard()->regionOf(focus()) != dock; ++i)
            key(Qt::Key_F6);
        QCOMPARE(w->windowKeyboard()->regionOf(focus()), dock);
        const QList<QWidget *> stops = w->windowKeyboard()->focusStops(dock);
        QVERIFY(stops.size() > 2);
        QWidget *start = focus();
        QList<QWidget *> visited{start};
        for (int i = 0; i < stops.size(); ++i) {
            key(Qt::Key_Tab);
            QVERIFY2(dock->isAncestorOf(focus()), focus()->metaObject()->className());
            visited.append(focus());
        }
        // Round once: after the last field the first ones again.
        QCOMPARE(visited.at(visited.size() - 2), stops.last());
        QVERIFY(stops.indexOf(visited.last()) <= 1);
        for (int i = 1; i + 1 < visited.size(); ++i) {
            // Reading order: never back up a row, never back left within a row.
            const QRect before(visited.at(i - 1)->mapTo(dock, QPoint()), visited.at(i - 1)->size());
            const QRect after(visited.at(i)->mapTo(dock, QPoint()), visited.at(i)->size());
            if (visited.at(i) != stops.first())
                QVERIFY(after.top() > before.center().y()
                        || (after.top() <= before.center().y() && after.left() > before.left()));
        }
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(stops.indexOf(focus()), (stops.indexOf(visited.last()) + stops.size() - 1) % stops.size());

        QLineEdit *title = titleInput();
        QVERIFY(title);
        for (int i = 0; i < stops.size() && focus() != title; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focus(), title);
        const qsizetype steps = w->operationQueue()->undoStack().size();
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral("typed"));
        key(Qt::Key_Return);
        QTRY_COMPARE(w->operationQueue()->undoStack().size(), steps + 1);
        QCOMPARE(files.at(0)->combinedTag()->itemText(TagItemType::Title), QStringLiteral("typed"));
        w->operationQueue()->undo();
    }

    // The ribbon's Tab round, both ways, goes through the application button and every other
    // stop, and each shows that it has the focus.
    void ribbonFocusSeen()
    {
        RibbonBar *ribbon = w->ribbonBar();
        QVERIFY(ribbon);
        focusTable();
        key(Qt::Key_F10);
        QTabBar *tabs = ribbon->tabWidget->tabBar();
        QTRY_COMPARE(focus(), tabs);
        QStringList unseen;
        const QList<QWidget *> forward = tabRound(80, &unseen);
        QVERIFY(forward.contains(ribbon->applicationButton));
        QCOMPARE(focus(), tabs);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u',')));
        const QList<QWidget *> backward = tabRound(80, &unseen, true);
        QCOMPARE(backward.value(1), ribbon->applicationButton);
        QCOMPARE(QSet<QWidget *>(backward.begin(), backward.end()),
                 QSet<QWidget *>(forward.begin(), forward.end()));
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u',')));
        key(Qt::Key_Escape);
        QCOMPARE(focus(), w->tableView());
    }

    // Every stop of a dock that Tab reaches shows that it has the focus.
    void focusSeenInDocks_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::newRow("tags") << "MultiTagEditorDockWidget";
        QTest::newRow("browse") << "DisplayFilterDockWidget";
    }

    void focusSeenInDocks()
    {
        QFETCH(QString, dock);
        QDockWidget *shown = nullptr;
        for (QDockWidget *candidate : w->findChildren<QDockWidget *>()) {
            if (QLatin1String(candidate->metaObject()->className()) == dock)
                shown = candidate;
        }
        QVERIFY(shown);
        const auto restore = qScopeGuard([this] { w->multiTagEditorDock()->raise(); });
        shown->show();
        shown->raise();
        focusTable();
        // Pictured without the focus first, for a part of a single stop.
        const QList<QWidget *> stops = w->windowKeyboard()->focusStops(shown);
        QHash<QWidget *, QImage> without;
        for (QWidget *stop : stops)
            without.insert(framedPart(stop), pictureOutsideText(framedPart(stop)));
        for (int i = 0; i < 8 && w->windowKeyboard()->regionOf(focus()) != shown; ++i)
            key(Qt::Key_F6);
        QCOMPARE(w->windowKeyboard()->regionOf(focus()), shown);
        // F6 brings the first stop; Tab the others, up to the first again.
        QWidget *entry = focus();
        key(Qt::Key_Tab);
        QStringList unseen;
        QList<QWidget *> visited = tabRound(int(stops.size()) + 1, &unseen, false, without);
        visited.append(entry);
        // A dock's tab bar is reached by F6 and by Shift+Tab from its first field.
        QSet<QWidget *> missed = QSet<QWidget *>(stops.begin(), stops.end()) - QSet<QWidget *>(visited.begin(), visited.end());
        for (QWidget *stop : std::as_const(stops)) {
            if (qobject_cast<QTabBar *>(stop))
                missed.remove(stop);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QString::number(missed.size())));
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u',')));
    }

    // The Replace dialog by Tab: every control in turn, from the modes at its top to its
    // buttons, each showing that it has the focus; Shift+Tab goes the same way back.
    void replaceDialogByTab()
    {
        focusTable();
        FindReplaceDialog *dialog = w->findReplaceDialog();
        QTest::keySequence(focus(), EditActions::replaceAction()->shortcut());
        QTRY_VERIFY(dialog->isVisible());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(focus(), static_cast<QWidget *>(dialog->findEdit));
        const auto modeButton = [dialog](QAction *mode) {
            for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
                if (button->defaultAction() == mode)
                    return static_cast<QWidget *>(button);
            }
            return static_cast<QWidget *>(nullptr);
        };
        QPushButton *close = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == upperCaseFirst(textForId(CloseTextId)))
                close = button;
        }
        // Of a group of radio buttons the chosen one; the arrows go on within the group.
        const QList<QWidget *> expected{dialog->findEdit,
                                        dialog->replacementEdit,
                                        dialog->scopeButtons.first(),
                                        dialog->forwardButton,
                                        dialog->matchCaseBox,
                                        dialog->wholeWordsBox,
                                        dialog->wildcardsBox,
                                        dialog->regularExpressionBox,
                                        dialog->wrapAroundBox,
                                        dialog->comparisonButtons.first(),
                                        dialog->dataTypeComboBox,
                                        dialog->findButton,
                                        dialog->findAllButton,
                                        dialog->replaceButton,
                                        dialog->replaceAllButton,
                                        close,
                                        modeButton(dialog->findModeAction),
                                        modeButton(dialog->replaceModeAction)};
        QVERIFY(!expected.contains(nullptr));
        // The buttons act only on a valid query.
        QTest::keyClicks(dialog->findEdit, QStringLiteral("title"));
        QStringList unseen;
        const QList<QWidget *> forward = tabRound(40, &unseen);
        QCOMPARE(forward, expected);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u',')));
        QList<QWidget *> backward = tabRound(40, &unseen, true);
        std::reverse(backward.begin() + 1, backward.end());
        QCOMPARE(backward, expected);

        // Space on a mode button switches the mode.
        for (int i = 0; i < 40 && focus() != modeButton(dialog->findModeAction); ++i)
            key(Qt::Key_Tab);
        key(Qt::Key_Space);
        QTRY_VERIFY(dialog->isFindMode());
        QVERIFY(!dialog->replacementEdit->isVisible());
        dialog->findEdit->clear();
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
    }

    // The tool tips of the commands name their keys in the platform's form.
    void toolTipsShowKeys_data()
    {
        QTest::addColumn<bool>("ribbon");
        QTest::newRow("tool bar") << false;
        QTest::newRow("ribbon") << true;
    }

    void toolTipsShowKeys()
    {
        QFETCH(bool, ribbon);
        useRibbon(ribbon);
        for (QAction *command : {FileActions::saveAction(), FileActions::addFolderAction()}) {
            QToolButton *button = nullptr;
            for (QToolButton *b : w->findChildren<QToolButton *>()) {
                if (b->defaultAction() == command && b->isVisible())
                    button = b;
            }
            QVERIFY2(button, qPrintable(command->text()));
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &help);
            const QString keys = command->shortcut().toString(QKeySequence::NativeText);
            QVERIFY(!keys.isEmpty());
            QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("(%1)").arg(keys)),
                         qPrintable(QToolTip::text()));
            QToolTip::hideText();
        }
        QCOMPARE(FileActions::addFolderAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    }

    // The replace command's key opens the dialog at its replace page.
    void replaceKey()
    {
        focusTable();
        FindReplaceDialog *dialog = w->findReplaceDialog();
        dialog->hide();
        QVERIFY(!EditActions::replaceAction()->shortcut().isEmpty());
        QTest::keySequence(focus(), EditActions::replaceAction()->shortcut());
        QTRY_VERIFY(dialog->isVisible());
        dialog->hide();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    // Shift with a click on a row header stretches the selection from the current cell's row,
    // also when the arrow keys moved it after a row header was clicked; Ctrl+Shift+Home and
    // Ctrl+Shift+End stretch it to the first or last row.
    void extendSelection_data()
    {
        QTest::addColumn<int>("downs");
        QTest::newRow("after a row header") << 0;
        QTest::newRow("after the arrow keys") << 2;
    }

    void extendSelection()
    {
        QFETCH(int, downs);
        focusTable();
        AudioFileTableView *table = w->tableView();
        QHeaderView *rows = table->verticalHeader();
        const auto rowCenter = [rows](int row) {
            return QPoint(rows->width() / 2, rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2);
        };
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowCenter(1));
        QTRY_COMPARE(w->selectionFileCount(), 1); // the window has taken the selection over
        table->setFocus();
        for (int i = 0; i < downs; ++i)
            key(Qt::Key_Down);
        const int first = 1 + downs;
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCenter(first + 2));
        QCoreApplication::processEvents();
        QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
        QVERIFY(table->selectionModel()->isRowSelected(first, QModelIndex()));
        QTRY_COMPARE(w->selectionFileCount(), 3);
        // Shift+click again: from the same first row.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCenter(first + 1));
        QCoreApplication::processEvents();
        QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
        QVERIFY(table->selectionModel()->isRowSelected(first, QModelIndex()));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(items()->index(4, 2)).center());
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(table->currentIndex(), items()->index(0, 0));
        QCOMPARE(table->selectionModel()->selectedIndexes().size(), 5 * 3);
        QTRY_COMPARE(w->selectionFileCount(), 5);
        QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(table->currentIndex(), items()->index(5, 2));
        QCOMPARE(table->selectionModel()->selectedIndexes().size(), 2 * 1);
        QTRY_COMPARE(w->selectionFileCount(), 2);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
