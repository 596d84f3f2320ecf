#pragma once

#include <QList>

#include "app/webservice/servicecallthread.h"
#include "libgui/dialogs/wizarddialog.h"

class AudioFile;
class DbTaggerAssignmentPage;
class DbTaggerImagePreviewPage;
class DbTaggerImageSelectionPage;
class DbTaggerInputPage;
class DbTaggerNoResultPage;
class DbTaggerPreviewPage;
class DbTaggerSelectionPage;
class DbTaggerTooManyResultsPage;

// Looks one album up in the metadata service by hand and turns the chosen release (album
// mode) or the chosen images (artwork mode) into one tag change of the files selected in the
// main window, handed to the undo queue on OK. The opener runs exec() and deletes it.
class DbTaggerWizard : public WizardDialog
{
    Q_OBJECT
public:
    enum Mode : int {
        AlbumMode = 0,
        ArtworkMode = 1,
    };

    explicit DbTaggerWizard(int mode, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~DbTaggerWizard() override;

    QSize sizeHint() const override;
    bool isLastPage(CommonDialogPage *page) override;
    bool isDeadEndPage(CommonDialogPage *page) override;
    CommonDialogPage *previousPage(CommonDialogPage *page) override;
    CommonDialogPage *nextPage(CommonDialogPage *page) override;

    // Runs one exchange with the service in a worker under a progress dialog with Cancel, so
    // that the wizard keeps answering while it waits. True when it succeeded; otherwise
    // errorMessage gets why (empty after a cancel). After a cancel the worker goes on until its
    // request is aborted, so the exchange must own what it uses (a shared pointer to the call).
    bool runServiceCall(const ServiceCallThread::Exchange &exchange, QString *errorMessage);

    // The files with selected cells when the wizard was made, by path; not owned.
    QList<AudioFile *> audioFiles;
    const int mode;
    DbTaggerInputPage *inputPage = nullptr;
    DbTaggerNoResultPage *noResultPage = nullptr;
    DbTaggerTooManyResultsPage *tooManyResultsPage = nullptr;
    DbTaggerSelectionPage *selectionPage = nullptr;
    DbTaggerImageSelectionPage *imageSelectionPage = nullptr;
    DbTaggerAssignmentPage *assignmentPage = nullptr;
    DbTaggerPreviewPage *previewPage = nullptr;
    DbTaggerImagePreviewPage *imagePreviewPage = nullptr;
    CommonDialogPage *lastContentPage = nullptr;

public Q_SLOTS:
    void accept() override;
    // Cancel (or Escape) while a search runs goes back to the input page with the words
    // typed; closing the window closes the wizard at once. Either way the search is told to
    // stop and left to end on its own (it may wait for the service up to its time-out), and
    // whatever it finds is dropped with it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void onProgressCompleted();
    void onProgressCanceled();
    void onProgressFailed();
    void onCurrentPageChanged(CommonDialogPage *currentPage);

private:
    enum class ServerCheck { Reached, Unreachable, Canceled };

    void createPages();
    ServerCheck checkServer();
    CommonDialogPage *createPreview();
    void abandonLookup();

    bool m_closing = false;
};
