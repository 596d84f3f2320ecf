#pragma once

#include <QList>
#include <QMap>

#include "app/operations/modeloperation.h"

class AudioTag;
class TagItem;
class UpdateSet;

// How a file's original items (the snapshot) and its new ones (the working copy) of one item
// type combine when both are present.
namespace MergeMode {
enum Id : int {
    MergeNone = 0,         // neither side
    MergeReplace = 1,      // the working copy's items
    MergeLargerImage = 2,  // artwork: per picture type, the side with the larger image
    MergeKeepExisting = 3, // the snapshot's items, unless its first item of the type is empty
    MergeKeepBoth = 4,     // artwork: per picture type, the snapshot's images, then the new ones
};
}

enum ModelUpdateOperationTextId : quint32 {
    ManyDataTypesDescriptionTextId = 0x0F0AC303u, // [files caption]
    DataTypesDescriptionTextId = 0x7AAD7533u,     // [data types, files caption]
};

// A change of tags: for each touched file a working copy that editors change and a snapshot
// of the file's combined tag as it was. Until the first apply the snapshot is the file's own
// tag as it stands. Applying and redoing hand the working copies over to the files and take
// the files' previous tags as the snapshots; undoing hands the snapshots back and takes the
// files' tags as the working copies. A tag is copied once, when its working copy is made, and
// has one owner at any time: what saving changes in a file's tag travels with it, and undo
// and redo give back exactly the tag the file had. The operation is filled before it is
// applied; afterwards its tags stay as they are.
class ModelUpdateOperation : public ModelOperation
{
    Q_OBJECT
public:
    struct TagCopies {
        // Null snapshot before the first apply (snapshotOf() reads the file's own tag then)
        // and when the file had no combined tag.
        AudioTag *snapshot = nullptr;
        AudioTag *working = nullptr;
        // Which of the two the operation owns (as its children). The other one, once applied,
        // is the file's tag or, while a later change of the file is applied, that change's
        // snapshot.
        bool ownsSnapshot = false;
        bool ownsWorking = false;
    };

    explicit ModelUpdateOperation(const AudioFileSelection &selection, QObject *parent = nullptr);

    // Makes the file's working copy on first access.
    void cloneTag(AudioFile *file);
    // The same object on every call for one file. The caller may change it, so the changed
    // cells are computed afresh on the next request.
    AudioTag *workingTag(AudioFile *file);
    // Makes the file's entry like workingTag; null when the file had no combined tag. Before
    // the first apply this is the file's own tag: read it, never change it.
    const AudioTag *snapshotTag(AudioFile *file);
    // The same without making an entry: null when the file has none.
    const AudioTag *snapshotOf(AudioFile *file) const;
    const QMap<AudioFile *, TagCopies> &tagCopies() const { return m_tagCopies; }
    // In the order of the files (by pointer), which every list below follows.
    QList<AudioFile *> files() const { return m_tagCopies.keys(); }
    QList<AudioTag *> workingTags();
    QList<const AudioTag *> snapshotTags() const;
    void clearTagCopies();
    // The files in the order their entries were made: handing tags over in that order finds
    // each at the front of this object's children.
    const QList<AudioFile *> &handOverOrder() const { return m_handOverOrder; }
    // The tags the model hands to the files: the snapshots for an undo, else the working
    // copies; in the order of the files given.
    QList<AudioTag *> tagsToHandOver(const QList<AudioFile *> &files, int mode) const;
    // Called by the model once the files hold the tags handed over, with the tags they had
    // before (null for none), owned by the operation from now on: they become the snapshots,
    // for an undo the working copies.
    void takeReplacedTags(const QList<AudioFile *> &files, const QList<AudioTag *> &previousTags, int mode);
    bool hasTakenSnapshots() const { return m_snapshotsTaken; }
    // The cells whose items differ between snapshot and working copy.
    AudioFileSelection changedCells();

    // Without making an entry: empty when the file has none (or no snapshot).
    QList<TagItem *> workingItems(AudioFile *file, int itemType) const;
    QList<TagItem *> snapshotItems(AudioFile *file, int itemType) const;
    bool isCellChanged(AudioFile *file, const ModelDataType &dataType) const;

    // The items the file would get for the item type under the merge mode; they still
    // belong to the snapshot or the working copy.
    QList<TagItem *> mergedItems(AudioFile *file, int itemType, int mergeMode) const;
    // Whether merging under the mode would change the file's value of the data type.
    bool mergeChangesItems(AudioFile *file, const ModelDataType &dataType, int mergeMode) const;
    // Replaces every working copy's items of the data type by the merge result.
    void applyMergeMode(const ModelDataType &dataType, int mergeMode);
    // Keeps only the changes the set allows, each merged by its mode; the default set keeps
    // every change and merges the artwork by image size.
    void restrictToUpdateSet(const UpdateSet &set);
    // The same for the working copies of these files only; callers that fill an operation in
    // batches restrict each batch's files once.
    void restrictToUpdateSet(const UpdateSet &set, const QList<AudioFile *> &files);

    // Set by creators that want the changed cells selected already at the first apply.
    bool selectChangedCells = false;

    // Composes the description when none was set.
    void apply() override;
    void undo() override;
    void redo() override;
    QSet<AudioFile *> referencedAudioFiles() const override;

private:
    void composeDescription();
    const AudioTag *snapshotOf(AudioFile *file, const TagCopies &copies) const;

    QMap<AudioFile *, TagCopies> m_tagCopies;
    QList<AudioFile *> m_handOverOrder;
    bool m_snapshotsTaken = false;
    bool m_changedCellsDirty = false;
    AudioFileSelection m_changedCellsCache;
};
