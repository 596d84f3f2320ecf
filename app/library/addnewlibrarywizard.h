#pragma once

#include "libgui/dialogs/wizarddialog.h"

class AddNewLibraryConfigPage;
class AddNewLibraryFinishPage;
class AddNewLibraryStartPage;
class FsMusicLibrary;
class LibraryAlbumRenamingSettingsPage;
class LibraryCompilationRenamingSettingsPage;
class LibraryDuplicateActionSettingsPage;
class LibraryGeneralSettingsPage;
class LibraryTracksRenamingSettingsPage;

// Creates a folder library from the template settings or page by page. The caller registers
// the library after an accept (MusicLibrary::store) and saves the settings file; a rejected
// wizard takes its library with it.
class AddNewLibraryWizard : public WizardDialog
{
    Q_OBJECT
public:
    explicit AddNewLibraryWizard(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    CommonDialogPage *previousPage(CommonDialogPage *page) override;
    CommonDialogPage *nextPage(CommonDialogPage *page) override;

    // Runs the wizard over the parent and, when accepted, registers its library and saves
    // the settings file. The new library, or null when the user cancelled.
    static FsMusicLibrary *createLibrary(QWidget *parent);

    FsMusicLibrary *library;
    AddNewLibraryStartPage *startPage;
    LibraryGeneralSettingsPage *generalPage;
    AddNewLibraryConfigPage *configPage;
    LibraryAlbumRenamingSettingsPage *albumPage;
    LibraryCompilationRenamingSettingsPage *compilationPage;
    LibraryTracksRenamingSettingsPage *tracksPage;
    LibraryDuplicateActionSettingsPage *duplicateActionPage;
    AddNewLibraryFinishPage *finishPage;

public Q_SLOTS:
    void accept() override;
    void reject() override;
};
