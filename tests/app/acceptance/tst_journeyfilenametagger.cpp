/*
 * Drives the running program as a user would to fill track numbers and titles from file names,
 * then checks the outcome in the table, on the undo stack and in the saved files. initTestCase
 * starts the program and keeps its window for journey, which makes three untagged files, adds
 * their folder and triggers the tagger. The dialog is played by tagInDialog from a handler for the
 * next modal widget, so that handler is installed before the command is triggered. Undo, redo and
 * save follow in that order, each resting on the state left by the step before.
 */
#include <QAbstractItemView>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/filetaggerdialog.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/model/datatypemodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/tables/exttablewidget.h"
#include "shared/support_skip.h"

namespace {
// Set during static initialisation, ahead of main(). A false value is reported by initTestCase,
// whose failure keeps the journey from running.
const bool ownHome = useOwnJourneyHome();
} // namespace

// Tags from file names: the file-name tagger splits the names at a separator, the parts are
// assigned track number and title, and OK fills both in one undo step.
class TestJourneyFileNameTagger : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The folder is removed when the test object is destroyed, so the audio files made in it last
    // for the whole journey.
    QTemporaryDir scratch;

    // Chooses the data type in the combo box's list, as with the arrow keys and Enter.
    static void choose(ModelDataTypeComboBox *comboBox, const ModelDataType &type)
    {
        comboBox->setFocus();
        comboBox->showPopup();
        QAbstractItemView *list = comboBox->view();
        QTRY_VERIFY(list->isVisible());
        // The entry is looked up by its type, so the choice does not depend on the order of the
        // list. A type the list lacks gives an invalid index and ends the helper here.
        const QModelIndex entry = comboBox->dataTypeModel()->indexOf(type);
        QVERIFY(entry.isValid());
        list->scrollTo(entry);
        list->setCurrentIndex(entry);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    }

    // Plays the user in the open dialog: the separator method, part 1 the track number and
    // part 2 the title, then OK. Closes the dialog when a check fails.
    void tagInDialog(FileTaggerDialog *dialog)
    {
        // A failing check returns from tagInDialog at once. The destructor then rejects the
        // dialog, which would otherwise stay open with nothing left to answer it. After a
        // successful OK the dialog is already hidden and the destructor does nothing.
        struct CloseOnFailure {
            FileTaggerDialog *dialog;
            ~CloseOnFailure()
            {
                if (dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            }
        } guard{dialog};
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QRadioButton *separator = dialog->methodButtons.value(1);
        QVERIFY(separator);
        // On the button's circle: the button is wider than its label.
        QTest::mouseClick(separator, Qt::LeftButton, {}, QPoint(8, separator->height() / 2));
        QVERIFY(separator->isChecked());
        QVERIFY(dialog->separatorEdit->isEnabled());
        dialog->separatorEdit->setFocus();
        // With everything selected, the typed "-" replaces a separator already in the field
        // instead of being added to it.
        dialog->separatorEdit->selectAll();
        QTest::keyClicks(dialog->separatorEdit, QStringLiteral("-"));

        // The preview splits the names and the three folders above them at every "-", the
        // suffix left out.
        ExtTableWidget *preview = dialog->previewTable;
        // Three folders and the two halves of the name make five parts. The preview has one more
        // column in front, so part n, counted from 0, stands in column n + 1.
        QCOMPARE(dialog->partCount(), 5);
        QCOMPARE(preview->columnCount(), 6);
        QStringList parts;
        for (int row = 0; row < preview->rowCount(); ++row) {
            QStringList cells;
            for (int column = 1; column < preview->columnCount(); ++column)
                cells.append(preview->item(row, column)->text());
            parts.append(cells.join(QLatin1Char('|')));
        }
        // For example, Music/Artist/Album/01-Intro.mp3 loses ".mp3" and gives Music, Artist,
        // Album, 01 and Intro.
        QCOMPARE(parts,
                 (QStringList{"Music|Artist|Album|01|Intro", "Music|Artist|Album|02|Song",
                              "Music|Artist|Album|03|Outro"}));

        // Entries count from 0 and the folders take 0 to 2, so entry 3 is the "01" part and entry
        // 4 the "Intro" part. The size check keeps the at() calls below in range.
        QVERIFY(dialog->interpretations().size() >= 5);
        choose(dialog->interpretations().at(3).comboBox, ModelDataType(TagItemType::TrackNumber));
        choose(dialog->interpretations().at(4).comboBox, ModelDataType(TagItemType::Title));
        // A check that fails inside choose returns only from choose, so the assigned types are
        // compared here as well.
        QCOMPARE(dialog->interpretations().at(3).itemType, int(TagItemType::TrackNumber));
        QCOMPARE(dialog->interpretations().at(4).itemType, int(TagItemType::Title));
        // The headers name the assigned item types.
        QCOMPARE(preview->horizontalHeaderItem(5)->font().bold(), true);
        // ... and are not cut off.
        for (int column : {4, 5}) {
            // The width is measured in the header item's own font, because bold text usually needs
            // more room than the same text in the regular font.
            const QTableWidgetItem *header = preview->horizontalHeaderItem(column);
            QVERIFY2(QFontMetrics(header->font()).horizontalAdvance(header->text())
                         <= preview->horizontalHeader()->sectionSize(column),
                     qPrintable(header->text()));
        }
        saveDialogPicture(dialog, QStringLiteral("journey8-filenametagger-dialog"));

        QPushButton *ok = journeyOkButton(dialog);
        QVERIFY(ok && ok->isEnabled());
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
        const QString folder = scratch.filePath(QStringLiteral("Music/Artist/Album"));
        const QStringList files{"01-Intro.mp3", "02-Song.flac", "03-Outro.ogg"};
        // Only the names are given and the other fields stay empty, so titles and numbers seen
        // later must come from the tagger.
        QVERIFY(makeJourneyFiles(
            folder,
            {{files.at(0), {}, {}, {}, {}}, {files.at(1), {}, {}, {}, {}}, {files.at(2), {}, {}, {}, {}}}));
        QVERIFY(addFolderThroughDialog(window, folder, 3));
        QAbstractItemModel *items = window->model()->itemModel();
        // Holds the file names in row order, read once. The lambda texts finds each file's row
        // through this list and returns the values in the order of files, so the rows must not be
        // reordered during the journey.
        const QStringList names =
            journeyColumnTexts(window, journeyColumn(window, ModelDataType(FileProperty::fileName)));
        const int titleColumn = journeyColumn(window, ModelDataType(TagItemType::Title));
        const int trackColumn = journeyColumn(window, ModelDataType(TagItemType::TrackNumber));
        const auto texts = [&](int column) {
            QStringList values;
            for (const QString &name : files)
                values.append(items->index(int(names.indexOf(name)), column).data().toString());
            return values;
        };
        QCOMPARE(texts(titleColumn), (QStringList{"", "", ""}));

        AudioFileTableView *table = window->tableView();
        table->setFocus();
        QTest::keySequence(table, QKeySequence::SelectAll);
        QCoreApplication::processEvents();
        QTRY_COMPARE(window->selectionFileCount(), 3);
        const qsizetype undoSteps = window->operationQueue()->undoStack().size();
        // Returns false for a modal widget that is not the tagger dialog, leaving it untouched,
        // and true once the dialog has been played.
        onNextModal([this](QWidget *modal) {
            auto *dialog = qobject_cast<FileTaggerDialog *>(modal);
            if (!dialog)
                return false;
            tagInDialog(dialog);
            return true;
        });
        ToolsActions::fileTagAction()->trigger();
        // A failed check in tagInDialog leaves only that function, so the recorded failure has to
        // end the journey here.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(focusJourneyWindow(window));

        // Both columns filled by one step, which one undo takes back.
        QCOMPARE(texts(trackColumn), (QStringList{"1", "2", "3"}));
        QCOMPARE(texts(titleColumn), (QStringList{"Intro", "Song", "Outro"}));
        QCOMPARE(window->operationQueue()->undoStack().size(), undoSteps + 1);
        saveJourneyPictures(window, QStringLiteral("journey8-filenametagger"));
        QTest::keySequence(table, QKeySequence::Undo);
        QCOMPARE(texts(trackColumn), (QStringList{"", "", ""}));
        QCOMPARE(texts(titleColumn), (QStringList{"", "", ""}));
        // Redo puts the values back, since the save below is expected to write them to the files.
        QTest::keySequence(table, QKeySequence::Redo);
        QCOMPARE(texts(titleColumn), (QStringList{"Intro", "Song", "Outro"}));

        // Arranged before the Save key is sent, so that the answer is already waiting when the log
        // dialog opens.
        acceptNextLogDialog();
        QTest::keySequence(table, QKeySequence::Save);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QStringList titles{"Intro", "Song", "Outro"};
        for (int i = 0; i < files.size(); ++i) {
            QString error;
            // Reads the tags from the files on disk, not from the table, for an MP3, a FLAC and an
            // Ogg file. For i = 0 the expected values are "1" and "Intro".
            const QStringList values =
                mutagenValues(QDir(folder).filePath(files.at(i)), {"tracknumber", "title"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values, (QStringList{QString::number(i + 1), titles.at(i)}));
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyFileNameTagger)
#include "tst_journeyfilenametagger.moc"
