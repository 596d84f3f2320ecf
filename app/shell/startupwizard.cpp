#include "app/shell/startupwizard.h"

#include <QMessageBox>

#include "app/shell/application.h"
#include "app/shell/startupwizardartworkpage.h"
#include "app/shell/startupwizardquickstartpage.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardsuccesspage.h"
#include "app/shell/startupwizardtextids.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/logviews/logmessagedialog.h"

QIcon StartupWizard::windowIconOnce()
{
    static const QIcon icon = loadIcon(QStringLiteral("right"));
    return icon;
}

StartupWizard::StartupWizard(QWidget *parent, Qt::WindowFlags flags)
    : WizardDialog(parent, flags)
{
    setWindowTitle(upperCaseFirst(textForId(StartupWizardTitleTextId)));
    setWindowIcon(windowIconOnce());
    setMinimumSize(1000, 700);
    createPages();
    setCurrentPage(m_startPage, CommonDialogPage::Direct);
}

void StartupWizard::createPages()
{
    m_startPage = new StartupWizardStartPage();
    m_artworkPage = new StartupWizardArtworkPage();
    // The first music library's pages join here, between artwork and success.
    m_successPage = new StartupWizardSuccessPage();
    m_quickStartPage = new StartupWizardQuickStartPage();
    setPages({m_startPage, m_artworkPage, m_successPage, m_quickStartPage});
}

CommonDialogPage *StartupWizard::previousPage(CommonDialogPage *page)
{
    return WizardDialog::previousPage(page);
}

CommonDialogPage *StartupWizard::nextPage(CommonDialogPage *page)
{
    return WizardDialog::nextPage(page);
}

void StartupWizard::accept()
{
    SettingsStore::setValue(QStringLiteral("firstStart"), QStringLiteral("false"));
    if (m_artworkPage->isInitialized())
        m_artworkPage->storeEditors();
    saveSettings();
    WizardDialog::accept();
}

void StartupWizard::reject()
{
    // Cancelling a running step on the progress page is the base's business.
    if (currentPage() == static_cast<CommonDialogPage *>(progressPage)) {
        WizardDialog::reject();
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, windowTitle(), upperCaseFirst(textForId(StartupWizardCancelQuestionTextId)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    SettingsStore::setValue(QStringLiteral("firstStart"), QStringLiteral("false"));
    saveSettings();
    WizardDialog::reject();
}

void StartupWizard::saveSettings()
{
    BufferedLogger logger;
    try {
        SettingsStore::saveFile(settingsFilePath());
    } catch (const Exception &) {
        Logger::error(StartupWizardSaveFailedTextId);
        showLogMessageDialog(&logger, this);
    }
}
