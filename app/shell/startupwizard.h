#pragma once

#include <QIcon>

#include "libgui/dialogs/wizarddialog.h"

class AddNewLibraryConfigPage;
class AddNewLibraryStartPage;
class FsMusicLibrary;
class LibraryGeneralSettingsPage;
class StartupWizardArtworkPage;
class StartupWizardQuickStartPage;
class StartupWizardStartPage;
class StartupWizardSuccessPage;

// The wizard of the first start: welcome, artwork downloads, the first music library (or
// skipping it), the first steps and the end of the set-up. Finishing it or confirming its
// cancellation turns "firstStart" off and saves the settings file, so it opens by itself only
// once.
class StartupWizard : public WizardDialog
{
    Q_OBJECT
public:
    explicit StartupWizard(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    CommonDialogPage *previousPage(CommonDialogPage *page) override;
    CommonDialogPage *nextPage(CommonDialogPage *page) override;

    // Writes the settings file; a failure is shown with the writer's own error.
    void saveSettings();

    StartupWizardStartPage *startPage() const { return m_startPage; }
    StartupWizardArtworkPage *artworkPage() const { return m_artworkPage; }
    AddNewLibraryStartPage *libraryStartPage() const { return m_libraryStartPage; }
    LibraryGeneralSettingsPage *libraryGeneralPage() const { return m_libraryGeneralPage; }
    AddNewLibraryConfigPage *libraryConfigPage() const { return m_libraryConfigPage; }
    FsMusicLibrary *library() const { return m_library; }
    StartupWizardSuccessPage *successPage() const { return m_successPage; }
    StartupWizardQuickStartPage *quickStartPage() const { return m_quickStartPage; }

    static QIcon windowIconOnce();

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    void createPages();
    // Registers the library with the values of the pages that were shown; nothing when
    // the set-up was skipped.
    void storeLibrary();

    StartupWizardStartPage *m_startPage = nullptr;
    StartupWizardArtworkPage *m_artworkPage = nullptr;
    AddNewLibraryStartPage *m_libraryStartPage = nullptr;
    LibraryGeneralSettingsPage *m_libraryGeneralPage = nullptr;
    AddNewLibraryConfigPage *m_libraryConfigPage = nullptr;
    FsMusicLibrary *m_library = nullptr;
    StartupWizardSuccessPage *m_successPage = nullptr;
    StartupWizardQuickStartPage *m_quickStartPage = nullptr;
};
