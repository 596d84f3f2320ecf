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

void removeIfEmpty(const QString &folder)
{
    if (isDirectory(folder) && isEmptyDirectory(folder)) {
        try {
            removePath(folder);
        } catch (const Exception &) {
        }
    }
}

} // namespace

LibraryRelocationThread::LibraryRelocationThread(const QString &sourceRoot, const QString &targetRoot,
                                                 QObject *parent)
    : ProgressThread(parent),
      sourceRoot(sourceRoot),
      targetRoot(targetRoot)
{
}

LibraryRelocationThread::~LibraryRelocationThread()
{
    cancelAndWait();
}

void LibraryRelocationThread::run()
{
    progressObject()->setStatusText(upperCaseFirst(textForId(RelocatingLibraryTextId)));
    sourceRoot = withTrailingSlash(sourceRoot);
    targetRoot = withTrailingSlash(targetRoot);
    try {
        if (isSamePath(withoutTrailingSlash(targetRoot), withoutTrailingSlash(sourceRoot))
            || isPathInside(targetRoot, sourceRoot))
            moveInside();
        else
            moveEntries();
    } catch (const Exception &) {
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
    qsizetype fileCount = 0;
    try {
        fileCount = listDirectory(sourceRoot, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::NoSort, true, false)
                        .size();
    } catch (const Exception &) {
    }
    const QString sourceParent = withTrailingSlash(parentPath(withoutTrailingSlash(sourceRoot)));
    QString temporary;
    do {
        temporary = alphanumericKey(QUuid::createUuid().toString()).toLower();
    } while (LibraryFileTransfer::entryExists(sourceParent + temporary));
    renamePath(withoutTrailingSlash(sourceRoot), temporary);
    try {
        makePath(parentPath(withoutTrailingSlash(targetRoot)));
        movePath(sourceParent + temporary, withoutTrailingSlash(targetRoot));
    } catch (const Exception &) {
        // Put the old root back where the library expects it.
        try {
            if (!pathExists(withoutTrailingSlash(sourceRoot)))
                makePath(parentPath(withoutTrailingSlash(sourceRoot)));
            removeIfEmpty(withoutTrailingSlash(sourceRoot));
            movePath(sourceParent + temporary, withoutTrailingSlash(sourceRoot));
        } catch (const Exception &) {
        }
        throw;
    }
    finishRelocation(fileCount);
}

void LibraryRelocationThread::finishRelocation(qsizetype fileCount)
{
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
    const QDir::Filters hidden = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList folders = listDirectory(sourceRoot, QDir::Dirs | hidden, QDir::NoSort, true, false);
    const QStringList files = listDirectory(sourceRoot, QDir::Files | hidden, QDir::NoSort, true, false);
    for (const QString &file : files) {
        if (LibraryFileTransfer::entryExists(targetRoot + file))
            throw Exception(RelocationCollisionTextId);
    }

    // What this run created, so that a cancelled run can take it away again.
    QStringList createdFolders;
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
        if (left.isEmpty())
            Logger::warning(countTextId(back, RelocationUndoneOneTextId, RelocationUndoneTextId),
                            {back, native(sourceRoot)});
        else
            Logger::error(countTextId(left.size(), RelocationNotUndoneOneTextId, RelocationNotUndoneTextId),
                          {int(left.size()), native(targetRoot)});
    };

    try {
        createFolder(targetRoot);
        for (const QString &folder : std::as_const(folders))
            createFolder(targetRoot + folder);
        progress->setMaximum(int(folders.size() + files.size()));
        for (const QString &file : files) {
            if (progressObject()->isCanceled())
                break;
            LibraryFileTransfer::moveFile(sourceRoot + file, targetRoot + file);
            moved.append(file);
            Logger::info(RelocationFileMovedTextId, {native(sourceRoot + file), native(targetRoot + file)});
            progress->advance(1);
        }
    } catch (const Exception &) {
        undo();
        throw;
    }
    if (progressObject()->isCanceled()) {
        undo();
        return;
    }
    std::sort(folders.begin(), folders.end(), std::greater<QString>());
    for (const QString &folder : std::as_const(folders)) {
        removeIfEmpty(sourceRoot + folder);
        progress->advance(1);
    }
    removeIfEmpty(withoutTrailingSlash(sourceRoot));
    finishRelocation(files.size());
}
