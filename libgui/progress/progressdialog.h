#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>

#include <functional>
#include <memory>

#include "libcore/progress/progressobject.h"
#include "libgui/dialogs/commondialog.h"

class BufferedLogger;
class LinearProgressObject;
class ProgressThread;

enum ProgressDialogTextId : quint32 {
    ProgressDialogTitleTextId = 996639391u,
};

// A modal dialog over a progress object: status text, a bar and Cancel. It shows itself
// 100 ms after its creation, so short work never shows a dialog, and it closes itself when
// the progress finishes or is canceled; nothing else can show or hide it.
class ProgressDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(ProgressObject *progress, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Starts the delay after which a new dialog shows itself: a 100 ms timer, unless a test
    // sets its own, which calls the dialog's show() when it decides the delay has passed
    // (null restores the timer). A show() after the work ended shows nothing.
    using ShowDelay = void (*)(ProgressDialog *dialog);
    static void setShowDelay(ShowDelay delay);

    QLabel *statusLabel;
    QProgressBar *progressBar;

    // Whether the dialog has been on screen since it was made.
    bool wasShown() const { return shown; }

    // A line under the bar that stays whatever the progress says (hidden while empty).
    void setNote(const QString &note);
    QLabel *noteLabel;

    // What the Quit keys (Ctrl+Q) do in a progress dialog: the program's request to close its
    // window, which the window's commands cannot hear while the dialog blocks them (null: the
    // keys do nothing).
    static void setQuitRequest(std::function<void()> request);

public Q_SLOTS:
    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void onProgressUpdated();

private:
    QPointer<ProgressObject> progressObject;
    bool showRequested = false;
    bool closed = false;
    bool shown = false;
};

// The dialog of the innermost runProgressDialog running now, shown or not yet; null when no
// work runs under a progress.
ProgressDialog *runningProgressDialog();

// Shows a ProgressDialog over the progress and spins a local event loop until the progress
// is finished or canceled. With shown, says whether the dialog came on screen.
void runProgressDialog(ProgressObject *progress, bool showProgressBar, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = {}, bool *shown = nullptr);

// Starts the thread (or all threads, combined with equal weights) under a progress dialog.
// True when the work finished; false too when a thread could not be had and its work failed
// as a whole (ProgressThread::failedToStart(), which the caller asks to say so rather than
// take it for a cancel). After false, a canceled thread has been detached from its parent and
// deletes itself when it ends: the caller must not touch it.
bool runProgressThread(ProgressThread *thread, bool showProgressBar, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = {});
bool runProgressThreads(const QList<ProgressThread *> &threads, const QString &statusText,
                        bool showProgressBar, QWidget *parent = nullptr, Qt::WindowFlags flags = {},
                        bool *shown = nullptr);

// How work run beside the window ended.
enum class WorkOutcome {
    Finished,
    Canceled,
    // Cancelled while it waited for the disk (a call that may never return, or a share that
    // answers each call late): it was left to end by itself.
    LeftRunning,
    // No thread could be had for it: nothing of it ran, and the log says why.
    NotStarted,
};

// Runs the work in a worker thread under a progress dialog with the status text: the work is
// given the root progress, for a status of its own, and a counter of `steps` steps, whose
// cancel it heeds between two of them; the window keeps answering meanwhile. Returns once the
// work has returned, a cancelled one too, unless it has not within a second of the cancel (it
// waits for a call that may never return, or for one slow call after another on a share that
// answers each late): the work owns all it touches (the worker keeps its copy of the function
// until it ends), so it is then left to end by itself
// and deletes itself (see LeftWork: `leftPaths`, asked then, names the files it may still
// change); `whenLeftEnds` is called in this thread once it has, always from the event loop,
// with the work's own log (what it logged once left), into which what the call logs goes too.
WorkOutcome runOwnedWorkWithProgress(
    const std::function<void(ProgressObject *status, LinearProgressObject *counter)> &work, int steps,
    const QString &statusText, QWidget *parent,
    const std::function<void(const std::shared_ptr<BufferedLogger> &late)> &whenLeftEnds = {},
    const std::function<QStringList()> &leftPaths = {});

// A finished thread is waited for and left to its owner; a canceled one is detached and
// deleted once it ends; any other is left alone.
void disposeProgressThread(ProgressThread *thread);

// The bar's value for a progress fraction: 1000 steps, truncated.
int progressBarValue(double progress);
