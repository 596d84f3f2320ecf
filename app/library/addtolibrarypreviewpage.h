#pragma once

#include "libgui/dialogs/commondialogpage.h"

class AddToLibraryWizard;
class FileSystemPreviewWidget;
class QCheckBox;
class QGroupBox;
class QLabel;

enum AddToLibraryPreviewTextId : quint32 {
    PreviewOptionsNotSavedTextId = 0x61a45953u,
    PreviewLibraryGroupTextId = 0x52d759d1u,
    PreviewOptionsGroupTextId = 0x950b196fu,
    PreviewTreeGroupTextId = 0xb3210e42u,
    DuplicatesFoundTextId = 0x83d5da4fu,
    RelatedFilesOptionTextId = 0xd78b7e91u,
    RemoveEmptyFoldersOptionTextId = 0xe37ee2c9u,
    HighlightNewPathsTextId = 3301327056u,
    ReviewDuplicatesTextId = 0x8780aef6u,
    MissingTagsWarningTextId = 0x9d9c8bdfu,    // [file count]
    MissingTagsWarningOneTextId = 0x456A1D44u, // the same for one: [file count]
    // Where those files go, for the warning.
    UntaggedToRootTextId = 0x3763b6c7u,
    UntaggedToFolderTextId = 0x6e2aaad7u,  // [native folder below the root]
    UntaggedToFoldersTextId = 0x45801740u, // [folder count]
    UntaggedFoldersRemovedTextId = 0x00b67003u,
    UntaggedFoldersRemovedOneTextId = 0xe875b8f8u,
    IdentifyUntaggedFirstTextId = 0x9deda5c6u,    // [the automatic tagger's name]
    IdentifyUntaggedFirstOneTextId = 0xb5a442d4u, // the same for one: [the automatic tagger's name]
    LibraryNameLabelTextId = 0x5f74acb1u,
    LibraryRootLabelTextId = 1587332890u,
    ChangeLibraryLinkTextId = 0xf20c3334u,
    ChangeNamingLinkTextId = 0x783d1831u,
    RootNotFolderTextId = 0xf5fccc30u, // [native root folder, native file in its place]
};

// The plan of an addition before it runs: the target library with links to change it or
// its naming patterns (each change plans again at once), the run's options, the library's
// folder tree after the addition with the new paths coloured, and the offer to review the
// duplicates found.
class AddToLibraryPreviewPage : public CommonDialogPage
{
    Q_OBJECT
public:
    AddToLibraryPreviewPage(AddToLibraryWizard *wizard, QWidget *parent = nullptr);

    ValidationResult validate() override;
    void updatePage(CommonDialogPage::UpdateReason reason) override;

    bool reviewDuplicates() const;
    // Remembers the two options in the settings and saves the settings file.
    void storeOptions();
    // Plans again for the wizard's library under a progress dialog; false when cancelled.
    bool recreatePreview();

    AddToLibraryWizard *wizard;
    QLabel *libraryLabel;
    QCheckBox *relatedFilesCheckBox;
    QCheckBox *removeEmptyFoldersCheckBox;
    QCheckBox *highlightCheckBox;
    FileSystemPreviewWidget *previewWidget;
    QGroupBox *duplicatesGroupBox;
    QCheckBox *reviewDuplicatesCheckBox;
    int missingTagCount = 0;
    // The missing-tag warning: how many files, where they go, what happens to their folders
    // and what to do first; empty when every file has the tags its name is made of.
    QString missingTagWarning() const;
    // Where the library's root folder, or a folder above it, is a file: nothing can go there.
    QString rootNotFolderWarning() const;

public Q_SLOTS:
    void updateGui();
    void onLibraryLabelLinkActivated(const QString &link);

private:
    void createGui();
    void chooseLibrary();
    void editNamingPatterns();
};
