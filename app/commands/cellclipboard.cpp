/*
 * Copies a rectangular block of table cells to the system clipboard as a grid of entries, and lays
 * such a grid, or a single value, back onto selected cells. Pasting first settles the target
 * cells, then changes working tags through one ModelUpdateOperation, and hands that to the
 * operation queue at the very end. Copy and paste both number the grid row by row, so their index
 * formulas must stay in step.
 */
#include "app/commands/cellclipboard.h"

#include <QApplication>
#include <QClipboard>

#include "app/commands/commandstextids.h"
#include "app/model/extmimedata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/mimedataentry.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

void copySelectedCells()
{
    AppMainWindow *window = AppMainWindow::instance();
    const QItemSelection selection = window->tableView()->normalizedSelection();
    // Checked before the clipboard is touched, so a scattered selection leaves the old content
    // there.
    if (!isRectangularSelection(selection))
        throw Exception(NotRectangularTextId);
    const QRect rect = selectionBoundingRect(selection);
    IAudioFileModel *model = window->model();
    QAbstractItemModel *items = model->itemModel();
    auto *root = new MimeDataEntry(rect.height(), rect.width());
    for (int r = rect.top(); r <= rect.bottom(); ++r) {
        for (int c = rect.left(); c <= rect.right(); ++c) {
            // Entries are numbered from the block's top left corner: in a block 3 columns wide,
            // the third cell of the second row gets 1 * 3 + 2 = 5.
            root->setEntry((r - rect.top()) * rect.width() + (c - rect.left()),
                           model->createMimeDataEntry(items->index(r, c), nullptr));
        }
    }
    QApplication::clipboard()->setMimeData(new ExtMimeData(root), QClipboard::Clipboard);
}

namespace {

bool changesArtwork(const AudioFileSelection &cells)
{
    const auto &byType = cells.filesByDataType();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        if (it.key().isTagItem() && it.key().id == TagItemType::Artwork && !it.value().isEmpty())
            return true;
    }
    return false;
}

} // namespace

void pasteClipboardCells()
{
    AppMainWindow *window = AppMainWindow::instance();
    QObject scratch;
    ExtMimeData *data = clipboardMimeData(&scratch);
    if (!data || !data->entry())
        throw Exception(NothingToPasteTextId);
    const MimeDataEntry *root = data->entry();
    // A value outside a grid has 0 rows and columns; counting it as 1 by 1 keeps the remainders
    // below from dividing by zero.
    const int gridRows = qMax(1, root->rows());
    const int gridColumns = qMax(1, root->columns());
    const bool single = gridRows == 1 && gridColumns == 1;

    IAudioFileModel *model = window->model();
    QAbstractItemModel *items = model->itemModel();
    QItemSelection selection = window->tableView()->normalizedSelection();
    if (isRectangularSelection(selection)) {
        QRect rect = selectionBoundingRect(selection);
        // Grows the block to at least the grid's size, but not past the table's last row: 3 grid
        // rows pasted at row 8 of a table with rows 0 to 9 reach for row 10 and stop at 9.
        rect.setBottom(qMin(qMax(rect.bottom(), rect.top() + gridRows - 1), items->rowCount() - 1));
        rect.setRight(qMin(qMax(rect.right(), rect.left() + gridColumns - 1), items->columnCount() - 1));
        // A smaller grid repeats down and across the block, the last repetition cut off where
        // the block ends; at the table's end only the grid rows that fit are used.
        selection = selectionFromRect(items, rect);
    } else if (!single) {
        throw Exception(GridOnScatteredCellsTextId);
    }

    // Taken from the enlarged selection, since the operation and the failure count below must
    // cover the added cells too.
    const AudioFileSelection cells = model->cellSelection(selection);
    auto *operation = new ModelUpdateOperation(cells, &scratch);
    QList<ModelDataType> failed;
    const auto fail = [&failed](const ModelDataType &dataType) {
        if (!failed.contains(dataType))
            failed.append(dataType);
    };
    for (const QItemSelectionRange &range : std::as_const(selection)) {
        int k = 0;
        for (int r = range.top(); r <= range.bottom(); ++r, ++k) {
            for (int c = range.left(); c <= range.right(); ++c) {
                const QModelIndex index = items->index(r, c);
                const ModelDataType dataType = model->dataType(index);
                if (!dataType.isTagItem()) {
                    fail(dataType);
                    continue;
                }
                AudioTag *tag = operation->workingTag(model->audioFile(index));
                if (!tag) {
                    fail(dataType);
                    continue;
                }
                const MimeDataEntry *source = root;
                if (root->rows() > 0 || root->columns() > 0) {
                    // With 2 grid rows over 5 selected rows, k runs from 0 to 4 and takes grid
                    // rows 0, 1, 0, 1, 0. In a scattered selection the grid is 1 by 1, so both
                    // remainders are 0.
                    source = root->entry(root->columns() * (k % gridRows) + (c - range.left()) % gridColumns);
                    // An empty slot in the grid clears the field instead of leaving it as it is.
                    if (!source) {
                        tag->removeItems(dataType.id);
                        continue;
                    }
                }
                try {
                    tag->setItems(dataType.id, source->createTagItems(dataType.id, &scratch));
                } catch (const Exception &) {
                    fail(dataType);
                }
            }
        }
    }
    // Failures are counted by data type, not by cell: of three selected types two may fail and the
    // paste still goes on, but when all three fail it ends before the queue gets anything.
    if (failed.size() >= qsizetype(cells.filesByDataType().size()))
        throw Exception(NoColumnTakesValuesTextId);
    // A cell that could not take its value keeps its old one. No warning when the artwork
    // changed: an image pasted over whole rows is meant for the artwork column alone.
    if (!failed.isEmpty() && !changesArtwork(operation->changedCells())) {
        QStringList names;
        for (const ModelDataType &dataType : std::as_const(failed))
            names.append(upperCaseFirst(dataTypeDisplayName(dataType)));
        Logger::warning(ColumnsFailedTextId, {names.join(QStringLiteral(", "))});
    }
    operation->setDescription(textForId(PasteDescriptionTextId));
    operation->selectChangedCells = true;
    window->operationQueue()->apply(operation);
}
