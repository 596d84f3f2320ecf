#pragma once

#include "libgui/dialogs/commondialog.h"

class LibraryListSettingEditorWidget;

enum LibraryConfigDialogTextId : quint32 {
    LibraryConfigTitleTextId = 0x590caae0u,
    LibraryConfigCloseTextId = 0x308f19fbu,
    LibraryConfigNoteTextId = 0x3cb4b594u,
};

// All music libraries in one window; every change is stored by the list editor at once, so
// the single button only closes the window.
class LibraryConfigDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit LibraryConfigDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QSize sizeHint() const override;
    ValidationResult validate() override;

    LibraryListSettingEditorWidget *listEditor;
};
