/*
 * Builds an editor page with a single check box that mirrors MusicLibrary::retagFiles. setupGui()
 * has to run first, because loading and storing dereference the check box it creates.
 */
#include "app/library/librarytaggingsettingspage.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/library/libraryrenamingsettingspage.h"
#include "app/library/musiclibrary.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

LibraryTaggingSettingsPage::LibraryTaggingSettingsPage(MusicLibrary *library, QWidget *parent)
    : LibraryEditorDialogPage(library, parent)
{
    setTitle(upperCaseFirst(textForId(LibraryTaggingTitleTextId)));
}

void LibraryTaggingSettingsPage::setupGui()
{
    auto *widget = new QWidget();
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    retagCheckBox = new QCheckBox(upperCaseFirst(textForId(RetagFilesTextId)), widget);
    layout->addWidget(retagCheckBox);
    addSection(widget, upperCaseFirst(textForId(RetagFilesTextId)),
               upperCaseFirst(textForId(RetagFilesDescriptionTextId)));
    // The stretch takes the spare height, which keeps the section at the top of the page.
    pageLayout->addStretch(1);
}

void LibraryTaggingSettingsPage::loadFromLibrary()
{
    retagCheckBox->setChecked(library->retagFiles);
}

void LibraryTaggingSettingsPage::storeToLibrary()
{
    library->retagFiles = retagCheckBox->isChecked();
}

ValidationResult LibraryTaggingSettingsPage::validate()
{
    ValidationResult result;
    // An id of -1 marks a library that was never stored, so only one that already has a number
    // gets this note. Both notes are of the Info level.
    if (library->id != -1)
        result.messages.append(
            ValidationMessage(Info, upperCaseFirst(textForId(ExistingLibraryPatternNoteTextId))));
    result.messages.append(ValidationMessage(Info, upperCaseFirst(textForId(RetagNoteTextId))));
    return result;
}
