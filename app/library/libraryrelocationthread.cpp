/*
 * Moves a library's tree of files from one root folder to another in a worker thread. run() takes
 * one of three ways: a rename of the whole tree when the new root lies inside the old one, a
 * file-by-file move otherwise, or the continuation of a stopped move from its record. The first
 * two fill the record and write it before anything is moved, so that a later start can tell what
 * was under way. The caller sets libraryId and libraryName before the start and reads relocated
 * and record after the run. Success leaves the record on the disk, while a move taken back
 * completely removes it.
 */
#include "app/library/libraryrelocationthread.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

#include "app/library/libraryfiletransfer.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/text/counttext.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filetree.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(withoutTrailingSlash(path));
}

// Best effort: a folder that is missing or still holds something stays as it is, and a removal
// that fails is passed over, so that it cannot turn a finished move into a failed one.
void removeIfEmpty(const QString &folder)
{
    if (isDirectory(folder) && isEmptyDirectory(folder)) {
        try {
            removePath(folder);
        } catch (const Exception &) {
        }
    }
}

// The folders below the root that are empty now, subfolders before the folders that hold
// them, and then the root itself.
void removeEmptyFolders(const QString &root, QStringList folders)
{
    // Descending order puts "a/b" before "a", so a folder has lost its empty subfolders by the
    // time it is tested itself.
    std::sort(folders.begin(), folders.end(), std::greater<QString>());
    for (const QString &folder : std::as_const(folders))
        removeIfEmpty(root + folder);
    removeIfEmpty(withoutTrailingSlash(root));
}

// Hidden and system entries have to be listed as well; otherwise they would stay behind and keep
// their folders from being removed.
const QDir::Filters hiddenToo = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

LibraryRelocationThread::LibraryRelocationThread(const QString &sourceRoot, const QString &targetRoot,
                                                 QObject *parent)
    : ProgressThread(parent),
      sourceRoot(sourceRoot),
      targetRoot(targetRoot)
{
}

// The roots keep the meaning they had in the stopped move, old and new, in both directions; only
// resume() turns them round when forward is false.
LibraryRelocationThread::LibraryRelocationThread(const LibraryRelocationRecord &stopped, bool forward,
                                                 QObject *parent)
    : ProgressThread(parent),
      sourceRoot(stopped.sourceRoot),
      targetRoot(stopped.targetRoot),
      libraryId(stopped.libraryId),
      libraryName(stopped.libraryName),
      record(stopped),
      m_resume(true),
      m_forward(forward)
{
}

LibraryRelocationThread::~LibraryRelocationThread()
{
    // The worker uses members of this class, which are gone once this destructor ends, so it has
    // to be stopped here and not in the base class.
    cancelAndWait();
}

void LibraryRelocationThread::run()
{
    progressObject()->setStatusText(upperCaseFirst(textForId(RelocatingLibraryTextId)));
    // From here on both roots end in a slash, so that root + relative path gives a full path;
    // calls that mean the folder itself strip the slash again.
    sourceRoot = withTrailingSlash(sourceRoot);
    targetRoot = withTrailingSlash(targetRoot);
    try {
        // Roots that count as the same path go to moveInside() too, because moveEntries() would
        // find every target already there and report a collision.
        if (m_resume)
            resume();
        else if (isSamePath(withoutTrailingSlash(targetRoot), withoutTrailingSlash(sourceRoot))
                 || isPathInside(targetRoot, sourceRoot))
            moveInside();
        else
            moveEntries();
    } catch (const Exception &) {
        // The exception ends here: the caller sees a failure as a cancelled progress with
        // relocated still false.
        progressObject()->cancel();
    }
}

// The new root lies inside the old one: the old root is set aside under a temporary name
// and moved as a whole, in renames that cannot be interrupted half-way.
void LibraryRelocationThread::moveInside()
{
    // A cancel before the one rename leaves everything where it is.
    if (progressObject()->isCanceled())
        return;
    // The temporary name lies beside the old root, so setting the tree aside is a rename within
    // one folder: for "/data/music/" the parent is "/data/".
    const QString sourceParent = withTrailingSlash(parentPath(withoutTrailingSlash(sourceRoot)));
    QString temporary;
    do {
        temporary = alphanumericKey(QUuid::createUuid().toString()).toLower();
    } while (LibraryFileTransfer::entryExists(sourceParent + temporary));
    record.libraryId = libraryId;
    record.libraryName = libraryName;
    record.sourceRoot = withoutTrailingSlash(sourceRoot);
    record.targetRoot = withoutTrailingSlash(targetRoot);
    // resume() looks for this path to tell a tree that was set aside from one that was not, so it
    // has to be in the record before the rename.
    record.temporary = sourceParent + temporary;
    try {
        // The renames need no lists; these go into the record and give the file count for the log.
        record.folders = listDirectory(sourceRoot, QDir::Dirs | hiddenToo, QDir::NoSort, true, false);
        record.files = listDirectory(sourceRoot, QDir::Files | hiddenToo, QDir::NoSort, true, false);
    } catch (const Exception &) {
    }
    // The next start finds the library under its temporary name should the program stop
    // between the two renames.
    record.write();
    // Outside the try block below: if this rename fails, the tree is still at the old root and
    // there is nothing to put back.
    renamePath(withoutTrailingSlash(sourceRoot), temporary);
    try {
        // The old root's name is free now and can become a parent of the new one: moving
        // "/data/music" to "/data/music/all" makes a new "/data/music" here, and the tree then
        // arrives in it as "all".
        makePath(parentPath(withoutTrailingSlash(targetRoot)));
        movePath(sourceParent + temporary, withoutTrailingSlash(targetRoot));
    } catch (const Exception &) {
        // Put the old root back where the library expects it.
        try {
            if (!pathExists(withoutTrailingSlash(sourceRoot)))
                makePath(parentPath(withoutTrailingSlash(sourceRoot)));
            // An empty folder may have been made under the old root's name above; it has to go
            // before the tree can take that name again.
            removeIfEmpty(withoutTrailingSlash(sourceRoot));
            movePath(sourceParent + temporary, withoutTrailingSlash(sourceRoot));
            // Reached only once the tree is back. If putting it back fails, the record stays and
            // still names the temporary folder.
            record.remove();
        } catch (const Exception &) {
        }
        throw;
    }
    finishRelocation(record.files.size());
}

void LibraryRelocationThread::finishRelocation(qsizetype fileCount)
{
    // Set before finish(), so that whoever reacts to the finished progress already finds it true.
    relocated = true;
    Logger::info(countTextId(fileCount, RelocationDoneOneTextId, RelocationDoneTextId),
                 {qlonglong(fileCount), native(sourceRoot), native(targetRoot)});
    progressObject()->finish();
}

void LibraryRelocationThread::moveEntries()
{
    if (progressObject()->isCanceled())
        return;
    // Owned here until the root adopts it, which it refuses once cancelled.
    QObject stage;
    auto *progress = new LinearProgressObject(&stage);
    progressObject()->addChild(progress, 1.0, true);
    QStringList folders = listDirectory(sourceRoot, QDir::Dirs | hiddenToo, QDir::NoSort, true, false);
    const QStringList files = listDirectory(sourceRoot, QDir::Files | hiddenToo, QDir::NoSort, true, false);
    // All targets are checked before the first move, so a collision is reported while nothing has
    // moved and no record has been written.
    for (const QString &file : files) {
        if (LibraryFileTransfer::entryExists(targetRoot + file))
            throw Exception(RelocationCollisionTextId);
    }
    record.libraryId = libraryId;
    record.libraryName = libraryName;
    record.sourceRoot = withoutTrailingSlash(sourceRoot);
    record.targetRoot = withoutTrailingSlash(targetRoot);
    record.folders = folders;
    record.files = files;
    record.write();

    // What this run created, so that a cancelled run can take it away again.
    QStringList createdFolders;
    // Walks up from the wanted folder and notes those that are missing, topmost first: with only
    // "/a" there, "/a/b/c" notes "/a/b" and "/a/b/c". Folders that existed before are not noted,
    // so undo() leaves them alone.
    auto createFolder = [&createdFolders](const QString &folder) {
        QStringList missing;
        for (QString f = withoutTrailingSlash(folder); !f.isEmpty() && !pathExists(f); f = parentPath(f)) {
            missing.prepend(f);
            if (isRootPath(f))
                break;
        }
        makePath(folder);
        createdFolders += missing;
    };
    QStringList moved;
    // Goes on past a file that cannot be moved back, so that as many as possible return. The old
    // folders are still there to take them, since they are cleaned up only after a complete move.
    auto undo = [&]() {
        int back = 0;
        QStringList left;
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            try {
                LibraryFileTransfer::moveFile(targetRoot + *it, sourceRoot + *it);
                ++back;
            } catch (const Exception &) {
                left.append(*it);
            }
        }
        std::sort(createdFolders.begin(), createdFolders.end(), std::greater<QString>());
        for (const QString &folder : std::as_const(createdFolders))
            removeIfEmpty(folder);
        if (left.isEmpty()) {
            // Together below the old root again: nothing is left for the next start.
            record.remove();
            Logger::warning(countTextId(back, RelocationUndoneOneTextId, RelocationUndoneTextId),
                            {back, native(sourceRoot)});
        } else {
            Logger::error(countTextId(left.size(), RelocationNotUndoneOneTextId, RelocationNotUndoneTextId),
                          {int(left.size()), native(targetRoot)});
        }
    };

    try {
        createFolder(targetRoot);
        // Folders come first, so that empty ones go along too and each file finds its target
        // folder ready.
        for (const QString &folder : std::as_const(folders))
            createFolder(targetRoot + folder);
        // The bar follows the files; its last step is the clean-up of the old folders.
        progress->setMaximum(int(files.size()) + 1);
        for (const QString &file : files) {
            if (progressObject()->isCanceled())
                break;
            LibraryFileTransfer::moveFile(sourceRoot + file, targetRoot + file);
            // Noted only after the move has succeeded, so undo() does not try to bring back a file
            // that never left.
            moved.append(file);
            Logger::info(RelocationFileMovedTextId, {native(sourceRoot + file), native(targetRoot + file)});
            progress->advance(1);
        }
    } catch (const Exception &) {
        undo();
        throw;
    }
    // A cancel that comes during the last file is caught here as well; all files then go back,
    // although each had arrived.
    if (progressObject()->isCanceled()) {
        undo();
        return;
    }
    removeEmptyFolders(sourceRoot, folders);
    finishRelocation(files.size());
}

void LibraryRelocationThread::resume()
{
    if (progressObject()->isCanceled())
        return;
    // Swapping the two ends here lets the rest of the function work the same way in both
    // directions.
    const QString to = m_forward ? targetRoot : sourceRoot;
    const QString from = m_forward ? sourceRoot : targetRoot;
    const auto say = [this](qsizetype count) {
        if (m_forward)
            Logger::info(countTextId(count, RelocationResumedOneTextId, RelocationResumedTextId),
                         {qlonglong(count), native(sourceRoot), native(targetRoot)});
        else
            Logger::info(countTextId(count, RelocationMovedBackOneTextId, RelocationMovedBackTextId),
                         {qlonglong(count), native(targetRoot), native(sourceRoot)});
    };
    // Stopped between the two renames: the whole tree lies under its temporary name.
    if (!record.temporary.isEmpty() && LibraryFileTransfer::entryExists(record.temporary)) {
        // On the way back, an empty folder made as a parent of the new root can occupy the old
        // root's name.
        if (!m_forward)
            removeIfEmpty(withoutTrailingSlash(to));
        makePath(parentPath(withoutTrailingSlash(to)));
        movePath(record.temporary, withoutTrailingSlash(to));
        say(record.files.size());
        relocated = true;
        progressObject()->finish();
        return;
    }

    QObject stage;
    auto *progress = new LinearProgressObject(&stage);
    progressObject()->addChild(progress, 1.0, true);
    progress->setMaximum(int(record.files.size()) + 1);
    // The library's empty folders go along too.
    if (m_forward) {
        // Only needed forward; a move back makes parent folders as its files need them.
        for (const QString &folder : std::as_const(record.folders)) {
            if (!isDirectory(to + folder))
                makePath(to + folder);
        }
    }
    qsizetype moved = 0;
    qsizetype left = 0;
    for (const QString &file : std::as_const(record.files)) {
        // Unlike in moveEntries(), a cancel takes nothing back: files moved so far stay, relocated
        // stays false and the record remains, so the move can be taken up again.
        if (progressObject()->isCanceled()) {
            say(moved);
            return;
        }
        const QString source = from + file;
        const QString target = to + file;
        try {
            // Where the file exists decides: only at the source, it moves; at both with equal
            // bytes, the source goes; at both with different bytes, both stay and it counts as
            // left. The isSameFile() test has to come before the comparison of contents, because
            // one file under two names equals itself and removing the source could delete the only
            // copy.
            if (!LibraryFileTransfer::entryExists(source)) {
                // Moved before, or gone.
            } else if (!LibraryFileTransfer::entryExists(target)) {
                if (!isDirectory(parentPath(target)))
                    makePath(parentPath(target));
                LibraryFileTransfer::moveFile(source, target);
                Logger::info(RelocationFileMovedTextId, {native(source), native(target)});
                ++moved;
            } else if (LibraryFileTransfer::isSameFile(source, target)) {
                // One file under both names: nothing to move.
            } else if (LibraryFileTransfer::haveEqualContents(source, target)) {
                // A move between file systems stopped once its copy was whole, before its
                // source went: the source goes now.
                Logger::info(RelocationCopyThereTextId, {native(source), native(target)});
                removePath(source);
            } else {
                Logger::warning(RelocationBothKeptTextId, {native(source), native(target)});
                ++left;
            }
        } catch (const Exception &) {
            // The file operation said why; the file stays where it is.
            ++left;
        }
        progress->advance(1);
    }
    // Folders that still hold a file left behind are not empty and therefore stay.
    removeEmptyFolders(from, record.folders);
    say(moved);
    // A single file left makes the whole run count as not done, though the others stay where they
    // were moved.
    if (left > 0) {
        progressObject()->cancel();
        return;
    }
    relocated = true;
    progressObject()->finish();
}
