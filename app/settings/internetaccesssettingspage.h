#pragma once

#include "libgui/dialogs/commondialogsettingspage.h"

class BooleanSettingEditorWidget;

// Whether the program may go online at all, and the version check at start.
class InternetAccessSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit InternetAccessSettingsPage(QWidget *parent = nullptr);

    // The check box as shown, stored or not; false before the page was set up.
    bool isInternetAccessChecked();

    BooleanSettingEditorWidget *internetAccessEditor = nullptr;
    BooleanSettingEditorWidget *versionCheckEditor = nullptr;

protected:
    void setupGui() override;

private Q_SLOTS:
    void updateGui();
};
