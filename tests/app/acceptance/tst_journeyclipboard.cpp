#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/support_shell.h"
#include "shared/support_skip.h"

namespace {
const bool ownHome = useOwnJourneyHome();
} // namespace

// Cells through the clipboard: a 2x2 block copied onto a 4x2 block repeats down, text of
// another program pasted as a block, and a cut taken back in one undo step.
class TestJourneyClipboard : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    QTemporaryDir scratch;
    // Row by file name, column by data type.
    QStringList names;
    int columnOf[3] = {};
    enum Column { Title, Artist, Album };

    QModelIndex cell(const QString &name, Column column) const
    {
        return window->model()->itemModel()->index(int(names.indexOf(name)), columnOf[column]);
    }
    // Clicks the cell, or extends the selection to it with Shift.
    void click(const QString &name, Column column, Qt::KeyboardModifiers modifiers = {})
    {
        AudioFileTableView *table = window->tableView();
        const QModelIndex index = cell(name, column);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(index).center());
    }
    // The texts of the column in the order of `files`.
    QStringList texts(Column column, const QStringList &files) const
    {
        QStringList values;
        for (const QString &name : files)
            values.append(cell(name, column).data().toString());
        return values;
    }
    qsizetype undoSteps() const { return window->operationQueue()->undoStack().size(); }
    void key(QKeySequence::StandardKey key) { QTest::keySequence(window->tableView(), key); }
    // Clicks the block's first cell and stretches the selection with Shift and the arrows.
    void selectBlock(const QString &name, Column column, int rows, int columns)
    {
        click(name, column);
        for (int i = 1; i < rows; ++i)
            QTest::keyClick(window->tableView(), Qt::Key_Down, Qt::ShiftModifier);
        for (int i = 1; i < columns; ++i)
            QTest::keyClick(window->tableView(), Qt::Key_Right, Qt::ShiftModifier);
        // The window takes the table's selection through the event loop, as between two
        // keys of a user.
        QCoreApplication::processEvents();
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
        const QStringList files{"1.mp3", "2.flac", "3.ogg", "4.mp3"};
        QVERIFY(makeJourneyFiles(folder,
                                 {{"1.mp3", "One", "1", "Clip One", "Ann"},
                                  {"2.flac", "Two", "2", "Clip Two", "Bob"},
                                  {"3.ogg", "Three", "3", "Clip Three", "Cid"},
                                  {"4.mp3", "Four", "4", "Clip Four", "Dan"}}));
        QVERIFY(addFolderThroughDialog(window, folder, 4));
        names = journeyColumnTexts(window, journeyColumn(window, ModelDataType(FileProperty::fileName)));
        const ModelDataType types[] = {ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::Album)};
        for (int i = 0; i < 3; ++i) {
            columnOf[i] = journeyColumn(window, types[i]);
            QVERIFY(columnOf[i] >= 0);
        }
        // Title, artist and album stand side by side in the default columns.
        QCOMPARE(columnOf[Artist], columnOf[Title] + 1);
        QCOMPARE(columnOf[Album], columnOf[Artist] + 1);
        window->tableView()->setFocus();
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Artists and albums of the first two files onto those of all four: the block repeats
        // down the larger one, in one undo step.
        selectBlock(files.at(0), Artist, 2, 2);
        key(QKeySequence::Copy);
        QTRY_COMPARE(clipboard->text(), QStringLiteral("Ann\tClip One\nBob\tClip Two"));
        selectBlock(files.at(0), Artist, 4, 2);
        const qsizetype beforePaste = undoSteps();
        key(QKeySequence::Paste);
        QCOMPARE(texts(Artist, files), (QStringList{"Ann", "Bob", "Ann", "Bob"}));
        QCOMPARE(texts(Album, files), (QStringList{"Clip One", "Clip Two", "Clip One", "Clip Two"}));
        QCOMPARE(undoSteps(), beforePaste + 1);
        key(QKeySequence::Undo);
        QCOMPARE(texts(Artist, files), (QStringList{"Ann", "Bob", "Cid", "Dan"}));
        QCOMPARE(texts(Album, files), (QStringList{"Clip One", "Clip Two", "Clip Three", "Clip Four"}));
        key(QKeySequence::Redo);
        QCOMPARE(texts(Album, files), (QStringList{"Clip One", "Clip Two", "Clip One", "Clip Two"}));

        // Text from another program, as a spreadsheet puts it on the clipboard (with a line
        // end after the last row), pasted from one cell fills the block that starts there.
        clipboard->setText(QStringLiteral("Drei\tCarl\nVier\tDora\n"));
        click(files.at(2), Title);
        key(QKeySequence::Paste);
        QCOMPARE(texts(Title, files), (QStringList{"One", "Two", "Drei", "Vier"}));
        QCOMPARE(texts(Artist, files), (QStringList{"Ann", "Bob", "Carl", "Dora"}));

        // A cut empties the cells and keeps their values on the clipboard; one undo brings
        // all of them back and leaves the clipboard alone.
        selectBlock(files.at(0), Artist, 2, 2);
        const qsizetype beforeCut = undoSteps();
        key(QKeySequence::Cut);
        QCOMPARE(texts(Artist, files), (QStringList{"", "", "Carl", "Dora"}));
        QCOMPARE(texts(Album, files), (QStringList{"", "", "Clip One", "Clip Two"}));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("Ann\tClip One\nBob\tClip Two"));
        QCOMPARE(undoSteps(), beforeCut + 1);
        key(QKeySequence::Undo);
        QCOMPARE(texts(Artist, files), (QStringList{"Ann", "Bob", "Carl", "Dora"}));
        QCOMPARE(texts(Album, files), (QStringList{"Clip One", "Clip Two", "Clip One", "Clip Two"}));
        QCOMPARE(clipboard->text(), QStringLiteral("Ann\tClip One\nBob\tClip Two"));
        saveJourneyPictures(window, QStringLiteral("journey6-clipboard"));

        key(QKeySequence::SelectAll);
        QCoreApplication::processEvents();
        acceptNextLogDialog();
        key(QKeySequence::Save);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QStringList titles{"One", "Two", "Drei", "Vier"};
        const QStringList artists{"Ann", "Bob", "Carl", "Dora"};
        const QStringList albums{"Clip One", "Clip Two", "Clip One", "Clip Two"};
        for (int i = 0; i < files.size(); ++i) {
            QString error;
            const QStringList values =
                mutagenValues(QDir(folder).filePath(files.at(i)), {"title", "artist", "album"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values, (QStringList{titles.at(i), artists.at(i), albums.at(i)}));
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyClipboard)
#include "tst_journeyclipboard.moc"
