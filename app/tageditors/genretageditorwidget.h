#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the ID3v1 genre names in sorted order; other genres can be typed.
class GenreTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit GenreTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
};
