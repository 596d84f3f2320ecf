/*
 * Builds and loads a library page once, on its first initialize(), and later writes initialised
 * pages back by walking the page tree.
 */
#include "app/library/libraryeditordialogpage.h"

LibraryEditorDialogPage::LibraryEditorDialogPage(MusicLibrary *library, QWidget *parent)
    : CommonDialogLayoutPage(parent),
      library(library)
{
}

bool LibraryEditorDialogPage::isInitialized()
{
    return initialized;
}

void LibraryEditorDialogPage::initialize()
{
    if (initialized)
        return;
    // Set first, so that the signals of the widgets being filled reach an initialised page.
    initialized = true;
    setupGui();
    loadFromLibrary();
}

void storeLibraryPages(const QList<CommonDialogPage *> &pages)
{
    for (CommonDialogPage *page : pages) {
        auto *libraryPage = qobject_cast<LibraryEditorDialogPage *>(page);
        // A page that was never initialised has no widgets to read from, but its child pages are
        // still visited.
        if (libraryPage && libraryPage->isInitialized())
            libraryPage->storeToLibrary();
        storeLibraryPages(page->childPages);
    }
}
