#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the release types only; the empty entry removes the value.
class ReleaseTypeTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit ReleaseTypeTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
};
