/*
 * Leads through the set-up pages around one library object, which the library pages edit.
 * nextPage() and previousPage() jump over pages that the user's choices make pointless, and both
 * ask the pages themselves, so no second record of the choices is kept. accept() gathers the
 * values of the pages, stores the library and then writes the settings file. reject() asks first
 * and keeps nothing but the firstStart flag.
 */
#include "app/shell/startupwizard.h"

#include <QMessageBox>

#include "app/library/addnewlibrarypages.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryduplicateactionsettingspage.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrenamingsettingspage.h"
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
    // Nothing registers or stores the library unless the wizard ends with one chosen.
    m_library = new FsMusicLibrary(this);
    // The defaults are set before createPages() hands the library to its settings pages.
    m_library->resetToDefaults();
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
    m_libraryStartPage = new AddNewLibraryStartPage(true);
    m_libraryGeneralPage = new LibraryGeneralSettingsPage(m_library);
    m_libraryConfigPage = new AddNewLibraryConfigPage();
    auto *album = new LibraryAlbumRenamingSettingsPage(m_library);
    // The wizard calls storeToLibrary() only at the end, so until then the library can't tell the
    // later pages which root path was entered. The signal brings it to them directly, here and for
    // the three pages below.
    connect(m_libraryGeneralPage, &LibraryGeneralSettingsPage::rootPathChanged, album,
            &LibraryRenamingSettingsPage::onRootPathChanged);
    auto *compilation = new LibraryCompilationRenamingSettingsPage(m_library);
    connect(m_libraryGeneralPage, &LibraryGeneralSettingsPage::rootPathChanged, compilation,
            &LibraryRenamingSettingsPage::onRootPathChanged);
    auto *tracks = new LibraryTracksRenamingSettingsPage(m_library);
    connect(m_libraryGeneralPage, &LibraryGeneralSettingsPage::rootPathChanged, tracks,
            &LibraryRenamingSettingsPage::onRootPathChanged);
    auto *duplicates = new LibraryDuplicateActionSettingsPage(m_library);
    connect(m_libraryGeneralPage, &LibraryGeneralSettingsPage::rootPathChanged, duplicates,
            &LibraryDuplicateActionSettingsPage::onRootPathChanged);
    // The page that says the set-up is done is the last, where OK is shown.
    m_quickStartPage = new StartupWizardQuickStartPage();
    m_successPage = new StartupWizardSuccessPage();
    // A page's place decides when it is seen: those between m_libraryConfigPage and
    // m_quickStartPage are left out with default settings, and those after m_libraryStartPage as
    // well when the library is skipped.
    setPages({m_startPage, m_artworkPage, m_libraryStartPage, m_libraryGeneralPage, m_libraryConfigPage,
              album, compilation, tracks, duplicates, m_quickStartPage, m_successPage});
}

CommonDialogPage *StartupWizard::previousPage(CommonDialogPage *page)
{
    // Mirrors nextPage(), so that going back leads to the page the user came from. The skip is
    // tested first, because the configuration page may still hold a choice from an earlier visit,
    // made before the user went back and skipped the library.
    if (page == m_quickStartPage) {
        if (m_libraryStartPage->isSkipLibrarySelected())
            return m_libraryStartPage;
        if (m_libraryConfigPage->useDefaultSettings())
            return m_libraryConfigPage;
    }
    return WizardDialog::previousPage(page);
}

CommonDialogPage *StartupWizard::nextPage(CommonDialogPage *page)
{
    // Skipping the library leads from the third page to the tenth, and default settings lead from
    // the fifth to the tenth. Other steps are left to the base.
    if (page == m_libraryStartPage && m_libraryStartPage->isSkipLibrarySelected())
        return m_quickStartPage;
    if (page == m_libraryConfigPage && m_libraryConfigPage->useDefaultSettings())
        return m_quickStartPage;
    return WizardDialog::nextPage(page);
}

void StartupWizard::storeLibrary()
{
    // A wizard that ends before the library page was opened has no choice to read, and is treated
    // like a skipped library.
    if (!m_libraryStartPage->isInitialized() || m_libraryStartPage->isSkipLibrarySelected())
        return;
    // With default settings only the general page counts. Values entered on the renaming or
    // duplicates pages before the user went back and chose the defaults are dropped.
    if (m_libraryConfigPage->isInitialized() && m_libraryConfigPage->useDefaultSettings()) {
        if (m_libraryGeneralPage->isInitialized())
            m_libraryGeneralPage->storeToLibrary();
    } else {
        // Pages the user never reached leave the library's defaults in place.
        for (CommonDialogPage *page : pages()) {
            // The cast gives null for pages that edit no library, such as the start page, and the
            // loop passes over them.
            auto *editor = qobject_cast<LibraryEditorDialogPage *>(page);
            if (editor && editor->isInitialized())
                editor->storeToLibrary();
        }
    }
    m_library->store();
}

void StartupWizard::accept()
{
    // Whatever is to reach the settings file has to be set before saveSettings() below.
    SettingsStore::setValue(QStringLiteral("firstStart"), QStringLiteral("false"));
    if (m_artworkPage->isInitialized())
        m_artworkPage->storeEditors();
    storeLibrary();
    // A failed write is shown but not passed on, so the wizard closes all the same.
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
    // Neither storeEditors() nor storeLibrary() runs here, so what was entered on the pages is
    // dropped.
    SettingsStore::setValue(QStringLiteral("firstStart"), QStringLiteral("false"));
    saveSettings();
    WizardDialog::reject();
}

void StartupWizard::saveSettings()
{
    // Created before the save, so that it is there for messages logged during the save and in the
    // handler.
    BufferedLogger logger;
    try {
        SettingsStore::saveFile(settingsFilePath());
    } catch (const Exception &) {
        Logger::error(StartupWizardSaveFailedTextId);
        showLogMessageDialog(&logger, this);
    }
}
