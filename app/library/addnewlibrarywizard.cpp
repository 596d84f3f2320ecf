/*
 * Guides the user through creating a library and then stores it. One library object, reset to
 * defaults, is handed to every settings page, and what the pages hold reaches it only in accept().
 * The choice on the config page steers both navigation and storing: with the template settings the
 * renaming and duplicate pages are passed over and their values are not stored. createLibrary()
 * runs the dialog, stores the accepted library and then saves the settings file, in that order.
 */
#include "app/library/addnewlibrarywizard.h"

#include <QMessageBox>

#include "app/library/addnewlibrarypages.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryduplicateactionsettingspage.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrenamingsettingspage.h"
#include "app/services/iappmainwindow.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

AddNewLibraryWizard::AddNewLibraryWizard(QWidget *parent, Qt::WindowFlags flags)
    : WizardDialog(parent, flags)
{
    // The wizard is the parent, so a library still owned by it is deleted along with it. The
    // defaults are set before the settings pages receive the library.
    library = new FsMusicLibrary(this);
    library->resetToDefaults();
    setWindowTitle(upperCaseFirst(textForId(NewLibraryWizardTitleTextId)));
    setWindowIcon(loadIcon(QStringLiteral("folder")));
    startPage = new AddNewLibraryStartPage(false);
    generalPage = new LibraryGeneralSettingsPage(library);
    configPage = new AddNewLibraryConfigPage();
    albumPage = new LibraryAlbumRenamingSettingsPage(library);
    compilationPage = new LibraryCompilationRenamingSettingsPage(library);
    tracksPage = new LibraryTracksRenamingSettingsPage(library);
    duplicateActionPage = new LibraryDuplicateActionSettingsPage(library);
    finishPage = new AddNewLibraryFinishPage();
    // The root path is edited on the general page, while these later pages need it as well; the
    // signal passes each change on before anything is stored in the library.
    connect(generalPage, &LibraryGeneralSettingsPage::rootPathChanged, duplicateActionPage,
            &LibraryDuplicateActionSettingsPage::onRootPathChanged);
    for (LibraryRenamingSettingsPage *page :
         std::initializer_list<LibraryRenamingSettingsPage *>{albumPage, compilationPage, tracksPage})
        connect(generalPage, &LibraryGeneralSettingsPage::rootPathChanged, page,
                &LibraryRenamingSettingsPage::onRootPathChanged);
    setPages({startPage, generalPage, configPage, albumPage, compilationPage, tracksPage, duplicateActionPage,
              finishPage});
    setCurrentPage(startPage, CommonDialogPage::Direct);
}

CommonDialogPage *AddNewLibraryWizard::nextPage(CommonDialogPage *page)
{
    // Template settings lead from the config page straight to the finish page, past the four pages
    // in between.
    if (page == configPage && configPage->useDefaultSettings())
        return finishPage;
    return WizardDialog::nextPage(page);
}

CommonDialogPage *AddNewLibraryWizard::previousPage(CommonDialogPage *page)
{
    // Mirrors the jump in nextPage(); without it, going back from the finish page would land on
    // the duplicate page that was passed over.
    if (page == finishPage && configPage->useDefaultSettings())
        return configPage;
    return WizardDialog::previousPage(page);
}

void AddNewLibraryWizard::accept()
{
    // The default button is checked from the start, so its state counts as a choice only once the
    // config page is initialized. In that case only the general page is stored, even if the user
    // had visited the later pages before going back to choose the template.
    if (configPage->isInitialized() && configPage->useDefaultSettings()) {
        if (generalPage->isInitialized())
            generalPage->storeToLibrary();
    } else {
        storeLibraryPages(pages());
    }
    QDialog::accept();
}

void AddNewLibraryWizard::reject()
{
    const QString question = upperCaseFirst(textForId(NewLibraryCloseQuestionTextId));
    IAppMainWindow *window = IAppMainWindow::instance();
    // Without a main window the wizard asks through its own message box. Any answer but Yes leaves
    // the dialog open.
    const QMessageBox::StandardButton answer = window
        ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        : QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        WizardDialog::reject();
}

FsMusicLibrary *AddNewLibraryWizard::createLibrary(QWidget *parent)
{
    AddNewLibraryWizard wizard(parent);
    if (wizard.exec() != QDialog::Accepted)
        return nullptr;
    FsMusicLibrary *library = wizard.library;
    IAppMainWindow *window = IAppMainWindow::instance();
    // Declared ahead of the try block so that it is already there when the handler logs the error
    // and passes it to the window.
    BufferedLogger logger;
    try {
        library->store();
        // Without a main window there is no settings path: the library is stored and returned, but
        // no file is written here.
        if (window)
            SettingsStore::saveFile(window->settingsFilePath());
    } catch (const Exception &) {
        // The library stays registered and is written with the next save of the settings;
        // the user learns that it is not on disk yet, and the command ends here.
        Logger::error(NewLibraryNotSavedTextId);
        if (window)
            window->showLogMessages(&logger);
        // Callers get null here as well as after a cancel, so null alone does not mean that
        // nothing was stored.
        return nullptr;
    }
    return library;
}
