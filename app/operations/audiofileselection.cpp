#include "app/operations/audiofileselection.h"

#include <algorithm>
#include <utility>

namespace {

// Where a non-empty set keeps its elements: sets that share their data (copies not yet
// changed) give the same address, without detaching either.
template<typename Value>
const void *storageOf(const QSet<Value> &set)
{
    return set.isEmpty() ? nullptr : static_cast<const void *>(&*set.cbegin());
}

// Gives every set of the map change(its set, the set of the same key in `other`, or null),
// computing each distinct pair of storages once and handing the sets that shared before
// one shared result: a selection of whole rows keeps one set of data types for all its
// files (and one set of files for all its data types), and narrowing it keeps that so.
// change returns false to keep the set unchanged; sets left empty are erased.
template<typename Key, typename Value, typename Change>
void changeShared(QHash<Key, QSet<Value>> &map, const QHash<Key, QSet<Value>> *other, Change change)
{
    struct Result {
        QSet<Value> original; // held, so that its storage's address is not reused meanwhile
        QSet<Value> changed;
        bool differs = false;
    };
    QHash<std::pair<const void *, const void *>, Result> done;
    for (auto it = map.begin(); it != map.end();) {
        const QSet<Value> *with = nullptr;
        if (other) {
            const auto found = other->constFind(it.key());
            if (found != other->constEnd())
                with = &*found;
        }
        const std::pair<const void *, const void *> id(storageOf(it.value()),
                                                       with ? storageOf(*with) : nullptr);
        auto known = done.find(id);
        if (known == done.end()) {
            Result result{it.value(), it.value(), false};
            result.differs = change(result.changed, with);
            known = done.insert(id, result);
        }
        if (known->differs)
            it.value() = known->changed;
        if (it.value().isEmpty())
            it = map.erase(it);
        else
            ++it;
    }
}

// Intersects (keep) or subtracts each set of `map` with the set of the same key in `other`.
template<typename Key, typename Value>
void narrow(QHash<Key, QSet<Value>> &map, const QHash<Key, QSet<Value>> &other, bool keep)
{
    changeShared(map, &other, [keep](QSet<Value> &set, const QSet<Value> *with) {
        if (!with) {
            if (!keep)
                return false;
            set.clear();
            return true;
        }
        // Only a set that loses elements is changed, so that the others stay shared.
        const bool loses = std::any_of(set.cbegin(), set.cend(),
                                       [&](const Value &value) { return with->contains(value) != keep; });
        if (!loses)
            return false;
        if (keep)
            set.intersect(*with);
        else
            set.subtract(*with);
        return true;
    });
}

// Adds each set of `other` to the set of the same key; a new key shares the other's set.
template<typename Key, typename Value>
void uniteMap(QHash<Key, QSet<Value>> &map, const QHash<Key, QSet<Value>> &other)
{
    for (auto it = other.constBegin(); it != other.constEnd(); ++it) {
        const auto found = map.find(it.key());
        if (found == map.end())
            map.insert(it.key(), it.value());
        else
            found->unite(it.value());
    }
}

// Removes the values from every set of the map, erasing sets that became empty.
template<typename Key, typename Value>
void removeFromAll(QHash<Key, QSet<Value>> &map, const QSet<Value> &values)
{
    changeShared(map, static_cast<const QHash<Key, QSet<Value>> *>(nullptr),
                 [&values](QSet<Value> &set, const QSet<Value> *) {
                     if (!set.intersects(values))
                         return false;
                     set.subtract(values);
                     return true;
                 });
}

// Adds the values to the sets of the keys; keys new to the map share one set of the values.
template<typename Key, typename Value>
void insertProduct(QHash<Key, QSet<Value>> &map, const QList<Key> &keys, const QList<Value> &values)
{
    const QSet<Value> valueSet(values.cbegin(), values.cend());
    if (map.isEmpty())
        map.reserve(keys.size());
    for (const Key &key : keys) {
        const auto found = map.find(key);
        if (found == map.end())
            map.insert(key, valueSet);
        else
            found->unite(valueSet);
    }
}

} // namespace

AudioFileSelection::AudioFileSelection(IAudioFileModel *model)
    : m_model(model)
{
}

bool AudioFileSelection::contains(AudioFile *file, const ModelDataType &dataType) const
{
    const auto it = m_dataTypesByFile.constFind(file);
    return it != m_dataTypesByFile.constEnd() && it->contains(dataType);
}

qsizetype AudioFileSelection::cellCount() const
{
    qsizetype count = 0;
    for (const QSet<ModelDataType> &types : m_dataTypesByFile)
        count += types.size();
    return count;
}

void AudioFileSelection::insert(const QList<AudioFile *> &files, const QList<ModelDataType> &dataTypes)
{
    if (files.isEmpty() || dataTypes.isEmpty())
        return;
    insertProduct(m_dataTypesByFile, files, dataTypes);
    insertProduct(m_filesByDataType, dataTypes, files);
}

void AudioFileSelection::insertCell(AudioFile *file, const ModelDataType &dataType)
{
    m_dataTypesByFile[file].insert(dataType);
    m_filesByDataType[dataType].insert(file);
}

void AudioFileSelection::insertItemTypeGroups(const FilesByItemTypes &groups)
{
    for (const auto &[itemTypes, files] : groups) {
        QList<ModelDataType> dataTypes;
        dataTypes.reserve(itemTypes.size());
        for (int itemType : itemTypes)
            dataTypes.append(ModelDataType(ModelDataType::CategoryTagItem, itemType));
        insert(files, dataTypes);
    }
}

AudioFileSelection &AudioFileSelection::unite(const AudioFileSelection &other)
{
    if (isEmpty()) {
        m_dataTypesByFile = other.m_dataTypesByFile;
        m_filesByDataType = other.m_filesByDataType;
        return *this;
    }
    // Shared copies, so that uniting a selection with itself reads stable maps.
    const auto byFile = other.m_dataTypesByFile;
    const auto byDataType = other.m_filesByDataType;
    uniteMap(m_dataTypesByFile, byFile);
    uniteMap(m_filesByDataType, byDataType);
    return *this;
}

AudioFileSelection &AudioFileSelection::intersect(const AudioFileSelection &other)
{
    if (isEmpty())
        return *this;
    const auto byFile = other.m_dataTypesByFile;
    const auto byDataType = other.m_filesByDataType;
    narrow(m_dataTypesByFile, byFile, true);
    narrow(m_filesByDataType, byDataType, true);
    return *this;
}

AudioFileSelection &AudioFileSelection::subtract(const AudioFileSelection &other)
{
    if (isEmpty())
        return *this;
    const auto byFile = other.m_dataTypesByFile;
    const auto byDataType = other.m_filesByDataType;
    narrow(m_dataTypesByFile, byFile, false);
    narrow(m_filesByDataType, byDataType, false);
    return *this;
}

void AudioFileSelection::clear()
{
    m_dataTypesByFile.clear();
    m_filesByDataType.clear();
}

void AudioFileSelection::removeAudioFile(AudioFile *file)
{
    if (!m_dataTypesByFile.remove(file))
        return;
    removeFromAll(m_filesByDataType, QSet<AudioFile *>{file});
}

void AudioFileSelection::removeAudioFiles(const QSet<AudioFile *> &files)
{
    bool removed = false;
    for (AudioFile *file : files)
        removed = m_dataTypesByFile.remove(file) || removed;
    // One pass over the sets: removing files one at a time would copy every shared set
    // once per file.
    if (removed)
        removeFromAll(m_filesByDataType, files);
}

void AudioFileSelection::removeDataType(const ModelDataType &dataType)
{
    if (!m_filesByDataType.remove(dataType))
        return;
    removeFromAll(m_dataTypesByFile, QSet<ModelDataType>{dataType});
}

bool AudioFileSelection::operator==(const AudioFileSelection &other) const
{
    return m_dataTypesByFile == other.m_dataTypesByFile;
}

AudioFileSelection::Iterator::Iterator(const AudioFileSelection &selection)
{
    *this = selection;
}

AudioFileSelection::Iterator &AudioFileSelection::Iterator::operator=(const AudioFileSelection &selection)
{
    m_selection = &selection;
    m_mode = NotStarted;
    m_currentFile = nullptr;
    m_currentDataType = ModelDataType();
    m_byFile = selection.m_dataTypesByFile;
    m_byDataType = selection.m_filesByDataType;
    m_files.clear();
    m_filesMade = false;
    m_filePos = 0;
    m_hasLastFile = false;
    m_lastFile = nullptr;
    m_dataTypes.clear();
    m_dataTypesMade = false;
    m_dataTypePos = 0;
    m_hasLastDataType = false;
    m_lastDataType = ModelDataType();
    return *this;
}

void AudioFileSelection::Iterator::ensureFiles() const
{
    if (!m_filesMade) {
        m_files = m_byFile.keys();
        m_filesMade = true;
    }
}

void AudioFileSelection::Iterator::ensureDataTypes() const
{
    if (!m_dataTypesMade) {
        m_dataTypes = m_byDataType.keys();
        m_dataTypesMade = true;
    }
}

bool AudioFileSelection::Iterator::hasNextFile() const
{
    if (m_mode == DataTypeMajor)
        return m_innerFilePos < m_innerFiles.size();
    ensureFiles();
    return m_filePos < m_files.size();
}

bool AudioFileSelection::Iterator::hasPreviousFile() const
{
    if (m_mode == DataTypeMajor)
        return m_innerFilePos > 0;
    ensureFiles();
    return m_filePos > 0;
}

bool AudioFileSelection::Iterator::hasNextDataType() const
{
    if (m_mode == FileMajor)
        return m_innerDataTypePos < m_innerDataTypes.size();
    ensureDataTypes();
    return m_dataTypePos < m_dataTypes.size();
}

bool AudioFileSelection::Iterator::hasPreviousDataType() const
{
    if (m_mode == FileMajor)
        return m_innerDataTypePos > 0;
    ensureDataTypes();
    return m_dataTypePos > 0;
}

void AudioFileSelection::Iterator::stepFile(bool forward)
{
    if (m_mode == DataTypeMajor) {
        m_currentFile = forward ? m_innerFiles.at(m_innerFilePos++) : m_innerFiles.at(--m_innerFilePos);
        return;
    }
    ensureFiles();
    m_mode = FileMajor;
    m_lastFile = forward ? m_files.at(m_filePos++) : m_files.at(--m_filePos);
    m_hasLastFile = true;
    m_currentFile = m_lastFile;
    m_innerDataTypes = m_byFile.value(m_lastFile).values();
    m_innerDataTypePos = 0;
}

void AudioFileSelection::Iterator::stepDataType(bool forward)
{
    if (m_mode == FileMajor) {
        m_currentDataType =
            forward ? m_innerDataTypes.at(m_innerDataTypePos++) : m_innerDataTypes.at(--m_innerDataTypePos);
        return;
    }
    ensureDataTypes();
    m_mode = DataTypeMajor;
    m_lastDataType = forward ? m_dataTypes.at(m_dataTypePos++) : m_dataTypes.at(--m_dataTypePos);
    m_hasLastDataType = true;
    m_currentDataType = m_lastDataType;
    m_innerFiles = m_byDataType.value(m_lastDataType).values();
    m_innerFilePos = 0;
}

AudioFile *AudioFileSelection::Iterator::nextFile()
{
    stepFile(true);
    return m_currentFile;
}

AudioFile *AudioFileSelection::Iterator::previousFile()
{
    stepFile(false);
    return m_currentFile;
}

ModelDataType AudioFileSelection::Iterator::nextDataType()
{
    stepDataType(true);
    return m_currentDataType;
}

ModelDataType AudioFileSelection::Iterator::previousDataType()
{
    stepDataType(false);
    return m_currentDataType;
}

void AudioFileSelection::Iterator::toFront()
{
    m_mode = NotStarted;
    m_filePos = 0;
    m_dataTypePos = 0;
}

void AudioFileSelection::Iterator::toBack()
{
    m_mode = NotStarted;
    ensureFiles();
    ensureDataTypes();
    m_filePos = int(m_files.size());
    m_dataTypePos = int(m_dataTypes.size());
}

QSet<AudioFile *> AudioFileSelection::Iterator::files() const
{
    if (m_mode == DataTypeMajor)
        return m_hasLastDataType ? m_byDataType.value(m_lastDataType) : QSet<AudioFile *>();
    const auto &map = m_selection->m_dataTypesByFile;
    return QSet<AudioFile *>(map.keyBegin(), map.keyEnd());
}

QSet<ModelDataType> AudioFileSelection::Iterator::dataTypes() const
{
    if (m_mode == FileMajor)
        return m_hasLastFile ? m_byFile.value(m_lastFile) : QSet<ModelDataType>();
    const auto &map = m_selection->m_filesByDataType;
    return QSet<ModelDataType>(map.keyBegin(), map.keyEnd());
}
