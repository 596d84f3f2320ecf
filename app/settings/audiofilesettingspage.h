#pragma once

#include "libgui/dialogs/commondialogsettingspage.h"

// Trimming of separators in produced names and the suffixes of related files.
class AudioFileSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AudioFileSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};
