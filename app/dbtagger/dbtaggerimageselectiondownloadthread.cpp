#include "app/dbtagger/dbtaggerimageselectiondownloadthread.h"

#include "app/dbtagger/dbtaggerimageselectionpage.h"
#include "libcore/progress/linearprogressobject.h"

DbTaggerImageSelectionDownloadThread::DbTaggerImageSelectionDownloadThread(const DbTaggerImageResult &result,
                                                                           QObject *parent)
    : ProgressThread(parent),
      lookupResult(result)
{
}

DbTaggerImageSelectionDownloadThread::~DbTaggerImageSelectionDownloadThread()
{
    cancelAndWait();
}

void DbTaggerImageSelectionDownloadThread::run()
{
    DbImageLookupResult &images = lookupResult.images;
    // Owned here until the root adopts it, which it refuses once cancelled.
    QObject stage;
    auto *progress = new LinearProgressObject(&stage);
    progress->setMaximum(int(images.entries.size()) - images.downloadedCount());
    progressObject()->addChild(progress, 1.0, true);
    // This attempt's reasons only: what failed before and comes now is told no more.
    images.failures.clear();
    for (int i = 0; i < images.entries.size(); ++i) {
        if (!images.entries[i].downloaded.isEmpty())
            continue;
        // A candidate that fails stays without image and is offered again.
        if (images.tryDownload(i, progressObject())) {
            // An image that cannot be shown or is unreasonably large is never kept.
            DbTaggerImageSelectionPage::dropUnusableImage(images, i);
        }
        if (progressObject()->isCanceled())
            return;
        progress->advance(1);
    }
    progressObject()->finish();
}

DbTaggerImageResult DbTaggerImageSelectionDownloadThread::takeResult()
{
    if (isRunning())
        return {};
    return std::exchange(lookupResult, DbTaggerImageResult());
}
