#include "tools/tagtool/folderedit.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofilewriterthread.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/tagtool/savereasons.h"
#include "tools/tagtool/tagreport.h"
#include "tools/tagtool/tagtooltextids.h"
#include "tools/tagtool/toolloading.h"

#include <algorithm>
#include <memory>

namespace {
QList<TagItem *> itemsOf(const AudioTag *tag, int itemType)
{
    return tag ? tag->items(itemType) : QList<TagItem *>();
}

// {"item type": {"old": [...], "new": [...]}} for the item types whose values differ. Pictures
// are told apart by their size and digest: only those of a file whose pictures changed are read
// for their hashes, not every cover of the folder.
QJsonObject changes(const AudioTag *before, const AudioTag *after)
{
    const int artwork = ArtworkTagItem::Type;
    const bool pictures = !TagItem::listsEqual(itemsOf(before, artwork), itemsOf(after, artwork));
    const QJsonObject old = TagReport::itemsByType(before, pictures);
    const QJsonObject now = TagReport::itemsByType(after, pictures);
    QStringList keys = old.keys() + now.keys();
    keys.removeDuplicates();
    QJsonObject result;
    for (const QString &key : std::as_const(keys)) {
        const QJsonArray oldValues = old.value(key).toArray();
        const QJsonArray newValues = now.value(key).toArray();
        if (oldValues != newValues)
            result.insert(
                key, QJsonObject{{QStringLiteral("old"), oldValues}, {QStringLiteral("new"), newValues}});
    }
    return result;
}
} // namespace

FolderEdit FolderEdit::parse(const QString &folder, const QStringList &arguments)
{
    FolderEdit result;
    result.folder = folder;
    QStringList rest;
    for (const QString &argument : arguments) {
        if (argument == u"--undo")
            result.undo = true;
        else if (argument == u"--save")
            result.save = true;
        else if (argument == u"--save-all")
            result.save = result.saveAll = true;
        else
            rest.append(argument);
    }
    result.edits = TagEdit::parse(rest);
    if (result.edits.isEmpty() && !result.saveAll)
        throw Exception(TagToolNoEditsTextId, {}, false);
    return result;
}

bool FolderEdit::run(const std::function<void(const QJsonObject &)> &print) const
{
    HeadlessMainWindow window;
    window.showsHints = false;
    const ToolLoad load = ToolLoad::run(
        window, [this] { addFolders({QDir(folder).absolutePath()}, true); }, folder);
    const QList<AudioFile *> &files = load.files;
    printProblems(load.problems);

    auto update = std::make_unique<ModelUpdateOperation>(AudioFileSelection(window.model()));
    for (AudioFile *file : std::as_const(files))
        TagEdit::applyAll(edits, update->workingTag(file));
    QHash<AudioFile *, QJsonObject> changed;
    for (AudioFile *file : std::as_const(files))
        changed.insert(file, changes(update->snapshotTag(file), update->workingTag(file)));
    window.operationQueue()->apply(update.release());
    if (undo)
        window.operationQueue()->undo();

    QSet<AudioFile *> modified;
    for (AudioFile *file : window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().keys())
        modified.insert(file);
    if (saveAll)
        modified = QSet<AudioFile *>(files.cbegin(), files.cend());
    bool allSaved = load.problems.isEmpty();
    SaveReasons reasons;
    if (save && !modified.isEmpty()) {
        QList<AudioFile *> toSave;
        for (AudioFile *file : std::as_const(files)) {
            if (modified.contains(file))
                toSave.append(file);
        }
        allSaved = saveAudioFiles(toSave, false) && allSaved;
    }
    const QHash<AudioFile *, QSet<ModelDataType>> stillModified =
        window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile();

    for (AudioFile *file : std::as_const(files)) {
        const QString native = QDir::toNativeSeparators(file->filePath());
        const bool saved = save && modified.contains(file) && !stillModified.contains(file);
        QJsonValue error = QJsonValue::Null;
        if (save && modified.contains(file) && !saved) {
            const QString reason = reasons.reason(native);
            error = reason.isEmpty() ? formatMessageText(FileNotSavedTextId, {native}) : reason;
        }
        print(QJsonObject{{QStringLiteral("path"), file->filePath()},
                          {QStringLiteral("changed"), changed.value(file)},
                          {QStringLiteral("undone"), undo},
                          {QStringLiteral("saved"), saved},
                          {QStringLiteral("error"), error}});
    }
    return allSaved;
}
