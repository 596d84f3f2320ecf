#pragma once

#include "app/dbtagger/dbtaggerresults.h"
#include "libcore/progress/progressthread.h"

// Downloads the artwork candidates that have no image yet, on its own copy of the result.
class DbTaggerImageSelectionDownloadThread : public ProgressThread
{
    Q_OBJECT
public:
    explicit DbTaggerImageSelectionDownloadThread(const DbTaggerImageResult &result,
                                                  QObject *parent = nullptr);
    ~DbTaggerImageSelectionDownloadThread() override;

    // Empty while the thread runs; otherwise the result, once.
    DbTaggerImageResult takeResult();

    DbTaggerImageResult lookupResult;

protected:
    void run() override;
};
