#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the release statuses only; the empty entry removes the value.
class ReleaseStatusTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit ReleaseStatusTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
};
