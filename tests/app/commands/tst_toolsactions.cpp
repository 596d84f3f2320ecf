/*
 * Triggers the tool commands as a menu would and checks their enabled state, the windows they open
 * and the undo steps they leave. A test typically fills a DialogTable, selects cells in it, builds
 * ToolsActions and calls updateActions where the enabled state matters, before it looks at an
 * action or triggers it. The actions come from static accessors, so the trees that the tests build
 * hold the same action objects. Commands that open a window run inside openedBy, which reports the
 * window and closes it so that the test can go on.
 */
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/operations/operationqueue.h"
#include "app/tagscript/capitalization.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"

namespace {

using T = TagItemType::Id;
const ModelDataType Title(T::Title);
const ModelDataType Artist(T::Artist);
const ModelDataType Artwork(T::Artwork);
// The one column type here that is a file property and not a tag, which is the difference that
// enabledRules tests.
const ModelDataType FileName(FileProperty::fileName);

// The modal window that `act` opened (a dialog's class name and title, or a message box's
// text), closed again; empty when none opened.
QString openedBy(const std::function<void()> &act)
{
    // A modal dialog keeps act() from returning until it is closed, so the window has to be read
    // and closed from within its own event loop. The timer does that, and must therefore be
    // running before act() is called.
    QString seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Until the window is up, the timer keeps running and looks again 20 ms later.
        if (!modal || !modal->isVisible())
            return;
        // Only the first window is handled. If act() opened a second modal one, nothing would
        // close it and the test would hang there.
        timer.stop();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen = box->text();
            // The box must have an OK button, since button() returns null for one it lacks.
            box->button(QMessageBox::Ok)->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // The class name comes first so that a caller can match on the class alone or go on
            // into the title, as in "TextProcessingDialog: Insert text".
            seen = QStringLiteral("%1: %2").arg(QString::fromLatin1(dialog->metaObject()->className()),
                                                dialog->windowTitle());
            dialog->reject();
        }
    });
    timer.start();
    act();
    timer.stop();
    return seen;
}

// Finds a style's menu entry by the number stored as its data, not by its position: the numbers
// run 0, 2, 3, 4, 5, so style 2 is the second entry. A number without an entry, such as 1, gives
// null.
QAction *capitalizeEntry(int style)
{
    for (QAction *entry : ToolsActions::capitalizeAction()->menu()->actions()) {
        if (entry->data().toInt() == style)
            return entry;
    }
    return nullptr;
}

} // namespace

// The tool commands: enabled rules, the dialogs they open and capitalisation's undo step.
class tst_ToolsActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpDialogTests(); }

    // The tree's groups, and the capitalize menu with its five styles made once however many
    // trees are built; the capitalize action itself triggers nothing.
    void tree()
    {
        ToolsActions tools;
        // A second tree while the first is alive: if each tree added its own styles, the menu
        // below would hold ten entries and not five.
        ToolsActions again;
        QCOMPARE(tools.childTrees.size(), 3);
        QVERIFY(tools.inToolBar);
        QVERIFY(tools.childTrees.at(0)->inToolBar);
        QVERIFY(!tools.childTrees.at(1)->inToolBar);
        QCOMPARE(tools.childTrees.at(1)->actions.size(), 4);
        // The lists compare pointers in order, so this fixes both which actions the group holds
        // and their sequence.
        QCOMPARE(tools.childTrees.at(2)->actions,
                 QList<QAction *>({ToolsActions::moveToFolderAction(), ToolsActions::copyToFolderAction(),
                                   ToolsActions::renameAction()}));
        QMenu *menu = ToolsActions::capitalizeAction()->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 5);
        QList<int> styles;
        for (QAction *entry : menu->actions())
            styles.append(entry->data().toInt());
        QCOMPARE(styles, QList<int>({0, 2, 3, 4, 5}));
        QCOMPARE(ToolsActions::capitalizeAction()->property("popupMode").toInt(), 2);
        QVERIFY(
            ToolsActions::moveToFolderAction()->whatsThis().startsWith(QLatin1String("Renaming or moving")));
        QVERIFY(ToolsActions::copyToFolderAction()->whatsThis().contains(QLatin1String("not added")));
        // The capitalize action alone makes no undo step.
        DialogTable table({Title}, {{{T::Title, QStringLiteral("a b")}}});
        // With a title selected the action has text to work on, so the unchanged count below comes
        // from the action itself and not from an empty selection.
        table.selectAll();
        tools.updateActions();
        ToolsActions::capitalizeAction()->trigger();
        QCOMPARE(table.undoCount(), 1); // the loading only
    }

    void enabledRules_data()
    {
        // Each rectangle is column, row, width, height in cells: QRect(1, 0, 1, 2) is the Title
        // column over both files.
        QTest::addColumn<QList<QRect>>("cells");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("texts");
        QTest::newRow("nothing") << QList<QRect>() << false << false;
        QTest::newRow("file property only") << QList<QRect>({QRect(0, 0, 1, 1)}) << true << false;
        QTest::newRow("tag column") << QList<QRect>({QRect(1, 0, 1, 2)}) << true << true;
        // Artwork enables the text commands although it holds no text. The rule looks at the kind
        // of column, and capitalize then finds nothing to change there, as its "artwork only" row
        // shows.
        QTest::newRow("artwork column") << QList<QRect>({QRect(2, 0, 1, 1)}) << true << true;
    }

    void enabledRules()
    {
        QFETCH(QList<QRect>, cells);
        QFETCH(bool, files);
        QFETCH(bool, texts);
        DialogTable table({FileName, Title, Artwork}, {{{T::Title, QStringLiteral("a")}}, {}});
        table.select(cells);
        ToolsActions tools;
        // The state follows the selection only when this is called, so it has to come after the
        // select above.
        tools.updateActions();
        for (QAction *action : {ToolsActions::autoTagAction(), ToolsActions::fileTagAction(),
                                ToolsActions::moveToFolderAction(), ToolsActions::copyToFolderAction(),
                                ToolsActions::renameAction()})
            QCOMPARE(action->isEnabled(), files);
        // The tools menu's automatic tagger is an action of its own, so one trigger runs one tagger.
        QVERIFY(ToolsActions::autoTagAction() != FileActions::autoTagAction());
        QVERIFY(tools.childTrees.first()->actions.contains(ToolsActions::autoTagAction()));
        for (QAction *action : {ToolsActions::capitalizeAction(), ToolsActions::insertTextAction(),
                                ToolsActions::overwriteTextAction(), ToolsActions::removeTextAction()})
            QCOMPARE(action->isEnabled(), texts);
    }

    // Every selected text value is re-cased, several values of one type too, in one undo
    // step, also when nothing changes; cells without text items make no step at all.
    void capitalize_data()
    {
        QTest::addColumn<QList<QRect>>("cells");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("artists");
        // Two columns of the first file hold three values, one title and two artists, and still
        // make a single step.
        QTest::newRow("upper case") << QList<QRect>({QRect(0, 0, 2, 1)}) << int(UpperCase) << 1
                                    << QStringList{"HELLO WORLD"} << QStringList{"ONE", "TWO"};
        QTest::newRow("title only, title case") << QList<QRect>({QRect(0, 0, 1, 1)}) << int(TitleCase) << 1
                                                << QStringList{"Hello World"} << QStringList{"one", "two"};
        QTest::newRow("nothing changes") << QList<QRect>({QRect(1, 0, 1, 1)}) << int(LowerCase) << 1
                                         << QStringList{"hello world"} << QStringList{"one", "two"};
        QTest::newRow("artwork only") << QList<QRect>({QRect(2, 0, 1, 1)}) << int(UpperCase) << 0
                                      << QStringList{"hello world"} << QStringList{"one", "two"};
        // Row 1 is the file that was given no tags, so its cells are selected but hold no items.
        QTest::newRow("cells without items") << QList<QRect>({QRect(0, 1, 2, 1)}) << int(UpperCase) << 0
                                             << QStringList{"hello world"} << QStringList{"one", "two"};
    }

    void capitalize()
    {
        QFETCH(QList<QRect>, cells);
        QFETCH(int, style);
        QFETCH(int, steps);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, artists);
        DialogTable table({Title, Artist, Artwork},
                          {{{T::Title, QStringLiteral("hello world")},
                            {T::Artist, QStringLiteral("one")},
                            {T::Artist, QStringLiteral("two")}},
                           {}});
        table.select(cells);
        ToolsActions tools;
        // Loading the table has already put a step on the stack, so only the difference counts.
        const int before = table.undoCount();
        capitalizeEntry(style)->trigger();
        QCOMPARE(table.undoCount() - before, steps);
        QCOMPARE(table.texts(T::Title, 0), titles);
        QCOMPARE(table.texts(T::Artist, 0), artists);
        // Without a step of its own, the undo would take back the loading of the table instead.
        if (steps) {
            table.window.operationQueue()->undo();
            QCOMPARE(table.texts(T::Title, 0), QStringList{"hello world"});
        }
    }

    // Each command opens its dialog over the main window's selection.
    void dialogs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("file tagger") << "fileTag"
                                     << "FileTaggerDialog";
        // The three text commands open the same dialog class, so their rows include the window
        // title that tells them apart.
        QTest::newRow("insert") << "addText"
                                << "TextProcessingDialog: Insert text";
        QTest::newRow("overwrite") << "overwriteText"
                                   << "TextProcessingDialog: Overwrite text";
        QTest::newRow("remove") << "removeText"
                                << "TextProcessingDialog: Remove text";
        QTest::newRow("move") << "moveToFolder"
                              << "CopyMoveDialog";
        QTest::newRow("copy") << "copyToFolder"
                              << "CopyMoveDialog";
        QTest::newRow("rename") << "rename"
                                << "RenameDialog";
    }

    void dialogs()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        DialogTable table({Title}, {{{T::Title, QStringLiteral("a")}}, {{T::Title, QStringLiteral("b")}}});
        table.selectAll();
        ToolsActions tools;
        tools.updateActions();
        // A new row in dialogs_data needs its key here too, because value() returns a null action
        // for an unknown one.
        const QHash<QString, QAction *> actions{{"fileTag", ToolsActions::fileTagAction()},
                                                {"addText", ToolsActions::insertTextAction()},
                                                {"overwriteText", ToolsActions::overwriteTextAction()},
                                                {"removeText", ToolsActions::removeTextAction()},
                                                {"moveToFolder", ToolsActions::moveToFolderAction()},
                                                {"copyToFolder", ToolsActions::copyToFolderAction()},
                                                {"rename", ToolsActions::renameAction()}};
        const QString seen = openedBy([&] { actions.value(command)->trigger(); });
        // The expected text is only a prefix, so a row that names just the class accepts any
        // window title.
        QVERIFY2(seen.startsWith(dialog), qPrintable(seen));
        // openedBy rejects the dialog, so the loading stays the only step: opening and cancelling
        // changes nothing.
        QCOMPARE(table.undoCount(), 1);
    }

    // The file-name tagger takes 500 files; 501 get the information box and no dialog.
    void fileTaggerLimit()
    {
        DialogTable table({Title}, {{{T::Title, QStringLiteral("a")}}});
        table.selectAll();
        QList<AudioFile *> extra;
        // Parent of the extra files, including the one later taken off the list, so they are
        // deleted when the test ends.
        QObject owner;
        // Together with the table's own file these 500 make 501, one over the limit. Each needs a
        // cell in the selection to count.
        for (int i = 0; i < 500; ++i) {
            extra.append(new AudioFile(QStringLiteral("/nowhere/%1.mp3").arg(i), &owner));
            table.window.selection()->insertCell(extra.last(), Title);
        }
        ToolsActions tools;
        const QString tooMany = openedBy([] { ToolsActions::fileTagAction()->trigger(); });
        // A message box is reported by its bare text, so an exact match also shows that no tagger
        // dialog came up first.
        QCOMPARE(tooMany, upperCaseFirst(textForId(TooManyFilesForFileTaggerTextId)));
        // Down from 501 to exactly 500, the largest number that still opens the dialog.
        table.window.selection()->removeAudioFile(extra.takeLast());
        QCOMPARE(table.window.selection()->dataTypesByFile().size(), 500);
        const QString opened = openedBy([] { ToolsActions::fileTagAction()->trigger(); });
        QVERIFY2(opened.startsWith(QLatin1String("FileTaggerDialog")), qPrintable(opened));
    }
};

QTEST_MAIN(tst_ToolsActions)
#include "tst_toolsactions.moc"
