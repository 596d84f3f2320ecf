#include "app/library/addtolibrarycreatepreviewthread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/library/musiclibrary.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/leftwork.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/util/threads.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/filetype.h"

namespace {

QList<AudioFile *> selectedFiles()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window || !window->selection())
        return {};
    QList<AudioFile *> files = window->selection()->dataTypesByFile().keys();
    // The selection is a hash: sort so that the plan does not depend on its order.
    std::sort(files.begin(), files.end(),
              [](AudioFile *a, AudioFile *b) { return a->filePath() < b->filePath(); });
    return files;
}

} // namespace

QStringList relativeToRoot(const QStringList &paths, const QString &root)
{
    const QString prefix = withTrailingSlash(root);
    QStringList relative;
    for (const QString &path : paths) {
        if (isPathInside(path, root))
            relative.append(path.mid(prefix.size()));
    }
    return relative;
}

AddToLibraryCreatePreviewThread::AddToLibraryCreatePreviewThread(const MusicLibrary *library, QObject *parent)
    : AddToLibraryCreatePreviewThread(library, selectedFiles(), parent)
{
}

AddToLibraryCreatePreviewThread::AddToLibraryCreatePreviewThread(const MusicLibrary *library,
                                                                 const QList<AudioFile *> &files,
                                                                 QObject *parent)
    : ProgressThread(parent),
      m_files(files)
{
    if (library)
        this->library = library->clone(this);
}

bool AddToLibraryCreatePreviewThread::stopOrLeave(const std::function<void()> &meanwhile, QObject *silenced)
{
    progressObject()->cancel();
    if (waitUnlessStuck(meanwhile, true))
        return true;
    // It only reads: what it logs from now on is late, and a close need not wait for it.
    LeftWork::leave(this, {});
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    const QPointer<AudioFileModelData> store = model ? model->modelData() : nullptr;
    if (store)
        store->holdAudioFiles(m_files);
    // Its end reaches nothing of the one that silenced it; its own end's handling comes back.
    if (silenced)
        disconnect(this, nullptr, silenced, nullptr);
    blockSignals(false);
    const auto released = std::make_shared<bool>(false);
    const QList<AudioFile *> files = m_files;
    const auto release = [store, files, released] {
        if (std::exchange(*released, true))
            return;
        if (store)
            store->releaseHeldAudioFiles(files);
    };
    connect(this, &QThread::finished, store ? static_cast<QObject *>(store.data()) : QCoreApplication::instance(),
            release);
    setParent(nullptr);
    cancelAndDeleteLater();
    // Ended before the connection was made: nothing would tell of it.
    if (isFinished())
        release();
    return false;
}

AddToLibraryCreatePreviewThread::~AddToLibraryCreatePreviewThread()
{
    cancelAndWait();
    delete processingData; // untaken: it has no parent (see run())
}

MusicLibraryProcessingData *AddToLibraryCreatePreviewThread::takeProcessingData(QObject *newParent)
{
    MusicLibraryProcessingData *data = processingData;
    processingData = nullptr;
    if (data)
        setParentAcrossThreads(data, newParent);
    return data;
}

AddToLibraryPreviewResult AddToLibraryCreatePreviewThread::takeResult()
{
    AddToLibraryPreviewResult result{libraryPaths, relatedPaths, newPaths, deletedPaths};
    libraryPaths.clear();
    relatedPaths.clear();
    newPaths.clear();
    deletedPaths.clear();
    return result;
}

void AddToLibraryCreatePreviewThread::run()
{
    // The run's checks of names ask each folder for its rule for case once.
    FolderCaseRules::Scope caseRules;
    processingData = nullptr;
    if (progressObject()->isCanceled())
        return;
    if (!library) {
        progressObject()->finish();
        return;
    }
    // The stages are owned here until the root adopts them: a cancel from the owner's thread
    // may come at any moment, and a root no longer idle adopts nothing.
    QObject stages;
    auto *preparation = new CombinedProgressObject(&stages);
    auto *folders = new LinearProgressObject(&stages);
    progressObject()->addChild(preparation, 35, true);
    progressObject()->addChild(folders, 10, true);

    // Created in this thread without a parent, handed to the thread object once complete.
    auto plan = std::make_unique<MusicLibraryProcessingData>(m_files);
    plan->prepare(library, preparation);
    if (progressObject()->isCanceled())
        return;
    // This object belongs to the owner's thread, which may walk its QObject children meanwhile
    // (it is one of the wizard's): the plan passes into that thread without a parent, and
    // takeProcessingData() gives it one there.
    MusicLibraryProcessingData *data = plan.release();
    data->moveToThread(thread());
    processingData = data;

    const QMap<AudioFile *, QString> targets = data->effectiveTargets();
    QStringList paths = targets.values();
    QStringList targetFolders;
    QSet<QString> seen;
    // The folders of losing files too: an addition of nothing but a duplicate shows the copy
    // the library keeps where the file would have gone.
    for (const QString &target : std::as_const(data->targetPaths)) {
        const QString folder = parentPath(target);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            targetFolders.append(folder);
        }
    }
    folders->setMaximum(int(targetFolders.size()));
    const QStringList filters = FileType::fileDialogFilters();
    for (const QString &folder : std::as_const(targetFolders)) {
        if (isDirectory(folder)) {
            try {
                const QStringList listed = listFiles(
                    folder, filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDir::NoSort, false, true);
                for (const QString &path : listed) {
                    if (!data->isDiscardedDuplicate(path))
                        paths.append(path);
                }
            } catch (const Exception &) {
            }
        }
        if (folders->isCanceled())
            return;
        folders->advance(1);
    }
    libraryPaths = relativeToRoot(paths, library->rootPath);
    relatedPaths = relativeToRoot(data->relatedFiles.values(), library->rootPath);

    QStringList added = targets.values() + data->relatedFiles.values();
    QStringList missing;
    QSet<QString> ancestors;
    for (const QString &path : std::as_const(added)) {
        for (QString folder = parentPath(path); !folder.isEmpty() && !ancestors.contains(folder);
             folder = parentPath(folder)) {
            ancestors.insert(folder);
            if (!pathExists(folder))
                missing.append(folder);
            if (isRootPath(folder))
                break;
        }
    }
    newPaths = relativeToRoot(added + missing, library->rootPath);
    deletedPaths.clear();
    progressObject()->finish();
}
