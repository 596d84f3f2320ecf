#pragma once

#include "libgui/dialogs/commondialogpage.h"

// The end of the set-up.
class StartupWizardSuccessPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit StartupWizardSuccessPage(QWidget *parent = nullptr);
};
