// Work that a Cancel leaves running behind the window, on a share whose calls stall (the tests'
// own FUSE share): what it does once its call returns never undoes what the user did since.
// A save that ends late keeps the rows edited again and lets the next save through, files
// renamed or moved by a cancelled walk save, a late error never lands in another save's
// report, a close offers to wait for such work or says at the next start what was left, a
// copy to another disk stops at the Cancel, a move on a share mounted again reads the tags
// when the times cannot tell, and a rename preview left running keeps its numbering apart.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/dialogs/namingdialog.h"
#include "app/dialogs/renamedialog.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/shelltextids.h"
#include "app/shell/support_shell.h"
#include "app/tagscript/namingpattern.h"
#include "libcore/io/fileinfo.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/progress/leftwork.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/itemviews/colors.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"

namespace {
const bool ownHome = useOwnJourneyHome();

// The longest time the window's event loop went without answering while it ran.
class LoopProbe
{
public:
    LoopProbe()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_timer.start(20);
        m_since.start();
    }
    qint64 longest() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Every answer of the window comes within this; the judgement that a worker waits for a call
// takes its second of it.
constexpr qint64 AnswerMs = 2500;
constexpr int FileCount = 12;
// The file whose call stalls: one in the middle.
const QString HeldName = QStringLiteral("06.mp3");

QString titleOnDisk(const QString &path)
{
    AudioFile file(path);
    try {
        file.readTags(0, true);
    } catch (const Exception &) {
        return QStringLiteral("<unreadable>");
    }
    return file.combinedTag() ? file.combinedTag()->itemText(TagItemType::Title) : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString logText(const BufferedLogger &logger)
{
    QStringList lines;
    for (const LogMessage &message : logger.messages())
        lines.append(message.text());
    return lines.join(u'\n');
}
} // namespace

class TestJourneyLateWork : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;
    QString source; // one tagged MP3 the files are copied from

    // A share holding the album's files, loaded into the table by a drop of its folder.
    bool loadShare(TestShare &share, const QString &folder = QStringLiteral("Album"), int count = FileCount)
    {
        if (!QDir().mkpath(share.backing(folder)))
            return false;
        for (int i = 0; i < count; ++i) {
            if (!QFile::copy(source, share.backing(QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0')))))
                return false;
        }
        const QString path = share.path(folder);
        dropOnTable(path);
        return QTest::qWaitFor([&] { return filesIn(path).size() == count; }, 60000);
    }

    void dropOnTable(const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->tableView()->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dismissNextAutoTaggerHint();
        QApplication::sendEvent(window->tableView()->viewport(), &drop);
    }

    QList<AudioFile *> filesIn(const QString &folder) const
    {
        QList<AudioFile *> files;
        for (AudioFile *file : window->model()->audioFiles()) {
            if (file->filePath().startsWith(folder + QLatin1Char('/')))
                files.append(file);
        }
        std::sort(files.begin(), files.end(), audioFilePathLessThan);
        return files;
    }

    void editTitles(const QList<AudioFile *> &files, const QString &title)
    {
        auto *update = new ModelUpdateOperation(AudioFileSelection(window->model()));
        for (AudioFile *file : files)
            update->workingTag(file)->setItemValue(TagItemType::Title, title);
        window->operationQueue()->apply(update);
    }

    bool marked(AudioFile *file) const
    {
        return window->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().contains(file);
    }

    QToolButton *saveAllButton() const
    {
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (button->defaultAction() == FileActions::saveAllAction() && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // Selects the rows of the files in the table, as a click and Ctrl-clicks do.
    void selectRows(const QList<AudioFile *> &files)
    {
        QVERIFY(activateJourneyWindow(window));
        AudioFileTableView *table = window->tableView();
        table->setFocus();
        QAbstractItemModel *model = table->QTableView::model();
        QItemSelection rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (files.contains(window->model()->audioFile(index)))
                rows.select(index, index);
        }
        table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTRY_COMPARE_WITH_TIMEOUT(window->selectionFileCount(), int(files.size()), 30000);
    }

    // Cancels the next progress once the share's call stalls, with Escape: how long the progress
    // took to close goes to `closedAfter`.
    void cancelWhenStalled(TestShare &share, qint64 *closedAfter = nullptr)
    {
        onNextModal(
            [&share, closedAfter](QWidget *modal) {
                auto *progress = qobject_cast<ProgressDialog *>(modal);
                if (!progress || !progress->isVisible())
                    return false;
                if (!share.waitForStall(0))
                    return false;
                QElapsedTimer escape;
                escape.start();
                QTest::keyClick(progress, Qt::Key_Escape);
                (void)QTest::qWaitFor([progress] { return !progress->isVisible(); }, 10000);
                if (closedAfter)
                    *closedAfter = escape.elapsed();
                return true;
            },
            60000);
    }

    // Saves every file, with Escape once the stall holds the writer; the save's report.
    QString saveAllCanceled(TestShare &share)
    {
        const auto restoreDelay = showProgressAtOnce();
        qint64 closedAfter = -1;
        QStringList reports;
        cancelWhenStalled(share, &closedAfter);
        acceptNextLogDialog(&reports);
        LoopProbe probe;
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        // Read and closed: the report's accept is queued.
        if (!QTest::qWaitFor([&] { return !reports.isEmpty() && !QApplication::activeModalWidget(); }, 60000))
            return QStringLiteral("<no report>");
        // The Cancel is answered at once, the judgement that the writer is stuck within its
        // second, and the window answers meanwhile.
        if (closedAfter < 0 || closedAfter >= AnswerMs || probe.longest() >= 2 * AnswerMs)
            return QStringLiteral("<answered after %1 ms, closed after %2 ms>").arg(probe.longest()).arg(closedAfter);
        return reports.first();
    }

    // Renames the selected files by the pattern through the Rename dialog, as a user does: once OK
    // can be clicked, `beforeOk` gets the dialog (to set up what the run meets), then OK is
    // clicked and the run's report goes to `reports` (without it, `beforeOk` answers the report).
    // True when OK was clicked.
    bool renameThroughDialog(const QString &patternText, const std::function<void(RenameDialog *)> &beforeOk,
                             QStringList *reports)
    {
        // Shared: the poll may outlive this call, which ends it.
        const auto ran = std::make_shared<bool>(false);
        const auto waiting = std::make_shared<bool>(true);
        onNextModal(
            [ran, waiting, patternText, beforeOk, reports](QWidget *modal) {
                if (!*waiting)
                    return true;
                auto *dialog = qobject_cast<RenameDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                NamingPattern pattern;
                pattern.isSimple = false;
                pattern.levels = {{patternText}};
                dialog->patternEditor()->setPattern(pattern);
                QPushButton *ok = journeyOkButton(dialog);
                if (!ok || !QTest::qWaitFor([ok] { return ok->isEnabled(); }, 60000))
                    return true;
                beforeOk(dialog);
                if (reports)
                    acceptNextLogDialog(reports);
                QTest::mouseClick(ok, Qt::LeftButton);
                *ran = true;
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            60000);
        ToolsActions::renameAction()->trigger();
        *waiting = false;
        return *ran;
    }

    // The pattern of a run in the rename or the move dialog: the rename's file-name pattern, or
    // the move's root folder with a folder by album below it.
    static void setRunPattern(NamingDialog *dialog, const QString &renamed, const QString &movedTo)
    {
        NamingPattern pattern;
        pattern.isSimple = false;
        if (auto *rename = qobject_cast<RenameDialog *>(dialog)) {
            pattern.levels = {{renamed}};
            rename->patternEditor()->setPattern(pattern);
        } else if (auto *copyMove = qobject_cast<CopyMoveDialog *>(dialog)) {
            copyMove->patternEditor()->setRootPath(movedTo);
            pattern = copyMove->patternEditor()->pattern();
            pattern.isSimple = false;
            pattern.levels = {{QStringLiteral("%album%")}};
            copyMove->patternEditor()->setPattern(pattern);
        }
    }

    // The boxes that open beside the window without blocking it (what late work did), each read
    // and closed, for as long as the watch lives; those earlier journeys left open are closed
    // unread. The state is shared: the poll ends at its next look once the watch is gone.
    struct LateBoxes {
        QStringList texts;
        // Each box's messages, one text a line.
        QStringList details;
        bool watching = true;
    };
    class LateBoxWatch
    {
    public:
        LateBoxWatch()
        {
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                if (auto *box = lateBox(shown))
                    box->close();
            }
            onNextWindow(
                [boxes = m_boxes](QWidget *shown) {
                    if (!boxes->watching)
                        return true;
                    if (auto *box = lateBox(shown)) {
                        boxes->texts.append(box->textLabel->text().remove(QChar(0x200B)));
                        const BufferedLogger *kept = box->findChild<BufferedLogger *>();
                        boxes->details.append(kept ? logText(*kept) : QString());
                        box->close();
                    }
                    return false;
                },
                280000);
        }
        ~LateBoxWatch() { m_boxes->watching = false; }
        LateBoxWatch(const LateBoxWatch &) = delete;
        LateBoxWatch &operator=(const LateBoxWatch &) = delete;
        const QStringList &texts() const { return m_boxes->texts; }
        const QStringList &details() const { return m_boxes->details; }

    private:
        static LogMessageDialog *lateBox(QWidget *shown)
        {
            auto *box = qobject_cast<LogMessageDialog *>(shown);
            return box && box->isVisible() && !box->isModal() ? box : nullptr;
        }
        std::shared_ptr<LateBoxes> m_boxes = std::make_shared<LateBoxes>();
    };

    // Waits until no work left behind a Cancel runs and the window has taken what it made.
    static bool leftWorkEnded()
    {
        return QTest::qWaitFor([] { return !LeftWork::running() && returnFreedMemory(); }, 90000);
    }

    void unload(const QList<AudioFile *> &files)
    {
        QVERIFY(leftWorkEnded());
        window->operationQueue()->clear();
        window->model()->modelData()->removeAudioFiles(files);
        window->operationQueue()->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        // The close journeys bring the window back.
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(makeJourneyFiles(scratch.filePath(QStringLiteral("source")), {{"a.mp3", "Zero", "1", "Old", "Ann"}}));
        source = scratch.filePath(QStringLiteral("source/a.mp3"));
    }

    void init() { waits.emplace(); }

    void cleanup()
    {
        // What the function waited for and did not come is no longer waited for.
        waits.reset();
        QVERIFY(leftWorkEnded());
        if (!window->isVisible()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
        }
        // A journey that failed half-way leaves no rows for the next.
        if (const QList<AudioFile *> left = window->model()->audioFiles(); !left.isEmpty())
            unload(left);
    }

    // A save cancelled while a writer's call stalls; the user edits all twelve rows again and
    // saves those the writer no longer holds. Once the call returns, the late writer puts its
    // files in place: their rows keep the new edits, still marked, and are named; the next
    // save writes them over what the late writer wrote, not refused as changed on disk.
    void lateWriterKeepsLaterEdits_data()
    {
        QTest::addColumn<QString>("ops");
        // The writer opening the file, or making the new file written in its place.
        QTest::newRow("open") << QStringLiteral("open");
        QTest::newRow("write") << QStringLiteral("write");
    }

    void lateWriterKeepsLaterEdits()
    {
        QFETCH(QString, ops);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QList<AudioFile *> files = filesIn(share.path(QStringLiteral("Album")));
        editTitles(files, QStringLiteral("First"));
        share.stall(ops, HeldName, 120);
        BufferedLogger all;
        const QString canceled = saveAllCanceled(share);
        QVERIFY2(canceled.contains(QStringLiteral("Saving was canceled")), qPrintable(canceled));
        QVERIFY(LeftWork::running());
        const QStringList held = LeftWork::paths();
        QVERIFY2(held.contains(share.path(QStringLiteral("Album/")) + HeldName), qPrintable(held.join(u' ')));

        editTitles(files, QStringLiteral("Second"));
        QList<AudioFile *> free;
        for (AudioFile *file : files) {
            if (!held.contains(file->filePath()))
                free.append(file);
        }
        QVERIFY(!free.isEmpty());
        // The others are saved while the call still stalls; where it stalls making a file, the
        // system holds the folder until it returns, and they are saved after it.
        const auto saveFree = [&] {
            selectRows(free);
            QStringList reports;
            acceptNextLogDialog(&reports);
            QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
            QVERIFY2(reports.first().contains(QStringLiteral("%1 files saved").arg(free.size())), qPrintable(reports.first()));
        };
        if (ops == u"open")
            saveFree();
        share.release();
        QVERIFY(leftWorkEnded());
        if (ops != u"open")
            saveFree();
        QStringList writtenLate;
        for (AudioFile *file : files) {
            const QString title = titleOnDisk(file->filePath());
            if (held.contains(file->filePath())) {
                // Written once its call returned, or, the one in hand, stopped by the Cancel.
                QVERIFY2(title == QLatin1String("First") || title == QLatin1String("Zero"), qPrintable(title));
                if (title == QLatin1String("First"))
                    writtenLate.append(QDir::toNativeSeparators(file->filePath()));
            } else {
                QCOMPARE(title, QStringLiteral("Second"));
            }
            QCOMPARE(file->combinedTag()->itemText(TagItemType::Title), QStringLiteral("Second"));
            QCOMPARE(marked(file), held.contains(file->filePath()));
        }
        QVERIFY(!writtenLate.isEmpty());
        const QString log = logText(*window->logger());
        for (const QString &name : std::as_const(writtenLate))
            QVERIFY2(log.contains(name), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("rows were changed again")), qPrintable(log));

        // Save all writes the rows the late writer held, the ones holding changes, and the others
        // where they do not hold what it writes (a tagging date of another second): the report
        // counts the files written as the disk shows them.
        const auto marks = [&files] {
            QStringList list;
            for (const AudioFile *file : files) {
                const QFileInfo info(file->filePath());
                list.append(
                    QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
            }
            return list;
        };
        const QStringList before = marks();
        QStringList reports;
        acceptNextLogDialog(&reports);
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        const QStringList after = marks();
        int written = 0;
        for (qsizetype i = 0; i < files.size(); ++i)
            written += before.at(i) != after.at(i) ? 1 : 0;
        const qsizetype changed = std::count_if(files.cbegin(), files.cend(), [&held](AudioFile *file) {
            return held.contains(file->filePath());
        });
        const QString counted = written == FileCount
            ? QStringLiteral("%1 files written; %2 of them held unsaved changes").arg(FileCount).arg(changed)
            : QStringLiteral(
                  "%1 of %2 files written, %3 of them with unsaved changes; left as they were, as they "
                  "already held what the save would write: %4")
                  .arg(written)
                  .arg(FileCount)
                  .arg(changed)
                  .arg(FileCount - written);
        QVERIFY2(reports.first().contains(counted), qPrintable(reports.first()));
        for (AudioFile *file : files) {
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Second"));
            QVERIFY(!marked(file));
        }
        unload(files);
    }

    // A late writer's error comes while another save runs: that save succeeds and says so, and
    // the error reaches the window's log only.
    void lateErrorDuringAnotherSave()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        QVERIFY(loadShare(share, QStringLiteral("Other"), 4));
        const QList<AudioFile *> album = filesIn(share.path(QStringLiteral("Album")));
        const QList<AudioFile *> other = filesIn(share.path(QStringLiteral("Other")));
        editTitles(album, QStringLiteral("First"));
        share.stall(QStringLiteral("open"), QStringLiteral("/Album/") + HeldName, 120);
        // Once the call returns, every write of the held file fails, and the share is slow enough
        // for the late writer to end while the other save runs. Asked for before the stall
        // begins: a change of the share's rules lets a stalled call go on, and the late writer
        // would end before the other save began.
        share.fail(QStringLiteral("EIO"), QStringLiteral("write"), HeldName);
        share.setDelay(30);
        const QString canceled = saveAllCanceled(share);
        QVERIFY2(canceled.contains(QStringLiteral("Saving was canceled")), qPrintable(canceled));
        QVERIFY(LeftWork::running());

        editTitles(other, QStringLiteral("Other"));
        selectRows(other);
        const auto restoreDelay = showProgressAtOnce();
        bool endedDuringSave = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *progress = qobject_cast<ProgressDialog *>(modal);
                if (!progress || !progress->isVisible())
                    return false;
                share.release();
                endedDuringSave = QTest::qWaitFor([] { return !LeftWork::running(); }, 60000);
                share.setDelay(0);
                return true;
            },
            60000);
        QStringList reports;
        acceptNextLogDialog(&reports);
        const qsizetype loggedBefore = window->logger()->messages().size();
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(endedDuringSave);
        QVERIFY2(reports.first().contains(QStringLiteral("%1 files saved").arg(other.size())), qPrintable(reports.first()));
        QVERIFY2(!reports.first().contains(QStringLiteral("error")), qPrintable(reports.first()));
        for (AudioFile *file : other)
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Other"));
        // The late failures are in the window's log, after the save that left it.
        const QList<LogMessage> logged = window->logger()->messages().mid(loggedBefore);
        QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [](const LogMessage &message) {
            return message.code == FileNotSavedTextId && message.level == LogLevel::Error;
        }));
        share.clearFaults();
        unload(album + other);
    }

    // A save cancelled while one file's call stalls, the call then failing: the cancel's report
    // counts what was done by then. Once the call fails, the save left running puts the files it
    // had written in place and says so once, late, in a box beside the window that blocks
    // nothing: the files it wrote, each named, and the one it could not save. Two later saves of
    // other files report their own files alone.
    // The same calls stalled as in lateWriterKeepsLaterEdits.
    void lateErrorAfterCanceledSave_data() { lateWriterKeepsLaterEdits_data(); }

    void lateErrorAfterCanceledSave()
    {
        QFETCH(QString, ops);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        // Each write of the program is a call of the share, the stalled one among them.
        share.setDirectIo(true);
        QVERIFY(loadShare(share, QStringLiteral("Album"), 11));
        QVERIFY(loadShare(share, QStringLiteral("Other"), 4));
        const QList<AudioFile *> album = filesIn(share.path(QStringLiteral("Album")));
        const QList<AudioFile *> other = filesIn(share.path(QStringLiteral("Other")));
        const QString held = QDir::toNativeSeparators(share.path(QStringLiteral("Album/05.mp3")));
        editTitles(album, QStringLiteral("First"));
        // The stalled call fails once it returns (the file's name is in its new file's too).
        share.fail(QStringLiteral("EIO"), ops, QStringLiteral("05.mp3"), 1);
        share.stall(ops, QStringLiteral("05.mp3"), 120);
        selectRows(album);
        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        cancelWhenStalled(share);
        acceptNextLogDialog(&reports);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(reports.first().contains(QStringLiteral("0 files saved, 11 left unsaved")),
                 qPrintable(reports.first()));
        QVERIFY(LeftWork::running());

        const LateBoxWatch boxes;
        share.release();
        QVERIFY(leftWorkEnded());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 1, 30000);
        const QString late = boxes.texts().first();
        QStringList writtenLate;
        for (AudioFile *file : album) {
            if (titleOnDisk(file->filePath()) == QLatin1String("First"))
                writtenLate.append(QDir::toNativeSeparators(file->filePath()));
        }
        QVERIFY(!writtenLate.isEmpty());
        QVERIFY(!writtenLate.contains(held));
        QVERIFY2(
            late.contains(QStringLiteral("ended with errors: %1 files saved late").arg(writtenLate.size())),
            qPrintable(late));
        for (const QString &name : std::as_const(writtenLate))
            QVERIFY2(late.contains(name), qPrintable(late));
        // Its error reaches the window's log, once.
        const QList<LogMessage> logged = window->logger()->messages();
        QCOMPARE(std::count_if(logged.cbegin(), logged.cend(),
                               [&](const LogMessage &message) {
                                   return message.code == FileNotSavedTextId
                                       && message.arguments.value(0).toString() == held;
                               }),
                 1);

        for (int round = 0; round < 2; ++round) {
            editTitles(other, QStringLiteral("Other %1").arg(round));
            selectRows(other);
            reports.clear();
            acceptNextLogDialog(&reports);
            QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
            QVERIFY2(reports.first().contains(QStringLiteral("4 files saved")), qPrintable(reports.first()));
            QVERIFY2(!reports.first().contains(QStringLiteral("error")), qPrintable(reports.first()));
        }
        // Said once.
        QCOMPARE(boxes.texts().size(), 1);
        share.clearFaults();
        unload(album + other);
    }

    // A save cancelled while the write of one file stalls; the write then fails, and so does
    // putting the file back, so its journal stays. Each later save of other files tries to put
    // it back first: that is said once, failing or done, in a box of its own beside the window,
    // and never in the later saves' reports, which count their own files alone.
    void putBackOfStalledSaveSaidApart()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        share.setDirectIo(true);
        QVERIFY(loadShare(share, QStringLiteral("Album"), 6));
        // A second name elsewhere has the file written in place, under a roll-back journal; the
        // album is loaded again as the disk now has it.
        QVERIFY(::link(QFile::encodeName(share.path(QStringLiteral("Album/03.mp3"))).constData(),
                       QFile::encodeName(share.path(QStringLiteral("second name.mp3"))).constData())
                == 0);
        unload(filesIn(share.path(QStringLiteral("Album"))));
        dropOnTable(share.path(QStringLiteral("Album")));
        QVERIFY(
            QTest::qWaitFor([&] { return filesIn(share.path(QStringLiteral("Album"))).size() == 6; }, 60000));
        QVERIFY(loadShare(share, QStringLiteral("Other"), 4));
        const QList<AudioFile *> album = filesIn(share.path(QStringLiteral("Album")));
        const QList<AudioFile *> other = filesIn(share.path(QStringLiteral("Other")));
        const QString held = QDir::toNativeSeparators(share.path(QStringLiteral("Album/03.mp3")));
        editTitles(album, QStringLiteral("First"));
        // The stalled call (the room taken for the grown tag) and the first write go through once
        // the stall ends; every write of the file after them fails, its put-back's too.
        share.fail(QStringLiteral("EIO"), QStringLiteral("write"), QStringLiteral("/Album/03.mp3"), 0, 2);
        share.stall(QStringLiteral("write"), QStringLiteral("/Album/03.mp3"), 120);
        selectRows(album);
        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        cancelWhenStalled(share);
        acceptNextLogDialog(&reports);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(reports.first().contains(QStringLiteral("left unsaved")), qPrintable(reports.first()));

        const LateBoxWatch boxes;
        share.release();
        QVERIFY(leftWorkEnded());
        // The late save's own word.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 1, 30000);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("ended with errors")),
                 qPrintable(boxes.texts().first()));

        const auto saveOther = [&](int round) {
            editTitles(other, QStringLiteral("Other %1").arg(round));
            selectRows(other);
            reports.clear();
            acceptNextLogDialog(&reports);
            QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
            const QString report = reports.first();
            QVERIFY2(report.contains(QStringLiteral("4 files saved"))
                         && !report.contains(QStringLiteral("error"))
                         && !report.contains(QStringLiteral("warning")) && !report.contains(held),
                     qPrintable(report));
            for (AudioFile *file : other)
                QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Other %1").arg(round));
        };
        // While the share fails its writes, the file cannot be put back: said once.
        saveOther(0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 2, 30000);
        QVERIFY2(boxes.texts().at(1).contains(held)
                     && boxes.texts().at(1).contains(QStringLiteral("could not be put back")),
                 qPrintable(boxes.texts().at(1)));
        saveOther(1);
        // Once the share writes again, the next save puts it back, and that is said once too.
        share.clearFaults();
        saveOther(2);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 3, 30000);
        QVERIFY2(boxes.texts().at(2).contains(held)
                     && boxes.texts().at(2).contains(QStringLiteral("was put back")),
                 qPrintable(boxes.texts().at(2)));
        saveOther(3);
        QTest::qWait(1000);
        QCOMPARE(boxes.texts().size(), 3);
        QCOMPARE(titleOnDisk(held), QStringLiteral("Zero"));
        unload(album + other);
    }

    // A save of renamed files cancelled while a call of its first file stalls; the edit and the
    // rename are undone meanwhile, moving the files back. Once the call returns, the late save's
    // word names the file it could not save where the undo moved it, as moved by the program,
    // never as changed on disk or by another program, and its old name nowhere else.
    void lateSaveAfterUndoneRename()
    {
        const QString title = QStringLiteral("First");
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        constexpr int Count = 4;
        QVERIFY(loadShare(share, QStringLiteral("Album"), Count));
        const QString album = share.path(QStringLiteral("Album"));
        QStringList before;
        for (const AudioFile *file : filesIn(album))
            before.append(file->filePath());
        selectRows(filesIn(album));
        QStringList reports;
        QVERIFY(renameThroughDialog(
            QStringLiteral("Renamed %_counter%"), [](RenameDialog *) {}, &reports));
        QTRY_COMPARE_WITH_TIMEOUT(
            filesIn(album).size() == Count
                && filesIn(album).first()->fileName().startsWith(QLatin1String("Renamed")),
            true, 60000);
        QList<AudioFile *> renamed = filesIn(album);
        QStringList renamedPaths;
        for (const AudioFile *file : renamed)
            renamedPaths.append(file->filePath());
        editTitles(renamed, title);
        share.stall(QStringLiteral("open"), QStringLiteral("/Renamed "), 120);
        selectRows(renamed);
        const auto restoreDelay = showProgressAtOnce();
        reports.clear();
        cancelWhenStalled(share);
        acceptNextLogDialog(&reports);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(reports.first().contains(QStringLiteral("left unsaved")), qPrintable(reports.first()));
        QVERIFY(LeftWork::running());

        // The edit, then the rename, asked first, undone while the save waits; the undo's moves wait
        // for the stalled call too, which then returns.
        QVERIFY(activateJourneyWindow(window));
        QTest::keySequence(window->tableView(), QKeySequence::Undo);
        QStringList asked;
        answerNextModal(QMessageBox::Yes, &asked, 60000);
        onNextModal(
            [&share](QWidget *modal) {
                auto *progress = qobject_cast<ProgressDialog *>(modal);
                if (!progress || !progress->isVisible())
                    return false;
                QTest::qWait(500);
                share.release();
                return true;
            },
            60000);
        const LateBoxWatch boxes;
        QTest::keySequence(window->tableView(), QKeySequence::Undo);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(album).size() == Count
                                      && filesIn(album).first()->filePath() == before.first(),
                                  true, 60000);
        QVERIFY(leftWorkEnded());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 1, 30000);
        const QString late = boxes.texts().first() + u'\n' + boxes.details().first();
        // What the disk holds: every file back under its old name, some with the late save's title.
        QCOMPARE(QDir(album).entryList({QStringLiteral("*.mp3")}, QDir::Files).size(), Count);
        for (qsizetype i = 0; i < Count; ++i) {
            QVERIFY(!QFileInfo::exists(renamedPaths.at(i)));
            // Written late: named where it is now.
            if (titleOnDisk(before.at(i)) == title)
                QVERIFY2(late.contains(QDir::toNativeSeparators(before.at(i))), qPrintable(late));
        }
        // The first file, the one whose call stalled, was written before the undo moved it or is
        // named as moved by the program.
        if (titleOnDisk(before.first()) != title)
            QVERIFY2(late.contains(
                         QStringLiteral("%1 was not saved late: while its save waited, the program moved the "
                                        "file there from %2")
                             .arg(QDir::toNativeSeparators(before.first()),
                                  QDir::toNativeSeparators(renamedPaths.first()))),
                     qPrintable(late));
        // The old names only where the move is told.
        for (const QString &line : late.split(u'\n')) {
            for (const QString &path : std::as_const(renamedPaths)) {
                if (line.contains(QDir::toNativeSeparators(path)))
                    QVERIFY2(line.contains(QStringLiteral("the program moved the file there")),
                             qPrintable(late));
            }
        }
        QVERIFY2(!late.contains(QStringLiteral("changed on disk"))
                     && !late.contains(QStringLiteral("another program")),
                 qPrintable(late));
        unload(filesIn(album));
    }

    // A rename on a share that answers each call late, cancelled while it changes the files:
    // the progress closes at once, the report comes within about a second, as a move's does, and
    // the window answers throughout, whichever call the rename waits for. Once the work left
    // behind has ended, the table lists what the disk holds.
    void renameCanceledOnSlowShare_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("2.5 s a call") << 2500;
        QTest::newRow("0.6 s a call") << 600;
    }

    void renameCanceledOnSlowShare()
    {
        QFETCH(int, delayMs);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        constexpr int Count = 6;
        QVERIFY(loadShare(share, QStringLiteral("Album"), Count));
        const QString album = share.path(QStringLiteral("Album"));
        selectRows(filesIn(album));
        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        qint64 closedAfter = -1;
        QElapsedTimer escape;
        std::optional<LoopProbe> afterCancel;
        // The poll below ends with this function.
        const auto waiting = std::make_shared<bool>(true);
        const auto ended = qScopeGuard([waiting] { *waiting = false; });
        const bool ran = renameThroughDialog(
            QStringLiteral("Slow %_counter%"),
            [&](RenameDialog *) {
                // The run is caught at its first rename; from then on every call answers late.
                share.stall(QStringLiteral("rename"), QStringLiteral("/Album/00.mp3"), 120);
                onNextModal(
                    [&, waiting](QWidget *modal) {
                        if (!*waiting)
                            return true;
                        auto *progress = qobject_cast<ProgressDialog *>(modal);
                        if (!progress || !progress->isVisible() || !share.waitForStall(0))
                            return false;
                        share.setDelay(delayMs);
                        // Well into the calls of the files after it.
                        QTest::qWait(3 * delayMs);
                        escape.start();
                        afterCancel.emplace();
                        QTest::keyClick(progress, Qt::Key_Escape);
                        (void)QTest::qWaitFor([progress] { return !progress->isVisible(); }, 100000);
                        closedAfter = escape.elapsed();
                        return true;
                    },
                    60000);
            },
            &reports);
        // The rename's report is read and closed by now.
        const qint64 reportedAfter = escape.isValid() ? escape.elapsed() : -1;
        QVERIFY(ran);
        QCOMPARE(reports.size(), 1);
        QVERIFY(afterCancel);
        QVERIFY2(closedAfter >= 0 && closedAfter < AnswerMs, qPrintable(QString::number(closedAfter)));
        QVERIFY2(reportedAfter >= 0 && reportedAfter < 2 * AnswerMs,
                 qPrintable(QString::number(reportedAfter)));
        QVERIFY2(afterCancel->longest() < 2 * AnswerMs, qPrintable(QString::number(afterCancel->longest())));
        // It says what it did, as a save's or a move's Cancel does.
        const QRegularExpressionMatch told =
            QRegularExpression(QStringLiteral("The renaming was cancelled: (\\d+) of the files got their new names"))
                .match(reports.first());
        QVERIFY2(told.hasMatch(), qPrintable(reports.first()));
        // The window takes input while the work left behind still calls the share.
        selectRows(filesIn(share.path()));
        QVERIFY2(afterCancel->longest() < 2 * AnswerMs, qPrintable(QString::number(afterCancel->longest())));

        share.setDelay(0);
        QVERIFY(leftWorkEnded());
        QStringList listed;
        for (const AudioFile *file : filesIn(album))
            listed.append(file->filePath());
        QStringList onDisk;
        for (const QString &name : QDir(album).entryList({QStringLiteral("*.mp3")}, QDir::Files))
            onDisk.append(album + QLatin1Char('/') + name);
        listed.sort();
        onDisk.sort();
        QCOMPARE(listed, onDisk);
        QCOMPARE(listed.size(), Count);
        // What the report counted is what the disk holds: a step left waiting and made after all
        // was taken back.
        QCOMPARE(onDisk.filter(QStringLiteral("/Slow ")).size(), told.captured(1).toInt());
        unload(filesIn(album));
    }

    // A rename cancelled while one file's rename stalls, the rename then going through and its
    // taking back failing: the disk is not as the report said, and the window says so once,
    // late, beside the window, naming the file.
    void lateStepNotTakenBack()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QString album = share.path(QStringLiteral("Album"));
        selectRows(filesIn(album));
        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        const bool ran = renameThroughDialog(
            QStringLiteral("Renamed %trackNumber%"),
            [&](RenameDialog *dialog) {
                // The held file's rename goes through once its stall ends; the one taking it back (the
                // same two names) fails.
                for (auto it = dialog->targets().cbegin(); it != dialog->targets().cend(); ++it) {
                    if (it.key()->filePath().endsWith(u'/' + HeldName))
                        share.fail(QStringLiteral("EIO"), QStringLiteral("rename"),
                                   QFileInfo(it.value()).fileName(), 0, 1);
                }
                share.stall(QStringLiteral("rename"), QStringLiteral("/Album/") + HeldName, 120);
                cancelWhenStalled(share);
            },
            &reports);
        QVERIFY(ran);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(LeftWork::running());

        const LateBoxWatch boxes;
        share.release();
        QVERIFY(leftWorkEnded());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 1, 30000);
        const QString late = boxes.texts().first();
        QVERIFY2(late.contains(QStringLiteral("could not be taken back"))
                     && late.contains(QDir::toNativeSeparators(album + QLatin1Char('/') + HeldName)),
                 qPrintable(late));
        QVERIFY(!QFile::exists(album + QLatin1Char('/') + HeldName));
        share.clearFaults();
        unload(filesIn(share.path()));
    }

    // A rename or a move cancelled while one file's rename stalls: the files renamed before the
    // stall and the one renamed late and taken back all save afterwards.
    void saveAfterCanceledWalk_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("rename") << false;
        QTest::newRow("move to folder") << true;
    }

    void saveAfterCanceledWalk()
    {
        QFETCH(bool, move);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QString album = share.path(QStringLiteral("Album"));
        QStringList before;
        for (const AudioFile *file : filesIn(album))
            before.append(file->filePath());
        selectRows(filesIn(album));
        const auto restoreDelay = showProgressAtOnce();
        share.stall(QStringLiteral("rename"), QStringLiteral("/Album/") + HeldName, 120);
        QStringList reports;
        bool ran = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<NamingDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                setRunPattern(dialog, QStringLiteral("Renamed %trackNumber%"), share.path(QStringLiteral("Moved")));
                QPushButton *ok = journeyOkButton(dialog);
                if (!ok || !QTest::qWaitFor([&] { return ok->isEnabled(); }, 60000))
                    return true;
                cancelWhenStalled(share);
                acceptNextLogDialog(&reports);
                QTest::mouseClick(ok, Qt::LeftButton);
                ran = true;
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            60000);
        (move ? ToolsActions::moveToFolderAction() : ToolsActions::renameAction())->trigger();
        QVERIFY(ran);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(LeftWork::running());

        // While the step may still happen, the file it holds is not saved, and the report says why.
        AudioFile *held = nullptr;
        for (AudioFile *file : filesIn(album)) {
            if (file->filePath() == album + QLatin1Char('/') + HeldName)
                held = file;
        }
        QVERIFY(held);
        editTitles({held}, QStringLiteral("Meanwhile"));
        selectRows({held});
        reports.clear();
        acceptNextLogDialog(&reports);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(logText(*window->logger()).contains(QStringLiteral("left running after a Cancel; it is not saved")),
                 qPrintable(logText(*window->logger())));
        share.release();
        QVERIFY(leftWorkEnded());

        // The table lists what the disk holds: the moves made, and the late one taken back.
        const QList<AudioFile *> files = filesIn(share.path());
        QCOMPARE(files.size(), FileCount);
        int away = 0;
        for (AudioFile *file : files) {
            QVERIFY2(QFile::exists(file->filePath()), qPrintable(file->filePath()));
            if (!before.contains(file->filePath()))
                ++away;
        }
        QVERIFY(away > 0 && away < FileCount);
        QVERIFY(QFile::exists(album + QLatin1Char('/') + HeldName));

        editTitles(files, QStringLiteral("After"));
        reports.clear();
        acceptNextLogDialog(&reports);
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(reports.first().contains(QStringLiteral("%1 files saved").arg(FileCount)), qPrintable(logText(*window->logger())));
        for (AudioFile *file : files)
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("After"));
        unload(files);
    }

    // Closing the window while a save the user cancelled still waits for its call: the close
    // says so, naming the file, and offers to wait (with a progress) or to quit anyway; a quit
    // that did not wait is named at the next start.
    void closeWithWorkLeftBehind_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("wait") << true;
        QTest::newRow("quit anyway") << false;
    }

    void closeWithWorkLeftBehind()
    {
        QFETCH(bool, wait);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QList<AudioFile *> files = filesIn(share.path(QStringLiteral("Album")));
        const QString heldPath = share.path(QStringLiteral("Album/")) + HeldName;
        editTitles(files, QStringLiteral("Closing"));
        share.stall(QStringLiteral("open"), QStringLiteral("/Album/") + HeldName, 120);
        const QString canceled = saveAllCanceled(share);
        QVERIFY2(canceled.contains(QStringLiteral("Saving was canceled")), qPrintable(canceled));

        QString question;
        bool waited = false;
        bool discarded = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box || !box->isVisible())
                    return false;
                question = box->text();
                saveDialogPicture(box, QStringLiteral("latework-close-question"));
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text().remove(u'&') == (wait ? QStringLiteral("Wait") : QStringLiteral("Quit anyway"))) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return true;
                    }
                }
                return false;
            },
            30000);
        if (wait) {
            onNextModal(
                [&](QWidget *modal) {
                    auto *progress = qobject_cast<ProgressDialog *>(modal);
                    if (!progress || !progress->isVisible())
                        return false;
                    waited = progress->statusLabel->text().startsWith(QStringLiteral("Waiting for the work"));
                    saveDialogPicture(progress, QStringLiteral("latework-close-waiting"));
                    share.release();
                    return true;
                },
                30000);
        }
        // What the cancelled save left unsaved is asked about afterwards, as at every close.
        onNextModal(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box || !box->isVisible() || !box->text().contains(QStringLiteral("unsaved")))
                    return false;
                discarded = true;
                box->button(QMessageBox::Discard)->click();
                return true;
            },
            60000);
        // The user's window is the active one when the keys come, as after a click in it.
        QVERIFY(activateJourneyWindow(window));
        QTest::keyClick(window->tableView(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        QVERIFY(discarded);
        QVERIFY2(question.contains(QDir::toNativeSeparators(heldPath)), qPrintable(question));
        if (wait) {
            QVERIFY(waited);
            QVERIFY(!LeftWork::running());
            // The files the writer had written before its stall are in place.
            QCOMPARE(titleOnDisk(files.first()->filePath()), QStringLiteral("Closing"));
            QCOMPARE(SettingsStore::count(LeftWorkSettingsKey), 0);
        } else {
            // Closed with the writer still waiting for its call.
            QVERIFY(LeftWork::running());
            QStringList noted;
            for (int i = 0; i < SettingsStore::count(LeftWorkSettingsKey); ++i)
                noted.append(SettingsStore::value(LeftWorkSettingsKey, i));
            QVERIFY2(noted.contains(heldPath), qPrintable(noted.join(u' ')));
            // The next start names it, once.
            QStringList reports;
            acceptNextLogDialog(&reports);
            qobject_cast<Application *>(qApp)->recoverStoppedSaves();
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
            // The report breaks long paths with zero-width spaces.
            const QString report = reports.first().remove(QChar(0x200B));
            QVERIFY2(report.contains(QStringLiteral("When the program last ended")) && report.contains(QDir::toNativeSeparators(heldPath)),
                     qPrintable(report));
            QCOMPARE(SettingsStore::count(LeftWorkSettingsKey), 0);
            share.release();
        }
        QVERIFY(leftWorkEnded());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
        unload(files);
    }

    // Ctrl+Q while a save runs under its progress: the progress says that the window closes once
    // it has finished, and it does, with the usual question where unsaved edits remain.
    void quitKeysDuringSave()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QList<AudioFile *> files = filesIn(share.path(QStringLiteral("Album")));
        editTitles(files, QStringLiteral("Quitting"));
        share.stall(QStringLiteral("open"), QStringLiteral("/Album/") + HeldName, 120);
        const auto restoreDelay = showProgressAtOnce();
        QString note;
        QStringList reports;
        onNextModal(
            [&](QWidget *modal) {
                auto *progress = qobject_cast<ProgressDialog *>(modal);
                if (!progress || !progress->isVisible() || !share.waitForStall(0))
                    return false;
                QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
                (void)QTest::qWaitFor([progress] { return progress->noteLabel->isVisible(); }, 10000);
                note = progress->noteLabel->isVisible() ? progress->noteLabel->text() : QString();
                acceptNextLogDialog(&reports);
                share.release();
                return true;
            },
            60000);
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        QCOMPARE(note, QStringLiteral("The window closes once this has finished"));
        QCOMPARE(reports.size(), 1);
        for (AudioFile *file : files)
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Quitting"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
        unload(files);
    }

    // Cancel while one 2 GB file is copied to another disk: the window answers at once (within
    // the slack of its other answers on a busy machine, not after the minutes the copy takes),
    // and the copy stops there, its partial file removed. The file is sparse and the share slow
    // (each call waits), so that the copy takes minutes without writing much.
    void cancelDuringLargeCopy()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        const QString local = scratch.filePath(QStringLiteral("local"));
        QVERIFY(QDir().mkpath(local));
        const QString big = local + QStringLiteral("/big.mp3");
        QVERIFY(QFile::copy(source, big));
        constexpr qint64 Size = qint64(2) << 30;
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(Size));
        }
        dropOnTable(local);
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(local).size(), 1, 60000);
        AudioFile *file = filesIn(local).first();
        selectRows({file});
        share.setDelay(10);
        const QString target = share.path(QStringLiteral("Target"));
        QVERIFY(QDir().mkpath(target));
        const auto restoreDelay = showProgressAtOnce();
        qint64 closedAfter = -1;
        bool copying = false;
        std::optional<LoopProbe> afterCancel;
        QStringList reports;
        onNextModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<CopyMoveDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                dialog->patternEditor()->setRootPath(target);
                NamingPattern pattern = dialog->patternEditor()->pattern();
                pattern.isSimple = false;
                pattern.levels = {{QStringLiteral("%album%")}};
                dialog->patternEditor()->setPattern(pattern);
                QPushButton *ok = journeyOkButton(dialog);
                if (!ok || !QTest::qWaitFor([&] { return ok->isEnabled(); }, 60000))
                    return true;
                onNextModal(
                    [&](QWidget *modal) {
                        auto *progress = qobject_cast<ProgressDialog *>(modal);
                        // The walk's, not the look at the targets before it.
                        if (!progress || !progress->isVisible() || !progress->statusLabel->text().contains(QStringLiteral("big.mp3")))
                            return false;
                        // Well into the copy of the one file.
                        copying = QTest::qWaitFor([&] { return !QDir(target + QStringLiteral("/Old")).entryList(QDir::Files | QDir::Hidden).isEmpty(); }, 30000);
                        QTest::qWait(500);
                        QElapsedTimer escape;
                        escape.start();
                        afterCancel.emplace();
                        QTest::keyClick(progress, Qt::Key_Escape);
                        (void)QTest::qWaitFor([progress] { return !progress->isVisible(); }, 10000);
                        closedAfter = escape.elapsed();
                        return true;
                    },
                    60000);
                acceptNextLogDialog(&reports);
                QTest::mouseClick(ok, Qt::LeftButton);
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            60000);
        BufferedLogger all;
        ToolsActions::moveToFolderAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(copying);
        QVERIFY(afterCancel);
        QVERIFY2(closedAfter >= 0 && closedAfter < AnswerMs, qPrintable(QString::number(closedAfter)));
        QVERIFY2(afterCancel->longest() < 2 * AnswerMs, qPrintable(QString::number(afterCancel->longest())));
        // Stopped, not left running: nothing of the copy is left at the target.
        QVERIFY(!all.containsCode(FsLeftRunningTextId));
        QVERIFY(!LeftWork::running());
        share.setDelay(0);
        QCOMPARE(QDir(target + QStringLiteral("/Old")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QFileInfo(big).size(), Size);
        QCOMPARE(file->filePath(), big);
        QCOMPARE(filesIn(local).size(), 1);
        unload({file});
    }

    // A file on a share that keeps whole seconds, mounted again (new numbers) and moved: one
    // that another program changed meanwhile within the same second is read again, found
    // changed, and its save refused; one unchanged saves.
    void moveUnsureAfterRemount_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("changed by another program") << true;
        QTest::newRow("unchanged") << false;
    }

    void moveUnsureAfterRemount()
    {
        QFETCH(bool, changed);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        share.setWholeSeconds(true);
        QVERIFY(QDir().mkpath(share.backing(QStringLiteral("Album"))));
        const QString backing = share.backing(QStringLiteral("Album/01.mp3"));
        const QString album = share.path(QStringLiteral("Album"));
        AudioFile *file = nullptr;
        // Made, loaded, then changed by the other program (the same size) within one second, so
        // that the times cannot tell.
        for (int attempt = 0; attempt < 5 && !file; ++attempt) {
            QTest::qWait(int(1000 - QDateTime::currentMSecsSinceEpoch() % 1000) + 20);
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            QFile::remove(backing);
            QVERIFY(QFile::copy(source, backing));
            dropOnTable(album);
            QTRY_COMPARE_WITH_TIMEOUT(filesIn(album).size(), 1, 30000);
            if (changed) {
                QFile bytes(backing);
                QVERIFY(bytes.open(QIODevice::ReadWrite));
                QByteArray all = bytes.readAll();
                const qsizetype at = all.indexOf("Zero");
                QVERIFY(at > 0);
                all.replace(at, 4, "Four");
                QVERIFY(bytes.seek(0) && bytes.write(all) == all.size());
            }
            if (QDateTime::currentSecsSinceEpoch() == second) {
                file = filesIn(album).first();
            } else {
                window->operationQueue()->clear();
                window->model()->modelData()->removeAudioFiles(filesIn(album));
                window->operationQueue()->clear();
            }
        }
        QVERIFY(file);
        QVERIFY(share.remount());
        selectRows({file});
        const QString target = share.path(QStringLiteral("Moved"));
        bool moved = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<CopyMoveDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                dialog->patternEditor()->setRootPath(target);
                NamingPattern pattern = dialog->patternEditor()->pattern();
                pattern.isSimple = false;
                pattern.levels = {{QStringLiteral("%album%")}};
                dialog->patternEditor()->setPattern(pattern);
                QPushButton *ok = journeyOkButton(dialog);
                if (ok && QTest::qWaitFor([&] { return ok->isEnabled(); }, 60000)) {
                    acceptNextLogDialog();
                    QTest::mouseClick(ok, Qt::LeftButton);
                    moved = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 60000);
                }
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            60000);
        ToolsActions::moveToFolderAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(moved, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        const QList<AudioFile *> movedFiles = filesIn(target + QStringLiteral("/Old"));
        QCOMPARE(movedFiles.size(), 1);
        AudioFile *there = movedFiles.first();
        editTitles({there}, QStringLiteral("Mine"));
        const QByteArray onDisk = fileBytes(there->filePath());
        QStringList reports;
        acceptNextLogDialog(&reports);
        selectRows({there});
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        if (changed) {
            QVERIFY2(reports.first().contains(QStringLiteral("changed on disk")), qPrintable(reports.first()));
            QCOMPARE(fileBytes(there->filePath()), onDisk);
        } else {
            QVERIFY2(reports.first().contains(QStringLiteral("1 file saved")), qPrintable(reports.first()));
            QCOMPARE(titleOnDisk(there->filePath()), QStringLiteral("Mine"));
        }
        unload({there});
    }

    // OK of the rename and the move dialogs after their question to save the edited files
    // first, all by keys: refused with Escape, the dialog stays, OK enabled again; answered
    // with Return, the save cancelled with Escape while a file's write stalls, OK waits and
    // the dialog says why while that save goes on behind the window, and OK is enabled once it
    // has ended; Return then renames or moves every file, each holding the edit.
    void okAfterSaveFirst_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("rename") << false;
        QTest::newRow("move to folder") << true;
    }

    void okAfterSaveFirst()
    {
        QFETCH(bool, move);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        constexpr int Count = 4;
        QVERIFY(loadShare(share, QStringLiteral("Album"), Count));
        const QString album = share.path(QStringLiteral("Album"));
        const QList<AudioFile *> files = filesIn(album);
        QStringList before;
        for (const AudioFile *file : files)
            before.append(file->filePath());
        editTitles(files, QStringLiteral("Edited"));
        selectRows(files);
        const auto restoreDelay = showProgressAtOnce();
        // The next question to save first, answered by its key.
        int questions = 0;
        const auto answerQuestion = [&questions](Qt::Key key) {
            onNextModal(
                [&questions, key](QWidget *modal) {
                    auto *box = qobject_cast<QMessageBox *>(modal);
                    if (!box || !box->isVisible() || !box->button(QMessageBox::Save))
                        return false;
                    ++questions;
                    QTest::keyClick(box, key);
                    return true;
                },
                60000);
        };
        bool okAfterRefusal = false;
        bool okWhileSaving = true;
        QString saidWhileSaving;
        bool okAfterSave = false;
        QStringList reports;
        bool ran = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<NamingDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                setRunPattern(dialog, QStringLiteral("Renamed %_counter%"), share.path(QStringLiteral("Moved")));
                QPushButton *ok = journeyOkButton(dialog);
                if (!ok || !QTest::qWaitFor([&] { return ok->isEnabled(); }, 60000))
                    return true;
                ok->setFocus();
                answerQuestion(Qt::Key_Escape);
                QTest::keyClick(ok, Qt::Key_Return);
                okAfterRefusal = dialog->isVisible() && ok->isEnabled();

                // The file's own name, or its new file's.
                share.stall(QStringLiteral("write"), QStringLiteral("02.mp3"), 120);
                answerQuestion(Qt::Key_Return);
                cancelWhenStalled(share);
                acceptNextLogDialog(&reports);
                QTest::keyClick(ok, Qt::Key_Return);
                okWhileSaving = !dialog->isVisible() || ok->isEnabled();
                for (const QLabel *label : dialog->findChildren<QLabel *>()) {
                    if (label->isVisible())
                        saidWhileSaving += label->text();
                }
                saveDialogPicture(dialog, move ? QStringLiteral("latework-move-waits-for-save")
                                               : QStringLiteral("latework-rename-waits-for-save"));
                share.release();
                okAfterSave = QTest::qWaitFor([&] { return ok->isEnabled(); }, 120000);

                // What the save left unsaved is offered again and saved; then the run's report.
                const auto done = std::make_shared<bool>(false);
                onNextModal(
                    [done, &reports](QWidget *shown) {
                        if (*done)
                            return true;
                        if (!shown->isVisible())
                            return false;
                        if (auto *box = qobject_cast<QMessageBox *>(shown); box && box->button(QMessageBox::Save)) {
                            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
                        } else if (auto *log = qobject_cast<LogMessageDialog *>(shown)) {
                            reports.append(log->textLabel->text());
                            QMetaObject::invokeMethod(log, "accept", Qt::QueuedConnection);
                        }
                        return false;
                    },
                    120000);
                QTest::keyClick(ok, Qt::Key_Return);
                *done = true;
                ran = !dialog->isVisible();
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            60000);
        (move ? ToolsActions::moveToFolderAction() : ToolsActions::renameAction())->trigger();
        QVERIFY(ran);
        QVERIFY(okAfterRefusal);
        QVERIFY2(!okWhileSaving, qPrintable(reports.join(u'\n')));
        QVERIFY2(saidWhileSaving.contains(QStringLiteral("may still be changed by a save, a move or a copy that was cancelled")),
                 qPrintable(saidWhileSaving));
        QVERIFY(okAfterSave);
        QVERIFY(questions >= 2);
        QVERIFY2(reports.first().contains(QStringLiteral("Saving was canceled")), qPrintable(reports.join(u'\n')));
        QVERIFY(leftWorkEnded());
        const QList<AudioFile *> now = filesIn(share.path());
        QCOMPARE(now.size(), Count);
        for (AudioFile *file : now) {
            QVERIFY2(!before.contains(file->filePath()) && QFile::exists(file->filePath()), qPrintable(file->filePath()));
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Edited"));
            QVERIFY(!marked(file));
        }
        unload(now);
    }

    // A rename preview left running behind the dialog (a look at a target stalls), then a
    // pattern that makes every name the same and one that numbers the files: the preview shows
    // the collisions in their colour, and numbers from 1 in its own count, while the preview
    // left behind goes on once its call returns.
    void previewLeftRunningKeepsItsOwnCount()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(loadShare(share));
        const QString album = share.path(QStringLiteral("Album"));
        selectRows(filesIn(album));
        const auto restoreDelay = showProgressAtOnce();
        QStringList collided;
        QStringList numbered;
        bool left = false;
        onNextModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<RenameDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                NamingPattern pattern;
                pattern.isSimple = false;
                share.stall(QStringLiteral("lookup"), QStringLiteral("/Album/Left 7.mp3"), 120);
                cancelWhenStalled(share);
                pattern.levels = {{QStringLiteral("Left %_counter%")}};
                dialog->patternEditor()->setPattern(pattern);
                left = QTest::qWaitFor([] { return LeftWork::running() && !runningProgressDialog(); }, 60000);
                // Released while the next preview runs.
                QTimer::singleShot(50, [&share] { share.release(); });
                pattern.levels = {{QStringLiteral("Same")}};
                dialog->patternEditor()->setPattern(pattern);
                (void)QTest::qWaitFor([&] { return dialog->targets().size() == FileCount && !runningProgressDialog(); }, 60000);
                QTest::qWait(200);
                const QColor collision = NamingTargets::collisionColor();
                QTreeWidgetItemIterator it(dialog->findChild<FileSystemPreviewWidget *>());
                for (; *it; ++it) {
                    if ((*it)->childCount() == 0 && (*it)->background(0).color() == collision)
                        collided.append((*it)->text(0));
                }
                pattern.levels = {{QStringLiteral("N%_counter%")}};
                dialog->patternEditor()->setPattern(pattern);
                (void)QTest::qWaitFor([&] {
                    return dialog->targets().size() == FileCount && !runningProgressDialog()
                        && QFileInfo(dialog->targets().cbegin().value()).fileName().startsWith(u'N');
                }, 60000);
                for (const QString &target : dialog->targets())
                    numbered.append(QFileInfo(target).fileName());
                dialog->reject();
                return true;
            },
            60000);
        ToolsActions::renameAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        QVERIFY(left);
        // Every name but the first of its kind gets a number, and all are coloured.
        QCOMPARE(collided.size(), FileCount);
        numbered.sort();
        QStringList expected;
        for (int i = 1; i <= FileCount; ++i)
            expected.append(QStringLiteral("N%1.mp3").arg(i));
        expected.sort();
        QCOMPARE(numbered, expected);
        unload(filesIn(album));
    }

    // A rename on a share that answers each call late, cancelled while the second file's rename
    // is made on the disk and its answer has not come back (one file renamed), or run to its end. The window answers throughout, its report open included, and the renamed rows show
    // the play time read at the load, never read again through the share. The report names the
    // rename the Cancel left waiting, which is made late and taken back while the report is still
    // open: the rows, the report and the disk then agree.
    void renameOnSlowShareFollowsDisk_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("run to its end") << false;
        QTest::newRow("cancelled") << true;
    }

    void renameOnSlowShareFollowsDisk()
    {
        QFETCH(bool, cancel);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        constexpr int Count = 2;
        // A look of the window's at a file on the share shows as a gap: reading one takes several
        // calls.
        constexpr int DelayMs = 1000;
        QVERIFY(loadShare(share, QStringLiteral("Album"), Count));
        const QString album = share.path(QStringLiteral("Album"));
        selectRows(filesIn(album));
        // The play time in sight, as the rows come back renamed.
        const QRect geometry = window->geometry();
        const auto restoreGeometry = qScopeGuard([this, geometry] { window->setGeometry(geometry); });
        window->setGeometry(QRect(QPoint(0, 0), window->screen()->availableSize()));
        const int playTime = journeyColumn(window, ModelDataType(AudioProperty::playDuration));
        QHeaderView *header = window->tableView()->horizontalHeader();
        QTRY_VERIFY(header->sectionViewportPosition(playTime) + header->sectionSize(playTime)
                    <= window->tableView()->viewport()->width());
        const auto restoreDelay = showProgressAtOnce();
        const QString backing = share.backing(QStringLiteral("Album/"));
        const QString target = QStringLiteral("Slow 2.mp3");
        QString held;
        std::optional<LoopProbe> probe;
        QString report;
        bool newNameWhileOpen = false;
        bool takenBackWhileOpen = false;
        // The polls below end with this function.
        const auto waiting = std::make_shared<bool>(true);
        const auto ended = qScopeGuard([waiting] { *waiting = false; });
        const bool ran = renameThroughDialog(
            QStringLiteral("Slow %_counter%"),
            [&](RenameDialog *dialog) {
                for (auto it = dialog->targets().cbegin(); it != dialog->targets().cend(); ++it) {
                    if (QFileInfo(it.value()).fileName() == target)
                        held = it.key()->fileName();
                }
                share.stall(QStringLiteral("rename"), QStringLiteral("/Album/") + held, 120, true);
                onNextModal(
                    [&, waiting](QWidget *modal) {
                        if (!*waiting)
                            return true;
                        auto *progress = qobject_cast<ProgressDialog *>(modal);
                        if (!progress || !progress->isVisible() || !share.waitForStall(0))
                            return false;
                        probe.emplace();
                        if (cancel)
                            QTest::keyClick(progress, Qt::Key_Escape);
                        // The answer comes (at the first change), and every call after it answers
                        // late: the rest of the held file's step outlasts the second the window
                        // waits after a Cancel.
                        share.setDelay(DelayMs);
                        share.release();
                        return true;
                    },
                    60000);
                onNextModal(
                    [&, waiting](QWidget *modal) {
                        if (!*waiting)
                            return true;
                        auto *box = qobject_cast<LogMessageDialog *>(modal);
                        if (!box || !box->isVisible())
                            return false;
                        report = box->textLabel->text().remove(QChar(0x200B));
                        if (cancel) {
                            saveDialogPicture(box, QStringLiteral("rename-canceled-waiting"));
                            saveJourneyPictures(window, QStringLiteral("rename-canceled-waiting"));
                            newNameWhileOpen = QFile::exists(backing + target) && !QFile::exists(backing + held);
                            takenBackWhileOpen = QTest::qWaitFor(
                                [&] {
                                    return !LeftWork::running() && QFile::exists(backing + held)
                                        && !QFile::exists(backing + target);
                                },
                                120000);
                        } else {
                            // The rows are shown under the box meanwhile.
                            QTest::qWait(3 * DelayMs);
                        }
                        box->accept();
                        return true;
                    },
                    240000);
            },
            nullptr);
        QVERIFY(ran);
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty() && !QApplication::activeModalWidget(), 240000);
        QVERIFY(probe);
        // Once the work ended, and a while after.
        QVERIFY(leftWorkEnded());
        QTest::qWait(2 * DelayMs);
        QVERIFY2(probe->longest() < AnswerMs, qPrintable(QString::number(probe->longest())));
        share.setDelay(0);
        QStringList listed;
        for (const AudioFile *file : filesIn(album))
            listed.append(QFileInfo(file->filePath()).fileName());
        QStringList onDisk = QDir(album).entryList({QStringLiteral("*.mp3")}, QDir::Files);
        listed.sort();
        onDisk.sort();
        QCOMPARE(listed, onDisk);
        if (cancel) {
            // It names the rename that still waits, which the disk shows made meanwhile.
            QVERIFY2(report.contains(QStringLiteral("1 of the files got their new names. The rename of %1 still waits for the disk")
                                         .arg(QDir::toNativeSeparators(album + QLatin1Char('/') + held))),
                     qPrintable(report));
            QVERIFY(newNameWhileOpen);
            QVERIFY(takenBackWhileOpen);
            QCOMPARE(listed, QStringList({held, QStringLiteral("Slow 1.mp3")}));
        } else {
            QVERIFY2(!report.contains(QStringLiteral("cancel"), Qt::CaseInsensitive), qPrintable(report));
            QCOMPARE(listed, QStringList({QStringLiteral("Slow 1.mp3"), target}));
        }
        for (const QString &time : journeyColumnTexts(window, playTime))
            QVERIFY(!time.isEmpty());
        unload(filesIn(album));
    }

    // A rename on a share that cannot rename without replacing, cut off by a drop between the link
    // that gives a file its new name and the removal of its old one: the report says that the file
    // has both names. Once the share is back, the next rename takes the second name away first, so
    // that no name is numbered around it and the folder holds a name per file; the renamed rows
    // show their play time, and a save writes every file, that one included, not taking the
    // program's own link and removal for a change on the disk. A save before any rename ends the
    // half-done one the same way and writes every file.
    void renameCutOffByDrop_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::newRow("renamed again") << false;
        QTest::newRow("saved first") << true;
    }

    void renameCutOffByDrop()
    {
        QFETCH(bool, saveFirst);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        constexpr int Count = 10;
        QVERIFY(loadShare(share, QStringLiteral("Album"), Count));
        const QString album = share.path(QStringLiteral("Album"));
        selectRows(filesIn(album));
        const auto restoreDelay = showProgressAtOnce();
        const QString pattern = QStringLiteral("Song %fileNameWithoutSuffix%");
        QStringList reports;
        bool dropped = false;
        QVERIFY(renameThroughDialog(
            pattern,
            [&](RenameDialog *) {
                share.fail(QStringLiteral("ENOSYS"), QStringLiteral("rename"), {}, 1);
                share.stall(QStringLiteral("unlink"), QStringLiteral("/Album/05.mp3"), 120);
                onNextModal(
                    [&](QWidget *modal) {
                        if (!qobject_cast<ProgressDialog *>(modal) || !share.waitForStall(0))
                            return false;
                        share.drop();
                        // The stall is over: no later call waits for it.
                        share.release();
                        dropped = true;
                        return true;
                    },
                    60000);
                onNextModal(
                    [&](QWidget *modal) {
                        auto *box = qobject_cast<LogMessageDialog *>(modal);
                        if (!box || !box->isVisible())
                            return false;
                        reports.append(box->textLabel->text());
                        saveDialogPicture(box, QStringLiteral("rename-both-names"));
                        saveJourneyPictures(window, QStringLiteral("rename-both-names"));
                        box->accept();
                        return true;
                    },
                    120000);
            },
            nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(dropped);
        // The report names the file and both its names.
        QVERIFY2(reports.first().remove(QChar(0x200B)).contains(
                     QStringLiteral("cannot move %1 to %2: %3. The file now has both names")
                         .arg(QDir::toNativeSeparators(album + QStringLiteral("/05.mp3")),
                              QDir::toNativeSeparators(album + QStringLiteral("/Song 05.mp3")),
                              qt_error_string(ENOTCONN))),
                 qPrintable(reports.first()));
        // The rows of the files renamed before the drop show the play time read at the load.
        for (const QString &time : journeyColumnTexts(window, journeyColumn(window, ModelDataType(AudioProperty::playDuration))))
            QVERIFY(!time.isEmpty());
        share.comeBack();
        QCOMPARE(QDir(share.backing(QStringLiteral("Album"))).entryList({QStringLiteral("*.mp3")}, QDir::Files).size(), Count + 1);

        // Save all writes every file, with no word of a change on the disk.
        const auto saveAll = [&](const QList<AudioFile *> &files, const QString &title) {
            share.clearFaults();
            editTitles(files, title);
            QStringList said;
            acceptNextLogDialog(&said);
            QTest::mouseClick(saveAllButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 60000);
            const QString report = said.first().remove(QChar(0x200B));
            QVERIFY2(!report.contains(QStringLiteral("changed on disk")) && !report.contains(QStringLiteral("error")),
                     qPrintable(report));
            for (AudioFile *file : files)
                QCOMPARE(titleOnDisk(file->filePath()), title);
        };
        if (saveFirst) {
            const QList<AudioFile *> files = filesIn(album);
            saveAll(files, QStringLiteral("Saved first"));
            if (QTest::currentTestFailed())
                return;
            // The name the rename added went before the save, and nothing else did.
            const QStringList onDisk = QDir(album).entryList({QStringLiteral("*.mp3")}, QDir::Files);
            QCOMPARE(onDisk.size(), Count);
            QVERIFY2(!onDisk.contains(QStringLiteral("Song 05.mp3")), qPrintable(onDisk.join(u',')));
            QVERIFY(onDisk.contains(QStringLiteral("05.mp3")));
            unload(files);
            return;
        }

        // The same pattern again: the file the drop cut off takes the name it had got too.
        selectRows(filesIn(album));
        reports.clear();
        QStringList targets;
        QVERIFY(renameThroughDialog(
            pattern,
            [&](RenameDialog *dialog) {
                for (const QString &target : dialog->targets())
                    targets.append(QFileInfo(target).fileName());
            },
            &reports));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY2(targets.contains(QStringLiteral("Song 05.mp3")), qPrintable(targets.join(u',')));
        QVERIFY2(targets.filter(QStringLiteral("(")).isEmpty(), qPrintable(targets.join(u',')));
        const QStringList onDisk = QDir(album).entryList({QStringLiteral("*.mp3")}, QDir::Files);
        QCOMPARE(onDisk.size(), Count);
        QVERIFY2(onDisk.filter(QStringLiteral("(")).isEmpty(), qPrintable(onDisk.join(u',')));
        const QList<AudioFile *> files = filesIn(album);
        QCOMPARE(files.size(), Count);
        for (AudioFile *file : files)
            QVERIFY2(QFile::exists(file->filePath()), qPrintable(file->filePath()));
        for (const QString &time : journeyColumnTexts(window, journeyColumn(window, ModelDataType(AudioProperty::playDuration))))
            QVERIFY(!time.isEmpty());

        saveAll(files, QStringLiteral("After"));
        unload(files);
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyLateWork)
#include "tst_journeylatework.moc"
