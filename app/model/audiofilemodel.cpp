/*
 * Presents the store's displayed files as a flat table and turns model operations into changes of
 * that store. Reads go from an index to a file and a data type, which the store answers, while the
 * highlight colours come from a set of cell keys kept here per kind. The store's signals drive the
 * resets: one arrives before the displayed files change and one after, and the two must come as a
 * pair. Operations pass a store check first, then change the store, and then announce the new
 * selection and the change. Conversions between selections and files look rows up in the files
 * displayed at that moment, so they have to run after the store has changed.
 */
#include "app/model/audiofilemodel.h"

#include <QBrush>
#include <QMap>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

#include "app/model/audiofilemodeldata.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libgui/editing/tageditorregistry.h"
#include "libgui/itemviews/colors.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libtagging/model/audiotag.h"

namespace {

// The row fills the upper 32 bits and the column the lower 32: row 2, column 3 gives
// 0x0000000200000003. Casting the column to quint32 first keeps a negative value from spreading
// its sign bits over the row.
quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// Reverses cellKey. The column comes out as x and the row as y, the order in which the points for
// selectionFromCells are built throughout.
QPoint cellPoint(quint64 key)
{
    return QPoint(int(quint32(key)), int(quint32(key >> 32)));
}

} // namespace

AudioFileModel::AudioFileModel(AudioFileModelData *modelData, QObject *parent)
    : QAbstractTableModel(parent),
      m_modelData(modelData)
{
    // The store is neither owned nor deleted here, so it has to outlive the use of this model. The
    // first two signals bracket a model reset; the third leaves rows and columns in place and only
    // refreshes cells.
    connect(m_modelData, &AudioFileModelData::displayedFilesAboutToBeChanged, this,
            &AudioFileModel::onDisplayedFilesAboutToBeChanged);
    connect(m_modelData, &AudioFileModelData::displayedFilesChanged, this,
            &AudioFileModel::onDisplayedFilesChanged);
    connect(m_modelData, &AudioFileModelData::audioFilesRewritten, this,
            &AudioFileModel::onAudioFilesRewritten);
}

AudioFileModel::~AudioFileModel() = default;

int AudioFileModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children: below a valid parent the count must be 0, or views would take the
    // cells for branches of a tree.
    return parent.isValid() ? 0 : int(m_modelData->displayedFileCount());
}

int AudioFileModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_dataTypes.size());
}

QVariant AudioFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_dataTypes.size())
        return QVariant();
    return upperCaseFirst(dataTypeDisplayName(m_dataTypes.at(section)));
}

Qt::ItemFlags AudioFileModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // This flag depends on the column alone. Whether a particular cell can be edited in place is
    // decided by isEditable, which starts from this flag and narrows it.
    if (index.column() < m_dataTypes.size() && m_dataTypes.at(index.column()).isTagItem())
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant AudioFileModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    if (role == Qt::BackgroundRole)
        return background(index);
    // The text colour is set only where a highlight lies behind it, chosen to contrast with the
    // blended colour. For other cells an invalid value leaves the view its default.
    if (role == Qt::ForegroundRole) {
        const QVariant back = background(index);
        if (!back.isValid())
            return QVariant();
        return QBrush(contrastColor(back.value<QBrush>().color()), Qt::SolidPattern);
    }
    return m_modelData->data(audioFile(index), dataType(index), role);
}

void AudioFileModel::updateHighlightColors() const
{
    // The settings' change count serves as a version: the strings are looked up and parsed again
    // only when it differs from the one remembered. The member starts at the largest quint64, so
    // the first call reads the colours.
    const quint64 version = SettingsStore::changeCount();
    if (version == m_colorSettingsVersion)
        return;
    m_colorSettingsVersion = version;
    m_searchResultColor = QColor::fromString(SettingsStore::value(QStringLiteral("colors/searchResult")));
    m_modifiedColor = QColor::fromString(SettingsStore::value(QStringLiteral("colors/modified")));
}

// A cell may be highlighted by several kinds at once; their colours are collected and averaged
// into one brush. A search result that is also modified gets the mean of those two colours, and a
// cell of no kind gets an invalid value.
QVariant AudioFileModel::background(const QModelIndex &index) const
{
    // Most paints meet no highlight at all.
    if (std::all_of(m_highlightedCells.cbegin(), m_highlightedCells.cend(),
                    [](const QSet<quint64> &cells) { return cells.isEmpty(); }))
        return QVariant();
    const quint64 cell = cellKey(index.row(), index.column());
    QList<QColor> colors;
    const auto has = [&](int kind) {
        // constFind leaves the map as it is when a kind was never set; this method is const and
        // must not add an entry.
        const auto cells = m_highlightedCells.constFind(kind);
        return cells != m_highlightedCells.cend() && cells->contains(cell);
    };
    if (has(HighlightKind::SearchResultHighlight) || has(HighlightKind::ModifiedHighlight))
        updateHighlightColors();
    if (has(HighlightKind::SearchResultHighlight))
        colors.append(m_searchResultColor);
    if (has(HighlightKind::ModifiedHighlight))
        colors.append(m_modifiedColor);
    // Read from the palette at each call, so a changed palette needs no cached colour renewed. A
    // factor of 220 makes the colour 2.2 times as bright.
    if (has(HighlightKind::PaletteHighlight))
        colors.append(QGuiApplication::palette().color(QPalette::Highlight).lighter(220));
    if (colors.isEmpty())
        return QVariant();
    return QBrush(averageColor(colors), Qt::SolidPattern);
}

void AudioFileModel::setDataTypes(const QList<ModelDataType> &dataTypes)
{
    // Setting the same columns again must not reset the model, as a reset makes views drop their
    // selection.
    if (dataTypes == m_dataTypes)
        return;
    beginResetModel();
    // The keys hold column numbers, not data types: a key for column 3 would colour whatever type
    // comes to stand there. Highlights return only when setHighlightedCells is called again.
    m_highlightedCells.clear();
    m_dataTypes = dataTypes;
    endResetModel();
    Q_EMIT modelChanged();
}

QList<AudioFile *> AudioFileModel::audioFiles() const
{
    return m_modelData->displayedFiles();
}

AudioFile *AudioFileModel::audioFile(const QModelIndex &index) const
{
    return m_modelData->displayedFile(index.row());
}

ModelDataType AudioFileModel::dataType(const QModelIndex &index) const
{
    // A column out of range gives a default-constructed data type instead of failing.
    return m_dataTypes.value(index.column());
}

MimeDataEntry *AudioFileModel::createMimeDataEntry(const QModelIndex &index, QObject *parent) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    return m_modelData->createMimeDataEntry(audioFile(index), dataType(index), parent);
}

bool AudioFileModel::isEditable(const QModelIndex &index) const
{
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const ModelDataType type = dataType(index);
    if (!type.isTagItem())
        return false;
    const AudioFile *file = audioFile(index);
    // A missing file or tag does not rule out editing by itself; only a tag with more than one
    // item of this type does. What remains depends on whether an editor for the table is
    // registered.
    const AudioTag *tag = file ? file->combinedTag() : nullptr;
    if (tag && tag->itemCount(type.id) > 1)
        return false; // a cell that stands for several items is not edited in place
    return TagEditorRegistry::hasEditor(type.id, TagItem::dataTypeOf(type.id),
                                        TagEditorRegistry::InTableMode);
}

// Ranges are grouped by first column and width. Rows 0 to 1 and row 4, both over columns 2 to 3,
// land under the key {2, 2} and become one insert of three files with two data types.
AudioFileSelection AudioFileModel::cellSelection(const QItemSelection &selection)
{
    AudioFileSelection result(this);
    const QList<AudioFile *> files = m_modelData->displayedFiles();
    // The rows of ranges over the same columns go in together, so that they share one set
    // of data types: a sorted table's rows map to many ranges here.
    QMap<std::pair<int, int>, QList<AudioFile *>> rowsByColumns;
    for (const QItemSelectionRange &range : normalizeSelection(selection)) {
        const QRect r = selectionRangeBounds(range);
        // A range that reaches outside the table is skipped whole, not clipped.
        if (r.top() < 0 || r.left() < 0 || r.bottom() >= files.size() || r.right() >= m_dataTypes.size())
            continue;
        rowsByColumns[{r.left(), r.width()}].append(files.mid(r.top(), r.height()));
    }
    for (auto it = rowsByColumns.cbegin(); it != rowsByColumns.cend(); ++it)
        result.insert(it.value(), m_dataTypes.mid(it.key().first, it.key().second));
    return result;
}

// Builds hashes from file to row and from data type to column, then looks up each selected cell,
// so no cell needs a search through the table. Files not displayed and data types without a column
// drop out silently, so the result may be empty for a selection that is not.
QItemSelection AudioFileModel::itemSelection(const AudioFileSelection &selection) const
{
    const QList<AudioFile *> files = m_modelData->displayedFiles();
    QHash<AudioFile *, int> rows;
    rows.reserve(files.size());
    for (int row = 0; row < files.size(); ++row)
        rows.insert(files.at(row), row);
    QHash<ModelDataType, int> columns;
    for (int column = 0; column < m_dataTypes.size(); ++column)
        columns.insert(m_dataTypes.at(column), column); // the last column of a data type wins

    // Straight over the selection's own tables: an iterator would copy every file's data
    // types into a list of their own, and this runs over all rows after every change.
    QList<QPoint> cells;
    const QHash<AudioFile *, QSet<ModelDataType>> &byFile = selection.dataTypesByFile();
    for (auto file = byFile.cbegin(); file != byFile.cend(); ++file) {
        const auto row = rows.constFind(file.key());
        if (row == rows.constEnd())
            continue;
        for (const ModelDataType &dataType : file.value()) {
            const auto column = columns.constFind(dataType);
            if (column != columns.constEnd())
                cells.append(QPoint(*column, *row));
        }
    }
    return selectionFromCells(this, cells);
}

// Replaces the cells of one kind and repaints only the difference. If cells A and B were
// highlighted and now B and C are, A and C are announced and B is left alone. An empty selection
// clears the kind.
void AudioFileModel::setHighlightedCells(int kind, const QItemSelection &selection)
{
    QSet<quint64> now;
    for (const QItemSelectionRange &range : selection) {
        // Row and column numbers of another model's range would mean other cells here.
        if (range.model() != this || !range.isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column)
                now.insert(cellKey(row, column));
        }
    }
    QSet<quint64> &old = m_highlightedCells[kind];
    // The modified cells are set again after every update, mostly the same as before.
    if (now == old)
        return;
    QList<QPoint> changed;
    for (const quint64 cell : std::as_const(old)) {
        if (!now.contains(cell))
            changed.append(cellPoint(cell));
    }
    for (const quint64 cell : std::as_const(now)) {
        if (!old.contains(cell))
            changed.append(cellPoint(cell));
    }
    // The new set must be in place before the signal goes out, since a view may ask for the
    // colours while handling it.
    old = std::move(now);
    for (const QItemSelectionRange &range : selectionFromCells(this, changed))
        Q_EMIT dataChanged(range.topLeft(), range.bottomRight(), {Qt::BackgroundRole, Qt::ForegroundRole});
}

QItemSelection AudioFileModel::rowSelection(const QList<AudioFile *> &files) const
{
    const QList<AudioFile *> displayed = m_modelData->displayedFiles();
    QHash<AudioFile *, int> rows;
    for (int row = 0; row < displayed.size(); ++row)
        rows.insert(displayed.at(row), row);
    QList<QPoint> cells;
    for (AudioFile *file : files) {
        const auto row = rows.constFind(file);
        if (row == rows.constEnd())
            continue;
        for (int column = 0; column < m_dataTypes.size(); ++column)
            cells.append(QPoint(column, *row));
    }
    return selectionFromCells(this, cells);
}

// Compares stores, not models, so an operation made through another model over the same store is
// accepted. A selection without a model is refused. Callers check before they change anything, so
// the exception leaves the store as it was.
void AudioFileModel::checkStore(const AudioFileSelection &selection, quint32 code) const
{
    if (!selection.model() || selection.model()->modelData() != m_modelData)
        throw Exception(code);
}

void AudioFileModel::applyInsertOperation(ModelInsertOperation *operation, int mode)
{
    checkStore(operation->selection(), InsertOperationOfAnotherStore);
    if (mode == ApplyMode::Undo) {
        m_modelData->removeAudioFiles(operation->files);
    } else {
        m_modelData->addAudioFiles(operation->files);
        // The rows can be found only once the files are in the store. Undo has no rows left to
        // select and sends no selection.
        Q_EMIT selectionChanged(rowSelection(operation->files));
    }
    Q_EMIT modelChanged();
    Q_EMIT selectionUpdated();
}

// The mirror of applyInsertOperation: here undo adds the files and selects their rows, and every
// other mode removes them.
void AudioFileModel::applyRemoveOperation(ModelRemoveOperation *operation, int mode)
{
    checkStore(operation->selection(), RemoveOperationOfAnotherStore);
    if (mode == ApplyMode::Undo) {
        m_modelData->addAudioFiles(operation->files);
        Q_EMIT selectionChanged(rowSelection(operation->files));
    } else {
        m_modelData->removeAudioFiles(operation->files);
    }
    Q_EMIT modelChanged();
    Q_EMIT selectionUpdated();
}

void AudioFileModel::applyUpdateOperation(ModelUpdateOperation *operation, int mode)
{
    checkStore(operation->selection(), UpdateOperationOfAnotherStore);
    // Never applied, it holds no tags of the files to go back to.
    if (mode == ApplyMode::Undo && !operation->hasTakenSnapshots())
        return;
    // The tags go over to the files and the files' previous tags to the operation: nothing
    // is copied. Asking for the working tags to change them would make the operation work
    // out its changed cells again, here and for every listener after.
    const QList<AudioFile *> files = operation->handOverOrder();
    QList<AudioTag *> tags = operation->tagsToHandOver(files, mode);
    const AudioFileSelection changed = operation->changedCells();
    m_modelData->exchangeTags(files, tags, changed.filesByDataType().keys());
    operation->takeReplacedTags(files, tags, mode);

    const QList<AudioFile *> displayed = m_modelData->displayedFiles();
    const QSet<AudioFile *> shown(displayed.cbegin(), displayed.cend());
    // One changed file outside the displayed ones is enough to move the store's path to the root.
    // This has to precede itemSelection below, which fetches the displayed files anew and would
    // otherwise work with the old rows.
    for (AudioFile *file : files) {
        if (!shown.contains(file)) {
            m_modelData->setPath({AudioFileModelData::rootName()});
            break;
        }
    }
    const QItemSelection selection = itemSelection(changed);
    for (const QItemSelectionRange &range : selection)
        Q_EMIT dataChanged(range.topLeft(), range.bottomRight());
    // Changed cells of fields the table has no column for cannot be selected: the selection
    // then stays, rather than emptying the docks that show the change.
    const bool selectable = !selection.isEmpty() || changed.isEmpty();
    // A first apply moves the selection only if the operation asks for it; other modes, undo among
    // them, do so whenever it is selectable. With no changed cells at all, the selection sent is
    // empty.
    if ((mode != ApplyMode::Apply || operation->selectChangedCells) && selectable)
        Q_EMIT selectionChanged(selection);
    Q_EMIT modelChanged();
    Q_EMIT selectionUpdated();
}

// Refreshes whole rows without a reset, so the views keep their selection. Files not displayed
// have no row and are passed over.
void AudioFileModel::onAudioFilesRewritten(const QList<AudioFile *> &files)
{
    // A save changes sizes and dates, and the values the files read back with.
    for (const QItemSelectionRange &range : rowSelection(files))
        Q_EMIT dataChanged(range.topLeft(), range.bottomRight());
    // Whoever shows the selected files' tags (the docks) shows them as saved.
    Q_EMIT selectionUpdated();
}

void AudioFileModel::onDisplayedFilesAboutToBeChanged()
{
    // Has to run while the store still holds the old files, as Qt requires the reset to begin
    // before the data changes. The highlights go too, because their keys name rows that are about
    // to hold other files.
    beginResetModel();
    m_highlightedCells.clear();
}

void AudioFileModel::onDisplayedFilesChanged()
{
    endResetModel();
    // Sent after the reset has ended, so that listeners reading the model meet the new rows.
    Q_EMIT modelChanged();
}
