#pragma once

#include "libgui/dialogs/commondialog.h"

class ExtLineEdit;
class ModelDataTypeTreeView;
class UpdateSet;

enum UpdateSetEditorDialogTextId : quint32 {
    UpdateSetEditorTitleTextId = 1678692933u,
    UpdateSetNameLabelTextId = 786811957u,
    UpdateSetDataTypesLabelTextId = 1795991777u,
    UpdateSetNameMissingTextId = 2923537107u,
    UpdateSetNoDataTypeTextId = 2970623799u,
};

// Edits one update set in place: its name and its data types, each with its merge mode.
// The set changes only on OK; its id is left alone.
class UpdateSetEditorDialog : public CommonDialog
{
    Q_OBJECT
public:
    // The set stays the caller's and must outlive the dialog.
    explicit UpdateSetEditorDialog(UpdateSet *set, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QSize sizeHint() const override;
    ValidationResult validate() override;

    ExtLineEdit *nameEditor() const { return nameEdit; }
    ModelDataTypeTreeView *dataTypeTreeView() const { return dataTypeTree; }

public Q_SLOTS:
    void accept() override;

private:
    UpdateSet *editedSet;
    ExtLineEdit *nameEdit;
    ModelDataTypeTreeView *dataTypeTree;
};
