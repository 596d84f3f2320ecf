#pragma once

#include "app/tageditors/multilinestringtageditorwidget.h"

// Comments, with their description and language as details (not inside the file table).
class CommentTagEditorWidget : public MultiLineStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit CommentTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QList<int> detailFields() const override;
    QVariant detailValue(const TagItem *item, int field) const override;
    void setDetailValue(TagItem *item, int field, const QVariant &value) override;
    bool isItemChanged(const TagItem *entry, const TagItem *existing) const override;
};
