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
#include "libcore/log/logmessage.h"
#include "libcore/platform/stopsignals.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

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

namespace {
// Prints each file's line as its save ends, from the writer's thread; the rest once the save is
// over. A save stopped by a signal prints the lines of the files it left and says how many it
// saved before the process ends.
class EditLines : public SaveObserver
{
public:
    EditLines(const std::function<void(const QJsonObject &)> &print,
              const QHash<AudioFile *, QJsonObject> &changed, const SaveReasons &reasons, bool undone,
              const QSet<int> &asked)
        : m_print(print),
          m_changed(changed),
          m_reasons(reasons),
          m_undone(undone),
          m_asked(asked)
    {
    }

    void settled(AudioFile *file, bool saved) override { print(file, true, saved); }

    // What the tags just written cannot hold is known now, while the new content is still where
    // it was written (a picture kept in the file is read from there).
    void written(AudioFile *file, const AudioFile &copy) override
    {
        NotStored notStored;
        try {
            compareWithFileHeld(
                copy, [&](int type, const QList<TagItem *> &lost, const QList<TagItem *> &held) {
                    notStored.values.insert(TagItem::typeKey(type),
                                            QJsonObject{{QStringLiteral("set"), values(lost)},
                                                        {QStringLiteral("stored"), values(held)}});
                    notStored.askedLost = notStored.askedLost || m_asked.contains(type);
                });
        } catch (const Exception &) {
            // Saved all the same; what it holds could not be read back to tell.
        }
        if (notStored.values.isEmpty())
            return;
        std::lock_guard lock(m_mutex);
        m_notStored.insert(file, notStored);
    }

    // Whether a file saved does not hold a value the edits set.
    bool anyNotStored() const { return m_anyNotStored; }

    void stopped(const QList<AudioFile *> &saved, const QList<AudioFile *> &notSaved, int signal) override
    {
        const QString stopped = formatMessageText(
            SaveStoppedTextId, {StopSignals::name(signal), saved.size(), saved.size() + notSaved.size()});
        for (AudioFile *file : notSaved)
            print(file, true, false, stopped);
        printError(SaveStoppedTextId, stopped);
    }

    // Once: the line of a file, with whether it was meant to be saved and was.
    void print(AudioFile *file, bool toSave, bool saved, const QString &stopped = QString())
    {
        NotStored notStored;
        {
            std::lock_guard lock(m_mutex);
            if (m_printed.contains(file))
                return;
            m_printed.insert(file);
            notStored = m_notStored.take(file);
        }
        const QString native = QDir::toNativeSeparators(file->filePath());
        QJsonValue error = QJsonValue::Null;
        if (toSave && !saved) {
            const QString reason = m_reasons.reason(native);
            error = !reason.isEmpty() ? reason
                : !stopped.isEmpty()  ? stopped
                                      : formatMessageText(FileNotSavedTextId, {native});
        }
        // What the file holds is the new value of a change it could not take.
        QJsonObject changed = m_changed.value(file);
        if (!saved)
            notStored = NotStored();
        for (auto it = notStored.values.constBegin(); it != notStored.values.constEnd(); ++it) {
            if (!changed.contains(it.key()))
                continue;
            QJsonObject change = changed.value(it.key()).toObject();
            change.insert(QStringLiteral("new"), it.value().toObject().value(QStringLiteral("stored")));
            if (change.value(QStringLiteral("old")).toArray()
                == change.value(QStringLiteral("new")).toArray())
                changed.remove(it.key());
            else
                changed.insert(it.key(), change);
        }
        if (notStored.askedLost)
            m_anyNotStored = true;
        m_print(QJsonObject{
            {QStringLiteral("path"), file->filePath()},
            {QStringLiteral("changed"), changed},
            {QStringLiteral("undone"), m_undone},
            {QStringLiteral("saved"), saved},
            {QStringLiteral("notStored"),
             notStored.values.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(notStored.values)},
            {QStringLiteral("error"), error}});
    }

private:
    // What a file written does not hold of the values set, by item type, and whether a value the
    // edits set is among them.
    struct NotStored {
        QJsonObject values;
        bool askedLost = false;
    };

    static QJsonArray values(const QList<TagItem *> &items)
    {
        QJsonArray array;
        for (const TagItem *item : items)
            array.append(TagReport::value(item));
        return array;
    }

    const std::function<void(const QJsonObject &)> &m_print;
    const QHash<AudioFile *, QJsonObject> &m_changed;
    const SaveReasons &m_reasons;
    const bool m_undone;
    const QSet<int> m_asked;
    std::mutex m_mutex;
    QSet<AudioFile *> m_printed;
    QHash<AudioFile *, NotStored> m_notStored;
    std::atomic<bool> m_anyNotStored = false;
};
} // namespace

bool FolderEdit::run(const std::function<void(const QJsonObject &)> &print) const
{
    HeadlessMainWindow window;
    window.showsHints = false;
    // The load and the save each clear what a stopped save left in the folders.
    SaveLeftoverWarnings leftovers;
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
    EditLines lines(print, changed, reasons, undo, TagEdit::setItemTypes(edits));
    QList<AudioFile *> toSave;
    if (save) {
        for (AudioFile *file : std::as_const(files)) {
            if (modified.contains(file))
                toSave.append(file);
        }
    }
    if (!toSave.isEmpty())
        allSaved = saveAudioFiles(toSave, false, &lines) && allSaved;
    const QHash<AudioFile *, QSet<ModelDataType>> stillModified =
        window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile();

    // The files not saved, and those whose save never began (written twice under two names).
    for (AudioFile *file : std::as_const(files)) {
        const bool meant = save && modified.contains(file);
        lines.print(file, meant, meant && !stillModified.contains(file));
    }
    return allSaved && !lines.anyNotStored();
}
