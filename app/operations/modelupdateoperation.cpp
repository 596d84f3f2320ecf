/*
 * Keeps two sides for each edited file, a working tag to change and a snapshot of the old state,
 * and exchanges them with the file's own tag through the model. Until the first hand-over the
 * snapshot is the file's live tag; afterwards the operation holds whichever side the file does
 * not. Edits, merges and restrictions write to the working side, and comparing both sides gives
 * the changed cells, cached until a dirty flag is raised. For one exchange, tagsToHandOver() comes
 * before takeReplacedTags(), with the same files and mode.
 */
#include "app/operations/modelupdateoperation.h"

#include <QVarLengthArray>

#include <algorithm>
#include <map>

#include "app/identification/updateset.h"
#include "app/model/iaudiofilemodel.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/threads.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

// Five changed types are still named one by one in the description; with six, only the files are
// given.
constexpr int MaximumListedDataTypes = 5;

// The largest pixel count among the pictures; -1 for none. A picture of unknown size
// (-1 by -1) counts 1, so it still beats an empty side.
qint64 largestImageArea(const QList<ArtworkTagItem *> &items)
{
    qint64 largest = -1;
    // Both factors are widened before the multiplication: 50000 by 50000 is 2500000000, more than
    // a 32-bit int holds.
    for (const ArtworkTagItem *item : items)
        largest = std::max(largest, qint64(item->image().width) * qint64(item->image().height));
    return largest;
}

// A missing tag reads as one without items, so callers can ask about files that have no entry or
// no tag.
QList<TagItem *> itemsOf(const AudioTag *tag, int itemType)
{
    return tag ? tag->items(itemType) : QList<TagItem *>();
}

// A list of the derived pointer type does not convert to a list of the base type, hence the copy
// item by item.
void appendArtwork(QList<TagItem *> &list, const QList<ArtworkTagItem *> &items)
{
    for (ArtworkTagItem *item : items)
        list.append(item);
}

// Merged lists can hold items of the snapshot, which before the first apply is the file's live
// tag; cloning keeps those items out of the tag being written.
QList<TagItem *> clonedItems(const QList<TagItem *> &items, QObject *parent)
{
    QList<TagItem *> clones;
    clones.reserve(items.size());
    for (const TagItem *item : items)
        clones.append(item->clone(parent));
    return clones;
}

} // namespace

ModelUpdateOperation::ModelUpdateOperation(const AudioFileSelection &selection, QObject *parent)
    : ModelOperation(selection, parent),
      m_changedCellsCache(selection.model())
{
    // Its children are the tag copies, up to two for every file; nothing handles child events
    // here, and one would be sent for every copy made and deleted.
    muteChildEvents(this);
}

void ModelUpdateOperation::cloneTag(AudioFile *file)
{
    // An existing entry is left alone, so a repeated call does not throw away edits already made
    // to the working copy.
    if (m_tagCopies.contains(file))
        return;
    TagCopies copies;
    const AudioTag *tag = file->combinedTag();
    // A file without a tag starts from an empty one, so there is a working tag to edit in either
    // case.
    copies.working = tag ? tag->clone(this) : new AudioTag(this);
    copies.ownsWorking = true;
    // Once applied there is no later hand-over to take the snapshot from.
    if (m_snapshotsTaken && tag) {
        copies.snapshot = tag->clone(this);
        copies.ownsSnapshot = true;
    }
    m_tagCopies.insert(file, copies);
    m_handOverOrder.append(file);
}

AudioTag *ModelUpdateOperation::workingTag(AudioFile *file)
{
    // The caller may change the returned tag freely, so the cached cells are given up in advance.
    // A change made through a pointer kept beyond the next changedCells() goes unnoticed; fetch
    // the tag again before editing.
    m_changedCellsDirty = true;
    cloneTag(file);
    return m_tagCopies.value(file).working;
}

// Makes the entry when there is none, unlike snapshotOf(), which then returns null. The result can
// still be null for a file that had no tag.
const AudioTag *ModelUpdateOperation::snapshotTag(AudioFile *file)
{
    cloneTag(file);
    return snapshotOf(file);
}

const AudioTag *ModelUpdateOperation::snapshotOf(AudioFile *file) const
{
    const auto entry = m_tagCopies.constFind(file);
    return entry == m_tagCopies.cend() ? nullptr : snapshotOf(file, *entry);
}

const AudioTag *ModelUpdateOperation::snapshotOf(AudioFile *file, const TagCopies &copies) const
{
    // Reading the live tag until the first hand-over saves a second clone for each file, and later
    // changes of that tag show up in the comparisons.
    return m_snapshotsTaken ? copies.snapshot : file->combinedTag();
}

QList<AudioTag *> ModelUpdateOperation::workingTags()
{
    m_changedCellsDirty = true;
    QList<AudioTag *> tags;
    for (const TagCopies &copies : std::as_const(m_tagCopies))
        tags.append(copies.working);
    return tags;
}

QList<const AudioTag *> ModelUpdateOperation::snapshotTags() const
{
    QList<const AudioTag *> tags;
    for (auto it = m_tagCopies.cbegin(); it != m_tagCopies.cend(); ++it)
        tags.append(snapshotOf(it.key(), *it));
    return tags;
}

void ModelUpdateOperation::clearTagCopies()
{
    m_changedCellsDirty = true;
    // After a hand-over one side belongs to the file: following an apply the working tag is the
    // file's and only the snapshot is deleted here, following an undo it is the other way round.
    for (const TagCopies &copies : std::as_const(m_tagCopies)) {
        if (copies.ownsSnapshot)
            delete copies.snapshot;
        if (copies.ownsWorking)
            delete copies.working;
    }
    m_tagCopies.clear();
    m_handOverOrder.clear();
}

// Gives one tag per file in the order of the list, null where the file has no entry. Apply and
// redo both hand over the working side. Ownership is not touched until takeReplacedTags().
QList<AudioTag *> ModelUpdateOperation::tagsToHandOver(const QList<AudioFile *> &files, int mode) const
{
    QList<AudioTag *> tags;
    tags.reserve(files.size());
    for (AudioFile *file : files) {
        const TagCopies copies = m_tagCopies.value(file);
        tags.append(mode == ApplyMode::Undo ? copies.snapshot : copies.working);
    }
    return tags;
}

// Completes the exchange. A file with tag A and working tag W has W after an apply, and A becomes
// the owned snapshot; after an undo the file has A again and W comes back as the owned working
// tag.
void ModelUpdateOperation::takeReplacedTags(const QList<AudioFile *> &files,
                                            const QList<AudioTag *> &previousTags, int mode)
{
    Q_ASSERT(files.size() == previousTags.size());
    const bool undo = mode == ApplyMode::Undo;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Yields null beyond the end of the list, where at() would not be allowed.
        AudioTag *previous = previousTags.value(i);
        const auto entry = m_tagCopies.find(files.at(i));
        // With no entry to keep the replaced tag in, it is deleted here, or nothing would own it.
        if (entry == m_tagCopies.end()) {
            delete previous;
            continue;
        }
        if (previous)
            setParentAcrossThreads(previous, this);
        // The side handed over is the file's now; the other side takes what the file had.
        // A copy of its own still there (an entry made after the first apply) is let go.
        AudioTag *&taken = undo ? entry->working : entry->snapshot;
        bool &ownsTaken = undo ? entry->ownsWorking : entry->ownsSnapshot;
        (undo ? entry->ownsSnapshot : entry->ownsWorking) = false;
        // The comparison keeps the tag that is about to be stored from being deleted first.
        if (ownsTaken && taken != previous)
            delete taken;
        taken = previous;
        ownsTaken = previous != nullptr;
    }
    // The comparisons must now use the stored snapshots: after an apply the file's own tag is the
    // working tag, and comparing the two would show no change.
    m_snapshotsTaken = true;
}

AudioFileSelection ModelUpdateOperation::changedCells()
{
    if (m_changedCellsDirty) {
        m_changedCellsDirty = false;
        m_changedCellsCache.clear();
        // Files grouped by their changed item types and each group inserted at once: a
        // replace over thousands of files mostly changes the same columns in each.
        // Files in a row mostly share their key: the group is looked up only when it changes.
        AudioFileSelection::FilesByItemTypes filesByChangedTypes;
        QVarLengthArray<int, 8> lastKey;
        QList<AudioFile *> *group = nullptr;
        for (auto it = m_tagCopies.cbegin(); it != m_tagCopies.cend(); ++it) {
            const QSet<int> types = AudioTag::differingItemTypes(snapshotOf(it.key(), *it), it->working);
            if (types.isEmpty())
                continue;
            QVarLengthArray<int, 8> key(types.cbegin(), types.cend());
            // A set has no fixed order; unsorted, the types 1 and 3 could give the keys {1, 3} and
            // {3, 1} and split one group in two.
            std::sort(key.begin(), key.end());
            if (!group || key != lastKey) {
                // Adding a group may move the others in memory, but the pointer is set anew at
                // each such step, so an outdated one is not used.
                group = &filesByChangedTypes[QList<int>(key.cbegin(), key.cend())];
                lastKey = key;
            }
            group->append(it.key());
        }
        m_changedCellsCache.insertItemTypeGroups(filesByChangedTypes);
    }
    return m_changedCellsCache;
}

QList<TagItem *> ModelUpdateOperation::workingItems(AudioFile *file, int itemType) const
{
    return itemsOf(m_tagCopies.value(file).working, itemType);
}

QList<TagItem *> ModelUpdateOperation::snapshotItems(AudioFile *file, int itemType) const
{
    return itemsOf(snapshotOf(file), itemType);
}

// Only tag items can differ between the two sides; columns of other kinds count as unchanged.
bool ModelUpdateOperation::isCellChanged(AudioFile *file, const ModelDataType &dataType) const
{
    if (!dataType.isTagItem())
        return false;
    return !TagItem::listsEqual(snapshotItems(file, dataType.id), workingItems(file, dataType.id));
}

// Works out what a merge would leave without changing either tag. The items returned still belong
// to the snapshot or the working tag, so a caller that stores them must clone them.
QList<TagItem *> ModelUpdateOperation::mergedItems(AudioFile *file, int itemType, int mergeMode) const
{
    const auto entry = m_tagCopies.constFind(file);
    if (entry == m_tagCopies.cend())
        return {};
    const AudioTag *snapshot = snapshotOf(file, *entry);
    const AudioTag *working = entry->working;
    // With one side missing there is nothing to weigh up, and the other side's items are returned
    // whatever the mode.
    if (!snapshot || !working)
        return itemsOf(snapshot ? snapshot : working, itemType);

    // Pictures are merged separately for each picture type. A type found on one side only is kept
    // even by MergeReplace: an old back cover survives when the working tag has just a front
    // cover.
    if (itemType == ArtworkTagItem::Type) {
        const QList<int> oldTypes = snapshot->pictureTypes();
        const QList<int> newTypes = working->pictureTypes();
        QList<TagItem *> result;
        for (int pictureType : ArtworkTagItem::pictureTypeOrder()) {
            const bool inOld = oldTypes.contains(pictureType);
            const bool inNew = newTypes.contains(pictureType);
            if (!inOld && !inNew)
                continue;
            const QList<ArtworkTagItem *> oldItems = snapshot->artworkOfPictureType(pictureType);
            const QList<ArtworkTagItem *> newItems = working->artworkOfPictureType(pictureType);
            if (!inNew) {
                appendArtwork(result, oldItems);
                continue;
            }
            if (!inOld) {
                appendArtwork(result, newItems);
                continue;
            }
            switch (mergeMode) {
            case MergeMode::MergeReplace:
                appendArtwork(result, newItems);
                break;
            case MergeMode::MergeLargerImage:
                // Takes all pictures of the winning side, not just the largest. An old 600 by 600
                // (360000) beats a new 500 by 500 (250000); on a tie the new ones are taken.
                appendArtwork(result,
                              largestImageArea(oldItems) > largestImageArea(newItems) ? oldItems : newItems);
                break;
            case MergeMode::MergeKeepExisting:
                appendArtwork(result, oldItems);
                break;
            case MergeMode::MergeKeepBoth:
                appendArtwork(result, oldItems);
                // A working copy that kept the file's own pictures must not add them twice.
                for (ArtworkTagItem *item : newItems) {
                    if (std::none_of(oldItems.cbegin(), oldItems.cend(),
                                     [item](const ArtworkTagItem *own) { return own->equals(item); }))
                        result.append(item);
                }
                break;
            default:
                break;
            }
        }
        return result;
    }

    switch (mergeMode) {
    case MergeMode::MergeReplace:
        return working->items(itemType);
    case MergeMode::MergeKeepExisting: {
        const QList<TagItem *> existing = snapshot->items(itemType);
        // An existing value counts only if its first item is not empty, so a blank field is filled
        // from the working tag.
        return !existing.isEmpty() && !existing.first()->isEmpty() ? existing : working->items(itemType);
    }
    default:
        return {};
    }
}

// Compares with the snapshot, not with the present working items, so it tells whether the file
// would end up different under this mode.
bool ModelUpdateOperation::mergeChangesItems(AudioFile *file, const ModelDataType &dataType,
                                             int mergeMode) const
{
    if (!dataType.isTagItem())
        return false;
    return !TagItem::listsEqual(snapshotItems(file, dataType.id), mergedItems(file, dataType.id, mergeMode));
}

void ModelUpdateOperation::applyMergeMode(const ModelDataType &dataType, int mergeMode)
{
    if (!dataType.isTagItem())
        return;
    m_changedCellsDirty = true;
    // Only working copies are written, so the snapshot side stays available for a comparison or an
    // undo.
    for (auto it = m_tagCopies.cbegin(); it != m_tagCopies.cend(); ++it) {
        // Cloned before the working copy changes: some of the merged items are its own.
        AudioTag *working = it->working;
        working->setItems(dataType.id, clonedItems(mergedItems(it.key(), dataType.id, mergeMode), working));
    }
}

void ModelUpdateOperation::restrictToUpdateSet(const UpdateSet &set)
{
    restrictToUpdateSet(set, m_tagCopies.keys());
}

// Files without an entry are skipped. For the default set the working copy keeps all its edits and
// only its artwork is merged. For another set, types it does not list return to their old values:
// with title and album edited and only title listed, the album edit is dropped.
void ModelUpdateOperation::restrictToUpdateSet(const UpdateSet &set, const QList<AudioFile *> &files)
{
    m_changedCellsDirty = true;
    // Parent of the intermediate tags, which are deleted with it on return, after their items have
    // been moved out.
    QObject temporary;
    for (AudioFile *file : files) {
        const auto it = m_tagCopies.constFind(file);
        if (it == m_tagCopies.cend())
            continue;
        AudioTag *working = it->working;
        if (set.id == UpdateSet::DefaultSetId) {
            const int artwork = TagItemType::Artwork;
            working->setItems(artwork,
                              clonedItems(mergedItems(file, artwork, MergeMode::MergeLargerImage), working));
            continue;
        }
        const AudioTag *snapshot = snapshotOf(file, *it);
        AudioTag *result = snapshot ? snapshot->clone(&temporary) : new AudioTag(&temporary);
        for (auto mode = set.dataTypes.cbegin(); mode != set.dataTypes.cend(); ++mode) {
            if (!mode.key().isTagItem())
                continue;
            const int itemType = mode.key().id;
            result->setItems(itemType, clonedItems(mergedItems(file, itemType, mode.value()), result));
        }
        // Cleared only now, because the merges above read the working tag. Refilling the same
        // object instead of replacing it keeps pointers from workingTag() valid.
        working->clear();
        working->takeAllItems(result);
    }
}

void ModelUpdateOperation::composeDescription()
{
    const AudioFileSelection changed = changedCells();
    const QList<AudioFile *> changedFiles = changed.dataTypesByFile().keys();
    const QString filesCaption = AudioFile::filesCaption(changedFiles);
    // Listed in column order rather than in the selection's hash order, which changes from
    // run to run.
    QList<ModelDataType> dataTypes = changed.filesByDataType().keys();
    std::sort(dataTypes.begin(), dataTypes.end());
    if (dataTypes.size() > MaximumListedDataTypes) {
        setDescription(fillPlaceholders(textForId(ManyDataTypesDescriptionTextId), {filesCaption}));
        return;
    }
    QStringList names;
    for (const ModelDataType &dataType : std::as_const(dataTypes))
        names.append(dataTypeDisplayName(dataType));
    // The pattern is chosen by the number of names, so that number and the list filled in must
    // agree.
    const QString enumeration = fillPlaceholders(listPattern(int(dataTypes.size())), names);
    setDescription(fillPlaceholders(textForId(DataTypesDescriptionTextId), {enumeration, filesCaption}));
}

void ModelUpdateOperation::apply()
{
    // The files' tags may have changed since the cells were last worked out.
    if (!m_snapshotsTaken)
        m_changedCellsDirty = true;
    // A description set beforehand is kept, and a composed one is not worked out again on a later
    // apply.
    if (description().isEmpty())
        composeDescription();
    applyThroughModel(&IAudioFileModel::applyUpdateOperation, this, ApplyMode::Apply);
}

void ModelUpdateOperation::undo()
{
    // The cached cells need no refresh: the exchange changes who holds each side, not which tag is
    // the snapshot and which the working one.
    applyThroughModel(&IAudioFileModel::applyUpdateOperation, this, ApplyMode::Undo);
}

void ModelUpdateOperation::redo()
{
    applyThroughModel(&IAudioFileModel::applyUpdateOperation, this, ApplyMode::Redo);
}

// Includes files whose two sides are equal, since the operation has an entry, and possibly a tag,
// for them too.
QSet<AudioFile *> ModelUpdateOperation::referencedAudioFiles() const
{
    QSet<AudioFile *> files;
    files.reserve(m_tagCopies.size());
    for (auto it = m_tagCopies.keyBegin(); it != m_tagCopies.keyEnd(); ++it)
        files.insert(*it);
    return files;
}
