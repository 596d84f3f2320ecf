#pragma once

#include "app/library/addtolibrarypreviewresult.h"
#include "app/library/musiclibrary.h"
#include "libgui/dialogs/wizarddialog.h"

class AddToLibraryDuplicatePage;
class AddToLibraryFinishedPage;
class AddToLibraryPreviewPage;
class AddToLibrarySelectionPage;
class MusicLibraryProcessingData;
class ProgressThread;

enum AddToLibraryWizardTextId : quint32 {
    MoveToLibraryTitleTextId = 4046855177u,
    CopyToLibraryTitleTextId = 3706593198u,
    CreatingPreviewTextId = 0x3102553au,
    RunQuestionTextId = 0x82dc37f9u, // [file count]
    RunQuestionOneTextId =
        0x4C59F897u, // the same for one: "add the %1 selected audio file to the library now? It leaves the file list and the undo history is cleared."
    AddingFilesTextId = 0xd307aac0u,    // [file count]
    AddingFilesOneTextId = 0x20A34D9Au, // the same for one: "adding %1 audio file to the library"
    WaitingForWorkerTextId = 0x5abaa58eu,
    DefaultLibraryNotSavedTextId = 0x4dafee10u,
    SelectLibraryTitleTextId = 0xf6a547b4u,
    MakeDefaultLibraryTextId = 0x2efd87e4u,
    AdditionFinishedTitleTextId = 0xe81fcaa2u,
    CreateFirstLibraryQuestionTextId = 1499499425u,
    DeletionNoteTextId = 0xcac9521du,          // [file count, file names]
    DeletionNoteOneTextId = 0xb105db46u,       // the same for one: [file count, file name]
    DeletionNoteCountOnlyTextId = 0x5d510212u, // [file count], for more files than are named
    NoTrashNoteTextId = 0xc8d9a490u,           // [file count, file names, native duplicates folder, reason]
    NoTrashNoteOneTextId = 0xfea48712u,        // the same for one: [file count, file name, folder, reason]
    NoTrashNoteCountOnlyTextId = 0x2940395bu,  // [file count, native duplicates folder, reason]
    SetAsideNoteTextId = 2014134775u,          // [file count, file names, native duplicates folder]
    SetAsideNoteOneTextId = 3521649890u,       // the same for one: [file count, file name, folder]
    SetAsideNoteCountOnlyTextId = 3630254069u, // [file count, native duplicates folder]
    AdditionPartlyDoneTitleTextId = 0x427fdcddu,
    AdditionFailedTitleTextId = 0x1bb54ed3u,
    AdditionCancelledTitleTextId = 2016841211u,
};

// Moves or copies the audio files of the main window's selection into a music library: it
// chooses the library, plans the addition in a worker thread, shows the plan and the
// duplicates, carries the plan out in another worker thread and then takes the processed
// files out of the file table and clears the undo history.
class AddToLibraryWizard : public WizardDialog
{
    Q_OBJECT
public:
    AddToLibraryWizard(bool move, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~AddToLibraryWizard() override;

    // What the move and copy commands run: when no library exists, asks whether to create one
    // and creates it with the new-library wizard; then runs this wizard modally over the main
    // window's selection. Returns the wizard's result; Rejected when no library was created.
    static int execFor(bool move, QWidget *parent);

    QSize sizeHint() const override;
    void showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason) override;
    bool isFirstPage(CommonDialogPage *page) override;
    bool isLastPage(CommonDialogPage *page) override;
    CommonDialogPage *previousPage(CommonDialogPage *page) override;
    CommonDialogPage *nextPage(CommonDialogPage *page) override;

    // The proven second copies the plan deletes ('/' paths): those the trash of their disk
    // takes, and those set aside for want of one, with the reason of the first.
    struct PlannedTrash {
        QStringList trashed;
        QStringList setAside;
        QString reason;
    };
    PlannedTrash plannedTrash() const;
    // What running the plan deletes as duplicates and which of those no trash takes, and what
    // it puts into the duplicates folder, naming the files when they are few; empty when it
    // does neither.
    QString deletionNote() const;
    static constexpr int NamedDeletionsMax = 5;

    // Replaces the plan; the wizard becomes the new one's parent.
    void setProcessingData(MusicLibraryProcessingData *data);

    bool libraryChoiceNeeded = false;
    bool moveFiles = true;
    MusicLibrary *library = nullptr;
    MusicLibraryProcessingData *processingData = nullptr;
    AddToLibraryPreviewResult previewResult;
    LibraryAddOptions addOptions;

    AddToLibrarySelectionPage *selectionPage;
    AddToLibraryPreviewPage *previewPage;
    AddToLibraryDuplicatePage *duplicatePage;
    AddToLibraryFinishedPage *finishedPage;

public Q_SLOTS:
    void onProgressCompleted();
    void onProgressCanceled();
    void accept() override;

private:
    void createPages();
    void startPreview();
    void removeAddedFiles(ProgressThread *worker);
    // Cancels the thread and waits, the events processed, until it has stopped.
    void stopThread(ProgressThread *thread);
};
