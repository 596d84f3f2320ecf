/*
 * Builds the ground for tag editor tests: a one-time set-up of texts, locale and types, and a
 * table of audio files made in memory. The EditorTable constructor runs that set-up and picks
 * three columns; addFile then passes each new file through the window's operation queue, and
 * addFiles goes through addFile. The cells method turns files and one item type into the selection
 * that an editor or operation works on.
 */
#include "app/tageditors/support_tageditors.h"

#include <QLocale>

#include "app/model/audiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/tageditorregistration.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

void initTagEditorTests()
{
    // Guards the registrations, since each EditorTable calls this again.
    static bool done = false;
    if (done)
        return;
    done = true;
    loadModelTexts();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    registerTagItemTypes();
    registerTagEditors();
}

EditorTable::EditorTable()
{
    initTagEditorTests();
    window.tableModel()->setDataTypes({ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::Album)});
}

AudioFile *EditorTable::addFile(const QList<QPair<int, QVariant>> &values)
{
    // Counts across all tables of the process, so no two files share a path.
    static int counter = 0;
    auto *file = new AudioFile(QStringLiteral("/nonexistent/%1.mp3").arg(++counter));
    if (!values.isEmpty()) {
        auto *tag = new AudioTag;
        for (const auto &[type, value] : values)
            tag->addItemValue(type, value);
        file->setTag(tag, TagType::Combined);
    }
    auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
    insert->files = {file};
    queue().apply(insert);
    queue().clear();
    return file;
}

QList<AudioFile *> EditorTable::addFiles(int itemType, const QVariantList &values)
{
    QList<AudioFile *> files;
    for (const QVariant &value : values) {
        // A file without the item still gets an Album value, so it has a combined tag and
        // itemTexts gives an empty list for the type, not "<no tag>".
        if (value.isValid())
            files.append(addFile({{itemType, value}}));
        else
            files.append(addFile({{TagItemType::Album, QStringLiteral("Elsewhere")}}));
    }
    return files;
}

AudioFileSelection EditorTable::cells(const QList<AudioFile *> &files, int itemType) const
{
    AudioFileSelection selection(window.model());
    selection.insert(files, {ModelDataType(TagItemType::Id(itemType))});
    return selection;
}

OperationQueue &EditorTable::queue() const
{
    return *window.operationQueue();
}

int EditorTable::undoCount() const
{
    return int(queue().undoStack().size());
}

QStringList itemTexts(AudioFile *file, int itemType)
{
    const AudioTag *tag = file->combinedTag();
    return tag ? tag->itemTexts(itemType) : QStringList{QStringLiteral("<no tag>")};
}
