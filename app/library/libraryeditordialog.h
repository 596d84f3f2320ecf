#pragma once

#include "libgui/dialogs/treeviewdialog.h"

class MusicLibrary;

enum LibraryEditorDialogTextId : quint32 {
    LibraryEditorTitleTextId = 0x427a6c9bu,
    RenamingNavigationTextId = 0x228ddb01u,
    DuplicatesNavigationTextId = 0x5c9baa06u,
};

// Every user-editable setting of one library, page by page. The caller keeps the library
// and stores it when the dialog was accepted; pages that were never shown write nothing.
class LibraryEditorDialog : public TreeViewDialog
{
    Q_OBJECT
public:
    explicit LibraryEditorDialog(MusicLibrary *library, QWidget *parent = nullptr,
                                 Qt::WindowFlags flags = {});

    MusicLibrary *library;

public Q_SLOTS:
    void accept() override;
};
