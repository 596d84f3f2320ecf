#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/renamedialog.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/support_shell.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/audiofile.h"
#include "shared/support_skip.h"

namespace {
const bool ownHome = useOwnJourneyHome();

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

// Renaming by a pattern through the rename dialog: the preview, the numbering of two files
// that want one name, the question to save an unsaved edit first, the files renamed on disk
// and renamed back by undo.
class TestJourneyRename : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    QTemporaryDir scratch;

    // Plays the user in the open rename dialog: types the pattern, checks the preview and
    // confirms, saving the unsaved edit when asked. Closes the dialog when a check fails.
    void renameInDialog(RenameDialog *dialog, const QString &folder, QStringList *questions)
    {
        struct CloseOnFailure {
            RenameDialog *dialog;
            ~CloseOnFailure()
            {
                if (dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            }
        } guard{dialog};
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        CombinedPatternEditorWidget *editor = dialog->patternEditor();
        // On the button's circle: the button is wider than its label.
        QTest::mouseClick(editor->advancedRadioButton(), Qt::LeftButton, {},
                          QPoint(8, editor->advancedRadioButton()->height() / 2));
        QVERIFY(editor->advancedRadioButton()->isChecked());
        ContentAssistLineEdit *line = editor->advancedEditor()->lineEdits().first();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, QStringLiteral("%trackNumber% - %title%"));
        line->hideContentAssist();
        QCOMPARE(line->text(), QStringLiteral("%trackNumber% - %title%"));

        // The preview shows the new names under the folder; the two files that want one name
        // are numbered, highlighted, and the dialog warns without refusing.
        const QStringList expected{"1 - Intro.mp3", "2 - Song (2).mp3", "2 - Song.mp3", "3 - Finale.flac"};
        const auto previewed = [dialog] {
            QStringList paths = dialog->preview()->paths();
            paths.sort();
            return paths;
        };
        QTRY_COMPARE(previewed(), expected);
        for (const QString &name : {QStringLiteral("2 - Song.mp3"), QStringLiteral("2 - Song (2).mp3")}) {
            const QList<QTreeWidgetItem *> items = dialog->preview()->findItems(name, Qt::MatchRecursive);
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first()->background(0).color(), QColor(254, 243, 218));
        }
        QCOMPARE(dialog->highlightedPaths().size(), 2);
        QVERIFY(
            dialog->highlightedPaths().contains(QDir(folder).filePath(QStringLiteral("2 - Song (2).mp3"))));
        const ValidationResult validation = dialog->validate();
        QVERIFY(validation.valid);
        QVERIFY(std::any_of(validation.messages.cbegin(), validation.messages.cend(),
                            [](const ValidationMessage &message) { return message.level == Warning; }));
        saveDialogPicture(dialog, QStringLiteral("journey5-rename-dialog"));

        // OK first asks to save the edited file; the rename then reports what it did.
        QPushButton *ok = journeyOkButton(dialog);
        QVERIFY(ok);
        QTRY_VERIFY(ok->isEnabled()); // once the preview has been validated
        onNextModal([questions](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->button(QMessageBox::Save))
                return false;
            questions->append(box->text());
            // The log of the save, then the log of the rename follow the question.
            acceptNextLogDialog();
            box->button(QMessageBox::Save)->click();
            return true;
        });
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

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
        QVERIFY(makeJourneyFiles(folder,
                                 {{"a.mp3", "Intro", "1", "Rename", {}},
                                  {"b.mp3", "Song", "2", "Rename", {}},
                                  {"c.mp3", "Song", "2", "Rename", {}},
                                  {"d.flac", "Outro", "3", "Rename", {}}}));
        QVERIFY(addFolderThroughDialog(window, folder, 4));
        const QStringList before = filesIn(folder);
        QCOMPARE(before, (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.flac"}));

        // An edit left unsaved: the flac file's title, typed in place.
        AudioFileTableView *table = window->tableView();
        const int titleColumn = journeyColumn(window, ModelDataType(TagItemType::Title));
        const int nameColumn = journeyColumn(window, ModelDataType(FileProperty::fileName));
        QVERIFY(titleColumn >= 0 && nameColumn >= 0);
        const int flacRow = int(journeyColumnTexts(window, nameColumn).indexOf(QStringLiteral("d.flac")));
        QVERIFY(flacRow >= 0);
        const QModelIndex cell = window->model()->itemModel()->index(flacRow, titleColumn);
        table->setFocus();
        table->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *line = inPlaceLine(table, cell);
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Finale"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!table->indexWidget(cell));
        QCOMPARE(cell.data().toString(), QStringLiteral("Finale"));

        // Every file selected, then the rename command.
        QTest::keySequence(table, QKeySequence::SelectAll);
        QCoreApplication::processEvents();
        QTRY_COMPARE(window->selectionFileCount(), 4);
        QVERIFY(ToolsActions::renameAction()->isEnabled());
        const qsizetype undoSteps = window->operationQueue()->undoStack().size();
        QStringList questions;
        onNextModal([this, folder, &questions](QWidget *modal) {
            auto *dialog = qobject_cast<RenameDialog *>(modal);
            if (!dialog)
                return false;
            renameInDialog(dialog, folder, &questions);
            return true;
        });
        ToolsActions::renameAction()->trigger();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QLatin1Char('1')), qPrintable(questions.first()));
        const QStringList renamed{"1 - Intro.mp3", "2 - Song (2).mp3", "2 - Song.mp3", "3 - Finale.flac"};
        QCOMPARE(filesIn(folder), renamed);
        QStringList tableNames = journeyColumnTexts(window, nameColumn);
        tableNames.sort();
        QCOMPARE(tableNames, renamed);
        QCOMPARE(window->operationQueue()->undoStack().size(), undoSteps + 1);
        QVERIFY(focusJourneyWindow(window));
        saveJourneyPictures(window, QStringLiteral("journey5-rename"));

        // Undo renames the files back (the program asks first, as files on disk move).
        QStringList confirmations;
        answerNextModal(QMessageBox::Yes, &confirmations);
        QTest::keySequence(table, QKeySequence::Undo);
        QTRY_COMPARE(filesIn(folder), before);
        QVERIFY(focusJourneyWindow(window));
        tableNames = journeyColumnTexts(window, nameColumn);
        tableNames.sort();
        QCOMPARE(tableNames, before);
        answerNextModal(QMessageBox::Yes, &confirmations);
        QTest::keySequence(table, QKeySequence::Redo);
        QTRY_COMPARE(filesIn(folder), renamed);
        QCOMPARE(confirmations.size(), 2);
        QVERIFY(focusJourneyWindow(window));

        // Saving changes nothing more: the edit was saved before the rename, and each file
        // holds its tags under its new name.
        QTest::keySequence(table, QKeySequence::SelectAll);
        QCoreApplication::processEvents();
        acceptNextLogDialog();
        QTest::keySequence(table, QKeySequence::Save);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QStringList titles{"Intro", "Song", "Song", "Finale"};
        for (int i = 0; i < renamed.size(); ++i) {
            QString error;
            const QStringList values =
                mutagenValues(QDir(folder).filePath(renamed.at(i)), {"title", "tracknumber"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values.value(0), titles.at(i));
            QCOMPARE(values.value(1), renamed.at(i).left(1));
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyRename)
#include "tst_journeyrename.moc"
