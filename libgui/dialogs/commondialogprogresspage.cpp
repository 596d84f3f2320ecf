/*
 * Shows the progress of one worker thread at a time and relays how it ended. start() swaps threads
 * and connects the new one, whose progress signals then move the bar; cancel() reports the end
 * itself. The thread is held in a QPointer, so one deleted elsewhere reads as null.
 */
#include "libgui/dialogs/commondialogprogresspage.h"

#include <QLabel>
#include <QProgressBar>

#include "libcore/platform/platformservices.h"
#include "libcore/progress/progressthread.h"
#include "libgui/progress/progressdialog.h"

CommonDialogProgressPage::CommonDialogProgressPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel, 0, Qt::AlignCenter);
    progressBar = new QProgressBar(this);
    // Values from progressBarValue() are shown against this maximum, so 250 fills a quarter of the
    // bar.
    progressBar->setMaximum(1000);
    layout->addWidget(progressBar);
    layout->addStretch();
}

void CommonDialogProgressPage::start(ProgressThread *newThread)
{
    // Passing the current thread again must not connect its signals a second time.
    if (newThread == thread)
        return;
    if (thread && thread->isRunning()) {
        // Signals are blocked before the cancel, or the old thread's canceled() could be taken for
        // the end of the new one.
        thread->blockSignals(true);
        thread->progressObject()->cancel();
    }
    progressBar->setValue(0);
    thread = newThread;
    if (!thread)
        return;
    connect(thread, &ProgressThread::progressUpdated, this, &CommonDialogProgressPage::onProgressUpdated);
    connect(thread, &ProgressThread::completed, this, &CommonDialogProgressPage::completed);
    connect(thread, &ProgressThread::canceled, this, &CommonDialogProgressPage::canceled);
    connect(thread, &ProgressThread::failed, this, &CommonDialogProgressPage::failed);
    // One that cannot be had says so and fails.
    thread->startWhenPossible(KeptSpareDescriptors);
}

bool CommonDialogProgressPage::cancel()
{
    if (!thread || thread->progressObject()->isCanceled() || thread->progressObject()->isFinished())
        return false;
    // The thread's own end must not reach the page a second time.
    thread->blockSignals(true);
    thread->progressObject()->cancel();
    // Emitted without waiting for the thread, which may still be running when the receivers are
    // called.
    Q_EMIT canceled();
    return true;
}

void CommonDialogProgressPage::onProgressUpdated()
{
    if (thread)
        progressBar->setValue(progressBarValue(thread->progressObject()->progress()));
}
