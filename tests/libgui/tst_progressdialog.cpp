#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>

#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/progress/progressthread.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/support_gui.h"
#include "shared/support_descriptorlimit.h"

namespace {

// A worker of `steps` items taking `stepMs` each; it stops early when canceled and, like
// every worker, ends its progress either way. With a gate it starts its items only once the
// gate is released.
class FakeWorker : public ProgressThread
{
public:
    FakeWorker(int steps, int stepMs, QObject *parent = nullptr, QSemaphore *gate = nullptr)
        : ProgressThread(parent),
          m_steps(steps),
          m_stepMs(stepMs),
          m_gate(gate)
    {
    }
    ~FakeWorker() override { cancelAndWait(); }

protected:
    void run() override
    {
        auto *stage = new LinearProgressObject();
        stage->setMaximum(m_steps);
        progressObject()->addChild(stage, 1.0, true);
        progressObject()->setStatusText(QStringLiteral("Reading %1"));
        if (m_gate)
            m_gate->acquire();
        for (int i = 0; i < m_steps; ++i) {
            if (progressObject()->isCanceled())
                return;
            progressObject()->setStatusArguments({i});
            QThread::msleep(m_stepMs);
            stage->advance(1);
        }
        progressObject()->finish();
    }

private:
    int m_steps;
    int m_stepMs;
    QSemaphore *m_gate;
};

// The show delay of the dialogs made while it lives is the test's: it passes only when the
// test calls pass(), however long the machine takes.
class TestShowDelay
{
public:
    TestShowDelay()
    {
        started().clear();
        ProgressDialog::setShowDelay([](ProgressDialog *dialog) { started().append(dialog); });
    }
    ~TestShowDelay() { ProgressDialog::setShowDelay(nullptr); }
    static QList<QPointer<ProgressDialog>> &started()
    {
        static QList<QPointer<ProgressDialog>> dialogs;
        return dialogs;
    }
    void pass()
    {
        for (const QPointer<ProgressDialog> &dialog : std::as_const(started())) {
            if (dialog)
                dialog->show();
        }
    }
};

// A worker that, when no thread can be had for it, names each of its items as failed: its work
// counts as done beside what other threads do.
class NamingWorker : public FakeWorker
{
public:
    using FakeWorker::FakeWorker;

protected:
    bool notStarted(const QString &reason) override
    {
        FakeWorker::notStarted(reason);
        return true;
    }
};

// Counts the progress dialogs that become visible.
class ShowCounter : public QObject
{
public:
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ProgressDialog *>(watched))
            ++shows;
        return false;
    }
    int shows = 0;
};

void cancelWhenShown()
{
    whenModalShown([](QWidget *w) {
        if (auto *dialog = qobject_cast<ProgressDialog *>(w))
            dialog->findChildren<QPushButton *>().constLast()->click(); // Cancel
    });
}

// What keeps cancelled work from ending: nothing, one call that does not return, or one slow
// call after another.
enum Keeps { HeedsTheCancel, StuckInACall, SlowCalls };

} // namespace

class tst_ProgressDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    // Work that ends while the dialog waits for its delay shows nothing, and the dialog goes
    // with its delay, so that a late end of it cannot show anything either.
    void shortWorkShowsNoDialog()
    {
        ShowCounter counter;
        TestShowDelay delay;
        QSemaphore gate;
        QObject owner;
        auto *worker = new FakeWorker(3, 0, &owner, &gate);
        QTimer::singleShot(0, [&] { gate.release(); }); // inside the dialog's loop
        QVERIFY(runProgressThread(worker, true));
        QVERIFY(worker->isFinished());
        QCOMPARE(worker->parent(), &owner); // left to its owner
        QCOMPARE(delay.started().size(), 1);
        QVERIFY(delay.started().constFirst().isNull());
        QCOMPARE(counter.shows, 0);
    }

    void longWorkShowsDialog()
    {
        ShowCounter counter;
        TestShowDelay delay;
        QSemaphore gate;
        FakeWorker worker(3, 0, nullptr, &gate);
        QTimer::singleShot(0, [&] {
            delay.pass();
            gate.release();
        });
        QVERIFY(runProgressThread(&worker, true));
        QCOMPARE(delay.started().size(), 1);
        QCOMPARE(counter.shows, 1);
    }

    void alreadyFinishedReturnsAtOnce()
    {
        LinearProgressObject progress;
        progress.setMaximum(1);
        progress.setValue(1);
        QVERIFY(progress.isFinished());
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        runProgressDialog(&progress, true);
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void cancelDetachesThread()
    {
        QObject owner;
        QPointer<FakeWorker> worker = new FakeWorker(1000, 10, &owner);
        cancelWhenShown();
        QVERIFY(!runProgressThread(worker, true));
        QVERIFY(worker.isNull() || worker->parent() == nullptr);
        QTRY_VERIFY(worker.isNull()); // deletes itself once its run has ended
    }

    void cancelSeveralThreads()
    {
        QObject owner;
        QList<QPointer<FakeWorker>> workers;
        QList<ProgressThread *> threads;
        for (int i = 0; i < 3; ++i) {
            auto *worker = new FakeWorker(1000, 10, &owner);
            workers.append(worker);
            threads.append(worker);
        }
        cancelWhenShown();
        QVERIFY(!runProgressThreads(threads, QStringLiteral("Reading files"), true));
        for (const QPointer<FakeWorker> &worker : workers)
            QTRY_VERIFY(worker.isNull());
        QVERIFY(owner.children().isEmpty());
    }

    void severalThreadsFinish()
    {
        QObject owner;
        QList<ProgressThread *> threads;
        for (int i = 0; i < 3; ++i)
            threads.append(new FakeWorker(5 + i * 5, 5, &owner));
        QVERIFY(runProgressThreads(threads, QStringLiteral("Reading files"), false));
        for (ProgressThread *thread : threads) {
            QVERIFY(thread->isFinished());
            QCOMPARE(thread->parent(), &owner);
        }
    }

    void noThreadsNothingToWaitFor()
    {
        ShowCounter counter;
        QVERIFY(runProgressThreads({}, QStringLiteral("Reading files"), true));
        QCOMPARE(counter.shows, 0);
    }

    // What work does after its last step (files put in place on a slow share) runs under the
    // dialog too: the window's loop goes on until the work returns.
    void workAfterLastStepKeepsLoopRunning()
    {
        QSemaphore gate;
        std::atomic<bool> stepsDone = false;
        int ticksAfterSteps = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (stepsDone && ++ticksAfterSteps == 5)
                gate.release();
        });
        probe.start(10);
        const WorkOutcome done = runOwnedWorkWithProgress(
            [&](ProgressObject *, LinearProgressObject *counter) {
                counter->advance(3);
                stepsDone = true;
                // Let go after a while should the loop have ended, so that the test fails.
                gate.tryAcquire(1, 30000);
            },
            3, QStringLiteral("Moving files"), nullptr);
        QVERIFY(done == WorkOutcome::Finished);
        QVERIFY(ticksAfterSteps >= 5);
    }

    // Owned work cancelled while a call does not return (it waits without using the processor),
    // or while it makes one slow call after another (the processor in use between them), is
    // left to end by itself within about a second; told once it has, with its own log: what it
    // logged once left, which an operation's logger made meanwhile never sees. Work that heeds
    // the cancel is waited for.
    void ownedWorkLeftWhenStuck_data()
    {
        QTest::addColumn<int>("keeps");
        QTest::newRow("stuck in a call") << int(StuckInACall);
        QTest::newRow("slow calls one after another") << int(SlowCalls);
        QTest::newRow("heeds the cancel") << int(HeedsTheCancel);
    }

    void ownedWorkLeftWhenStuck()
    {
        QFETCH(int, keeps);
        constexpr quint32 LateCode = 77;
        auto gate = std::make_shared<QSemaphore>();
        auto returned = std::make_shared<std::atomic<bool>>(false);
        int told = 0;
        QList<quint32> toldLog;
        cancelWhenShown();
        QElapsedTimer clock;
        clock.start();
        const WorkOutcome outcome = runOwnedWorkWithProgress(
            [gate, returned, keeps](ProgressObject *, LinearProgressObject *counter) {
                counter->advance(1);
                while (!counter->isCanceled())
                    QThread::msleep(5);
                // Let go after a while should the caller wait for it, so that the test fails.
                if (keeps == StuckInACall) {
                    gate->tryAcquire(1, 60000);
                } else if (keeps == SlowCalls) {
                    QElapsedTimer running;
                    running.start();
                    while (!gate->tryAcquire(1, 150) && !running.hasExpired(60000)) {
                        QElapsedTimer busy;
                        busy.start();
                        while (!busy.hasExpired(30)) {
                        }
                    }
                }
                Logger::error(LateCode);
                *returned = true;
            },
            3, QStringLiteral("Moving files"), nullptr,
            [&told, &toldLog](const std::shared_ptr<BufferedLogger> &late) {
                ++told;
                Logger::info(LateCode + 1);
                for (const LogMessage &message : late->messages())
                    toldLog.append(message.code);
            });
        const bool left = keeps != HeedsTheCancel;
        QCOMPARE(outcome, left ? WorkOutcome::LeftRunning : WorkOutcome::Canceled);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(returned->load(), !left);
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
        if (!left)
            return;
        BufferedLogger operation;
        gate->release();
        QTRY_COMPARE(told, 1);
        QVERIFY(returned->load());
        QCOMPARE(toldLog, (QList<quint32>{LateCode, LateCode + 1}));
        QVERIFY(operation.messages().isEmpty());
        QTRY_VERIFY(returnFreedMemory()); // no worker runs any more
    }

    // Work for which no thread can be had (no descriptor for its own, as under a low `ulimit -n`)
    // never runs, says why, and is no finished work, nor a cancel the caller may keep quiet
    // about: unless its worker named each of its items as failed, for which the rest goes on.
    void threadNotHad_data()
    {
        QTest::addColumn<QString>("runner");
        QTest::addColumn<bool>("finished");
        QTest::newRow("one thread") << "thread" << false;
        QTest::newRow("threads, failing as a whole") << "threads" << false;
        QTest::newRow("threads, naming each item") << "naming threads" << true;
        QTest::newRow("owned work") << "owned" << false;
    }

    void threadNotHad()
    {
        QFETCH(QString, runner);
        QFETCH(bool, finished);
        QObject owner;
        auto *worker =
            runner == u"naming threads" ? new NamingWorker(3, 0, &owner) : new FakeWorker(3, 0, &owner);
        bool ran = false;
        BufferedLogger log;
        {
            const DescriptorLimit limit;
            QVERIFY(limit.isSet());
            if (runner == u"thread") {
                QCOMPARE(runProgressThread(worker, true), finished);
            } else if (runner == u"owned") {
                const WorkOutcome outcome = runOwnedWorkWithProgress(
                    [&ran](ProgressObject *, LinearProgressObject *) { ran = true; }, 3, QString(), nullptr);
                QVERIFY(outcome == WorkOutcome::NotStarted);
            } else {
                QCOMPARE(runProgressThreads({worker}, QStringLiteral("Reading files"), true), finished);
            }
        }
        if (runner != u"owned") {
            ran = worker->isFinished();
            QCOMPARE(worker->failedToStart(), !finished);
            QCOMPARE(worker->parent(), &owner); // never cancelled, never detached
        }
        QVERIFY(!ran);
        const QList<LogMessage> messages = log.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().code, quint32(ProgressThreadNotStartedTextId));
        QCOMPARE(messages.first().arguments, QVariantList{qt_error_string(EMFILE)});
    }

    void dialogFollowsProgress()
    {
        LinearProgressObject progress;
        progress.setMaximum(10000);
        ProgressDialog dialog(&progress);
        dialog.progressBar->setVisible(false);
        progress.setStatusText(QStringLiteral("Saving %1"));
        progress.setStatusArguments({QStringLiteral("a.mp3")});
        progress.setValue(9999);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Saving a.mp3"));
        QCOMPARE(dialog.progressBar->value(), 999);
        // A path longer than the label keeps its start and its file's name, and is whole in the tip.
        const QString deep = QStringLiteral("/home/user/Music/%1/07 Sunshine.mp3").arg(QString(300, QLatin1Char('x')));
        progress.setStatusArguments({deep});
        progress.setValue(9998);
        const QString shown = dialog.statusLabel->text();
        QVERIFY(shown.startsWith(QStringLiteral("Saving /home/user/")));
        QVERIFY(shown.endsWith(QStringLiteral("07 Sunshine.mp3")));
        QVERIFY(dialog.statusLabel->fontMetrics().horizontalAdvance(shown) <= dialog.statusLabel->maximumWidth());
        QCOMPARE(dialog.statusLabel->toolTip(), QStringLiteral("Saving ") + deep);
        // It shows itself after its timer, and nothing but its own end hides it.
        QVERIFY(!dialog.isVisible());
        QTRY_VERIFY(dialog.isVisible());
        dialog.hide();
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(progress.isCanceled());
        QVERIFY(!dialog.isVisible());
    }

    void nonCancelableWorkKeepsDialog()
    {
        LinearProgressObject progress;
        progress.setMaximum(10);
        progress.setCancelable(false);
        ProgressDialog dialog(&progress);
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(!dialog.findChildren<QPushButton *>().constLast()->isVisible()); // no Cancel
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());
        QVERIFY(!progress.isCanceled());
        progress.setValue(10); // finishing still closes it
        QVERIFY(!dialog.isVisible());
    }

    void barValue_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("0.9999 truncates") << 0.9999 << 999;
        QTest::newRow("1") << 1.0 << 1000;
        QTest::newRow("above 1") << 1.5 << 1000;
    }

    void barValue()
    {
        QFETCH(double, progress);
        QFETCH(int, value);
        QCOMPARE(progressBarValue(progress), value);
    }

    void labelWidth_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::newRow("1600") << 1600 << 800;
        QTest::newRow("900") << 900 << 500;
        QTest::newRow("2001") << 2001 << 1000;
        QTest::newRow("2002") << 2002 << 1000;
        QTest::newRow("2560") << 2560 << 1000;
    }

    void labelWidth()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        QCOMPARE(progressStatusLabelWidth(screen), width);
    }

    void sizeHints_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("compact");
        QTest::addColumn<QSize>("wide");
        QTest::addColumn<QSize>("large");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(960, 540) << QSize(1200, 800)
                                   << QSize(1440, 810);
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(1280, 720) << QSize(1280, 800)
                                   << QSize(1920, 1080);
        QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(1920, 1080) << QSize(1920, 1080)
                                   << QSize(1920, 1350);
        QTest::newRow("1024x768 below the bounds")
            << QSize(1024, 768) << QSize(512, 384) << QSize(1200, 800) << QSize(1200, 800);
        QTest::newRow("1366x767 rounding")
            << QSize(1366, 767) << QSize(683, 384) << QSize(1200, 800) << QSize(1200, 800);
        QTest::newRow("2733x1801 rounding")
            << QSize(2733, 1801) << QSize(1367, 901) << QSize(1367, 901) << QSize(1920, 1350);
    }

    void sizeHints()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, compact);
        QFETCH(QSize, wide);
        QFETCH(QSize, large);
        QCOMPARE(compactDialogSizeHintFor(screen), compact);
        QCOMPARE(wideDialogSizeHintFor(screen), wide);
        QCOMPARE(largeDialogSizeHintFor(screen), large);
        // The hints of the running program are those of its primary screen.
        const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(compactDialogSizeHint(), compactDialogSizeHintFor(screenSize));
        QCOMPARE(wideDialogSizeHint(), wideDialogSizeHintFor(screenSize));
        QCOMPARE(largeDialogSizeHint(), largeDialogSizeHintFor(screenSize));
    }
};

QTEST_MAIN(tst_ProgressDialog)
#include "tst_progressdialog.moc"
