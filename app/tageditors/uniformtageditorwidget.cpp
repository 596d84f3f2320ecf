/*
 * Keeps one flag per table row in rowEditing that says whether the row is in editing state.
 * updateGui rebuilds the list by comparing the items of the files in each row, while insertRow and
 * onRowRemoved shift it so that its indexes keep matching the table. isRowModified then answers
 * from that flag, which is how a mixed row is held back from the files. Changes through
 * setRowEditing go by way of toggleRowEditing, which a subclass may override.
 */
#include "app/tageditors/uniformtageditorwidget.h"

#include "libcore/util/commonvariantvalue.h"
#include "libtagging/model/tagitem.h"

UniformTagEditorWidget::UniformTagEditorWidget(int itemType, int mode, QWidget *parent)
    : TagEditorWidget(itemType, mode, parent)
{
}

void UniformTagEditorWidget::setRowEditing(int row, bool editing)
{
    // A row already in the wanted state is left alone, so that markTouched() in toggleRowEditing
    // is not called for nothing.
    if (row >= 0 && row < rowEditing.size() && rowEditing.at(row) != editing)
        toggleRowEditing(row);
}

void UniformTagEditorWidget::updateGui()
{
    TagEditorWidget::updateGui();
    // Cleared after the base call, so that entries insertRow may have added meanwhile do not stay
    // in front of the ones appended below.
    rowEditing.clear();
    for (int row = 0; row < rowCount(); ++row) {
        CommonVariantValue common;
        bool differs = false;
        // A row of thousands of files mostly holds one value, or none, file after file: a
        // value the same as the one before needs no further comparison.
        bool first = true;
        const TagItem *previousItem = nullptr;
        QVariant previous;
        for (AudioFile *file : files()) {
            const TagItem *item = selectedFileItem(file, row);
            // The test of first matters when the first file has no item: its null pointer equals
            // the initial previousItem, yet the missing value must still be added to common once.
            if (!first && item == previousItem)
                continue;
            const QVariant value = item ? comparedValue(item) : QVariant();
            previousItem = item;
            // The types are compared as well because QVariant may call values of different types
            // equal, such as the int 1 and the double 1.0.
            if (!first && value.metaType() == previous.metaType() && value == previous)
                continue;
            first = false;
            previous = value;
            // A true result means disagreement, which settles the row: the remaining files are not
            // looked at.
            if (common.add(value)) {
                differs = true;
                break;
            }
        }
        rowEditing.append(!differs);
    }
}

void UniformTagEditorWidget::insertRow(const TagItem *item, int row)
{
    TagEditorWidget::insertRow(item, row);
    // An inserted row starts in editing state. The index is clamped: with three rows, -1 inserts
    // at 0 and 9 at 3.
    rowEditing.insert(qBound(0, row, int(rowEditing.size())), true);
}

void UniformTagEditorWidget::onRowRemoved(int row)
{
    TagEditorWidget::onRowRemoved(row);
    if (row >= 0 && row < rowEditing.size())
        rowEditing.removeAt(row);
}

bool UniformTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    // The flag holds for the whole row, so the answer is the same for each file; a row out of
    // range counts as not modified.
    Q_UNUSED(file)
    return rowEditing.value(row);
}

void UniformTagEditorWidget::toggleRowEditing(int row)
{
    // Runs before the range check, so the editor is marked as touched even when the row does not
    // exist.
    markTouched();
    if (row >= 0 && row < rowEditing.size())
        rowEditing[row] = !rowEditing.at(row);
}

QVariant UniformTagEditorWidget::comparedValue(const TagItem *item) const
{
    return item->toVariant();
}
