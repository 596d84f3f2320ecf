/*
 * Drives the real main window and its shared actions on audio files that command-line encoders
 * have just written, then checks the result twice: in the table and on disk through Python's
 * mutagen. Each test builds a scratch folder, sets the table's columns, adds the folder through
 * the file dialog, edits by clipboard and saves. Answers to dialogs are set up before the command
 * that opens them. The window, the settings store and the clipboard outlive a single step, so the
 * order of these calls matters. A missing encoder or Python leads to a skip instead of a failure.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/support_shell.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libtagging/model/audiofile.h"
#include "shared/support_filedialog.h"
#include "shared/support_modal.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

// A user's road through the commands on files made by Debian's encoders: a folder added
// through the folder dialog, the titles of three files copied onto their albums, undone and
// redone, saved, and read back by another program.
class TestCommandJourney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void journey()
    {
        for (const char *tool : {"lame", "flac", "oggenc"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                MELO_SKIP_TOOL("an encoder is missing");
        }
        // Checked by its full path because the read-back further down starts exactly this
        // interpreter, not one found through PATH.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            MELO_SKIP_TOOL("python3 is missing");
        // The folder and all files in it are deleted when the test returns, so whatever reads them
        // has to finish before then.
        QTemporaryDir scratch;
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeToneWav(wav));
        const QString music = scratch.filePath(QStringLiteral("Album"));
        QDir().mkpath(music);
        // All three files get the same album, "Old", and different titles. After the paste each
        // album must therefore have changed, and a value that landed in the wrong row would show.
        QVERIFY(
            run(QStringLiteral("lame"),
                {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("First"),
                 QStringLiteral("--tl"), QStringLiteral("Old"), wav, music + QStringLiteral("/one.mp3")}));
        QVERIFY(run(QStringLiteral("flac"),
                    {QStringLiteral("--silent"), QStringLiteral("-T"), QStringLiteral("TITLE=Second"),
                     QStringLiteral("-T"), QStringLiteral("ALBUM=Old"), QStringLiteral("-o"),
                     music + QStringLiteral("/two.flac"), wav}));
        QVERIFY(run(QStringLiteral("oggenc"),
                    {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("Third"),
                     QStringLiteral("-l"), QStringLiteral("Old"), QStringLiteral("-o"),
                     music + QStringLiteral("/three.ogg"), wav}));

        AppMainWindow *w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("title"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("album"));
        // The column settings have to be stored before this call, which makes the window take them
        // up; the column lookups below fail without them.
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // The hint after a load is the main window tests' subject.
        SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
        answerNextFileDialog(music);
        FileActions::addFolderAction()->trigger();
        // The count is retried while events are processed, as the files may arrive after the
        // trigger returns. Exactly three are expected, so the model has to be empty when this test
        // starts.
        QTRY_COMPARE(w->model()->audioFiles().size(), 3);
        QAbstractItemModel *items = w->model()->itemModel();
        const int titleColumn = int(w->model()->dataTypes().indexOf(ModelDataType(TagItemType::Title)));
        const int albumColumn = int(w->model()->dataTypes().indexOf(ModelDataType(TagItemType::Album)));
        QVERIFY(titleColumn >= 0 && albumColumn >= 0);
        // Reads one column from top to bottom as shown text, so that whole columns can be compared
        // in row order.
        const auto columnValues = [items](int column) {
            QStringList values;
            for (int row = 0; row < items->rowCount(); ++row)
                values.append(items->index(row, column).data().toString());
            return values;
        };
        // The titles are taken from the table and not written out, because the order in which the
        // folder's files become rows is not fixed here. The albums are all alike, so their check
        // needs no order.
        const QStringList titles = columnValues(titleColumn);
        QCOMPARE(columnValues(albumColumn), QStringList({"Old", "Old", "Old"}));

        // Selects rows 0 to 2 of one column in place of the earlier selection, then handles
        // pending events so that work posted by the change is done before a command is triggered.
        const auto selectColumn = [w, items](int column) {
            w->tableView()->selectionModel()->select(
                QItemSelection(items->index(0, column), items->index(2, column)),
                QItemSelectionModel::ClearAndSelect);
            QCoreApplication::processEvents();
        };
        selectColumn(titleColumn);
        EditActions::copyAction()->trigger();
        selectColumn(albumColumn);
        EditActions::pasteAction()->trigger();
        QCOMPARE(columnValues(albumColumn), titles);
        EditActions::undoAction()->trigger();
        QCOMPARE(columnValues(albumColumn), QStringList({"Old", "Old", "Old"}));
        EditActions::redoAction()->trigger();
        QCOMPARE(columnValues(albumColumn), titles);

        // The save shows its log when it is done.
        answerNextModal(QMessageBox::Ok);
        // The files are read back as soon as this returns, without a further wait, so the save has
        // to be complete by then.
        FileActions::saveAllAction()->trigger();

        for (AudioFile *file : w->model()->audioFiles()) {
            QProcess mutagen;
            // The script prints title and album joined by a bar, for example "First|First" for the
            // MP3. The easy mode gives all three formats the same two key names.
            mutagen.start(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,mutagen\nf=mutagen.File(sys.argv[1],easy=True)\n"
                                "sys.stdout.buffer.write((f['title'][0]+'|'+f['album'][0]).encode())"),
                 file->filePath()});
            QVERIFY(mutagen.waitForFinished(60000));
            // Only a missing module skips the test. Any other script error leaves the output
            // empty, which splits into one part and fails the count of two below.
            if (mutagen.exitCode() != 0 && mutagen.readAllStandardError().contains("No module named"))
                MELO_SKIP_TOOL("python3-mutagen is missing");
            const QStringList parts =
                QString::fromUtf8(mutagen.readAllStandardOutput()).split(QLatin1Char('|'));
            QCOMPARE(parts.size(), 2);
            QCOMPARE(parts.at(1), parts.at(0));
        }
    }

    // A rating and a release date pasted onto a WavPack file and an MP3: the save writes what
    // the tags hold, its report warns once per field that a file's tags cannot hold, and the
    // table then shows what the files hold.
    void saveReportsWhatTheTagsCannotHold()
    {
        for (const char *tool : {"lame", "wavpack"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                MELO_SKIP_TOOL("an encoder is missing");
        }
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            MELO_SKIP_TOOL("python3 is missing");
        QTemporaryDir scratch;
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeToneWav(wav));
        const QString music = scratch.filePath(QStringLiteral("Mixed"));
        QDir().mkpath(music);
        const QString mp3 = music + QStringLiteral("/one.mp3");
        const QString wv = music + QStringLiteral("/two.wv");
        // Neither file starts with a rating or a date, so what the table shows in those columns
        // later comes from the pastes.
        QVERIFY(
            run(QStringLiteral("lame"),
                {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("Rated one"), wav, mp3}));
        QVERIFY(run(QStringLiteral("wavpack"),
                    {QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("Title=Rated two"), wav,
                     QStringLiteral("-o"), wv}));

        AppMainWindow *w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("title"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("rating"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[2]"),
                                QStringLiteral("releaseDate"));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // Counts from what the model already holds, so files left from an earlier test do no harm.
        const qsizetype before = w->model()->audioFiles().size();
        answerNextFileDialog(music);
        FileActions::addFolderAction()->trigger();
        QTRY_COMPARE(w->model()->audioFiles().size(), before + 2);
        QAbstractItemModel *items = w->model()->itemModel();
        const int ratingColumn = int(w->model()->dataTypes().indexOf(ModelDataType(TagItemType::Rating)));
        const int dateColumn = int(w->model()->dataTypes().indexOf(ModelDataType(TagItemType::ReleaseDate)));
        QVERIFY(ratingColumn >= 0 && dateColumn >= 0);
        // Finds a row by its title in column 0, which is the title column set above, or gives -1
        // when there is none. The rows found are used again after the save, so the table has to
        // keep its order.
        const auto rowOf = [items](const QString &title) {
            for (int row = 0; row < items->rowCount(); ++row) {
                if (items->index(row, 0).data().toString() == title)
                    return row;
            }
            return -1;
        };
        const int mp3Row = rowOf(QStringLiteral("Rated one"));
        const int wvRow = rowOf(QStringLiteral("Rated two"));
        QVERIFY(mp3Row >= 0 && wvRow >= 0);
        // Puts one text into the same column of both files. The two cells are selected as separate
        // ranges because the rows need not be neighbours, and one range would also take in the
        // rows between them.
        const auto paste = [&](int column, const QString &text) {
            QItemSelection cells(items->index(mp3Row, column), items->index(mp3Row, column));
            cells.select(items->index(wvRow, column), items->index(wvRow, column));
            w->tableView()->selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
            QCoreApplication::processEvents();
            QApplication::clipboard()->setText(text);
            EditActions::pasteAction()->trigger();
        };
        paste(dateColumn, QStringLiteral("2004-05"));
        paste(ratingColumn, QStringLiteral("0.4"));
        const auto cell = [items](int row, int column) {
            return items->index(row, column).data().toString();
        };
        QCOMPARE(cell(mp3Row, dateColumn), QStringLiteral("2004-05"));
        QCOMPARE(cell(wvRow, dateColumn), QStringLiteral("2004-05"));
        // The shown form of the pasted 0.4 is read back from the cell instead of assumed; it
        // serves as the expected value here and in the report's text.
        const QString rating = cell(mp3Row, ratingColumn);
        QVERIFY(!rating.isEmpty());
        QCOMPARE(cell(wvRow, ratingColumn), rating);

        QString summary;
        // Stays at -1 until the report has been read, which is what the wait after the save looks
        // for.
        int level = -1;
        QStringList shown;
        // Set up before the save, as the report is modal. Other dialogs are left alone by
        // returning false; the report's text and level are copied before it is closed.
        onNextModal([&](QWidget *modal) {
            auto *report = qobject_cast<LogMessageDialog *>(modal);
            if (!report)
                return false;
            summary = report->messageWidget->summaryText();
            level = report->messageWidget->summaryLevel();
            report->reject();
            return true;
        });
        // The save command on the selected files, the two rating cells.
        FileActions::saveAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(level >= 0, 20000);
        // The WavPack file's APE tag has no rating; the MP3's ID3v2.3 tag keeps the month in
        // TDRC beside its year frame.
        QCOMPARE(level, int(Warning));
        // The whole text is compared, so a further warning about the date or the MP3 would fail
        // here. Both values go into one arg() call, so a percent sign in the path cannot be
        // mistaken for the second placeholder.
        QCOMPARE(summary,
                 QStringLiteral("Rating: the tags written to %1 cannot hold \"%2\"; the table shows what was saved")
                     .arg(QDir::toNativeSeparators(wv), rating));
        QCOMPARE(cell(mp3Row, dateColumn), QStringLiteral("2004-05"));
        QCOMPARE(cell(wvRow, dateColumn), QStringLiteral("2004-05"));
        QCOMPARE(cell(mp3Row, ratingColumn), rating);
        // The rating was visible in this cell before the save; it is empty now because the table
        // follows the file. The MP3 keeps its rating.
        QCOMPARE(cell(wvRow, ratingColumn), QString());

        QByteArray output;
        QVERIFY(run(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, mutagen\n"
                                    "for p in sys.argv[1:]:\n"
                                    "    print(sorted(k.lower() for k in mutagen.File(p).tags.keys()))\n"),
                     wv},
                    &output));
        // The keys were put in lower case by the script, so the spelling in the tag does not
        // matter. The date is expected under a year key.
        QVERIFY2(!output.contains("rating"), output.constData());
        QVERIFY2(output.contains("year"), output.constData());
        // Emptied so that the WavPack file's keys cannot mix with the MP3's date.
        output.clear();
        QVERIFY(run(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, mutagen\n"
                                    "print(mutagen.File(sys.argv[1]).tags['TDRC'].text[0])\n"),
                     mp3},
                    &output));
        // Trimmed because print() ends the line. A tag that had kept only the year would give
        // "2004" and fail.
        QCOMPARE(output.trimmed(), QByteArray("2004-05"));
    }
};

// The tests run in the order they are declared, so journey() with its fixed count of three comes
// before the test that adds two more files.
QTEST_MAIN(TestCommandJourney)
#include "tst_commandjourney.moc"
