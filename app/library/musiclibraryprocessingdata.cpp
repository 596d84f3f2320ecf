#include "app/library/musiclibraryprocessingdata.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <memory>
#include <optional>

#include "app/library/duplicatefilesgroup.h"
#include "app/library/libraryfiletransfer.h"
#include "app/library/musiclibrary.h"
#include "app/library/recordingmatch.h"
#include "app/model/audiofilegroup.h"
#include "app/tagscript/patterncleanup.h"
#include "app/tagscript/scriptvariables.h"
#include "app/tagscript/tagscript.h"
#include "app/tagscript/tsexpression.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/filetype.h"

namespace {

bool isCanceled(ProgressObject *progress)
{
    return progress && progress->isCanceled();
}

const LibraryNamingSettings &namingSettingsOf(const MusicLibrary *library, int kind)
{
    switch (kind) {
    case AudioFileGroup::AlbumKind:
        return library->singleArtistAlbumsPattern;
    case AudioFileGroup::CompilationKind:
        return library->variousArtistAlbumsPattern;
    default:
        return library->nonAlbumTracksPattern;
    }
}

QString suffixOf(const QString &path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// A path as a key: its names lower-cased where the folder holding them folds case.
QString caseKey(const QString &path)
{
    return pathCaseKey(path);
}

// A name of the folder as a key, by the folder's rule.
QString nameKey(const QString &name, Qt::CaseSensitivity cs)
{
    return cs == Qt::CaseSensitive ? name : name.toLower();
}

// The stem of a numbered name without its number ("Song (2)" gives "Song"); the stem itself
// when it carries none.
QString unnumberedStem(const QString &stem)
{
    static const QRegularExpression numbered(QStringLiteral("^(.+) \\(([2-9]|[1-9][0-9]+)\\)$"));
    const QRegularExpressionMatch match = numbered.match(stem);
    return match.hasMatch() ? match.captured(1) : stem;
}

// Whether the path is a numbered sibling "name (n).suffix" of the target in its folder.
bool isNumberedSibling(const QString &path, const QString &target)
{
    if (!isSamePath(parentPath(path), parentPath(target)))
        return false;
    const Qt::CaseSensitivity cs = folderCaseSensitivity(parentPath(target));
    if (suffixOf(path).compare(suffixOf(target), cs) != 0)
        return false;
    const QString stem = fileName(removeSuffix(path));
    const QString unnumbered = unnumberedStem(stem);
    return unnumbered != stem && unnumbered.compare(fileName(removeSuffix(target)), cs) == 0;
}

// The audio files of folders, listed once each, by the stem of their names without a number:
// a name's duplicates in the library are the files of its stem and of its numbered siblings.
class FolderIndex
{
public:
    // The names of the folder's audio files whose stem is the stem or one of its numbered
    // forms: the plain stem first, then by number, each in the order of the registered
    // suffixes.
    QStringList namesOf(const QString &folder, const QString &stem)
    {
        return folderIndex(folder).value(nameKey(stem, folderCaseSensitivity(folder)));
    }
    // The folder with each component in the case the disk stores, links left as they are; the
    // folder as given when the file system keeps case anyway or the lookup fails.
    QString exactFolder(const QString &folder)
    {
        if (folderCaseSensitivity(folder) == Qt::CaseSensitive)
            return folder;
        const QString key = caseKey(folder);
        auto it = m_exactFolders.constFind(key);
        if (it == m_exactFolders.cend()) {
            QString exact;
            try {
                exact = exactCasePath(folder);
            } catch (const Exception &) {
            }
            it = m_exactFolders.insert(key, exact.isEmpty() ? folder : exact);
        }
        return *it;
    }
    // Whether an audio file of exactly this stem is in the folder.
    bool hasStem(const QString &folder, const QString &stem)
    {
        const Qt::CaseSensitivity cs = folderCaseSensitivity(folder);
        const QStringList names = namesOf(folder, unnumberedStem(stem));
        return std::any_of(names.cbegin(), names.cend(), [&stem, cs](const QString &name) {
            return removeSuffix(name).compare(stem, cs) == 0;
        });
    }

private:
    const QHash<QString, QStringList> &folderIndex(const QString &folder)
    {
        const QString key = caseKey(folder);
        auto it = m_folders.find(key);
        if (it != m_folders.end())
            return *it;
        QHash<QString, QStringList> index;
        QStringList names;
        try {
            // Regular files only: a pipe, a socket or a device beside the files is never opened.
            if (isDirectory(folder))
                names = listDirectory(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort,
                                      false, false);
        } catch (const Exception &) {
        }
        // Sorted once by number and suffix, so that every list of the index is in that order.
        const QStringList &suffixes = FileType::allSuffixes();
        struct Entry {
            qint64 number;
            qsizetype suffix;
            QString stem;
            QString name;
        };
        QList<Entry> entries;
        for (const QString &name : std::as_const(names)) {
            const qsizetype suffix = suffixes.indexOf(suffixOf(name).toLower());
            if (suffix < 0)
                continue;
            const QString stem = removeSuffix(name);
            const QString unnumbered = unnumberedStem(stem);
            const qint64 number =
                unnumbered.size() == stem.size() ? 1 : stem.mid(unnumbered.size() + 2).chopped(1).toLongLong();
            entries.append({number, suffix, unnumbered, name});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return std::pair(a.number, a.suffix) < std::pair(b.number, b.suffix);
        });
        const Qt::CaseSensitivity cs = folderCaseSensitivity(folder);
        for (const Entry &entry : std::as_const(entries))
            index[nameKey(entry.stem, cs)].append(entry.name);
        return *m_folders.insert(key, index);
    }

    QHash<QString, QHash<QString, QStringList>> m_folders;
    QHash<QString, QString> m_exactFolders;
};

} // namespace

MusicLibraryProcessingData::MusicLibraryProcessingData(const QList<AudioFile *> &files, QObject *parent)
    : QObject(parent),
      files(files)
{
}

QStringList MusicLibraryProcessingData::relatedFileSuffixes()
{
    static const QString key = QStringLiteral("relatedFiles/suffix");
    QStringList suffixes;
    const int count = SettingsStore::count(key);
    for (int i = 0; i < count; ++i)
        suffixes.append(SettingsStore::value(key, i));
    return suffixes;
}

void MusicLibraryProcessingData::prepare(MusicLibrary *library, ProgressObject *progress)
{
    // Owned here until a progress adopts them (one that has started adopts nothing).
    QObject spare;
    auto *targets = new LinearProgressObject(&spare);
    auto *related = new LinearProgressObject(&spare);
    auto *duplicates = new CombinedProgressObject(&spare);
    auto *resolution = new LinearProgressObject(&spare);
    auto *proof = new CombinedProgressObject(&spare);
    // Without a caller's progress the counters live only for this call.
    std::unique_ptr<CombinedProgressObject> local;
    auto *combined = qobject_cast<CombinedProgressObject *>(progress);
    if (!combined) {
        local = std::make_unique<CombinedProgressObject>();
        combined = local.get();
    }
    combined->addChild(targets, 15, true);
    combined->addChild(related, 1, true);
    combined->addChild(duplicates, 5, true);
    combined->addChild(resolution, 1, true);
    combined->addChild(proof, 5, true);

    computeTargets(library, targets);
    if (combined->isCanceled())
        return;
    leaveOutSameFiles();
    collectRelatedFiles(related);
    if (combined->isCanceled())
        return;
    const qsizetype leftOut = sameFiles.size();
    detectDuplicates(library, duplicates);
    if (combined->isCanceled())
        return;
    // Links into the library left out of the plan take no related files along.
    if (sameFiles.size() > leftOut)
        collectRelatedFiles(nullptr);
    resolution->setMaximum(int(duplicateGroups.size()));
    for (DuplicateGroup *group : std::as_const(duplicateGroups)) {
        group->resolve(library->duplicateResolutionConditions, files);
        // A copy the library set aside earlier, added again, does not push out the file the
        // library kept: the choice is made among the others.
        for (DuplicateSet *set : group->sets) {
            AudioFile *kept = nullptr;
            if (!set->keptFile || !library->isInDuplicateFolder(set->keptFile->filePath()))
                continue;
            for (AudioFile *file : std::as_const(set->files)) {
                if (library->isInDuplicateFolder(file->filePath()))
                    continue;
                if (!kept
                    || DuplicateFilesGroup::isPreferred(file, kept, library->duplicateResolutionConditions, files))
                    kept = file;
            }
            if (kept)
                set->keptFile = kept;
        }
        if (resolution->isCanceled())
            return;
        resolution->advance(1);
    }
    indexSets();
    // Only deleting needs to know whether two files hold the same audio.
    if (library->duplicateResolutionStrategy == 3)
        proveAudio(proof);
    else
        proof->finish();
    if (combined->isCanceled())
        return;
    if (progress)
        progress->finish();
}

void MusicLibraryProcessingData::proveAudio(ProgressObject *progress)
{
    QList<QList<AudioFile *>> sets;
    for (const DuplicateGroup *group : std::as_const(duplicateGroups)) {
        for (const DuplicateSet *set : group->sets)
            sets.append(set->files);
    }
    audioProof.prove(sets, progress);
}

void MusicLibraryProcessingData::leaveOutSameFiles()
{
    // By identity, the file itself before its links, then in path order so that every run
    // keeps the same entry.
    struct Entry {
        bool link;
        QString path;
        AudioFile *file;
        FileIdentity identity;
    };
    QList<Entry> entries;
    for (auto it = targetPaths.cbegin(); it != targetPaths.cend(); ++it) {
        const QString path = it.key()->filePath();
        if (const std::optional<FileIdentity> identity = fileIdentity(path))
            entries.append({QFileInfo(path).isSymLink(), path, it.key(), *identity});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::pair(a.link, a.path) < std::pair(b.link, b.path);
    });
    QHash<FileIdentity, QString> seen;
    for (const Entry &entry : std::as_const(entries)) {
        const auto first = seen.constFind(entry.identity);
        if (first == seen.cend()) {
            seen.insert(entry.identity, entry.path);
            continue;
        }
        targetPaths.remove(entry.file);
        sameFiles.insert(entry.file, *first);
        m_incomplete.remove(entry.file);
        incompleteFiles.removeAll(entry.file);
        ownNameFiles.removeAll(entry.file);
    }
}

QList<AudioFile *> MusicLibraryProcessingData::oneEntryPerFile(const QList<AudioFile *> &files)
{
    QList<AudioFile *> order;
    for (AudioFile *file : files) {
        if (!targetPaths.contains(file))
            order.append(file);
    }
    for (AudioFile *file : files) {
        if (targetPaths.contains(file))
            order.append(file);
    }
    QHash<FileIdentity, AudioFile *> seen;
    QSet<AudioFile *> dropped;
    for (AudioFile *file : std::as_const(order)) {
        const std::optional<FileIdentity> identity = fileIdentity(file->filePath());
        AudioFile *first = identity ? seen.value(*identity, nullptr) : nullptr;
        if (!first) {
            if (identity)
                seen.insert(*identity, file);
            continue;
        }
        dropped.insert(file);
        if (targetPaths.remove(file) > 0)
            sameFiles.insert(file, first->filePath());
    }
    QList<AudioFile *> kept;
    for (AudioFile *file : files) {
        if (!dropped.contains(file))
            kept.append(file);
    }
    return kept;
}

QList<AudioFile *> MusicLibraryProcessingData::libraryFiles() const
{
    QList<AudioFile *> result;
    for (const DuplicateGroup *group : std::as_const(duplicateGroups)) {
        for (const DuplicateSet *set : group->sets) {
            for (AudioFile *file : set->files) {
                if (!targetPaths.contains(file))
                    result.append(file);
            }
        }
    }
    return result;
}

bool MusicLibraryProcessingData::isProvenDuplicate(AudioFile *file) const
{
    const DuplicateSet *set = setOf(file);
    return set && set->keptFile && set->keptFile != file && audioProof.isSameAudio(file, set->keptFile);
}

void MusicLibraryProcessingData::computeTargets(MusicLibrary *library, ProgressObject *progress)
{
    // Run beside the window: "_counter" numbers in counters of this computation's own.
    const ScriptCounterScope numbering;
    auto *counter = qobject_cast<LinearProgressObject *>(progress);
    if (counter)
        counter->setMaximum(int(files.size()));
    targetPaths.clear();
    sameFiles.clear();
    incompleteFiles.clear();
    ownNameFiles.clear();
    separatedFiles.clear();
    m_incomplete.clear();
    m_nameBases.clear();
    if (!isAbsolutePath(library->rootPath)) {
        // A relative root would place files wherever the program happens to run.
        Logger::error(LibraryRootNotAbsoluteTextId,
                      {library->name, QDir::toNativeSeparators(library->rootPath)});
        if (counter)
            counter->finish();
        return;
    }
    QObject owner;
    const QList<AudioFileGroup *> groups = AudioFileGroup::createGroups(files, &owner);
    const QString root = withTrailingSlash(library->rootPath);
    // The targets of incomplete files are settled once every complete target is known.
    QList<QPair<AudioFile *, QString>> incomplete;
    for (const AudioFileGroup *group : groups) {
        const LibraryNamingSettings &naming = namingSettingsOf(library, group->kind());
        QObject scripts;
        TsExpression *folderScript = nullptr;
        TsExpression *fileScript = nullptr;
        try {
            folderScript = parseTagScript(naming.folderPatternText(), &scripts);
            fileScript = parseTagScript(naming.filePatternText(), &scripts);
        } catch (const Exception &) {
            if (counter)
                counter->advance(int(group->files().size()));
            continue;
        }
        for (AudioFile *file : group->files()) {
            const bool trim = SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators"));
            QString folder;
            QString name;
            bool complete = false;
            try {
                folder = evaluateToFileName(folderScript, file);
                name = evaluateToFileName(fileScript, file);
                complete = hasRequiredValues(folderScript, file, FileNameMode)
                    && hasRequiredValues(fileScript, file, FileNameMode);
            } catch (const Exception &) {
                // A result past the script's bounds: the file is not placed.
                if (counter)
                    counter->advance(1);
                continue;
            }
            folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            if (trim) {
                folder = cleanUpPatternResult(folder, true);
                name = cleanUpPatternResult(name, false);
            }
            // The folder text comes from tags: no ".." may lead it out of the library, and a
            // level that comes out empty is left out.
            const QString folderPath = sanitizePath(root + usablePatternFolder(folder));
            const QString suffix = suffixOf(file->filePath()).toLower();
            QString target;
            if (isUsablePatternName(name)) {
                target = withTrailingSlash(folderPath) + patternFileName(name, suffix);
            } else {
                // No name of its own from the pattern: the file keeps the one it has.
                const QString own = fileName(file->filePath());
                const QString ownStem = removeSuffix(own);
                target = withTrailingSlash(folderPath)
                    + (isUsablePatternName(ownStem) ? patternFileName(ownStem, suffix) : own);
                ownNameFiles.append(file);
                complete = false;
            }
            if (complete && isNumberedSibling(file->filePath(), target)) {
                // A file of the library that got a numbered name beside another recording
                // keeps it: its recording is told from the others of its name again when
                // duplicates are looked for.
                m_nameBases.insert(file, removeSuffix(target));
                target = file->filePath();
            }
            if (complete)
                targetPaths.insert(file, target);
            else
                incomplete.append({file, target});
            if (isCanceled(counter)) {
                targetPaths.clear();
                ownNameFiles.clear();
                return;
            }
            if (counter)
                counter->advance(1);
        }
    }
    // A target made without some of its fields says nothing about the recording: such a file
    // takes the next free name instead of meeting another file there.
    QSet<QString> taken;
    for (const QString &target : std::as_const(targetPaths))
        taken.insert(caseKey(target));
    // Those already at their name or a numbered one of it keep it; the others take the next
    // free one.
    std::stable_partition(incomplete.begin(), incomplete.end(), [](const QPair<AudioFile *, QString> &entry) {
        const QString source = entry.first->filePath();
        return isSamePath(source, entry.second) || isNumberedSibling(source, entry.second);
    });
    for (const auto &[file, wanted] : std::as_const(incomplete)) {
        const QString source = file->filePath();
        QString candidate = wanted;
        if (isNumberedSibling(source, wanted) && !taken.contains(caseKey(source)))
            candidate = source;
        // Reached through a link to the library, the file may stand at one of the names it
        // would take: it is at its place then, and no other name is taken against it.
        QString itself;
        const auto isItself = [&source, &itself](const QString &path) {
            if (!isSamePath(source, path) && LibraryFileTransfer::isSameFile(source, path))
                itself = path;
            return !itself.isEmpty();
        };
        for (qint64 i = 2; !isItself(candidate)
             && (taken.contains(caseKey(candidate)) || (pathExists(candidate) && !isSameEntry(source, candidate)));
             ++i) {
            candidate =
                QStringLiteral("%1 (%2).%3").arg(removeSuffix(wanted), QString::number(i), suffixOf(wanted));
        }
        if (!itself.isEmpty()) {
            sameFiles.insert(file, itself);
            ownNameFiles.removeAll(file);
            continue;
        }
        taken.insert(caseKey(candidate));
        targetPaths.insert(file, candidate);
        incompleteFiles.append(file);
        m_incomplete.insert(file);
    }
    if (counter && counter->maximum() == 0)
        counter->finish();
}

void MusicLibraryProcessingData::collectRelatedFiles(ProgressObject *progress)
{
    auto *counter = qobject_cast<LinearProgressObject *>(progress);
    // Source folder to target folder; an empty target marks a folder whose files go apart.
    QMap<QString, QString> folders;
    for (auto it = targetPaths.cbegin(); it != targetPaths.cend(); ++it) {
        const QString source = parentPath(it.key()->filePath());
        const QString target = parentPath(it.value());
        const auto found = folders.constFind(source);
        if (found == folders.cend())
            folders.insert(source, target);
        else if (!found.value().isEmpty() && found.value() != target)
            folders.insert(source, QString());
    }
    if (counter)
        counter->setMaximum(int(folders.size()));
    const QStringList suffixes = relatedFileSuffixes();
    relatedFiles.clear();
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (!it.value().isEmpty()) {
            QStringList names;
            try {
                // Regular files only: a pipe, a socket or a device is taken along by no one.
                names = listDirectory(it.key(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::NoSort, false, false);
            } catch (const Exception &) {
            }
            for (const QString &name : std::as_const(names)) {
                if (suffixes.contains(suffixOf(name), Qt::CaseInsensitive))
                    relatedFiles.insert(withTrailingSlash(it.key()) + name,
                                        withTrailingSlash(it.value()) + name);
            }
        }
        if (isCanceled(counter)) {
            relatedFiles.clear();
            return;
        }
        if (counter)
            counter->advance(1);
    }
    if (counter && folders.isEmpty())
        counter->finish();
}

void MusicLibraryProcessingData::detectDuplicates(MusicLibrary *library, ProgressObject *progress)
{
    qDeleteAll(duplicateGroups);
    duplicateGroups.clear();
    m_setByFile.clear();
    m_setByPath.clear();
    if (!(library->duplicateDetectionStrategy & 1)) {
        if (progress)
            progress->finish();
        return;
    }
    QObject spare;
    auto *planned = new LinearProgressObject(&spare);
    auto *existing = new LinearProgressObject(&spare);
    auto *grouping = new LinearProgressObject(&spare);
    std::unique_ptr<CombinedProgressObject> local;
    auto *combined = qobject_cast<CombinedProgressObject *>(progress);
    if (!combined) {
        local = std::make_unique<CombinedProgressObject>();
        combined = local.get();
    }
    combined->addChild(planned, 1, true);
    combined->addChild(existing, 10, true);
    combined->addChild(grouping, 1, true);

    // Keys in insertion order, so that the groups follow the plan.
    QStringList keys;
    QHash<QString, DuplicateSet> sets;
    QHash<QString, QString> basePaths;
    QSet<QString> inPlace;
    planned->setMaximum(int(targetPaths.size()));
    // The map is ordered by address; visit the files by path so that sets, and the choice
    // among equally good duplicates, are the same in every run.
    QList<AudioFile *> plannedFiles = targetPaths.keys();
    std::stable_sort(plannedFiles.begin(), plannedFiles.end(),
                     [](const AudioFile *a, const AudioFile *b) { return a->filePath() < b->filePath(); });
    for (AudioFile *file : std::as_const(plannedFiles)) {
        const QString target = targetPaths.value(file);
        if (isSamePath(file->filePath(), target))
            inPlace.insert(caseKey(target));
        if (m_incomplete.contains(file)) {
            // Its target was not made of its own tags: it is nobody's duplicate.
            if (planned->isCanceled())
                return;
            planned->advance(1);
            continue;
        }
        // A file kept at its numbered name meets the others of the name it comes from.
        const QString base = m_nameBases.value(file, removeSuffix(target));
        const QString key = caseKey(base);
        if (!sets.contains(key))
            keys.append(key);
        sets[key].files.append(file);
        basePaths.insert(key, base);
        if (planned->isCanceled())
            return;
        planned->advance(1);
    }
    if (targetPaths.isEmpty())
        planned->finish();

    existing->setMaximum(int(keys.size()));
    FolderIndex folders;
    for (const QString &key : std::as_const(keys)) {
        const QString base = basePaths.value(key);
        const QString folder = parentPath(base);
        // Every library file of the name and of its numbered siblings: a later addition of a
        // recording that was told apart at the first one meets its own numbered file.
        for (const QString &name : folders.namesOf(folder, fileName(base))) {
            const QString candidate = withTrailingSlash(folder) + name;
            if (inPlace.contains(caseKey(candidate)))
                continue;
            // The listed name is as the disk has it; the folder's case is looked up once. A link
            // stays the link: a library entry is never taken for the file it points to.
            auto *file = new AudioFile(withTrailingSlash(folders.exactFolder(folder)) + name, this);
            try {
                file->readTags();
            } catch (const Exception &) {
            }
            sets[key].files.append(file);
        }
        if (existing->isCanceled())
            return;
        existing->advance(1);
    }
    if (keys.isEmpty())
        existing->finish();

    // Files of one name that hold different recordings are no duplicates: each recording
    // becomes a set of its own, and those that cannot keep the name get a numbered one.
    QSet<QString> plannedBases;
    for (const QString &target : std::as_const(targetPaths))
        plannedBases.insert(caseKey(removeSuffix(target)));
    QList<QPair<QString, DuplicateSet>> recordingSets;
    for (const QString &key : std::as_const(keys)) {
        DuplicateSet &set = sets[key];
        if (set.files.size() < 2)
            continue;
        // A link (or a hard link) into the library is that library file, no copy of it.
        set.files = oneEntryPerFile(set.files);
        if (set.files.size() < 2)
            continue;
        const auto baseTaken = [&folders](const QString &candidate) {
            return folders.hasStem(parentPath(candidate), fileName(candidate));
        };
        for (const DuplicateSet &recording : splitByRecording(set, basePaths.value(key), plannedBases, baseTaken)) {
            if (recording.files.size() >= 2)
                recordingSets.append({key, recording});
        }
    }
    grouping->setMaximum(int(recordingSets.size()));
    QMap<QString, DuplicateFilesGroup *> groupsByFolder;
    QList<DuplicateGroup *> groups;
    const QString root = library->rootPath;
    for (const auto &[key, recording] : std::as_const(recordingSets)) {
        const QString folder = parentPath(basePaths.value(key));
        DuplicateFilesGroup *group = groupsByFolder.value(folder, nullptr);
        if (!group) {
            group = new DuplicateFilesGroup(this);
            group->label = visiblePath(relativePath(root, folder));
            groupsByFolder.insert(folder, group);
            groups.append(group);
        }
        group->sets.append(new DuplicateSet(recording));
        if (grouping->isCanceled()) {
            qDeleteAll(groups);
            return;
        }
        grouping->advance(1);
    }
    duplicateGroups = groups;
    indexSets();
    if (progress)
        progress->finish();
}

QList<DuplicateSet> MusicLibraryProcessingData::splitByRecording(
    const DuplicateSet &set, const QString &base, QSet<QString> &plannedBases,
    const std::function<bool(const QString &)> &baseTaken)
{
    // A file already at its place in the library (a library file, or a planned file that is
    // there already) holds on to its path: those are grouped first.
    const auto isPlaced = [this](AudioFile *file) {
        return !targetPaths.contains(file) || isSamePath(file->filePath(), targetPaths.value(file));
    };
    QList<AudioFile *> order;
    for (AudioFile *file : set.files) {
        if (isPlaced(file))
            order.append(file);
    }
    for (AudioFile *file : set.files) {
        if (!isPlaced(file))
            order.append(file);
    }
    // Each file joins the first recording all of whose files it matches.
    QList<QList<AudioFile *>> recordings;
    for (AudioFile *file : std::as_const(order)) {
        auto found =
            std::find_if(recordings.begin(), recordings.end(), [file](const QList<AudioFile *> &members) {
                return std::all_of(members.cbegin(), members.cend(), [file](AudioFile *member) {
                    return RecordingMatch::isSameRecording(file, member);
                });
            });
        if (found == recordings.end())
            recordings.append({file});
        else
            found->append(file);
    }

    // Which recording holds each path that a file occupies in the library already, and the
    // name (without suffix) each recording has there: the first of its placed files'.
    QHash<QString, int> placedAt;
    QList<QString> homes;
    QSet<QString> heldBases;
    for (int r = 0; r < recordings.size(); ++r) {
        QString home;
        for (AudioFile *file : std::as_const(recordings.at(r))) {
            if (!isPlaced(file))
                continue;
            placedAt.insert(caseKey(file->filePath()), r);
            if (home.isEmpty())
                home = removeSuffix(file->filePath());
        }
        homes.append(home);
        if (!home.isEmpty())
            heldBases.insert(caseKey(home));
    }
    QList<DuplicateSet> result;
    bool baseGiven = false;
    for (int r = 0; r < recordings.size(); ++r) {
        QList<AudioFile *> moving;
        for (AudioFile *file : std::as_const(recordings.at(r))) {
            if (!isPlaced(file))
                moving.append(file);
        }
        // Files that are all in their places already: nothing new, nothing to resolve.
        if (moving.isEmpty())
            continue;
        // New files of a recording the library holds go by its name there; those of another
        // recording take the name when nobody has it, else a free numbered one.
        QString wanted = homes.at(r);
        if (wanted.isEmpty() && !baseGiven && !heldBases.contains(caseKey(base))) {
            wanted = base;
            baseGiven = true;
        }
        bool numbered = wanted.isEmpty();
        for (AudioFile *file : std::as_const(moving)) {
            // A recording still cannot take a path another one holds.
            const QString path = wanted + QLatin1Char('.') + suffixOf(targetPaths.value(file));
            numbered = numbered || placedAt.value(caseKey(path), r) != r;
        }
        if (numbered) {
            wanted.clear();
            for (qint64 i = 2; wanted.isEmpty(); ++i) {
                const QString candidate = QStringLiteral("%1 (%2)").arg(base, QString::number(i));
                if (!plannedBases.contains(caseKey(candidate)) && !heldBases.contains(caseKey(candidate))
                    && !baseTaken(candidate))
                    wanted = candidate;
            }
        }
        plannedBases.insert(caseKey(wanted));
        for (AudioFile *file : std::as_const(moving)) {
            const QString target = wanted + QLatin1Char('.') + suffixOf(targetPaths.value(file));
            if (!isSamePath(target, targetPaths.value(file))) {
                targetPaths.insert(file, target);
                separatedFiles.append(file);
            }
        }
        // The set keeps the order of the files it was made of.
        DuplicateSet recording;
        for (AudioFile *file : set.files) {
            if (recordings.at(r).contains(file))
                recording.files.append(file);
        }
        result.append(recording);
    }
    return result;
}

void MusicLibraryProcessingData::indexSets()
{
    m_setByFile.clear();
    m_setByPath.clear();
    for (const DuplicateGroup *group : std::as_const(duplicateGroups)) {
        for (const DuplicateSet *set : group->sets) {
            for (AudioFile *file : set->files) {
                if (!m_setByFile.contains(file))
                    m_setByFile.insert(file, set);
                const QString key = caseKey(file->filePath());
                if (!m_setByPath.contains(key))
                    m_setByPath.insert(key, set);
            }
        }
    }
}

const DuplicateSet *MusicLibraryProcessingData::setOf(AudioFile *file) const
{
    if (!m_setByFile.isEmpty())
        return m_setByFile.value(file, nullptr);
    for (const DuplicateGroup *group : duplicateGroups) {
        for (const DuplicateSet *set : group->sets) {
            if (set->files.contains(file))
                return set;
        }
    }
    return nullptr;
}

bool MusicLibraryProcessingData::isDiscardedDuplicate(AudioFile *file) const
{
    const DuplicateSet *set = setOf(file);
    return set && set->keptFile && set->keptFile != file;
}

bool MusicLibraryProcessingData::isDiscardedDuplicate(const QString &path) const
{
    const auto answer = [&path](const DuplicateSet *set) -> std::optional<bool> {
        for (AudioFile *file : set->files) {
            if (isSamePath(file->filePath(), path))
                return set->keptFile && set->keptFile != file;
        }
        return std::nullopt;
    };
    if (!m_setByFile.isEmpty()) {
        const DuplicateSet *set = m_setByPath.value(caseKey(path), nullptr);
        return set && answer(set).value_or(false);
    }
    for (const DuplicateGroup *group : duplicateGroups) {
        for (const DuplicateSet *set : group->sets) {
            if (const std::optional<bool> found = answer(set))
                return *found;
        }
    }
    return false;
}

QList<AudioFile *> MusicLibraryProcessingData::duplicatesOf(AudioFile *file) const
{
    const DuplicateSet *set = setOf(file);
    if (!set)
        return {};
    QList<AudioFile *> others = set->files;
    others.removeAll(file);
    return others;
}

QMap<AudioFile *, QString> MusicLibraryProcessingData::effectiveTargets() const
{
    QMap<AudioFile *, QString> targets;
    for (auto it = targetPaths.cbegin(); it != targetPaths.cend(); ++it) {
        if (!isDiscardedDuplicate(it.key()))
            targets.insert(it.key(), it.value());
    }
    return targets;
}

QStringList MusicLibraryProcessingData::plannedDeletions(const MusicLibrary *library, bool move) const
{
    QStringList paths;
    if (!library || library->duplicateResolutionStrategy != 3)
        return paths;
    for (const DuplicateGroup *group : duplicateGroups) {
        for (const DuplicateSet *set : group->sets) {
            // Library files go only when a new file takes their place.
            const bool keptIsNew = set->keptFile && targetPaths.contains(set->keptFile);
            for (AudioFile *file : set->files) {
                // A planned file of the duplicate folder that loses stays there.
                if (file == set->keptFile || !set->keptFile
                    || (targetPaths.contains(file) && library->isInDuplicateFolder(file->filePath())))
                    continue;
                const bool isNew = targetPaths.contains(file);
                if (((isNew && move) || (!isNew && keptIsNew)) && audioProof.isSameAudio(file, set->keptFile))
                    paths.append(file->filePath());
            }
        }
    }
    return paths;
}

QStringList MusicLibraryProcessingData::plannedSetAside(const MusicLibrary *library, bool move) const
{
    QStringList paths;
    const int action = library ? library->duplicateResolutionStrategy : 0;
    if (action < 1 || action > 3)
        return paths;
    for (const DuplicateGroup *group : duplicateGroups) {
        for (const DuplicateSet *set : group->sets) {
            if (!set->keptFile)
                continue;
            const bool keptIsNew = targetPaths.contains(set->keptFile);
            for (AudioFile *file : set->files) {
                const bool isNew = targetPaths.contains(file);
                // A planned file of the duplicate folder that loses stays there; library files
                // go only when a new file takes their place.
                if (file == set->keptFile || (isNew && library->isInDuplicateFolder(file->filePath()))
                    || (!isNew && !keptIsNew))
                    continue;
                // Deleting leaves a new file alone when copying, and takes a proven copy.
                if (action == 3 && ((isNew && !move) || audioProof.isSameAudio(file, set->keptFile)))
                    continue;
                paths.append(file->filePath());
            }
        }
    }
    return paths;
}
