/*
 * Works out the modified cells by comparing tags, so an edit that brings back the saved value
 * clears its mark just as an undo does. Two signals drive it: the store's tag replacement supplies
 * the saved copy, and the queue's change then compares the touched cells with it, so for one step
 * the replacement has to arrive first. A change of files on disk adds a pending disk state per
 * file, which the file takes on once none of its cells is modified. The saved copies are children
 * of the tracker and are deleted as soon as they are replaced or no longer needed.
 */
#include "app/operations/modifiedselectiontracker.h"

#include <algorithm>
#include <map>

#include <QAbstractItemModel>

#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/compoundoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/operationqueue.h"
#include "libcore/util/threads.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

// Up to this many changed types per file are compared one by one; a file with five goes through
// the comparison of whole tags. Only the cost depends on it.
constexpr qsizetype MaximumTypesComparedSingly = 4;

// A null tag counts as one without items of the type, so a file that had no tag can be compared
// like the others.
QList<TagItem *> itemsOf(const AudioTag *tag, int itemType)
{
    return tag ? tag->items(itemType) : QList<TagItem *>();
}

} // namespace

ModifiedSelectionTracker::ModifiedSelectionTracker(IAudioFileModel *model, OperationQueue *queue,
                                                   QObject *parent)
    : QObject(parent),
      m_modifiedSelection(model),
      m_queue(queue)
{
    // Its children are the saved tags, one for every file changed; nobody listens for them.
    muteChildEvents(this);
    AudioFileModelData *store = model->modelData();
    connect(store, &AudioFileModelData::audioFileLoaded, this, &ModifiedSelectionTracker::onAudioFileLoaded);
    connect(store, &AudioFileModelData::audioFileAboutToBeDeleted, this,
            &ModifiedSelectionTracker::onAudioFileAboutToBeDeleted);
    connect(store, &AudioFileModelData::combinedTagReplaced, this,
            &ModifiedSelectionTracker::onCombinedTagReplaced);
    connect(queue, &OperationQueue::changed, this, &ModifiedSelectionTracker::onOperationQueueChanged);
    // Highlights are kept by table position, so every change of the table announces again.
    connect(model->itemModel(), SIGNAL(modelChanged()), this, SIGNAL(modifiedSelectionChanged()));
}

// A stored null is an answer of its own, "had no tag", and must not fall through to the current
// tag; only a missing entry means the file is unchanged.
AudioTag *ModifiedSelectionTracker::savedTag(AudioFile *file) const
{
    const auto saved = m_savedTags.constFind(file);
    if (saved != m_savedTags.cend())
        return *saved;
    return m_files.contains(file) ? file->combinedTag() : nullptr;
}

void ModifiedSelectionTracker::markSaved(const QList<AudioFile *> &files)
{
    for (AudioFile *file : files) {
        // A pending state describes the disk before this save and would be wrong for the file from
        // now on.
        m_diskStates.remove(file);
        markUnchanged(file);
    }
    // In one pass: one file at a time would copy every shared set of files once per file.
    m_modifiedSelection.removeAudioFiles(QSet<AudioFile *>(files.cbegin(), files.cend()));
    Q_EMIT modifiedSelectionChanged();
}

void ModifiedSelectionTracker::dropSavedCopies(const QList<AudioFile *> &files)
{
    for (AudioFile *file : files) {
        // From here savedTag() answers with the current tag. If a tag replacement stores a new
        // copy before markSaved, markSaved deletes that one too.
        if (m_files.contains(file))
            delete m_savedTags.take(file);
    }
}

void ModifiedSelectionTracker::takeTagOnDisk(AudioFile *file, const AudioTag *tag,
                                             const std::optional<FileState> &state)
{
    if (!file || !m_files.contains(file))
        return;
    // The old copy goes before the new one is cloned, so the tag passed in must not be the copy
    // that savedTag() returned.
    delete m_savedTags.take(file);
    m_savedTags.insert(file, tag ? tag->clone(this) : nullptr);
    m_modifiedSelection.removeAudioFile(file);
    for (int itemType : AudioTag::differingItemTypes(m_savedTags.value(file), file->combinedTag()))
        m_modifiedSelection.insertCell(file, ModelDataType(ModelDataType::CategoryTagItem, itemType));
    // Stored even when the state is empty, and only after the cells are compared anew, because the
    // next call decides by them.
    m_diskStates.insert(file, state);
    takeDiskStateWhenUnmodified(file);
    Q_EMIT modifiedSelectionChanged();
}

// The file's modified cells must be up to date before this is called. The pending state is used up
// when taken, so a second call changes nothing.
void ModifiedSelectionTracker::takeDiskStateWhenUnmodified(AudioFile *file, Operation *step, bool undone)
{
    const auto state = m_diskStates.constFind(file);
    if (state == m_diskStates.cend() || m_modifiedSelection.dataTypesByFile().contains(file))
        return;
    if (step) {
        QList<TakenState> &taken = m_takenStates[file];
        // A step is null here once its operation has been destroyed; no undo or redo can ask for
        // it again.
        taken.removeIf([](const TakenState &t) { return !t.step; });
        taken.append({step, undone, file->diskState()});
    }
    file->setDiskState(*state);
    m_diskStates.erase(state);
}

void ModifiedSelectionTracker::restoreDiskStatesBefore(Operation *step, bool undone)
{
    for (auto it = m_takenStates.begin(); it != m_takenStates.end();) {
        QList<TakenState> &taken = it.value();
        const auto at = std::find_if(taken.begin(), taken.end(), [&](const TakenState &t) {
            // Matches the same step in the opposite direction: a state taken when the step was
            // applied (undone false) is found when it is undone (undone true), and the reverse.
            return t.step == step && t.undone != undone;
        });
        if (at != taken.end() && at->before) {
            AudioFile *file = it.key();
            // What the file holds now stays the state to take once its cells match it again.
            if (!m_diskStates.contains(file))
                m_diskStates.insert(file, file->diskState());
            file->setDiskState(at->before);
        }
        // Later takings build on the one taken back, so they go with it.
        if (at != taken.end())
            taken.erase(at, taken.end());
        it = taken.isEmpty() ? m_takenStates.erase(it) : std::next(it);
    }
}

void ModifiedSelectionTracker::onAudioFileLoaded(AudioFile *audioFile)
{
    markUnchanged(audioFile);
}

// Every container here is keyed by the file's pointer, and a later file may get the same address,
// so no entry may remain.
void ModifiedSelectionTracker::onAudioFileAboutToBeDeleted(AudioFile *audioFile)
{
    delete m_savedTags.take(audioFile);
    m_diskStates.remove(audioFile);
    m_takenStates.remove(audioFile);
    m_files.remove(audioFile);
    m_modifiedSelection.removeAudioFile(audioFile);
}

// If a file's tag goes from A to B to C, the copy of A is stored at the first step, and the second
// returns early because the entry exists.
void ModifiedSelectionTracker::onCombinedTagReplaced(AudioFile *audioFile, AudioTag *previous)
{
    // The first change since loading or saving: the tag it replaces is the saved state.
    if (!m_files.contains(audioFile) || m_savedTags.contains(audioFile))
        return;
    // A copy: the tag itself goes on to the operation that replaced it, for its undo.
    m_savedTags.insert(audioFile, previous ? previous->clone(this) : nullptr);
}

void ModifiedSelectionTracker::onOperationQueueChanged(Operation *operation)
{
    if (operation) {
        // Once undone, an operation lies on the redo stack; applied or redone, it does not.
        const bool undone = m_queue && m_queue->redoStack().contains(operation);
        // Must come before the update: it makes the state pending again, and the update may then
        // take it for this same step if the cells match.
        restoreDiskStatesBefore(operation, undone);
        updateForOperation(operation, operation, undone);
    }
    Q_EMIT modifiedSelectionChanged();
}

// Leaves the modified cells alone; callers clear them where needed.
void ModifiedSelectionTracker::markUnchanged(AudioFile *file)
{
    delete m_savedTags.take(file);
    m_files.insert(file);
}

void ModifiedSelectionTracker::takeSavedStatesOf(const QList<std::pair<AudioFile *, AudioFile *>> &carried)
{
    QSet<AudioFile *> taking;
    for (const auto &[from, to] : carried) {
        if (m_files.contains(from) && m_files.contains(to))
            taking.insert(to);
    }
    if (taking.isEmpty())
        return;
    m_modifiedSelection.removeAudioFiles(taking);
    AudioFileSelection::FilesByItemTypes modified;
    for (const auto &[from, to] : carried) {
        if (!taking.contains(to))
            continue;
        delete m_savedTags.take(to);
        m_diskStates.remove(to);
        // Without a saved copy of its own, the other's saved state is its tag, which `to`
        // holds now.
        const auto found = m_savedTags.constFind(from);
        if (found == m_savedTags.cend())
            continue;
        // Copied out before the insertion, which may rehash the table and invalidate the iterator;
        // the pending state below is copied for the same reason.
        const AudioTag *saved = *found;
        m_savedTags.insert(to, saved ? saved->clone(this) : nullptr);
        if (const auto state = m_diskStates.constFind(from); state != m_diskStates.cend()) {
            const std::optional<FileState> pending = *state;
            m_diskStates.insert(to, pending);
        }
        const QSet<int> types = AudioTag::differingItemTypes(saved, to->combinedTag());
        if (types.isEmpty()) {
            takeDiskStateWhenUnmodified(to);
            continue;
        }
        // A set has no fixed order. Sorted, the types 7, 3 and 3, 7 both give the key 3, 7, and
        // their files land in one group.
        QList<int> sorted(types.cbegin(), types.cend());
        std::sort(sorted.begin(), sorted.end());
        modified[sorted].append(to);
    }
    m_modifiedSelection.insertItemTypeGroups(modified);
}

void ModifiedSelectionTracker::updateForOperation(Operation *operation, Operation *step, bool undone)
{
    if (auto *move = qobject_cast<MoveFilesOperation *>(operation))
        takeSavedStatesOf(move->carriedFiles());
    if (auto *compound = qobject_cast<CompoundOperation *>(operation)) {
        // The outermost step is passed on unchanged, since that is the operation the queue reports
        // when it is undone or redone.
        for (Operation *child : compound->operations())
            updateForOperation(child, step, undone);
        return;
    }
    auto *update = qobject_cast<ModelUpdateOperation *>(operation);
    if (!update)
        return;
    const AudioFileSelection changed = update->changedCells();
    // All touched cells are cleared first, and those that still differ from the saved tag are put
    // back at the end. Cells the step did not touch keep their marks.
    m_modifiedSelection.subtract(changed);
    // Files grouped by their modified item types and each group inserted at once, so that they
    // share one set of types: the next update's subtraction then works once per group instead
    // of once per file of thousands.
    AudioFileSelection::FilesByItemTypes filesByModifiedTypes;
    for (auto it = changed.dataTypesByFile().cbegin(); it != changed.dataTypesByFile().cend(); ++it) {
        AudioFile *file = it.key();
        const AudioTag *saved = savedTag(file);
        const AudioTag *current = file->combinedTag();
        QList<int> modified;
        // An update usually touches a column or two: comparing just those item types is
        // cheaper than grouping both whole tags by type.
        if (it.value().size() <= MaximumTypesComparedSingly) {
            for (const ModelDataType &dataType : it.value()) {
                if (dataType.isTagItem()
                    && !TagItem::listsEqual(itemsOf(saved, dataType.id), itemsOf(current, dataType.id)))
                    modified.append(dataType.id);
            }
        } else {
            for (int itemType : AudioTag::differingItemTypes(saved, current)) {
                // With types 1 to 5 touched and 2, 5 and 9 differing, only 2 and 5 are added; 9
                // was settled by an earlier change.
                if (it.value().contains(ModelDataType(ModelDataType::CategoryTagItem, itemType)))
                    modified.append(itemType);
            }
        }
        if (modified.isEmpty()) {
            // Untouched cells of the file may still be modified, in which case the pending state
            // stays pending.
            takeDiskStateWhenUnmodified(file, step, undone);
            continue;
        }
        std::sort(modified.begin(), modified.end());
        filesByModifiedTypes[modified].append(file);
    }
    m_modifiedSelection.insertItemTypeGroups(filesByModifiedTypes);
}
