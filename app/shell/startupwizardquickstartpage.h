#pragma once

#include "libgui/dialogs/commondialogpage.h"

class QLabel;

// The first steps: the three commands that load files.
class StartupWizardQuickStartPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit StartupWizardQuickStartPage(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};
