/*
 * Declares the editor page for a library's retagging choice, with the ids of the texts it shows.
 */
#pragma once

#include "app/library/libraryeditordialogpage.h"

class QCheckBox;

enum LibraryTaggingPageTextId : quint32 {
    LibraryTaggingTitleTextId = 0x29dd7b0eu,
    RetagFilesTextId = 0xc8828bc0u,
    RetagFilesDescriptionTextId = 0xd33e69e6u,
    RetagNoteTextId = 0x10d59dd2u,
};

// Whether files placed into the library get their tags rewritten.
class LibraryTaggingSettingsPage : public LibraryEditorDialogPage
{
    Q_OBJECT
public:
    explicit LibraryTaggingSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);

    void setupGui() override;
    void loadFromLibrary() override;
    void storeToLibrary() override;
    ValidationResult validate() override;

    // Null until setupGui() creates it; the section's widget is its parent and deletes it.
    QCheckBox *retagCheckBox = nullptr;
};
