#pragma once

#include <QString>

#include "app/dbtagger/dbtaggerresults.h"
#include "libcore/progress/progressthread.h"

class DbTaggerWizard;

// Runs the wizard's search in a worker: albums in album mode, artwork in artwork mode. The
// search words and the mode are copied when the thread is made, so the worker never reads
// the wizard's widgets and the wizard may go away while it runs.
class DbTaggerLookupThread : public ProgressThread
{
    Q_OBJECT
public:
    DbTaggerLookupThread(DbTaggerWizard *wizard, QObject *parent = nullptr);
    ~DbTaggerLookupThread() override;

    // Empty while the thread runs; otherwise the result, once: the artists and groups pass to
    // newParent.
    DbTaggerAlbumResult takeAlbumResult(QObject *newParent);
    DbTaggerImageResult takeImageResult();

    DbTaggerWizard *wizard; // not owned; only its identity is used after construction
    const int mode;
    const QString artist;
    const QString release;
    const QString title;

protected:
    void run() override;

private:
    DbTaggerAlbumResult m_albumResult;
    DbTaggerImageResult m_imageResult;
};
