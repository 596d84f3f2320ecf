#pragma once

#include "libgui/dialogs/commondialogpage.h"

class QGridLayout;

// The welcome page: the application's icon, its name and what the wizard does.
class StartupWizardStartPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit StartupWizardStartPage(QWidget *parent = nullptr);
};

// Gives the free rows and columns around the content in row 1 equal stretch, so the
// content sits centred.
void centreGridContent(QGridLayout *grid);
