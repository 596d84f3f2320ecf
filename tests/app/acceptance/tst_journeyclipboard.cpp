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
    int columnOf[4] = {};
    enum Column { Title, Artist, Album, AlbumArtist };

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
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(window->tableView(), Qt::Key(key), modifiers);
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
                                 {{"1.mp3", "One", "1", "Clip", "Ann"},
                                  {"2.flac", "Two", "2", "Clip", "Bob"},
                                  {"3.ogg", "Three", "3", "Clip", "Cid"},
                                  {"4.mp3", "Four", "4", "Clip", "Dan"}}));
        QVERIFY(addFolderThroughDialog(window, folder, 4));
        names = journeyColumnTexts(window, journeyColumn(window, ModelDataType(FileProperty::fileName)));
        const ModelDataType types[] = {ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::Album),
                                       ModelDataType(TagItemType::AlbumArtist)};
        for (int i = 0; i < 4; ++i) {
            columnOf[i] = journeyColumn(window, types[i]);
            QVERIFY(columnOf[i] >= 0);
        }
        // Title and artist, album and album artist stand side by side in the default columns.
        QCOMPARE(columnOf[Artist], columnOf[Title] + 1);
        QCOMPARE(columnOf[AlbumArtist], columnOf[Album] + 1);
        window->tableView()->setFocus();
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Titles and artists of the first two files onto albums and album artists of all four:
        // the block repeats down the larger one, in one undo step.
        click(files.at(0), Title);
        click(files.at(1), Artist, Qt::ShiftModifier);
        key(Qt::Key_C);
        QTRY_COMPARE(clipboard->text(), QStringLiteral("One\tAnn\nTwo\tBob"));
        click(files.at(0), Album);
        click(files.at(3), AlbumArtist, Qt::ShiftModifier);
        const qsizetype beforePaste = undoSteps();
        key(Qt::Key_V);
        QCOMPARE(texts(Album, files), (QStringList{"One", "Two", "One", "Two"}));
        QCOMPARE(texts(AlbumArtist, files), (QStringList{"Ann", "Bob", "Ann", "Bob"}));
        QCOMPARE(undoSteps(), beforePaste + 1);
        key(Qt::Key_Z);
        QCOMPARE(texts(Album, files), (QStringList{"Clip", "Clip", "Clip", "Clip"}));
        QCOMPARE(texts(AlbumArtist, files), (QStringList{"", "", "", ""}));
        key(Qt::Key_Y);
        QCOMPARE(texts(AlbumArtist, files), (QStringList{"Ann", "Bob", "Ann", "Bob"}));

        // Text from another program, as a spreadsheet puts it on the clipboard (with a line
        // end after the last row), pasted from one cell fills the block that starts there.
        clipboard->setText(QStringLiteral("Drei\tCarl\nVier\tDora\n"));
        click(files.at(2), Title);
        key(Qt::Key_V);
        QCOMPARE(texts(Title, files), (QStringList{"One", "Two", "Drei", "Vier"}));
        QCOMPARE(texts(Artist, files), (QStringList{"Ann", "Bob", "Carl", "Dora"}));

        // A cut empties the cells and keeps their values on the clipboard; one undo brings
        // all of them back and leaves the clipboard alone.
        click(files.at(0), Album);
        click(files.at(1), AlbumArtist, Qt::ShiftModifier);
        const qsizetype beforeCut = undoSteps();
        key(Qt::Key_X);
        QCOMPARE(texts(Album, files), (QStringList{"", "", "One", "Two"}));
        QCOMPARE(texts(AlbumArtist, files), (QStringList{"", "", "Ann", "Bob"}));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("One\tAnn\nTwo\tBob"));
        QCOMPARE(undoSteps(), beforeCut + 1);
        key(Qt::Key_Z);
        QCOMPARE(texts(Album, files), (QStringList{"One", "Two", "One", "Two"}));
        QCOMPARE(texts(AlbumArtist, files), (QStringList{"Ann", "Bob", "Ann", "Bob"}));
        QCOMPARE(clipboard->text(), QStringLiteral("One\tAnn\nTwo\tBob"));
        saveJourneyPictures(window, QStringLiteral("journey6-clipboard"));

        key(Qt::Key_A);
        acceptNextLogDialog();
        key(Qt::Key_S);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QStringList titles{"One", "Two", "Drei", "Vier"};
        const QStringList artists{"Ann", "Bob", "Carl", "Dora"};
        const QStringList albums{"One", "Two", "One", "Two"};
        const QStringList albumArtists{"Ann", "Bob", "Ann", "Bob"};
        for (int i = 0; i < files.size(); ++i) {
            QString error;
            const QStringList values = mutagenValues(QDir(folder).filePath(files.at(i)),
                                                     {"title", "artist", "album", "albumartist"}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(values, (QStringList{titles.at(i), artists.at(i), albums.at(i), albumArtists.at(i)}));
        }
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyClipboard)
#include "tst_journeyclipboard.moc"
