#pragma once

#include "app/tageditors/linetageditorwidget.h"

class QComboBox;

// For the combo boxes of a locale table (languages, countries, scripts), whose entries carry the
// table code as user data. The code the typed text denotes: the current entry's when the text is
// its name, else the first entry's so named in any case; empty when it names none.
QString localeTableCodeOfInput(const QWidget *input);
// Makes the entry of the code current; none for an empty or unknown code.
void selectLocaleTableCode(QWidget *input, const QString &code);

// A line editor whose input is a combo box of known values; a stored value outside the list
// shows as typed text (where the list is editable) and is written back unchanged. Inside the
// file table, picking an entry from a popup ends the edit as a typed Enter does.
class ComboBoxStringTagEditorWidget : public LineTagEditorWidget
{
    Q_OBJECT
public:
    ComboBoxStringTagEditorWidget(int itemType, int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
    void setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform) override;
    bool isInputEmpty(QWidget *input) const override;
    void writeInput(TagItem *item, QWidget *input) override;

    // The popup's and the completer's activation and the input's changes.
    void connectInput(QComboBox *combo);
    // The first item of the editor's type when the files agree, else null.
    const TagItem *uniformItem(const QList<TagItem *> &items, bool uniform) const;

private Q_SLOTS:
    void onActivated();
};
