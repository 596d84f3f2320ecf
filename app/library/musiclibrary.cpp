/*
 * Keeps library records, and a process-wide registry of them, in step with the settings store.
 * load() and save() map one record to the keys below a prefix; libraries() fills the registry from
 * the stored list on first use, and store() and unregister() change registry and settings
 * together. An id of -1 means a record is not stored: store() then takes a number from a counter
 * that checkStoredEntries() repairs. The registry deletes the records it holds, so a record has
 * either the registry or a parent as its owner. The last methods locate the duplicates folder and
 * test paths against it.
 */
#include "app/library/musiclibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

#include "app/library/fsmusiclibrary.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

namespace {

const QString LibraryListKey = QStringLiteral("libraries/library");
const QString NextIdKey = QStringLiteral("libraries/nextId");
const QString DefaultLibraryKey = QStringLiteral("libraries/defaultLibrary");
// Has the same layout as a library entry, since resetToDefaults() reads it through load().
const QString TemplateKey = QStringLiteral("library/defaultSettings");
const QString ConditionListKey = QStringLiteral("duplicate/resolution/conditions/condition");

// The relative part may span several levels, as "pattern/nonAlbumTracks" does.
QString child(const QString &key, const char *relative)
{
    return key + QLatin1Char('/') + QLatin1String(relative);
}

// The index counts from 0: the first library is "libraries/library[0]".
QString entryKey(const QString &list, int index)
{
    return QStringLiteral("%1[%2]").arg(list).arg(index);
}

// For the key "libraries/library[0]" and index 2 this gives
// "libraries/library[0]/duplicate/resolution/conditions/condition[2]".
QString conditionKey(const QString &key, int index)
{
    return QStringLiteral("%1/%2[%3]").arg(key, ConditionListKey).arg(index);
}

// The folder "Music" in the home folder when it exists, else the home folder.
QString defaultMusicFolder()
{
    const QString home = fromNativeSeparators(QDir::homePath());
    const QString music = withTrailingSlash(home) + QStringLiteral("Music");
    return isDirectory(music) ? music : home;
}

} // namespace

MusicLibrary::MusicLibrary(QObject *parent)
    : QObject(parent)
{
}

MusicLibrary::~MusicLibrary()
{
    // The list holds plain pointers, which QList does not delete by itself.
    clearConditions();
}

void MusicLibrary::clearConditions()
{
    qDeleteAll(duplicateResolutionConditions);
    duplicateResolutionConditions.clear();
}

// Conditions are duplicated because each record deletes its own; sharing the pointers would delete
// them twice. addReport keeps its value.
void MusicLibrary::assign(const MusicLibrary &other)
{
    // Without this, clearConditions() would delete the very conditions that are to be copied.
    if (&other == this)
        return;
    id = other.id;
    name = other.name;
    rootPath = other.rootPath;
    singleArtistAlbumsPattern = other.singleArtistAlbumsPattern;
    variousArtistAlbumsPattern = other.variousArtistAlbumsPattern;
    nonAlbumTracksPattern = other.nonAlbumTracksPattern;
    retagFiles = other.retagFiles;
    taggingSettings = other.taggingSettings;
    duplicateDetectionStrategy = other.duplicateDetectionStrategy;
    clearConditions();
    for (const DuplicateResolutionCondition *condition : other.duplicateResolutionConditions)
        duplicateResolutionConditions.append(new DuplicateResolutionCondition(*condition));
    duplicateResolutionStrategy = other.duplicateResolutionStrategy;
    duplicateSubfolder = other.duplicateSubfolder;
}

void MusicLibrary::load(const QString &key)
{
    // Text that is no number reads as 0 here, not as -1, so such an entry would count as stored;
    // checkStoredEntries() gives it a proper number.
    id = SettingsStore::value(child(key, "id")).toInt();
    name = SettingsStore::value(child(key, "name"));
    rootPath = SettingsStore::value(child(key, "rootPath"));
    singleArtistAlbumsPattern = loadLibraryNamingSettings(child(key, "pattern/singleArtistAlbums"));
    variousArtistAlbumsPattern = loadLibraryNamingSettings(child(key, "pattern/variousArtistAlbums"));
    nonAlbumTracksPattern = loadLibraryNamingSettings(child(key, "pattern/nonAlbumTracks"));
    retagFiles = SettingsStore::boolValue(child(key, "retagFiles"));
    duplicateDetectionStrategy = SettingsStore::value(child(key, "duplicate/detection/strategy")).toInt();
    // Loading into a record that was filled before replaces its conditions instead of adding to
    // them.
    clearConditions();
    const int conditions = SettingsStore::count(key + QLatin1Char('/') + ConditionListKey);
    for (int i = 0; i < conditions; ++i)
        duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(DuplicateResolutionCondition::load(conditionKey(key, i))));
    duplicateResolutionStrategy = SettingsStore::value(child(key, "duplicate/resolution/strategy")).toInt();
    duplicateSubfolder = SettingsStore::value(child(key, "duplicate/subfolder"));
}

void MusicLibrary::save(const QString &key) const
{
    SettingsStore::setValue(child(key, "id"), QString::number(id));
    // load() does not read the type back: libraries() looks at it beforehand to decide which class
    // to create.
    SettingsStore::setValue(child(key, "type"), type());
    SettingsStore::setValue(child(key, "name"), name);
    SettingsStore::setValue(child(key, "rootPath"), rootPath);
    saveLibraryNamingSettings(singleArtistAlbumsPattern, child(key, "pattern/singleArtistAlbums"));
    saveLibraryNamingSettings(variousArtistAlbumsPattern, child(key, "pattern/variousArtistAlbums"));
    saveLibraryNamingSettings(nonAlbumTracksPattern, child(key, "pattern/nonAlbumTracks"));
    SettingsStore::setValue(child(key, "retagFiles"),
                            retagFiles ? QStringLiteral("true") : QStringLiteral("false"));
    SettingsStore::setValue(child(key, "duplicate/detection/strategy"),
                            QString::number(duplicateDetectionStrategy));
    for (int i = 0; i < duplicateResolutionConditions.size(); ++i)
        duplicateResolutionConditions.at(i)->save(conditionKey(key, i));
    SettingsStore::setValue(child(key, "duplicate/resolution/strategy"),
                            QString::number(duplicateResolutionStrategy));
    SettingsStore::setValue(child(key, "duplicate/subfolder"), duplicateSubfolder);
}

namespace {

// The registry owns what its map holds and releases it at exit.
struct Registry {
    // Keyed by library id, which therefore must not change while a record is in the map.
    QMap<int, MusicLibrary *> map;
    // Tells a store without libraries from one that was not read yet; an empty map alone could
    // mean either.
    bool loaded = false;
    ~Registry() { qDeleteAll(map); }
};

Registry &registry()
{
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialized.
    static Registry registry;
    return registry;
}

} // namespace

void MusicLibrary::reloadLibraries()
{
    Registry &held = registry();
    qDeleteAll(held.map);
    held.map.clear();
    held.loaded = false;
}

// Works in two passes: the first gathers the usable numbers and corrects single values, the second
// hands out new numbers. Numbering during the first pass could give away a number that a later
// entry holds.
int MusicLibrary::checkStoredEntries(bool nameKept)
{
    int named = 0;
    bool changed = false;
    const auto warn = [&named](quint32 code, const QVariantList &arguments) {
        Logger::logToAll(LogMessage(code, LogLevel::Warning, arguments));
        ++named;
    };
    // Reads the old value before overwriting it, because the warning names both.
    const auto putRight = [&](const QString &key, const QString &library, const char *setting, const QString &used) {
        const QString stored = SettingsStore::value(child(key, setting));
        SettingsStore::setValue(child(key, setting), used);
        changed = true;
        warn(LibraryValueNotUsedTextId, {library, QLatin1String(setting), stored, used});
    };
    // Both bounds are included. Empty text and text such as "12abc" fail the conversion and so are
    // refused.
    const auto isWholeNumber = [](const QString &text, int lowest, int highest) {
        bool ok = false;
        const int number = text.toInt(&ok);
        return ok && number >= lowest && number <= highest;
    };
    // The numbers taken, and the entries that get a new one once every number is known.
    QSet<int> ids;
    // Each pair is an entry's settings key and the wording that names its library in warnings.
    QList<std::pair<QString, QString>> renumbered;
    const int count = SettingsStore::count(LibraryListKey);
    for (int i = 0; i < count; ++i) {
        const QString key = entryKey(LibraryListKey, i);
        const QString name = SettingsStore::value(child(key, "name"));
        const QString library = name.isEmpty()
            ? fillPlaceholders(textForId(LibraryEntryUnnamedTextId), {QString::number(i + 1)})
            : fillPlaceholders(textForId(LibraryEntryTextId), {name, QString::number(i + 1)});
        const QString type = SettingsStore::value(child(key, "type"));
        const QString id = SettingsStore::value(child(key, "id"));
        // The earliest entry keeps a number that several have: of the ids 3, 3 and "x", the first
        // stays 3 and the other two are renumbered.
        const bool idUsable = isWholeNumber(id, 1, std::numeric_limits<int>::max()) && !ids.contains(id.toInt());
        // Comes before the type is looked at, so that the number of an entry with an unknown type
        // counts as taken too.
        if (idUsable)
            ids.insert(id.toInt());
        if (type.isEmpty()) {
            // Every library this program makes is a folder: an entry written by hand lacks it.
            putRight(key, library, "type", QStringLiteral("fs"));
        } else if (type != QLatin1String("fs")) {
            // Not read, and its number not given to another: what it holds is for a program
            // that knows its type.
            if (nameKept)
                warn(LibraryTypeNotKnownTextId, {library, type});
            continue;
        }
        if (!idUsable)
            renumbered.append({key, library});
        const QString root = SettingsStore::value(child(key, "rootPath"));
        if (nameKept && !isAbsolutePath(root))
            warn(LibraryFolderNotFullTextId, {library, QDir::toNativeSeparators(root)});
        // A setting that is absent is no mistake and is passed over, here and for the two
        // strategies below; only a value that is present but unusable is replaced.
        if (!SettingsStore::isUnset(child(key, "retagFiles"))
            && !SettingsValueCheck::flag(SettingsStore::value(child(key, "retagFiles"))))
            putRight(key, library, "retagFiles", QStringLiteral("false"));
        if (!SettingsStore::isUnset(child(key, "duplicate/detection/strategy"))
            && !isWholeNumber(SettingsStore::value(child(key, "duplicate/detection/strategy")),
                              std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            putRight(key, library, "duplicate/detection/strategy", QStringLiteral("0"));
        // The actions beyond the four leave the losing file where it is, as the first does.
        if (!SettingsStore::isUnset(child(key, "duplicate/resolution/strategy"))
            && !isWholeNumber(SettingsStore::value(child(key, "duplicate/resolution/strategy")), 0, 3))
            putRight(key, library, "duplicate/resolution/strategy", QStringLiteral("0"));
    }
    // The next number a new library gets is above every number taken: none is used twice.
    int next = 1;
    // The ids 2 and 5 give 6; without any id it stays 1.
    for (int id : std::as_const(ids))
        next = std::max(next, id + 1);
    const bool hadNext = !SettingsStore::isUnset(NextIdKey);
    const QString stored = SettingsStore::value(NextIdKey);
    // The stored counter is accepted only from that lowest free number upwards: with a highest id
    // of 5, a stored 9 is kept, while a stored 4 is dropped in favour of 6.
    const bool storedUsable = isWholeNumber(stored, next, std::numeric_limits<int>::max());
    if (storedUsable)
        next = stored.toInt();
    // Starting from 6, two waiting entries get 6 and 7, and 8 is left as the counter to store.
    for (const auto &[key, library] : std::as_const(renumbered)) {
        const QString id = SettingsStore::value(child(key, "id"));
        const QString used = QString::number(next++);
        SettingsStore::setValue(child(key, "id"), used);
        changed = true;
        // The old id, if it is a valid number, can only have been refused because an earlier entry
        // has it; otherwise the value itself was unusable.
        if (isWholeNumber(id, 1, std::numeric_limits<int>::max()))
            warn(LibraryIdTakenTextId, {library, id, used});
        else
            warn(LibraryValueNotUsedTextId, {library, QStringLiteral("id"), id, used});
    }
    // The counter is written when the stored one was unusable, when numbers were handed out, or
    // when it was absent although entries have numbers. A store with neither libraries nor a
    // counter is left untouched.
    if ((hadNext && !storedUsable) || !renumbered.isEmpty() || (!hadNext && !ids.isEmpty())) {
        SettingsStore::setValue(NextIdKey, QString::number(next));
        changed = true;
        // Only a value the file holds is named: without one, no library was stored by this
        // program, and advanced past new numbers, it was usable.
        if (hadNext && !storedUsable)
            warn(NextLibraryIdTooLowTextId, {NextIdKey, stored, next});
    }
    // The registry may hold records read before the corrections, which would no longer match the
    // store.
    if (changed)
        reloadLibraries();
    return named;
}

QMap<int, MusicLibrary *> &MusicLibrary::libraries()
{
    Registry &registry = ::registry();
    QMap<int, MusicLibrary *> &map = registry.map;
    if (!registry.loaded) {
        // Set before reading, so that a nested call returns the map as it is instead of reading
        // the list again.
        registry.loaded = true;
        const int count = SettingsStore::count(LibraryListKey);
        for (int i = 0; i < count; ++i) {
            const QString key = entryKey(LibraryListKey, i);
            const QString type = SettingsStore::value(key + QStringLiteral("/type"));
            if (type == QLatin1String("fs")) {
                auto *library = new FsMusicLibrary;
                library->load(key);
                map.insert(library->id, library);
            } else {
                // The entry stays in the settings store; it is merely absent from the map.
                Logger::warning(UnknownLibraryTypeTextId, {type});
            }
        }
    }
    return map;
}

MusicLibrary *MusicLibrary::defaultLibrary()
{
    if (SettingsStore::count(DefaultLibraryKey) <= 0)
        return nullptr;
    // A stored default whose number belongs to no registered library gives null as well, so
    // callers have to expect it.
    return libraries().value(SettingsStore::value(DefaultLibraryKey).toInt(), nullptr);
}

void MusicLibrary::setDefaultLibrary(MusicLibrary *library)
{
    // The id is what gets stored, so a new library needs store() first; until then its id is -1.
    if (library)
        SettingsStore::setValue(DefaultLibraryKey, QString::number(library->id));
    else
        SettingsStore::remove(DefaultLibraryKey);
}

QString MusicLibrary::settingsKey(int id)
{
    // An entry's index is its place in the list and has nothing to do with its id, so the list is
    // searched. An empty result means that no entry has this id.
    const int count = SettingsStore::count(LibraryListKey);
    for (int i = 0; i < count; ++i) {
        const QString key = entryKey(LibraryListKey, i);
        if (SettingsStore::value(key + QStringLiteral("/id")).toInt() == id)
            return key;
    }
    return QString();
}

void MusicLibrary::store()
{
    // From here the registry is the owner; a parent left in place would delete the record a second
    // time.
    setParent(nullptr);
    QString key;
    if (id == -1) {
        id = 1;
        // Without a counter the first number is 1. With a counter of 7 the library becomes 7 and 8
        // is stored for the next one.
        if (SettingsStore::count(NextIdKey) > 0) {
            const int next = SettingsStore::value(NextIdKey).toInt();
            if (next >= 1)
                id = next;
        }
        SettingsStore::setValue(NextIdKey, QString::number(id + 1));
        // This has to come before save(): if it is the first call of libraries(), it reads the
        // stored list, and the new entry must not be in there yet or it would be loaded as a
        // second record.
        libraries().insert(id, this);
        // The count is the index just past the last entry, so the library is appended.
        key = entryKey(LibraryListKey, SettingsStore::count(LibraryListKey));
    } else {
        key = settingsKey(id);
    }
    // A record with a number but without a stored entry is not written.
    if (key.isEmpty())
        return;
    // save() overwrites keys but removes none: after going from three conditions to one,
    // condition[1] and condition[2] would otherwise remain and be loaded again.
    SettingsStore::removeChildren(key);
    save(key);
}

// Takes the record out of the registry without deleting it; newParent, or the caller when that is
// null, becomes responsible for it. For a record that was never stored only the parent changes.
void MusicLibrary::unregister(QObject *newParent)
{
    setParent(newParent);
    if (id == -1)
        return;
    libraries().remove(id);
    // The entry is found by id, so the lookup must precede the reset to -1.
    const QString key = settingsKey(id);
    if (!key.isEmpty())
        SettingsStore::remove(key);
    id = -1;
}

void MusicLibrary::resetToDefaults()
{
    // load() overwrites the id with the template's, which would detach the record from its entry
    // and its place in the registry.
    const int kept = id;
    load(TemplateKey);
    id = kept;
    // Uses the name that load() has just read from the template, not the one the record had
    // before.
    rootPath = withTrailingSlash(defaultMusicFolder()) + sanitizeFileName(name);
}

QString MusicLibrary::duplicateFolder() const
{
    // For the root "/music" and the subfolder "Dups" the result is "/music/Dups".
    const QString subfolder = withoutTrailingSlash(withoutDotComponents(duplicateSubfolder));
    return withoutTrailingSlash(withTrailingSlash(rootPath) + subfolder);
}

bool MusicLibrary::isInDuplicateFolder(const QString &path) const
{
    const QString subfolder = withoutTrailingSlash(withoutDotComponents(duplicateSubfolder));
    // Without a subfolder the folder would be the root itself, and every file of the library would
    // pass as a set-aside duplicate.
    if (subfolder.isEmpty() || rootPath.isEmpty())
        return false;
    const QString folder = withTrailingSlash(withTrailingSlash(rootPath) + subfolder);
    // Comparing the paths as written comes first; it settles the plain case without resolving
    // links.
    if (isPathInside(path, folder))
        return true;
    // The path's folder as the system reads it, linked folders followed.
    const QString real = QFileInfo(parentPath(path)).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, and two empty results must not
    // count as a match. Since the file's parent is compared, a file directly in the folder needs
    // isSamePath(), and one in a deeper level isPathInside().
    return !real.isEmpty() && !realFolder.isEmpty()
        && (isSamePath(real, realFolder) || isPathInside(real, realFolder));
}
