#pragma once

#include "libgui/dialogs/commondialogpage.h"

class MusicLibrary;

// A page that edits part of one library record. It builds and fills its widgets the first
// time it is shown and writes them back only when its host asks; it never touches the
// settings store (the host stores the library). Hosts: the library editor dialog and the
// wizards that create a library.
class LibraryEditorDialogPage : public CommonDialogLayoutPage
{
    Q_OBJECT
public:
    explicit LibraryEditorDialogPage(MusicLibrary *library, QWidget *parent = nullptr);

    bool isInitialized() override;
    void initialize() override;

    virtual void setupGui() = 0;
    virtual void loadFromLibrary() = 0;
    virtual void storeToLibrary() = 0;

    bool initialized = false;
    MusicLibrary *library;
};

// What every host does on accept: every page that was shown writes its values.
void storeLibraryPages(const QList<CommonDialogPage *> &pages);
