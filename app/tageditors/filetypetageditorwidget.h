/*
 * Declares a combo box editor that differs from its base in the tag type it is bound to and the
 * suggestions it offers.
 */
#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the codec names.
class FileTypeTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit FileTypeTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
};
