/*
 * Shows cell by cell what a tag update would change under the update set chosen beside the table.
 * setOperation takes the operation and lists its files, setupGui builds rows, columns and the
 * first choice of fields, and updateGui fills the cells, again after each change of the set or of
 * the preview choices. Row r stands for files[r] and column c + 1 for columns[c], as column 0
 * holds the file names. Previewing does not narrow the operation; applyUpdateSet does.
 */
#include "app/dialogs/taggingpreviewwidget.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/taggingpreviewtablewidget.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/model/datatypevalues.h"
#include "app/operations/modelupdateoperation.h"
#include "app/settings/updatesetselectorwidget.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

// Inclusive: setupGui goes through categories 0 to 18, and a type in a higher one would get no
// column.
constexpr int LastCategory = 18;

QTableWidgetItem *fileItem(AudioFile *file)
{
    // Loaded at the first call and then shared by all rows.
    static const QIcon icon = loadIcon(QStringLiteral("audioFile"));
    return new QTableWidgetItem(icon, visibleName(QFileInfo(withoutTrailingSlash(file->filePath())).fileName()));
}

// The mode the update set merges the data type by. The default set changes every field and
// keeps the larger images, as restricting the operation to it does.
int mergeModeOf(const UpdateSet &set, const ModelDataType &dataType)
{
    if (set.id == UpdateSet::DefaultSetId) {
        return dataType == ModelDataType(TagItemType::Artwork) ? MergeMode::MergeLargerImage
                                                               : MergeMode::MergeReplace;
    }
    // A type the set does not list is not merged.
    return set.dataTypes.value(dataType, MergeMode::MergeNone);
}

} // namespace

QList<AudioFile *> previewFilesOf(ModelUpdateOperation *operation)
{
    const auto &byFile = operation->selection().dataTypesByFile();
    QList<AudioFile *> result(byFile.keyBegin(), byFile.keyEnd());
    std::sort(result.begin(), result.end(), [](AudioFile *a, AudioFile *b) {
        // Different paths can compare as equal by locale; the plain comparison then decides, so
        // the row order is definite.
        const int order = QString::localeAwareCompare(a->filePath(), b->filePath());
        return order != 0 ? order < 0 : a->filePath() < b->filePath();
    });
    return result;
}

TaggingPreviewWidget::TaggingPreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *setBox = new QGroupBox(upperCaseFirst(textForId(TaggingPreviewUpdateSetTextId)));
    auto *setLayout = new QVBoxLayout(setBox);
    updateSetSelector = new UpdateSetSelectorWidget(ModelDataTypeTreeView::MergeModeBoxes,
                                                    DataTypeModel::NonTextualItemTypes);
    setLayout->addWidget(updateSetSelector);
    layout->addWidget(setBox);
    previewTable = new TaggingPreviewTableWidget;
    layout->addWidget(previewTable, 1);

    connect(updateSetSelector, &UpdateSetSelectorWidget::selectionChanged, this,
            &TaggingPreviewWidget::updateGui);
    connect(previewTable, &TaggingPreviewTableWidget::previewChanged, this, &TaggingPreviewWidget::updateGui);
}

void TaggingPreviewWidget::setOperation(ModelUpdateOperation *newOperation)
{
    // Only the pointer is kept, so the operation must live as long as it is previewed. After null
    // the table keeps its content, while updateGui and applyUpdateSet do nothing.
    operation = newOperation;
    if (!operation)
        return;
    files = previewFilesOf(operation);
    setupGui();
}

void TaggingPreviewWidget::applyUpdateSet()
{
    // Changes the operation itself, so it belongs after the user's last choice and not in a
    // refresh.
    if (operation)
        operation->restrictToUpdateSet(updateSetSelector->updateSet());
}

void TaggingPreviewWidget::setupGui()
{
    if (!operation)
        return;
    const AudioFileSelection changed = operation->changedCells();
    QList<ModelDataType> changedTypes = changed.filesByDataType().keys();
    std::sort(changedTypes.begin(), changedTypes.end());
    QSet<ModelDataType> shown(changedTypes.cbegin(), changedTypes.cend());
    // The types of category 0 get a column even if no file changes them.
    for (int type : TagItem::typesOfCategory(0))
        shown.insert(ModelDataType(ModelDataType::CategoryTagItem, type));
    // The columns follow the order of the categories and not that of changedTypes. A changed type
    // found in none of the categories gets no column.
    columns.clear();
    for (int category = 0; category <= LastCategory; ++category) {
        for (int type : TagItem::typesOfCategory(category)) {
            if (shown.contains(ModelDataType(ModelDataType::CategoryTagItem, type)))
                columns.append(ModelDataType(ModelDataType::CategoryTagItem, type));
        }
    }

    ExtTableWidget *table = previewTable->table;
    // Drops the old items, so updateGui makes new ones for the new columns.
    table->clear();
    table->setRowCount(int(files.size()));
    table->setColumnCount(int(columns.size()) + 1);
    QStringList labels{upperCaseFirst(textForId(TaggingPreviewFileColumnTextId))};
    for (const ModelDataType &dataType : std::as_const(columns))
        labels.append(upperCaseFirst(dataTypeDisplayName(dataType)));
    table->setHorizontalHeaderLabels(labels);
    for (int row = 0; row < files.size(); ++row)
        table->setItem(row, 0, fileItem(files.at(row)));

    {
        // Every changed field starts chosen in the custom selection.
        const QSignalBlocker blocker(updateSetSelector);
        // The types must be there before all are selected. Blocking the selector's signals keeps
        // this from running updateGui early; it is called once below.
        updateSetSelector->setDataTypes(changedTypes);
        updateSetSelector->onSelectAllButtonClicked();
    }
    updateGui();
}

void TaggingPreviewWidget::updateGui()
{
    if (!operation)
        return;
    const AudioFileSelection changed = operation->changedCells();
    const UpdateSet set = updateSetSelector->updateSet();
    const QBrush brush = modifiedCellBrush();
    const bool showNew = previewTable->showNewButton->isChecked();
    const bool highlight = previewTable->highlightBox->isChecked();
    ExtTableWidget *table = previewTable->table;
    const auto &copies = operation->tagCopies();
    for (int row = 0; row < files.size(); ++row) {
        AudioFile *file = files.at(row);
        const bool hasCopy = copies.contains(file);
        for (int column = 0; column < columns.size(); ++column) {
            const ModelDataType &dataType = columns.at(column);
            const int mode = mergeModeOf(set, dataType);
            // A cell counts as changed only if the operation changes it, the set covers its type
            // and the merge in this mode really alters the items. A type left out of a custom set
            // therefore shows its current value without highlight.
            bool isChanged = false;
            if (changed.contains(file, dataType)
                && (set.id == UpdateSet::DefaultSetId || set.dataTypes.contains(dataType)))
                isChanged = operation->mergeChangesItems(file, dataType, mode);

            QVariant value;
            if (dataType.isTagItem()) {
                QList<TagItem *> items;
                // A file with a copy is read from the operation, merged or as the snapshot had it;
                // one without is read from its own tag, which may be null.
                if (hasCopy) {
                    items = isChanged && showNew ? operation->mergedItems(file, dataType.id, mode)
                                                 : operation->snapshotItems(file, dataType.id);
                } else if (const AudioTag *tag = file->combinedTag()) {
                    items = tag->items(dataType.id);
                }
                // Only the first item of a type is shown. Without one, value stays invalid and
                // blanks the cell, along with any text from an earlier refresh.
                if (!items.isEmpty() && items.first())
                    value = tagItemValue(*items.first(), Qt::DisplayRole);
            }

            QTableWidgetItem *item = table->item(row, column + 1);
            // Items are made at the first fill and reused later; the table owns them once they are
            // set.
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column + 1, item);
            }
            item->setData(Qt::DisplayRole, value);
            // The invalid variant is needed to take away a highlight left from an earlier refresh,
            // since the items are reused.
            item->setData(Qt::BackgroundRole, isChanged && highlight ? QVariant(brush) : QVariant());
        }
    }
    fitViewColumnsToContents(table);
}
