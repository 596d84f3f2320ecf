/*
 * Drives the main window with synthetic drag, drop and key events, checking each stage on the
 * model, the combined tag and finally the file on disk. One test method runs it all in sequence,
 * so every stage relies on the state left by the one before: the encoded files feed the drop, the
 * drop fills the model, and the edit gives the close something to save. The last check reads the
 * title with mutagen, so an error shared by the program's own reader and writer would still show.
 */
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/shell/support_shell.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_tools.h"
#include "shared/support_skip.h"

// A user's road through the program on real files made by Debian's encoders: empty
// configuration folders, a folder with sub-folders dropped on the table, a title edited in
// place, undone and redone, saved at the close, and read back by another program.
class TestJourney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void journey()
    {
        for (const char *tool : {"lame", "flac", "oggenc"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                MELO_SKIP_TOOL("an encoder is missing");
        }
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            MELO_SKIP_TOOL("python3 is missing");
        QTemporaryDir music;
        const QString wav = music.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeToneWav(wav));
        // mkpath also creates the missing parent Album, which the mp3 needs; the three files end
        // up at three folder depths.
        QDir(music.path()).mkpath(QStringLiteral("Album/Disc 2"));
        const QString mp3 = music.filePath(QStringLiteral("Album/one.mp3"));
        QVERIFY(run(QStringLiteral("lame"),
                    {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("First"), wav, mp3}));
        QVERIFY(run(QStringLiteral("flac"),
                    {QStringLiteral("--silent"), QStringLiteral("-T"), QStringLiteral("TITLE=Second"),
                     QStringLiteral("-o"), music.filePath(QStringLiteral("Album/Disc 2/two.flac")), wav}));
        QVERIFY(run(QStringLiteral("oggenc"),
                    {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("Third"),
                     QStringLiteral("-o"), music.filePath(QStringLiteral("three.ogg")), wav}));
        // The source tone must be gone before the folder is dropped, or it could count as a fourth
        // audio file.
        QFile::remove(wav);

        AppMainWindow *w = testMainWindow();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QList<ModelDataType> columns = w->model()->dataTypes();
        // indexOf gives -1 when the title column is not shown, and the check below stops the test
        // before that becomes a cell index.
        const int titleColumn = int(columns.indexOf(ModelDataType(TagItemType::Title)));
        QVERIFY(titleColumn >= 0);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(music.path())});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->tableView()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dismissNextAutoTaggerHint();
        QApplication::sendEvent(w->tableView()->viewport(), &drop);
        // Polls, because loading may go on after the drop event returns; 3 means the root, Album
        // and Disc 2 were all searched.
        QTRY_COMPARE(w->model()->audioFiles().size(), 3);

        AudioFile *first = nullptr;
        for (AudioFile *file : w->model()->audioFiles()) {
            if (file->filePath().endsWith(QLatin1String("one.mp3")))
                first = file;
        }
        QVERIFY(first);
        QCOMPARE(first->combinedTag()->itemTexts(TagItemType::Title), QStringList({"First"}));
        // The file's position in audioFiles() serves as its row in the item model, so both must
        // keep the same order.
        const QModelIndex cell =
            w->model()->itemModel()->index(int(w->model()->audioFiles().indexOf(first)), titleColumn);
        w->tableView()->setFocus();
        w->tableView()->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        QTest::keyClick(w->tableView(), Qt::Key_F2);
        QLineEdit *line = inPlaceLine(w->tableView(), cell);
        QVERIFY(line);
        line->selectAll();
        // The ß lies outside ASCII, so the text encoding is tested along with the edit.
        QTest::keyClicks(line, QStringLiteral("Erste Straße"));
        QTest::keyClick(line, Qt::Key_Return);
        // indexWidget is null once the editor has gone, so the tag is compared only after the edit
        // has ended.
        QTRY_VERIFY(!w->tableView()->indexWidget(cell));
        QCOMPARE(first->combinedTag()->itemTexts(TagItemType::Title), QStringList({"Erste Straße"}));
        w->operationQueue()->undo();
        QCOMPARE(first->combinedTag()->itemTexts(TagItemType::Title), QStringList({"First"}));
        w->operationQueue()->redo();
        QCOMPARE(first->combinedTag()->itemTexts(TagItemType::Title), QStringList({"Erste Straße"}));

        QStringList asked;
        // Set up before close(), which does not return until the question is answered; the size
        // check then proves it was asked exactly once.
        answerNextModal(QMessageBox::Save, &asked);
        QVERIFY(w->close());
        QCOMPARE(asked.size(), 1);

        QProcess mutagen;
        // Writing encoded bytes to stdout.buffer keeps the locale out of the result and adds no
        // newline, so the comparison can be exact.
        mutagen.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys,mutagen\nf=mutagen.File(sys.argv[1],easy=True)\n"
                                      "sys.stdout.buffer.write(f['title'][0].encode())"),
                       first->filePath()});
        QVERIFY(mutagen.waitForFinished(60000));
        // Only a missing module skips the test; any other script failure goes on to the comparison
        // and fails there.
        if (mutagen.exitCode() != 0 && mutagen.readAllStandardError().contains("No module named"))
            MELO_SKIP_TOOL("python3-mutagen is missing");
        QCOMPARE(QString::fromUtf8(mutagen.readAllStandardOutput()), QStringLiteral("Erste Straße"));
    }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
