#pragma once

#include <QPair>
#include <QString>

#include "app/tageditors/tageditorwidget.h"

class TableEditorWidget;

enum KeyValueTagEditorTextId : quint32 {
    KeyColumnTextId = 1108716508u, // "description"
    LinkColumnTextId = 3702845383u,
    TextColumnTextId = 1241876381u, // shared: "text"
};

// Every item of a multi-value type whose items are two texts, one table row per item:
// column 0 the key, column 1 the value. A cell left empty because the files differ keeps
// each file's own text; rows are added, removed and moved for every file at once.
class KeyValueStringTagEditorWidget : public TagEditorWidget
{
    Q_OBJECT
public:
    KeyValueStringTagEditorWidget(int itemType, int mode, QWidget *parent = nullptr);

    void setColumnTitles(const QPair<QString, QString> &titles);
    TableEditorWidget *tableEditor() const { return table; }

private Q_SLOTS:
    void onRowInserted(int index);
    void onTableRowRemoved(int index);
    void onTableRowMoved(int from, int to);

protected:
    void updateGui() override;
    bool isRowModified(AudioFile *file, int row) const override;
    bool isRowEmpty(AudioFile *file, int row) const override;
    void writeRow(TagItem *item, AudioFile *file, int row) override;

    virtual QString itemKey(const TagItem *item) const = 0;
    virtual QString itemValue(const TagItem *item) const = 0;
    virtual void setItemKey(TagItem *item, const QString &key) = 0;
    virtual void setItemValue(TagItem *item, const QString &value) = 0;

private:
    TableEditorWidget *table = nullptr;
};
