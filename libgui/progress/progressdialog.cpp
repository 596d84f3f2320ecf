#include "libgui/progress/progressdialog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "libcore/platform/platformidentity.h"
#include "libcore/platform/platformservices.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/leftwork.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/progress/progressthread.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/dialogsizehints.h"

namespace {

ProgressDialog::ShowDelay showDelay = nullptr;
// How long the window waits for owned work to end after a Cancel before it leaves it running.
constexpr int CanceledWorkWaitMsecs = 1000;
std::function<void()> quitRequest;
// The dialogs of the runProgressDialog calls under way, the innermost last.
QList<QPointer<ProgressDialog>> runningDialogs;

// Runs a function away from the GUI thread: the root progress carries the status, a child
// counts the steps; a cancel of the root reaches the child.
class WorkThread : public ProgressThread
{
public:
    WorkThread(const std::function<void(ProgressObject *, LinearProgressObject *)> &work, int steps)
        : m_work(work),
          m_counter(new LinearProgressObject)
    {
        progressObject()->addChild(m_counter, 1.0, true);
        // One step more than the work counts: a counter at its end finishes the progress, and
        // what the work does after its last step (on a slow share, a while) would then go on
        // behind a closed dialog, with the window waiting for it.
        m_counter->setMaximum(std::max(steps, 1) < std::numeric_limits<int>::max() ? std::max(steps, 1) + 1 : steps);
    }
    ~WorkThread() override { cancelAndWait(); }

protected:
    void run() override
    {
        m_work(progressObject(), m_counter);
        if (!progressObject()->isCanceled())
            progressObject()->finish();
    }

private:
    // A copy: work left running after a cancel outlives the caller's.
    const std::function<void(ProgressObject *, LinearProgressObject *)> m_work;
    LinearProgressObject *m_counter;
};

} // namespace

int progressBarValue(double progress)
{
    return static_cast<int>(qBound(0.0, progress, 1.0) * 1000);
}

ProgressDialog::ProgressDialog(ProgressObject *progress, QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      progressObject(progress)
{
    static const QIcon icon = loadIcon(QStringLiteral("clock"));
    setWindowIcon(icon);
    setWindowTitle(upperCaseFirst(textForId(ProgressDialogTitleTextId)));
    okButton->hide();
    setSizeFixed(true);
    setModal(true);
    connect(progress, &ProgressObject::progressUpdated, this, &ProgressDialog::onProgressUpdated);

    auto *layout = new QVBoxLayout();
    statusLabel = new QLabel();
    statusLabel->setTextFormat(Qt::PlainText); // status texts name files
    progressBar = new QProgressBar();
    noteLabel = new QLabel();
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setWordWrap(true);
    noteLabel->hide();
    layout->addWidget(statusLabel);
    layout->addWidget(progressBar);
    layout->addWidget(noteLabel);
    setContentLayout(layout);
    const QScreen *screen = QGuiApplication::primaryScreen();
    statusLabel->setFixedWidth(progressStatusLabelWidth(screen ? screen->geometry().width() : 1024));
    noteLabel->setFixedWidth(statusLabel->width());
    progressBar->setMaximum(1000);
    onProgressUpdated();
}

void ProgressDialog::onProgressUpdated()
{
    if (closed || !progressObject)
        return;
    if (progressObject->isFinished())
        accept();
    else if (progressObject->isCanceled())
        reject();
    if (closed)
        return;
    if (!showRequested) {
        showRequested = true;
        if (showDelay)
            showDelay(this);
        else
            QTimer::singleShot(100, this, &QWidget::show);
    }
    // A status longer than the label (a deep path) is cut in its middle, keeping where it starts
    // and the file's name; the whole text is the tip.
    const QString status = progressObject->statusText();
    statusLabel->setText(statusLabel->fontMetrics().elidedText(status, Qt::ElideMiddle, statusLabel->maximumWidth()));
    statusLabel->setToolTip(statusLabel->text() == status ? QString() : status);
    progressBar->setValue(progressBarValue(progressObject->progress()));
    cancelButton->setVisible(progressObject->isCancelable());
}

void ProgressDialog::setNote(const QString &note)
{
    noteLabel->setText(note);
    noteLabel->setVisible(!note.isEmpty());
}

void ProgressDialog::setShowDelay(ShowDelay delay)
{
    showDelay = delay;
}

void ProgressDialog::setQuitRequest(std::function<void()> request)
{
    quitRequest = std::move(request);
}

void ProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (quitRequest && event->matches(QKeySequence::Quit)) {
        event->accept();
        // A copy: the request may replace itself.
        const std::function<void()> request = quitRequest;
        request();
        return;
    }
    CommonDialog::keyPressEvent(event);
}

void ProgressDialog::setVisible(bool visible)
{
    if (visible) {
        if (!showRequested)
            return;
        closed = false;
        CommonDialog::setVisible(true);
        shown = true;
    } else {
        if (!closed)
            return;
        showRequested = false;
        CommonDialog::setVisible(false);
    }
}

void ProgressDialog::accept()
{
    closed = true;
    if (progressObject)
        progressObject->finish();
    QDialog::accept();
}

void ProgressDialog::reject()
{
    // Work that cannot be canceled would go on behind a closed dialog while the user
    // reaches the rest of the program: Escape and the close button wait for its end.
    if (progressObject && !progressObject->isCancelable() && !progressObject->isCanceled())
        return;
    closed = true;
    if (progressObject)
        progressObject->cancel();
    CommonDialog::reject();
}

ProgressDialog *runningProgressDialog()
{
    return runningDialogs.isEmpty() ? nullptr : runningDialogs.last().data();
}

void runProgressDialog(ProgressObject *progress, bool showProgressBar, QWidget *parent, Qt::WindowFlags flags,
                       bool *shown)
{
    auto *dialog = new ProgressDialog(progress, parent, flags);
    dialog->progressBar->setVisible(showProgressBar);
    runningDialogs.append(dialog);
    const auto ended = qScopeGuard([] {
        runningDialogs.removeIf([](const QPointer<ProgressDialog> &running) { return running.isNull(); });
    });
    QEventLoop loop;
    static const bool mac = platformId() == PlatformMac;
    while (!progress->isFinished() && !progress->isCanceled()) {
        if (mac) {
            loop.processEvents(QEventLoop::AllEvents);
            QThread::msleep(10);
        } else {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (shown)
        *shown = dialog->wasShown();
    runningDialogs.removeAll(dialog);
    delete dialog;
}

bool runProgressThread(ProgressThread *thread, bool showProgressBar, QWidget *parent, Qt::WindowFlags flags)
{
    thread->startWhenPossible(KeptSpareDescriptors);
    runProgressDialog(thread->progressObject(), showProgressBar, parent, flags);
    const bool finished = thread->progressObject()->isFinished() && !thread->failedToStart();
    disposeProgressThread(thread);
    return finished;
}

bool runProgressThreads(const QList<ProgressThread *> &threads, const QString &statusText,
                        bool showProgressBar, QWidget *parent, Qt::WindowFlags flags, bool *shown)
{
    // A combined progress without children would never finish, and the loop never end.
    if (threads.isEmpty())
        return true;
    CombinedProgressObject combined;
    combined.setStatusText(statusText);
    for (ProgressThread *thread : threads)
        combined.addChild(thread->progressObject(), 1.0, false);
    // A thread that cannot be had has said so for its work and finished its progress: the others
    // go on, and the work finished only where that one named its items as failed.
    for (ProgressThread *thread : threads)
        thread->startWhenPossible(KeptSpareDescriptors);
    runProgressDialog(&combined, showProgressBar, parent, flags, shown);
    const bool finished = combined.isFinished()
        && std::none_of(threads.cbegin(), threads.cend(),
                        [](const ProgressThread *thread) { return thread->failedToStart(); });
    for (ProgressThread *thread : threads)
        disposeProgressThread(thread);
    // Each thread's heap keeps what it freed (a file's buffers, its covers' bytes); kept after
    // the threads end, the memory left by a load or a save grew with the number of threads.
    // What the caller frees of the threads' results on its way out goes back later.
    returnFreedMemory();
    returnFreedMemoryLater();
    return finished;
}

WorkOutcome
runOwnedWorkWithProgress(const std::function<void(ProgressObject *, LinearProgressObject *)> &work, int steps,
                         const QString &statusText, QWidget *parent,
                         const std::function<void(const std::shared_ptr<BufferedLogger> &)> &whenLeftEnds,
                         const std::function<QStringList()> &leftPaths)
{
    auto *thread = new WorkThread(work, steps);
    if (!statusText.isEmpty())
        thread->progressObject()->setStatusText(statusText);
    if (!thread->startWhenPossible(KeptSpareDescriptors)) {
        // Nothing was done, and the log says why.
        delete thread;
        return WorkOutcome::NotStarted;
    }
    runProgressDialog(thread->progressObject(), true, parent);
    // A cancel takes effect after the step under way. The work owns all it touches, so the
    // window does not wait for it past a moment, whatever keeps it: one call that may never
    // return, or slow calls one after another (a share that answers each late), which a judgement
    // by the worker's processor time would take for work going on.
    const bool canceled = thread->progressObject()->isCanceled();
    const bool ended = !canceled || thread->wait(QDeadlineTimer(CanceledWorkWaitMsecs));
    if (ended)
        thread->waitForRun(); // what it wrote is read next
    if (!ended) {
        const auto told = std::make_shared<bool>(false);
        const std::shared_ptr<BufferedLogger> log =
            LeftWork::leave(thread, leftPaths ? leftPaths() : QStringList());
        const auto ended = [whenLeftEnds, told, log] {
            const Logger::LateScope late(log.get());
            if (!std::exchange(*told, true) && whenLeftEnds)
                whenLeftEnds(log);
        };
        QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), ended);
        thread->cancelAndDeleteLater();
        // Ended before the connection was made: nothing would tell of it. Told later all the
        // same, after the caller has seen the outcome.
        if (thread->isFinished())
            QMetaObject::invokeMethod(QCoreApplication::instance(), ended, Qt::QueuedConnection);
        return WorkOutcome::LeftRunning;
    }
    const bool finished = !thread->progressObject()->isCanceled();
    delete thread;
    returnFreedMemory();
    returnFreedMemoryLater();
    return finished ? WorkOutcome::Finished : WorkOutcome::Canceled;
}

void disposeProgressThread(ProgressThread *thread)
{
    if (thread->progressObject()->isFinished()) {
        thread->waitForRun(); // its results are read next
    } else if (thread->progressObject()->isCanceled()) {
        // The owner would otherwise delete a thread that still runs.
        thread->setParent(nullptr);
        thread->cancelAndDeleteLater();
    }
}
