#include "app/library/libraryrelocationrecovery.h"

#include <QDir>
#include <QMessageBox>

#include "app/library/libraryfiletransfer.h"
#include "app/library/libraryrelocationrecord.h"
#include "app/library/libraryrelocationthread.h"
#include "app/library/musiclibrary.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/filetree.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(withoutTrailingSlash(path));
}

// Takes away the folders of the record below the root that are empty, deepest first; the
// root itself too when it is empty then.
void removeEmptyRecordFolders(const QString &root, QStringList folders)
{
    std::sort(folders.begin(), folders.end(), std::greater<QString>());
    folders.append(QString());
    for (const QString &folder : std::as_const(folders)) {
        const QString path = withoutTrailingSlash(withTrailingSlash(root) + folder);
        if (isDirectory(path) && isEmptyDirectory(path)) {
            try {
                removePath(path);
            } catch (const Exception &) {
            }
        }
    }
}

bool ask(const QString &question)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    const QMessageBox::StandardButton answer = window
        ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        : QMessageBox::question(nullptr, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

// Runs the rest of the move, or its taking back, under a progress dialog; answers whether
// every file is where it went.
bool runResumed(const LibraryRelocationRecord &record, bool forward)
{
    QObject owner;
    auto *thread = new LibraryRelocationThread(record, forward, &owner);
    IAppMainWindow *window = IAppMainWindow::instance();
    const bool finished = runProgressThread(thread, true, window ? window->dialogParent() : nullptr);
    // A cancelled run stops after its current file: wait for it, so that what is counted
    // next is what it left.
    if (!finished)
        thread->wait();
    return finished || thread->relocated;
}

// Where a root of the record is now.
enum class RootPlace {
    // A folder on the disk it was on.
    There,
    // No folder at the path, which leads to that disk.
    Missing,
    // No folder at the path, which leads to another disk (one not mounted), or nowhere.
    DiskAway,
    // A folder on another disk: an empty mount point, or another disk in its place.
    OtherDisk,
};

RootPlace placeOf(const QString &root, const std::optional<LibraryRelocationRecord::Disk> &then)
{
    bool isFolder = false;
    const std::optional<LibraryRelocationRecord::Disk> now = LibraryRelocationRecord::diskOf(root, &isFolder);
    if (!now)
        return RootPlace::DiskAway;
    if (then && !LibraryRelocationRecord::isSameDisk(*then, *now))
        return isFolder ? RootPlace::OtherDisk : RootPlace::DiskAway;
    return isFolder ? RootPlace::There : RootPlace::Missing;
}

// Names the root that is not there; the record stays, and nothing moves.
void sayNotThere(const LibraryRelocationRecord &record, const QString &root, RootPlace place)
{
    Logger::warning(place == RootPlace::OtherDisk ? RelocationRootOnOtherDiskTextId
                                                  : RelocationRootNotThereTextId,
                    {native(root), record.libraryName, native(record.sourceRoot), native(record.targetRoot),
                     native(record.path())});
}

// One record: true when the user was told something.
bool resume(LibraryRelocationRecord &record)
{
    MusicLibrary *library = MusicLibrary::libraries().value(record.libraryId, nullptr);
    const QString root = library ? library->rootPath : QString();
    const bool atSource = library && isSamePath(withoutTrailingSlash(root), record.sourceRoot);
    const bool atTarget = library && isSamePath(withoutTrailingSlash(root), record.targetRoot);

    // Nothing can be known of what a disk that is away holds: the record waits for it.
    const RootPlace sourcePlace = placeOf(record.sourceRoot, record.sourceDisk);
    const RootPlace targetPlace = placeOf(record.targetRoot, record.targetDisk);
    const auto away = [](RootPlace place) {
        return place == RootPlace::DiskAway || place == RootPlace::OtherDisk;
    };
    if (away(sourcePlace) || away(targetPlace)) {
        if (away(sourcePlace))
            sayNotThere(record, record.sourceRoot, sourcePlace);
        if (away(targetPlace))
            sayNotThere(record, record.targetRoot, targetPlace);
        return true;
    }

    qsizetype belowTarget = 0;
    qsizetype belowSource = 0;
    const QString source = native(record.sourceRoot);
    const QString target = native(record.targetRoot);
    // Stopped between the two renames of a move into a folder inside the old root: one more
    // rename finishes it, or, with no library waiting for it, puts the old folder back.
    if (!record.temporary.isEmpty() && LibraryFileTransfer::entryExists(record.temporary)) {
        const bool forward = atSource || atTarget;
        if (runResumed(record, forward) && (!forward || storeLibraryRoot(library, record.targetRoot)))
            record.remove();
        if (!forward) {
            countRelocatedFiles(record, &belowTarget, &belowSource);
            Logger::warning(RelocationOrphanedTextId,
                            {source, target, qlonglong(belowTarget), qlonglong(belowSource)});
        }
        return true;
    }

    countRelocatedFiles(record, &belowTarget, &belowSource);
    const qsizetype all = record.files.size();
    // A record of an earlier version names no disks: a root folder that is not there may be on
    // a disk that is away, and nothing is taken as not begun or finished without a question.
    const bool disksKnown = record.sourceDisk && record.targetDisk;
    // On its disk, a root folder is missing only where the move had not made it yet (every file
    // still below the old root) or had emptied and removed it (every file below the new one).
    const bool sourceThere = sourcePlace == RootPlace::There || (disksKnown && belowTarget == all);
    const bool targetThere = targetPlace == RootPlace::There || (disksKnown && belowSource == all);
    if (!sourceThere || !targetThere) {
        if (!sourceThere)
            sayNotThere(record, record.sourceRoot, sourcePlace);
        if (!targetThere)
            sayNotThere(record, record.targetRoot, targetPlace);
        return true;
    }
    if (disksKnown && belowTarget == 0 && belowSource == all && atSource) {
        // Stopped before its first file: only the folders it made go.
        removeEmptyRecordFolders(record.targetRoot, record.folders);
        record.remove();
        return false;
    }
    if (disksKnown && belowSource == 0 && belowTarget == all && (atSource || atTarget)) {
        // Every file had moved: the emptied old folders go, and the settings get the new root
        // where they do not hold it yet.
        removeEmptyRecordFolders(record.sourceRoot, record.folders);
        if (atTarget || storeLibraryRoot(library, record.targetRoot))
            record.remove();
        return atSource;
    }
    if (!atSource && !atTarget) {
        // Neither folder is a library's root any more: the files are left to the user.
        Logger::warning(RelocationOrphanedTextId,
                        {source, target, qlonglong(belowTarget), qlonglong(belowSource)});
        record.remove();
        return true;
    }
    const bool forward = ask(upperCaseFirst(
        textForId(RelocationStoppedQuestionTextId)
            .arg(library->name, source, target, QString::number(belowTarget), QString::number(belowSource))));
    if (runResumed(record, forward)) {
        if (storeLibraryRoot(library, forward ? record.targetRoot : record.sourceRoot))
            record.remove();
        return true;
    }
    countRelocatedFiles(record, &belowTarget, &belowSource);
    Logger::warning(RelocationStillSplitTextId,
                    {library->name, source, target, qlonglong(belowTarget), qlonglong(belowSource)});
    return true;
}

// One addition a kill stopped: true when the user was told something.
bool reportStoppedAddition(LibraryRelocationRecord &record)
{
    const RootPlace place = placeOf(record.targetRoot, record.targetDisk);
    if (place == RootPlace::DiskAway || place == RootPlace::OtherDisk) {
        Logger::warning(AdditionRootNotThereTextId,
                        {record.libraryName, native(record.targetRoot), native(record.path())});
        return true;
    }
    qlonglong placed = 0;
    qlonglong left = 0;
    qlonglong both = 0;
    qlonglong neither = 0;
    const QString below = withTrailingSlash(record.targetRoot);
    for (qsizetype i = 0; i < record.files.size(); ++i) {
        const QString source = record.sources.at(i);
        const QString target = below + record.files.at(i);
        const bool there = LibraryFileTransfer::entryExists(target);
        // Counted as the disk has it: a file copied, a move between file systems left whole at
        // both ends, or a source not removed yet is in both places; two names of one file are
        // one file, in the library.
        const bool atSource = LibraryFileTransfer::entryExists(source)
            && !(there && LibraryFileTransfer::isSameFile(source, target));
        if (there && atSource) {
            ++both;
            Logger::info(record.copies ? AdditionFileCopiedTextId : AdditionFileInBothTextId,
                         {native(source), native(target)});
        } else if (there) {
            ++placed;
        } else if (atSource) {
            ++left;
        } else {
            ++neither;
            Logger::warning(AdditionFileInNeitherTextId, {native(source), native(target)});
        }
    }
    Logger::warning(AdditionStoppedTextId, {record.libraryName, native(record.targetRoot),
                                            qlonglong(record.files.size()), placed, left, both, neither});
    record.remove();
    return true;
}

} // namespace

void countRelocatedFiles(const LibraryRelocationRecord &record, qsizetype *belowTarget,
                         qsizetype *belowSource)
{
    *belowTarget = 0;
    *belowSource = 0;
    const QString source = withTrailingSlash(record.sourceRoot);
    const QString target = withTrailingSlash(record.targetRoot);
    for (const QString &file : record.files) {
        const bool there = LibraryFileTransfer::entryExists(target + file);
        if (there)
            ++*belowTarget;
        // A file in both places (a copy between file systems that the stop left whole, or
        // another file of that name) is still to be dealt with: the move is not over.
        if (LibraryFileTransfer::entryExists(source + file)
            && !(there && LibraryFileTransfer::isSameFile(source + file, target + file)))
            ++*belowSource;
    }
}

bool storeLibraryRoot(MusicLibrary *library, const QString &root)
{
    library->rootPath = root;
    const QString key = library->id == -1 ? QString() : MusicLibrary::settingsKey(library->id);
    if (key.isEmpty())
        return true;
    SettingsStore::setValue(key + QStringLiteral("/rootPath"), root);
    IAppMainWindow *window = IAppMainWindow::instance();
    const QString file = window ? window->settingsFilePath() : QString();
    if (!file.isEmpty()) {
        try {
            SettingsStore::saveFile(file);
        } catch (const Exception &) {
            Logger::error(RelocationRootNotSavedTextId, {native(root), native(file)});
            return false;
        }
    }
    Logger::info(RelocationRootStoredTextId, {library->name, native(root)});
    return true;
}

void resumeStoppedRelocations()
{
    BufferedLogger logger;
    QList<LibraryRelocationRecord> records = LibraryRelocationRecord::stoppedRecords();
    bool told = false;
    for (LibraryRelocationRecord &record : records) {
        try {
            told = resume(record) || told;
        } catch (const Exception &) {
            told = true;
        }
    }
    QList<LibraryRelocationRecord> additions = LibraryRelocationRecord::stoppedRecords(true);
    for (LibraryRelocationRecord &record : additions)
        told = reportStoppedAddition(record) || told;
    // Unreadable records were logged when they were read.
    told = told || logger.containsLevel(Warning);
    if (!told)
        return;
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showLogMessages(&logger);
    else
        showLogMessageDialog(&logger, nullptr);
}
