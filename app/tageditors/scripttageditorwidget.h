#pragma once

#include "app/tageditors/comboboxstringtageditorwidget.h"

// Offers the script table's names; the item takes the whole table row of the chosen entry, and a text that
// names no entry counts as empty.
class ScriptTagEditorWidget : public ComboBoxStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit ScriptTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
    void setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform) override;
    bool isInputEmpty(QWidget *input) const override;
    void writeInput(TagItem *item, QWidget *input) override;
};
