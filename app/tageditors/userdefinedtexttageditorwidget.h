/*
 * Declares the key and value editor for user-defined text items, which only supplies the access to
 * an item's two strings and leaves the rest to its base class.
 */
#pragma once

#include "app/tageditors/keyvaluestringtageditorwidget.h"

// User-defined texts: the description and the text of each item.
class UserDefinedTextTagEditorWidget : public KeyValueStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit UserDefinedTextTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QString itemKey(const TagItem *item) const override;
    QString itemValue(const TagItem *item) const override;
    void setItemKey(TagItem *item, const QString &key) override;
    void setItemValue(TagItem *item, const QString &value) override;
};
