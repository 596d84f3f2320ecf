#pragma once

#include "libgui/dialogs/commondialogpage.h"

class AddToLibraryWizard;
class LogMessageWidget;

// The log of an addition, its summary shown even when it is only information.
class AddToLibraryFinishedPage : public CommonDialogPage
{
    Q_OBJECT
public:
    AddToLibraryFinishedPage(AddToLibraryWizard *wizard, QWidget *parent = nullptr);

    void updatePage(CommonDialogPage::UpdateReason reason) override;

    AddToLibraryWizard *wizard;
    LogMessageWidget *logWidget;
};
