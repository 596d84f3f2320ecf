/*
 * Edits items made of two texts in a two-column table, with one table row for each row of the base
 * class. Inserting, removing or moving a table row emits a signal that is passed on to the base
 * class, which keeps its rows in step. updateGui merges the texts of the files into cells, and
 * writeRow puts the cells back through the item accessors that subclasses supply. An invalid cell
 * marks differing texts and is skipped when writing; a valid empty one is written as an empty
 * text.
 */
#include "app/tageditors/keyvaluestringtageditorwidget.h"

#include <QGridLayout>

#include "libcore/util/commonvariantvalue.h"
#include "libcore/util/variants.h"
#include "libgui/tables/tableeditorwidget.h"
#include "libtagging/model/tagitem.h"

namespace {

// The cell's content: the common text, or none where the files differ.
QVariant commonCell(const QVariantList &values)
{
    CommonVariantValue common;
    for (const QVariant &value : values) {
        if (common.add(value))
            return QVariant();
    }
    // Values that are all unset become a valid empty string, since an invalid cell is reserved for
    // files that differ.
    return isUnsetVariant(common.representative) ? QVariant(QString()) : common.representative;
}

} // namespace

KeyValueStringTagEditorWidget::KeyValueStringTagEditorWidget(int itemType, int mode, QWidget *parent)
    : TagEditorWidget(itemType, mode, parent)
{
    table = new TableEditorWidget(this);
    gridLayout->addWidget(table, 0, 0);
    // The two untitled columns set the table's shape at once; setColumnTitles can name them later.
    table->setColumns({QString(), QString()});
    connect(table, &TableEditorWidget::rowInserted, this, &KeyValueStringTagEditorWidget::onRowInserted);
    connect(table, &TableEditorWidget::rowRemoved, this, &KeyValueStringTagEditorWidget::onTableRowRemoved);
    connect(table, &TableEditorWidget::rowMoved, this, &KeyValueStringTagEditorWidget::onTableRowMoved);
}

void KeyValueStringTagEditorWidget::setColumnTitles(const QPair<QString, QString> &titles)
{
    table->setColumns({titles.first, titles.second});
}

void KeyValueStringTagEditorWidget::onRowInserted(int index)
{
    // The new row starts without an item to copy from.
    insertRow(nullptr, index);
}

void KeyValueStringTagEditorWidget::onTableRowRemoved(int index)
{
    onRowRemoved(index);
}

void KeyValueStringTagEditorWidget::onTableRowMoved(int from, int to)
{
    onRowMoved(from, to);
}

void KeyValueStringTagEditorWidget::updateGui()
{
    TagEditorWidget::updateGui();
    table->setRowCount(rowCount());
    for (int row = 0; row < rowCount(); ++row) {
        QVariantList keys;
        QVariantList values;
        for (AudioFile *file : files()) {
            const TagItem *item = workingItem(file, row);
            // A file without an item in this row contributes an unset value rather than an empty
            // text.
            keys.append(item ? QVariant(itemKey(item)) : QVariant());
            values.append(item ? QVariant(itemValue(item)) : QVariant());
        }
        table->setValue(row, 0, commonCell(keys));
        table->setValue(row, 1, commonCell(values));
    }
    table->resizeColumnsToContents();
}

// A row in which both cells are invalid holds nothing to write, so it counts as unmodified; one
// valid cell is enough to make it modified.
bool KeyValueStringTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    Q_UNUSED(file)
    return table->value(row, 0).isValid() || table->value(row, 1).isValid();
}

bool KeyValueStringTagEditorWidget::isRowEmpty(AudioFile *file, int row) const
{
    Q_UNUSED(file)
    if (row >= table->rowCount())
        return true;
    for (int column = 0; column < 2; ++column) {
        const QVariant cell = table->value(row, column);
        // An invalid cell stands for texts that differ between files, so the row must not be
        // treated as empty and its items dropped.
        if (!cell.isValid() || !cell.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

void KeyValueStringTagEditorWidget::writeRow(TagItem *item, AudioFile *file, int row)
{
    Q_UNUSED(file)
    const QVariant key = table->value(row, 0);
    const QVariant value = table->value(row, 1);
    // Each cell is written on its own: with differing keys and the value "x", a file keeps its key
    // and gets "x".
    if (key.isValid())
        setItemKey(item, key.toString());
    if (value.isValid())
        setItemValue(item, value.toString());
}
