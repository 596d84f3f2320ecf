/*
 * Presents the wrapped audio file model sorted, while passing the rest of its interface through.
 * Indexes and selections that callers hand in are mapped to the source before it sees them, and
 * selections coming back are mapped into the sorted order. Operations and column changes go
 * straight to the source, whose signals are passed on from here. Whole selections are converted by
 * files or by merged cells, because mapping them index by index gets slow with thousands of rows.
 */
#include "app/model/audiofileproxymodel.h"

#include <QMap>

#include "libgui/itemviews/selectiongeometry.h"

AudioFileProxyModel::AudioFileProxyModel(IAudioFileModel *source, QObject *parent)
    : ExtSortFilterProxyModel(parent),
      m_source(source)
{
    setSourceModel(source->itemModel());
    // Rows are ordered by the SortValueRole values, not by the display texts; strings among them
    // compare by locale.
    setSortRole(SortValueRole);
    setSortLocaleAware(true);
    QAbstractItemModel *model = source->itemModel();
    // The signals are connected by name because QAbstractItemModel doesn't declare them. A
    // misspelt or renamed signal still compiles and shows up only as a warning at run time.
    connect(model, SIGNAL(modelChanged()), this, SIGNAL(modelChanged()));
    connect(model, SIGNAL(selectionChanged(QItemSelection)), this, SLOT(onSelectionChanged(QItemSelection)));
    connect(model, SIGNAL(selectionUpdated()), this, SIGNAL(selectionUpdated()));
}

QVariant AudioFileProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows are numbered by their place in the sorted table, so section 0 reads 1 whichever file is
    // there, and the numbers stay put when sorting moves the files.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString::number(section + 1);
    return ExtSortFilterProxyModel::headerData(section, orientation, role);
}

void AudioFileProxyModel::sort(int column, Qt::SortOrder order)
{
    ExtSortFilterProxyModel::sort(column, order);
    // Sorting changes which file is in which row, so listeners are told as for a change of the
    // model.
    Q_EMIT modelChanged();
}

void AudioFileProxyModel::onSelectionChanged(const QItemSelection &selection)
{
    // The source reports its own rows, which mean other files here once the table is sorted.
    Q_EMIT selectionChanged(mergedFromSource(selection));
}

QItemSelection AudioFileProxyModel::mergedFromSource(const QItemSelection &selection) const
{
    // Cell by cell into this order and merged into rectangles once: mapSelectionFromSource
    // makes a range of two persistent indexes for every cell, which after an update of a
    // column over thousands of rows costs more than the update's own signals.
    // Rows and columns are mapped apart, each once: sorting moves rows only, and the whole
    // rows of thousands of added files made one mapping per cell.
    QList<QPoint> cells;
    for (const QItemSelectionRange &range : selection) {
        const QAbstractItemModel *model = range.model();
        // A range of another model can't be mapped by this one and is left out.
        if (!model || model != sourceModel() || !range.isValid())
            continue;
        QList<int> columns;
        int mappedColumn = -1;
        for (int column = range.left(); column <= range.right(); ++column) {
            const QModelIndex index = mapFromSource(model->index(range.top(), column, range.parent()));
            columns.append(index.isValid() ? index.column() : -1);
            if (index.isValid() && mappedColumn < 0)
                mappedColumn = column;
        }
        if (mappedColumn < 0)
            continue;
        // One mapping for each row is enough, as the columns are known by now. If source rows 4
        // and 5 are shown at 9 and 2, columns 1 and 2 give the points (1,9), (2,9), (1,2) and
        // (2,2), with the column as x and the row as y.
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex index = mapFromSource(model->index(row, mappedColumn, range.parent()));
            if (!index.isValid())
                continue;
            for (const int column : std::as_const(columns)) {
                if (column >= 0)
                    cells.append(QPoint(column, index.row()));
            }
        }
    }
    return selectionFromCells(this, cells);
}

QList<ModelDataType> AudioFileProxyModel::dataTypes() const
{
    return m_source->dataTypes();
}

void AudioFileProxyModel::setDataTypes(const QList<ModelDataType> &dataTypes)
{
    m_source->setDataTypes(dataTypes);
}

void AudioFileProxyModel::applyInsertOperation(ModelInsertOperation *operation, int mode)
{
    // The source makes the change; this model follows through the signals connected in the
    // constructor.
    m_source->applyInsertOperation(operation, mode);
}

void AudioFileProxyModel::applyUpdateOperation(ModelUpdateOperation *operation, int mode)
{
    m_source->applyUpdateOperation(operation, mode);
}

void AudioFileProxyModel::applyRemoveOperation(ModelRemoveOperation *operation, int mode)
{
    m_source->applyRemoveOperation(operation, mode);
}

AudioFileModelData *AudioFileProxyModel::modelData() const
{
    return m_source->modelData();
}

// The files come in the order shown, so position n in the list is row n of the sorted table.
QList<AudioFile *> AudioFileProxyModel::audioFiles() const
{
    QList<AudioFile *> files;
    const int rows = rowCount();
    files.reserve(rows);
    for (int row = 0; row < rows; ++row)
        files.append(m_source->audioFile(mapToSource(index(row, 0))));
    return files;
}

AudioFile *AudioFileProxyModel::audioFile(const QModelIndex &index) const
{
    // The index has to be one of this model, here and in the methods below that take one; the
    // source understands only its own.
    return m_source->audioFile(mapToSource(index));
}

ModelDataType AudioFileProxyModel::dataType(const QModelIndex &index) const
{
    return m_source->dataType(mapToSource(index));
}

MimeDataEntry *AudioFileProxyModel::createMimeDataEntry(const QModelIndex &index, QObject *parent) const
{
    return m_source->createMimeDataEntry(mapToSource(index), parent);
}

bool AudioFileProxyModel::isEditable(const QModelIndex &index) const
{
    return m_source->isEditable(mapToSource(index));
}

AudioFileSelection AudioFileProxyModel::cellSelection(const QItemSelection &selection)
{
    // Row by row to the wrapped model's files: mapSelectionToSource makes a range of two
    // persistent indexes for each row of a sorted table. The rows of ranges over the same
    // columns go in together, so that they share one set of data types.
    AudioFileSelection result(this);
    // Types are picked by column position, so column n has to show type n of this list.
    const QList<ModelDataType> types = dataTypes();
    const int rows = rowCount();
    QMap<std::pair<int, int>, QList<AudioFile *>> rowsByColumns;
    for (const QItemSelectionRange &range : normalizeSelection(selection)) {
        if (range.model() != this)
            continue;
        const QRect r = selectionRangeBounds(range);
        // A range that reaches past the rows or data types is skipped whole, not clipped.
        if (r.top() < 0 || r.left() < 0 || r.bottom() >= rows || r.right() >= types.size())
            continue;
        // The key is the first column and the number of columns. Ranges over rows 0 to 1 and row
        // 5, both in columns 2 to 3, share the key {2, 2}: their three files are inserted once,
        // with types.mid(2, 2).
        QList<AudioFile *> &files = rowsByColumns[{r.left(), r.width()}];
        for (int row = r.top(); row <= r.bottom(); ++row) {
            if (AudioFile *file = m_source->audioFile(mapToSource(index(row, 0))))
                files.append(file);
        }
    }
    for (auto it = rowsByColumns.cbegin(); it != rowsByColumns.cend(); ++it)
        result.insert(it.value(), types.mid(it.key().first, it.key().second));
    return result;
}

QItemSelection AudioFileProxyModel::itemSelection(const AudioFileSelection &selection) const
{
    // The source builds the selection from files in its own rows, so it needs mapping into the
    // sorted order.
    return mergedFromSource(m_source->itemSelection(selection));
}

void AudioFileProxyModel::setHighlightedCells(int kind, const QItemSelection &selection)
{
    // This selection comes in the sorted order and is mapped back before the source gets it.
    m_source->setHighlightedCells(kind, normalizeSelection(mapSelectionToSource(selection)));
}

void AudioFileProxyModel::highlightCells(int kind, const AudioFileSelection &cells)
{
    // No mapping here: itemSelection of the source already returns source indexes, which is what
    // its setHighlightedCells takes.
    m_source->setHighlightedCells(kind, m_source->itemSelection(cells));
}
