/*
 * Leads the user from a search to one tag change for the selected files. nextPage() does the work
 * of leaving a page: it checks the server, starts the lookup or builds a preview, and returns the
 * page to show, which is the same page after a cancel. The lookup ends through signals of the
 * progress page, whose slots choose the result, dead-end or error page. Failures are logged and
 * the error page shows them, while lastContentPage remembers where Back leads from there. accept()
 * finally takes the operation out of the preview and queues it.
 */
#include "app/dbtagger/dbtaggerwizard.h"

#include <QCoreApplication>
#include <QStackedLayout>
#include <algorithm>
#include <memory>

#include "app/dbtagger/dbtaggerassignmentpage.h"
#include "app/dbtagger/dbtaggerimagepreviewpage.h"
#include "app/dbtagger/dbtaggerimageselectionpage.h"
#include "app/dbtagger/dbtaggerinputpage.h"
#include "app/dbtagger/dbtaggerlookupthread.h"
#include "app/dbtagger/dbtaggernoresultpage.h"
#include "app/dbtagger/dbtaggerpreviewpage.h"
#include "app/dbtagger/dbtaggerselectionpage.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggertoomanyresultspage.h"
#include "app/dbtagger/dbtaggerwaitcursor.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "app/webservice/servicecheckthread.h"
#include "app/webservice/tracklookupapicall.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"

DbTaggerWizard::DbTaggerWizard(int mode, QWidget *parent, Qt::WindowFlags flags)
    : WizardDialog(parent, flags),
      mode(mode)
{
    // Without a main window or a selection the file list stays empty.
    if (IAppMainWindow *window = IAppMainWindow::instance(); window && window->selection()) {
        const auto &byFile = window->selection()->dataTypesByFile();
        audioFiles = QList<AudioFile *>(byFile.keyBegin(), byFile.keyEnd());
        // The keys are pointers, so their own order says nothing about the paths.
        std::sort(audioFiles.begin(), audioFiles.end(),
                  [](AudioFile *a, AudioFile *b) { return a->filePath() < b->filePath(); });
    }
    if (mode == AlbumMode) {
        setWindowTitle(upperCaseFirst(textForId(DbTaggerAlbumTitleTextId)));
        setWindowIcon(loadIcon(QStringLiteral("onlineTag")));
    } else {
        setWindowTitle(upperCaseFirst(textForId(DbTaggerArtworkTitleTextId)));
        setWindowIcon(loadIcon(QStringLiteral("internet")));
    }
    createPages();
    errorPage->setTitle(upperCaseFirst(textForId(DbTaggerErrorPageTitleTextId)));
    connect(progressPage, &CommonDialogProgressPage::completed, this, &DbTaggerWizard::onProgressCompleted);
    connect(progressPage, &CommonDialogProgressPage::canceled, this, &DbTaggerWizard::onProgressCanceled);
    connect(progressPage, &CommonDialogProgressPage::failed, this, &DbTaggerWizard::onProgressFailed);
    connect(this, &CommonDialog::currentPageChanged, this, &DbTaggerWizard::onCurrentPageChanged);
    // Gives previousPage() a target for the error page and the dead ends before any page change
    // has been recorded.
    lastContentPage = inputPage;
    setCurrentPage(inputPage, CommonDialogPage::Direct);
}

DbTaggerWizard::~DbTaggerWizard()
{
    // A lookup that still runs is a child of the wizard and would be destroyed with it in mid-run.
    abandonLookup();
}

void DbTaggerWizard::createPages()
{
    inputPage = new DbTaggerInputPage(this, this);
    noResultPage = new DbTaggerNoResultPage(this);
    tooManyResultsPage = new DbTaggerTooManyResultsPage(this);
    selectionPage = new DbTaggerSelectionPage(this, this);
    // The selection page fetches releases itself, outside the progress page, so its failures are
    // led to the same slot as those of a failed lookup.
    connect(selectionPage, &DbTaggerSelectionPage::albumGroupLookupError, this,
            &DbTaggerWizard::onProgressFailed);
    imageSelectionPage = new DbTaggerImageSelectionPage(this, this);
    assignmentPage = new DbTaggerAssignmentPage(this, this);
    previewPage = new DbTaggerPreviewPage(this);
    imagePreviewPage = new DbTaggerImagePreviewPage(this);
    setPages({inputPage, noResultPage, tooManyResultsPage, selectionPage, imageSelectionPage, assignmentPage,
              previewPage, imagePreviewPage});
}

QSize DbTaggerWizard::sizeHint() const
{
    return largeDialogSizeHint();
}

// The album path and the artwork path each end in a preview, the page from which accept() can take
// an operation.
bool DbTaggerWizard::isLastPage(CommonDialogPage *page)
{
    return page == previewPage || page == imagePreviewPage;
}

bool DbTaggerWizard::isDeadEndPage(CommonDialogPage *page)
{
    return page == noResultPage || page == tooManyResultsPage;
}

// The error page can be reached from several steps, so it goes back to the last content page: if
// the server check fails on leaving the assignment page, Back returns there and not to the search.
// The other pages have a fixed predecessor, and a page without one is returned itself.
CommonDialogPage *DbTaggerWizard::previousPage(CommonDialogPage *page)
{
    if (page == errorPage || page == noResultPage || page == tooManyResultsPage)
        return lastContentPage;
    if (page == selectionPage || page == imageSelectionPage)
        return inputPage;
    if (page == assignmentPage)
        return selectionPage;
    if (page == previewPage)
        return assignmentPage;
    if (page == imagePreviewPage)
        return imageSelectionPage;
    return page;
}

// Returning the page that was passed in means staying on it. Every server check comes before the
// work that needs the service, so a silent server is noticed before a lookup or a track fetch
// begins.
CommonDialogPage *DbTaggerWizard::nextPage(CommonDialogPage *page)
{
    if (page == inputPage) {
        // Messages of an earlier search would otherwise still be in the buffer when the error page
        // shows this one's.
        logger->clear();
        switch (checkServer()) {
        case ServerCheck::Canceled:
            return page;
        case ServerCheck::Unreachable:
            return errorPage;
        default:
            break;
        }
        // The call returns while the lookup is running; the page after the progress page is chosen
        // later in onProgressCompleted(), onProgressCanceled() or onProgressFailed().
        progressPage->start(new DbTaggerLookupThread(this, this));
        return progressPage;
    }
    if (page == selectionPage) {
        assignmentPage->setAlbum(selectionPage->currentAlbum());
        return assignmentPage;
    }
    if (page == imageSelectionPage) {
        // Lives until the return, so it covers the making of the operation, which happens in the
        // window's thread.
        const DbTaggerWaitCursor wait(this);
        imagePreviewPage->setOperation(imageSelectionPage->createOperation(this));
        return imagePreviewPage;
    }
    if (page == assignmentPage) {
        switch (checkServer()) {
        case ServerCheck::Canceled:
            return page;
        case ServerCheck::Unreachable:
            return errorPage;
        default:
            return createPreview();
        }
    }
    return page;
}

bool DbTaggerWizard::runServiceCall(const ServiceCallThread::Exchange &exchange, QString *errorMessage)
{
    auto *thread = new ServiceCallThread(exchange, this);
    // False stands for two cases that differ in who deletes the thread: one that never started is
    // deleted here, while a cancelled one may still be running and must not be touched again.
    if (!runProgressThread(thread, false, this)) {
        // No thread for it: a failure, which the log holds too.
        if (thread->failedToStart()) {
            if (errorMessage)
                *errorMessage = thread->errorMessage();
            delete thread;
            return false;
        }
        // Cancelled: the thread deletes itself once its request is aborted.
        if (errorMessage)
            errorMessage->clear();
        return false;
    }
    // Message and outcome are read before the thread that holds them is deleted.
    if (errorMessage)
        *errorMessage = thread->errorMessage();
    const bool succeeded = thread->succeeded();
    delete thread;
    return succeeded;
}

DbTaggerWizard::ServerCheck DbTaggerWizard::checkServer()
{
    // A silent server is waited for under the progress dialog, which the user can cancel.
    auto *check = new ServiceCheckThread(this);
    if (!runProgressThread(check, false, this)) {
        // A cancelled check is not deleted here, for the same reason as in runServiceCall().
        if (!check->failedToStart())
            return ServerCheck::Canceled;
        // No thread for the check: the error page shows why, from the log.
        delete check;
        return ServerCheck::Unreachable;
    }
    const bool reached = check->succeeded();
    delete check;
    if (reached)
        return ServerCheck::Reached;
    // Logged so that the error page has a reason to show; the check itself only yields success or
    // failure.
    Logger::error(DbTaggerServerUnreachableTextId,
                  {serviceAddressForMessages(), QCoreApplication::organizationDomain()});
    return ServerCheck::Unreachable;
}

// Fetches the assigned tracks in a worker, then builds the operation from them in the window's
// thread. Returns the page to show: the preview, the assignment page after a cancel, or the error
// page.
CommonDialogPage *DbTaggerWizard::createPreview()
{
    // The lambda below copies this pointer, so after a cancel the worker can go on using the call
    // although this function has returned.
    const auto call = std::make_shared<TrackLookupApiCall>(assignmentPage->assignedTrackIds());
    // Read once, so that the fetch and the operation follow the same setting even if it changes in
    // between.
    const bool imagesAllowed = SettingsStore::boolValue(QStringLiteral("artwork/download/enabled"));
    QString error;
    // The artwork too is fetched in the worker, not while the preview is made in the window's thread.
    const auto exchange = [call, imagesAllowed](CombinedProgressObject *progress) {
        call->fetch(progress, imagesAllowed);
    };
    if (!runServiceCall(exchange, &error)) {
        // A failure has logged itself into the buffer; a cancel stays on the page.
        if (error.isEmpty())
            return assignmentPage;
        return errorPage;
    }
    const DbTaggerWaitCursor wait(this);
    try {
        previewPage->setOperation(assignmentPage->createOperation(call.get(), imagesAllowed, this));
        previewPage->setImageFailures(call->imageFailures());
        return previewPage;
    } catch (const Exception &) {
        return errorPage; // the exception has logged itself into the wizard's buffer
    }
}

// If the thread is gone or of another type, a default result is used, whose empty list leads to
// the no-result page.
void DbTaggerWizard::onProgressCompleted()
{
    auto *thread = qobject_cast<DbTaggerLookupThread *>(progressPage->thread.data());
    if (mode == AlbumMode) {
        const DbTaggerAlbumResult result = thread ? thread->takeAlbumResult(this) : DbTaggerAlbumResult();
        // Tested before the list, so that a search cut off for too many matches is not reported as
        // one without any.
        if (result.tooManyResults) {
            setCurrentPage(tooManyResultsPage, CommonDialogPage::Direct);
        } else if (result.albumGroups.isEmpty()) {
            setCurrentPage(noResultPage, CommonDialogPage::Direct);
        } else {
            // Shown first: the releases of the first group are fetched while filling it, and
            // a failure must land on the error page over it, not under it.
            setCurrentPage(selectionPage, CommonDialogPage::Direct);
            selectionPage->setLookupResult(result);
        }
    } else {
        const DbTaggerImageResult result = thread ? thread->takeImageResult() : DbTaggerImageResult();
        if (result.tooManyResults) {
            setCurrentPage(tooManyResultsPage, CommonDialogPage::Direct);
        } else if (result.images.entries.isEmpty()) {
            setCurrentPage(noResultPage, CommonDialogPage::Direct);
        } else {
            // Filled before it is shown, the reverse of the album branch: no signal of this page
            // is connected to the error page.
            imageSelectionPage->setLookupResult(result);
            setCurrentPage(imageSelectionPage, CommonDialogPage::Direct);
        }
    }
}

void DbTaggerWizard::onProgressCanceled()
{
    setCurrentPage(inputPage, CommonDialogPage::Direct);
}

void DbTaggerWizard::onProgressFailed()
{
    setCurrentPage(errorPage, CommonDialogPage::Direct);
}

// Progress, error and dead-end pages are left out on purpose. After input, progress and no result,
// lastContentPage is still the input page, so Back leads to the typed words and not to a finished
// progress page.
void DbTaggerWizard::onCurrentPageChanged(CommonDialogPage *currentPage)
{
    if (currentPage == inputPage || currentPage == selectionPage || currentPage == imageSelectionPage
        || currentPage == assignmentPage || currentPage == previewPage || currentPage == imagePreviewPage)
        lastContentPage = currentPage;
}

// Takes the operation from the preview, which makes this method responsible for it: it goes to the
// queue, or is deleted when there is no window or queue. On other pages it stays null and the
// delete does nothing.
void DbTaggerWizard::accept()
{
    ModelUpdateOperation *operation = nullptr;
    CommonDialogPage *page = currentPage();
    if (page == previewPage)
        operation = previewPage->takeOperation();
    else if (page == imagePreviewPage)
        operation = imagePreviewPage->takeOperation();
    IAppMainWindow *window = IAppMainWindow::instance();
    if (operation && window && window->operationQueue())
        window->operationQueue()->apply(operation);
    else
        delete operation;
    QDialog::accept();
}

void DbTaggerWizard::reject()
{
    // Comes first in both cases. It cuts the progress page off from the thread, so no canceled
    // signal will change the page, and the step back to the input page has to be made below.
    abandonLookup();
    if (!m_closing && currentPage() == progressPage) {
        setCurrentPage(inputPage, CommonDialogPage::Direct);
        return;
    }
    CommonDialog::reject();
}

void DbTaggerWizard::closeEvent(QCloseEvent *event)
{
    // QDialog's closeEvent() calls reject(), which needs the flag to tell closing the window from
    // Cancel. It is reset afterwards so that a later Cancel is not mistaken for a close.
    m_closing = true;
    WizardDialog::closeEvent(event);
    m_closing = false;
}

// Lets go of a running lookup without waiting for it. reject() and the destructor may both call
// this; the second call finds the pointer cleared and returns.
void DbTaggerWizard::abandonLookup()
{
    ProgressThread *thread = progressPage->thread.data();
    if (!thread || !thread->isRunning())
        return;
    // Nothing of its end may reach the wizard any more; its own clean-up still runs.
    QObject::disconnect(thread, nullptr, progressPage, nullptr);
    progressPage->thread = nullptr;
    // Without a parent it outlives the wizard and deletes itself once the service answered or
    // timed out; its records die with it.
    thread->setParent(nullptr);
    thread->cancelAndDeleteLater();
}
