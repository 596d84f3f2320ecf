#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/fileactions.h"
#include "app/dialogs/combinedpatterneditorwidget.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/commands/toolsactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/windowkeyboard.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_filedialog.h"
#include "shared/support_skip.h"

namespace {
const bool ownHome = useOwnJourneyHome();

} // namespace

using namespace journeykeys;

// The program by keyboard alone: a folder added, a tool opened and closed, a value typed into
// the tag dock and every file saved, without one mouse event; the files are then read back
// with python3-mutagen.
class TestJourneyKeyboard : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started end with it.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;

    // With MELO_JOURNEY_PICTURES, the screen where the window stands, open menus included.
    void saveScreenPicture(const QString &name)
    {
        const QString folder = qEnvironmentVariable("MELO_JOURNEY_PICTURES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QTest::qWait(300);
        const QRect frame = window->frameGeometry();
        window->screen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // From the ribbon's tabs: the page of the letter, then the arrows to the command's button.
    bool reachRibbonButton(int pageLetter, QAction *command)
    {
        key(pageLetter, Qt::AltModifier);
        if (!QTest::qWaitFor([this] { return focus() == window->ribbonBar()->tabWidget->tabBar(); }))
            return false;
        key(Qt::Key_Down);
        for (int i = 0; i < 40; ++i) {
            auto *button = qobject_cast<QToolButton *>(focus());
            if (button && button->defaultAction() == command)
                return true;
            key(Qt::Key_Right);
        }
        return false;
    }

    QLineEdit *albumInput() const
    {
        for (TagEditorWidget *editor : window->multiTagEditorDock()->editor->tagEditors()) {
            auto *line = qobject_cast<LineTagEditorWidget *>(editor);
            if (line && editor->itemType() == TagItemType::Album && line->rowWidgets(0))
                return qobject_cast<QLineEdit *>(line->rowWidgets(0)->input);
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        QVERIFY(window->ribbonBar());
    }

    void init() { waits.emplace(); }
    void cleanup() { waits.reset(); }

    void journey()
    {
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString folder = scratch.filePath(QStringLiteral("Keys"));
        const QStringList files{"1.mp3", "2.flac"};
        QVERIFY(makeJourneyFiles(
            folder, {{"1.mp3", "One", "1", "Old", "Ann"}, {"2.flac", "Two", "2", "Old", "Bob"}}));
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();

        // The folder through its key and the folder dialog.
        answerNextFileDialog(folder);
        dismissNextAutoTaggerHint();
        key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->audioFiles().size(), 2, 30000);
        QTRY_VERIFY(!hintShown());
        // Without a window manager nothing gives the window the focus back after the dialog.
        QVERIFY(focusJourneyWindow(window));
        QTRY_COMPARE(focus(), window->tableView());
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->selectionFileCount(), 2);

        // A tool: F10, the Tools page by its letter, the arrows to the command, Return; Escape
        // closes its dialog and the focus is back in the table.
        key(Qt::Key_F10);
        QTRY_COMPARE(focus(), window->ribbonBar()->tabWidget->tabBar());
        QVERIFY(reachRibbonButton(Qt::Key_T, ToolsActions::insertTextAction()));
        saveJourneyPictures(window, QStringLiteral("journey11-keyboard-ribbon"));
        bool toolShown = false;
        whenModalShown([&toolShown](QWidget *modal) {
            toolShown = qobject_cast<QDialog *>(modal) != nullptr;
            // Without a window manager the dialog is made active by hand.
            modal->activateWindow();
            QTest::qWaitForWindowActive(modal);
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        });
        key(Qt::Key_Return);
        QTRY_VERIFY(toolShown);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(focusJourneyWindow(window));
        QTRY_COMPARE(focus(), window->tableView());

        // The tag dock by F6, its album field by Tab; the typed value is set for both files.
        WindowKeyboard *keyboard = window->windowKeyboard();
        for (int i = 0; i < 8 && keyboard->regionOf(focus()) != window->multiTagEditorDock(); ++i)
            key(Qt::Key_F6);
        QCOMPARE(keyboard->regionOf(focus()), window->multiTagEditorDock());
        QLineEdit *album = albumInput();
        QVERIFY(album);
        for (int i = 0; i < 60 && focus() != album; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focus(), album);
        QVERIFY(keyboard->focusFrame()->isVisible());
        saveJourneyPictures(window, QStringLiteral("journey11-keyboard-dock-frame"));
        const qsizetype steps = window->operationQueue()->undoStack().size();
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral("Keyed Album"));
        key(Qt::Key_Return);
        QTRY_COMPARE(window->operationQueue()->undoStack().size(), steps + 1);

        // Save all from the File page.
        QVERIFY(reachRibbonButton(Qt::Key_F, FileActions::saveAllAction()));
        QStringList saveReport;
        acceptNextLogDialog(&saveReport);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(window->modifiedSelectionTracker()->modifiedSelection().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!saveReport.isEmpty(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QStringList titles{"One", "Two"};
        for (int i = 0; i < files.size(); ++i) {
            QString error;
            const QStringList values =
                mutagenValues(QDir(folder).filePath(files.at(i)), {"title", "album"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values, (QStringList{titles.at(i), QStringLiteral("Keyed Album")}));
        }

        // Ctrl+H opens the find and replace dialog at replacing.
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        FindReplaceDialog *replace = window->findReplaceDialog();
        key(Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(replace->isVisible());
        QVERIFY(replace->replaceModeAction->isChecked());
        replace->close();

        // The classic menus by F10 and Alt with a letter, pictured open at both sizes.
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("false"));
        window->onSettingsChanged();
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        const Qt::WindowStates state = window->windowState();
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
            window->setWindowState(Qt::WindowNoState);
            window->setGeometry(QRect(QPoint(0, 0), size));
            QTest::qWait(300);
            window->tableView()->setFocus();
            key(Qt::Key_E, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            saveScreenPicture(
                QStringLiteral("journey11-keyboard-menu-%1x%2").arg(size.width()).arg(size.height()));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        window->setWindowState(state);
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("true"));
        window->onSettingsChanged();
    }

    // Escape on each naming tool: a question only when the pattern was changed, and once the
    // dialog is gone the main window has the keyboard again, without anything activating it
    // by hand: Ctrl+A reaches the table.
    void toolDialogsGiveTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("change");
        for (const char *tool : {"rename", "move", "copy"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, unchanged").arg(QLatin1String(tool))))
                << QString::fromLatin1(tool) << false;
            // The rename dialog's one-level pattern takes no added level: its question after a
            // change is the dialog test's.
            if (QLatin1String(tool) != QLatin1String("rename"))
                QTest::newRow(qPrintable(QStringLiteral("%1, changed").arg(QLatin1String(tool))))
                    << QString::fromLatin1(tool) << true;
        }
    }

    void toolDialogsGiveTheKeyboardBack()
    {
        QFETCH(QString, tool);
        QFETCH(bool, change);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        if (window->model()->audioFiles().isEmpty()) {
            const QString folder = scratch.filePath(QStringLiteral("Tools"));
            QVERIFY(makeJourneyFiles(folder, {{"1.mp3", "One", "1", "Old", "Ann"}}));
            QVERIFY(addFolderThroughDialog(window, folder, 1));
        }
        QAction *command = tool == QLatin1String("rename") ? ToolsActions::renameAction()
            : tool == QLatin1String("move")                ? ToolsActions::moveToFolderAction()
                                                           : ToolsActions::copyToFolderAction();
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        window->tableView()->clearSelection();
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(window->selectionFileCount() > 0);

        QStringList questions;
        bool shown = false;
        whenModalShown([&](QWidget *modal) {
            shown = true;
            // Without a window manager the dialog is made active by hand.
            modal->activateWindow();
            QTest::qWaitForWindowActive(modal);
            const auto inModal = [modal] { return modal->focusWidget() ? modal->focusWidget() : modal; };
            if (change) {
                // A level added to the pattern, as the folder pattern's add button gives one.
                CombinedPatternEditorWidget *editor = modal->findChild<CombinedPatternEditorWidget *>();
                QVERIFY(editor);
                NamingPattern pattern = editor->pattern();
                pattern.levels.append({QStringLiteral("%title%")});
                editor->setPattern(pattern);
                whenModalShown([&questions](QWidget *question) {
                    if (auto *box = qobject_cast<QMessageBox *>(question)) {
                        questions.append(box->text());
                        QTest::keyClick(box, Qt::Key_Return); // Yes, the default answer
                    }
                });
            }
            QTest::keyClick(inModal(), Qt::Key_Escape);
        });
        window->tableView()->setFocus();
        command->trigger();
        QTRY_VERIFY(shown);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(questions.size(), change ? 1 : 0);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window));
        window->tableView()->clearSelection();
        QTRY_VERIFY(focus());
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(window->selectionFileCount() > 0);
    }

    // The table sorted by keyboard: the menu key on a title cell offers the column's sorts;
    // Up from the menu's top reaches the last, "sort descending".
    void sortByKeyboard()
    {
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString folder = scratch.filePath(QStringLiteral("Sorted"));
        QVERIFY(makeJourneyFiles(folder, {{"a.mp3", "Alpha", "1", "Old", "Ann"}, {"b.mp3", "Zulu", "2", "Old", "Bob"}}));
        const int before = int(window->model()->audioFiles().size());
        QVERIFY(addFolderThroughDialog(window, folder, before + 2));
        const int titleColumn = int(window->model()->dataTypes().indexOf(ModelDataType(TagItemType::Title)));
        QVERIFY(titleColumn >= 0);
        AudioFileTableView *table = window->tableView();
        QVERIFY(focusJourneyWindow(window));
        QAbstractItemModel *items = static_cast<QTableView *>(table)->model();
        table->setFocus();
        table->setCurrentIndex(items->index(0, titleColumn));
        for (const auto &[order, first] : {std::pair{Qt::DescendingOrder, "Zulu"}, std::pair{Qt::AscendingOrder, "Alpha"}}) {
            // The menu as the menu key brings it (the key's own event does not reach a
            // widget through QTest), chosen by keys once it is up.
            bool chosen = false;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, &poll, [&chosen, &poll, order = order] {
                QWidget *popup = QApplication::activePopupWidget();
                if (!popup)
                    return;
                poll.stop();
                QTest::keyClick(popup, Qt::Key_Up);
                if (order == Qt::AscendingOrder)
                    QTest::keyClick(popup, Qt::Key_Up);
                QTest::keyClick(popup, Qt::Key_Return);
                chosen = true;
            });
            poll.start();
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), table->mapToGlobal(QPoint()));
            QApplication::sendEvent(table, &menuKey);
            QTRY_VERIFY(chosen);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), titleColumn);
            QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), order);
            QStringList titles;
            for (int row = 0; row < items->rowCount(); ++row)
                titles.append(items->index(row, titleColumn).data().toString());
            QStringList sorted = titles;
            std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
                return QString::localeAwareCompare(a, b) < 0;
            });
            if (order == Qt::DescendingOrder)
                std::reverse(sorted.begin(), sorted.end());
            QCOMPARE(titles.first(), sorted.first());
            QVERIFY(titles.contains(QLatin1String(first)));
        }
    }

    // The closing question's buttons carry Alt letters (Save, Discard, Cancel), as the
    // buttons of the program's own dialogs do.
    void closeQuestionByMnemonics()
    {
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString folder = scratch.filePath(QStringLiteral("Close"));
        QVERIFY(makeJourneyFiles(folder, {{"1.mp3", "One", "1", "Old", "Ann"}}));
        const int before = int(window->model()->audioFiles().size());
        QVERIFY(addFolderThroughDialog(window, folder, before + 1));
        auto *update = new ModelUpdateOperation(AudioFileSelection(window->model()));
        for (AudioFile *file : window->model()->audioFiles())
            update->workingTag(file)->setItemValue(TagItemType::Album, QStringLiteral("Unsaved"));
        window->operationQueue()->apply(update);
        const auto undoEdit = qScopeGuard([this] { window->operationQueue()->undo(); });

        QStringList buttons;
        bool asked = false;
        whenModalShown([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            asked = true;
            for (QAbstractButton *button : box->buttons())
                buttons.append(button->text());
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        key(Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(asked);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(window->isVisible());
    }

    // Ctrl+Q with unsaved files, Return for Save and Escape while the files are saved: the
    // window stays open and says how many files were saved and how many were left unsaved,
    // and those keep their marks.
    void closeSaveCancelledByKeys()
    {
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        // Enough files that the save is still running when Escape comes: copies of one.
        const int n = 600;
        const QString folder = scratch.filePath(QStringLiteral("Many"));
        QVERIFY(makeJourneyFiles(folder, {{"0.mp3", "Zero", "1", "Old", "Ann"}}));
        for (int i = 1; i < n; ++i) {
            QVERIFY(QFile::copy(QDir(folder).filePath(QStringLiteral("0.mp3")),
                                QDir(folder).filePath(QStringLiteral("%1.mp3").arg(i))));
        }
        const int before = int(window->model()->audioFiles().size());
        QVERIFY(addFolderThroughDialog(window, folder, before + n));
        const auto release = qScopeGuard([this] {
            window->operationQueue()->clear();
            AudioFileModelData *data = window->model()->modelData();
            data->removeAudioFiles(data->loadedFiles().values());
            window->operationQueue()->clear();
        });
        QList<AudioFile *> files;
        auto *update = new ModelUpdateOperation(AudioFileSelection(window->model()));
        for (AudioFile *file : window->model()->audioFiles()) {
            if (file->filePath().startsWith(folder)) {
                files.append(file);
                update->workingTag(file)->setItemValue(TagItemType::Album, QStringLiteral("New"));
            }
        }
        window->operationQueue()->apply(update);
        ModifiedSelectionTracker *tracker = window->modifiedSelectionTracker();
        QCOMPARE(int(tracker->modifiedSelection().dataTypesByFile().size()), n);

        const auto restoreDelay = showProgressAtOnce();
        QStringList asked;
        QStringList reports;
        bool cancelled = false;
        onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->isVisible())
                return false;
            asked.append(box->text());
            onNextModal([&cancelled, &reports](QWidget *next) {
                auto *progress = qobject_cast<ProgressDialog *>(next);
                if (!progress || !progress->isVisible())
                    return false;
                acceptNextLogDialog(&reports);
                QTest::keyClick(progress, Qt::Key_Escape);
                cancelled = true;
                return true;
            });
            QTest::keyClick(box, Qt::Key_Return); // Save, the default answer
            return true;
        });
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        key(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(asked, QStringList({"600 files have unsaved changes. Save them before closing?"}));
        QVERIFY(cancelled);
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(window->isVisible());
        const int unsaved = int(tracker->modifiedSelection().dataTypesByFile().size());
        QVERIFY2(unsaved > 0, "the save ended before the cancel");
        const int saved = n - unsaved;
        const QString expected = saved == 1
            ? QStringLiteral("Saving was canceled: 1 file saved, %1 left unsaved").arg(unsaved)
            : QStringLiteral("Saving was canceled: %1 files saved, %2 left unsaved").arg(saved).arg(unsaved);
        // The dialog's text, with its link to the details.
        QVERIFY2(reports.first().contains(expected), qPrintable(reports.first()));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        for (AudioFile *file : std::as_const(files)) {
            AudioFile onDisk(file->filePath());
            onDisk.readTags(0, true);
            const bool written =
                onDisk.tag(0) && onDisk.tag(0)->itemText(TagItemType::Album) == QLatin1String("New");
            QCOMPARE(tracker->modifiedSelection().dataTypesByFile().contains(file), !written);
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyKeyboard)
#include "tst_journeykeyboard.moc"
