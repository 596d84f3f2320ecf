/*
 * Deletes or restores tag values of the selected files as one queued update. Both public functions
 * choose a description and hand a lambda to updateSelection(), which walks the selection and calls
 * it once per file. The lambdas edit working tags obtained from the operation, and the operation
 * is applied only after all files are done.
 */
#include "app/commands/selectedtags.h"

#include <QObject>

#include "app/commands/commandstextids.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiotag.h"

namespace {
// Builds one update over a copy of the selection, lets `change` edit each selected file's
// working tag with the file's selected data types, and queues it under the description.
template<typename Change>
void updateSelection(quint32 descriptionId, Change change)
{
    AppMainWindow *window = AppMainWindow::instance();
    const AudioFileSelection selection = *window->selection();
    auto *operation = new ModelUpdateOperation(selection);
    AudioFileSelection::Iterator it(selection);
    while (it.hasNextFile()) {
        AudioFile *file = it.nextFile();
        // Can be null for a file, which is why both lambdas check it before anything else.
        AudioTag *tag = operation->workingTag(file);
        QList<ModelDataType> dataTypes;
        // Gathers the types of the file just fetched, before the outer loop moves on to the next
        // one.
        while (it.hasNextDataType())
            dataTypes.append(it.nextDataType());
        change(file, tag, dataTypes);
    }
    operation->setDescription(textForId(descriptionId));
    window->operationQueue()->apply(operation);
}
} // namespace

// Cut and Selection remove the same values and differ only in the description.
void removeSelectedTags(int mode)
{
    const quint32 description = mode == SelectedTagsMode::Cut ? CutDescriptionTextId
        : mode == SelectedTagsMode::Selection                 ? DeleteSelectionTextId
                                                              : DeleteTagTextId;
    updateSelection(description, [mode](AudioFile *, AudioTag *tag, const QList<ModelDataType> &dataTypes) {
        if (!tag)
            return;
        if (mode == SelectedTagsMode::WholeTag) {
            tag->clear();
            return;
        }
        for (const ModelDataType &dataType : dataTypes) {
            // A selected cell may show something other than a tag item; its id is passed over.
            if (dataType.isTagItem())
                tag->removeItems(dataType.id);
        }
    });
}

void revertSelectedTags(int mode)
{
    ModifiedSelectionTracker *tracker = AppMainWindow::instance()->modifiedSelectionTracker();
    const quint32 description =
        mode == SelectedTagsMode::WholeTag ? RevertTagDescriptionTextId : RevertSelectionDescriptionTextId;
    updateSelection(description,
                    [mode, tracker](AudioFile *file, AudioTag *tag, const QList<ModelDataType> &dataTypes) {
                        if (!tag)
                            return;
                        const AudioTag *saved = tracker->savedTag(file);
                        if (mode == SelectedTagsMode::WholeTag) {
                            // Clearing first also drops items added since the last save, and keeps
                            // the copies from doubling those still there. Without a saved tag the
                            // result is an empty one.
                            tag->clear();
                            if (saved)
                                tag->addItemCopies(saved);
                            return;
                        }
                        for (const ModelDataType &dataType : dataTypes) {
                            if (!dataType.isTagItem())
                                continue;
                            // A title changed from "A" to "B" loses "B" here and gets "A" back
                            // below; with no saved tag it just stays removed.
                            tag->removeItems(dataType.id);
                            if (saved)
                                tag->addItemCopies(saved, dataType.id);
                        }
                    });
}
