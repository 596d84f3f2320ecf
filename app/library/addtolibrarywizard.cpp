/*
 * Leads an addition from the choice of a library to its report. The progress page runs two kinds
 * of thread in turn: a planning thread, whose plan and preview onProgressCompleted() takes over,
 * and a worker thread, which accept() starts with that plan once the user agrees. The completion
 * and cancel handlers tell them apart by their type. The wizard owns the plan while the worker
 * only points to it, so the plan must stay in place until the worker has stopped. Only then may
 * the file table be brought up to date from the worker's lists.
 */
#include "app/library/addtolibrarywizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialogs/namingtargets.h"
#include "app/library/addnewlibrarywizard.h"
#include "app/library/addtolibrarycreatepreviewthread.h"
#include "app/library/addtolibraryduplicatepage.h"
#include "app/library/addtolibraryfinishedpage.h"
#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/addtolibraryselectionpage.h"
#include "app/library/addtolibraryworkerthread.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/compoundoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/paths.h"
#include "libcore/io/trash.h"
#include "libcore/text/counttext.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/dialogsizehints.h"
#include "libtagging/model/audiofile.h"

namespace {

// An empty list stands for a missing window or selection as well as for no selected files.
QList<AudioFile *> selectedFiles()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window || !window->selection())
        return {};
    return window->selection()->dataTypesByFile().keys();
}

int selectedFileCount()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    return window ? window->selectionFileCount() : 0;
}

} // namespace

AddToLibraryWizard::AddToLibraryWizard(bool move, QWidget *parent, Qt::WindowFlags flags)
    : WizardDialog(parent, flags),
      moveFiles(move)
{
    setWindowTitle(upperCaseFirst(textForId(move ? MoveToLibraryTitleTextId : CopyToLibraryTitleTextId)));
    setWindowIcon(loadIcon(move ? QStringLiteral("moveToFolder") : QStringLiteral("copyToFolder")));
    createPages();
    // Connected before the first startPreview() below, so that a preview started in the
    // constructor already finds its handlers.
    connect(progressPage, &CommonDialogProgressPage::completed, this,
            &AddToLibraryWizard::onProgressCompleted);
    connect(progressPage, &CommonDialogProgressPage::canceled, this, &AddToLibraryWizard::onProgressCanceled);

    // The default library comes first, then a sole existing one. With two libraries and no
    // default, library stays null and the wizard opens on the selection page; with one, planning
    // starts at once.
    library = MusicLibrary::defaultLibrary();
    if (!library) {
        const QList<MusicLibrary *> all = MusicLibrary::libraries().values();
        if (all.size() == 1)
            library = all.first();
        // Decides later whether the preview page has a way back and whether cancelling a preview
        // returns to the selection or closes the wizard.
        libraryChoiceNeeded = library == nullptr;
    }
    if (library) {
        startPreview();
        setCurrentPage(progressPage, CommonDialogPage::Direct);
    } else {
        setCurrentPage(selectionPage, CommonDialogPage::Direct);
    }
}

AddToLibraryWizard::~AddToLibraryWizard()
{
    // Both threads read the loaded audio files, which the file list may release once the
    // wizard has gone, and the worker reads the plan, a child of the wizard: never leave one
    // running behind, never terminate it; stop it and wait.
    if (ProgressThread *thread = progressPage->thread.data()) {
        thread->progressObject()->cancel();
        thread->wait();
    }
}

int AddToLibraryWizard::execFor(bool move, QWidget *parent)
{
    if (MusicLibrary::libraries().isEmpty()) {
        const QString question = upperCaseFirst(textForId(CreateFirstLibraryQuestionTextId));
        IAppMainWindow *window = IAppMainWindow::instance();
        const QMessageBox::StandardButton answer = window
            ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            : QMessageBox::question(parent, parent ? parent->windowTitle() : QString(), question,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // The order matters: any answer but Yes ends the test, so the new-library wizard opens
        // only after a Yes.
        if (answer != QMessageBox::Yes || !AddNewLibraryWizard::createLibrary(parent))
            return QDialog::Rejected;
    }
    // A local object: its destructor has stopped any thread the progress page still holds before
    // the caller gets the result.
    AddToLibraryWizard wizard(move, parent);
    return wizard.exec();
}

QSize AddToLibraryWizard::sizeHint() const
{
    return largeDialogSizeHint();
}

void AddToLibraryWizard::createPages()
{
    // The selection page gets no pointer to the wizard, which queries it instead. The progress
    // page is not in the list below, as it comes from the base class.
    selectionPage = new AddToLibrarySelectionPage();
    previewPage = new AddToLibraryPreviewPage(this);
    duplicatePage = new AddToLibraryDuplicatePage(this);
    finishedPage = new AddToLibraryFinishedPage(this);
    setPages({selectionPage, previewPage, duplicatePage, finishedPage});
}

void AddToLibraryWizard::showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason)
{
    // The base call goes first, so that hiding the button has the last word. There is no way back
    // from the finished page, since the run is over by then.
    WizardDialog::showPage(page, reason);
    if (page == finishedPage)
        backButton->hide();
}

bool AddToLibraryWizard::isFirstPage(CommonDialogPage *page)
{
    if (page == selectionPage)
        return true;
    // With the library settled in the constructor there is no selection to go back to.
    if (page == previewPage)
        return !libraryChoiceNeeded;
    return false;
}

bool AddToLibraryWizard::isLastPage(CommonDialogPage *page)
{
    // Has to agree with nextPage(): while duplicates are to be reviewed the preview leads on to
    // their page, otherwise the run is started from the preview itself.
    if (page == previewPage)
        return !previewPage->reviewDuplicates();
    return page == duplicatePage || page == finishedPage;
}

CommonDialogPage *AddToLibraryWizard::previousPage(CommonDialogPage *page)
{
    if (page == previewPage && libraryChoiceNeeded) {
        // The options are stored on each way off the preview page: back, on to the duplicates, and
        // into the run in accept().
        previewPage->storeOptions();
        return selectionPage;
    }
    if (page == duplicatePage)
        return previewPage;
    // Returning the same page means that there is no step to take; nextPage() does likewise.
    return page;
}

CommonDialogPage *AddToLibraryWizard::nextPage(CommonDialogPage *page)
{
    if (page == selectionPage) {
        library = selectionPage->selectedLibrary();
        if (!library)
            return selectionPage;
        if (selectionPage->isMakeDefaultChecked()) {
            MusicLibrary::setDefaultLibrary(library);
            // A failed save is only logged: the new default has already been set, and the addition
            // goes on. Without a main window there is no settings path, so nothing is saved.
            try {
                if (IAppMainWindow *window = IAppMainWindow::instance())
                    SettingsStore::saveFile(window->settingsFilePath());
            } catch (const Exception &) {
                Logger::error(DefaultLibraryNotSavedTextId);
            }
        }
        // The step to the preview page is not made here but in onProgressCompleted(), once the
        // plan is ready.
        startPreview();
        return progressPage;
    }
    if (page == previewPage && previewPage->reviewDuplicates()) {
        previewPage->storeOptions();
        return duplicatePage;
    }
    return page;
}

void AddToLibraryWizard::setProcessingData(MusicLibraryProcessingData *data)
{
    // Without this test, passing the current plan again would delete it and keep a dangling
    // pointer.
    if (data == processingData)
        return;
    delete processingData;
    processingData = data;
    if (data)
        data->setParent(this);
}

// For two paths in a folder with a trash and one in a folder without, trashFor() is asked twice:
// trashed gets two paths, setAside one, and reason tells why the second folder has none.
AddToLibraryWizard::PlannedTrash AddToLibraryWizard::plannedTrash() const
{
    PlannedTrash plan;
    if (!processingData)
        return plan;
    // One look per folder: the trash depends on the disk alone.
    QHash<QString, bool> takes;
    for (const QString &path : processingData->plannedDeletions(library, moveFiles)) {
        const QString folder = parentPath(path);
        auto known = takes.constFind(folder);
        if (known == takes.cend()) {
            QString reason;
            known = takes.insert(folder, !Trash::trashFor(path, &reason).isEmpty());
            // Only the first reason is kept, even when several folders lack a trash for different
            // reasons.
            if (!*known && plan.reason.isEmpty())
                plan.reason = reason;
        }
        (*known ? plan.trashed : plan.setAside).append(path);
    }
    return plan;
}

QString AddToLibraryWizard::deletionNote() const
{
    const PlannedTrash plan = plannedTrash();
    QStringList notes;
    // Named with their folders: a library copy and a new copy often share the file name.
    const auto names = [](const QStringList &paths) {
        QStringList native;
        for (const QString &path : paths)
            native.append(visiblePath(path));
        return native.join(QStringLiteral(", "));
    };
    // Five paths are named, six are only counted, and none adds no sentence. Count and names go
    // into a single arg() call, which replaces all places in one pass, so a "%1" within a file
    // name is not taken for a place to fill.
    if (const qsizetype n = plan.trashed.size(); n > NamedDeletionsMax)
        notes.append(upperCaseFirst(textForId(DeletionNoteCountOnlyTextId).arg(n)));
    else if (n > 0)
        notes.append(upperCaseFirst(textForCount(n, DeletionNoteOneTextId, DeletionNoteTextId)
                                        .arg(QString::number(n), names(plan.trashed))));
    const QString folder = library ? visiblePath(library->duplicateFolder()) : QString();
    if (const qsizetype n = plan.setAside.size(); n > NamedDeletionsMax)
        notes.append(upperCaseFirst(
            textForId(NoTrashNoteCountOnlyTextId).arg(QString::number(n), folder, plan.reason)));
    else if (n > 0)
        notes.append(upperCaseFirst(textForCount(n, NoTrashNoteOneTextId, NoTrashNoteTextId)
                                        .arg(QString::number(n), names(plan.setAside), folder, plan.reason)));
    // The duplicates the action takes out of their folders into the duplicates folder.
    const QStringList setAside =
        processingData ? processingData->plannedSetAside(library, moveFiles) : QStringList();
    // Not to be confused with plan.setAside, which holds files meant for deletion that no trash
    // takes.
    if (const qsizetype n = setAside.size(); n > NamedDeletionsMax)
        notes.append(upperCaseFirst(textForId(SetAsideNoteCountOnlyTextId).arg(QString::number(n), folder)));
    else if (n > 0)
        notes.append(upperCaseFirst(textForCount(n, SetAsideNoteOneTextId, SetAsideNoteTextId)
                                        .arg(QString::number(n), names(setAside), folder)));
    return notes.join(QLatin1Char(' '));
}

void AddToLibraryWizard::startPreview()
{
    // Cleared for each preview and again for each run, so that messages of an earlier attempt do
    // not mix with the new ones.
    logger->clear();
    progressPage->statusLabel->clear();
    progressPage->setTitle(upperCaseFirst(textForId(CreatingPreviewTextId)));
    progressPage->start(new AddToLibraryCreatePreviewThread(library, this));
}

void AddToLibraryWizard::accept()
{
    CommonDialogPage *page = currentPage();
    // On the preview and duplicates pages accepting starts the run and leaves the dialog open; on
    // other pages, such as the finished page, it closes the dialog.
    if (page != previewPage && page != duplicatePage) {
        QDialog::accept();
        return;
    }
    IAppMainWindow *window = IAppMainWindow::instance();
    const int n = selectedFileCount();
    QString question = upperCaseFirst(textForCount(n, RunQuestionOneTextId, RunQuestionTextId).arg(n));
    if (const QString deletions = deletionNote(); !deletions.isEmpty())
        question += QStringLiteral("\n\n") + deletions;
    const QMessageBox::StandardButton answer = window
        ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        : QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The run takes the files out of the table and clears the undo history: unsaved edits
    // would be lost without a trace.
    if (!NamingTargets::saveModifiedFirst(selectedFiles(), windowTitle()))
        return;
    // From the duplicates page there is nothing to store: nextPage() did it on the way there.
    if (page == previewPage)
        previewPage->storeOptions();
    logger->clear();
    progressPage->setTitle(upperCaseFirst(textForCount(n, AddingFilesOneTextId, AddingFilesTextId).arg(n)));
    // The worker clones the library but keeps a bare pointer to the plan, so setProcessingData()
    // must not replace the plan during the run.
    auto *worker = new AddToLibraryWorkerThread(library, processingData, addOptions, this);
    // Beside the bar, how many of the files are done: a large addition moves the bar slowly.
    connect(worker, &ProgressThread::progressUpdated, progressPage, [this, worker] {
        // Drops a late signal from a worker that the page no longer holds.
        if (progressPage->thread == worker)
            progressPage->statusLabel->setText(worker->progressObject()->statusText());
    });
    progressPage->start(worker);
    setCurrentPage(progressPage, CommonDialogPage::Direct);
}

void AddToLibraryWizard::onProgressCompleted()
{
    ProgressThread *thread = progressPage->thread;
    if (auto *planning = qobject_cast<AddToLibraryCreatePreviewThread *>(thread)) {
        // Plan and result are taken out before the thread is given up for deletion, and the
        // preview page is shown only when both are in place.
        setProcessingData(planning->takeProcessingData(this));
        previewResult = planning->takeResult();
        planning->deleteLater();
        setCurrentPage(previewPage, CommonDialogPage::Direct);
        return;
    }
    if (auto *worker = qobject_cast<AddToLibraryWorkerThread *>(thread)) {
        // The title fits what was done: every selected file placed (library files it replaced
        // may have gone), none, or some other outcome.
        const LibraryAddReport &report = worker->report;
        const int n = worker->selectedFileCount();
        // With 10 files selected, 10 placed and none failed or untagged is a finished addition, 10
        // failed a failed one, and 7 placed with 3 failed a partly done one. The test for n > 0
        // keeps an empty selection from counting as failed.
        const bool allPlaced = report.placed == n && report.failed == 0 && report.untagged.isEmpty();
        finishedPage->setTitle(
            upperCaseFirst(textForId(allPlaced                         ? AdditionFinishedTitleTextId
                                         : n > 0 && report.failed >= n ? AdditionFailedTitleTextId
                                                                       : AdditionPartlyDoneTitleTextId)));
        setCurrentPage(finishedPage, CommonDialogPage::Direct);
        removeAddedFiles(thread);
        // Cleared after the removal, which goes through the same queue, so that the removal cannot
        // be undone either.
        if (IAppMainWindow *window = IAppMainWindow::instance(); window && window->operationQueue())
            window->operationQueue()->clear();
    }
}

void AddToLibraryWizard::onProgressCanceled()
{
    ProgressThread *thread = progressPage->thread;
    // When the thread is left behind, the page's pointer to it is cleared, and the destructor then
    // does not wait for it.
    if (auto *preview = qobject_cast<AddToLibraryCreatePreviewThread *>(thread)) {
        // A preview stuck in a call on a share that does not answer is left to end by itself.
        if (!preview->stopOrLeave([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }, progressPage))
            progressPage->thread = nullptr;
        // Without a choice of library there is no earlier page, so cancelling the preview closes
        // the wizard.
        if (!libraryChoiceNeeded)
            reject();
        else
            setCurrentPage(selectionPage, CommonDialogPage::Direct);
        return;
    }
    if (qobject_cast<AddToLibraryWorkerThread *>(thread)) {
        // stopThread() processes events, so the user could otherwise close the wizard while the
        // worker is still stopping. Rejecting is allowed again once the file table is up to date.
        setRejectEnabled(false);
        const QString waiting = upperCaseFirst(textForId(WaitingForWorkerTextId));
        cancelButton->setText(waiting);
        progressPage->setTitle(waiting);
        // The removal needs the worker's final list, and the plan must outlive it.
        stopThread(thread);
        removeAddedFiles(thread);
        if (IAppMainWindow *window = IAppMainWindow::instance(); window && window->operationQueue())
            window->operationQueue()->clear();
        setRejectEnabled(true);
        // What was done before the cancel took effect is on the disk: the last page says it.
        finishedPage->setTitle(upperCaseFirst(textForId(AdditionCancelledTitleTextId)));
        setCurrentPage(finishedPage, CommonDialogPage::Direct);
    }
}

void AddToLibraryWizard::removeAddedFiles(ProgressThread *thread)
{
    auto *worker = qobject_cast<AddToLibraryWorkerThread *>(thread);
    // The lists are filled by the worker's run(), so they may be read only after it has ended.
    if (!worker || worker->isRunning())
        return;
    const QList<AudioFile *> added = worker->addedFiles;
    IAppMainWindow *window = IAppMainWindow::instance();
    if ((added.isEmpty() && worker->movedFiles.isEmpty()) || !window || !window->operationQueue()
        || !window->selection())
        return;
    // Removal and insertion form one operation: fully added files leave the table, while a moved
    // but unfinished file is exchanged for a clone at its new path.
    auto *operation = new CompoundOperation;
    auto *remove = new ModelRemoveOperation(*window->selection());
    remove->files = added;
    // A file the run moved but could not finish stays listed, at the path where it is now.
    auto *insert = new ModelInsertOperation(*window->selection());
    for (const auto &[file, path] : std::as_const(worker->movedFiles)) {
        AudioFile *moved = NamingTargets::cloneAt(file, path);
        // The program moved it and no write changed it: it is still the file the tags were
        // read from, unless it was changed before.
        const std::optional<FileState> before = file->diskState();
        const std::optional<FileState> now = worker->movedStates.value(path);
        // A missing state on either side counts as changed. If the file was altered after its tags
        // were read, the contents differ and the clone keeps the old state, so the difference from
        // the disk is not covered up.
        if (before && now && now->sameContent(*before))
            moved->setDiskState(now);
        else
            moved->setDiskState(before);
        remove->files.append(file);
        insert->files.append(moved);
    }
    operation->addOperation(remove);
    operation->addOperation(insert);
    window->operationQueue()->apply(operation);
}

void AddToLibraryWizard::stopThread(ProgressThread *thread)
{
    // cancel() only asks the thread to stop. Each wait(20) gives up after 20 ms if the thread
    // still runs, and events are then handled for up to about 20 ms. There is no overall time
    // limit: the loop ends only with the thread.
    thread->progressObject()->cancel();
    // Threads check for cancellation after every file; the window keeps painting meanwhile.
    while (!thread->wait(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
