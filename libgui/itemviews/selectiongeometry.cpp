/*
 * Measures, moves and rebuilds item selections as sets of grid cells. To merge cells, a bit grid
 * is laid over their bounding rectangle, the cells are marked in it, and it is read back as
 * rectangles that do not overlap; normalizeSelection() and selectionFromCells() both work this
 * way. Functions that join several ranges take the model and parent from the first one, so the
 * ranges must belong to the same parent. The grid's memory grows with the bounding area, not with
 * the number of selected cells.
 */
#include "libgui/itemviews/selectiongeometry.h"

#include <QAbstractItemModel>

#include <vector>

int selectionCellCount(const QItemSelection &selection)
{
    int count = 0;
    for (const QItemSelectionRange &range : selection)
        count += range.width() * range.height();
    return count;
}

QRect selectionBoundingRect(const QItemSelection &selection)
{
    // Without this the extreme start values below would be returned as a nonsensical rectangle.
    if (selection.isEmpty())
        return QRect();
    int top = INT_MAX, left = INT_MAX, bottom = INT_MIN, right = INT_MIN;
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    // The corner constructor counts both corners in: columns 1 to 3 give a width of 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QModelIndex firstSelectedCell(const QItemSelection &selection)
{
    QModelIndex first;
    for (const QItemSelectionRange &range : selection) {
        // A range's top left corner is its first cell in row order, so comparing the corners is
        // enough.
        const QModelIndex corner = range.topLeft();
        if (!first.isValid() || corner.row() < first.row()
            || (corner.row() == first.row() && corner.column() < first.column()))
            first = corner;
    }
    return first;
}

bool isRectangularSelection(const QItemSelection &selection)
{
    if (selection.isEmpty())
        return false;
    const QRect bounds = selectionBoundingRect(selection);
    // Equal numbers mean that the bounding rectangle has no holes, provided the ranges do not
    // overlap. Two full rows of two cells give 4 = 2 * 2; three cells in an L shape give 3 against
    // 4.
    return selectionCellCount(selection) == bounds.width() * bounds.height();
}

QRect selectionRangeBounds(const QItemSelectionRange &range)
{
    return QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
}

QItemSelection selectionFromRect(const QAbstractItemModel *model, const QRect &rect,
                                 const QModelIndex &parent)
{
    QItemSelection result;
    if (!model)
        return result;
    // A corner for which the model returns no valid index makes the range invalid.
    result.append(QItemSelectionRange(model->index(rect.top(), rect.left(), parent),
                                      model->index(rect.bottom(), rect.right(), parent)));
    return result;
}

QItemSelection offsetSelectionRanges(const QItemSelection &selection, int top, int left, int bottom,
                                     int right)
{
    QItemSelection result;
    for (const QItemSelectionRange &range : selection) {
        const QAbstractItemModel *model = range.model();
        if (!model)
            continue;
        // Model and parent are read per range, so ranges under different parents stay under their
        // own.
        const QModelIndex parent = range.topLeft().parent();
        // Separate offsets per side let a range change its size as well as move: with a bottom
        // offset of 1 and the others 0, rows 2 to 3 become rows 2 to 4.
        result.append(
            QItemSelectionRange(model->index(range.top() + top, range.left() + left, parent),
                                model->index(range.bottom() + bottom, range.right() + right, parent)));
    }
    return result;
}

QItemSelection offsetSelection(const QItemSelection &selection, const QPoint &offset)
{
    // Opposite sides get the same offset, which keeps the size; x moves columns and y moves rows.
    return offsetSelectionRanges(selection, offset.y(), offset.x(), offset.y(), offset.x());
}

QItemSelection boundingSelection(const QItemSelection &selection)
{
    // A single range is its own bounding rectangle, and without a model no new indexes could be
    // made.
    if (selection.size() <= 1 || !selection.first().model())
        return selection;
    return selectionFromRect(selection.first().model(), selectionBoundingRect(selection),
                             selection.first().topLeft().parent());
}

namespace {

// The set cells of a bit grid over the bounds, row-major, as rectangles: each starts at the
// next set cell and grows right and down in turn while a whole column or row is set.
class CellGrid
{
public:
    // The sides are widened to size_t before multiplying, so a large area does not overflow int.
    explicit CellGrid(const QRect &bounds)
        : m_bounds(bounds),
          m_bits(size_t(bounds.width()) * size_t(bounds.height()), false)
    {
    }

    // Takes model coordinates and makes them relative to the bounds, without checking that they
    // lie inside. Marking a cell twice has no further effect, which is how overlaps and duplicates
    // vanish.
    void set(int row, int column) { bit(row - m_bounds.top(), column - m_bounds.left()) = true; }

    // Uses the grid up: bits are cleared as their cells go into a rectangle, so no cell lands in
    // two of them and a second call would return an empty selection.
    QItemSelection rectangles(const QAbstractItemModel *model, const QModelIndex &parent)
    {
        const int width = m_bounds.width();
        const int height = m_bounds.height();
        QItemSelection result;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                if (!bit(row, column))
                    continue;
                bit(row, column) = false;
                int right = column;
                int bottom = row;
                bool canGrowRight = true;
                bool canGrowDown = true;
                bool tryRight = true;
                // A direction that fails once stays closed, because later growth only adds cells
                // to the line it would need. A full block of 2 rows and 3 columns grows right to
                // column 1, down to row 1, right to column 2, then fails both ways and ends as one
                // rectangle. In an L of (0,0), (0,1) and (1,0), row 0 becomes one rectangle and
                // (1,0) another.
                while (canGrowRight || canGrowDown) {
                    if (tryRight && canGrowRight) {
                        const int next = right + 1;
                        bool full = next < width;
                        // Testing full first keeps the scan from running past the last column,
                        // where the index would reach into the following row.
                        for (int r = row; full && r <= bottom; ++r)
                            full = bit(r, next);
                        if (full) {
                            // Bits are cleared only after the whole column has proved to be set,
                            // so a failed attempt leaves its cells for later rectangles.
                            for (int r = row; r <= bottom; ++r)
                                bit(r, next) = false;
                            right = next;
                        } else {
                            canGrowRight = false;
                        }
                    } else if (!tryRight && canGrowDown) {
                        const int next = bottom + 1;
                        bool full = next < height;
                        for (int c = column; full && c <= right; ++c)
                            full = bit(next, c);
                        if (full) {
                            for (int c = column; c <= right; ++c)
                                bit(next, c) = false;
                            bottom = next;
                        } else {
                            canGrowDown = false;
                        }
                    }
                    tryRight = !tryRight;
                }
                result.append(QItemSelectionRange(
                    model->index(m_bounds.top() + row, m_bounds.left() + column, parent),
                    model->index(m_bounds.top() + bottom, m_bounds.left() + right, parent)));
            }
        }
        return result;
    }

private:
    // The returned object is a proxy for one packed bit, and assigning to it changes the grid.
    std::vector<bool>::reference bit(int row, int column)
    {
        return m_bits[size_t(row) * size_t(m_bounds.width()) + size_t(column)];
    }

    QRect m_bounds;
    std::vector<bool> m_bits;
};

} // namespace

QItemSelection normalizeSelection(const QItemSelection &selection)
{
    if (selection.size() <= 1 || !selection.first().model())
        return selection;
    CellGrid grid(selectionBoundingRect(selection));
    // Going through the grid removes overlaps, so the result's cell count is the true number of
    // selected cells.
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column)
                grid.set(row, column);
        }
    }
    return grid.rectangles(selection.first().model(), selection.first().topLeft().parent());
}

QItemSelection selectionFromCells(const QAbstractItemModel *model, const QList<QPoint> &cells,
                                  const QModelIndex &parent)
{
    if (!model || cells.isEmpty())
        return QItemSelection();
    // The grid needs its bounds before a cell can be marked, hence two passes over the cells.
    int top = INT_MAX, left = INT_MAX, bottom = INT_MIN, right = INT_MIN;
    for (const QPoint &cell : cells) {
        top = std::min(top, cell.y());
        left = std::min(left, cell.x());
        bottom = std::max(bottom, cell.y());
        right = std::max(right, cell.x());
    }
    CellGrid grid(QRect(QPoint(left, top), QPoint(right, bottom)));
    for (const QPoint &cell : cells)
        grid.set(cell.y(), cell.x());
    return grid.rectangles(model, parent);
}

QItemSelection selectionFromIndexes(const QModelIndexList &indexes)
{
    // A plain append does not merge, so there is one range per index until normalizeSelection()
    // joins them; a lone index comes back as it is.
    QItemSelection selection;
    for (const QModelIndex &index : indexes)
        selection.append(QItemSelectionRange(index));
    return normalizeSelection(selection);
}
