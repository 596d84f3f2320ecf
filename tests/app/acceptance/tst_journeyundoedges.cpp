#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidgetItem>
#include <QThread>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/renamedialog.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/support_shell.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "app/tagscript/namingpattern.h"
#include "libcore/io/filetransfer.h"
#include "libcore/progress/leftwork.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/logviews/logtablewidget.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "shared/support_filedialog.h"
#include "shared/support_mount.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"
#include "shared/support_tools.h"

// Commands and undo at their edges, through the real window: an undo or redo of a long move
// cancelled from its progress dialog, or failing part-way on a full disk, leaves a history that
// matches the disk; the rows an undo of a rename or move brings back hold their files as the
// disk has them, an edit saved and undone since a change to save; an undo of a copy leaves the
// copy another program changed, a folder left out of Add folder is a warning that names it
// whole, and names made by patterns keep no character that changes how they read.
namespace {
const bool ownHome = useOwnJourneyHome();

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

NamingPattern pattern(const QStringList &levels)
{
    NamingPattern result;
    result.isSimple = false;
    for (const QString &level : levels)
        result.levels.append(QStringList{level});
    return result;
}

// What a log dialog showed: its headline, its level and every message behind "Show details".
struct Report {
    QString headline;
    int level = -1;
    QStringList details;
};

void takeNextReport(Report *report, const QString &picture = QString())
{
    onNextModal(
        [report, picture](QWidget *modal) {
            auto *log = qobject_cast<LogMessageDialog *>(modal);
            if (!log)
                return false;
            if (!picture.isEmpty())
                saveDialogPicture(log, picture);
            report->headline = log->textLabel->text();
            report->level = log->messageWidget->summaryLevel();
            // Behind "Show details": every level.
            LogTableWidget *table = log->messageWidget->table;
            for (const LogLevel level : {Info, Warning, Error})
                table->setLevelShown(level, true);
            table->refresh();
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    if (const QTableWidgetItem *item = table->item(row, column))
                        report->details.append(item->text());
                }
            }
            QMetaObject::invokeMethod(log, "accept", Qt::QueuedConnection);
            return true;
        },
        120000);
}
} // namespace

class TestJourneyUndoEdges : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;
    int round = 0;

    // Empties the window and its history.
    void unload()
    {
        window->operationQueue()->clear();
        IAudioFileModel *model = window->model();
        model->modelData()->removeAudioFiles(model->modelData()->loadedFiles().values());
        window->operationQueue()->clear();
        QCoreApplication::processEvents();
    }

    // Empties the window, then adds the folder through the add-folder command.
    bool load(const QString &folder, int count)
    {
        unload();
        return addFolderThroughDialog(window, folder, count);
    }

    // Every row selected with the keyboard, as the user does.
    void selectAll()
    {
        AudioFileTableView *table = window->tableView();
        table->setFocus();
        QTest::keySequence(table, QKeySequence::SelectAll);
        QTRY_VERIFY(window->selectionFileCount() == window->model()->audioFiles().size());
    }

    // The paths of the table's rows, sorted.
    QStringList tablePaths() const
    {
        QStringList paths;
        for (AudioFile *file : window->model()->audioFiles())
            paths.append(file->filePath());
        paths.sort();
        return paths;
    }

    static QStringList pathsIn(const QStringList &folders)
    {
        QStringList paths;
        for (const QString &folder : folders) {
            for (const QString &name : filesIn(folder))
                paths.append(QDir(folder).filePath(name));
        }
        paths.sort();
        return paths;
    }

    static QString moveLabel(int files)
    {
        return files == 1 ? QStringLiteral("move 1 file") : QStringLiteral("move %1 files").arg(files);
    }

    QString undoLabel() const
    {
        Operation *operation = window->operationQueue()->undoOperation();
        return operation ? operation->description() : QString();
    }

    QString redoLabel() const
    {
        Operation *operation = window->operationQueue()->redoOperation();
        return operation ? operation->description() : QString();
    }

    // Copies one encoded file under `count` names into the folder.
    bool makeFiles(const QString &folder, int count)
    {
        const QString source = scratch.filePath(QStringLiteral("one/one.ogg"));
        if (!QFile::exists(source)
            && !makeJourneyFiles(scratch.filePath(QStringLiteral("one")),
                                 {{"one.ogg", "One", "1", "Edges", {}}}))
            return false;
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            if (!QFile::copy(source,
                             QDir(folder).filePath(QStringLiteral("%1.ogg").arg(i, 4, 10, QLatin1Char('0')))))
                return false;
        }
        return true;
    }

    // Clicks the dialog's OK once the preview has enabled it, and closes the run's report;
    // false, the dialog closed, when OK stays disabled.
    static bool confirmNamingDialog(QDialog *dialog)
    {
        QPushButton *ok = journeyOkButton(dialog);
        if (!ok || !QTest::qWaitFor([ok] { return ok->isEnabled(); }, 20000)) {
            dialog->reject();
            return false;
        }
        acceptNextLogDialog();
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    }

    // Runs the copy or move dialog over the selection into the root, without folder levels,
    // and closes its report.
    void copyOrMoveTo(QAction *command, const QString &root)
    {
        bool ran = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<CopyMoveDialog *>(modal);
            if (!dialog)
                return false;
            dialog->patternEditor()->setRootPath(root);
            dialog->patternEditor()->setPattern(pattern({}));
            ran = confirmNamingDialog(dialog);
            return true;
        });
        command->trigger();
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        backToWindow();
    }

    void backToWindow()
    {
        QVERIFY(focusJourneyWindow(window));
    }

    // Ctrl+Z or Ctrl+Shift+Z on the table: the question answered Yes, the progress dialog's
    // Cancel clicked once `moved` files were carried (never when it is 0), and the report that
    // comes (when one is asked for) taken and closed.
    void undoOrRedo(bool undo, const std::shared_ptr<std::atomic<int>> &moved, int cancelAt, Report *report)
    {
        QStringList questions;
        answerNextModal(QMessageBox::Yes, &questions);
        auto canceled = std::make_shared<bool>(false);
        if (cancelAt > 0) {
            onNextModal(
                [moved, cancelAt, canceled](QWidget *modal) {
                    auto *progress = qobject_cast<ProgressDialog *>(modal);
                    if (!progress || !progress->isVisible() || *moved < cancelAt)
                        return false;
                    // Its one button shown: Cancel.
                    for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                        if (button->isVisible()) {
                            QTest::mouseClick(button, Qt::LeftButton);
                            *canceled = true;
                        }
                    }
                    return true;
                },
                60000);
        }
        if (report) {
            *report = Report();
            takeNextReport(report);
        }
        QTest::keySequence(window->tableView(), undo ? QKeySequence::Undo : QKeySequence::Redo);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && (!report || report->level >= 0),
                                 60000);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(*canceled, cancelAt > 0);
        backToWindow();
    }

    bool modified(AudioFile *file, int itemType) const
    {
        return window->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().value(file).contains(
            ModelDataType(ModelDataType::CategoryTagItem, itemType));
    }

    // Types the value into the tag editor dock's album artist field: one edit of every
    // selected file.
    void setAlbumArtistInDock(const QString &value)
    {
        MultiTagEditorDockWidget *dock = window->multiTagEditorDock();
        if (dock->visibleRegion().isEmpty())
            QVERIFY(clickDockTab(window, dock));
        QTRY_VERIFY(!dock->visibleRegion().isEmpty());
        LineTagEditorWidget *field = nullptr;
        for (TagEditorWidget *editor : dock->editor->tagEditors()) {
            if (editor->itemType() == TagItemType::AlbumArtist)
                field = qobject_cast<LineTagEditorWidget *>(editor);
        }
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        const LineEditorRow *row = field->rowWidgets(0);
        QVERIFY(row);
        auto *input = qobject_cast<QLineEdit *>(row->input);
        QVERIFY(input);
        QTRY_VERIFY(input->isEnabled());
        const qsizetype steps = window->operationQueue()->undoStack().size();
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), input);
        QTest::keyClicks(input, value);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(window->operationQueue()->undoStack().size(), steps + 1);
    }

    // Saves the selected files with Ctrl+S on the table and closes the report.
    void saveSelection()
    {
        QStringList reports;
        acceptNextLogDialog(&reports);
        window->tableView()->setFocus();
        QTest::keySequence(window->tableView(), QKeySequence::Save);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        backToWindow();
    }

    // The album artist of each file as python3-mutagen reads it ("<none>" for none).
    static QStringList albumArtistsOnDisk(const QStringList &paths)
    {
        QStringList values;
        for (const QString &path : paths) {
            QString error;
            const QStringList read = mutagenValues(path, {QStringLiteral("albumartist")}, &error);
            values.append(error.isEmpty() ? read.value(0) : error);
        }
        return values;
    }

    // Renames the selected files by a pattern; with a share, Cancel is pressed while the
    // second file's rename waits, and the share then lets it go.
    void renameSelection(TestShare *share, const QString &held)
    {
        std::optional<decltype(showProgressAtOnce())> atOnce;
        if (share) {
            atOnce.emplace(showProgressAtOnce());
            share->stall(QStringLiteral("rename"), held, 120);
        }
        bool ran = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RenameDialog *>(modal);
            if (!dialog)
                return false;
            dialog->patternEditor()->setPattern(pattern({QStringLiteral("Renamed %title%")}));
            if (share) {
                onNextModal(
                    [share](QWidget *next) {
                        auto *progress = qobject_cast<ProgressDialog *>(next);
                        if (!progress || !progress->isVisible() || !share->waitForStall(0))
                            return false;
                        QTest::keyClick(progress, Qt::Key_Escape);
                        share->release();
                        return true;
                    },
                    60000);
            }
            ran = confirmNamingDialog(dialog);
            return true;
        });
        ToolsActions::renameAction()->trigger();
        QTRY_VERIFY(ran);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        // A rename left waiting when Cancel came has ended by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!LeftWork::running(), 60000);
        backToWindow();
    }

private Q_SLOTS:
    void init() { waits.emplace(); }
    // What the function waited for and did not come is no longer waited for.
    void cleanup() { waits.reset(); }

    void initTestCase()
    {
        QVERIFY(ownHome);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        backToWindow();
    }

    // A move of many files to another disk, undone and redone with Cancel part-way: what was
    // not undone stays undoable, redo redoes exactly what was undone, and each step's label
    // counts its own files; the table follows the disk at every step.
    void cancelledUndoAndRedoOfLongMove()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-edges-XXXXXX"));
        const QString source = scratch.filePath(QStringLiteral("move%1").arg(++round));
        constexpr int Count = 60;
        QVERIFY(makeFiles(source, Count));
        struct stat here { };
        struct stat there { };
        if (!other.isValid() || ::stat(QFile::encodeName(source).constData(), &here) != 0
            || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0
            || here.st_dev == there.st_dev)
            QSKIP("no second file system: /dev/shm is missing or on the file system of the temporary folder");
        QVERIFY(load(source, Count));
        selectAll();
        // The load is a step of its own.
        const qsizetype steps = window->operationQueue()->undoStack().size();
        copyOrMoveTo(ToolsActions::moveToFolderAction(), other.path());
        QCOMPARE(filesIn(other.path()).size(), Count);
        QCOMPARE(tablePaths(), pathsIn({source, other.path()}));
        QCOMPARE(undoLabel(), moveLabel(Count));

        // Each file held up a moment once copied, so that Cancel comes part-way.
        const auto moved = std::make_shared<std::atomic<int>>(0);
        setTransferStepHook([moved](TransferStep step, const QString &) {
            if (step == TransferStep::Written) {
                ++*moved;
                QThread::msleep(15);
            }
        });
        const auto restore = qScopeGuard([] { setTransferStepHook({}); });

        Report report;
        undoOrRedo(true, moved, 10, &report);
        const int back = int(filesIn(source).size());
        QVERIFY2(back >= 10 && back < Count, qPrintable(QString::number(back)));
        QCOMPARE(back + filesIn(other.path()).size(), Count);
        QCOMPARE(tablePaths(), pathsIn({source, other.path()}));
        QCOMPARE(undoLabel(), moveLabel(Count - back));
        QCOMPARE(redoLabel(), moveLabel(back));
        QCOMPARE(report.level, int(Warning));

        // Redo makes again exactly the moves taken back, cancelled part-way too.
        *moved = 0;
        undoOrRedo(false, moved, 3, &report);
        const int again = back - int(filesIn(source).size());
        QVERIFY2(again >= 3 && again < back, qPrintable(QString::number(again)));
        QCOMPARE(tablePaths(), pathsIn({source, other.path()}));
        QCOMPARE(undoLabel(), moveLabel(again));
        QCOMPARE(redoLabel(), moveLabel(back - again));

        // The rest of the history, to the end each way: the disk ends as it began, and back.
        undoOrRedo(true, moved, 0, nullptr); // the part just redone
        undoOrRedo(true, moved, 0, nullptr); // the moves never taken back
        QCOMPARE(filesIn(source).size(), Count);
        QCOMPARE(filesIn(other.path()).size(), 0);
        QCOMPARE(tablePaths(), pathsIn({source}));
        QCOMPARE(window->operationQueue()->undoStack().size(), steps);
        for (int i = 0; i < 3; ++i)
            undoOrRedo(false, moved, 0, nullptr);
        QCOMPARE(filesIn(other.path()).size(), Count);
        QCOMPARE(filesIn(source).size(), 0);
        QCOMPARE(tablePaths(), pathsIn({other.path()}));
        QVERIFY(!window->operationQueue()->redoOperation());
    }

    // Files moved to another disk, whose own disk fills before the move is undone: the undo
    // takes back what fits and says why the rest stays; the table lists every file where it
    // is, what was not taken back is the next to undo and what was the next to redo, which
    // moves those again and nothing else. With room again, undo takes everything back.
    void undoOfMoveOntoFullDisk()
    {
        const QString base = scratch.filePath(QStringLiteral("full%1").arg(++round));
        const QString disk = base + QStringLiteral("/disk");
        const auto tmpfs = TestMount::tmpfs(disk, QStringLiteral("2m"));
        if (!tmpfs->mounted())
            MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs to fill up: %1").arg(tmpfs->reason()));
        const QString source = disk + QStringLiteral("/music");
        const QString other = base + QStringLiteral("/other");
        constexpr int Count = 12;
        constexpr int Room = 3;
        QVERIFY(makeFiles(source, Count));
        QVERIFY(load(source, Count));
        selectAll();
        const qsizetype steps = window->operationQueue()->undoStack().size();
        copyOrMoveTo(ToolsActions::moveToFolderAction(), other);
        QCOMPARE(filesIn(other).size(), Count);
        QCOMPARE(tablePaths(), pathsIn({other}));

        // Full, but for room for three files.
        const QString filler = disk + QStringLiteral("/filler");
        QVERIFY(fillUpLeavingRoomFor(filler, Room,
                                     QFileInfo(QDir(other).filePath(filesIn(other).first())).size()));

        Report report;
        undoOrRedo(true, std::make_shared<std::atomic<int>>(0), 0, &report);
        QCOMPARE(report.level, int(Error));
        // The headline counts the files taken back and names where the others still are, and why.
        const QString headline = QString(report.headline).remove(QChar(0x200B));
        QVERIFY2(headline.contains(QStringLiteral("%1 of %2 files taken back; %3 not, still in %4")
                                       .arg(Room)
                                       .arg(Count)
                                       .arg(Count - Room)
                                       .arg(QDir::toNativeSeparators(other)))
                     && headline.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(headline));
        const QString details = report.details.join(u'\n');
        QVERIFY2(details.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(details));
        QVERIFY2(!details.contains(QLatin1String("first made")), qPrintable(details));
        QCOMPARE(filesIn(source).size(), Room);
        QCOMPARE(filesIn(other).size(), Count - Room);
        // Every file whole, and no part of the copy that found no room left behind.
        const qint64 size = QFileInfo(scratch.filePath(QStringLiteral("one/one.ogg"))).size();
        for (const QString &path : pathsIn({source, other}))
            QVERIFY2(QFileInfo(path).size() == size, qPrintable(path));
        QCOMPARE(QDir(source).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 filesIn(source));
        QCOMPARE(tablePaths(), pathsIn({source, other}));
        QCOMPARE(undoLabel(), moveLabel(Count - Room));
        QCOMPARE(redoLabel(), moveLabel(Room));
        QVERIFY(EditActions::undoAction()->isEnabled());

        // Redo moves the three again, and only them, without a report.
        undoOrRedo(false, std::make_shared<std::atomic<int>>(0), 0, nullptr);
        QCOMPARE(filesIn(other).size(), Count);
        QCOMPARE(tablePaths(), pathsIn({other}));
        QVERIFY(!window->operationQueue()->redoOperation());
        QCOMPARE(undoLabel(), moveLabel(Room));

        QVERIFY(QFile::remove(filler));
        undoOrRedo(true, std::make_shared<std::atomic<int>>(0), 0, nullptr);
        undoOrRedo(true, std::make_shared<std::atomic<int>>(0), 0, nullptr);
        QCOMPARE(filesIn(source).size(), Count);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(tablePaths(), pathsIn({source}));
        QCOMPARE(window->operationQueue()->undoStack().size(), steps);
        unload();
    }

    void undoneEditAcrossFileOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("rename") << "rename";
        QTest::newRow("move to folder") << "move";
        QTest::newRow("rename cancelled part-way") << "cancelled rename";
    }

    // Four files renamed or moved (or renamed until Cancel came, on a share whose rename of the
    // second file waits), their album artist set and saved, the edit undone, then the rename or
    // move: every row shows the album artist empty as a change to save, since its file holds
    // the one saved; closing asks about them, and a save writes what the rows show.
    void undoneEditAcrossFileOperation()
    {
        QFETCH(QString, operation);
        constexpr int Count = 4;
        std::unique_ptr<TestShare> share;
        QString folder = scratch.filePath(QStringLiteral("edit%1").arg(++round));
        if (operation == u"cancelled rename") {
            share = std::make_unique<TestShare>();
            if (!share->mount())
                MELO_SKIP_TOOL(share->whyNot());
            folder = share->path(QStringLiteral("Album"));
        }
        QVERIFY(makeFiles(folder, Count));
        QVERIFY(load(folder, Count));
        selectAll();
        const QStringList before = tablePaths();
        const QString moved = folder + QStringLiteral("/moved");
        if (operation == u"move")
            copyOrMoveTo(ToolsActions::moveToFolderAction(), moved);
        else
            renameSelection(share.get(), QFileInfo(before.at(1)).fileName());
        const QStringList after = tablePaths();
        QCOMPARE(after, pathsIn({folder, moved}));
        const qsizetype carried = std::count_if(after.cbegin(), after.cend(),
                                                [&](const QString &path) { return !before.contains(path); });
        if (share)
            QVERIFY2(carried > 0 && carried < Count, qPrintable(after.join(u'\n')));
        else
            QCOMPARE(carried, Count);

        selectAll();
        setAlbumArtistInDock(QStringLiteral("UX1"));
        saveSelection();
        QCOMPARE(albumArtistsOnDisk(after), QStringList(Count, QStringLiteral("UX1")));
        const qsizetype steps = window->operationQueue()->undoStack().size();
        QTest::keySequence(window->tableView(), QKeySequence::Undo);
        QTRY_COMPARE(window->operationQueue()->undoStack().size(), steps - 1);
        undoOrRedo(true, std::make_shared<std::atomic<int>>(0), 0, nullptr);

        QCOMPARE(tablePaths(), before);
        const int column = journeyColumn(window, ModelDataType(TagItemType::AlbumArtist));
        QVERIFY(column >= 0);
        QCOMPARE(journeyColumnTexts(window, column), QStringList(Count, QString()));
        for (AudioFile *file : window->model()->audioFiles())
            QVERIFY2(modified(file, TagItemType::AlbumArtist), qPrintable(file->filePath()));
        QCOMPARE(albumArtistsOnDisk(before), QStringList(Count, QStringLiteral("UX1")));

        // Closing asks about the four files; Cancel keeps the window.
        QStringList asked;
        answerNextModal(QMessageBox::Cancel, &asked, 20000);
        window->tableView()->setFocus();
        QTest::keyClick(window->tableView(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QLatin1String("4 files")), qPrintable(asked.first()));
        QVERIFY(window->isVisible());
        backToWindow();

        selectAll();
        saveSelection();
        QCOMPARE(albumArtistsOnDisk(before), QStringList(Count, QStringLiteral("<none>")));
        for (AudioFile *file : window->model()->audioFiles())
            QVERIFY2(!modified(file, TagItemType::AlbumArtist), qPrintable(file->filePath()));
        unload();
    }

    // Copies made, one of them changed by another program: undo deletes the others and
    // leaves that one, naming it.
    void undoOfCopyChangedMeanwhile()
    {
        const QString source = scratch.filePath(QStringLiteral("copy%1").arg(++round));
        const QString copies = scratch.filePath(QStringLiteral("copies%1").arg(round));
        QVERIFY(makeFiles(source, 3));
        QVERIFY(load(source, 3));
        selectAll();
        copyOrMoveTo(ToolsActions::copyToFolderAction(), copies);
        const QStringList names = filesIn(source);
        QCOMPARE(filesIn(copies), names);
        const QString changed = QDir(copies).filePath(names.at(1));
        {
            QFile file(changed);
            QVERIFY(file.open(QIODevice::Append));
            file.write("another program's bytes");
        }
        const QByteArray changedBytes = [&] {
            QFile file(changed);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        Report report;
        undoOrRedo(true, std::make_shared<std::atomic<int>>(0), 0, &report);
        QCOMPARE(filesIn(copies), QStringList{names.at(1)});
        QFile file(changed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), changedBytes);
        QCOMPARE(filesIn(source), names);
        QVERIFY(report.level >= int(Warning));
        QVERIFY2(report.details.join(u'\n').contains(QDir::toNativeSeparators(changed)),
                 qPrintable(report.details.join(u'\n')));
    }

    // A tree holding a folder past 4,096 bytes, a one-byte WAV and an RF64 file: the load is
    // a warning whose headline counts what was left out, and the folder is named whole.
    void filesLeftOutOfAddFolder()
    {
        const QString top = scratch.filePath(QStringLiteral("tree%1").arg(++round));
        QVERIFY(makeFiles(top, 1));
        {
            QFile wav(QDir(top).filePath(QStringLiteral("tiny.wav")));
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write("R");
        }
        QVERIFY(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2", "-rf64", "always",
                     QDir(top).filePath(QStringLiteral("big.wav"))}));
        // Levels of 200 bytes down past what the system lets a path name.
        QString deep = top;
        QByteArray relative;
        while (QFile::encodeName(deep).size() <= 4300) {
            const QString level = QString(200, QLatin1Char('d'));
            deep += u'/' + level;
            relative += (relative.isEmpty() ? "" : "/") + QFile::encodeName(level);
        }
        {
            // Made level by level from a descriptor: the whole path is too long to name.
            int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fd >= 0);
            for (const QByteArray &level : relative.split('/')) {
                QCOMPARE(::mkdirat(fd, level.constData(), 0755), 0);
                const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
                ::close(fd);
                fd = next;
                QVERIFY(fd >= 0);
            }
            ::close(fd);
        }
        const auto removeAll = qScopeGuard([&] { QProcess::execute("rm", {"-rf", top}); });

        Report report;
        takeNextReport(&report, QStringLiteral("journey-undo-edges-left-out"));
        window->operationQueue()->clear();
        IAudioFileModel *model = window->model();
        model->modelData()->removeAudioFiles(model->modelData()->loadedFiles().values());
        onNextModal([top](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            answerFileDialog(dialog, top);
            return true;
        });
        FileActions::addSubfolderAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!report.headline.isEmpty(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        backToWindow();
        QCOMPARE(report.level, int(Warning));
        QVERIFY2(report.headline.contains(QLatin1String("left out")), qPrintable(report.headline));
        QVERIFY2(report.headline.contains(QRegularExpression(QStringLiteral("\\b[12] "))),
                 qPrintable(report.headline));
        // The first level past the limit, whole: it ends where a name ends.
        const QString details = report.details.join(u'\n');
        const qsizetype at =
            details.indexOf(QDir::toNativeSeparators(top) + u'/' + QString(200, QLatin1Char('d')));
        QVERIFY2(at >= 0, qPrintable(details.left(400)));
        const qsizetype end = details.indexOf(u':', at);
        const QString named = details.mid(at, end - at);
        QVERIFY2(QFile::encodeName(named).size() >= 4096, qPrintable(named.right(80)));
        QVERIFY2(deep == named || deep.startsWith(named + u'/'), qPrintable(named.right(80)));
    }

    // Titles carrying each character that changes how a name reads: the rename preview and
    // the names on disk keep none of them.
    void namesWithoutBidirectionalControls()
    {
        const QString folder = scratch.filePath(QStringLiteral("bidi%1").arg(++round));
        const QList<char16_t> controls{0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                       0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
        // Titles set by python3-mutagen, the characters written as JSON escapes.
        QVERIFY(makeFiles(folder, int(controls.size())));
        const QStringList names = filesIn(folder);
        QStringList entries;
        QStringList expected;
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QString n = QString::number(i + 10);
            entries.append(QStringLiteral("\"%1\": \"Song %2\\u%3gpj\"")
                               .arg(QDir(folder).filePath(names.at(i)), n)
                               .arg(unsigned(controls.at(i)), 4, 16, QLatin1Char('0')));
            expected.append(QStringLiteral("Song %1gpj.ogg").arg(n));
        }
        const char *const setTitles = "import sys, json, mutagen\n"
                                      "for path, title in json.loads(sys.argv[1]).items():\n"
                                      "    f = mutagen.File(path)\n"
                                      "    f['title'] = [title]\n"
                                      "    f.save()\n";
        QVERIFY(
            run(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(setTitles), u'{' + entries.join(u',') + u'}'}));
        QVERIFY(load(folder, int(controls.size())));
        selectAll();
        QStringList previewed;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RenameDialog *>(modal);
            if (!dialog)
                return false;
            dialog->patternEditor()->setPattern(pattern({QStringLiteral("%title%")}));
            QTest::qWaitFor([dialog] { return !dialog->preview()->paths().isEmpty(); }, 20000);
            previewed = dialog->preview()->paths();
            confirmNamingDialog(dialog);
            return true;
        });
        ToolsActions::renameAction()->trigger();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        backToWindow();
        previewed.sort();
        expected.sort();
        QCOMPARE(previewed, expected);
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(tablePaths(), pathsIn({folder}));
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyUndoEdges)
#include "tst_journeyundoedges.moc"
