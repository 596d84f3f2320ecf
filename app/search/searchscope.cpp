/*
 * Flattens the table into a grid of files by columns and marks in a bit array which cells a search
 * visits. The setters store a mode with its data types and selection, then call update(), which
 * rebuilds the grid and the bits. The cursor is an index into that grid: stepping moves it from
 * one set bit to the next, and the current file and column are worked out from it by division. The
 * static functions read a cell's values as text or number without needing a grid.
 */
#include "app/search/searchscope.h"

#include "app/model/audiofilemodeldata.h"
#include "app/model/datatypevalues.h"
#include "app/model/iaudiofilemodel.h"
#include "app/search/searchresult.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

SearchScope::SearchScope(IAudioFileModel *model)
    : m_selection(model)
{
}

void SearchScope::setAllFiles(const QList<ModelDataType> &dataTypes)
{
    m_mode = AllFilesMode;
    m_dataTypes = dataTypes;
    m_selection.clear();
    update();
}

void SearchScope::setDisplayedFiles(const QList<ModelDataType> &dataTypes)
{
    m_mode = DisplayedFilesMode;
    m_dataTypes = dataTypes;
    m_selection.clear();
    update();
}

// The columns come from the data types alone; the selection contributes only its files.
void SearchScope::setSelectionColumns(const AudioFileSelection &selection,
                                      const QList<ModelDataType> &dataTypes)
{
    m_mode = SelectedFilesMode;
    m_dataTypes = dataTypes;
    m_selection = selection;
    update();
}

// Here each file brings its own columns, so the data-type list is emptied and plays no part in
// choosing cells.
void SearchScope::setSelection(const AudioFileSelection &selection)
{
    m_mode = SelectedCellsMode;
    m_dataTypes.clear();
    m_selection = selection;
    update();
}

void SearchScope::clear()
{
    m_mode = NothingMode;
    m_dataTypes.clear();
    m_selection.clear();
    update();
}

// Rebuilds rows, columns and candidate bits from the model that the selection refers to; without a
// model the grid is empty. The cursor is not touched, so after the table changed it may stand on
// another cell or past the end, which the stepping functions allow for.
void SearchScope::update()
{
    IAudioFileModel *model = m_selection.model();
    m_files.clear();
    m_fileRows.clear();
    m_columns.clear();
    m_columnIndexes.clear();
    QSet<AudioFile *> loaded;
    if (model) {
        m_files = model->audioFiles();
        if (AudioFileModelData *store = model->modelData())
            loaded = store->loadedFiles();
        m_fileRows.reserve(loaded.size() + m_files.size());
        for (int row = 0; row < m_files.size(); ++row)
            m_fileRows.insert(m_files.at(row), row);
        // Displayed files already have their rows, so only the others are appended. They come from
        // a set, so their order among themselves is arbitrary.
        for (AudioFile *file : std::as_const(loaded)) {
            if (!m_fileRows.contains(file)) {
                m_fileRows.insert(file, int(m_files.size()));
                m_files.append(file);
            }
        }
        m_columns = model->dataTypes();
        for (int column = 0; column < m_columns.size(); ++column)
            m_columnIndexes.insert(m_columns.at(column), column);
    }
    // The fallback to every column looks at the requested list only: when types are requested but
    // none is a column of the table, typeColumns stays empty and no cell is marked.
    const QList<ModelDataType> &types = m_dataTypes.isEmpty() ? m_columns : m_dataTypes;
    QList<int> typeColumns;
    for (const ModelDataType &type : types) {
        const int column = m_columnIndexes.value(type, -1);
        if (column >= 0)
            typeColumns.append(column);
    }

    const qsizetype columnCount = m_columns.size();
    // One bit per cell, all clear at first, row after row: with 4 columns, column 1 of row 2 is
    // bit 1 + 2 * 4 = 9.
    m_candidates = QBitArray(columnCount * m_files.size());
    const auto setRow = [&](AudioFile *file, const QList<int> &columns) {
        // A selection can name files that have no row in the grid; they are passed over.
        const int row = m_fileRows.value(file, -1);
        if (row < 0)
            return;
        for (int column : columns)
            m_candidates.setBit(column + row * columnCount);
    };
    switch (m_mode) {
    case AllFilesMode:
        for (AudioFile *file : std::as_const(loaded))
            setRow(file, typeColumns);
        break;
    case DisplayedFilesMode:
        if (model) {
            // Asks the model again because m_files by now also holds the loaded files that are not
            // displayed.
            for (AudioFile *file : model->audioFiles())
                setRow(file, typeColumns);
        }
        break;
    case SelectedFilesMode:
        for (auto it = m_selection.dataTypesByFile().cbegin(); it != m_selection.dataTypesByFile().cend();
             ++it)
            setRow(it.key(), typeColumns);
        break;
    case SelectedCellsMode:
        for (auto it = m_selection.dataTypesByFile().cbegin(); it != m_selection.dataTypesByFile().cend();
             ++it) {
            QList<int> columns;
            for (const ModelDataType &type : it.value()) {
                const int column = m_columnIndexes.value(type, -1);
                if (column >= 0)
                    columns.append(column);
            }
            setRow(it.key(), columns);
        }
        break;
    default:
        break;
    }
}

// Finds the first candidate at or after the index. A result equal to the cell count means there is
// none, and as a cursor value it means past the end.
int SearchScope::nextCandidate(int from) const
{
    const int size = int(m_candidates.size());
    for (int i = qMax(from, 0); i < size; ++i) {
        if (m_candidates.testBit(i))
            return i;
    }
    return size;
}

// Mirrors nextCandidate(), with -1 for none. The start is capped at the last cell, so a cursor
// left at 100 over a grid of 40 cells resumes at 39.
int SearchScope::previousCandidate(int from) const
{
    for (int i = qMin(from, int(m_candidates.size()) - 1); i >= 0; --i) {
        if (m_candidates.testBit(i))
            return i;
    }
    return -1;
}

bool SearchScope::hasNext() const
{
    return nextCandidate(m_position + 1) < m_candidates.size();
}

void SearchScope::next()
{
    if (m_position < m_candidates.size())
        m_position = nextCandidate(m_position + 1);
}

bool SearchScope::hasPrevious() const
{
    return previousCandidate(m_position - 1) >= 0;
}

void SearchScope::previous()
{
    if (m_position > -1)
        m_position = previousCandidate(m_position - 1);
}

// The cursor can rest before the first cell, past the last, or on a cell outside the search, so
// the range is tested before the bit is read.
bool SearchScope::isCurrentCandidate() const
{
    return m_position >= 0 && m_position < m_candidates.size() && m_candidates.testBit(m_position);
}

AudioFile *SearchScope::currentFile() const
{
    if (!isCurrentCandidate())
        return nullptr;
    // A set bit implies at least one column, so the divisor is not zero. With 5 columns, position
    // 13 is row 2, column 3.
    return m_files.at(m_position / m_columns.size());
}

ModelDataType SearchScope::currentDataType() const
{
    if (!isCurrentCandidate())
        return ModelDataType();
    return m_columns.at(m_position % m_columns.size());
}

QString SearchScope::currentText() const
{
    return cellText(m_selection.model(), currentFile(), currentDataType());
}

qint64 SearchScope::currentNumber(bool *ok) const
{
    return cellNumber(m_selection.model(), currentFile(), currentDataType(), ok);
}

namespace {

// The raw value of the cell's value at the index: the store's for the first, which it keeps.
QVariant rawCellValue(IAudioFileModel *model, AudioFile *file, const ModelDataType &dataType, int index)
{
    if (!file || !model || !model->modelData())
        return QVariant();
    if (index == 0)
        return model->modelData()->data(file, dataType, RawValueRole);
    // Further values exist only for tag fields and are read from the file's combined tag; a
    // missing tag or item gives an invalid value.
    const AudioTag *tag = dataType.isTagItem() ? file->combinedTag() : nullptr;
    const TagItem *item = tag ? tag->item(dataType.id, index) : nullptr;
    return item ? tagItemValue(*item, RawValueRole) : QVariant();
}

QString displayText(const QVariant &raw, const ModelDataType &dataType)
{
    return formatValue(raw, Qt::DisplayRole, valueFormat(dataType)).toString();
}

} // namespace

QString SearchScope::cellText(IAudioFileModel *model, AudioFile *file, const ModelDataType &dataType)
{
    return cellValueText(model, file, dataType, 0);
}

qint64 SearchScope::cellNumber(IAudioFileModel *model, AudioFile *file, const ModelDataType &dataType,
                               bool *ok)
{
    return cellValueNumber(model, file, dataType, 0, ok);
}

int SearchScope::cellValueCount(AudioFile *file, const ModelDataType &dataType)
{
    const AudioTag *tag = file && dataType.isTagItem() ? file->combinedTag() : nullptr;
    // A field without items still counts as one value, so a loop over the values also visits an
    // empty cell.
    return tag ? std::max(1, tag->itemCount(dataType.id)) : 1;
}

QString SearchScope::cellValueText(IAudioFileModel *model, AudioFile *file, const ModelDataType &dataType,
                                   int index)
{
    return displayText(rawCellValue(model, file, dataType, index), dataType);
}

// Tries the raw value first and falls back to parsing the display text as a decimal number.
// Failure returns 0, which looks like a real zero unless the caller passes ok, which may be null.
qint64 SearchScope::cellValueNumber(IAudioFileModel *model, AudioFile *file, const ModelDataType &dataType,
                                    int index, bool *ok)
{
    const QVariant raw = rawCellValue(model, file, dataType, index);
    bool converted = false;
    qint64 number = 0;
    if (raw.isValid())
        number = raw.toLongLong(&converted);
    if (!converted)
        number = displayText(raw, dataType).toLongLong(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? number : 0;
}

// Gives the cell's grid index whether or not it is a candidate, or -1 when its file or data type
// is not in the grid.
int SearchScope::indexOf(AudioFile *file, const ModelDataType &dataType) const
{
    const int row = m_fileRows.value(file, -1);
    const int column = m_columnIndexes.value(dataType, -1);
    if (row < 0 || column < 0)
        return -1;
    return column + row * int(m_columns.size());
}

int SearchScope::indexOf(const SearchResultEntry *entry) const
{
    return entry ? indexOf(entry->file(), entry->dataType()) : -1;
}

// The cursor may land on a cell the search does not visit; currentFile() is then null until a step
// reaches a candidate. A cell outside the grid leaves the cursor where it was.
int SearchScope::setPosition(AudioFile *file, const ModelDataType &dataType)
{
    const int index = indexOf(file, dataType);
    if (index != -1)
        m_position = index;
    return index;
}

void SearchScope::removeAudioFiles(const QSet<AudioFile *> &files)
{
    // The selection stores files too, and the next update() would read them from there.
    m_selection.removeAudioFiles(files);
    const qsizetype columnCount = m_columns.size();
    for (AudioFile *file : files) {
        const int row = m_fileRows.value(file, -1);
        if (row < 0)
            continue;
        // The row stays, empty, so that grid indexes keep their meaning until the next update.
        m_files[row] = nullptr;
        m_fileRows.remove(file);
        // With its bits cleared, stepping skips the row, and currentFile() does not reach the null
        // entry even if the cursor stands there.
        for (qsizetype column = 0; column < columnCount; ++column)
            m_candidates.clearBit(column + row * columnCount);
    }
}
