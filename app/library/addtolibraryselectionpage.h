/*
 * Declares a wizard page that holds a library list and a check box, whose state the wizard queries
 * when the user goes on.
 */
#pragma once

#include "libgui/dialogs/commondialogpage.h"

class LibraryListWidget;
class MusicLibrary;
class QCheckBox;

// The add-to-library wizard's choice of the target library.
class AddToLibrarySelectionPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit AddToLibrarySelectionPage(QWidget *parent = nullptr);

    ValidationResult validate() override;
    MusicLibrary *selectedLibrary() const;
    bool isMakeDefaultChecked() const;

    LibraryListWidget *listWidget;
    QCheckBox *makeDefaultCheckBox;
};
