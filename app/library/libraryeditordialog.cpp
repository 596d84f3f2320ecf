/*
 * Assembles the page tree for editing one library and writes the pages back when the dialog is
 * accepted. All the settings pages work on the same library pointer, while the two group nodes
 * only hold child pages. The general page's root folder signal is wired to the renaming and
 * duplicate action pages, so they learn of a new root while it is still being typed and not yet
 * stored.
 */
#include "app/library/libraryeditordialog.h"

#include "app/library/libraryduplicateactionsettingspage.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrenamingsettingspage.h"
#include "app/library/librarytaggingsettingspage.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/icons/icons.h"

LibraryEditorDialog::LibraryEditorDialog(MusicLibrary *library, QWidget *parent, Qt::WindowFlags flags)
    : TreeViewDialog(parent, flags),
      library(library)
{
    setWindowIcon(loadIcon(QStringLiteral("folder")));
    setWindowTitle(upperCaseFirst(textForId(LibraryEditorTitleTextId)));

    auto *general = new LibraryGeneralSettingsPage(library);
    auto *renaming = new CommonDialogNavigationPage();
    renaming->setTitle(upperCaseFirst(textForId(RenamingNavigationTextId)));
    renaming->identifier = QStringLiteral("renamingPage");
    QList<LibraryRenamingSettingsPage *> renamingPages{new LibraryAlbumRenamingSettingsPage(library),
                                                       new LibraryCompilationRenamingSettingsPage(library),
                                                       new LibraryTracksRenamingSettingsPage(library)};
    // The three pages differ in class but share the base slot, so one loop can attach and connect
    // them.
    for (LibraryRenamingSettingsPage *page : std::as_const(renamingPages)) {
        renaming->childPages.append(page);
        connect(general, &LibraryGeneralSettingsPage::rootPathChanged, page,
                &LibraryRenamingSettingsPage::onRootPathChanged);
    }
    auto *duplicates = new CommonDialogNavigationPage();
    duplicates->setTitle(upperCaseFirst(textForId(DuplicatesNavigationTextId)));
    auto *action = new LibraryDuplicateActionSettingsPage(library);
    duplicates->childPages.append(action);
    connect(general, &LibraryGeneralSettingsPage::rootPathChanged, action,
            &LibraryDuplicateActionSettingsPage::onRootPathChanged);
    setPages({general, renaming, new LibraryTaggingSettingsPage(library), duplicates});
}

void LibraryEditorDialog::accept()
{
    // Storing comes before the base class closes the dialog, so the library already holds the new
    // values when the caller sees it accepted.
    storeLibraryPages(pages());
    QDialog::accept();
}
