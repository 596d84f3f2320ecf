/*
 * Keeps the opened audio files, serves their cell values from a two-generation cache and arranges
 * the loaded files in a browse tree by artist, album or track. A change alters the files first,
 * then drops stale cells and rebuilds the tree if grouping may differ, and only then emits
 * dataChanged, so that receivers read fresh values. Path and displayed files steer each other:
 * choosing a path fills the displayed files from its node, while after a removal or tag
 * replacement the path is looked up from the files still displayed. Removed files stay in memory
 * until releaseUnusedAudioFiles deletes them.
 */
#include "app/model/audiofilemodeldata.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/model/audiofilebrowsingnode.h"
#include "app/model/audiofilegroup.h"
#include "app/model/datatypevalues.h"
#include "app/model/tagitemmimedataentry.h"
#include "app/model/variantmimedataentry.h"
#include "app/operations/operationqueue.h"
#include "libcore/log/exception.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/threads.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

constexpr int MaximumDisplayLength = 128;

// The reference points into the hash, and a later insert may move its entries, so callers use or
// copy the icon at once, as newNode does. The hash has no lock, which fits the GUI thread only
// rule of the store.
const QIcon &namedIcon(const QString &name)
{
    // Loaded once per name for the process.
    static QHash<QString, QIcon> icons;
    auto it = icons.find(name);
    if (it == icons.end())
        it = icons.insert(name, loadIcon(name));
    return *it;
}

// The name is the element that browse paths are made of, the display text is only shown. The two
// differ for the fixed nodes, whose texts come from text ids while their path names stay the same.
AudioFileBrowsingNode *newNode(const QString &name, const QString &displayText, const QString &iconName,
                               QObject *parent)
{
    return new AudioFileBrowsingNode(name, displayText, namedIcon(iconName), parent);
}

// The child of that name below the node, created and added when missing.
AudioFileBrowsingNode *childNode(AudioFileBrowsingNode *node, const QString &name, const QString &iconName,
                                 QObject *temporary)
{
    auto *child = static_cast<AudioFileBrowsingNode *>(node->descendant({name}));
    if (!child) {
        child = newNode(name, name, iconName, temporary);
        node->addChild(child);
    }
    return child;
}

// The size in UTF-16 units is never below the number of code points, so the cheap test comes first
// and code points are counted only for long texts. 100 emoji of two units each have size 200 but
// 100 code points and stay whole; 130 letters become the first 128 plus three dots.
QString shortDisplayText(QString text)
{
    text.replace(u'\n', QChar(0x23CE));
    if (text.size() > MaximumDisplayLength && codePointLength(text) > MaximumDisplayLength)
        text = leftCodePoints(text, MaximumDisplayLength) + QStringLiteral("...");
    return text;
}

// Whether a change of these data types may move files to other groups of the browse tree.
bool changesGrouping(const QList<ModelDataType> &dataTypes)
{
    // The id is looked at only for tag items; other data types never cause the tree to be rebuilt.
    return std::any_of(dataTypes.cbegin(), dataTypes.cend(), [](const ModelDataType &dataType) {
        return dataType.isTagItem() && AudioFileGroup::groupsByItemType(dataType.id);
    });
}

} // namespace

AudioFileModelData::AudioFileModelData(QObject *parent)
    : QObject(parent),
      m_rootNode(newNode(rootName(), upperCaseFirst(textForId(AllFilesNodeTextId)),
                         QStringLiteral("audioFile"), this)),
      m_browsePath{rootName()}
{
}

AudioFileModelData::~AudioFileModelData() = default;

QList<BrowsingNode *> AudioFileModelData::rootNodes() const
{
    return {m_rootNode};
}

QVariant AudioFileModelData::data(AudioFile *file, const ModelDataType &dataType, int role)
{
    if (role != Qt::DisplayRole && role != RawValueRole && role != SortValueRole)
        return QVariant();
    const CellKey key{dataType, role};
    {
        // This reference ends with the block, before dataTypeValue runs. Any insert into the cache
        // could leave it dangling, so the cells are looked up again for the append below.
        const FileCells &cells = cachedCells(file);
        for (const Cell &cell : cells) {
            if (cell.key == key)
                return cell.value;
        }
    }
    QVariant value = dataTypeValue(file, dataType, role);
    // Only display strings are shortened. Raw and sort values are cached under their own role and
    // stay whole, so copying a cell gives the full text.
    if (role == Qt::DisplayRole && value.typeId() == QMetaType::QString)
        value = shortDisplayText(value.toString());
    cachedCells(file).append(Cell{key, value});
    return value;
}

AudioFileModelData::FileCells &AudioFileModelData::cachedCells(AudioFile *file)
{
    const auto found = m_cellCache.find(file);
    if (found != m_cellCache.end())
        return *found;
    // The size is tested only for a file the newer generation lacks. With 1024 files in it, the
    // next one makes it the older generation, and the former older one is dropped.
    if (m_cellCache.size() >= CachedFilesPerGeneration) {
        m_olderCellCache = std::move(m_cellCache);
        m_cellCache = {};
        m_cellCache.reserve(CachedFilesPerGeneration);
    }
    // Taking the list out of the older generation keeps a file in one of the two at a time. A file
    // in neither starts with an empty list, as does one whose cells were just dropped by the swap
    // above; its values are then computed again.
    return m_cellCache[file] = m_olderCellCache.take(file);
}

void AudioFileModelData::dropCachedCells(AudioFile *file)
{
    m_cellCache.remove(file);
    m_olderCellCache.remove(file);
}

MimeDataEntry *AudioFileModelData::createMimeDataEntry(AudioFile *file, const ModelDataType &dataType,
                                                       QObject *parent)
{
    if (!dataType.isTagItem()) {
        const QVariant value = data(file, dataType, RawValueRole);
        if (!value.isValid())
            return nullptr;
        return new VariantMimeDataEntry(value, valueFormat(dataType), parent);
    }
    const AudioTag *tag = file ? file->combinedTag() : nullptr;
    if (!tag)
        return nullptr;
    // One data type can have several items in a tag, so the result is a grid with one entry for
    // each, even for a single item. The grid is the parent of its entries, and they are deleted
    // with it.
    const QList<TagItem *> items = tag->items(dataType.id);
    if (items.isEmpty())
        return nullptr;
    auto *grid = new MimeDataEntry(1, int(items.size()), parent);
    for (int i = 0; i < items.size(); ++i)
        grid->setEntry(i, new TagItemMimeDataEntry(items.at(i), grid));
    return grid;
}

void AudioFileModelData::addAudioFiles(const QList<AudioFile *> &files)
{
    for (AudioFile *file : files) {
        file->setParent(this);
        // A file that was removed but not yet released is still owned. Adding it again makes it
        // loaded once more without a second audioFileLoaded.
        if (!m_ownedFiles.contains(file)) {
            m_ownedFiles.insert(file);
            Q_EMIT audioFileLoaded(file);
        }
        m_loadedFiles.insert(file);
    }
    // The tree has to be current before the path is resolved against it below.
    updateBrowsingNodes();
    Q_EMIT dataChanged();
    const QStringList root{rootName()};
    // setPath returns early when the path is unchanged and would leave the new files out of the
    // display, so that case refreshes the displayed files directly.
    if (m_browsePath == root)
        updateDisplayedFiles();
    else
        setPath(root);
}

void AudioFileModelData::checkTagReplacement(const QList<AudioFile *> &files,
                                             const QList<AudioTag *> &tags) const
{
    if (files.size() != tags.size())
        throw Exception(TagCountMismatch, {files.size(), tags.size()});
    for (AudioFile *file : files) {
        // addAudioFiles made this object the parent of its files, and removal leaves that as it
        // is, so files that are removed but still owned pass this check too.
        if (!file || file->parent() != this)
            throw Exception(FileNotInStore, {file ? QDir::toNativeSeparators(file->filePath()) : QString()});
    }
}

void AudioFileModelData::replaceTags(const QList<AudioFile *> &files, const QList<AudioTag *> &tags,
                                     const QList<ModelDataType> &dataTypes)
{
    checkTagReplacement(files, tags);
    if (files.isEmpty())
        return;
    Q_EMIT combinedTagsAboutToBeReplaced(files, dataTypes);
    std::vector<std::unique_ptr<AudioTag>> previous;
    previous.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        AudioFile *file = files.at(i);
        // The old tag is owned by this list until every file is done. A tag in the argument list
        // that belongs to one of these files can therefore still be cloned after it was taken out.
        previous.emplace_back(file->takeTag(TagType::Combined));
        file->setTag(tags.at(i) ? tags.at(i)->clone() : nullptr, TagType::Combined);
    }
    // Announced after every file took its tag (see exchangeTags).
    for (qsizetype i = 0; i < files.size(); ++i)
        Q_EMIT combinedTagReplaced(files.at(i), previous[size_t(i)].get());
    // Listeners have seen the old tags by now, so they are freed before the cells and the tree are
    // updated.
    previous.clear();
    tagsReplaced(files, dataTypes);
}

void AudioFileModelData::exchangeTags(const QList<AudioFile *> &files, QList<AudioTag *> &tags,
                                      const QList<ModelDataType> &dataTypes)
{
    checkTagReplacement(files, tags);
    if (files.isEmpty())
        return;
    Q_EMIT combinedTagsAboutToBeReplaced(files, dataTypes);
    QList<qsizetype> replaced;
    replaced.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        AudioFile *file = files.at(i);
        AudioTag *tag = tags.at(i);
        // Handing over a tag the file already holds would leave file and caller owning the same
        // object. The file keeps it, the caller gets the clone, and no replacement is announced
        // for that file.
        if (tag && tag == file->combinedTag()) {
            tags[i] = tag->clone();
            continue;
        }
        AudioTag *previous = file->takeTag(TagType::Combined);
        if (tag)
            setParentAcrossThreads(tag, file);
        file->setTag(tag, TagType::Combined);
        // The list now holds what the file had: with A in the file and B in the list, the file
        // ends up with B and the list with A, so a second call with the same list swaps them back.
        // It must be stored before the signals below, which pass it on as the previous tag.
        tags[i] = previous;
        replaced.append(i);
    }
    // Announced after every file took its tag: what receivers copy of the tags replaced (the
    // saved states the modified cells are measured against) lies together then, not among
    // what the files keep, and goes back to the system whole when a save lets go of it.
    for (const qsizetype i : std::as_const(replaced))
        Q_EMIT combinedTagReplaced(files.at(i), tags.at(i));
    tagsReplaced(files, dataTypes);
}

void AudioFileModelData::tagsReplaced(const QList<AudioFile *> &files, const QList<ModelDataType> &dataTypes)
{
    const QSet<ModelDataType> changedTypes(dataTypes.cbegin(), dataTypes.cend());
    // Both generations are searched directly, not through cachedCells, so that a replacement
    // neither adds files to the cache nor moves them between generations. Cells of the given types
    // go in every role; a changed type missing from the list would keep showing its old value.
    for (QHash<AudioFile *, FileCells> *cache : {&m_cellCache, &m_olderCellCache}) {
        for (AudioFile *file : files) {
            const auto cells = cache->find(file);
            if (cells == cache->end())
                continue;
            cells->removeIf([&](const Cell &cell) { return changedTypes.contains(cell.key.dataType); });
        }
    }
    // Rebuilding the tree walks every loaded file; a change of titles or track numbers
    // leaves it as it is.
    if (changesGrouping(dataTypes))
        updateBrowsingNodes();
    Q_EMIT dataChanged();
    updatePathFromDisplayedFiles();
}

void AudioFileModelData::removeAudioFiles(const QList<AudioFile *> &files)
{
    if (files.isEmpty())
        return;
    // One pass over the displayed files with a set lookup: removing thousands of files
    // from tens of thousands stays linear.
    const QSet<AudioFile *> removed(files.cbegin(), files.cend());
    QList<AudioFile *> remaining;
    remaining.reserve(m_displayedFiles.size());
    for (AudioFile *file : std::as_const(m_displayedFiles)) {
        if (!removed.contains(file))
            remaining.append(file);
    }
    // The displayed files shrink first, so that views let go of the removed ones before their
    // cells and their place in the tree are gone. The files themselves stay in m_ownedFiles.
    setDisplayedFiles(remaining);
    for (AudioFile *file : removed) {
        dropCachedCells(file);
        m_loadedFiles.remove(file);
    }
    updateBrowsingNodes();
    Q_EMIT dataChanged();
    updatePathFromDisplayedFiles();
}

void AudioFileModelData::audioFilesAboutToBeWritten(const QList<AudioFile *> &files,
                                                    const QList<ModelDataType> &changedTypes)
{
    if (!files.isEmpty())
        Q_EMIT combinedTagsAboutToBeReplaced(files, changedTypes);
}

void AudioFileModelData::audioFilesWritten(const QList<AudioFile *> &files,
                                           const QList<ModelDataType> &changedTypes)
{
    if (files.isEmpty())
        return;
    // All cells go, not just those of the changed types, because writing also alters values such
    // as size and date that the caller doesn't list.
    for (AudioFile *file : files)
        dropCachedCells(file);
    if (changesGrouping(changedTypes))
        updateBrowsingNodes();
    Q_EMIT dataChanged();
    Q_EMIT audioFilesRewritten(files);
}

void AudioFileModelData::releaseUnusedAudioFiles(const OperationQueue *queue)
{
    // Without a queue no file counts as referenced, so only loading and holds keep one alive.
    releaseUnusedAudioFiles(queue ? queue->referencedAudioFiles() : QSet<AudioFile *>());
}

void AudioFileModelData::holdAudioFiles(const QList<AudioFile *> &files)
{
    // A new entry starts at 0, so the first hold makes it 1. Two holds need two releases.
    for (AudioFile *file : files)
        ++m_heldFiles[file];
}

void AudioFileModelData::releaseHeldAudioFiles(const QList<AudioFile *> &files)
{
    for (AudioFile *file : files) {
        const auto it = m_heldFiles.find(file);
        // The entry must go at zero, because releaseUnusedAudioFiles spares every file that has
        // one, whatever its count. Files without a hold are ignored, and nothing is deleted here.
        if (it != m_heldFiles.end() && --*it <= 0)
            m_heldFiles.erase(it);
    }
}

void AudioFileModelData::releaseUnusedAudioFiles(const QSet<AudioFile *> &referencedFiles)
{
    QSet<AudioFile *> candidates = m_ownedFiles;
    candidates.subtract(referencedFiles);
    candidates.subtract(m_loadedFiles);
    for (auto it = m_heldFiles.cbegin(); it != m_heldFiles.cend(); ++it)
        candidates.remove(it.key());
    if (candidates.isEmpty())
        return;
    Q_EMIT audioFilesAboutToBeDeleted(candidates);
    for (AudioFile *file : std::as_const(candidates)) {
        Q_EMIT audioFileAboutToBeDeleted(file);
        m_ownedFiles.remove(file);
        // The cells go after the signals, so that any a listener caused to be cached go too. The
        // cache is keyed by address: a new file allocated at the same place would otherwise be
        // shown with the cells of the deleted one.
        dropCachedCells(file);
        delete file;
    }
}

AudioFileBrowsingNode *AudioFileModelData::findNode(const QStringList &path) const
{
    if (path.isEmpty() || path.first() != m_rootNode->name())
        return nullptr;
    return static_cast<AudioFileBrowsingNode *>(m_rootNode->descendant(path.mid(1)));
}

bool AudioFileModelData::isValidPath(const QStringList &path) const
{
    // An empty path is valid: it stands for displayed files that match no node of the tree.
    return path.isEmpty() || findNode(path);
}

bool AudioFileModelData::setPath(const QStringList &path)
{
    if (path == m_browsePath)
        return true;
    if (!isValidPath(path))
        return false;
    m_browsePath = path;
    // With an empty path this returns without doing anything, so the files displayed so far stay.
    updateDisplayedFiles();
    Q_EMIT pathChanged(m_browsePath);
    return true;
}

void AudioFileModelData::setDisplayedFiles(const QList<AudioFile *> &files)
{
    Q_EMIT displayedFilesAboutToBeChanged();
    m_displayedFiles = files;
    Q_EMIT displayedFilesChanged();
}

void AudioFileModelData::updateDisplayedFiles()
{
    if (m_browsePath.isEmpty())
        return;
    const AudioFileBrowsingNode *node = findNode(m_browsePath);
    setDisplayedFiles(node ? node->files().values() : QList<AudioFile *>());
}

AudioFileBrowsingNode *AudioFileModelData::findNodeOfFiles(AudioFileBrowsingNode *node,
                                                           const QSet<AudioFile *> &files)
{
    if (!node)
        return nullptr;
    for (BrowsingNode *child : node->children()) {
        if (AudioFileBrowsingNode *found =
                findNodeOfFiles(static_cast<AudioFileBrowsingNode *>(child), files))
            return found;
    }
    // Children are tried first because a node and its parent can hold the same files. With a
    // single album loaded, the root, its top node, the artist and the album all match, and the
    // album is returned.
    return node->files() == files ? node : nullptr;
}

void AudioFileModelData::updatePathFromDisplayedFiles()
{
    // Compared as sets, so the order of the displayed files doesn't matter. If no node matches,
    // the path becomes empty; once no files are loaded, the root matches the empty set.
    const QSet<AudioFile *> displayed(m_displayedFiles.cbegin(), m_displayedFiles.cend());
    const AudioFileBrowsingNode *node = findNodeOfFiles(m_rootNode, displayed);
    const QStringList path = node ? node->path() : QStringList();
    if (path != m_browsePath) {
        m_browsePath = path;
        Q_EMIT pathChanged(m_browsePath);
    }
}

void AudioFileModelData::updateBrowsingNodes()
{
    // Parent handed to the groups and new nodes while the tree is built; whatever is still its
    // child when the function returns is deleted with it.
    QObject temporary;
    m_rootNode->clearChildren();
    m_rootNode->setFiles(m_loadedFiles);

    const QList<AudioFileGroup *> groups = AudioFileGroup::createGroups(m_loadedFiles.values(), &temporary);
    // Indexed by the group's kind, so kinds have to stay within 0 to 2; a further kind needs a
    // larger array.
    QList<AudioFileGroup *> byKind[3];
    for (AudioFileGroup *group : groups)
        byKind[group->kind()].append(group);

    const QString disc = QStringLiteral("disc");
    const QString user = QStringLiteral("user");
    if (!byKind[AudioFileGroup::AlbumKind].isEmpty()) {
        AudioFileBrowsingNode *single = newNode(
            QStringLiteral("single"), upperCaseFirst(textForId(SingleArtistNodeTextId)), disc, &temporary);
        m_rootNode->addChild(single);
        for (const AudioFileGroup *group : std::as_const(byKind[AudioFileGroup::AlbumKind])) {
            // The files are added at every level, since a node lists its own set and not that of
            // its children. Two albums of one artist share the artist node, which childNode finds
            // again for the second.
            single->addFiles(group->files());
            AudioFileBrowsingNode *artist = childNode(single, group->artist(), user, &temporary);
            artist->addFiles(group->files());
            childNode(artist, group->album(), disc, &temporary)->addFiles(group->files());
        }
    }
    if (!byKind[AudioFileGroup::CompilationKind].isEmpty()) {
        AudioFileBrowsingNode *various =
            newNode(QStringLiteral("various"), upperCaseFirst(textForId(VariousArtistsNodeTextId)),
                    QStringLiteral("multiUser"), &temporary);
        m_rootNode->addChild(various);
        for (const AudioFileGroup *group : std::as_const(byKind[AudioFileGroup::CompilationKind])) {
            various->addFiles(group->files());
            childNode(various, group->album(), disc, &temporary)->addFiles(group->files());
        }
    }
    if (!byKind[AudioFileGroup::TracksKind].isEmpty()) {
        AudioFileBrowsingNode *tracks =
            newNode(QStringLiteral("tracks"), upperCaseFirst(textForId(TracksNodeTextId)),
                    QStringLiteral("music"), &temporary);
        m_rootNode->addChild(tracks);
        for (const AudioFileGroup *group : std::as_const(byKind[AudioFileGroup::TracksKind])) {
            tracks->addFiles(group->files());
            // Tracks without an artist get no child node and are found only under the tracks node
            // itself.
            if (!group->artist().isEmpty())
                childNode(tracks, group->artist(), user, &temporary)->addFiles(group->files());
        }
    }
    // Only the levels below the top nodes are sorted; the root's own children are left in the
    // order they were added.
    for (BrowsingNode *top : m_rootNode->children())
        top->sortChildren(true);
}
