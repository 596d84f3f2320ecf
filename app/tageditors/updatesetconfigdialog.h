#pragma once

#include "libgui/dialogs/commondialog.h"

class UpdateSetListSettingEditorWidget;

enum UpdateSetConfigDialogTextId : quint32 {
    UpdateSetConfigTitleTextId = 4152228235u,
    UpdateSetConfigInfoTextId = 4073427162u,
    UpdateSetsNotSavedTextId = 2758372103u,
};

// Manages the stored update sets. OK stores the list and saves the settings file; when
// saving fails the dialog says why and stays open.
class UpdateSetConfigDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit UpdateSetConfigDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QSize sizeHint() const override;
    ValidationResult validate() override;

    UpdateSetListSettingEditorWidget *listEditorWidget() const { return listEditor; }

public Q_SLOTS:
    void accept() override;

private:
    UpdateSetListSettingEditorWidget *listEditor;
};
