/*
 * Plays a replace and a find over three tagged files in the running program, checking table, undo
 * stack, result dock and finally the tags on disk. initTestCase provides the window, and journey
 * is one chain in which later steps need earlier results: the find looks for the text the replace
 * put in, and the save needs the redo that follows the undo. One dialog object serves both
 * commands and is shown again after being closed. The focus is moved back to the main window
 * before keys are sent to the table.
 */
#include <QDir>
#include <QDockWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/editactions.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/findreplacedockwidget.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/tables/exttablewidget.h"
#include "shared/support_skip.h"

namespace {
// Evaluated before main() runs, with the result checked first thing in initTestCase.
const bool ownHome = useOwnJourneyHome();
} // namespace

// Find and replace across every file through the find and replace dialog: replace all
// reports its count and is one undo step; find all lists the matches in the dock, and
// activating a match selects its cell in the table.
class TestJourneyFindReplace : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // Owns the album folder on disk and removes it together with the test object.
    QTemporaryDir scratch;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
    }

    void journey()
    {
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString folder = scratch.filePath(QStringLiteral("Album"));
        const QStringList files{"1.mp3", "2.flac", "3.ogg"};
        // The fields are name, title, track number, album and artist. "Old " occurs four times: in
        // one title, two albums and one artist. The third file has no match and shows that other
        // values are left alone.
        QVERIFY(makeJourneyFiles(folder,
                                 {{"1.mp3", "Old Song", "1", "Old Times", "Ann"},
                                  {"2.flac", "New Song", "2", "Old Times", "Old Crow"},
                                  {"3.ogg", "Third", "3", "Other", "Cid"}}));
        QVERIFY(addFolderThroughDialog(window, folder, 3));
        AudioFileTableView *table = window->tableView();
        QAbstractItemModel *items = window->model()->itemModel();
        // Gives the row of each file by its position, so that texts can return values in the order
        // of files even if the table sorts them differently. Rows must keep their places from here
        // on.
        const QStringList names =
            journeyColumnTexts(window, journeyColumn(window, ModelDataType(FileProperty::fileName)));
        const int titleColumn = journeyColumn(window, ModelDataType(TagItemType::Title));
        const int albumColumn = journeyColumn(window, ModelDataType(TagItemType::Album));
        const int artistColumn = journeyColumn(window, ModelDataType(TagItemType::Artist));
        const auto texts = [&](int column) {
            QStringList values;
            for (const QString &name : files)
                values.append(items->index(int(names.indexOf(name)), column).data().toString());
            return values;
        };
        table->setFocus();

        // The replace command opens the dialog in replace mode.
        EditActions::replaceAction()->trigger();
        // This pointer is used for the whole journey: closing the dialog only hides it, and the
        // find command below shows the same object again.
        FindReplaceDialog *dialog = window->findReplaceDialog();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->replacementEdit->isVisible());
        // The buttons stay put when the hint for the empty find text goes.
        const QPoint replaceAllAt = dialog->replaceAllButton->mapToGlobal(QPoint(0, 0));
        // The trailing blank is part of the search text, and the replacement ends in one too, so
        // "Old Song" becomes "Young Song" with its single blank kept.
        QTest::keyClicks(dialog->findEdit, QStringLiteral("Old "));
        QTest::keyClicks(dialog->replacementEdit, QStringLiteral("Young "));
        // Lets pending layout and paint events run first; otherwise the position could be compared
        // before a change of layout had taken effect.
        QCoreApplication::processEvents();
        QCOMPARE(dialog->replaceAllButton->mapToGlobal(QPoint(0, 0)), replaceAllAt);
        QVERIFY(dialog->replaceAllButton->isEnabled());
        saveDialogPicture(dialog, QStringLiteral("journey7-replace-dialog"));

        // Replace all changes every match of every file in one undo step and says how many.
        const qsizetype undoSteps = window->operationQueue()->undoStack().size();
        QStringList reports;
        // Installed before the click, because the message box must be answered while it is open.
        // The text is stored in reports before OK is clicked, and the list outlives the handler's
        // use of it below.
        onNextModal([&reports](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            reports.append(box->text());
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
        QTRY_COMPARE(reports.size(), 1);
        // One title, two albums and one artist make 1 + 2 + 1 = 4. Only the digit is looked for,
        // so the wording of the message may change.
        QVERIFY2(reports.first().contains(QLatin1String("4")), qPrintable(reports.first()));
        QVERIFY(dialog->isVisible());
        QCOMPARE(texts(titleColumn), (QStringList{"Young Song", "New Song", "Third"}));
        QCOMPARE(texts(albumColumn), (QStringList{"Young Times", "Young Times", "Other"}));
        QCOMPARE(texts(artistColumn), (QStringList{"Ann", "Young Crow", "Cid"}));
        QCOMPARE(window->operationQueue()->undoStack().size(), undoSteps + 1);
        // The focus came back to the dialog, where Escape closes it.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        // The focus widget is tested for null before its window is asked for. Escape then goes to
        // that widget, as a real key press would, which also shows that the focus is inside the
        // dialog.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(focusJourneyWindow(window));
        table->setFocus();
        // A single undo has to restore titles, albums and artists together, which confirms that
        // the four replacements form one step.
        QTest::keySequence(table, QKeySequence::Undo);
        QCOMPARE(texts(titleColumn), (QStringList{"Old Song", "New Song", "Third"}));
        QCOMPARE(texts(albumColumn), (QStringList{"Old Times", "Old Times", "Other"}));
        QCOMPARE(texts(artistColumn), (QStringList{"Ann", "Old Crow", "Cid"}));
        // The replaced values are needed again: the search for "Young" and the tags expected on
        // disk both rely on them.
        QTest::keySequence(table, QKeySequence::Redo);
        QCOMPARE(texts(artistColumn), (QStringList{"Ann", "Young Crow", "Cid"}));

        // The find command, then find all: the dialog closes and the dock lists the four matches.
        EditActions::findAction()->trigger();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!dialog->replacementEdit->isVisible());
        // Selecting first makes the typed text replace what an earlier search left in the field,
        // such as "Old ".
        dialog->findEdit->selectAll();
        QTest::keyClicks(dialog->findEdit, QStringLiteral("Young"));
        QTest::mouseClick(dialog->findAllButton, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        FindReplaceDockWidget *dock = window->findReplaceDock();
        QTRY_VERIFY(dock->isVisible());
        ExtTableWidget *results = dock->resultTable;
        QTRY_VERIFY(results->isVisible());
        QCOMPARE(results->rowCount(), 4);
        QStringList found;
        // Column 2 holds the text of the matching cell. The texts are sorted before comparing, so
        // the order of the matches is not tested. "Young Times" is expected twice, because two
        // files carry it and each match has its own row.
        for (int row = 0; row < results->rowCount(); ++row)
            found.append(results->item(row, 2)->text());
        found.sort();
        QCOMPARE(found, (QStringList{"Young Crow", "Young Song", "Young Times", "Young Times"}));
        saveJourneyPictures(window, QStringLiteral("journey7-findreplace"));

        // Double-clicking a match selects its cell in the table, and only that cell.
        int crowRow = -1;
        // "Young Crow" occurs exactly once in the list just compared, so crowRow is set to a valid
        // row before it is used.
        for (int row = 0; row < results->rowCount(); ++row) {
            if (results->item(row, 2)->text() == QLatin1String("Young Crow"))
                crowRow = row;
        }
        QCOMPARE(results->item(crowRow, 0)->text(), QStringLiteral("2.flac"));
        // Starts from an empty selection, so that the cell found selected below can only come from
        // activating the match.
        table->clearSelection();
        // visualRect gives viewport coordinates, which is why the clicks go to the viewport and
        // not to the table widget itself.
        const QRect rowRect = results->visualRect(results->model()->index(crowRow, 2));
        // An item view accepts a double click only on the cell that was pressed before, so a plain
        // click on the same spot comes first.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, rowRect.center());
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, rowRect.center());
        // The expected cell belongs to the file table: the row of 2.flac and the artist column,
        // where the match was found. Comparing the whole selection with this one index also rules
        // out extra cells.
        const QModelIndex crowCell = items->index(int(names.indexOf(QStringLiteral("2.flac"))), artistColumn);
        QTRY_COMPARE(table->selectionModel()->selectedIndexes(), QModelIndexList{crowCell});
        QCOMPARE(table->currentIndex(), crowCell);
        QVERIFY(focusJourneyWindow(window));
        table->setFocus();

        // Activating the match left a single cell selected; this widens the selection to all files
        // before saving.
        QTest::keySequence(table, QKeySequence::SelectAll);
        QCoreApplication::processEvents();
        acceptNextLogDialog();
        QTest::keySequence(table, QKeySequence::Save);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // One row per entry of files, in the same order, with the values in the order title,
        // album, artist that is asked of mutagenValues below. The last row equals the tags 3.ogg
        // was made with.
        const QStringList expected[] = {{"Young Song", "Young Times", "Ann"},
                                        {"New Song", "Young Times", "Young Crow"},
                                        {"Third", "Other", "Cid"}};
        for (int i = 0; i < files.size(); ++i) {
            QString error;
            const QStringList values =
                mutagenValues(QDir(folder).filePath(files.at(i)), {"title", "album", "artist"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values, expected[i]);
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyFindReplace)
#include "tst_journeyfindreplace.moc"
