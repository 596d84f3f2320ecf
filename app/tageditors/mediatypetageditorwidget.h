/*
 * Overrides only the creation of the input; loading and writing values stay with the combo box
 * base class.
 */
#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the kinds of medium.
class MediaTypeTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit MediaTypeTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
};
