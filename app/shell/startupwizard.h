#pragma once

#include <QIcon>

#include "libgui/dialogs/wizarddialog.h"

class StartupWizardArtworkPage;
class StartupWizardQuickStartPage;
class StartupWizardStartPage;
class StartupWizardSuccessPage;

// The wizard of the first start: welcome, artwork downloads, the end of the set-up and the
// first steps. Finishing it or confirming its cancellation turns "firstStart" off and saves
// the settings file, so it opens by itself only once.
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
    StartupWizardSuccessPage *successPage() const { return m_successPage; }
    StartupWizardQuickStartPage *quickStartPage() const { return m_quickStartPage; }

    static QIcon windowIconOnce();

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    void createPages();

    StartupWizardStartPage *m_startPage = nullptr;
    StartupWizardArtworkPage *m_artworkPage = nullptr;
    StartupWizardSuccessPage *m_successPage = nullptr;
    StartupWizardQuickStartPage *m_quickStartPage = nullptr;
};
