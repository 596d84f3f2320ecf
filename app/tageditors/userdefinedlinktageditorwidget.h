#pragma once

#include "app/tageditors/keyvaluestringtageditorwidget.h"

// User-defined link addresses: the description and the link of each item.
class UserDefinedLinkTagEditorWidget : public KeyValueStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit UserDefinedLinkTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QString itemKey(const TagItem *item) const override;
    QString itemValue(const TagItem *item) const override;
    void setItemKey(TagItem *item, const QString &key) override;
    void setItemValue(TagItem *item, const QString &value) override;
};
