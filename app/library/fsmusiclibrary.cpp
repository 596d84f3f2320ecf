#include "app/library/fsmusiclibrary.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <memory>

#include "app/library/libraryfiletransfer.h"
#include "app/library/libraryrelocationrecord.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filetree.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/io/trash.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString suffixOf(const QString &path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Distinct folders, subfolders before their parents.
QStringList foldersDescending(const QStringList &paths)
{
    QSet<QString> distinct;
    for (const QString &path : paths)
        distinct.insert(parentPath(path));
    QStringList folders(distinct.cbegin(), distinct.cend());
    std::sort(folders.begin(), folders.end(), std::greater<QString>());
    return folders;
}

// The folders a move may leave empty, subfolders before their parents: each file's folder
// and the folders above it up to the one that holds every file of the move, which is the
// folder the user added or lies inside it, and is never removed itself unless it held files.
QStringList sourceFoldersDescending(const QStringList &paths)
{
    QStringList folders = foldersDescending(paths);
    if (folders.isEmpty())
        return folders;
    QStringList common = folders.first().split(QLatin1Char('/'));
    for (const QString &folder : std::as_const(folders)) {
        const QStringList parts = folder.split(QLatin1Char('/'));
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common.at(n) == parts.at(n))
            ++n;
        common = common.mid(0, n);
    }
    const QString top = withTrailingSlash(common.join(QLatin1Char('/')));
    // Files from different top-level trees name no folder that was added.
    if (isRootPath(top))
        return folders;
    QSet<QString> all(folders.cbegin(), folders.cend());
    for (const QString &folder : std::as_const(folders)) {
        for (QString parent = parentPath(withoutTrailingSlash(folder));
             parent.size() > top.size() && parent.startsWith(top); parent = parentPath(withoutTrailingSlash(parent)))
            all.insert(withoutTrailingSlash(parent));
    }
    folders = QStringList(all.cbegin(), all.cend());
    std::sort(folders.begin(), folders.end(), std::greater<QString>());
    return folders;
}

// Adds the counters to a combined progress, or keeps them alive for the call without one.
class Counters
{
public:
    explicit Counters(ProgressObject *progress)
        : m_combined(qobject_cast<CombinedProgressObject *>(progress))
    {
        if (!m_combined) {
            m_local = std::make_unique<CombinedProgressObject>();
            m_combined = m_local.get();
        }
    }
    LinearProgressObject *add(double weight)
    {
        auto *counter = new LinearProgressObject(&m_spare);
        m_combined->addChild(counter, weight, true);
        return counter;
    }
    // A counter that belongs to no progress, for a stage that does not run.
    LinearProgressObject *unused()
    {
        auto *counter = new LinearProgressObject(&m_spare);
        return counter;
    }
    void finish() { m_combined->finish(); }

private:
    // Declared first so that it outlives nothing it holds.
    QObject m_spare;
    CombinedProgressObject *m_combined;
    std::unique_ptr<CombinedProgressObject> m_local;
};

} // namespace

FsMusicLibrary::FsMusicLibrary(QObject *parent)
    : MusicLibrary(parent)
{
    duplicateDetectionStrategy = 1;
    duplicateResolutionStrategy = 2;
}

FsMusicLibrary::~FsMusicLibrary() = default;

QString FsMusicLibrary::type() const
{
    return QStringLiteral("fs");
}

MusicLibrary *FsMusicLibrary::clone(QObject *parent) const
{
    auto *copy = new FsMusicLibrary(parent);
    copy->assign(*this);
    return copy;
}

QList<AudioFile *> FsMusicLibrary::addFilesWithDefaultOptions(MusicLibraryProcessingData *data,
                                                              ProgressObject *progress)
{
    return addFiles(data, LibraryAddOptions{true, true, true}, progress);
}

QList<AudioFile *> FsMusicLibrary::addFiles(MusicLibraryProcessingData *data,
                                            const LibraryAddOptions &options, ProgressObject *progress)
{
    // The bar follows the files: each stage weighs as many files as it transfers, and the
    // removal of the emptied folders that comes last weighs one.
    Counters counters(progress);
    LinearProgressObject *files = counters.add(double(std::max<qsizetype>(1, data->targetPaths.size())));
    LinearProgressObject *related =
        options.includeRelatedFiles ? counters.add(double(data->relatedFiles.size())) : counters.unused();
    const bool removeFolders = options.move && options.removeEmptyFolders;
    LinearProgressObject *folders = removeFolders ? counters.add(1) : counters.unused();

    taggingSettings = TaggingSettings::load(QStringLiteral("tagging"));
    m_data = data;
    m_proven.clear();
    m_progress = files;
    const auto forget = qScopeGuard([this] {
        m_data = nullptr;
        m_proven.clear();
        m_foldersLookedAt.clear();
        m_progress = nullptr;
    });
    if (duplicateResolutionStrategy == 3) {
        // A plan made under another action has not proven what deleting needs.
        data->proveAudio(nullptr);
        for (AudioFile *file : data->files + data->libraryFiles()) {
            if (data->isProvenDuplicate(file))
                m_proven.insert(file);
        }
    }

    // Entries of a file the plan or the library holds already stay as they are.
    for (auto it = data->sameFiles.cbegin(); it != data->sameFiles.cend(); ++it)
        Logger::info(SameFileStaysTextId, {nativePath(it.key()->filePath()), nativePath(it.value())});

    QList<AudioFile *> result;
    // The kept files first: a losing file is dealt with only after its kept one was placed.
    QList<AudioFile *> planned = data->targetPaths.keys();
    std::stable_partition(planned.begin(), planned.end(),
                          [data](AudioFile *file) { return !data->isDiscardedDuplicate(file); });
    QSet<AudioFile *> failed;
    addReport = LibraryAddReport();
    // Files without a target stay where they are.
    addReport.kept = int(std::max<qsizetype>(0, data->files.size() - planned.size()));
    files->setMaximum(int(planned.size()));
    // Named at the next start if a kill stops the addition: nothing moves before it is on the
    // disk, and it goes once the addition ends, however it ends.
    LibraryRelocationRecord record;
    record.addition = true;
    record.copies = !options.move;
    record.libraryId = id;
    record.libraryName = name;
    record.targetRoot = withoutTrailingSlash(rootPath);
    const QString below = withTrailingSlash(record.targetRoot);
    for (AudioFile *file : std::as_const(planned)) {
        const QString target = data->targetPaths.value(file);
        if (data->isDiscardedDuplicate(file) || !target.startsWith(below))
            continue;
        record.sources.append(file->filePath());
        record.files.append(target.mid(below.size()));
    }
    try {
        if (!record.sources.isEmpty())
            record.write();
    } catch (const Exception &) {
        // Said why; every file stays where it is.
        addReport.kept += int(planned.size());
        return result;
    }
    const auto done = qScopeGuard([&record] { record.remove(); });
    for (qsizetype i = 0; i < planned.size(); ++i) {
        AudioFile *file = planned.at(i);
        const QString target = data->targetPaths.value(file);
        const qsizetype untaggedBefore = addReport.untagged.size();
        try {
            if (data->isDiscardedDuplicate(file)) {
                const QList<AudioFile *> others = data->duplicatesOf(file);
                const bool keptFailed = std::any_of(others.cbegin(), others.cend(), [&](AudioFile *other) {
                    return failed.contains(other) && !data->isDiscardedDuplicate(other);
                });
                if (keptFailed && duplicateResolutionStrategy == 3) {
                    // Its recording did not arrive: nothing may delete this copy.
                    Logger::info(DuplicateKeptTextId, {nativePath(file->filePath())});
                    ++addReport.kept;
                } else if (isInDuplicateFolder(file->filePath())) {
                    // Set aside before and added again: it stays where it was put.
                    Logger::info(DuplicateStaysTextId, {nativePath(file->filePath())});
                    ++addReport.kept;
                } else {
                    Logger::info(NewFileLostTextId, {nativePath(file->filePath())});
                    handleDuplicate(file, target, options);
                }
            } else {
                placeFile(file, target, options, data);
                ++addReport.placed;
                if (data->separatedFiles.contains(file))
                    ++addReport.numbered;
            }
            // A file whose tags could not be written where it went stays in the file list.
            if (addReport.untagged.size() == untaggedBefore)
                result.append(file);
        } catch (const Exception &) {
            Logger::error(FileFailedTextId, {nativePath(file->filePath()), nativePath(target)});
            ++addReport.failed;
            failed.insert(file);
        }
        if (files->isCanceled()) {
            // Say which files the addition did not reach: they are untouched at their source.
            for (qsizetype j = i + 1; j < planned.size(); ++j)
                Logger::info(FileLeftAtSourceTextId, {nativePath(planned.at(j)->filePath())});
            return result;
        }
        files->advance(1);
        if (progress)
            progress->setStatusText(
                upperCaseFirst(textForId(FilesDoneTextId).arg(i + 1).arg(planned.size())));
    }

    if (options.includeRelatedFiles) {
        related->setMaximum(int(data->relatedFiles.size()));
        for (auto it = data->relatedFiles.cbegin(); it != data->relatedFiles.cend(); ++it) {
            try {
                transferRelatedFile(it.key(), it.value(), options.move);
            } catch (const Exception &) {
                Logger::error(RelatedFileFailedTextId, {nativePath(it.key()), nativePath(it.value())});
            }
            if (related->isCanceled())
                return result;
            related->advance(1);
        }
    }

    if (removeFolders) {
        QStringList sources;
        for (AudioFile *file : planned)
            sources.append(file->filePath());
        const QStringList emptied = sourceFoldersDescending(sources);
        folders->setMaximum(int(emptied.size()));
        for (const QString &folder : emptied) {
            if (isDirectory(folder) && isEmptyDirectoryOnceClosed(folder)) {
                Logger::info(SourceFolderRemovedTextId, {nativePath(folder)});
                try {
                    removePath(folder);
                } catch (const Exception &) {
                }
            }
            if (folders->isCanceled())
                return result;
            folders->advance(1);
        }
    }
    counters.finish();
    return result;
}

void FsMusicLibrary::transferRelatedFile(const QString &source, const QString &target, bool move)
{
    if (isSamePath(source, target)) {
        // Only the case of the name can differ.
        Logger::info(RelatedFileMovedTextId, {nativePath(source), nativePath(target)});
        if (source != target)
            movePath(source, target);
        return;
    }
    if (LibraryFileTransfer::isSameFile(source, target)) {
        // Reached through a link to the library: the file is at its target already.
        Logger::info(SameFileStaysTextId, {nativePath(source), nativePath(target)});
        return;
    }
    if (!LibraryFileTransfer::entryExists(target)) {
        if (!isDirectory(parentPath(target)))
            makePath(parentPath(target));
        if (move) {
            Logger::info(RelatedFileMovedTextId, {nativePath(source), nativePath(target)});
            LibraryFileTransfer::moveFile(source, target);
        } else {
            Logger::info(RelatedFileCopiedTextId, {nativePath(source), nativePath(target)});
            LibraryFileTransfer::copyFile(source, target);
        }
        return;
    }
    // Equal sizes do not make equal files: only identical bytes let the source go.
    if (LibraryFileTransfer::haveEqualContents(source, target)) {
        if (!move)
            return;
        // Only a file of the user's stands in for the user's file: another's owner may change
        // or remove it once the source is gone.
        if (const std::optional<uint> owner = otherOwnerOf(target)) {
            Logger::warning(RelatedFileNotOwnTextId,
                            {nativePath(source), nativePath(target), userName(*owner)});
            return;
        }
        Logger::info(RelatedFileSameTextId, {nativePath(source), nativePath(target)});
        removePath(source);
        return;
    }
    const QString free = LibraryFileTransfer::freePath(target);
    Logger::warning(RelatedFileKeptBothTextId, {nativePath(source), nativePath(target), nativePath(free)});
    if (move) {
        Logger::info(RelatedFileMovedTextId, {nativePath(source), nativePath(free)});
        LibraryFileTransfer::moveFile(source, free);
    } else {
        Logger::info(RelatedFileCopiedTextId, {nativePath(source), nativePath(free)});
        LibraryFileTransfer::copyFile(source, free);
    }
}

void FsMusicLibrary::countSetAside(SetAside outcome, const QString &path)
{
    switch (outcome) {
    case SetAside::Put:
        ++addReport.setAside;
        break;
    case SetAside::Trashed:
        // Counted with the trash it went to, when it went.
        break;
    case SetAside::CopyThere:
    case SetAside::AlreadyThere:
        ++addReport.kept;
        break;
    }
}

FsMusicLibrary::Trashing FsMusicLibrary::moveToTrash(const QString &path)
{
    const Trash::Result result = Trash::moveToTrash(path, m_progress);
    if (result.trashed) {
        Logger::info(TrashedTextId, {nativePath(path), nativePath(result.trash), nativePath(result.trashedPath)});
        addReport.deleted.append(nativePath(path));
        addReport.trashOf.insert(nativePath(path), nativePath(result.trash));
        return Trashing::Trashed;
    }
    if (result.cancelled)
        return Trashing::Cancelled;
    Logger::warning(NotTrashedTextId, {nativePath(path), result.reason});
    return Trashing::Refused;
}

void FsMusicLibrary::handleLosingLibraryFile(AudioFile *file, const QString &keptPath)
{
    const QString path = file->filePath();
    if (LibraryFileTransfer::isSameFile(path, keptPath)) {
        Logger::info(SameFileStaysTextId, {nativePath(path), nativePath(keptPath)});
        return;
    }
    Logger::info(LibraryFileLostTextId, {nativePath(path)});
    switch (duplicateResolutionStrategy) {
    case 1:
        transferToDuplicateFolder(path, fileName(path), true);
        break;
    case 2:
        transferToDuplicateFolder(path, relativePath(rootPath, path), true);
        break;
    case 3:
        deleteOrSetAside(file, relativePath(rootPath, path), keptPath);
        break;
    default:
        break;
    }
}

QString FsMusicLibrary::keptPathOf(AudioFile *loser) const
{
    if (!m_data)
        return QString();
    for (AudioFile *other : m_data->duplicatesOf(loser)) {
        if (!m_data->isDiscardedDuplicate(other))
            return m_data->targetPaths.value(other, other->filePath());
    }
    return QString();
}

void FsMusicLibrary::deleteOrSetAside(AudioFile *file, const QString &pathBelowRoot, const QString &keptPath)
{
    const QString path = file->filePath();
    // Proven before anything of this addition moved; the file must still be that one, and
    // another file than the one kept.
    const bool proven = m_data && m_proven.contains(file) && m_data->audioProof.isUnchanged(file)
        && !keptPath.isEmpty() && LibraryFileTransfer::entryExists(keptPath)
        && !LibraryFileTransfer::isSameFile(path, keptPath);
    // The file kept must be the user's: another's owner may change or remove it once this one
    // is gone.
    const std::optional<uint> keptOwner = proven ? otherOwnerOf(keptPath) : std::nullopt;
    if (proven && !keptOwner) {
        Logger::info(m_data->targetPaths.contains(file) ? NewFileDeletedTextId : LibraryFileDeletedTextId,
                     {nativePath(path)});
        // The trash keeps it within the user's reach, should the proof have been wrong.
        switch (moveToTrash(path)) {
        case Trashing::Trashed:
            return;
        case Trashing::Cancelled:
            Logger::info(FileLeftAtSourceTextId, {nativePath(path)});
            ++addReport.kept;
            return;
        case Trashing::Refused:
            break;
        }
        SetAside outcome = SetAside::Put;
        transferToDuplicateFolder(path, pathBelowRoot, true, &outcome);
        if (outcome == SetAside::Put)
            ++addReport.notTrashed;
        return;
    }
    if (keptOwner)
        Logger::warning(KeptFileNotOwnTextId, {nativePath(path), nativePath(keptPath), userName(*keptOwner)});
    else
        Logger::info(DuplicateNotProvenTextId, {nativePath(path), nativePath(keptPath)});
    SetAside outcome = SetAside::Put;
    transferToDuplicateFolder(path, pathBelowRoot, true, &outcome);
    if (outcome == SetAside::Put)
        ++addReport.notProven;
}

void FsMusicLibrary::placeFile(AudioFile *file, const QString &targetPath, const LibraryAddOptions &options,
                               MusicLibraryProcessingData *data)
{
    const QString source = file->filePath();
    // The library files this one replaces; each is dealt with only once the new file has
    // arrived, so that a failed transfer leaves the library as it was.
    QList<AudioFile *> losers;
    AudioFile *loserAtTarget = nullptr;
    for (AudioFile *other : data->duplicatesOf(file)) {
        if (data->targetPaths.contains(other))
            continue;
        if (isSamePath(other->filePath(), targetPath) && duplicateResolutionStrategy != 0)
            loserAtTarget = other;
        else
            losers.append(other);
    }

    // Reached through a link to the library, the file is at its target already.
    if (!isSamePath(source, targetPath) && LibraryFileTransfer::isSameFile(source, targetPath)) {
        Logger::info(SameFileStaysTextId, {nativePath(source), nativePath(targetPath)});
        retagFile(targetPath, file->combinedTag());
        return;
    }
    const QString folder = parentPath(targetPath);
    if (!isDirectory(folder)) {
        Logger::info(TargetFolderCreatedTextId, {nativePath(folder)});
        makePath(folder);
    } else if (!m_foldersLookedAt.contains(folder)) {
        // A stop while a file waited beside a losing one for its place leaves it hidden there:
        // said, not removed, since the losing file may have gone already.
        m_foldersLookedAt.insert(folder);
        for (const auto &[leftover, meant] : LibraryFileTransfer::arrivalsIn(folder))
            Logger::warning(ArrivalLeftTextId, {nativePath(leftover), nativePath(meant)});
    }
    if (!isSamePath(source, targetPath)) {
        // A file that takes a losing file's path arrives under a temporary name beside it.
        const QString arrival =
            !loserAtTarget ? QString() : LibraryFileTransfer::temporaryPathBeside(targetPath);
        if (arrival.isEmpty() && LibraryFileTransfer::entryExists(targetPath))
            Logger::warning(TargetExistsTextId, {nativePath(source), nativePath(targetPath)});
        if (options.move) {
            Logger::info(FileMovedTextId, {nativePath(source), nativePath(targetPath)});
            LibraryFileTransfer::moveFile(source, arrival.isEmpty() ? targetPath : arrival);
        } else {
            Logger::info(FileCopiedTextId, {nativePath(source), nativePath(targetPath)});
            LibraryFileTransfer::copyFile(source, arrival.isEmpty() ? targetPath : arrival);
        }
        if (!arrival.isEmpty()) {
            try {
                handleLosingLibraryFile(loserAtTarget, arrival);
                LibraryFileTransfer::moveFile(arrival, targetPath);
            } catch (const Exception &) {
                // The new file goes back where it came from; the library file, if still
                // there, is kept.
                try {
                    if (options.move)
                        LibraryFileTransfer::moveFile(arrival, source);
                    else
                        removePath(arrival);
                } catch (const Exception &) {
                    if (options.move) {
                        Logger::error(NotPutBackTextId, {nativePath(source), nativePath(arrival)});
                        addReport.movedAway.append({file, arrival});
                    }
                }
                throw;
            }
        }
    } else {
        Logger::info(FileMovedTextId, {nativePath(source), nativePath(targetPath)});
        if (source != targetPath)
            movePath(source, targetPath);
    }
    // The new file is in place: the other losing files may go. One that cannot stays where it
    // is; the file operation has said why.
    for (AudioFile *loser : std::as_const(losers)) {
        try {
            handleLosingLibraryFile(loser, targetPath);
        } catch (const Exception &) {
        }
    }
    retagArrived(file, targetPath, options.move);
}

void FsMusicLibrary::handleDuplicate(AudioFile *file, const QString &targetPath,
                                     const LibraryAddOptions &options)
{
    const QString path = file->filePath();
    switch (duplicateResolutionStrategy) {
    case 1:
        transferToDuplicateFolder(path, fileName(path), options.move);
        break;
    case 2: {
        SetAside outcome = SetAside::Put;
        const QString used =
            transferToDuplicateFolder(path, relativePath(rootPath, targetPath), options.move, &outcome);
        // A copy set aside before keeps the tags it has.
        if (outcome == SetAside::Put)
            retagArrived(file, used, options.move);
        break;
    }
    case 3:
        if (options.move)
            deleteOrSetAside(file, relativePath(rootPath, targetPath), keptPathOf(file));
        else
            ++addReport.kept;
        break;
    default:
        ++addReport.kept;
        break;
    }
}

QString FsMusicLibrary::setAsideCopyOf(const QString &path, const QString &first, bool *itself) const
{
    *itself = false;
    const QString base = removeSuffix(first);
    const QString suffix = first.mid(base.size());
    const QString stem = fileName(base);
    QStringList names;
    try {
        if (isDirectory(parentPath(first)))
            names = listDirectory(parentPath(first), QDir::Files | QDir::Hidden | QDir::System, QDir::Name,
                                  false, false);
    } catch (const Exception &) {
    }
    // The name and its numbered forms, "name (2).suffix" and on.
    static const QRegularExpression numbered(QStringLiteral("^ \\([1-9][0-9]*\\)$"));
    const Qt::CaseSensitivity cs = folderCaseSensitivity(parentPath(first));
    QStringList candidates;
    for (const QString &name : std::as_const(names)) {
        if (!name.startsWith(stem, cs) || !name.endsWith(suffix, cs)
            || name.size() < stem.size() + suffix.size())
            continue;
        const QString between = name.mid(stem.size(), name.size() - stem.size() - suffix.size());
        if (between.isEmpty() || numbered.match(between).hasMatch())
            candidates.append(withTrailingSlash(parentPath(first)) + name);
    }
    // The file itself first: its own bytes are no copy of it.
    for (const QString &candidate : std::as_const(candidates)) {
        if (LibraryFileTransfer::isSameFile(candidate, path)) {
            *itself = true;
            return candidate;
        }
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (LibraryFileTransfer::haveEqualContents(path, candidate))
            return candidate;
    }
    return QString();
}

QString FsMusicLibrary::transferToDuplicateFolder(const QString &path, const QString &relativeName, bool move,
                                                  SetAside *outcome)
{
    SetAside done = SetAside::Put;
    const auto report = qScopeGuard([&] {
        if (outcome)
            *outcome = done;
    });
    // The relative name comes from paths inside the root: no ".." may lead it out.
    const QString first = withTrailingSlash(rootPath)
        + withTrailingSlash(withoutDotComponents(duplicateSubfolder)) + withoutDotComponents(relativeName);
    bool itself = false;
    // A copy set aside before with these very bytes is not set aside again: the file it
    // would have become is there already.
    if (const QString copy = setAsideCopyOf(path, first, &itself); !copy.isEmpty()) {
        if (itself) {
            Logger::info(AlreadyInDuplicateFolderTextId, {nativePath(path), nativePath(copy)});
            done = SetAside::AlreadyThere;
            countSetAside(done, path);
            return copy;
        }
        if (!move) {
            Logger::info(AlreadySetAsideTextId, {nativePath(path), nativePath(copy)});
            done = SetAside::CopyThere;
            countSetAside(done, path);
            return copy;
        }
        // Another user's copy may be changed or removed by them: it stands in for nothing.
        if (const std::optional<uint> owner = otherOwnerOf(copy)) {
            Logger::warning(SetAsideCopyNotOwnTextId, {nativePath(path), nativePath(copy), userName(*owner)});
        } else {
            Logger::info(AlreadySetAsideRemovedTextId, {nativePath(path), nativePath(copy)});
            switch (moveToTrash(path)) {
            case Trashing::Trashed:
                done = SetAside::Trashed;
                return copy;
            case Trashing::Cancelled:
                Logger::info(FileLeftAtSourceTextId, {nativePath(path)});
                done = SetAside::CopyThere;
                countSetAside(done, path);
                return copy;
            case Trashing::Refused:
                // No trash takes it: it is set aside once more.
                break;
            }
        }
    }
    const QString destination = LibraryFileTransfer::freePath(first);
    const QString folder = parentPath(destination);
    if (!isDirectory(folder)) {
        Logger::info(DuplicateFolderCreatedTextId, {nativePath(folder)});
        makePath(folder);
    }
    if (move) {
        Logger::info(DuplicateMovedTextId, {nativePath(path), nativePath(destination)});
        LibraryFileTransfer::moveFile(path, destination);
    } else {
        Logger::info(DuplicateCopiedTextId, {nativePath(path), nativePath(destination)});
        LibraryFileTransfer::copyFile(path, destination);
    }
    countSetAside(done, path);
    return destination;
}

void FsMusicLibrary::retagFile(const QString &path, AudioTag *tag)
{
    if (!retagFiles)
        return;
    QObject owner;
    auto *file = new AudioFile(path, &owner);
    file->taggingSettings = taggingSettings;
    if (tag)
        file->setTag(tag->clone(), 0);
    file->writeTags(0);
}

void FsMusicLibrary::retagArrived(AudioFile *file, const QString &path, bool moved)
{
    try {
        retagFile(path, file->combinedTag());
    } catch (const Exception &) {
        // The writer left the file as it was: it is where it went, with the tags it had.
        const QString source = file->filePath();
        Logger::warning(moved ? MovedNotRetaggedTextId : CopiedNotRetaggedTextId,
                        {nativePath(source), nativePath(path)});
        addReport.untagged.append(nativePath(path));
        if (moved && source != path)
            addReport.movedAway.append({file, path});
    }
}

QList<AudioFile *> FsMusicLibrary::removeFiles(const QList<AudioFile *> &files, RemoveOptions options,
                                               ProgressObject *progress)
{
    Counters counters(progress);
    LinearProgressObject *removed = counters.add(20);
    LinearProgressObject *related = options.removeRelatedFiles ? counters.add(2) : counters.unused();
    LinearProgressObject *emptied = options.removeEmptyFolders ? counters.add(1) : counters.unused();

    QStringList paths;
    for (AudioFile *file : files)
        paths.append(file->filePath());
    const QStringList folders = foldersDescending(paths);

    QList<AudioFile *> result;
    removed->setMaximum(int(files.size()));
    for (AudioFile *file : files) {
        try {
            removePath(file->filePath());
            result.append(file);
        } catch (const Exception &) {
        }
        removed->advance(1);
    }
    if (options.removeRelatedFiles) {
        const QStringList suffixes = MusicLibraryProcessingData::relatedFileSuffixes();
        related->setMaximum(int(folders.size()));
        for (const QString &folder : folders) {
            try {
                const QStringList names =
                    listDirectory(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::NoSort, false, false);
                const bool onlyRelated =
                    std::all_of(names.cbegin(), names.cend(), [&suffixes](const QString &name) {
                        return suffixes.contains(suffixOf(name), Qt::CaseInsensitive);
                    });
                if (onlyRelated) {
                    for (const QString &name : names)
                        removePath(withTrailingSlash(folder) + name);
                }
            } catch (const Exception &) {
            }
            related->advance(1);
        }
    }
    if (options.removeEmptyFolders) {
        emptied->setMaximum(int(folders.size()));
        for (const QString &folder : folders) {
            try {
                if (isDirectory(folder) && isEmptyDirectoryOnceClosed(folder))
                    removePath(folder);
            } catch (const Exception &) {
            }
            emptied->advance(1);
        }
    }
    counters.finish();
    return result;
}
